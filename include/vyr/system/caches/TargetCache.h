#pragma once

#include "vyr/objects/Formats.h"
#include "vyr/objects/math/Vector.h"
#include "vyr/system/caches/ResourceCache.h"

#include <cstdint>

namespace Vyr::Devices {

class ACreationParameters;
class ASwapChain;
class ATarget;

/// Pools the render targets and swap chains of a device.
///
/// An acquire answers a free target that matches exactly, or has the device make one; null is failure. The
/// pool keeps the only reference. A target that is handed back and then goes unused for a few frames is
/// destroyed. Any thread may acquire: one target is never handed to two callers.
class VYR_DEVICES_API TargetCache : public ResourceCache<ResourceListWithOwning>,
                                    public NetObjectCountImpl<TargetCache> {
public:
    VYR_COUNTED(TargetCache)

    explicit TargetCache(AVirtualDevice* device);

    /// @param access         Any access but `None` gets a new target.
    /// @param formatAsGiven  Otherwise the device's closest format stands in for one that it lacks.
    /// @param paging         Whether the contents may go to disk under memory pressure.
    ATarget* AcquireTarget2(int width, int height, EFormat format, EMultiSampleType samples, int quality,
                            int arraySize, bool sampled, EAccessFlags access, const vec4<float>& clearColor,
                            float clearDepth, std::uint8_t clearStencil, bool formatAsGiven = false,
                            bool cube = false, bool paging = false, bool unorderedAccess = false);
    /// As `AcquireTarget2`, for a target that is cleared to opaque black, or to depth 1.
    ATarget* AcquireTarget(int width, int height, EFormat format,
                           EMultiSampleType samples = EMultiSampleType::SampleNone, int quality = 0,
                           int arraySize = 1, bool sampled = false, EAccessFlags access = EAccessFlags::None,
                           bool formatAsGiven = false, bool cube = false, bool paging = false,
                           bool unorderedAccess = false);

    /// A swap chain that is not `reusable` is never handed out again.
    ASwapChain* AcquirePresentableTarget(void* window, int width, int height, EFormat format,
                                         EMultiSampleType samples, int quality, bool formatAsGiven,
                                         bool paging, bool reusable);
    ASwapChain* AcquirePresentableTarget(void* window, int width, int height, EFormat format,
                                         EMultiSampleType samples, bool formatAsGiven, bool paging,
                                         bool reusable);
    ASwapChain* AcquirePresentableTarget(ACreationParameters* parameters, bool formatAsGiven, bool paging,
                                         bool reusable);

    /// Makes the target free for the next matching request.
    virtual void ReleaseToCache(ATarget* target);
    /// Whether the pool holds this target. Compares addresses only, so that the target may be one that has
    /// died since its pool let it go.
    bool Holds(const ATarget* target) const;

    /// A swap chain that leaves the pool is disposed of, since a window takes only one.
    bool Remove(ICacheableResource* resource) override;
    bool RemoveAt(int index) override;

protected:
    struct Request {
        int width;
        int height;
        EFormat format;
        EMultiSampleType samples;
        int quality;
        int arraySize = 1;
        bool cube = false;
        bool presentable = false;
        void* window = nullptr;
    };

    /// A free, reusable target that matches, or null. The caller holds `SyncRoot`.
    ATarget* ExistsInCache(const Request& request) const;

private:
    EFormat ChooseFormat(EFormat format, ERasterUsage usage, bool asGiven) const;
    ATarget* TakeFree(const Request& request);
    ATarget* TakeNew(ATarget* created);
    ASwapChain* AcquireSwapChain(const Request& request, ACreationParameters* parameters, bool paging,
                                 bool reusable);
};

} // namespace Vyr::Devices
