/*
 * Owns a list of caches and passes defaults, device loss, clearing and the periodic crawl on to
 * them. A manager may serve one device or, with a null device, the whole system. Each `FreeCrawl`
 * visits the caches that are not busy, tells the device that paging has ended, and then lets
 * lowered memory limits climb back. Caches are destroyed in the reverse of the order they were
 * added.
 */
#include "vyr/system/caches/CacheManager.h"

#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/VirtualDevice.h"

#include <algorithm>

namespace Vyr::Devices {

namespace {

/// A limit that was lowered under pressure grows back by a tenth with each crawl.
std::uint64_t RecoveredLimit(std::uint64_t current, std::uint64_t configured) {
    constexpr float kGrowth = 1.1f;
    const float grown = static_cast<float>(current) * kGrowth;
    // A limit of 500 with 1000 configured grows to 550; at 950 the product passes 1000, so the
    // result is exactly 1000. A current limit above the configured one drops to it at once.
    return grown < static_cast<float>(configured) ? static_cast<std::uint64_t>(grown) : configured;
}

void RecoverMemoryLimits() {
    AMemoryMonitor& monitor = *ObjModel::mMemoryMonitor;
    // The monitor holds the limit in force and `ObjModel` the configured one, which is the target
    // of the recovery.
    if (monitor.DeviceMemoryLimit() != ObjModel::mDeviceMemoryLimit) {
        monitor.DeviceMemoryLimit(RecoveredLimit(monitor.DeviceMemoryLimit(), ObjModel::mDeviceMemoryLimit));
    }
    if (monitor.SystemMemoryLimit() != ObjModel::mSysMemoryLimit) {
        monitor.SystemMemoryLimit(RecoveredLimit(monitor.SystemMemoryLimit(), ObjModel::mSysMemoryLimit));
    }
}

} // namespace

ACacheManager::~ACacheManager() {
    // For a `DevCacheManager` the list is already empty by now, because the derived destructor ran
    // first and cleared it.
    DestroyCaches();
}

// While this is still a device's manager: a per-thread device that dies hands its maps to the effect cache.
DevCacheManager::~DevCacheManager() {
    DestroyCaches();
}

void ACacheManager::DestroyCaches() {
    for (int i = mCaches.Count() - 1; i >= 0; --i) {
        mCaches[i]->Delete();
    }
    mCaches.Clear();
}

AResourceCache* ACacheManager::LineStyles() {
    if (!mLineStyles) {
        // Created by name through the factory on first use. If the class is not registered, the
        // result is null and the next call tries again.
        auto* cache = ObjModel::Factory().CreateAs<AResourceCache>(VYR_NAME(L"LineStyleCache"));
        if (cache && AddResourceCache(cache)) {
            // From here on the list owns the cache, and this member is just a shortcut to it. A
            // cache that the list refused is deleted below instead.
            mLineStyles = cache;
        } else if (cache) {
            cache->Delete();
        }
    }
    return mLineStyles;
}

// On true the manager will delete the cache; on false it stays with the caller.
bool ACacheManager::AddResourceCache(AResourceCache* cache) {
    return mCaches.Add(cache);
}

ACache* ACacheManager::ResourceCache(int index) const {
    if (index < 0 || index >= mCaches.Count()) {
        ObjModel::Error(L"index out of range");
        return nullptr;
    }
    return mCaches[index];
}

ACache* ACacheManager::ResourceCache(UString* name) const {
    const int index = IndexOfCache(name);
    return index >= 0 ? mCaches[index] : nullptr;
}

int ACacheManager::IndexOfCache(UString* name) const {
    for (int i = 0; i < mCaches.Count(); ++i) {
        // Names are compared by address, so a search needs the interned string. The first match
        // wins.
        if (mCaches[i]->Name() == name) {
            return i;
        }
    }
    return -1;
}

void ACacheManager::AddDefaults() {
    for (ACache* cache : mCaches) {
        cache->AddDefaults();
    }
}

void ACacheManager::NotifyDeviceLost() {
    for (ACache* cache : mCaches) {
        cache->NotifyDeviceLost();
    }
}

void ACacheManager::NotifyDeviceRestored() {
    for (ACache* cache : mCaches) {
        cache->NotifyDeviceRestored();
    }
}

void ACacheManager::ClearResourceCaches() {
    for (int i = mCaches.Count() - 1; i >= 0; --i) {
        // Entries that are not resource caches are left as they are.
        if (auto* cache = dynamic_cast<AResourceCache*>(mCaches[i])) {
            cache->Clear(nullptr);
        }
    }
}

void ACacheManager::FreeCrawl(float percentage) {
    for (ACache* cache : mCaches) {
        Threads::Lock lock;
        // A cache that another thread holds is skipped and not waited for; it gets its turn in a
        // later crawl. The count is read only once the lock is held.
        const int count = lock.TryAcquire(cache->SyncRoot()) ? cache->Count() : 0;
        if (count > 0) {
            const auto share = static_cast<int>(static_cast<float>(count) * (percentage / 100.0f));
            // With 500 entries and 10 percent the share is 50. With 5 entries it rounds down to 0,
            // and the minimum takes over so that small caches are crawled too.
            cache->FreeCrawl(std::max(share, ObjModel::mMinimumItemCheckWhenFreeCrawl));
        }
    }
    // The system's own manager is made with a null device and skips this.
    if (mDevice) {
        mDevice->EndPaging();
    }
    RecoverMemoryLimits();
}

} // namespace Vyr::Devices
