/*
 * Loads the texture file named in a parameter's description through the device's texture cache and
 * stores it in the parameter, answering null when the parameter is no texture, has no file name or
 * the load fails.
 */
#include "vyr/effects/parameters/Parameter.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/Texture.h"
#include "vyr/textures/TextureDesc.h"
#include "vyr/textures/TextureInstance.h"

namespace Vyr::Devices {

TextureInstance* AParameter::LoadFileTexture(AVirtualDevice& device) {
    UString* const file = mTextureDesc ? mTextureDesc->TextureFileName() : nullptr;
    if (!IsTextureType() || ViewOf(file).empty()) {
        return nullptr;
    }
    AutoPtr<ASimpleTexture> texture;
    if (device.Caches().Textures().Acquire(texture, file) != ETextureResult::Success) {
        ObjModel::Warning(L"Failed to load texture for parameter.");
        return nullptr;
    }
    AsTexture(new TextureInstance(texture));
    // The getter answers entry 0 for an array parameter, which is where the setter put the
    // instance.
    return AsTexture();
}

} // namespace Vyr::Devices
