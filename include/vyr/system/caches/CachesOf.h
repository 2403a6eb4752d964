#pragma once

#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"

namespace Vyr::Devices {

/// The caches of a device, or the system's own for null. Null before they are made and after they are gone.
inline ACacheManager* CachesOf(const AVirtualDevice* device) {
    if (device) {
        return device->HasCaches() ? &device->Caches() : nullptr;
    }
    return Sys::HasCaches() ? &Sys::Caches() : nullptr;
}

} // namespace Vyr::Devices
