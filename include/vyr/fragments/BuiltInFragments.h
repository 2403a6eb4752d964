#pragma once

#include "vyr/foundation/Fwd.h"

namespace Vyr::Devices {

/// Defines the base shade fragments in code and registers them in the class factory, then the extended
/// library's. Does nothing when the factory already holds "irradiance", so every call after the first returns
/// at once. Runs on the thread that initialises the system; not on two threads at once.
VYR_DEVICES_API void CreateBaseShaderFragments();

} // namespace Vyr::Devices
