#pragma once

#include "vyr/objects/Formats.h"
#include "vyr/system/ImageHandler.h"
#include "vyr/textures/images/Resampler.h"

#include <cstddef>
#include <cstdint>

namespace Vyr::Utilities {

/// The corner at which the first stored row and pixel of an image lie.
enum class EDataOrientation { TopLeft = 0, TopRight = 1, BottomLeft = 2, BottomRight = 3 };

/// Operations on pixels in system memory, for image handlers and hosts. Pitches are in bytes.
class VYR_DEVICES_API ImageHandlerHelper {
public:
    using ImageDescription = Devices::ImageDescription;

    /// @name Conversions
    /// Each reads `size` bytes and answers a new block, which the caller frees with `VyrDelete`, or null.
    /// @{
    /// The high byte of 16-bit greys, as opaque 8-bit RGBA.
    static void* Gray16ToRGB(const void* source, std::size_t size);
    /// Leaves the second channel 0.
    static void* R16ToR16G16(const void* source, std::size_t size);
    static void* BGRAToRGBA32F(const void* source, std::size_t size);
    /// Turns every byte into a float, whatever the number of channels.
    static void* RGBToRGB32F(const void* source, std::size_t size);
    static void* RGBToRGBA(const void* source, std::size_t size);
    static void* BGRAToRGBA(const void* source, std::size_t size);
    static void* GrayToRGBA(const void* source, std::size_t size);
    /// Four bytes a pixel, as `GrayToRGBA`.
    static void* GrayToRGB(const void* source, std::size_t size);
    /// These two widen the greys without rescaling them.
    static void* GrayToR16G16(const void* source, std::size_t size);
    static void* GrayToR16(const void* source, std::size_t size);
    /// Opaque 1-5-5-5 pixels with alpha, 5-6-5 without.
    static void* GrayToRGB16(const void* source, std::size_t size, bool withAlpha);
    /// @}

    /// The average red, green and blue of L8 or 8-bit four-channel pixels; zero for any other format. The
    /// fourth value is always 0. With `srgb` the average is taken in linear light and encoded again.
    static vec4<float> GetAverageColor2D(const ImageDescription& image, const void* pixels, bool srgb);
    static vec4<float> GetAverageColor2DL8(const ImageDescription& image, const void* pixels, bool srgb);
    static vec4<float> GetAverageColor2DR8G8B8A8(const ImageDescription& image, const void* pixels,
                                                 bool srgb);

    /// Finds whether any pixel is wholly transparent, and whether any is partly so. False for a format
    /// whose fourth byte is not alpha.
    static bool GetAlphaInfor(const ImageDescription& image, const void* pixels, bool& hasTransparent,
                              bool& hasTranslucent);
    static bool GetAlphaInforR8G8B8A8(const ImageDescription& image, const void* pixels, bool& hasTransparent,
                                      bool& hasTranslucent);

    /// Divides 8-bit four-channel pixels by their alpha, in place. False for any other format.
    static bool GetColorBeforeAlphaPremultiplied(const ImageDescription& image, void* pixels);

    /// @name Moving pixels
    /// These take formats of unsigned bytes or of floats, and refuse any other with a warning. The
    /// destination is the caller's and must not overlap the source.
    /// @{
    /// The destination has the size and the pitch of the source.
    static bool ConvertDataOrientation(const ImageDescription& image, const void* pixels,
                                       EDataOrientation from, EDataOrientation to, void* destination);
    /// Pastes a rectangle of one image into another. False when it does not lie inside both.
    static bool Past(const void* source, EFormat format, const vec2<int>& sourceSize, int sourcePitch,
                     int sourceX, int sourceY, int width, int height, void* destination,
                     const vec2<int>& destinationSize, int destinationPitch, int destinationX,
                     int destinationY);
    /// Scales an image. Small images and small changes of size are point sampled whatever the filter.
    /// False, with nothing written, when the sizes are equal.
    static bool ResampleImage(const void* source, const vec2<int>& sourceSize, int sourcePitch,
                              EFormat format, EImageFilterType filter, void* destination,
                              const vec2<int>& destinationSize, int destinationPitch);
    /// @}

protected:
    static bool GetColorBeforeAlphaPremultipliedR8G8B8A8(const ImageDescription& image, void* pixels);
    static bool ConvertDataOrientation(const void* source, const vec2<int>& size, int pitch, EFormat format,
                                       EDataOrientation from, EDataOrientation to, void* destination);

private:
    /// Warns of a format whose channels are not all of one plain type.
    static EChannelType ChannelType(EFormat format);
};

} // namespace Vyr::Utilities
