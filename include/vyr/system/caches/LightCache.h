#pragma once

#include "vyr/system/caches/ResourceCache.h"

#include <vector>

namespace Vyr::Devices {

class ADrawContext;
class AVertexBuffer;
class LightInstance;
class TextureInstance;
struct LightShadingData;

/// The records of a scheme's lights in one device buffer, sorted, which shaders that loop over the lights
/// read. The buffer is written only when the records change, and replaced only when their number does.
/// Memory pressure never drops it.
class VYR_DEVICES_API LightCache : public ResourceHashCache<ResourceListWithOwning>,
                                   public NetObjectCountImpl<LightCache> {
public:
    VYR_COUNTED(LightCache)

    explicit LightCache(AVirtualDevice* device);
    ~LightCache() override;

    bool NotifyDeviceLost() override { return true; }
    bool NotifyDeviceDispose() override { return true; }
    bool NotifyDeviceRestored() override { return true; }
    int Count() const override { return 1; }
    using ResourceHashCache::FreeCrawl;
    void FreeCrawl(int) override {}
    /// Also lets go of the buffer and the atlas, unless only one client's entries go.
    void Clear(void* client = nullptr) override;

    /// The buffer and the photometric atlas for these lights; both null for no lights. The buffer is null
    /// when it cannot be made.
    void Acquire(ADrawContext& context, const _ArrayList<LightInstance*>& lights,
                 AutoPtr<AVertexBuffer>& buffer, AutoPtr<TextureInstance>& atlas);

private:
    /// The records of the lights, sorted by kind and then by their bytes.
    /// Photometric lights bring their records up to date first, and the atlas of their profiles is made.
    void GenerateLightShadingData(ADrawContext& context, const _ArrayList<LightInstance*>& lights,
                                  std::vector<LightShadingData>& records,
                                  AutoPtr<TextureInstance>& atlas) const;
    /// Writes the records into the buffer, made anew for a new number of them, and answers the buffer; null
    /// when it cannot be made.
    AVertexBuffer* Upload(ADrawContext& context, const std::vector<LightShadingData>& records);

    AutoPtr<AVertexBuffer> mLightBuffer;
    AutoPtr<TextureInstance> mIESAtlas;
    std::vector<LightShadingData> mLastRecords;
    std::vector<LightShadingData> mScratch;
};

} // namespace Vyr::Devices
