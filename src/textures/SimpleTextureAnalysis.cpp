/*
 * Measures light directions, intensity and average color from the texels of a two-dimensional
 * texture. The three methods of ASimpleTexture differ just in the handler call that they pass to
 * AnalyzeTexels, which finds a readable surface, maps it and describes it. A texture that the CPU
 * cannot read directly goes through MakeReadableCopy first. If a step fails on the way to the
 * pixels, the caller gets the fallback value it passed in.
 */
#include "vyr/system/ImageHandler.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/MappableRaster.h"
#include "vyr/textures/Texture.h"

#include <algorithm>

namespace Vyr::Devices {
namespace {

/// Runs `analyze(handler, description, pixels)` over level 0 of a two-dimensional texture, or answers
/// `unavailable`.
template <class Result, class Analyze>
Result AnalyzeTexels(ASimpleTexture& texture, AVirtualDevice& device, const Result& unavailable,
                     Analyze analyze) {
    IImageHandler* handler = texture.TextureType() == ETextureType::Texture2D ? Sys::ImageHandler() : nullptr;
    if (!handler) {
        return unavailable;
    }

    // Mapping the texture itself takes default usage together with read access; other textures are
    // read through a staging copy.
    const bool isReadable =
        texture.Usage() == EResourceUsage::Default &&
        (texture.Access() == EAccessFlags::Read || texture.Access() == EAccessFlags::ReadWrite);
    const AutoPtr<ASimpleTexture> readable =
        isReadable ? AutoPtr(&texture) : MakeReadableCopy(device, texture);
    const AutoPtr<AMappableRaster> raster = readable ? readable->FaceRaster(0) : nullptr;
    if (!raster) {
        return unavailable;
    }
    // The row pointer given to the callback refers to this mapping, so the mapping has to live
    // until the callback has returned.
    const MappedRaster texels(*raster, EAccessFlags::Read);
    if (!texels) {
        return unavailable;
    }

    const bool isPadded = texture.ResizeMethod() == EResizeMethod::Pad;
    const auto imageSide = [&](int original, int side) {
        // With padding, the image fills just part of the texture, and the rest would distort the
        // result. A 100 x 60 image in a 128 x 64 texture is analyzed as 100 x 60. An unknown
        // original size of 0 falls back to the full side.
        return isPadded && original > 0 ? std::min(original, side) : side;
    };
    ImageDescription description;
    description.width = imageSide(texture.OriginalWidth(), texture.Width());
    description.height = imageSide(texture.OriginalHeight(), texture.Height());
    description.format = texture.Format();
    // The pitch of the mapping, not the image width, leads to the next row, which also steps over
    // padding on the right.
    description.bytesPerRow = texels.RowPitch();
    description.textureType = texture.TextureType();
    return analyze(*handler, description, texels.Row(0));
}

} // namespace

AutoPtr<ASimpleTexture> MakeReadableCopy(AVirtualDevice& device, IBaseRaster& source) {
    const TextureAttribute attribute{.width = source.Width(),
                                     .height = source.Height(),
                                     .format = source.Format(),
                                     .usage = EResourceUsage::Staging,
                                     .access = EAccessFlags::Read};
    AutoPtr<ASimpleTexture> copy;
    device.Caches().Textures().Acquire(attribute, nullptr, EResizeMethod::Default, copy);
    // The region covers level 0 in a single slice; other levels are not copied.
    const vec3<int> origin, end(source.Width(), source.Height(), 1);
    // A copy whose pixels did not arrive is dropped, so callers need to test just for null.
    return copy && device.CopyRasterRegion(&source, 0, origin, end, copy, 0, origin) ? copy : nullptr;
}

unsigned ASimpleTexture::FindIBLLightDirections(AVirtualDevice& device, vec3<float>* directions,
                                                vec3<float>* colors, unsigned count) {
    // The fallback 0u also sets the result type, and tells the caller that no light was found.
    return AnalyzeTexels(
        *this, device, 0u, [&](IImageHandler& handler, const ImageDescription& image, const void* pixels) {
            return handler.ComputeIBLLightDirections(image, pixels, directions, colors, count);
        });
}

vec3<float> ASimpleTexture::IBLIntensity(AVirtualDevice& device, bool srgb, vec3<float>* direction) {
    return AnalyzeTexels(*this, device, vec3<float>(kNotComputed),
                         [&](IImageHandler& handler, const ImageDescription& image, const void* pixels) {
                             return handler.ComputeIBLIntensity(image, pixels, srgb, direction);
                         });
}

vec4<float> ASimpleTexture::AverageColor(AVirtualDevice& device, bool srgb) {
    // The result is kept in the texture, so later calls skip the mapping and the analysis. On
    // failure the fallback is the kNotComputed value itself, so the next call tries again.
    if (mAverageColor == vec4<float>(kNotComputed)) {
        mAverageColor =
            AnalyzeTexels(*this, device, mAverageColor,
                          [&](IImageHandler& handler, const ImageDescription& image, const void* pixels) {
                              return handler.AverageColor(image, pixels, srgb);
                          });
    }
    return mAverageColor;
}

} // namespace Vyr::Devices
