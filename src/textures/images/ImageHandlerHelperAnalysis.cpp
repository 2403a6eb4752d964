/*
 * Reads statistics from 8-bit images and undoes premultiplied alpha in place. The public methods
 * choose by format and pass the pixels through `ViewPixels` to a routine that walks them by rows
 * and pitch. Averages are taken one channel at a time, in linear light when `srgb` is set, through
 * a shared lookup table. BGRA and RGBA share the same loops, as alpha is byte 3 in both and only
 * the order of the colours differs.
 */
#include "textures/images/ImageView.h"
#include "vyr/textures/FormatConvertor.h"
#include "vyr/textures/images/ImageHandlerHelper.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Vyr::Utilities {
namespace {

using Devices::ImageDescription;

constexpr int kAlpha = 3;
constexpr int kMaxLinear = 4095; // Linear light is summed in 12 bits.

// The constness of the pointer picks the view: `const void*` gives a `SourceImage`, `void*` a
// writable `DestinationImage`.
template <class Void>
auto ViewPixels(const ImageDescription& image, Void* pixels, int bytesPerPixel) {
    using View = std::conditional_t<std::is_const_v<Void>, SourceImage, DestinationImage>;
    return View(pixels, {image.GetWidth(), image.GetHeight()}, image.GetBytesPerRow(), bytesPerPixel);
}

// Built on the first call and shared afterwards; the initialisation of a local static is
// thread-safe.
const std::array<std::uint32_t, 256>& LinearTable() {
    static const auto table = [] {
        std::array<std::uint32_t, 256> entries;
        for (int k = 0; k < 256; ++k) {
            entries[k] = static_cast<std::uint32_t>(kMaxLinear * Devices::SRGBToLinear(k / 255.0));
        }
        // The cast above truncates, so a conversion that lands a hair below 1.0 would make white
        // 4094. Setting the entry keeps white exact.
        entries.back() = kMaxLinear;
        return entries;
    }();
    return table;
}

float EncodeSRGB(float linear) {
    return linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 0.41666666f) - 0.055f;
}

// The stride is a template argument, so the loop is compiled for a fixed step. `channel` is a byte
// offset within the pixel, and the sum has 64 bits so that long rows cannot overflow it.
template <int kBytesPerPixel, class Decode>
std::uint64_t SumRow(const SourceImage& image, int y, int channel, Decode decode) {
    const std::uint8_t* values = image.Pixel(0, y) + channel;
    std::uint64_t sum = 0;
    for (std::ptrdiff_t x = 0; x < image.size.x; ++x) {
        sum += decode(values[x * kBytesPerPixel]);
    }
    return sum;
}

// Averages one channel to 0..1. With `srgb` the bytes are summed as linear values up to 4095 and
// the mean is encoded again; otherwise the raw bytes are averaged and divided by 255.
template <int kBytesPerPixel>
float AverageChannel(const SourceImage& image, int channel, bool srgb) {
    constexpr double kLargestExactImage = 1 << 20;
    // An empty image has to leave here, before its pixel count or width becomes a divisor.
    if (image.IsEmpty()) {
        return 0.0f;
    }
    const double pixelCount = static_cast<double>(image.size.x) * image.size.y;
    // The rows of a large image are rounded one by one, which the colours that hosts have stored reflect.
    const bool roundsRows = srgb && pixelCount > kLargestExactImage;
    const auto& linear = LinearTable();

    double sum = 0.0;
    for (int y = 0; y < image.size.y; ++y) {
        const auto row = static_cast<double>(
            srgb
                ? SumRow<kBytesPerPixel>(image, y, channel, [&](std::uint8_t value) { return linear[value]; })
                : SumRow<kBytesPerPixel>(image, y, channel, [](std::uint8_t value) { return value; }));
        // A rounded row contributes its mean, so a linear mean of 100.5 adds 101. An unrounded row
        // contributes its whole sum.
        sum += roundsRows ? std::floor(row / image.size.x + 0.5) : row;
    }
    // The divisor must match what was summed: row means are divided by the number of rows, plain
    // sums by the number of pixels.
    const double mean = sum / (roundsRows ? image.size.y : pixelCount);
    return srgb ? EncodeSRGB(static_cast<float>(mean / kMaxLinear)) : static_cast<float>(mean / 255.0);
}

} // namespace

vec4<float> ImageHandlerHelper::GetAverageColor2D(const ImageDescription& image, const void* pixels,
                                                  bool srgb) {
    switch (image.GetFormat()) {
        case EFORMAT_L8: return GetAverageColor2DL8(image, pixels, srgb);
        case EFORMAT_R8G8B8A8_UNORM:
        case EFORMAT_R8G8B8X8: return GetAverageColor2DR8G8B8A8(image, pixels, srgb);
        case EFORMAT_B8G8R8A8:
        case EFORMAT_B8G8R8X8: {
            // The average comes back in memory order, blue first, so x and z are swapped to return
            // red first.
            const vec4<float> bgr = GetAverageColor2DR8G8B8A8(image, pixels, srgb);
            return {bgr.z, bgr.y, bgr.x, bgr.w};
        }
        default: return {};
    }
}

vec4<float> ImageHandlerHelper::GetAverageColor2DL8(const ImageDescription& image, const void* pixels,
                                                    bool srgb) {
    const float level = AverageChannel<1>(ViewPixels(image, pixels, 1), 0, srgb);
    return {level, level, level, 0.0f};
}

vec4<float> ImageHandlerHelper::GetAverageColor2DR8G8B8A8(const ImageDescription& image, const void* pixels,
                                                          bool srgb) {
    vec4<float> average;
    for (int channel = 0; channel < kAlpha; ++channel) {
        average[channel] = AverageChannel<4>(ViewPixels(image, pixels, 4), channel, srgb);
    }
    return average;
}

// For a format not listed here the result is false and both flags keep the caller's values.
bool ImageHandlerHelper::GetAlphaInfor(const ImageDescription& image, const void* pixels,
                                       bool& hasTransparent, bool& hasTranslucent) {
    const EFormat format = image.GetFormat();
    return (format == EFORMAT_R8G8B8A8_UNORM || format == EFORMAT_R8G8B8A8_UINT ||
            format == EFORMAT_B8G8R8A8) &&
           GetAlphaInforR8G8B8A8(image, pixels, hasTransparent, hasTranslucent);
}

bool ImageHandlerHelper::GetAlphaInforR8G8B8A8(const ImageDescription& image, const void* pixels,
                                               bool& hasTransparent, bool& hasTranslucent) {
    const SourceImage view = ViewPixels(image, pixels, 4);
    bool transparent = false, translucent = false;
    // The scan stops early once both answers are known, but tests this only between rows. An empty
    // image reports neither flag and still returns true.
    for (int y = 0; y < view.size.y && !(transparent && translucent); ++y) {
        for (int x = 0; x < view.size.x; ++x) {
            const std::uint8_t alpha = view.Pixel(x, y)[kAlpha];
            // Alpha 0 sets only `transparent` and alpha 128 only `translucent`; 255 sets neither.
            transparent |= alpha == 0;
            translucent |= alpha != 0 && alpha != 255;
        }
    }
    hasTransparent = transparent;
    hasTranslucent = translucent;
    return true;
}

bool ImageHandlerHelper::GetColorBeforeAlphaPremultiplied(const ImageDescription& image, void* pixels) {
    switch (image.GetFormat()) {
        case EFORMAT_R8G8B8A8_UNORM:
        case EFORMAT_R8G8B8X8:
        case EFORMAT_B8G8R8A8:
        case EFORMAT_B8G8R8X8: return GetColorBeforeAlphaPremultipliedR8G8B8A8(image, pixels);
        default: return false;
    }
}

// Divides the colours by alpha, overwriting the caller's pixels and leaving alpha as it is. The
// three colour bytes are treated alike, so their order does not matter.
bool ImageHandlerHelper::GetColorBeforeAlphaPremultipliedR8G8B8A8(const ImageDescription& image,
                                                                  void* pixels) {
    // The loop below assumes four one-byte channels, so the layout is checked here as well for
    // callers that skip the format switch.
    if (ChannelType(image.GetFormat()) != EChannelType::UInt8 ||
        Devices::AFormatConvertor::BytesPerPixel(image.GetFormat()) != 4) {
        ObjModel::Warning(L"Currently not supported format in GetColorBeforeAlphaPremultipliedR8G8B8A8");
        return false;
    }
    const DestinationImage view = ViewPixels(image, pixels, 4);
    for (int y = 0; y < view.size.y; ++y) {
        for (int x = 0; x < view.size.x; ++x) {
            std::uint8_t* pixel = view.Pixel(x, y);
            const int alpha = pixel[kAlpha];
            for (int channel = 0; channel < kAlpha; ++channel) {
                // With alpha 128 a value of 64 becomes 64 * 255 / 128 = 127. With alpha 100 a
                // value of 200 would give 510, which would wrap in a byte without the limit. Alpha
                // 0 yields black instead of a division by zero.
                pixel[channel] =
                    alpha ? static_cast<std::uint8_t>(std::min(pixel[channel] * 255 / alpha, 255)) : 0;
            }
        }
    }
    return true;
}

} // namespace Vyr::Utilities
