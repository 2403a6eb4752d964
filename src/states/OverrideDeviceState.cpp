/*
 * Lays partial rasterizer, depth-stencil and blend states over those that a device has in effect.
 * Resolve merges an override with the device's state of the same kind and binds the result after a
 * push, which Restore undoes with a pop. A layer remembers its last base and result, so that
 * repeated use over the same base needs no new merge. Restore goes by that remembered result, so
 * the two calls belong together in pairs, with no override replaced in between.
 */
#include "vyr/states/OverrideDeviceState.h"

#include "states/StateKind.h"
#include "vyr/objects/Threads.h"

namespace Vyr::Devices {
namespace {

/// One pool for each kind of state, shared by all override states.
template <class State>
Threads::MutexPool<Threads::Mutex> sResolveLocks;

template <class State>
bool SameOverride(const State* a, const State* b) {
    return a ? a->ValueEquals(b) : !b;
}

// A state that no cache holds counts as 0, as does an absent one.
std::uint64_t SizeIfCached(const IDeviceState* state, EMemoryScope scope) {
    return state && state->CacheIndex() != IDeviceState::kNotCached ? state->SizeInMemory(scope) : 0;
}

} // namespace

// Null removes the override. A state that overrides nothing, or that equals the present override,
// is ignored and the old one stays. A real change also drops the remembered base and result, since
// they were made from the old override.
template <class State>
void OverrideDeviceState::Layer<State>::Replace(State* state) {
    if (state && (!state->HasOverride() || state->ValueEquals(overrides))) {
        return;
    }
    overrides = state;
    lastBase = nullptr;
    resolved = nullptr;
}

template <class State>
AutoPtr<State> OverrideDeviceState::Layer<State>::ResolveAgainst(AVirtualDevice& device) {
    State* base = EffectiveState<State>(device);
    // The lock covers the test and the answer too: another thread's device may have another base bound, and
    // its result must not be taken for this one's.
    const Threads::Lock lock(sResolveLocks<State>.MutexFor(&overrides));
    // The base is compared by address, not by value. Without a base the result is null, and Push
    // then binds nothing.
    if (base != lastBase) {
        resolved = base ? base->Resolve(device, *overrides) : nullptr;
        lastBase = base;
    }
    return resolved;
}

template <class State>
void OverrideDeviceState::Layer<State>::Push(AVirtualDevice& device) {
    if (!overrides) {
        return;
    }
    if (const AutoPtr<State> state = ResolveAgainst(device)) {
        StateKind<State>::Push(device);
        StateKind<State>::Bind(device, state);
    }
}

// A null result means that Push left the device alone, so there is nothing to pop.
template <class State>
void OverrideDeviceState::Layer<State>::Pop(AVirtualDevice& device) const {
    if (resolved) {
        StateKind<State>::Pop(device);
    }
}

void OverrideDeviceState::RasterizerState(ARasterizerState* state) {
    mRasterizer.Replace(state);
}

void OverrideDeviceState::DepthStencilState(ADepthStencilState* state) {
    mDepthStencil.Replace(state);
}

void OverrideDeviceState::BlendState(ABlendState* state) {
    mBlend.Replace(state);
}

void OverrideDeviceState::Resolve(AVirtualDevice& device) {
    mRasterizer.Push(device);
    mDepthStencil.Push(device);
    mBlend.Push(device);
}

void OverrideDeviceState::Restore(AVirtualDevice& device) const {
    mRasterizer.Pop(device);
    mDepthStencil.Pop(device);
    mBlend.Pop(device);
}

bool OverrideDeviceState::ValueEquals(const OverrideDeviceState* other) const {
    return other && SameOverride(RasterizerState(), other->RasterizerState()) &&
           SameOverride(DepthStencilState(), other->DepthStencilState()) &&
           SameOverride(BlendState(), other->BlendState());
}

// Gives null when the allocation fails, so a caller has to test the result.
IClone* OverrideDeviceState::Clone() const {
    return new (std::nothrow) OverrideDeviceState(*this);
}

std::uint64_t OverrideDeviceState::SizeInMemory(EMemoryScope scope) const {
    const std::uint64_t ownSize = scope == EMemoryScope::Device ? 0 : sizeof(OverrideDeviceState);
    return ownSize + SizeIfCached(RasterizerState(), scope) + SizeIfCached(DepthStencilState(), scope) +
           SizeIfCached(BlendState(), scope);
}

} // namespace Vyr::Devices
