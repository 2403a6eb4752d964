#pragma once

#include "vyr/geometry/SimpleMesh.h"

namespace Vyr::Devices {

class BaseInstanceBuffer;

/// Draws its geometry once for each record of an instance buffer, in a single device call.
///
/// The draw always moves the buffers to the device, and leaves bound there what was bound before. A `Clone`
/// is a simple mesh of one instance.
class VYR_DEVICES_API InstancedMesh : public SimpleMesh, public NetObjectCountImpl<InstancedMesh> {
public:
    VYR_INTERFACE(InstancedMesh, SimpleMesh, L"InstancedMesh")
    VYR_COUNTED(InstancedMesh)

    InstancedMesh();
    /// The box, if one is given, is that of all instances together.
    InstancedMesh(EPrimitiveType type, AVertexBuffer* vertices, AIndexBuffer* indices,
                  BaseInstanceBuffer* instances, const Box3* box = nullptr);
    /// Both share the instance buffer, but only an assignment takes the override of the instance format.
    InstancedMesh(const InstancedMesh& other);
    InstancedMesh& operator=(const InstancedMesh& other);
    ~InstancedMesh() override;

    virtual BaseInstanceBuffer* InstanceBuffer() const { return mInstanceBuffer; }
    /// Takes the counts from the buffer and, if it has a stream, updates the merged format.
    virtual void InstanceBuffer(BaseInstanceBuffer* instances);
    int InstanceCount() const { return mInstanceCount; }
    /// The size of a record in 32-bit words.
    int ConstantsPerInstance() const { return mConstantsPerInstance; }

    /// The override, or else the format of the instance buffer's stream, or null.
    AVertexFormat* InstanceFormat() const;
    /// Takes effect with the next `UpdateFormat` or instance buffer.
    void OverrideInstanceFormat(AVertexFormat* format);
    /// What the draw binds: the vertex fields that the instances do not provide, and then the instance
    /// fields, in a stream after those of the vertices.
    virtual AVertexFormat* MergedVertexFormat() const { return mMergedFormat; }
    /// Merges the formats anew, and answers the result.
    virtual AVertexFormat* UpdateFormat();

    /// Does not derive what the instances provide. False without a merged format.
    bool ComputeMissingVertexData(AVertexFormat* required, int lod) override;

    /// Around all instances. Once computed it stays, also when they change: set an empty box to renew it.
    const Box3& ModelBox() const override;
    using SimpleMesh::ModelBox;

    std::uint64_t SizeInMemory(EMemoryScope scope) const override;

    void Draw(ADrawContext& context, int lod) override;
    /// Draws those primitives of every instance.
    void Draw(ADrawContext& context, int lod, int start, int count) override;

    /// Tests each instance where it is drawn, and gives the hits its number. Any thread may call.
    bool SelectTest(ADrawContext& context, const SelectionContext& selection, NodeState& state,
                    const ADevMatrix* world, const ALocale* locale, IRenderItem* item,
                    IIntersectionList* hits) override;

protected:
    /// The box of the geometry itself, before any instance's transform.
    const Box3& Box() const;
    /// The vertex buffer of the instance buffer; null without either.
    AVertexBuffer* InstanceStream() const;

    int mInstanceCount = 0;
    int mConstantsPerInstance = 0;
    AutoPtr<BaseInstanceBuffer, Atomic> mInstanceBuffer;

private:
    Box3 BoxOfInstances() const;

    mutable Box3 mInstanceBox;
    AutoPtr<AVertexFormat, Atomic> mMergedFormat;
    AutoPtr<AVertexFormat, Atomic> mOverrideFormat;
};

} // namespace Vyr::Devices
