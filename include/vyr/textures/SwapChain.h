#pragma once

#include "vyr/textures/Target.h"

namespace Vyr::Devices {

class ACreationParameters;
class IMappableRaster;

/// The render target that a window shows.
class VYR_DEVICES_API ASwapChain : public ATarget, public NetObjectCountImpl<ASwapChain> {
public:
    VYR_OBJECT(ASwapChain, ATarget, L"Vyr.Devices.ASwapChain")

    EBitmapType BitmapType() const override { return EBitmapType::SwapChain; }
    /// A swap chain that cannot be reused leaves the cache, which may destroy it.
    void ReleaseToCache() override;

    /// What the swap chain was made from, the window included; may be null.
    virtual const ACreationParameters* CreationParameters() const = 0;
    /// Whether the back-end allows the cache to hand the swap chain out again.
    virtual bool Reuseable() const = 0;
    /// Shows what has been drawn in the window.
    virtual bool Present() = 0;

    /// The pixels of a back buffer, for reading; null on failure. The caller deletes the raster.
    virtual IMappableRaster* PresentSurface(int index) = 0;
    virtual IMappableRaster* PreviousPresentSurface(int index);

    bool IsStereo() const;
    /// Chooses the eye that drawing addresses. A single eye needs stereo or VR; else a warning and false.
    bool StereoActiveBuffer(EStereoActiveEye eye);
    EStereoActiveEye StereoActiveBuffer() const { return mStereoActiveBuffer; }

protected:
    explicit ASwapChain(AVirtualDevice* device);

private:
    EStereoActiveEye mStereoActiveBuffer = EStereoActiveEye::Both;
};

} // namespace Vyr::Devices
