#pragma once

#include "vyr/foundation/Fwd.h"

namespace Vyr::Devices {

class AVirtualDevice;
class IRenderEffect;

/// A new built-in effect, such as "Stock_Solid", without a reference yet; null for any other name.
IRenderEffect* NewStockEffect(UString* name, AVirtualDevice& device);

/// The same for the stock effects of the areas above the effects, the materials'.
IRenderEffect* NewHigherStockEffect(UString* name, AVirtualDevice& device);

} // namespace Vyr::Devices
