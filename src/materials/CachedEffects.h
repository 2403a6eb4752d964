#pragma once

// The effect that a material's key names, from the device's effect cache or built on a miss.

#include "vyr/effects/EffectKeys.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/objects/AutoPtr.h"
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

} // namespace Vyr::Devices
