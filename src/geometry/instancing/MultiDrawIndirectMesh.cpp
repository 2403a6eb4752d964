/*
 * Draws a geometry with instances through a list of indirect draw records held by an inventory.
 * The vertex and instance fields are merged into one format whenever the instance buffer is set.
 * At draw time the instance stream and geometry are brought to the device, the inventory's records
 * are uploaded if its buffer no longer matches them, and the multi-draw is issued while the merged
 * input is bound. The part of the list to draw is set by mDrawOffset and mDrawCount, not by the
 * arguments of Draw().
 */
#include "vyr/geometry/MultiDrawIndirectMesh.h"

#include "geometry/instancing/DrawWindow.h"
#include "geometry/instancing/InstancedInput.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/BufferCache.h"
#include "vyr/system/caches/CacheManager.h"

namespace Vyr::Devices {

namespace {

void AddFields(AVertexFormat& merged, const AVertexFormat* format, int instanceStep) {
    for (VertexField field : FieldsOf(format)) {
        field.InstanceCount(instanceStep);
        merged.AddField(field);
    }
}

/// Gives the inventory an argument buffer of its present records, unless it has one.
bool UploadArguments(AMultiDrawIndirectInventory& inventory, AVirtualDevice& device) {
    const bool indexed = inventory.Indexed();
    // The flag alone is not enough, because it can be set while the buffer is null.
    if (inventory.ArgBufferValid() &&
        (indexed ? inventory.SafeIndexedDrawArgBuffer() : inventory.SafeDrawArgBuffer())) {
        return true;
    }
    // Without a format, each word counts as a vertex.
    const int words = inventory.Count() * (inventory.StrideBytes() / static_cast<int>(sizeof(std::uint32_t)));
    // Three records of 20 bytes make 3 * (20 / 4) = 15 words. The whole list is uploaded, not only
    // the part to be drawn, so a record has the same index in the buffer as in the list.
    const AutoPtr<AVertexBuffer> arguments = device.Caches().Buffers().Acquire(
        nullptr, words, words, inventory.Data(), EResourceUsage::Dynamic | EResourceUsage::IndirectArguments,
        EAccessFlags::Write, EBufferState::Device);
    if (!arguments) {
        return false;
    }
    // Storing the buffer also marks it valid, so later draws skip the upload until the records
    // change.
    if (indexed) {
        inventory.IndexedDrawArgBuffer(arguments);
    } else {
        inventory.DrawArgBuffer(arguments);
    }
    return true;
}

} // namespace

MultiDrawIndirectMesh::MultiDrawIndirectMesh() = default;

MultiDrawIndirectMesh::MultiDrawIndirectMesh(EPrimitiveType type, AVertexBuffer* vertices,
                                             AIndexBuffer* indices, MultiDrawInstanceBuffer* instances,
                                             const AMultiDrawIndirectInventory* inventory, const Box3* box,
                                             AVirtualDevice* device, int drawOffset, int drawCount)
    : SimpleMesh(type, vertices, indices, box), mDrawOffset(drawOffset), mDrawCount(drawCount) {
    MultiDrawIndirectMesh::InstanceBuffer(instances);
    // The mesh gets an inventory of its own with a copy of the records. The assignment keeps the
    // new inventory's device and clears its valid flag, so the first draw uploads the arguments.
    // With neither an inventory nor a device there is none, and Draw() does nothing.
    if (inventory) {
        mInventory = new AMultiDrawIndirectInventory(device, inventory->Indexed());
        *mInventory = *inventory;
    } else if (device) {
        mInventory = device->NewMultiDrawIndirectInventory(indices != nullptr);
    }
}

MultiDrawIndirectMesh::MultiDrawIndirectMesh(const MultiDrawIndirectMesh& other)
    : SimpleMesh(other),
      NetObjectCountImpl<MultiDrawIndirectMesh>(other),
      mInventory(other.mInventory),
      mDrawOffset(other.mDrawOffset),
      mDrawCount(other.mDrawCount) {}

MultiDrawIndirectMesh& MultiDrawIndirectMesh::operator=(const MultiDrawIndirectMesh& other) = default;

MultiDrawIndirectMesh::~MultiDrawIndirectMesh() = default;

MultiDrawIndirectMesh* MultiDrawIndirectMesh::Clone() const {
    return new MultiDrawIndirectMesh(*this);
}

void MultiDrawIndirectMesh::InstanceBuffer(MultiDrawInstanceBuffer* instances) {
    const Threads::Lock lock(SyncRoot());
    mInstanceBuffer = instances;
    mConstantsPerInstance = RecordSizeOf(FormatOf(instances));
    // UpdateFormat() takes the lock held here a second time, which needs a re-entrant lock. It
    // also reads mInstanceBuffer, so that has to be set first.
    mMergedFormat = instances ? UpdateFormat() : nullptr;
}

ReturnPtr<AVertexBuffer> MultiDrawIndirectMesh::SafeInstanceBuffer() const {
    const Threads::Lock lock(SyncRoot());
    return StreamOf(mInstanceBuffer);
}

AVertexFormat* MultiDrawIndirectMesh::InstanceFormat() const {
    return mOverrideFormat ? mOverrideFormat.Get() : FormatOf(mInstanceBuffer);
}

// The merged format is left as it is; call UpdateFormat() afterwards to bring the override into
// it. Null returns to the stream's own format.
void MultiDrawIndirectMesh::OverrideInstanceFormat(AVertexFormat* format) {
    mOverrideFormat = format;
}

AVertexFormat* MultiDrawIndirectMesh::UpdateFormat() {
    const Threads::Lock lock(SyncRoot());
    Devices::VertexFormat merged;
    AddFields(merged, VertexFormat(), kPerVertex);
    AddFields(merged, InstanceFormat(), kPerInstance);
    mMergedFormat = ShareMergedFormat(merged, StreamOf(mInstanceBuffer));
    return mMergedFormat;
}

void MultiDrawIndirectMesh::Draw(ADrawContext& context, int lod) {
    Draw(context, lod, 0, 0);
}

void MultiDrawIndirectMesh::Draw(ADrawContext& context, int, int, int) {
    // The start and count of the caller are ignored, since each record brings its own range.
    if (mInventory && mInventory->Count() > 0) {
        DrawGeometry(context, 0, 0);
    }
}

void MultiDrawIndirectMesh::DrawGeometry(ADrawContext& context, int, int) {
    // An empty window ends the draw before anything is locked, moved or uploaded.
    const int draws = DrawsInWindow(Inventory(), mDrawOffset, mDrawCount);
    if (draws < 1) {
        return;
    }
    AVirtualDevice& device = context.VirtualDevice();

    Threads::Lock lock(SyncRoot());
    const AutoPtr<AVertexFormat> format = mMergedFormat;
    const Buffers records{InstanceStreamFor(device, mInstanceBuffer), nullptr};
    Buffers geometry;
    // The arguments are uploaded last, so nothing is spent on them when the instances or the
    // geometry cannot be made resident.
    if (!records.vertices || !ForceResident(context, geometry) || !UploadArguments(*mInventory, device)) {
        return;
    }
    const ScopedInUse geometryInUse(geometry);
    const ScopedInUse recordsInUse(records);
    // Marked as in use and held by locals, the buffers no longer need the lock for the binding and
    // the draw.
    lock.Release();

    const ScopedInstancedInput input(context, format, *geometry.vertices, geometry.indices,
                                     *records.vertices);
    // The input has to outlive the draw call, because its destructor binds the earlier state
    // again.
    if (input && device.SupportMultiDrawIndirect()) {
        device.DrawMultiIndirect(mPrimitiveType, mInventory, mDrawOffset, draws);
    }
}

} // namespace Vyr::Devices
