#pragma once

// The selectors of a material are inputs of shared fragments. Compiles write them, under the exclusive lock,
// and an instance's key reads them, under the shared one.

#include "vyr/foundation/Fwd.h"

#include <shared_mutex>

namespace Vyr::Devices {

VYR_DEVICES_API std::shared_mutex& SelectorTurns();

} // namespace Vyr::Devices
