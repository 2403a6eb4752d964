#pragma once

#include "vyr/system/CreationParameters.h"
#include "vyr/system/DeviceNames.h"
#include "vyr/system/Sys.h"

#include <stdexcept>

namespace Vyr::Bench {

/// Keeps the system up, with a device of that class if one is named. Declare it before any resource.
class RunningSystem {
public:
    explicit RunningSystem(Objects::UString* deviceClass = nullptr) {
        Devices::Sys::Initialize();
        Devices::ACreationParameters parameters(nullptr, deviceClass);
        if (deviceClass && !(mDevice = Devices::Sys::CreateVirtualDevice(&parameters))) {
            throw std::runtime_error("no device to measure");
        }
    }

    RunningSystem(const RunningSystem&) = delete;
    RunningSystem& operator=(const RunningSystem&) = delete;
    ~RunningSystem() { Devices::Sys::Shutdown(); }

    Devices::AVirtualDevice& Device() const { return *mDevice; }

private:
    Devices::AVirtualDevice* mDevice = nullptr;
};

} // namespace Vyr::Bench
