#pragma once

#include "vyr/geometry/MultiDrawInventory.h"
#include "vyr/geometry/SimpleMesh.h"

namespace Vyr::Devices {

/// Draws many ranges of one pair of buffers in a single device call; on a device that lacks
/// `ADeviceCaps::SupportsMultiDraw`, nothing. Attach a `MultiDrawParamBuffer` to give each range a matrix.
class VYR_DEVICES_API MultiDrawMesh : public SimpleMesh, public NetObjectCountImpl<MultiDrawMesh> {
public:
    VYR_OBJECT(MultiDrawMesh, SimpleMesh, L"MultiDrawMesh")

    MultiDrawMesh() = default;
    /// Shares the inventory. Without one the device, if given, makes one, indexed if there are indices.
    MultiDrawMesh(EPrimitiveType type, AVertexBuffer* vertices, AIndexBuffer* indices, const Box3* box,
                  AMultiDrawInventory* inventory, AVirtualDevice* device, int drawOffset = 0,
                  int drawCount = 0);
    /// An assignment and a clone share the inventory too.
    MultiDrawMesh& operator=(const MultiDrawMesh&) = default;
    MultiDrawMesh* Clone() const override;

    AMultiDrawInventory* Inventory() const { return mInventory; }
    void Inventory(AMultiDrawInventory* inventory) { mInventory = inventory; }

    /// @name The part of the inventory that is drawn
    /// A count of 0 means all draws from the offset on.
    /// @{
    int DrawOffset() const { return mDrawOffset; }
    void DrawOffset(int offset) { mDrawOffset = offset; }
    int DrawCount() const { return mDrawCount; }
    void DrawCount(int count) { mDrawCount = count; }
    /// @}

    /// Follows the base vertices of all the inventory's draws; false without any draws.
    bool ComputeMissingVertexData(AVertexFormat* required, int lod) override;

    void Draw(ADrawContext& context, int lod) override;
    /// `start` and `count` are ignored.
    void Draw(ADrawContext& context, int lod, int start, int count) override;

    /// A multi-draw mesh cannot be picked.
    bool SelectTest(ADrawContext&, const SelectionContext&, NodeState&, const ADevMatrix*, const ALocale*,
                    IRenderItem*, IIntersectionList*) override {
        return false;
    }

protected:
    MultiDrawMesh(const MultiDrawMesh&) = default;

    void DrawGeometry(ADrawContext& context, int start, int count) override;

private:
    AutoPtr<AMultiDrawInventory, Atomic> mInventory;
    int mDrawOffset = 0;
    int mDrawCount = 0;
};

} // namespace Vyr::Devices
