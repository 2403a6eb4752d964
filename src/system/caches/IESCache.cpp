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
    UString* key = Intern(KString(*path).Add(L"_", std::wstring_view(time)).View());

    AutoPtr<IESLightingModeItem> item;
    if (FindInCache(item, key, device)) {
        mode = item->Mode();
        return true;
    }
    // Read and textured outside the lock, which other threads need meanwhile.
    item = new IESLightingModeItem(device);
    IESLightingMode* loaded = item->Mode();
    if (!loaded->LoadFile(Intern(path->View())) || !loaded->GenerateTexture(device)) {
        return false;
    }
    item->Name(key);
    IESCache& master = device->Caches().IESLightingModes();
    const Threads::Lock lock(master.SyncRoot());
    AutoPtr<IESLightingModeItem> cached;
    if (FindInCache(cached, key, device)) {
        ObjModel::Warning(L"Attempting to load same texture twice on different threads.");
        mode = cached->Mode();
        return true;
    }
    master.Add(item);
    mode = loaded;
    return true;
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
