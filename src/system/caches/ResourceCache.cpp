#include "vyr/system/caches/ResourceCache.h"

#include "vyr/objects/MemoryMonitor.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"

#include <algorithm>
#include <limits>

namespace Vyr::Devices {

ACache::ACache() : AUniqueName(VYR_NAME(L"ACache")) {}

AResourceCache::AResourceCache(AVirtualDevice* device) : mDevice(device) {
    if (mDevice) {
        mDevice->AddRef();
    }
}

AResourceCache::~AResourceCache() {
    if (mDevice) {
        mDevice->ReleaseRef();
    }
}

void AResourceCache::FreeCrawl(int count) {
    constexpr int kNever = std::numeric_limits<int>::max();
    const float scaled = static_cast<float>(AgeLimit()) * ObjModel::mMemoryScheduler->CrawlScale();
    FreeCrawl(count, scaled < static_cast<float>(kNever) ? static_cast<int>(scaled) : kNever);
}

// IndexedResourceList

template <class Lifetime>
IndexedResourceList<Lifetime>::~IndexedResourceList() {
    Clear();
}

template <class Lifetime>
bool IndexedResourceList<Lifetime>::Add(ICacheableResource* resource) {
    if (!Base::Add(resource)) {
        return false;
    }
    resource->CacheIndex(this->Count() - 1);
    return true;
}

template <class Lifetime>
bool IndexedResourceList<Lifetime>::RemoveAt(int index) {
    // Renumber first: the release may destroy the entry, and its destructor may remove others.
    if (!Sys::Resetting()) {
        this->Data()[this->Count() - 1]->CacheIndex(index);
        this->Data()[index]->CacheIndex(ICacheableResource::kNotCached);
    }
    return Base::RemoveAt(index);
}

template <class Lifetime>
void IndexedResourceList<Lifetime>::Clear() {
    if (!Sys::Resetting()) {
        for (ICacheableResource* resource : *this) {
            resource->CacheIndex(ICacheableResource::kNotCached);
        }
    }
    Base::Clear();
}

template <class Lifetime>
int IndexedResourceList<Lifetime>::IndexOf(const ICacheableResource* resource) const {
    const int index = resource ? resource->CacheIndex() : -1;
    return index >= 0 && index < this->Count() && (*this)[index] == resource ? index : -1;
}

// ResourceCache

template <class List>
int ResourceCache<List>::Count() const {
    const Threads::Lock lock(SyncRoot());
    return mResources.Count();
}

template <class List>
IDeviceResource* ResourceCache<List>::EntryAt(int index) const {
    const Threads::Lock lock(SyncRoot());
    return index >= 0 && index < mResources.Count() ? static_cast<IDeviceResource*>(mResources[index])
                                                    : nullptr;
}

template <class List>
bool ResourceCache<List>::InternalAdd(IDeviceResource* resource) {
    const auto refuse = [](const wchar_t* reason) {
        ObjModel::Warning(reason);
        return false;
    };

    const Threads::Lock lock(SyncRoot());
    if (!resource) {
        return refuse(L"Resource must exist.");
    }
    if (const AResourceCache* owner = resource->Owner();
        owner && owner != this && resource->VirtualDevice()) {
        return refuse(L"Bad owner.");
    }
    if (resource->CacheIndex() >= 0) {
        return refuse(L"Attempting to add existing resource again to the cache.");
    }
    if (!mResources.Add(resource)) {
        return false;
    }
    resource->FrameStamp(Sys::FrameStamp());
    return true;
}

template <class List>
bool ResourceCache<List>::Remove(ICacheableResource* resource) {
    const Threads::Lock lock(SyncRoot());
    const int index = mResources.IndexOf(resource);
    return index >= 0 && RemoveAt(index);
}

template <class List>
bool ResourceCache<List>::RemoveAt(int index) {
    const Threads::Lock lock(SyncRoot());
    return index >= 0 && index < mResources.Count() && mResources.RemoveAt(index);
}

template <class List>
void ResourceCache<List>::Clear(void* client) {
    const Threads::Lock lock(SyncRoot());
    if (!client) {
        mResources.Clear();
        return;
    }
    for (int i = mResources.Count() - 1; i >= 0; --i) {
        if (const IDeviceResource* entry = EntryAt(i); entry && entry->Client() == client) {
            RemoveAt(i);
        }
    }
}

template <class List>
int ResourceCache<List>::IndexOf(const ICacheableResource* resource) const {
    const Threads::Lock lock(SyncRoot());
    return mResources.IndexOf(resource);
}

template <class List>
int ResourceCache<List>::IndexOf(const void* id) const {
    const Threads::Lock lock(SyncRoot());
    for (int i = 0; i < mResources.Count(); ++i) {
        if (static_cast<const IDeviceResource*>(mResources[i])->ID() == id) {
            return i;
        }
    }
    return -1;
}

template <class List>
ICacheableResource* ResourceCache<List>::GetResource(const void* id) const {
    const Threads::Lock lock(SyncRoot());
    return EntryAt(IndexOf(id));
}

template <class List>
bool ResourceCache<List>::Notify(bool (IDeviceResource::*notification)()) {
    const Threads::Lock lock(SyncRoot());
    for (int i = 0; i < mResources.Count(); ++i) {
        (EntryAt(i)->*notification)();
    }
    return true;
}

template <class List>
void ResourceCache<List>::FreeCrawl(int count, int ageLimit) {
    Threads::Lock lock;
    if (!lock.TryAcquire(SyncRoot()) || mResources.IsEmpty()) {
        return;
    }
    if (count >= mResources.Count()) {
        count = mResources.Count();
        mCrawlPosition = count - 1;
    }

    const AMemoryMonitor& monitor = *ObjModel::mMemoryMonitor;
    const int now = Sys::FrameStamp();

    // Downwards, so that the entry which fills a gap has been visited already.
    int position = mCrawlPosition;
    for (; count > 0; --count, --position) {
        if (position < 0 || position >= mResources.Count()) {
            position = mResources.Count() - 1;
        }
        if (position < 0) {
            position = 0;
            break;
        }
        auto* entry = static_cast<IDeviceResource*>(mResources.Data()[position]);
        if (entry->Disposing() || entry->DisposeOld(now, ageLimit, monitor.SystemMemoryPressure(),
                                                    monitor.DeviceMemoryPressure())) {
            // Not by position: disposing may have released other entries and so moved this one.
            RemoveAt(mResources.IndexOf(entry));
        }
    }
    mCrawlPosition = position;
}

// ResourceHashCache

template <class List>
ResourceHashCache<List>::~ResourceHashCache() {
    // While the maps exist: a dying entry may ask this cache to remove another.
    ResourceHashCache::Clear(nullptr);
}

template <class List>
bool ResourceHashCache<List>::InternalAdd(IDeviceResource* resource) {
    const Threads::Lock lock(this->SyncRoot());
    const UString* name = resource ? resource->Name() : nullptr;
    if ((name && mByName.contains(name)) || !ResourceCache<List>::InternalAdd(resource)) {
        return false;
    }
    if (name) {
        mByName.emplace(name, resource);
        mEnteredNames.emplace(resource, name);
    }
    return true;
}

template <class List>
bool ResourceHashCache<List>::RemoveAt(int index) {
    const Threads::Lock lock(this->SyncRoot());
    if (index < 0 || index >= this->mResources.Count()) {
        return false;
    }
    DeleteHashResource(this->mResources.Data()[index]);
    return this->mResources.RemoveAt(index);
}

template <class List>
void ResourceHashCache<List>::Clear(void* client) {
    const Threads::Lock lock(this->SyncRoot());
    if (!client) {
        mByName.clear();
        mEnteredNames.clear();
    }
    ResourceCache<List>::Clear(client);
}

template <class List>
ICacheableResource* ResourceHashCache<List>::GetResource(const void* id) const {
    const Threads::Lock lock(this->SyncRoot());
    const auto found = mByName.find(id);
    return found != mByName.end() ? found->second : nullptr;
}

template <class List>
int ResourceHashCache<List>::IndexOf(UString* name) const {
    const Threads::Lock lock(this->SyncRoot());
    return this->mResources.IndexOf(ResourceHashCache::GetResource(name));
}

template <class List>
void ResourceHashCache<List>::DeleteHashResource(const ICacheableResource* resource) {
    const Threads::Lock lock(this->SyncRoot());
    if (const auto entered = mEnteredNames.extract(resource)) {
        mByName.erase(entered.mapped());
    }
}

template class IndexedResourceList<RefCountedLifetime>;
template class IndexedResourceList<NoLifetime>;
template class ResourceCache<ResourceListWithOwning>;
template class ResourceCache<ResourceListWithoutOwning>;
template class ResourceHashCache<ResourceListWithOwning>;
template class ResourceHashCache<ResourceListWithoutOwning>;

} // namespace Vyr::Devices
