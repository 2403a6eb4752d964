/*
 * Draws several ranges of one geometry in a single call, with the ranges taken from an inventory.
 * Draw() makes sure that there are draws and resident buffers before it hands over to
 * BindAndDraw(), while DrawGeometry() issues the multi-draw for the window given by mDrawOffset
 * and mDrawCount. To derive missing vertex fields, the indices are first rewritten so that they
 * name vertices directly, because the base vertex of each draw is known only to the inventory.
 */
#include "vyr/geometry/MultiDrawMesh.h"

#include "geometry/instancing/DrawWindow.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/geometry/MeshSupplement.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/BufferCache.h"
#include "vyr/system/caches/CacheManager.h"

#include <vector>

namespace Vyr::Devices {

namespace {

/// A 32-bit copy of the indices in which those of each draw include its base vertex; null when they cannot be
/// read. Where draws overlap, the later one holds.
AIndexBuffer* NewRebasedIndices(AIndexBuffer& indexBuffer, const AMultiDrawInventory& inventory) {
    const MappedIndices source(indexBuffer);
    if (!source) {
        return nullptr;
    }
    // Starts as a full copy, so indices that no draw covers keep their value.
    std::vector<std::uint32_t> rebased =
        source.Visit([](auto all) { return std::vector<std::uint32_t>(all.begin(), all.end()); });

    std::size_t end = 0;
    for (int draw = 0; draw < inventory.Count(); ++draw) {
        unsigned elementCount, instanceCount, startIndex, baseVertex, startInstance;
        inventory.GetDraw(draw, elementCount, instanceCount, startIndex, baseVertex, startInstance);
        // Draws without a start index follow one another.
        const std::size_t start = inventory.Indexed() ? startIndex : end;
        // A draw that reaches past the index buffer is cut at its end, and one that starts behind
        // it changes nothing.
        end = std::min(start + elementCount, rebased.size());
        for (std::size_t element = start; element < end; ++element) {
            // Reads from the source, not from the copy, so that an element covered by two draws
            // does not get both base vertices added. Index 7 with base vertex 100 becomes 107. A
            // negative base stored as unsigned works too, since the 32-bit sum wraps around.
            rebased[element] = source[element] + baseVertex;
        }
    }
    return Sys::Caches().Buffers().Acquire(source.Count(), EElementFormat::Index32, false, rebased.data(),
                                           EResourceUsage::Default, EAccessFlags::ReadWrite,
                                           EBufferState::System, true);
}

} // namespace

MultiDrawMesh::MultiDrawMesh(EPrimitiveType type, AVertexBuffer* vertices, AIndexBuffer* indices,
                             const Box3* box, AMultiDrawInventory* inventory, AVirtualDevice* device,
                             int drawOffset, int drawCount)
    : SimpleMesh(type, vertices, indices, box),
      mInventory(inventory),
      mDrawOffset(drawOffset),
      mDrawCount(drawCount) {
    // A given inventory is used itself, not copied, so the mesh sees later changes to it. The
    // mesh's own one is indexed exactly if there are indices.
    if (!inventory && device) {
        mInventory = device->NewMultiDrawInventory(indices != nullptr);
    }
}

MultiDrawMesh* MultiDrawMesh::Clone() const {
    return new MultiDrawMesh(*this);
}

bool MultiDrawMesh::ComputeMissingVertexData(AVertexFormat* required, int) {
    const Threads::Lock lock(SyncRoot());
    if (!mInventory || mInventory->Count() == 0 || !mVertexBuffer) {
        return false;
    }
    // As a false result means that nothing has to be derived, the index copy is not made for it.
    if (!MeshSupplement::HasRequiredData(VertexFormat(), required)) {
        return true;
    }
    const AutoPtr<AIndexBuffer> rebased =
        mIndexBuffer ? NewRebasedIndices(*mIndexBuffer, *mInventory) : nullptr;
    // A null rebased has two meanings: without an index buffer it is expected and the work goes
    // on, but with one it means the indices could not be had, and the call fails.
    return (rebased || !mIndexBuffer) && DeriveMissingFields(required, rebased);
}

void MultiDrawMesh::Draw(ADrawContext& context, int lod) {
    Draw(context, lod, 0, PrimitiveCount());
}

// Never by the immediate-draw handler, which knows nothing of the inventory.
void MultiDrawMesh::Draw(ADrawContext& context, int, int start, int count) {
    Buffers buffers = CurrentBuffers(context);
    // ForceResident() runs only for buffers that are not resident yet.
    if (buffers.vertices && mInventory && mInventory->Count() > 0 &&
        (buffers.AreResident() || ForceResident(context, buffers))) {
        BindAndDraw(context, buffers, start, count);
    }
}

void MultiDrawMesh::DrawGeometry(ADrawContext& context, int, int) {
    AVirtualDevice& device = context.VirtualDevice();
    // The range passed in is not used; the window of draws decides. A device without multi-draw
    // support draws nothing.
    const int draws = DrawsInWindow(Inventory(), mDrawOffset, mDrawCount);
    if (draws > 0 && device.Caps()->SupportsMultiDraw()) {
        device.DrawMulti(mPrimitiveType, mInventory, mDrawOffset, draws);
    }
}

} // namespace Vyr::Devices
