#pragma once

#include "vyr/states/StateSettings.h"

namespace Vyr::Devices {

/// Carries what is bound on one thread's device to another thread; `FillSubThreadDeviceState` fills it.
struct SubThreadDeviceState {
    AutoPtr<ARasterizerState, Atomic> RasterizerState;
    AutoPtr<ADepthStencilState, Atomic> DepthStencilState;
    AutoPtr<ABlendState, Atomic> BlendState;
    BoxList ViewportsOverride;
    _Box2 Viewport;
    _Box2 ScissorRect;
};

} // namespace Vyr::Devices
