#pragma once

#include "vyr/states/DeviceState.h"
#include "vyr/system/VirtualDevice.h"

namespace Vyr::Devices {

/// The device operations for one kind of state, so that the three kinds can share their algorithms.
template <class State>
struct StateKind;

template <>
struct StateKind<ARasterizerState> {
    static ARasterizerState* Bound(AVirtualDevice& device) { return device.RasterizerState(); }
    static ARasterizerState* Default(AVirtualDevice& device) { return device.DefaultRasterizerState(); }
    static void Bind(AVirtualDevice& device, ARasterizerState* state) {
        device.SetRasterizerState(state, false);
    }
    static void Push(AVirtualDevice& device) { device.PushRasterizerState(); }
    static void Pop(AVirtualDevice& device) { device.PopRasterizerState(false); }
};

template <>
struct StateKind<ADepthStencilState> {
    static ADepthStencilState* Bound(AVirtualDevice& device) { return device.DepthStencilState(); }
    static ADepthStencilState* Default(AVirtualDevice& device) { return device.DefaultDepthStencilState(); }
    static void Bind(AVirtualDevice& device, ADepthStencilState* state) {
        device.SetDepthStencilState(state, false);
    }
    static void Push(AVirtualDevice& device) { device.PushDepthStencilState(); }
    static void Pop(AVirtualDevice& device) { device.PopDepthStencilState(false); }
};

template <>
struct StateKind<ABlendState> {
    static ABlendState* Bound(AVirtualDevice& device) { return device.BlendState(); }
    static ABlendState* Default(AVirtualDevice& device) { return device.DefaultBlendState(); }
    static void Bind(AVirtualDevice& device, ABlendState* state) { device.SetBlendState(state, false); }
    static void Push(AVirtualDevice& device) { device.PushBlendState(); }
    static void Pop(AVirtualDevice& device) { device.PopBlendState(false); }
};

/// The state that changes of this kind start from: the bound one, or the default where null is bound.
template <class State>
State* EffectiveState(AVirtualDevice& device) {
    State* bound = StateKind<State>::Bound(device);
    return bound ? bound : StateKind<State>::Default(device);
}

} // namespace Vyr::Devices
