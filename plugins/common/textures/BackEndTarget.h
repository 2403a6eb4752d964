#pragma once

#include "common/DeviceMemoryShare.h"
#include "common/textures/TextureLayout.h"
#include "vyr/system/CreationParameters.h"
#include "vyr/textures/SwapChain.h"

namespace Vyr::Devices {

/// What a device is asked to make a target of.
struct TargetDescription {
    int width;
    int height;
    EFormat format;
    EMultiSampleType samples = EMultiSampleType::SampleNone;
    int quality = 0;
    int arraySize = 1;
    ETargetFlags flags = ETargetFlags::Plain;
    EAccessFlags access = EAccessFlags::None;
    bool paging = false;
};

/// All of a target that does not depend on the graphics interface. `Base` is `ATarget` or `ASwapChain`.
///
/// A back-end adds the storage, which its own destructor frees, and calls `Create` on the new target.
template <class Base>
class BackEndTarget : public Base {
public:
    /// Makes the storage. After a failure the target's `State` stays `Unusable`.
    bool Create();

    TextureLayout Layout() const;

    using Base::DeviceObject;
    void* DeviceObject(bool activate, bool srgb, bool resolve) override;

    bool OnDeviceLost() override { return OnDeviceDispose(); }
    bool OnDeviceRestored() override { return Create(); }
    bool OnDeviceDispose() override;
    void DisposeResource() override;

protected:
    BackEndTarget(AVirtualDevice* device, const TargetDescription& description);

    /// Makes storage for `Layout()` and `MultiSampleType()`. False when the device cannot.
    virtual bool CreateStorage() = 0;
    virtual void ReleaseStorage() = 0;
    /// What `DeviceObject` answers while there is storage.
    virtual void* NativeObject() = 0;

private:
    bool mHasStorage = false;
    DeviceMemoryShare mMemoryShare;
};

extern template class BackEndTarget<ATarget>;
extern template class BackEndTarget<ASwapChain>;

/// Creates a new target, which may be null. One that gets no storage is handed on all the same: its state
/// tells the cache.
template <class Target>
Target* WithStorage(Target* target) {
    if (target) {
        target->Create();
    }
    return target;
}

/// A swap chain with one back buffer. A back-end adds the storage and `Present`.
class BackEndSwapChain : public BackEndTarget<ASwapChain> {
public:
    /// The device's own parameters, changed to describe a window's swap chain.
    static ACreationParameters ParametersFor(const AVirtualDevice& device, void* window, int width,
                                             int height, EFormat format, EMultiSampleType samples,
                                             int quality);

    const ACreationParameters* CreationParameters() const override { return &mParameters; }
    bool Reuseable() const override { return true; }
    /// A copy of the back buffer, whose index is 0.
    IMappableRaster* PresentSurface(int index) override;

protected:
    BackEndSwapChain(AVirtualDevice* device, const ACreationParameters& parameters);

private:
    ACreationParameters mParameters;
};

} // namespace Vyr::Devices
