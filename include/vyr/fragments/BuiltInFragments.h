#pragma once

#include "vyr/foundation/Fwd.h"

namespace Vyr::Devices {

/// Defines the base shade fragments in code and registers them in the class factory, then the extended
/// library's. Does nothing when the factory already holds "irradiance", so every call after the first returns
/// at once. Runs on the thread that initialises the system; not on two threads at once.
VYR_DEVICES_API void CreateBaseShaderFragments();

/// The extended library's families, each run once by `CreateBaseShaderFragments` in this order. Each does
/// nothing when the factory already holds its first prototype.
VYR_DEVICES_API void CreateTextureShaderFragments();
/// Builds every time it is called: `CreateBaseShaderFragments` guards it. Needs "multiOut2".
VYR_DEVICES_API void CreateTranparencyShaderFragments();
VYR_DEVICES_API void CreateGeometryShaderFragments();
VYR_DEVICES_API void CreateTessellationShaderFragments();

} // namespace Vyr::Devices
