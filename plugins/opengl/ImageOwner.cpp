/*
 * Makes the OpenGL image behind a raster and finds it again from the raster alone. CreateImage
 * checks format, type and samples against the device's caps and fills mImage. ActiveImageOf casts
 * the raster to its owner, has it made active and lends out mImage, which the owner keeps.
 */
#include "opengl/ImageOwner.h"

#include "common/textures/TextureLayout.h"
#include "opengl/RememberedCast.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/textures/FormatConvertor.h"
#include "vyr/textures/Raster.h"

namespace Vyr::Devices::OpenGL {
namespace {

// Targets are classed by their format alone, textures by their type.
ERasterUsage UsageOf(const IBaseRaster& raster, ETextureType type) {
    if (raster.BitmapType() != EBitmapType::Texture) {
        return AFormatConvertor::IsDepthFormat(raster.Format()) ? ERasterUsage::DepthStencil
                                                                : ERasterUsage::RenderTarget;
    }
    return RasterUsageOf(type);
}

} // namespace

const ImageOwner* ImageOwner::OwnerOf(IBaseRaster* raster) {
    return RememberedCast<ImageOwner>(raster);
}

Image* ImageOwner::ActiveImageOf(IBaseRaster* raster) {
    auto* const owner = RememberedCast<ImageOwner>(raster);
    // The cast comes first, so a foreign raster is not activated. mImage may be read only after
    // DeviceObject, which can bring the image back.
    if (!owner || !raster->DeviceObject(/*activate=*/true, false, false)) {
        return nullptr;
    }
    raster->FrameStamp(Sys::FrameStamp());
    return owner->mImage.get();
}

bool ImageOwner::CreateImage(const IBaseRaster& raster, const TextureLayout& layout, ETextureType type) {
    const int samples = ToBits(raster.MultiSampleType());
    const PixelFormat* const format = FindPixelFormat(layout.format);
    const ADeviceCaps& caps = *raster.VirtualDevice()->Caps();
    // The caps must accept the format before `format` is dereferenced; the order of these tests
    // ensures it.
    if (!caps.SupportsMultiSampleFormat(layout.format, UsageOf(raster, type), samples, 0) ||
        (type == ETextureType::Texture1D && format->IsCompressed()) ||
        (type == ETextureType::Cube && samples > 1)) {
        return false;
    }
    mImage = Image::Create(*mDriver, {.format = format,
                                      .type = type,
                                      .size = layout.size,
                                      .levels = layout.mipLevels,
                                      .slices = layout.slices,
                                      .samples = samples,
                                      .rowsBottomUp = raster.BitmapType() != EBitmapType::Texture});
    // After a failed creation mImage is null, and any earlier image is gone.
    return mImage != nullptr;
}

} // namespace Vyr::Devices::OpenGL
