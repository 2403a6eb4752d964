/*
 * Manages the lifetime of a render target: its place in the target cache, its size in memory, and
 * paging under memory pressure. DisposeOld either lets the caller drop the target or pages it out.
 * PageToDisk stores the contents in an ordinary texture, mPagedCopy, which then pages itself to
 * disk; Activate copies them back. If Evict succeeds there is no such copy, and Activate relies on
 * MakeResident instead.
 */
#include "vyr/textures/Target.h"

#include "textures/PagingGuard.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/states/StateSettings.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/TargetCache.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/Atlas.h"
#include "vyr/textures/FormatConvertor.h"
#include "vyr/textures/Texture.h"

#include <algorithm>

namespace Vyr::Devices {
namespace {

// PageToDisk holds one of these while the copy takes a mutex from the separate pool of
// ASimpleTexture. Locks are thus taken target first, texture second, and code that needs both must
// keep this order.
const Threads::MutexPool<> sPagingMutexes;

/// The format in which a texture can hold the bits of a target.
EFormat ColorTwin(EFormat format) {
    switch (format) {
        case EFORMAT_D32_FLOAT: return EFORMAT_R32_FLOAT;
        case EFORMAT_D24S8: return EFORMAT_R24G8;
        case EFORMAT_D24X8: return EFORMAT_R24X8;
        case EFORMAT_D32_FLOAT_S8: return EFORMAT_R32_FLOAT_X8;
        // Other formats, color formats among them, are stored unchanged.
        default: return format;
    }
}

} // namespace

ATarget::ATarget(AVirtualDevice* device) : IBaseRaster(device) {
    CanBeReused(true);
}

ATarget::ATarget(const ATarget& other) : IBaseRaster(other), NetObjectCountImpl<ATarget>(other) {
    CopyTargetState(other);
}

ATarget& ATarget::operator=(const ATarget& other) {
    IBaseRaster::operator=(other);
    CopyTargetState(other);
    return *this;
}

ATarget::~ATarget() = default;

void ATarget::CopyTargetState(const ATarget& other) {
    mArraySize = other.mArraySize;
    mIsCube = other.mIsCube;
    mName = other.mName;
    mAtlas = other.mAtlas;
    mIsActive = other.IsActive();
    mIsPagingEnabled = other.mIsPagingEnabled;
    mPagedCopy = other.mPagedCopy;
}

AResourceCache* ATarget::Owner() const {
    DevCacheManager* caches = DeviceCaches();
    return caches ? &caches->Targets() : nullptr;
}

void ATarget::ReleaseToCache() {
    // A target that the cache does not hold is left alone.
    if (DevCacheManager* caches = DeviceCaches(); caches && caches->Targets().Contains(this)) {
        caches->Targets().ReleaseToCache(this);
    }
}

void ATarget::Atlas(AAtlas* atlas) {
    mAtlas = atlas;
}

AAtlas* ATarget::Atlas() const {
    return mAtlas;
}

std::uint64_t ATarget::MemoryConsumption(bool withSamples) const {
    const AFormatConvertor* formats = VirtualDevice() ? VirtualDevice()->FormatDesc() : nullptr;
    const std::uint64_t bytesPerPixel = formats ? std::max(formats->DeviceBytesPerPixel(mFormat), 0) : 0;
    // The 64-bit factor comes first and widens the product. At 4 bytes per pixel, 1920 x 1080
    // takes 8294400 bytes before the sample factor. Without a format converter the result is 0.
    return bytesPerPixel * mWidth * mHeight * (withSamples ? ToBits(mMultiSampleType) : 1);
}

std::uint64_t ATarget::SizeInMemory(EMemoryScope scope) const {
    switch (scope) {
        case EMemoryScope::All: return MemoryConsumption(true);
        case EMemoryScope::Device:
            // Without activation, asking for the device object changes nothing.
            return const_cast<ATarget*>(this)->DeviceObject(false, false, false) ? MemoryConsumption(true)
                                                                                 : 0;
        case EMemoryScope::System:
        // A paged-out target reports nothing here, because its copy is a texture that reports its
        // own page file.
        case EMemoryScope::PageFile: return 0;
    }
    ObjModel::Warning(L"Invalid memory scope for ATarget");
    return 0;
}

bool ATarget::IsOverAge(int frame, int maxAge) const {
    return IsFree() && IBaseRaster::IsOverAge(frame, maxAge);
}

bool ATarget::DisposeOld(int frame, int maxAge, float, float devicePressure) {
    const bool isPressureHigh = devicePressure >= ObjModel::mThresholdForHighGPUMemoryPressure;
    // High pressure overrides age, but never use. With a stamp of 440 and a maximum age of 60, the
    // target is kept through frame 500 and considered from frame 501 on.
    if (HasAny(State(), EResourceState::InUse) || (!isPressureHigh && frame - FrameStamp() <= maxAge)) {
        return false;
    }
    if (IsFree() && RefCount() <= 1) {
        // True lets the caller drop the target: it is free, and at most one reference is left.
        return true;
    }

    const bool shouldPage = isPressureHigh || devicePressure >= ObjModel::mThresholdForGPUMemoryPaging;
    // Bound targets stay, since the device still refers to them. Multisampled ones stay because
    // the paged copy is requested without a sample type.
    if (shouldPage && IsPagingEnabled() && !IsBoundToDevice() &&
        mMultiSampleType == EMultiSampleType::SampleNone) {
        PageToDisk();
    }
    return false;
}

bool ATarget::IsBoundToDevice() const {
    if (!VirtualDevice()) {
        return false;
    }
    const _SDeviceStateSettings& bound = VirtualDevice()->DeviceStateSettings();
    for (int i = 0; i < bound.TargetCount; ++i) {
        if (bound.Targets[i] == this) {
            return true;
        }
    }
    return bound.DepthTarget == this;
}

bool ATarget::Evict() {
    return false;
}

bool ATarget::MakeResident() {
    return false;
}

bool ATarget::Activate() {
    // A target that is being restored is active before its contents are back, but still has its copy.
    if (IsActive() && !mPagedCopy) {
        return true;
    }
    const Threads::Lock lock(sPagingMutexes.MutexFor(this));
    // If restoring leads back here on the same thread, the target already counts as active and
    // this test ends the recursion. Other threads wait at the lock until the restore is over. This
    // needs a re-entrant mutex.
    if (IsActive()) {
        return true;
    }
    if (mPagedCopy) {
        return RestoreFromPagedCopy();
    }
    IsActive(MakeResident());
    return IsActive();
}

bool ATarget::RestoreFromPagedCopy() {
    // The local reference keeps the texture alive after mPagedCopy is reset.
    const AutoPtr<ASimpleTexture> copy = mPagedCopy;
    if (!copy->Activate()) {
        return false;
    }
    const PagingGuard guard(*copy);
    if (!OnDeviceRestored()) {
        return false;
    }
    if (!VirtualDevice()->CopyRaster(copy, this)) {
        // The new surface has no valid contents, so it is given up again. mPagedCopy stays set,
        // and a later Activate can retry.
        DisposeResource();
        IsActive(false);
        return false;
    }
    mPagedCopy.Reset();
    return true;
}

bool ATarget::PageToDisk() {
    if (!IsActive()) {
        return true;
    }
    const Threads::Lock lock(sPagingMutexes.MutexFor(this));
    if (!IsActive()) {
        return true;
    }

    // An older copy would no longer match the contents, and after a successful Evict it would send
    // Activate down the wrong path.
    mPagedCopy.Reset();
    if (!Evict()) {
        const PagingGuard guard(*this);
        mPagedCopy = MakePagedCopy();
        if (!mPagedCopy) {
            // The target is still active and keeps its device resource, so a failed page-out loses
            // nothing.
            return false;
        }
        DisposeResource();
    }
    IsActive(false);
    return true;
}

AutoPtr<ASimpleTexture> ATarget::MakePagedCopy() {
    // The copy is a single surface: every other face or layer would be lost.
    DevCacheManager* caches = DeviceCaches();
    if (!caches || mIsCube || mArraySize > 1) {
        return nullptr;
    }

    const TextureAttribute attribute{.width = mWidth,
                                     .height = mHeight,
                                     .depth = mDepth,
                                     .format = ColorTwin(mFormat),
                                     .access = EAccessFlags::ReadWrite};
    AutoPtr<ASimpleTexture> copy;
    caches->Textures().Acquire(attribute, nullptr, EResizeMethod::Default, copy);
    // The copy must page itself out as well, or the contents would go on taking device memory. If
    // one of these steps fails, the copy is dropped.
    return copy && VirtualDevice()->CopyRaster(this, copy) && copy->PageToDisk() ? copy : nullptr;
}

} // namespace Vyr::Devices
