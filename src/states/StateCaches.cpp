/*
 * Shares state objects, so that requests for equal values get the same instance. An Acquire call
 * locks the cache, searches its entries one by one and, if it was given values and finds no match,
 * enters a copy; a search by name never adds anything. Render states of several kinds live
 * together in one cache and are told apart by their type, while samplers have a cache of their
 * own. AddDefaults enters the predefined states.
 */
#include "vyr/states/StateCaches.h"

#include "vyr/objects/KString.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/Threads.h"
#include "vyr/states/PredefinedStates.h"

namespace Vyr::Devices {

RenderStateCache::RenderStateCache(AVirtualDevice* device) : ResourceCache(device) {
    Name(VYR_NAME(L"RenderStateCache"));
}

int RenderStateCache::IndexOf(UString* name) const {
    const Threads::Lock lock(SyncRoot());
    for (int i = 0; i < mResources.Count(); ++i) {
        // Names are compared by pointer, so the caller has to pass an interned name; an equal text
        // at another address is not found.
        if (EntryAt(i)->Name() == name) {
            return i;
        }
    }
    return -1;
}

IDeviceState* RenderStateCache::Acquire(UString* name) {
    // Held over both the search and the access, so that the index still fits the list. IndexOf
    // locks SyncRoot again on the same thread, which requires a lock that can be re-entered.
    const Threads::Lock lock(SyncRoot());
    const int index = IndexOf(name);
    if (index < 0) {
        // Named, so that a host can tell which of its names is mistyped.
        ObjModel::Error(L"does not exist",
                        KString().Add(L"(no render state is named \"", name, L"\")").Text());
        return nullptr;
    }
    return static_cast<IDeviceState*>(EntryAt(index));
}

template <class State>
State* RenderStateCache::AcquireEqual(const State& wanted) {
    // Search and insertion happen under one lock. Otherwise two threads asking for the same values
    // could both miss and enter two copies.
    const Threads::Lock lock(SyncRoot());
    const EDeviceStateType type = wanted.DeviceStateType();
    for (ICacheableResource* resource : mResources) {
        auto* entry = static_cast<IDeviceState*>(resource);
        // The type is tested first because the cast to State is valid only for entries of that
        // kind.
        if (entry->DeviceStateType() == type && wanted.ValueEquals(static_cast<State*>(entry))) {
            return static_cast<State*>(entry);
        }
    }
    auto* copy = new State(wanted);
    if (copy) {
        // A copy that is refused, as one for another device is, still serves the caller, uncached.
        InternalAdd(copy);
    }
    return copy;
}

// Chooses the search by the state's own type, which must be its true class, as the casts are not
// checked. Null gives null without a warning.
IDeviceState* RenderStateCache::Acquire(const IDeviceState* state) {
    if (!state) {
        return nullptr;
    }
    switch (state->DeviceStateType()) {
        case EDeviceStateType::Rasterizer: return AcquireEqual(*static_cast<const ARasterizerState*>(state));
        case EDeviceStateType::DepthStencil:
            return AcquireEqual(*static_cast<const ADepthStencilState*>(state));
        case EDeviceStateType::Blend: return AcquireEqual(*static_cast<const ABlendState*>(state));
        case EDeviceStateType::Sampler:
            ObjModel::Warning(L"Sampler states object should go to SamplerStateCache");
            return nullptr;
        default: ObjModel::Warning(L"Invalid input"); return nullptr;
    }
}

void RenderStateCache::AddDefaults() {
// Uses only the class name of a list entry; the values are already built into the constructor.
#define ADD_STATE(Class, ...) InternalAdd(new Class(VirtualDevice()));
    VYR_PREDEFINED_RASTERIZER_STATES(ADD_STATE)
    VYR_PREDEFINED_DEPTH_STENCIL_STATES(ADD_STATE)
    VYR_PREDEFINED_BLEND_STATES(ADD_STATE)
    // Last, since these acquire their components from this cache.
    VYR_PREDEFINED_COMBINED_STATES(ADD_STATE)
#undef ADD_STATE
}

SamplerStateCache::SamplerStateCache(AVirtualDevice* device) : ResourceCache(device) {
    Name(VYR_NAME(L"SamplerStateCache"));
}

// Takes no lock itself, so the caller must hold SyncRoot. The first match in cache order is
// returned.
template <class Predicate>
ASamplerState* SamplerStateCache::Find(Predicate matches) {
    for (ICacheableResource* resource : mResources) {
        auto* sampler = static_cast<ASamplerState*>(resource);
        if (matches(*sampler)) {
            // Written once only: other threads read the device of a sampler that they acquired earlier.
            if (sampler->VirtualDevice() != VirtualDevice()) {
                sampler->VirtualDevice(VirtualDevice());
            }
            return sampler;
        }
    }
    return nullptr;
}

// Called with SyncRoot held, after a search has failed. The device is set before the clone is
// entered, so no other thread can get it from the cache without one.
ASamplerState* SamplerStateCache::EnterClone(const ASamplerState& state) {
    auto* clone = static_cast<ASamplerState*>(state.Clone());
    if (!clone) {
        ObjModel::Warning(L"out of memory");
        return nullptr;
    }
    clone->VirtualDevice(VirtualDevice());
    InternalAdd(clone);
    return clone;
}

ASamplerState* SamplerStateCache::Acquire(ETextureFilter filter, ETextureAddress address) {
    const Threads::Lock lock(SyncRoot());
    ASamplerState* cached = Find([=](const ASamplerState& sampler) {
        // Only the filter and the three address modes are compared. The match may differ in other
        // values, such as the border colour.
        return sampler.Filters() == filter && sampler.AddressU() == address &&
               sampler.AddressV() == address && sampler.AddressW() == address;
    });
    if (cached) {
        return cached;
    }
    // A temporary that only carries the values; the cache receives a clone of it.
    ASamplerState wanted;
    wanted.Filters(filter);
    wanted.AddressUVW(address);
    return EnterClone(wanted);
}

ASamplerState* SamplerStateCache::Acquire(UString* name) {
    const Threads::Lock lock(SyncRoot());
    // An unknown name gives null without an error, unlike in RenderStateCache.
    return Find([=](const ASamplerState& sampler) { return sampler.Name() == name; });
}

ASamplerState* SamplerStateCache::Acquire(const ASamplerState* state) {
    if (!state) {
        return nullptr;
    }
    const Threads::Lock lock(SyncRoot());
    ASamplerState* cached = Find([=](const ASamplerState& sampler) { return sampler.ValueEquals(state); });
    return cached ? cached : EnterClone(*state);
}

void SamplerStateCache::AddDefaults() {
// These samplers enter the cache without a device, and Find gives them the cache's when they are
// first requested.
#define ADD_SAMPLER(Class, ...) InternalAdd(new Class);
    VYR_PREDEFINED_SAMPLER_STATES(ADD_SAMPLER)
#undef ADD_SAMPLER
}

} // namespace Vyr::Devices
