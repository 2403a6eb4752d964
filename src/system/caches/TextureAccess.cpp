// The shortcuts from a device to its texture and target caches, which answer the targets of the textures
// above.

#include "vyr/objects/ObjModel.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/TargetCache.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/Target.h"

namespace Vyr::Devices {

ETextureResult AcquireTexture(AutoPtr<ASimpleTexture>& texture, AVirtualDevice* device, UString* name,
                              EResizeMethod resize, int sizeExponent, int imageIndex, int mipLevels) {
    return device->Caches().Textures().Acquire(texture, name, resize, sizeExponent, imageIndex, mipLevels);
}

ATarget* AcquireTarget(AVirtualDevice* device, int width, int height, EFormat format,
                       EMultiSampleType samples, int quality, int arraySize, bool sampled,
                       EAccessFlags access, bool formatAsGiven, bool cube, bool paging) {
    return device->Caches().Targets().AcquireTarget(width, height, format, samples, quality, arraySize,
                                                    sampled, access, formatAsGiven, cube, paging);
}

ATarget* AcquireTarget2(AVirtualDevice* device, int width, int height, EFormat format,
                        EMultiSampleType samples, int quality, int arraySize, bool sampled,
                        EAccessFlags access, const vec4<float>& clearColor, float clearDepth,
                        std::uint8_t clearStencil, bool formatAsGiven, bool cube, bool paging) {
    return device->Caches().Targets().AcquireTarget2(width, height, format, samples, quality, arraySize,
                                                     sampled, access, clearColor, clearDepth, clearStencil,
                                                     formatAsGiven, cube, paging);
}

ASwapChain* AcquirePresentableTarget(AVirtualDevice* device, ACreationParameters* parameters,
                                     bool formatAsGiven, bool paging) {
    return device->Caches().Targets().AcquirePresentableTarget(parameters, formatAsGiven, paging, true);
}

ASwapChain* AcquirePresentableTarget(AVirtualDevice* device, void* window, int width, int height,
                                     EFormat format, EMultiSampleType samples, bool formatAsGiven,
                                     bool paging) {
    return AcquirePresentableTarget(device, window, width, height, format, samples, 0, formatAsGiven, paging);
}

ASwapChain* AcquirePresentableTarget(AVirtualDevice* device, void* window, int width, int height,
                                     EFormat format, EMultiSampleType samples, int quality,
                                     bool formatAsGiven, bool paging) {
    return device->Caches().Targets().AcquirePresentableTarget(window, width, height, format, samples,
                                                               quality, formatAsGiven, paging, true);
}

void ReleaseTargetToCache(ATarget* target) {
    if (!target) {
        return;
    }
    // The target is not read until a live device's pool is seen to hold it: one that a host kept across a
    // reset, or past its device, has died with its pool.
    for (AVirtualDevice* device : Sys::VirtualDevices()) {
        if (device->HasCaches() && device->Caches().Targets().Holds(target)) {
            device->Caches().Targets().ReleaseToCache(target);
            return;
        }
    }
    ObjModel::Warning(L"ReleaseTargetToCache: the target is in no live device's cache, and is left alone.");
}

} // namespace Vyr::Devices
