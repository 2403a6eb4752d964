#pragma once

#include "vyr/objects/MemoryMonitor.h"
#include "vyr/system/caches/ResourceCache.h"

#include <new>

namespace Vyr::Devices {

class BufferCache;
class ConstantsCache;
class DeviceContextCache;
class EffectCache;
class EffectInstanceCache;
class FormatCache;
class IESCache;
class LightCache;
class QueryCache;
class RenderStateCache;
class SamplerStateCache;
class ShaderStageSetCache;
class TargetCache;
class TextureCache;

/// Owns the caches that are needed with or without a device, and drives them as one. The system has one
/// manager without a device (`Sys::Caches`); each device has a `DevCacheManager`.
///
/// The manager has no lock of its own; the caches lock themselves.
class VYR_DEVICES_API ACacheManager : public IFreeCrawlable,
                                      public ARefCounted,
                                      public NetObjectCountImpl<ACacheManager> {
public:
    VYR_OBJECT(ACacheManager, ARefCounted, L"ACacheManager")

    /// Holds a reference on the device, which may be null.
    explicit ACacheManager(AVirtualDevice* device);
    ACacheManager(const ACacheManager&) = delete;
    ACacheManager& operator=(const ACacheManager&) = delete;
    ~ACacheManager() override;

    BufferCache& Buffers() const { return *mBuffers; }
    FormatCache& VertexFormats() const { return *mVertexFormats; }
    SamplerStateCache& SamplerStates() const { return *mSamplerStates; }
    RenderStateCache& RenderStates() const { return *mRenderStates; }
    ShaderStageSetCache& ShaderStageSets() const { return *mShaderStageSets; }

    /// The graphics layer's "LineStyleCache", made on the first call after that layer has registered it
    /// with the class factory; null until then.
    AResourceCache* LineStyles();

    /// Appends a cache, which the manager owns from then on; false, and it does not, when memory is short.
    bool AddResourceCache(AResourceCache* cache);

    int ResourceCacheCount() const { return mCaches.Count(); }

    /// Reports an error and answers null for an index out of range.
    ACache* ResourceCache(int index) const;

    /// The first cache of that name, or null.
    ACache* ResourceCache(UString* name) const;
    int IndexOfCache(UString* name) const;

    void AddDefaults();
    void NotifyDeviceLost();
    void NotifyDeviceRestored();

    /// Empties every resource cache, from the last to the first.
    void ClearResourceCaches() override;

    /// Lets each cache that no other thread is using examine that percentage of its entries.
    void FreeCrawl(float percentage) override;

protected:
    /// From the last to the first.
    void DestroyCaches();

    /// Makes a cache on the manager's device and appends it.
    template <class Cache>
    Cache* AppendCache() {
        auto* cache = new (std::nothrow) Cache(mDevice);
        mCaches.Add(cache);
        return cache;
    }

private:
    AutoPtr<AVirtualDevice> mDevice;
    CacheList mCaches;
    BufferCache* mBuffers = nullptr;
    FormatCache* mVertexFormats = nullptr;
    SamplerStateCache* mSamplerStates = nullptr;
    RenderStateCache* mRenderStates = nullptr;
    ShaderStageSetCache* mShaderStageSets = nullptr;
    AResourceCache* mLineStyles = nullptr;
};

/// The caches of one device, which its per-thread contexts share.
class VYR_DEVICES_API DevCacheManager : public ACacheManager, public NetObjectCountImpl<DevCacheManager> {
public:
    VYR_OBJECT(DevCacheManager, ACacheManager, L"DevCacheManager")

    explicit DevCacheManager(AVirtualDevice* device);
    ~DevCacheManager() override;

    QueryCache& Queries() const { return *mQueries; }
    TargetCache& Targets() const { return *mTargets; }
    TextureCache& Textures() const { return *mTextures; }
    EffectCache& Effects() const { return *mEffects; }
    EffectInstanceCache& EffectInsts() const { return *mEffectInsts; }
    DeviceContextCache& DeviceContexts() const { return *mDeviceContexts; }
    ConstantsCache& Constants() const { return *mConstants; }
    /// The IES profiles and their atlas.
    IESCache& IESLightingModes() const { return *mIESLightingModes; }
    LightCache& LightShadingData() const { return *mLightShadingData; }

    /// A second cache, beside the one of the base class.
    ShaderStageSetCache& ShaderStageSets() const { return *mDeviceShaderStageSets; }

private:
    QueryCache* mQueries = nullptr;
    TargetCache* mTargets = nullptr;
    TextureCache* mTextures = nullptr;
    EffectCache* mEffects = nullptr;
    EffectInstanceCache* mEffectInsts = nullptr;
    DeviceContextCache* mDeviceContexts = nullptr;
    ConstantsCache* mConstants = nullptr;
    ShaderStageSetCache* mDeviceShaderStageSets = nullptr;
    IESCache* mIESLightingModes = nullptr;
    LightCache* mLightShadingData = nullptr;
};

} // namespace Vyr::Devices
