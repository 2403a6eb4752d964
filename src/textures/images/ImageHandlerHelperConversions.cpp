/*
 * Converts tightly packed pixels to other layouts, each method handing `ConvertPixels` a lambda
 * that builds one output pixel from the source bytes. `size` is in bytes, and no row pitch is
 * taken into account. The result is a new block from `VyrAllocateArray` that passes to the caller,
 * or null when the allocation fails.
 */
#include "vyr/objects/Memory.h"
#include "vyr/textures/images/ImageHandlerHelper.h"

#include <array>

namespace Vyr::Utilities {
namespace {

using Byte = std::uint8_t;
using RGBA = std::array<Byte, 4>;
using RG16 = std::array<std::uint16_t, 2>;

constexpr Byte kOpaque = 255;

/// A new block with `convert` of every whole source pixel. The loop is plain so that it vectorises.
template <std::size_t kSourceBytes, class Convert>
void* ConvertPixels(const void* source, std::size_t size, Convert convert) {
    using Pixel = std::invoke_result_t<Convert, const Byte*>;
    // Trailing bytes that do not fill a pixel are dropped: 10 bytes at 3 per pixel give 3 pixels.
    const std::size_t count = size / kSourceBytes;
    const Byte* __restrict in = static_cast<const Byte*>(source);
    Pixel* __restrict out = VyrAllocateArray<Pixel>(count);
    if (out) {
        for (std::size_t i = 0; i < count; ++i) {
            out[i] = convert(in + i * kSourceBytes);
        }
    }
    return out;
}

RGBA Gray(Byte level) {
    return {level, level, level, kOpaque};
}

} // namespace

// Keeps only the second byte of each sample, the high one in little-endian order, and writes four
// bytes per pixel with an opaque alpha.
void* ImageHandlerHelper::Gray16ToRGB(const void* source, std::size_t size) {
    return ConvertPixels<2>(source, size, [](const Byte* p) { return Gray(p[1]); });
}

void* ImageHandlerHelper::R16ToR16G16(const void* source, std::size_t size) {
    return ConvertPixels<2>(source, size, [](const Byte* p) { return RGBA{p[0], p[1], 0, 0}; });
}

void* ImageHandlerHelper::BGRAToRGBA32F(const void* source, std::size_t size) {
    return ConvertPixels<4>(source, size, [](const Byte* p) {
        return std::array{p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, p[3] / 255.0f};
    });
}

void* ImageHandlerHelper::RGBToRGB32F(const void* source, std::size_t size) {
    // Works byte by byte, so the channel count does not matter and no alpha is added. The output
    // takes four times the bytes.
    return ConvertPixels<1>(source, size, [](const Byte* p) { return *p / 255.0f; });
}

void* ImageHandlerHelper::RGBToRGBA(const void* source, std::size_t size) {
    return ConvertPixels<3>(source, size, [](const Byte* p) { return RGBA{p[0], p[1], p[2], kOpaque}; });
}

void* ImageHandlerHelper::BGRAToRGBA(const void* source, std::size_t size) {
    return ConvertPixels<4>(source, size, [](const Byte* p) { return RGBA{p[2], p[1], p[0], p[3]}; });
}

void* ImageHandlerHelper::GrayToRGBA(const void* source, std::size_t size) {
    return ConvertPixels<1>(source, size, [](const Byte* p) { return Gray(*p); });
}

// The output has four bytes per pixel, so a buffer size must not be reckoned with three.
void* ImageHandlerHelper::GrayToRGB(const void* source, std::size_t size) {
    return GrayToRGBA(source, size);
}

void* ImageHandlerHelper::GrayToR16G16(const void* source, std::size_t size) {
    // The level is widened, not rescaled: 255 stays 255 in both halves.
    return ConvertPixels<1>(source, size, [](const Byte* p) { return RG16{*p, *p}; });
}

void* ImageHandlerHelper::GrayToR16(const void* source, std::size_t size) {
    return ConvertPixels<1>(source, size, [](const Byte* p) { return std::uint16_t{*p}; });
}

void* ImageHandlerHelper::GrayToRGB16(const void* source, std::size_t size, bool withAlpha) {
    return ConvertPixels<1>(source, size, [withAlpha](const Byte* p) {
        // Reduces the level to five bits by truncation: 255 gives 31, and 128 gives 15.
        const auto q = static_cast<unsigned>(*p / 255.0f * 31.0f);
        // With alpha the layout is 1-5-5-5 with the top bit set, so 15 packs to 0xBDEF. Without it
        // the layout is 5-6-5 and green is doubled to fill its six bits, giving 0x7BCF.
        return static_cast<std::uint16_t>(withAlpha ? 1u << 15 | q << 10 | q << 5 | q
                                                    : q << 11 | 2 * q << 5 | q);
    });
}

} // namespace Vyr::Utilities
