#pragma once

#include "vyr/textures/Raster.h"

#include <atomic>

namespace Vyr::Devices {

class AAtlas;
class ASimpleTexture;

/// A colour or depth render target. A back-end derives from it and makes the device object.
///
/// When device memory runs short, a target with paging enabled moves its contents to a page file and gives
/// up its device object; binding it brings them back. Several threads may page and activate one target.
class VYR_DEVICES_API ATarget : public IBaseRaster, public NetObjectCountImpl<ATarget> {
public:
    VYR_OBJECT(ATarget, IBaseRaster, L"Vyr.Devices.ATarget")

    ~ATarget() override;

    /// The device's target cache; null without one and while the system resets.
    AResourceCache* Owner() const override;
    void Name(UString* name) override { mName = name; }
    UString* Name() const override { return mName; }
    std::uint64_t SizeInMemory(EMemoryScope scope) const override;
    /// True when the cache should drop the target. One that is still wanted is paged instead.
    bool DisposeOld(int frame, int maxAge, float systemPressure, float devicePressure) override;
    /// A target that is in use never ages.
    bool IsOverAge(int frame, int maxAge) const override;

    EBitmapType BitmapType() const override { return EBitmapType::Target; }
    void ReleaseToCache() override;
    using IBaseRaster::DeviceObject;
    void* DeviceObject() override { return DeviceObject(false, false, false); }

    int ArraySize() const { return mArraySize; }
    bool IsCube() const { return mIsCube; }
    bool IsPagingEnabled() const { return mIsPagingEnabled; }
    void IsPagingEnabled(bool enabled) { mIsPagingEnabled = enabled; }

    virtual void Atlas(AAtlas* atlas);
    virtual AAtlas* Atlas() const;

    /// True when the back-end has released the device object and keeps the contents by its own means.
    virtual bool Evict();
    /// True when the back-end has undone an `Evict`.
    virtual bool MakeResident();

protected:
    friend class AVirtualDevice;

    explicit ATarget(AVirtualDevice* device);
    ATarget(const ATarget& other);
    ATarget& operator=(const ATarget& other);

    /// Whether the device object holds the contents. The back-end's `OnDeviceRestored` sets it.
    bool IsActive() const { return mIsActive; }
    void IsActive(bool active) { mIsActive = active; }

    /// Brings paged or evicted contents back. After a failure they are still held, for another attempt.
    bool Activate();
    /// Moves the contents to a page file and releases the device object. Cubes and arrays are only evicted.
    bool PageToDisk();
    bool IsBoundToDevice() const;
    /// A format without a size per pixel counts nothing.
    std::uint64_t MemoryConsumption(bool withSamples) const;

    int mArraySize = 1;
    bool mIsCube = false;

private:
    void CopyTargetState(const ATarget& other);
    bool RestoreFromPagedCopy();
    AutoPtr<ASimpleTexture> MakePagedCopy();

    UString* mName = nullptr;
    AutoPtr<AAtlas> mAtlas;
    std::atomic<bool> mIsActive = true;
    bool mIsPagingEnabled = false;
    AutoPtr<ASimpleTexture, Atomic> mPagedCopy;
};

} // namespace Vyr::Devices
