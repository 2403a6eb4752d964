#pragma once

#include "vyr/system/caches/ResourceCache.h"

#include <map>
#include <memory>
#include <vector>

namespace Vyr::Devices {

class AConstantBuffer;
class IParameterActivationTarget;

/// Shares constant buffers among a device's effects, one for each hash of a name. They never age. Unlike the
/// other caches it takes no lock.
class VYR_DEVICES_API ConstantsCache : public ResourceCache<ResourceListWithOwning>,
                                       public NetObjectCountImpl<ConstantsCache> {
public:
    VYR_COUNTED(ConstantsCache)

    explicit ConstantsCache(AVirtualDevice* device);
    ~ConstantsCache() override;

    using ResourceCache::FreeCrawl;
    void FreeCrawl(int, int) override {}

    /// The buffer of that name, made if need be, with a reference for the caller. Null unless the name starts
    /// with a marker of `eUpdateFrequency` and an underscore.
    AConstantBuffer* AcquireInternal(const char* name);
    /// Gives back one reference. When that is the cache's own, the buffer leaves the cache and dies.
    void Release(AConstantBuffer* buffer);

    /// @name Lookups, which make nothing and add no reference
    /// @{
    AConstantBuffer* Find(std::uint32_t hash) const;
    AConstantBuffer* Acquire(std::uint32_t hash) const { return Find(hash); }
    AConstantBuffer* Acquire(const UStringA* name) const { return Find(HashCodeOf(name)); }
    AConstantBuffer* Acquire(const char* name) const;
    /// @}

    /// Takes over the target that buffers made from now on are applied to.
    void SetProxyTarget(IParameterActivationTarget* target);

private:
    /// Every target that was ever set: buffers keep the one that they were made with.
    std::vector<std::unique_ptr<IParameterActivationTarget>> mProxyTargets;
    IParameterActivationTarget* mProxyTarget = nullptr;
    std::map<std::uint32_t, AutoPtr<AConstantBuffer>> mBuffers;
};

} // namespace Vyr::Devices
