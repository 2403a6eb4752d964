// The per-thread devices of a pool forget the compiled effects of the instances above when they are
// cleared.

#include "system/caches/ThreadSpecificContextPool.h"

#include "vyr/effects/EffectInstance.h"
#include "vyr/effects/RenderEffect.h"

#include <utility>

namespace Vyr::Devices {

ThreadSpecificContextPool::~ThreadSpecificContextPool() {
    ReleasePerThreadDevices();
}

void ThreadSpecificContextPool::Clear() {
    for (AVirtualDevice* device : *this) {
        if (!device) {
            continue;
        }
        device->ClearFXCaches();
        for (EffectInstance* instance : device->GetEffectInstanceCache()) {
            instance->ClearCachedEffect(device);
        }
    }
    ReleasePerThreadDevices();
}

void ThreadSpecificContextPool::ReleasePerThreadDevices() {
    for (AVirtualDevice*& slot : *this) {
        AVirtualDevice* device = std::exchange(slot, nullptr);
        if (IsPerThread(device)) {
            // An active effect and its active instance hold each other, and both hold the device.
            if (IRenderEffect* effect = device->IsValid() ? device->ActiveEffect() : nullptr) {
                effect->Terminate();
            }
            device->ReleaseDeviceObjects();
            device->ReleaseRef();
        }
    }
}

} // namespace Vyr::Devices
