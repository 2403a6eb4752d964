#pragma once

#include "vyr/system/caches/ResourceCache.h"

namespace Vyr::Devices {

class EffectInstance;

/// Lets the users of equal effect instances share one. It holds no references: an instance leaves when its
/// last user releases it.
class VYR_DEVICES_API EffectInstanceCache : public ResourceHashCache<ResourceListWithoutOwning>,
                                            public NetObjectCountImpl<EffectInstanceCache> {
public:
    VYR_COUNTED(EffectInstanceCache)

    explicit EffectInstanceCache(AVirtualDevice* device);

    /// The cached instance that equals `instance` by value, or else a copy of it. The copy is cached unless
    /// its name is taken.
    ReturnPtr<EffectInstance> Acquire(const EffectInstance* instance);
    /// Empty when no cached instance has that name.
    ReturnPtr<EffectInstance> Acquire(UString* name);

    /// Enters the instance itself, whether or not an equal one is cached. False when its name is taken.
    bool Add(EffectInstance* instance);

    using ResourceHashCache::IndexOf;
    /// The first entry that equals `instance` by value, or -1.
    virtual int IndexOf(const EffectInstance* instance) const;
};

} // namespace Vyr::Devices
