/*
 * Keeps a buffer pool for each device and one queue of postponed draws for all of them. An
 * immediate draw goes straight to the pool of the context's device, added on first use, and Flush
 * sends out what that pool holds. A queued draw is filed under its effect instance and primitive
 * type until FlushQueue hands its group to the pool. Several threads may queue at once, but
 * flushing and clearing walk the tables without locks and must not overlap with them.
 */
#include "vyr/draw/SimpleDrawManager.h"

#include "foundation/NewOrNull.h"
#include "vyr/buffers/dynamic/DynamicBufferPool.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/RenderGeom.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/DeviceResource.h"

#include <oneapi/tbb/concurrent_hash_map.h>

#include <memory>
#include <utility>
#include <vector>

namespace Vyr::Devices {
namespace {

// Kept as AutoPtr because a queued draw outlasts the call that made it.
struct QueuedImmediateDraw {
    AutoPtr<IRenderGeom> geometry;
    AutoPtr<SharedMatrix> world;
};

// Equal keys must have equal hashes, or one group would be split in two.
struct KeyComparison {
    static std::size_t hash(const ImmediateDrawKey& key) { return key.Hash(); }
    static bool equal(const ImmediateDrawKey& a, const ImmediateDrawKey& b) { return a == b; }
};

/// A group is changed only under its entry's write lock.
/// Both tables take the standard allocator, whose hand-overs between threads the thread sanitizer sees.
using DrawQueue = tbb::concurrent_hash_map<
    ImmediateDrawKey, std::vector<QueuedImmediateDraw>, KeyComparison,
    std::allocator<std::pair<const ImmediateDrawKey, std::vector<QueuedImmediateDraw>>>>;
/// Entries never move, so a pool can be used after its entry's lock is gone; it has a lock of its own.
using BufferPools =
    tbb::concurrent_hash_map<const AVirtualDevice*, DynamicBufferPool,
                             tbb::tbb_hash_compare<const AVirtualDevice*>,
                             std::allocator<std::pair<const AVirtualDevice* const, DynamicBufferPool>>>;

// Adds nothing, so flushing or clearing an unknown device does not create a pool. The pointer
// holds until the pools are released.
DynamicBufferPool* FindPool(BufferPools& pools, const AVirtualDevice* device) {
    BufferPools::accessor entry;
    return pools.find(entry, device) ? &entry->second : nullptr;
}

DynamicBufferPool& FindOrAddPool(BufferPools& pools, const AVirtualDevice* device) {
    BufferPools::accessor entry;
    // Leaves a pool that is already there untouched, so threads that meet here for one device
    // share the same pool.
    pools.insert(entry, device);
    return entry->second;
}

bool Notify(BufferPools& pools, DeviceNotification notification) {
    bool succeeded = true;
    for (auto& [device, pool] : pools) {
        // Unlike a short-circuiting test, this notifies the remaining pools after a failure: true,
        // false, true gives false after three calls.
        succeeded &= pool.Notify(notification);
    }
    return succeeded;
}

} // namespace

struct SimpleDrawManager::Tables {
    DrawQueue mDrawQueue;
    BufferPools mBufferPools;
};

SimpleDrawManager::SimpleDrawManager() : mTables(MakeUnique<Tables>()) {}

// Copies the queued draws but not the pools, which belong to devices; the new manager starts
// without any.
SimpleDrawManager::SimpleDrawManager(const SimpleDrawManager& other) : SimpleDrawManager() {
    mTables->mDrawQueue = other.mTables->mDrawQueue;
}

SimpleDrawManager::~SimpleDrawManager() {
    ClearQueue();
    ReleaseDynamicBufferPool();
}

bool SimpleDrawManager::ImmediateDraw(ADrawContext& context, const EffectInstance* instance,
                                      IRenderGeom* geometry, SharedMatrix* world) {
    return FindOrAddPool(mTables->mBufferPools, &context.VirtualDevice())
        .ImmediateDraw(context, instance, geometry, world);
}

void SimpleDrawManager::Flush(ADrawContext& context) {
    if (DynamicBufferPool* pool = FindPool(mTables->mBufferPools, &context.VirtualDevice())) {
        pool->FlushAll(context);
    } else {
        ObjModel::Warning(L"ImmediateDraw failed: Invalid DrawContext.");
    }
}

bool SimpleDrawManager::EnqueueImmediateDraw(const EffectInstance* instance, IRenderGeom* geometry,
                                             SharedMatrix* world) {
    if (!instance || !geometry) {
        return false;
    }
    // The accessor keeps the group locked until return, so two threads cannot append to it at the
    // same time. Inserting a key that exists finds its group and keeps the draws in it.
    DrawQueue::accessor group;
    mTables->mDrawQueue.insert(group, ImmediateDrawKey(instance, geometry->PrimitiveType()));
    group->second.push_back({geometry, world});
    return true;
}

void SimpleDrawManager::FlushQueue(ADrawContext& context) {
    DrawQueue& queue = mTables->mDrawQueue;
    DynamicBufferPool* const pool =
        queue.empty() ? nullptr : FindPool(mTables->mBufferPools, &context.VirtualDevice());
    // Returns without clearing, so draws queued before the pool is initialized wait for a later
    // flush.
    if (!pool || !pool->IsInitialized()) {
        return;
    }
    // Groups come in the table's order, not in that of queuing; only within a group do draws keep
    // their order. The queue does not record a device, so all of it goes to the one given here.
    for (const auto& [key, draws] : queue) {
        for (const QueuedImmediateDraw& draw : draws) {
            pool->Draw(context, key, draw.geometry, draw.world);
        }
        pool->Advance(context);
    }
    queue.clear();
}

void SimpleDrawManager::ClearQueue() {
    // Warns once for each group, not for each draw: 10 draws under 3 keys give 3 warnings. The
    // draws are then dropped.
    for (std::size_t group = 0; group < mTables->mDrawQueue.size(); ++group) {
        ObjModel::Warning(L"DrawManager: Objects still pending draw in queue.");
    }
    mTables->mDrawQueue.clear();
}

void SimpleDrawManager::InitializeDynamicBufferPool(AVirtualDevice* device, unsigned vertexFloats,
                                                    unsigned indexCount, unsigned bufferCount, bool ring,
                                                    bool shortIndices, bool staging, bool dynamic) {
    if (device) {
        FindOrAddPool(mTables->mBufferPools, device)
            .Initialize(device, vertexFloats, indexCount, bufferCount, ring, shortIndices, staging, dynamic);
    }
}

void SimpleDrawManager::ClearDynamicBufferPool(AVirtualDevice* device) {
    if (DynamicBufferPool* pool = FindPool(mTables->mBufferPools, device)) {
        pool->Clear();
    }
}

void SimpleDrawManager::ClearDynamicBufferPool() {
    // Empties the pools but keeps their entries, whereas ReleaseDynamicBufferPool destroys the
    // pools themselves.
    for (auto& [device, pool] : mTables->mBufferPools) {
        pool.Clear();
    }
}

void SimpleDrawManager::ReleaseDynamicBufferPool() {
    mTables->mBufferPools.clear();
}

bool SimpleDrawManager::OnDeviceLost() {
    return Notify(mTables->mBufferPools, &IDeviceResource::OnDeviceLost);
}

bool SimpleDrawManager::OnDeviceDispose() {
    return Notify(mTables->mBufferPools, &IDeviceResource::OnDeviceDispose);
}

bool SimpleDrawManager::OnDeviceRestored() {
    return Notify(mTables->mBufferPools, &IDeviceResource::OnDeviceRestored);
}

} // namespace Vyr::Devices
