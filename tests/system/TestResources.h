/*
 * Provides a resource that counts its visits, disposals, losses and restorations, and cache types
 * that can create and enter it. Make constructs the resource with the cache as its owner and adds
 * it; from then on the cache's calls arrive at the overrides and are recorded in public fields for
 * a test to read.
 */
#pragma once

#include "vyr/system/caches/ResourceCache.h"
#include "vyr/textures/Target.h"

#include <atomic>

namespace Vyr::Test {

/// A resource that belongs to the cache it is told, and counts what happens to it. It is a target, so that a
/// device can have it bound.
class TestResource : public Devices::ATarget, public NetObjectCountImpl<TestResource> {
public:
    VYR_COUNTED_OBJECT(TestResource)

    explicit TestResource(Devices::AResourceCache* owner, Objects::UString* name = nullptr)
        : ATarget(owner ? owner->VirtualDevice() : nullptr), mOwner(owner) {
        Name(name);
        Shape(4, 4, Objects::EFORMAT_B8G8R8A8);
    }

    void Shape(int width, int height, Objects::EFormat format, int samples = 1) {
        mWidth = width;
        mHeight = height;
        mFormat = format;
        mMultiSampleType = Devices::EMultiSampleType{samples};
    }

    // Answers the owner only while DeviceOrSystemCaches() yields something, since mOwner itself
    // keeps no cache alive.
    Devices::AResourceCache* Owner() const override { return DeviceOrSystemCaches() ? mOwner : nullptr; }

    bool IsOverAge(int now, int ageLimit) const override { return IDeviceResource::IsOverAge(now, ageLimit); }
    bool DisposeOld(int now, int ageLimit, float systemPressure, float devicePressure) override {
        // Counted before the base decides, so visits that dispose of nothing are included.
        ++visits;
        pressures = {systemPressure, devicePressure};
        return IDeviceResource::DisposeOld(now, ageLimit, systemPressure, devicePressure);
    }

    // Only counts; nothing is freed here.
    void DisposeResource() override { ++disposals; }
    // The raised count converts to bool, so the first loss already returns true.
    bool OnDeviceLost() override { return ++losses; }
    bool OnDeviceDispose() override { return true; }
    bool OnDeviceRestored() override { return ++restorations; }
    using ATarget::DeviceObject;
    // The using declaration above keeps the base's other overloads visible, which this override
    // would hide. Returning the object itself gives callers a non-null result without a device
    // making anything.
    void* DeviceObject(bool, bool, bool) override { return this; }

    // Atomic, so a test can read it while another thread raises it.
    std::atomic<int> visits = 0;
    std::pair<float, float> pressures;
    int disposals = 0;
    int losses = 0;
    int restorations = 0;

private:
    Devices::AResourceCache* mOwner;
};

// Makes the base's constructors available and its EntryAt and InternalAdd public, whichever cache
// class it is given.
template <class Base>
class TestCache : public Base {
public:
    using Base::Base;
    using Base::EntryAt;
    using Base::InternalAdd;

    /// Enters a new resource.
    Objects::AutoPtr<TestResource> Make(Objects::UString* name = nullptr) {
        // The returned pointer holds a reference, so the resource lives at least as long as the
        // caller keeps it, whatever the cache does with its entry.
        Objects::AutoPtr<TestResource> resource = new TestResource(this, name);
        InternalAdd(resource);
        return resource;
    }
};

using OwningCache = TestCache<Devices::ResourceCache<Devices::ResourceListWithOwning>>;
using NamedCache = TestCache<Devices::ResourceHashCache<Devices::ResourceListWithoutOwning>>;

} // namespace Vyr::Test
