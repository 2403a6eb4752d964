#pragma once

#include "support/StockEffects.h"
#include "vyr/effects/builtin/DepthMapEffect.h"

namespace Vyr::Test {

/// The library's depth map, which writes the depth that the camera sees, 0 at the near plane and 1 at the
/// far one, into red: what a light's shadow map holds.
inline Objects::AutoPtr<Devices::EffectInstance> NewCameraDepth(Devices::AVirtualDevice* device) {
    return Objects::AutoPtr<Devices::EffectInstance>(
        NewStockInstance<Devices::DepthMapEffectInstance>(device, L"Stock_DepthMap").Get());
}

} // namespace Vyr::Test
