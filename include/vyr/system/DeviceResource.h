#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/Attachable.h"
#include "vyr/system/Types.h"

#include <atomic>
#include <cstdint>

namespace Vyr::Devices {

class ACacheManager;
class AResourceCache;
class AVirtualDevice;
class DevCacheManager;

/// For hosts that keep caches of their own; nothing in the library derives from it.
class VYR_DEVICES_API ICacheable {
public:
    virtual ~ICacheable() = default;

    virtual AVirtualDevice* VirtualDevice() const = 0;
    virtual AResourceCache* Owner() const = 0;
    virtual void Name(UString* name) = 0;
};

/// What a resource cache holds.
class VYR_DEVICES_API ICacheableResource : public ARefCounted, public AAttachable {
public:
    VYR_INTERFACE(ICacheableResource, ARefCounted, L"Vyr.Devices.ICacheableResource")

    static constexpr int kNotCached = -1;

    /// Takes nothing of the source: references, attachments and the place in a cache stay.
    ICacheableResource& operator=(const ICacheableResource&) { return *this; }

    /// The position in the cache that holds the resource, or `kNotCached`.
    int CacheIndex() const { return mCacheIndex.load(std::memory_order_relaxed); }

    virtual AVirtualDevice* VirtualDevice() const = 0;

    /// The cache that the resource belongs to, or null. Always null while the system is resetting.
    virtual AResourceCache* Owner() const = 0;

    virtual void Name(UString* name) = 0;

protected:
    ICacheableResource() = default;
    ICacheableResource(const ICacheableResource&) : ARefCounted(), AAttachable() {}

private:
    template <class Lifetime>
    friend class IndexedResourceList;

    void CacheIndex(int index) { mCacheIndex.store(index, std::memory_order_relaxed); }

    // Atomic because removing one entry renumbers another, which its user may be looking at.
    std::atomic<int> mCacheIndex = kNotCached;
};

/// The base of everything that a device makes: states, buffers, rasters, effects and queries.
///
/// A resource holds a reference on its device, and carries the stamp of the frame that last used it, by
/// which its cache ages it. References may be taken and released on any thread.
class VYR_DEVICES_API IDeviceResource : public ICacheableResource {
public:
    VYR_INTERFACE(IDeviceResource, ICacheableResource, L"Vyr.Devices.IDeviceResource")

    explicit IDeviceResource(AVirtualDevice* device = nullptr);

    /// The copy is in no cache, has no attachments and is stamped with the current frame.
    IDeviceResource(const IDeviceResource& other);
    IDeviceResource& operator=(const IDeviceResource& other);
    ~IDeviceResource() override;

    /// The last release takes the resource out of a cache that holds no reference of its own, under that
    /// cache's lock, so that no other thread can find it there while it dies.
    int ReleaseRef() override;

    AVirtualDevice* VirtualDevice() const override { return mDevice; }
    void VirtualDevice(AVirtualDevice* device);

    void Name(UString* name) override = 0;
    virtual UString* Name() const = 0;

    /// What a cache's search by identifier compares; the name unless overridden.
    virtual const void* ID() const { return Name(); }

    /// In bytes.
    virtual std::uint64_t SizeInMemory(EMemoryScope scope) const = 0;

    EResourceUsage Usage() const { return mUsage; }
    EAccessFlags Access() const { return mAccess; }

    /// Names whoever made the resource, so that `AResourceCache::Clear` can drop all of theirs.
    virtual void* Client() const { return mClient; }
    virtual void Client(void* client) { mClient = client; }

    virtual EResourceState State() const { return mState.load(std::memory_order_relaxed); }
    virtual void State(EResourceState state) { mState.store(state, std::memory_order_relaxed); }
    virtual bool Disposing() const { return State() == EResourceState::Disposing; }

    /// The frame that last used the resource.
    virtual int FrameStamp() const { return mFrameStamp.load(std::memory_order_relaxed); }
    virtual void FrameStamp(int stamp) { mFrameStamp.store(stamp, std::memory_order_relaxed); }

    /// Whether more than `ageLimit` frames have passed since the last use; never while it is `InUse`.
    virtual bool IsOverAge(int now, int ageLimit) const;

    virtual bool OnDeviceLost() = 0;
    virtual bool OnDeviceDispose() = 0;
    virtual bool OnDeviceRestored() = 0;

    /// Frees the device object behind the resource; the resource itself lives on.
    virtual void DisposeResource() = 0;

    /// The crawl's visit. Answers true when the cache is to drop the entry; by default, after disposing of
    /// a resource that is over age.
    virtual bool DisposeOld(int now, int ageLimit, float systemPressure, float devicePressure);

protected:
    /// For `Owner`: the caches of this resource's device. Null without a device, once the device has been
    /// torn down, and while the system is resetting.
    DevCacheManager* DeviceCaches() const;

    /// As `DeviceCaches`, but a resource without a device gets the system's caches.
    ACacheManager* DeviceOrSystemCaches() const;

    EResourceUsage mUsage = EResourceUsage::Default;
    EAccessFlags mAccess = EAccessFlags::None;

private:
    // The crawl reads these two on the thread that ends the frame while other threads use the resource.
    std::atomic<EResourceState> mState = EResourceState::Unusable;
    std::atomic<int> mFrameStamp;
    AVirtualDevice* mDevice = nullptr;
    void* mClient = nullptr;
};

} // namespace Vyr::Devices
