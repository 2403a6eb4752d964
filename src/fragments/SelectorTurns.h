#pragma once

// The fragments of materials are shared between materials and devices. A compile sets a material's selectors
// and renames and rewires its fragments for the while, under the exclusive lock; what reads their inputs
// from a draw (an instance's key, the binding of a compiled effect's values) takes the shared one.

#include "vyr/foundation/Fwd.h"

#include <shared_mutex>

namespace Vyr::Devices {

VYR_DEVICES_API std::shared_mutex& SelectorTurns();

} // namespace Vyr::Devices
