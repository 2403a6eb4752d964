// The IES cache reads profiles through the lighting modes of the lights area above it; this file is where
// the system's caches call that area.

#include "vyr/system/caches/IESCache.h"

#include "vyr/lights/LightingMode.h"
#include "vyr/objects/OS.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/UString.h"
#include "vyr/system/FileHandler.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"

#include <chrono>
#include <memory>

namespace Vyr::Devices {

IESCache::IESCache(AVirtualDevice* device) : ResourceHashCache<ResourceListWithOwning>(device) {
    Name(VYR_NAME(L"IESCache"));
}

IESCache::~IESCache() = default;

bool IESCache::FindInCache(AutoPtr<IESLightingModeItem>& item, UString* key, AVirtualDevice* device) {
    if (!device || !device->HasCaches()) {
        return false;
    }
    IESCache& cache = device->Caches().IESLightingModes();
    const Threads::Lock lock(cache.SyncRoot());
    auto* found = InterfaceCast<IESLightingModeItem>(cache.GetResource(static_cast<const void*>(key)));
    if (!found) {
        return false;
    }
    item = found;
    return true;
}

namespace {

/// Whether the file's last change lies so far back that a rewrite now would show in its status, on a file
/// system that keeps its times to a second or a clock tick.
bool ChangedLongAgo(const OS::FileStatus& status) {
    using namespace std::chrono;
    const auto changed = seconds(status.changeTime) + nanoseconds(status.changeNanoseconds);
    return system_clock::now().time_since_epoch() - changed > seconds(IESCache::kSettleSeconds);
}

} // namespace

bool IESCache::Acquire(const KString& fileName, AutoPtr<IESLightingMode>& mode) {
    AVirtualDevice* device = VirtualDevice();
    IFileHandler* files = Sys::FileHandler();
    if (!device || !files) {
        return false;
    }
    const std::unique_ptr<KString> path(files->FindFile(fileName, EFileSearch::Image));
    if (!path) {
        return false;
    }
    OS::FileStatus status;
    if (!OS::wstat(path->View(), status)) {
        ObjModel::Warning(L"fail to retrieve the file info");
        return false;
    }
    const std::wstring time = OS::wctime(status.modificationTime);
    if (time.empty()) {
        ObjModel::Warning(L"fail to retrieve the time stamp of the file");
        return false;
    }
    // The time's text keeps only the second: the finer parts of the status tell a rewrite within it.
    UString* key =
        Intern(KString(*path).Add(L"_", std::wstring_view(time), IESLightingMode::VersionOf(status)).View());
    UString* file = Intern(path->View());
    const bool settled = ChangedLongAgo(status);

    AutoPtr<IESLightingModeItem> item, stale;
    if (FindInCache(item, key, device)) {
        if (item->mSettled || SameContent(*item, file, settled)) {
            mode = item->Mode();
            return true;
        }
        stale = item; // rewritten within a tick of its file system's clock
    }
    // Read and textured outside the lock, which other threads need meanwhile.
    item = new IESLightingModeItem(device);
    IESLightingMode* loaded = item->Mode();
    if (!loaded->LoadFile(file) || !loaded->GenerateTexture(device)) {
        return false;
    }
    item->Name(key);
    item->mSettled = settled;
    IESCache& master = device->Caches().IESLightingModes();
    const Threads::Lock lock(master.SyncRoot());
    AutoPtr<IESLightingModeItem> cached;
    if (FindInCache(cached, key, device)) {
        if (cached != stale) {
            ObjModel::Warning(L"Attempting to load same texture twice on different threads.");
            mode = cached->Mode();
            return true;
        }
        // Its name is the new version's: it goes, and a host that holds its profile keeps that.
        master.RemoveAt(master.IndexOf(static_cast<const ICacheableResource*>(stale.Get())));
    }
    master.Add(item);
    mode = loaded;
    master.DropSuperseded(file, key);
    return true;
}

bool IESCache::SameContent(IESLightingModeItem& item, UString* file, bool settled) {
    IESFiler::FileStream stream;
    if (!stream.Open(file) || stream.Fingerprint() != item.Mode()->ContentFingerprint()) {
        return false;
    }
    // Read after a status that showed a change long past: a later one will show in the status.
    if (settled) {
        item.mSettled = true;
    }
    return true;
}

bool IESCache::IsHeld(const IESLightingModeItem& item) {
    // The cache's own reference on the item, and the item's on its profile.
    return item.RefCount() > 1 || item.Mode()->RefCount() > 1;
}

void IESCache::DropSuperseded(UString* file, UString* key) {
    for (int index = mResources.Count() - 1; index >= 0; --index) {
        auto* entry = InterfaceCast<IESLightingModeItem>(EntryAt(index));
        if (!entry || entry->Mode()->FileName() != file || entry->Name() == key) {
            continue;
        }
        entry->mSuperseded = true;
        if (!IsHeld(*entry)) {
            RemoveAt(index);
        }
    }
}

void IESCache::FreeCrawl(int /*count*/, int /*ageLimit*/) {
    // Profiles are few, one for each version of a file that is in use: the crawl sees them all.
    Threads::Lock lock;
    if (!lock.TryAcquire(SyncRoot())) {
        return;
    }
    for (int index = mResources.Count() - 1; index >= 0; --index) {
        auto* entry = InterfaceCast<IESLightingModeItem>(EntryAt(index));
        if (entry && entry->mSuperseded && !IsHeld(*entry)) {
            RemoveAt(index);
        }
    }
}

int IESCache::IndexOf(const IESLightingModeItem* item) const {
    if (!item) {
        return -1;
    }
    const Threads::Lock lock(SyncRoot());
    for (int index = 0; index < mResources.Count(); ++index) {
        if (auto* entry = InterfaceCast<IESLightingModeItem>(EntryAt(index));
            entry && entry->ValueEquals(item)) {
            return index;
        }
    }
    return -1;
}

} // namespace Vyr::Devices
