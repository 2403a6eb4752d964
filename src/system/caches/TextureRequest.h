#pragma once

// A request to the texture cache carries the textures of the area above.

#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/Texture.h"

namespace Vyr::Devices {

/// What every acquire of the texture cache has in common.
struct TextureCache::Request {
    AutoPtr<ASimpleTexture>& texture;
    AVirtualDevice* device;
    ETextureCacheFlags flags;
    EResizeMethod resize;
    LODTexture* parent = nullptr;
    KString path = {}; ///< The resolved name of the image file, if there is one.
};

/// `create` runs outside the lock, and leaves the new texture in the request.
template <class Create>
ETextureResult TextureCache::FindOrCreate(const Request& request, const KString& name, Create create) {
    UString* const key = DeviceKey(name, request.device);
    if (FindInCache(request.texture, key, request.device) == ETextureResult::Success) {
        return ETextureResult::Success;
    }
    if (!HasAny(request.flags, ETextureCacheFlags::CreateOnMiss)) {
        return ETextureResult::NotFound;
    }

    const ETextureResult result = create();
    if (result == ETextureResult::Success) {
        Publish(request, key);
    } else {
        request.texture.Reset();
    }
    return result;
}

} // namespace Vyr::Devices
