#pragma once

#include "vyr/states/StateCaches.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"

namespace Vyr::Devices {

/// The instance that `device` shares for the values of `state`.
template <class State>
State* SharedInstance(AVirtualDevice& device, const State& state) {
    return static_cast<State*>(device.Caches().RenderStates().Acquire(&state));
}

} // namespace Vyr::Devices
