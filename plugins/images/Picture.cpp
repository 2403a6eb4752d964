/*
 * Holds the pixel work on a Picture: allocation, change of format and change of size. Convert uses
 * a library routine for a few pairs of formats and otherwise takes each pixel through PixelCodec,
 * which reads it as four floats and writes it in the other format. Resample filters plane by
 * plane, and calls Convert first where the filter cannot take the format. Both build a second
 * picture and move it over the first at the end, so a failure does not leave half-changed pixels.
 */
#include "images/Picture.h"

#include "vyr/textures/FormatConvertor.h"
#include "vyr/textures/images/ImageHandlerHelper.h"

#include <Imath/half.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace Vyr::Devices {
namespace {

using Color = vec4<float>;
using Utilities::ImageHandlerHelper;

constexpr EFormat kFloatFormat = EFORMAT_R32G32B32A32_FLOAT;
constexpr int kNone = -1;

/// Where the red, green, blue and alpha of a format of plain bytes lie.
struct ByteOrder {
    EFormat format;
    int offsets[4];
};

// Offsets count bytes in memory: B8G8R8A8 has its red at byte 2. L8 names byte 0 three times, so
// that grey is read into red, green and blue alike.
constexpr ByteOrder kByteOrders[] = {
    {EFORMAT_A8, {kNone, kNone, kNone, 0}}, {EFORMAT_R8_UNORM, {0, kNone, kNone, kNone}},
    {EFORMAT_L8, {0, 0, 0, kNone}},         {EFORMAT_R8G8_UNORM, {0, 1, kNone, kNone}},
    {EFORMAT_R8G8B8, {0, 1, 2, kNone}},     {EFORMAT_R8G8B8A8_UNORM, {0, 1, 2, 3}},
    {EFORMAT_R8G8B8X8, {0, 1, 2, kNone}},   {EFORMAT_B8G8R8A8, {2, 1, 0, 3}},
    {EFORMAT_B8G8R8X8, {2, 1, 0, kNone}},   {EFORMAT_A8B8G8R8, {3, 2, 1, 0}},
};

/// Reads and writes the pixels of one format as colours.
class PixelCodec {
public:
    explicit PixelCodec(EFormat format)
        : mFormat(format), mDesc(AFormatConvertor::GetFormatDesc(format)), mBytes(mDesc.mBitsPerPixel / 8) {
        const auto* order = std::ranges::find(kByteOrders, format, &ByteOrder::format);
        // Null marks a format that is not in the table; Read and Write branch on that.
        mByteOrder = order != std::end(kByteOrders) ? order : nullptr;

        // Packing truncates, so half a step is added first.
        const int bits[] = {mDesc.mRedBits, mDesc.mGreenBits, mDesc.mBlueBits, mDesc.mAlphaBits};
        // With 8 bits the half step is 0.5 / 255, so 0.5 is stored as 128 and not 127. A channel
        // with 0 bits is left out, as its divisor would be 0.
        for (int channel = 0; channel < 4 && mDesc.mKind == EComponentKind::UNorm; ++channel) {
            mHalfStep[channel] =
                bits[channel] > 1 ? 0.5f / static_cast<float>((1ull << bits[channel]) - 1) : 0.0f;
        }
    }

    int BytesPerPixel() const { return mBytes; }
    bool HoldsBytesOrFloats() const { return mByteOrder || HoldsFloats(); }
    // Reading and writing differ in reach: a packed format whose red has 5 bits, say, may be
    // written through the library but cannot be read.
    bool CanRead() const { return HoldsBytesOrFloats() || HoldsWords(); }
    bool CanWrite() const { return HoldsBytesOrFloats() || AFormatConvertor::CanPackFormat(mFormat); }

    // Channels that the format lacks keep their start values, so R8 at 255 reads as opaque red (1,
    // 0, 0, 1). Call it only if CanRead().
    Color Read(const std::byte* pixel) const {
        Color color(0.0f, 0.0f, 0.0f, 1.0f);
        if (mByteOrder) {
            for (int channel = 0; channel < 4; ++channel) {
                if (const int offset = mByteOrder->offsets[channel]; offset != kNone) {
                    color[channel] = std::to_integer<int>(pixel[offset]) / 255.0f;
                }
            }
        } else if (HoldsFloats()) {
            // Copies as many floats as the pixel has: the 8 bytes of a two-channel format set red
            // and green.
            std::memcpy(color.Data(), pixel, mBytes);
        } else {
            for (int channel = 0; channel < mBytes / 2; ++channel) {
                color[channel] = ReadWord(pixel + 2 * channel);
            }
        }
        return color;
    }

    void Write(Color color, std::byte* pixel) const {
        // Grey is the weighted sum of the three colours: pure green becomes 0.7152, which L8
        // stores as 182.
        if (mFormat == EFORMAT_L8 || mFormat == EFORMAT_L16) {
            color = Color(Dot(color.xyz(), {0.2126f, 0.7152f, 0.0722f}));
        }
        color += mHalfStep;
        if (mByteOrder) {
            // A byte that no channel claims, such as the X of R8G8B8X8, stays 0xFF.
            std::fill_n(pixel, mBytes, std::byte{0xFF});
            for (int channel = 0; channel < 4; ++channel) {
                if (const int offset = mByteOrder->offsets[channel]; offset != kNone) {
                    pixel[offset] = static_cast<std::byte>(AFormatConvertor::FloatToUInt(color[channel], 8));
                }
            }
        } else if (HoldsFloats()) {
            std::memcpy(pixel, color.Data(), mBytes);
        } else {
            AFormatConvertor::FloatToFormat(color, mFormat, reinterpret_cast<char*>(pixel), mBytes);
        }
    }

private:
    bool HoldsFloats() const {
        return mFormat == EFORMAT_R32_FLOAT || mFormat == EFORMAT_R32G32_FLOAT ||
               mFormat == EFORMAT_R32G32B32_FLOAT || mFormat == kFloatFormat;
    }

    /// Halves, or 16-bit fractions.
    bool HoldsWords() const { return mDesc.mRedBits == 16 && AFormatConvertor::CanPackFormat(mFormat); }

    float ReadWord(const std::byte* stored) const {
        std::uint16_t word;
        // Copied, since the bytes need not be aligned for a 16-bit read.
        std::memcpy(&word, stored, sizeof word);
        return mDesc.mKind == EComponentKind::Float ? imath_half_to_float(word) : word / 65535.0f;
    }

    // The order matters: mBytes is initialised from mDesc, which is initialised from the format.
    EFormat mFormat;
    const FormatDesc& mDesc;
    int mBytes;
    const ByteOrder* mByteOrder;
    Color mHalfStep;
};

/// A picture like `model` without pixels.
Picture Blank(const Picture& model) {
    return {model.layout, model.type, model.hasAlpha, nullptr};
}

/// The library's block conversion between two formats, or null.
auto BlockConversion(EFormat from, EFormat to) -> void* (*)(const void*, std::size_t) {
    const bool isRGBA = from == EFORMAT_R8G8B8A8_UNORM, isBGRA = from == EFORMAT_B8G8R8A8;
    // Swapping red and blue undoes itself, so one routine serves both directions.
    if ((isRGBA && to == EFORMAT_B8G8R8A8) || (isBGRA && to == EFORMAT_R8G8B8A8_UNORM)) {
        return ImageHandlerHelper::BGRAToRGBA;
    }
    if (to == kFloatFormat && (isRGBA || isBGRA)) {
        return isRGBA ? ImageHandlerHelper::RGBToRGB32F : ImageHandlerHelper::BGRAToRGBA32F;
    }
    return nullptr;
}

} // namespace

bool Picture::Allocate() {
    const vec3<double> size(layout.size);
    // Multiplied as doubles, since the product could overflow an int: 32768 x 16384 pixels of 4
    // bytes make 2^31, one more than INT_MAX, and are refused.
    if (size.x * size.y * size.z * layout.slices * std::max(layout.BytesPerBlock(), 1) > INT_MAX) {
        return false;
    }
    pixels.reset(VyrAllocateArray<std::byte>(layout.TotalBytes()));
    return pixels != nullptr;
}

bool Convert(Picture& picture, EFormat format) {
    if (format == picture.layout.format) {
        return true;
    }
    const PixelCodec from(picture.layout.format), to(format);
    const std::size_t bytes = picture.layout.TotalBytes();
    Picture converted = Blank(picture);
    converted.layout.format = format;

    if (const auto convert = BlockConversion(picture.layout.format, format)) {
        // The picture takes over the block that the routine returns.
        converted.pixels.reset(static_cast<std::byte*>(convert(picture.pixels.get(), bytes)));
    } else if (from.CanRead() && to.CanWrite() && converted.Allocate()) {
        std::byte* out = converted.pixels.get();
        // The two positions advance by their own pixel sizes, 3 and 4 bytes from R8G8B8 to
        // R8G8B8A8.
        for (std::size_t offset = 0; offset < bytes;
             offset += from.BytesPerPixel(), out += to.BytesPerPixel()) {
            to.Write(from.Read(&picture.pixels[offset]), out);
        }
    }
    // Catches three failures at once: a pair of formats that cannot be converted, a failed
    // allocation, and a library routine that returned null.
    if (!converted.pixels) {
        return false;
    }
    picture = std::move(converted);
    return true;
}

bool Resample(Picture& picture, const vec2<int>& size) {
    if (size == picture.layout.size.xy()) {
        return true;
    }
    if (!PixelCodec(picture.layout.format).HoldsBytesOrFloats() && !Convert(picture, kFloatFormat)) {
        return false;
    }
    // Made after the conversion above, so that it takes over the format that the pixels have now.
    Picture resampled = Blank(picture);
    resampled.layout.size = {size, picture.layout.size.z};
    if (!resampled.Allocate()) {
        return false;
    }

    const TextureLayout &from = picture.layout, &to = resampled.layout;
    // Each face or slice is filtered alone, so that neighbours do not bleed into each other. From
    // height 256 to 128, plane 2 starts at row 512 of the source and row 256 of the result.
    for (int plane = 0; plane < from.slices * from.size.z; ++plane) {
        if (!ImageHandlerHelper::ResampleImage(
                picture.Row(plane * from.size.y), from.size.xy(), static_cast<int>(from.RowPitch(0)),
                from.format, Utilities::EImageFilterType::Mitchell, resampled.Row(plane * size.y), size,
                static_cast<int>(to.RowPitch(0)))) {
            return false;
        }
    }
    picture = std::move(resampled);
    return true;
}

} // namespace Vyr::Devices
