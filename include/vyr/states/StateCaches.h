#pragma once

#include "vyr/states/DeviceState.h"
#include "vyr/system/caches/ResourceCache.h"

namespace Vyr::Devices {

/// Shares rasterizer, depth-stencil and blend states by value, and those and the combined states by name.
///
/// States never age out. What `Acquire` answers is kept alive by the cache; the caller is given no reference.
class VYR_DEVICES_API RenderStateCache : public ResourceCache<ResourceListWithOwning>,
                                         public NetObjectCountImpl<RenderStateCache> {
public:
    VYR_COUNTED(RenderStateCache)

    explicit RenderStateCache(AVirtualDevice* device);

    using ResourceCache::IndexOf;
    /// The position of the first state of this name, or -1.
    int IndexOf(UString* name) const;

    /// The state of this name; null, with an error, when there is none.
    IDeviceState* Acquire(UString* name);
    /// The first state that equals the given one, which is entered as a copy when there is none. Null for
    /// null; null with a warning for a sampler or a combined state.
    IDeviceState* Acquire(const IDeviceState* state);

    /// Enters the resource itself, whether or not an equal one is cached.
    virtual bool Add(IDeviceResource* resource) { return InternalAdd(resource); }

    /// Enters the predefined states.
    void AddDefaults() override;

    using ResourceCache::FreeCrawl;
    void FreeCrawl(int, int) override {}

private:
    template <class State>
    State* AcquireEqual(const State& wanted);
};

/// Shares sampler states by value and by name. A sampler takes the cache's device when it is acquired.
///
/// Samplers never age out. What `Acquire` answers is kept alive by the cache; the caller is given no
/// reference.
class VYR_DEVICES_API SamplerStateCache : public ResourceCache<ResourceListWithOwning>,
                                          public NetObjectCountImpl<SamplerStateCache> {
public:
    VYR_COUNTED(SamplerStateCache)

    explicit SamplerStateCache(AVirtualDevice* device);

    /// The first sampler with this filter and this address mode on all axes, whatever its other values; one
    /// is entered when there is none.
    ASamplerState* Acquire(ETextureFilter filter, ETextureAddress address);
    /// The sampler of this name, or null.
    ASamplerState* Acquire(UString* name);
    /// The first sampler that equals the given one, which is entered as a clone when there is none.
    ASamplerState* Acquire(const ASamplerState* state);

    /// Enters the predefined samplers.
    void AddDefaults() override;

    using ResourceCache::FreeCrawl;
    void FreeCrawl(int, int) override {}

private:
    template <class Predicate>
    ASamplerState* Find(Predicate matches);
    ASamplerState* EnterClone(const ASamplerState& state);
};

} // namespace Vyr::Devices
