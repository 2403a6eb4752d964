#pragma once

#include "vyr/geometry/MultiDrawIndirectInventory.h"
#include "vyr/geometry/SimpleMesh.h"

namespace Vyr::Devices {

class MultiDrawInstanceBuffer;

/// Draws many instanced ranges of one pair of buffers in a single call, whose arguments the device reads from
/// a buffer. It draws nothing without an instance buffer, or without
/// `AVirtualDevice::SupportMultiDrawIndirect`.
///
/// The draw uploads the inventory if that has changed, and leaves bound on the device what was bound before.
class VYR_DEVICES_API MultiDrawIndirectMesh : public SimpleMesh,
                                              public NetObjectCountImpl<MultiDrawIndirectMesh> {
public:
    VYR_OBJECT(MultiDrawIndirectMesh, SimpleMesh, L"MultiDrawIndirectMesh")

    MultiDrawIndirectMesh();
    /// Copies the inventory. Without one the device, if given, makes one, indexed if there are indices.
    MultiDrawIndirectMesh(EPrimitiveType type, AVertexBuffer* vertices, AIndexBuffer* indices,
                          MultiDrawInstanceBuffer* instances, const AMultiDrawIndirectInventory* inventory,
                          const Box3* box, AVirtualDevice* device, int drawOffset = 0, int drawCount = 0);
    /// Shares everything.
    MultiDrawIndirectMesh& operator=(const MultiDrawIndirectMesh& other);
    ~MultiDrawIndirectMesh() override;
    /// The clone shares the inventory, and has neither an instance buffer nor an override of its format.
    MultiDrawIndirectMesh* Clone() const override;

    AMultiDrawIndirectInventory* Inventory() const { return mInventory; }
    /// Shares the inventory.
    void Inventory(AMultiDrawIndirectInventory* inventory) { mInventory = inventory; }

    /// @name The part of the inventory that is drawn
    /// A count of 0 means all draws from the offset on.
    /// @{
    int DrawOffset() const { return mDrawOffset; }
    void DrawOffset(int offset) { mDrawOffset = offset; }
    int DrawCount() const { return mDrawCount; }
    void DrawCount(int count) { mDrawCount = count; }
    /// @}

    virtual MultiDrawInstanceBuffer* InstanceBuffer() const { return mInstanceBuffer; }
    /// Updates the merged format; null leaves the mesh without one.
    virtual void InstanceBuffer(MultiDrawInstanceBuffer* instances);
    /// The instance buffer's vertex buffer, or null.
    ReturnPtr<AVertexBuffer> SafeInstanceBuffer() const;
    /// The size of an instance's record in 32-bit words.
    int ConstantsPerInstance() const { return mConstantsPerInstance; }

    /// The override, or else the format of the instance buffer's stream, or null.
    AVertexFormat* InstanceFormat() const;
    /// Takes effect with the next `UpdateFormat` or instance buffer.
    void OverrideInstanceFormat(AVertexFormat* format);
    /// What the draw binds: all vertex fields and all instance fields, each with the stream index that it
    /// had.
    virtual AVertexFormat* MergedVertexFormat() const { return mMergedFormat; }
    /// Merges the formats anew, and answers the result.
    virtual AVertexFormat* UpdateFormat();

    /// Derives nothing.
    bool ComputeMissingVertexData(AVertexFormat*, int) override { return true; }

    void Draw(ADrawContext& context, int lod) override;
    /// `start` and `count` are ignored.
    void Draw(ADrawContext& context, int lod, int start, int count) override;

    /// A multi-draw indirect mesh cannot be picked.
    bool SelectTest(ADrawContext&, const SelectionContext&, NodeState&, const ADevMatrix*, const ALocale*,
                    IRenderItem*, IIntersectionList*) override {
        return false;
    }

protected:
    MultiDrawIndirectMesh(const MultiDrawIndirectMesh& other);

    /// Also binds the buffers.
    void DrawGeometry(ADrawContext& context, int start, int count) override;

private:
    AutoPtr<AMultiDrawIndirectInventory, Atomic> mInventory;
    int mDrawOffset = 0;
    int mDrawCount = 0;
    int mConstantsPerInstance = 0;
    AutoPtr<MultiDrawInstanceBuffer, Atomic> mInstanceBuffer;
    AutoPtr<AVertexFormat, Atomic> mMergedFormat;
    AutoPtr<AVertexFormat, Atomic> mOverrideFormat;
};

} // namespace Vyr::Devices
