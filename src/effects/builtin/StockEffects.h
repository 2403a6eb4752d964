#pragma once

#include "vyr/foundation/Fwd.h"

namespace Vyr::Devices {

class AVirtualDevice;
class IRenderEffect;

/// A new built-in effect, such as "Stock_Solid", without a reference yet; null for any other name.
IRenderEffect* NewStockEffect(UString* name, AVirtualDevice& device);

} // namespace Vyr::Devices
