// A device's own maps in the effect cache.

#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"

namespace Vyr::Devices {

// The three out parameters are filled from the shared effect cache, which must be reachable
// through Caches() at this point.
void AVirtualDevice::CreateFXCaches(EffectHashMap*& byName, EffectBufferHashMap*& byBuffer,
                                    EffectSourceHashMap*& bySource) {
    EffectCache& effects = Caches().Effects();
    byName = effects.CreateDeviceEffectHashMap();
    byBuffer = effects.CreateDeviceEffectBufferHashMap();
    bySource = effects.CreateDeviceEffectSourceHashMap();
}

void AVirtualDevice::ClearFXCaches() {
    // A device without caches has nothing to withdraw, so Caches() is not called for it. The three
    // maps are withdrawn together.
    if (HasCaches()) {
        Caches().Effects().RemoveHashMapFromCache(mFXHashMap, mFXBufferHashMap, mFXSourceHashMap);
    }
}

} // namespace Vyr::Devices
