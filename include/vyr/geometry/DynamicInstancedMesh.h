#pragma once

#include "vyr/geometry/InstancedMesh.h"

#include <vector>

namespace Vyr::Devices {

class AVirtualDevice;

/// An instanced mesh whose records the host edits in system memory; `Commit` hands them to the device. Edits
/// and commits take no lock, and must not overlap a draw of the same mesh.
class VYR_DEVICES_API DynamicInstancedMesh : public InstancedMesh,
                                             public NetObjectCountImpl<DynamicInstancedMesh> {
public:
    VYR_COUNTED(DynamicInstancedMesh)

    DynamicInstancedMesh();
    /// All constants start as 0, and nothing is drawn before the first `Commit`.
    DynamicInstancedMesh(EPrimitiveType type, AVertexBuffer* vertices, AIndexBuffer* indices,
                         AVertexFormat* instanceFormat, int instanceCount, const Box3* box = nullptr);
    DynamicInstancedMesh(EPrimitiveType type, AVertexBuffer* vertices, AIndexBuffer* indices,
                         BaseInstanceBuffer* instances, const Box3* box = nullptr);
    /// A copy has constants of its own, but commits them to the instance buffer that it shares.
    DynamicInstancedMesh(const DynamicInstancedMesh& other);
    DynamicInstancedMesh& operator=(const DynamicInstancedMesh& other);
    ~DynamicInstancedMesh() override;

    using InstancedMesh::InstanceBuffer;
    /// The buffer's records replace the constants.
    void InstanceBuffer(BaseInstanceBuffer* instances) override;

    /// @name Constants
    /// They lie instance after instance, and indices are not checked. Whoever writes through a pointer or a
    /// reference must also set `ConstantsDirty`.
    /// @{
    float* ConstantsArray() { return mConstants.data(); }
    float* Instance(int instance) {
        return ConstantsArray() + std::ptrdiff_t{instance} * mConstantsPerInstance;
    }
    float& ConstantAt(int index) { return ConstantsArray()[index]; }
    float& ConstantAt(int instance, int index) { return Instance(instance)[index]; }

    void ConstantAt(int index, float value);
    void ConstantAt(int instance, int index, float value);
    /// Copies one whole record.
    void SetInstance(int instance, const float* values);
    void ClearConstants();

    bool ConstantsDirty() const { return mConstantsDirty; }
    void ConstantsDirty(bool dirty) { mConstantsDirty = dirty; }
    /// @}

    /// Uploads the constants if they are dirty. Where the instance stream is missing or has another length,
    /// it is made anew on the context's device; an instance format of several streams leaves the mesh without
    /// one.
    virtual void Commit(ADrawContext& context);

    std::uint64_t SizeInMemory(EMemoryScope scope) const override;

private:
    void Upload(AVertexBuffer& stream);
    void RecreateStream(AVirtualDevice& device);

    std::vector<float> mConstants;
    bool mConstantsDirty = false;
    AutoPtr<AVertexFormat, Atomic> mStreamFormat; ///< For the streams that `Commit` makes.
};

} // namespace Vyr::Devices
