#pragma once

// The effect that a material's key names, from the device's effect cache or built on a miss.

#include "vyr/effects/EffectKeys.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/objects/AutoPtr.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"

namespace Vyr::Devices {

/// The effect that `cache` keeps under `key`; on a miss the one that `build` returns (an `AutoPtr`, null when
/// the graphs cannot be built), which goes into the cache under the key. The cache may hand back an equal
/// effect that it already holds in its place.
template <class Build>
AutoPtr<IRenderEffect> AcquireOrBuildEffect(EffectCache& cache, UString* key, Build build) {
    if (IRenderEffect* found = cache.Acquire(key)) {
        return AutoPtr<IRenderEffect>(found);
    }
    const auto effect = build();
    if (!effect) {
        return nullptr;
    }
    const EffectHashKey hashKey(key);
    effect->SetHashKey(hashKey);
    IRenderEffect* kept = effect.Get();
    cache.Add(kept, hashKey);
    return AutoPtr<IRenderEffect>(kept);
}

/// A material's road to an instance of its effect. While the material is `clean` and the device the same,
/// the effect that it holds in `held` makes the instance; otherwise `prepare` derives the material's flags
/// and answers its key, and the effect comes from the device's cache or from `build` (given the key), and is
/// held from then on. `instance` makes a new instance of an effect with the material's values; null when no
/// effect can be built.
template <class Prepare, class Build, class Instance>
EffectInstance* InstanceThroughCache(AVirtualDevice& device, bool clean, AVirtualDevice*& heldDevice,
                                     AutoPtr<IRenderEffect>& held, Prepare prepare, Build build,
                                     Instance instance) {
    if (!clean || heldDevice != &device || !held) {
        UString* key = prepare();
        heldDevice = &device;
        held = AcquireOrBuildEffect(device.Caches().Effects(), key, [&] { return build(key); });
    }
    return held ? instance(*held) : nullptr;
}

} // namespace Vyr::Devices
