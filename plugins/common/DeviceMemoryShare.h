#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/MemoryMonitor.h"
#include "vyr/objects/ObjModel.h"

#include <cstdint>
#include <utility>

namespace Vyr::Devices {

/// The bytes that one resource adds to the memory monitor's account of the device, for as long as it lives.
class DeviceMemoryShare {
public:
    DeviceMemoryShare() = default;
    DeviceMemoryShare(const DeviceMemoryShare&) = delete;
    DeviceMemoryShare& operator=(const DeviceMemoryShare&) = delete;
    ~DeviceMemoryShare() { Set(0); }

    void Set(std::uint64_t bytes) {
        ObjModel::mMemoryMonitor->ReduceFromDeviceMemory(
            std::exchange(mBytes, static_cast<std::int64_t>(bytes)));
        ObjModel::mMemoryMonitor->AddToDeviceMemory(mBytes);
    }

private:
    std::int64_t mBytes = 0;
};

} // namespace Vyr::Devices
