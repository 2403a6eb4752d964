#pragma once

#include "vyr/system/CreationParameters.h"
#include "vyr/system/DeviceNames.h"
#include "vyr/system/Sys.h"

#include <cstdlib>

namespace Vyr::Fuzz {

/// For readers that make resources. The system stays up until the process ends.
inline Devices::AVirtualDevice& NullDevice() {
    static Devices::AVirtualDevice* const device = [] {
        Devices::Sys::Initialize();
        std::atexit(Devices::Sys::Shutdown);
        Devices::ACreationParameters parameters(nullptr, Devices::DeviceNames::Null());
        return Devices::Sys::CreateVirtualDevice(&parameters);
    }();
    return *device;
}

} // namespace Vyr::Fuzz
