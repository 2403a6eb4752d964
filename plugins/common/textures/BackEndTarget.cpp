/*
 * Runs the life of render targets, depth targets and swap chains, leaving the storage itself to
 * three virtual methods of a back-end. The constructor records the description, and Create then
 * checks it against the device's limits, makes the storage and marks the target valid and active.
 * Losing the device releases the storage and restoring it calls Create again, with mHasStorage
 * telling both sides what there is to do.
 */
#include "common/textures/BackEndTarget.h"

#include "vyr/system/DeviceCaps.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/textures/MappableRaster.h"
#include "vyr/textures/Texture.h"

#include <algorithm>

namespace Vyr::Devices {

template <class Base>
BackEndTarget<Base>::BackEndTarget(AVirtualDevice* device, const TargetDescription& description)
    : Base(device) {
    // Members of a base that is a template parameter are found only through this.
    this->mWidth = description.width;
    this->mHeight = description.height;
    this->mFormat = description.format;
    this->mMultiSampleType = description.samples;
    this->mMultiSampleQuality = description.quality;
    this->mArraySize = description.arraySize;
    this->mIsCube = HasAny(description.flags, ETargetFlags::Cube);
    this->mAccess = description.access;
    this->IsPagingEnabled(description.paging);
}

template <class Base>
TextureLayout BackEndTarget<Base>::Layout() const {
    // One mip level and a depth of 1. A cube array of 2 has 2 times 6 slices, and an array size of
    // 0 counts as 1.
    return {this->mFormat,
            {this->mWidth, this->mHeight, 1},
            1,
            std::max(this->mArraySize, 1) * (this->mIsCube ? kCubeFaces : 1)};
}

template <class Base>
bool BackEndTarget<Base>::Create() {
    // With storage in place, a repeated call merely marks the target valid and active again and
    // keeps its pixels.
    if (!mHasStorage) {
        const TextureLayout layout = Layout();
        const vec2<int> limits =
            this->VirtualDevice()->Caps()->TextureSizeLimits(ETextureType::Texture2D).xy();
        // A size equals its clamped self just when it lies between 1 and the limits.
        // Block-compressed formats and those without a pixel size are refused.
        const bool isPossible = Clamp(layout.size.xy(), vec2<int>(1), limits) == layout.size.xy() &&
                                layout.BlockSide() == 1 && layout.BytesPerBlock() > 0;
        if (!isPossible || !CreateStorage()) {
            return false;
        }
        mHasStorage = true;
        mMemoryShare.Set(layout.TotalBytes() * ToBits(this->mMultiSampleType));
    }
    this->State(this->State() | EResourceState::Valid);
    this->IsActive(true);
    return true;
}

template <class Base>
void* BackEndTarget<Base>::DeviceObject(bool activate, bool, bool) {
    if (activate && !this->Activate()) {
        return nullptr;
    }
    // Read after the activation, whose outcome decides whether there is storage to hand out.
    return mHasStorage ? NativeObject() : nullptr;
}

template <class Base>
bool BackEndTarget<Base>::OnDeviceDispose() {
    DisposeResource();
    return true;
}

template <class Base>
void BackEndTarget<Base>::DisposeResource() {
    // The flag is cleared before the release, so disposing twice releases once.
    if (std::exchange(mHasStorage, false)) {
        ReleaseStorage();
    }
    mMemoryShare.Set(0);
}

// The method bodies are in this source file, so each base in use needs its instantiation here; the
// header declares the same two as extern.
template class BackEndTarget<ATarget>;
template class BackEndTarget<ASwapChain>;

ACreationParameters BackEndSwapChain::ParametersFor(const AVirtualDevice& device, void* window, int width,
                                                    int height, EFormat format, EMultiSampleType samples,
                                                    int quality) {
    // A copy, so the device's own parameters stay unchanged.
    ACreationParameters parameters = *device.CreationParameters();
    parameters.Window(window);
    parameters.Width(width);
    parameters.Height(height);
    parameters.BackBufferFormat(format);
    parameters.MultiSampleCount(ToBits(samples));
    parameters.MultiSampleQuality(quality);
    return parameters;
}

// A sample count below 1 is taken as 1. Fields not named here keep the defaults of the
// description.
BackEndSwapChain::BackEndSwapChain(AVirtualDevice* device, const ACreationParameters& parameters)
    : BackEndTarget(device,
                    {.width = parameters.Width(),
                     .height = parameters.Height(),
                     .format = parameters.BackBufferFormat(),
                     .samples = static_cast<EMultiSampleType>(std::max(parameters.MultiSampleCount(), 1)),
                     .quality = parameters.MultiSampleQuality()}),
      mParameters(parameters) {
    mFlags |= EFlags::Presentable;
}

IMappableRaster* BackEndSwapChain::PresentSurface(int index) {
    // An index other than 0 makes no copy and ends in null, as does a copy that fails.
    const AutoPtr<ASimpleTexture> copy = index == 0 ? MakeReadableCopy(*VirtualDevice(), *this) : nullptr;
    return copy ? copy->FaceRaster(0) : nullptr;
}

} // namespace Vyr::Devices
