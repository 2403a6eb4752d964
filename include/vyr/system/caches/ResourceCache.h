#pragma once

#include "vyr/objects/List.h"
#include "vyr/objects/Threads.h"
#include "vyr/system/DeviceResource.h"

#include <unordered_map>

namespace Vyr::Devices {

/// What a cache manager drives. It finds a cache by its name, which each cache's constructor sets.
class VYR_DEVICES_API ACache : public AUniqueName, public IDelete, public NetObjectCountImpl<ACache> {
public:
    VYR_COUNTED(ACache)

    ACache();
    ACache(const ACache&) = delete;
    ACache& operator=(const ACache&) = delete;
    void Delete() override { delete this; }

    /// The recursive lock that every operation of the cache holds.
    Threads::Mutex& SyncRoot() const { return mSyncRoot; }

    /// Creates the predefined entries of a cache that has some.
    virtual void AddDefaults() {}

    virtual bool NotifyDeviceLost() = 0;
    virtual bool NotifyDeviceDispose() = 0;
    virtual bool NotifyDeviceRestored() = 0;

    virtual int Count() const = 0;

    /// Examines up to `count` entries and drops those that are no longer wanted.
    virtual void FreeCrawl(int count) = 0;

private:
    mutable Threads::Mutex mSyncRoot;
};

class VYR_DEVICES_API CacheList : public _ArrayList<ACache*, NoLifetime> {};

/// A cache of device resources, which ages them by frames.
class VYR_DEVICES_API AResourceCache : public ACache,
                                       public AAttachable,
                                       public NetObjectCountImpl<AResourceCache> {
public:
    VYR_COUNTED(AResourceCache)

    static constexpr int kDefaultAgeLimit = 200;

    /// Holds a reference on the device, which is null for the system's own caches.
    explicit AResourceCache(AVirtualDevice* device);
    ~AResourceCache() override;

    AVirtualDevice* VirtualDevice() const { return mDevice; }

    /// Whether the cache holds a reference on each entry. If not, an entry leaves when its last user
    /// releases it.
    virtual bool TakesOwnership() const = 0;

    virtual bool Remove(ICacheableResource* resource) = 0;
    virtual bool RemoveAt(int index) = 0;

    /// Removes the entries of one client, or with null all of them.
    virtual void Clear(void* client = nullptr) = 0;

    /// In constant time; -1 when absent.
    virtual int IndexOf(const ICacheableResource* resource) const = 0;

    /// The first entry with this `IDeviceResource::ID`, by a linear search; -1 when absent.
    virtual int IndexOf(const void* id) const = 0;

    virtual bool Contains(const ICacheableResource* resource) const = 0;
    virtual bool Contains(const void* id) const = 0;

    /// Null for an index out of range.
    virtual ICacheableResource* operator[](int index) const = 0;
    virtual ICacheableResource* GetResource(int index) const = 0;
    virtual ICacheableResource* GetResource(const void* id) const = 0;

    /// How many frames an entry may go unused.
    virtual void AgeLimit(int frames) { mAgeLimit = frames; }
    virtual int AgeLimit() const { return mAgeLimit; }

    /// Crawls with the age limit scaled by the memory scheduler's crawl scale.
    void FreeCrawl(int count) override;

    /// Visits `count` entries downwards from where the last crawl stopped. Skips a cache that another
    /// thread is using.
    virtual void FreeCrawl(int count, int ageLimit) = 0;

protected:
    int mCrawlPosition = 0;

private:
    int mAgeLimit = kDefaultAgeLimit;
    AVirtualDevice* mDevice;
};

/// A list that keeps each resource's `CacheIndex` equal to its position, so that finding and removing one
/// take constant time. Removal moves the last entry into the gap.
///
/// While the system is resetting no index is written: the entries of a list without references may be dead.
template <class Lifetime>
class VYR_DEVICES_API IndexedResourceList : public _UnorderedList<ICacheableResource*, Lifetime> {
public:
    IndexedResourceList() = default;
    IndexedResourceList(const IndexedResourceList&) = delete;
    IndexedResourceList& operator=(const IndexedResourceList&) = delete;
    ~IndexedResourceList() override;

    /// False, with the resource untouched, when the list cannot grow.
    bool Add(ICacheableResource* resource);
    bool RemoveAt(int index);
    void Clear();

    int IndexOf(const ICacheableResource* resource) const;
    bool Contains(const ICacheableResource* resource) const { return IndexOf(resource) >= 0; }

private:
    using Base = _UnorderedList<ICacheableResource*, Lifetime>;
};

extern template class VYR_DEVICES_API IndexedResourceList<RefCountedLifetime>;
extern template class VYR_DEVICES_API IndexedResourceList<NoLifetime>;

class VYR_DEVICES_API ResourceListWithOwning : public IndexedResourceList<RefCountedLifetime> {
public:
    static constexpr bool kOwning = true;
};

class VYR_DEVICES_API ResourceListWithoutOwning : public IndexedResourceList<NoLifetime> {
public:
    static constexpr bool kOwning = false;
};

/// A resource cache over `ResourceListWithOwning` or `ResourceListWithoutOwning`.
template <class List>
class VYR_DEVICES_API ResourceCache : public AResourceCache {
public:
    explicit ResourceCache(AVirtualDevice* device) : AResourceCache(device) {}

    bool TakesOwnership() const override { return List::kOwning; }
    int Count() const override;

    bool Remove(ICacheableResource* resource) override;
    bool RemoveAt(int index) override;
    void Clear(void* client = nullptr) override;

    int IndexOf(const ICacheableResource* resource) const override;
    int IndexOf(const void* id) const override;
    bool Contains(const ICacheableResource* resource) const override { return IndexOf(resource) >= 0; }
    bool Contains(const void* id) const override { return IndexOf(id) >= 0; }
    ICacheableResource* operator[](int index) const override { return EntryAt(index); }
    ICacheableResource* GetResource(int index) const override { return EntryAt(index); }
    ICacheableResource* GetResource(const void* id) const override;

    bool NotifyDeviceLost() override { return Notify(&IDeviceResource::OnDeviceLost); }
    bool NotifyDeviceDispose() override { return Notify(&IDeviceResource::OnDeviceDispose); }
    bool NotifyDeviceRestored() override { return Notify(&IDeviceResource::OnDeviceRestored); }

    using AResourceCache::FreeCrawl;
    void FreeCrawl(int count, int ageLimit) override;

protected:
    /// Enters a resource and stamps it with the current frame. Warns and answers false for null, for a
    /// resource of another owner and for one that is in a cache already.
    virtual bool InternalAdd(IDeviceResource* resource);

    /// Null for an index out of range.
    IDeviceResource* EntryAt(int index) const;

    /// Holds only `IDeviceResource`s; use it under `SyncRoot`.
    List mResources;

private:
    bool Notify(bool (IDeviceResource::*notification)());
};

/// A resource cache that also finds its entries by name. Each name is held once; an entry may have none.
template <class List>
class VYR_DEVICES_API ResourceHashCache : public ResourceCache<List> {
public:
    explicit ResourceHashCache(AVirtualDevice* device) : ResourceCache<List>(device) {}
    ~ResourceHashCache() override;

    bool RemoveAt(int index) override;
    void Clear(void* client = nullptr) override;

    using ResourceCache<List>::GetResource;

    /// The entry that was entered under the interned name `id`, or null.
    ICacheableResource* GetResource(const void* id) const override;

    using ResourceCache<List>::IndexOf;

    /// The position of the entry that was entered under the name, or -1.
    virtual int IndexOf(UString* name) const;

protected:
    /// Also false, without a message, when the resource's name is taken.
    bool InternalAdd(IDeviceResource* resource) override;

    /// Forgets the name under which the resource was entered, whatever it is called now.
    void DeleteHashResource(const ICacheableResource* resource);

private:
    std::unordered_map<const void*, ICacheableResource*> mByName;
    std::unordered_map<const ICacheableResource*, const UString*> mEnteredNames;
};

extern template class ResourceCache<ResourceListWithOwning>;
extern template class ResourceCache<ResourceListWithoutOwning>;
extern template class ResourceHashCache<ResourceListWithOwning>;
extern template class ResourceHashCache<ResourceListWithoutOwning>;

} // namespace Vyr::Devices
