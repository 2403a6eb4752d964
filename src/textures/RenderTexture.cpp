/*
 * Carries the description that textures share and tracks which device a texture currently works
 * for. A texture can be lent: PushDevice notes the current device and switches to another, and
 * PopDevice switches back. A cached texture also remembers its lender, so that Owner still finds
 * the cache that lists it.
 */
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/Atlas.h"
#include "vyr/textures/Texture.h"
#include "vyr/textures/TextureDesc.h"

#include <algorithm>
#include <bit>

namespace Vyr::Devices {

int ARenderTexture::SizeToLOD(int size) {
    // Rounds the base-2 logarithm down: 256 and 300 both give 8. Sizes below 1 count as 1 and give
    // 0, and large ones stop at kMaxLOD.
    return std::min<int>(std::bit_width(static_cast<unsigned>(std::max(size, 1))) - 1, kMaxLOD);
}

ARenderTexture::ARenderTexture(AVirtualDevice* device) : IBaseRaster(device) {}

ARenderTexture::ARenderTexture(const ARenderTexture& other)
    : IBaseRaster(other), NetObjectCountImpl<ARenderTexture>(other) {
    CopyDescription(other);
}

ARenderTexture& ARenderTexture::operator=(const ARenderTexture& other) {
    IBaseRaster::operator=(other);
    CopyDescription(other);
    mDeviceQueue = other.mDeviceQueue;
    return *this;
}

ARenderTexture::~ARenderTexture() = default;

void ARenderTexture::CopyDescription(const ARenderTexture& other) {
    mPhysicalScale = other.mPhysicalScale;
    mTextureType = other.mTextureType;
    mResizeMethod = other.mResizeMethod;
    mResizeState = other.mResizeState;
    mLODValue = other.mLODValue;
    mOriginalWidth = other.mOriginalWidth;
    mOriginalHeight = other.mOriginalHeight;
    // The description is owned, so a copy needs its own clone. The clone is made before the old
    // one goes, which also keeps self-assignment working.
    mTextureDesc.reset(other.mTextureDesc ? other.mTextureDesc->Clone() : nullptr);
    mName = other.mName;
    mAtlas = other.mAtlas;
    mHasAlpha = other.mHasAlpha;
    mIsCompressible = other.mIsCompressible;
    mHasTransparentAlpha = other.mHasTransparentAlpha;
    mHasZeroAlpha = other.mHasZeroAlpha;
    mFirstRowIsTopOfImage = other.mFirstRowIsTopOfImage;
}

AResourceCache* ARenderTexture::Owner() const {
    // The last release of a lent texture must find the cache that lists it, not the borrower's.
    AVirtualDevice* device = mLender && CacheIndex() != kNotCached ? mLender.Get() : VirtualDevice();
    return device && device->HasCaches() && !Sys::Resetting() ? &device->Caches().Textures() : nullptr;
}

void ARenderTexture::Name(UString* name) {
    // A cached texture silently keeps its name, as cache lookups go by name.
    if (CacheIndex() == kNotCached) {
        mName = name;
    }
}

void ARenderTexture::PushDevice(AVirtualDevice* device) {
    const Threads::Lock lock(mDeviceQueueLock);
    // Only the first push records the lender; on a further one the current device is already a
    // borrower.
    if (!mLender && CacheIndex() != kNotCached) {
        mLender = VirtualDevice();
    }
    mDeviceQueue.emplace_back(VirtualDevice());
    VirtualDevice(device);
}

AVirtualDevice* ARenderTexture::PopDevice() {
    const Threads::Lock lock(mDeviceQueueLock);
    AVirtualDevice* previous = VirtualDevice();
    // With nothing pushed, the device stays and is simply returned.
    if (!mDeviceQueue.empty()) {
        VirtualDevice(mDeviceQueue.front());
        mDeviceQueue.erase(mDeviceQueue.begin());
    }
    return previous;
}

void ARenderTexture::TextureDesc(ATextureDesc* desc) {
    // Takes ownership. Resetting to the pointer already held would delete the description still in
    // use.
    if (desc != mTextureDesc.get()) {
        mTextureDesc.reset(desc);
    }
}

AAtlas* ARenderTexture::Atlas() const {
    return mAtlas;
}

void ARenderTexture::Atlas(AAtlas* atlas) {
    mAtlas = atlas;
}

} // namespace Vyr::Devices
