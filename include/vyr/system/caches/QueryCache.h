#pragma once

#include "vyr/system/caches/ResourceCache.h"

namespace Vyr::Devices {

class ADeviceQuery;

class VYR_DEVICES_API QueryList : public _ArrayList<ADeviceQuery*> {};

/// A pool of occlusion queries, which grows by a block whenever none is free. Its entries are all the queries
/// that it has made; they cannot be added or removed one by one, and never age.
class VYR_DEVICES_API QueryCache : public ResourceCache<ResourceListWithOwning>,
                                   public NetObjectCountImpl<QueryCache> {
public:
    VYR_COUNTED(QueryCache)

    explicit QueryCache(AVirtualDevice* device);

    /// A free query, without a reference for the caller; null when the device makes none.
    ADeviceQuery* Acquire();
    /// Makes the query the next to be handed out.
    void Release(ADeviceQuery* query);
    /// Finds the first query with a client whose result is ready. `flush` is that of `ADeviceQuery::Result`.
    bool CheckForOcclusion(ADeviceQuery*& query, int& result, bool flush);

    /// These three report an error and answer false.
    virtual bool Add(IDeviceResource* resource);
    bool Remove(ICacheableResource* resource) override;
    bool RemoveAt(int index) override;
    void Clear(void* client = nullptr) override;
    using ResourceCache::FreeCrawl;
    void FreeCrawl(int, int) override {}

protected:
    int Capacity() const { return Count(); }
    /// Makes free queries, or drops queries from the end, until the pool has `size`.
    void Capacity(AVirtualDevice& device, int size);

private:
    ADeviceQuery* QueryAt(int index) const;

    QueryList mFree;
};

} // namespace Vyr::Devices
