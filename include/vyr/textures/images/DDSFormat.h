/*
 * Lays out the headers of a DDS file so that they can be copied to and from it as raw bytes. The
 * magic word comes first, then DDSHeader, then DDSHeaderDX10 if the pixel format's FourCC asks for
 * it, then the pixels. Nothing here swaps bytes, so a direct copy needs a little-endian host.
 */
#pragma once

#include <cstdint>

// The records of a DirectDraw Surface file, as they are stored: little-endian 32-bit words.

namespace Vyr::Devices {

// The first character lands in the lowest byte, so the value is stored in reading order: "DXT1"
// gives 0x31545844. The array type admits only literals of four characters and their terminator.
constexpr std::uint32_t MakeFourCC(const char (&text)[5]) {
    return text[0] | text[1] << 8 | text[2] << 16 | text[3] << 24;
}

struct DDSPixelFormat {
    enum Flags : std::uint32_t {
        kAlphaPixels = 0x1,
        kAlphaOnly = 0x2,
        kFourCC = 0x4,
        kPalette = 0x20,
        kRGB = 0x40,
        kLuminance = 0x20000
    };

    std::uint32_t size;
    std::uint32_t flags;
    // Means something only when flags has kFourCC; bitCount and masks describe the uncompressed
    // layouts.
    std::uint32_t fourCC;
    std::uint32_t bitCount;
    std::uint32_t masks[4]; ///< Red, green, blue and alpha.
};

struct DDSHeader {
    static constexpr std::uint32_t kMagic = MakeFourCC("DDS "); ///< Precedes the header.

    enum Flags : std::uint32_t {
        kHasCaps = 0x1,
        kHasHeight = 0x2,
        kHasWidth = 0x4,
        kHasPitch = 0x8,
        kHasPixelFormat = 0x1000,
        kHasMipCount = 0x20000,
        kHasLinearSize = 0x80000,
        kHasDepth = 0x800000
    };
    enum Caps : std::uint32_t { kComplex = 0x8, kTexture = 0x1000, kMipMap = 0x400000 };
    // kCubeWithAllFaces is kCube plus the six face bits 0x400 to 0x8000.
    enum Caps2 : std::uint32_t { kCube = 0x200, kCubeWithAllFaces = 0xFE00, kVolume = 0x200000 };

    std::uint32_t size;
    std::uint32_t flags;
    std::uint32_t height;
    std::uint32_t width;
    // The flags tell which it is: kHasPitch or kHasLinearSize.
    std::uint32_t pitchOrLinearSize;
    std::uint32_t depth;
    std::uint32_t mipCount;
    std::uint32_t reserved[11];
    DDSPixelFormat pixelFormat;
    std::uint32_t caps;
    std::uint32_t caps2;
    std::uint32_t unused[3];
};

/// Follows a header whose pixel format has the FourCC "DX10".
struct DDSHeaderDX10 {
    static constexpr std::uint32_t kFourCC = MakeFourCC("DX10");

    enum Dimension : std::uint32_t { k1D = 2, k2D = 3, k3D = 4 };
    enum MiscFlag : std::uint32_t { kCube = 4 };

    std::uint32_t dxgiFormat;
    std::uint32_t dimension;
    std::uint32_t miscFlag;
    std::uint32_t arraySize;
    std::uint32_t miscFlags2;
};

// Padding or a new field would shift everything read after it. The 124 bytes are 28 up to
// mipCount, 44 reserved, 32 of pixel format and 20 at the end.
static_assert(sizeof(DDSPixelFormat) == 32 && sizeof(DDSHeader) == 124 && sizeof(DDSHeaderDX10) == 20);

} // namespace Vyr::Devices
