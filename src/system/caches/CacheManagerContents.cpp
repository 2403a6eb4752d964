// Which caches a manager holds. The order is that of every walk over them; they are cleared and destroyed
// in reverse, so a cache comes after those whose entries its own entries hold. Among them are the caches of
// the states' samplers and render states and of the fragments' stage sets, so it reaches up to those areas.

#include "vyr/fragments/ShaderStageSetCache.h"
#include "vyr/states/StateCaches.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/BufferCache.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/ConstantsCache.h"
#include "vyr/system/caches/DeviceContextCache.h"
#include "vyr/system/caches/EffectCache.h"
#include "vyr/system/caches/EffectInstanceCache.h"
#include "vyr/system/caches/FormatCache.h"
#include "vyr/system/caches/IESCache.h"
#include "vyr/system/caches/LightCache.h"
#include "vyr/system/caches/QueryCache.h"
#include "vyr/system/caches/TargetCache.h"
#include "vyr/system/caches/TextureCache.h"

namespace Vyr::Devices {

ACacheManager::ACacheManager(AVirtualDevice* device) : mDevice(device) {
    mBuffers = AppendCache<BufferCache>();
    mVertexFormats = AppendCache<FormatCache>();
    mSamplerStates = AppendCache<SamplerStateCache>();
    mRenderStates = AppendCache<RenderStateCache>();
    mShaderStageSets = AppendCache<ShaderStageSetCache>();
}

DevCacheManager::DevCacheManager(AVirtualDevice* device) : ACacheManager(device) {
    mQueries = AppendCache<QueryCache>();
    mTargets = AppendCache<TargetCache>();
    mTextures = AppendCache<TextureCache>();
    mEffects = AppendCache<EffectCache>();
    mEffectInsts = AppendCache<EffectInstanceCache>();
    mDeviceContexts = AppendCache<DeviceContextCache>();
    mConstants = AppendCache<ConstantsCache>();
    mDeviceShaderStageSets = AppendCache<ShaderStageSetCache>();
    mIESLightingModes = AppendCache<IESCache>();
    mLightShadingData = AppendCache<LightCache>();
}

} // namespace Vyr::Devices
