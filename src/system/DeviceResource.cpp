/*
 * Keeps the device reference, the age and the lifetime of a device resource. A resource holds a
 * counted reference to its device from construction to destruction, and its frame stamp tells how
 * long it has gone unused. Its last reference is given up under the lock of the cache that lists
 * it.
 */
#include "vyr/system/DeviceResource.h"

#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"

#include <utility>

namespace Vyr::Devices {

IDeviceResource::IDeviceResource(AVirtualDevice* device) : mFrameStamp(Sys::FrameStamp()) {
    VirtualDevice(device);
}

IDeviceResource::IDeviceResource(const IDeviceResource& other)
    : ICacheableResource(other),
      mUsage(other.mUsage),
      mAccess(other.mAccess),
      mState(other.mState.load()),
      mFrameStamp(Sys::FrameStamp()),
      mClient(other.mClient) {
    VirtualDevice(other.mDevice);
}

IDeviceResource& IDeviceResource::operator=(const IDeviceResource& other) {
    mUsage = other.mUsage;
    mAccess = other.mAccess;
    mState = other.mState.load();
    mFrameStamp = other.mFrameStamp.load();
    mClient = other.mClient;
    VirtualDevice(other.mDevice);
    return *this;
}

IDeviceResource::~IDeviceResource() {
    VirtualDevice(nullptr);
}

void IDeviceResource::VirtualDevice(AVirtualDevice* device) {
    // The new device is referenced before the old one is released, so setting the same device
    // again cannot destroy it in between.
    if (device) {
        device->AddRef();
    }
    if (AVirtualDevice* previous = std::exchange(mDevice, device)) {
        previous->ReleaseRef();
    }
}

int IDeviceResource::ReleaseRef() {
    // While others hold references, the count drops without a lock: 3 becomes 2. A failed exchange
    // reloads count, and at 1 the loop leaves the last reference to the code below.
    for (int count = mRefCount.load(); count > 1;) {
        if (mRefCount.compare_exchange_weak(count, count - 1)) {
            return count - 1;
        }
    }

    AResourceCache* owner = Owner();
    if (!owner || owner->TakesOwnership()) {
        return ARefCounted::ReleaseRef();
    }

    // Another thread may have found the resource in the cache, and taken a reference, while we waited.
    const Threads::Lock lock(owner->SyncRoot());
    const int remaining = --mRefCount;
    if (remaining > 0) {
        return remaining;
    }
    owner->Remove(this);
    Delete();
    return 0;
}

bool IDeviceResource::IsOverAge(int now, int ageLimit) const {
    // The difference wraps with the frame counter.
    const auto age = static_cast<int>(static_cast<unsigned>(now) - static_cast<unsigned>(FrameStamp()));
    // With a limit of 10, an age of 10 still passes and 11 is too old.
    return !HasAny(State(), EResourceState::InUse) && age > ageLimit;
}

bool IDeviceResource::DisposeOld(int now, int ageLimit, float, float) {
    if (!IsOverAge(now, ageLimit)) {
        return false;
    }
    DisposeResource();
    return true;
}

DevCacheManager* IDeviceResource::DeviceCaches() const {
    return !Sys::Resetting() && mDevice && mDevice->HasCaches() ? &mDevice->Caches() : nullptr;
}

ACacheManager* IDeviceResource::DeviceOrSystemCaches() const {
    // A resource with a device never falls back to the system caches, even if the device has none.
    if (mDevice) {
        return DeviceCaches();
    }
    return !Sys::Resetting() && Sys::HasCaches() ? &Sys::Caches() : nullptr;
}

} // namespace Vyr::Devices
