#pragma once

#include "vyr/system/CreationParameters.h"
#include "vyr/system/DeviceNames.h"
#include "vyr/system/Sys.h"

#include <cstdlib>

namespace Vyr::Fuzz {

/// For readers that make resources. The system stays up until the process ends.
inline Devices::AVirtualDevice& NullDevice() {
    using namespace Devices;
    static AVirtualDevice* const device = [] {
        Sys::Initialize();
        std::atexit(Sys::Shutdown);
        ACreationParameters parameters(nullptr, DeviceNames::Null());
        return Sys::CreateVirtualDevice(&parameters);
    }();
    return *device;
}

} // namespace Vyr::Fuzz
