#pragma once

#include "vyr/objects/Stack.h"
#include "vyr/states/DeviceState.h"

namespace Vyr::Devices {

/// The states that a device has put aside to bind again later. Entries are referenced and may be null.
template <class State>
using StateStack = _Stack<State*, RefCountedLifetime>;

class RasterizerStack : public StateStack<ARasterizerState> {};
class DepthStencilStack : public StateStack<ADepthStencilState> {};
class BlendStack : public StateStack<ABlendState> {};

} // namespace Vyr::Devices
