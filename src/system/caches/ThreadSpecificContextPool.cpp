#include "system/caches/ThreadSpecificContextPool.h"

#include "vyr/effects/EffectInstance.h"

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
            device->ReleaseDeviceObjects();
            device->ReleaseRef();
        }
    }
}

} // namespace Vyr::Devices
