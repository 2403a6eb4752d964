#include "vyr/system/caches/QueryCache.h"

#include "vyr/objects/ObjModel.h"
#include "vyr/system/DeviceQuery.h"
#include "vyr/system/VirtualDevice.h"

namespace Vyr::Devices {
namespace {

constexpr int kGrowth = 32;

} // namespace

QueryCache::QueryCache(AVirtualDevice* device) : ResourceCache(device) {
    Name(VYR_NAME(L"QueryCache"));
}

ADeviceQuery* QueryCache::QueryAt(int index) const {
    return static_cast<ADeviceQuery*>(EntryAt(index));
}

ADeviceQuery* QueryCache::Acquire() {
    const Threads::Lock lock(SyncRoot());
    if (mFree.IsEmpty()) {
        Capacity(*VirtualDevice(), Capacity() + kGrowth);
    }
    if (mFree.IsEmpty()) {
        return nullptr;
    }
    ADeviceQuery* query = mFree[mFree.Count() - 1];
    mFree.RemoveAt(mFree.Count() - 1);
    return query;
}

void QueryCache::Release(ADeviceQuery* query) {
    const Threads::Lock lock(SyncRoot());
    // The free list holds no references, so it takes only what the pool keeps alive.
    if (Contains(query)) {
        mFree.Add(query);
    }
}

bool QueryCache::CheckForOcclusion(ADeviceQuery*& query, int& result, bool flush) {
    const Threads::Lock lock(SyncRoot());
    result = 0;
    for (int i = 0; i < Count(); ++i) {
        ADeviceQuery* candidate = QueryAt(i);
        if (int samples = 0; candidate->Client() && candidate->Result(&samples, sizeof(samples), flush)) {
            query = candidate;
            result = samples;
            return true;
        }
    }
    return false;
}

void QueryCache::Capacity(AVirtualDevice& device, int size) {
    const Threads::Lock lock(SyncRoot());
    while (Count() < size) {
        const AutoPtr<ADeviceQuery> query = device.CreateQuery(EQueryType::Occlusion);
        if (!query || !mResources.Add(query)) {
            return;
        }
        mFree.Add(query);
    }
    for (int last = Count() - 1; last >= size && last >= 0; --last) {
        mFree.Remove(QueryAt(last));
        mResources.RemoveAt(last);
    }
}

bool QueryCache::Add(IDeviceResource*) {
    ObjModel::Error(L"can't add to query cache");
    return false;
}

bool QueryCache::Remove(ICacheableResource* resource) {
    return RemoveAt(IndexOf(resource));
}

bool QueryCache::RemoveAt(int) {
    ObjModel::Error(L"can't remove from query cache");
    return false;
}

void QueryCache::Clear(void* client) {
    const Threads::Lock lock(SyncRoot());
    if (!client) {
        mFree.Clear();
    }
    ResourceCache::Clear(client);
}

} // namespace Vyr::Devices
