#pragma once

#include "vyr/system/caches/ResourceCache.h"

namespace Vyr::Devices {

class ShaderStageSet;

/// Keeps shader-stage sets by name, and copies of a caller's sets under their composite keys. They never age
/// out. What `Acquire` answers is kept alive by the cache; the caller is given no reference.
class VYR_DEVICES_API ShaderStageSetCache : public ResourceCache<ResourceListWithOwning>,
                                            public NetObjectCountImpl<ShaderStageSetCache> {
public:
    VYR_COUNTED(ShaderStageSetCache)

    explicit ShaderStageSetCache(AVirtualDevice* device);

    using ResourceCache::IndexOf;
    /// The position of that very set, or of the first with that name; else -1.
    int IndexOf(const ShaderStageSet* set) const;
    int IndexOf(UString* name) const;

    /// The set of that name, which is entered empty when there is none.
    ShaderStageSet* Acquire(UString* name);
    /// The set named by the given one's composite key, which the caller keeps up to date; else the given one
    /// if it is cached; else a copy, entered under its key. Null for null.
    ShaderStageSet* Acquire(const ShaderStageSet* set);

    using ResourceCache::FreeCrawl;
    void FreeCrawl(int, int) override {}

private:
    ShaderStageSet* SetAt(int index) const;
};

} // namespace Vyr::Devices
