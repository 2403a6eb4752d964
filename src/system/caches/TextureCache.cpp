#include "vyr/system/caches/TextureCache.h"

#include "system/caches/TextureRequest.h"
#include "vyr/objects/OS.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/FileHandler.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"

#include <cinttypes>
#include <ctime>
#include <cwchar>
#include <iterator>
#include <memory>
#include <random>

namespace Vyr::Devices {

using enum ETextureResult;

TextureCache::TextureCache(AVirtualDevice* device) : ResourceHashCache(device) {
    Name(VYR_NAME(L"TextureCache"));
    if (IFileHandler* files = Sys::FileHandler()) {
        if (const std::unique_ptr<KString> temporaryFolder{files->TempDirectory()}) {
            CreateCacheFolder(*temporaryFolder);
        }
    }
}

TextureCache::~TextureCache() {
    RemoveCacheFolder();
}

void TextureCache::CreateCacheFolder(const KString& parentFolder) {
    IFileHandler& files = *Sys::FileHandler();
    // Every cache that is made in the same second draws the same numbers, and takes the first that is free.
    std::minstd_rand numbers(static_cast<std::uint32_t>(std::time(nullptr)));
    KString path;
    do {
        path = parentFolder + static_cast<std::uint32_t>(numbers()) + OS::ProcessID() + L"_TextureCache/";
    } while (files.DirectoryExists(path) || (!files.CreateDirectory(path) && files.DirectoryExists(path)));
    mCachePath = path;
}

void TextureCache::RemoveCacheFolder() {
    if (IFileHandler* files = mCachePath.IsEmpty() ? nullptr : Sys::FileHandler()) {
        files->RemoveDirectory(mCachePath);
    }
}

void TextureCache::TextureCachePath(const KString* parentFolder) {
    IFileHandler* files = Sys::FileHandler();
    if (mIsCachePathChosen || !parentFolder || !files || !files->DirectoryExists(*parentFolder)) {
        return;
    }
    RemoveCacheFolder();
    CreateCacheFolder(*parentFolder);
    mIsCachePathChosen = true;
}

void TextureCache::SetTexturePrebindingCB(PrebindingCallback callback) {
    mPrebindingCallback = callback;
    if (callback) {
        ++mPrebindingGeneration;
    }
}

bool TextureCache::Add(IDeviceResource* resource) {
    return InternalAdd(resource);
}

AVirtualDevice* TextureCache::DeviceOrOwn(AVirtualDevice* device) const {
    return device ? device : VirtualDevice();
}

UString* TextureCache::DeviceKey(const KString& name, const AVirtualDevice* device) {
    wchar_t suffix[32];
    std::swprintf(suffix, std::size(suffix), L"_VD0x%016" PRIxPTR, reinterpret_cast<std::uintptr_t>(device));
    return Intern(name + suffix);
}

ETextureResult TextureCache::FindInCache(AutoPtr<ASimpleTexture>& texture, UString* key,
                                         AVirtualDevice* device) {
    const TextureCache& cache = device->Caches().Textures();
    const Threads::Lock lock(cache.SyncRoot());
    ASimpleTexture* cached = InterfaceCast<ASimpleTexture>(cache.EntryAt(cache.IndexOf(key)));
    if (!cached) {
        return NotFound;
    }
    texture = cached;
    return Success;
}

void TextureCache::Publish(const Request& request, UString* key) {
    const AutoPtr<ASimpleTexture> created = request.texture;
    created->Name(key);
    created->ResizeMethod(request.resize);
    created->Parent(request.parent);
    if (!request.path.IsEmpty()) {
        created->SetFileName(Intern(request.path));
    }

    TextureCache& cache = request.device->Caches().Textures();
    const Threads::Lock lock(cache.SyncRoot());
    if (key && FindInCache(request.texture, key, request.device) == Success) {
        ObjModel::Warning(L"Attempting to load same texture twice on different threads.");
    } else {
        cache.Add(created);
    }
}

ETextureResult TextureCache::Acquire(const KString& name, const TextureAttribute& attribute, const void* data,
                                     EResizeMethod resize, AutoPtr<ASimpleTexture>& texture,
                                     LODTexture* parent, AVirtualDevice* device, ETextureCacheFlags flags) {
    texture.Reset();
    if (!VirtualDevice()) {
        return NoDevice;
    }
    const Request request{texture, DeviceOrOwn(device), flags, resize, parent};
    return FindOrCreate(request, name,
                        [&] { return request.device->CreateTexture(attribute, data, resize, texture); });
}

ETextureResult TextureCache::Acquire(const TextureAttribute& attribute, const void* data,
                                     EResizeMethod resize, AutoPtr<ASimpleTexture>& texture,
                                     LODTexture* parent, AVirtualDevice* device) {
    if (!VirtualDevice()) {
        return NoDevice;
    }
    AutoPtr<ASimpleTexture> created;
    const Request request{created, DeviceOrOwn(device), ETextureCacheFlags::CreateOnMiss, resize, parent};
    const ETextureResult result = request.device->CreateTexture(attribute, data, resize, created);
    if (result == Success) {
        Publish(request, nullptr);
        texture = created;
    }
    return result;
}

ETextureResult TextureCache::RemoveByName(UString* key, AVirtualDevice* device) {
    if (!VirtualDevice()) {
        return InvalidArgument;
    }
    TextureCache& cache = DeviceOrOwn(device)->Caches().Textures();
    const Threads::Lock lock(cache.SyncRoot());
    const int index = cache.IndexOf(key);
    if (index < 0) {
        return NotFound;
    }
    return cache.RemoveAt(index) ? Success : Failed;
}

} // namespace Vyr::Devices
