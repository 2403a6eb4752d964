/*
 * Gives the numeric vocabulary for pixel formats, vertex layouts and texture sampling, with all
 * values fixed at compile time. Every enumeration names its underlying type, which lets Fwd.h
 * declare it ahead and other headers pass it by value without including this one. A vertex layout
 * is a single 32-bit word: the low half has a bit per ordinary field, and the high half a bit per
 * texture-coordinate set. The flag operators combine such bits, and TexCoordBit computes the one
 * for a given set.
 */
#pragma once

#include "vyr/objects/Flags.h"

namespace Vyr::Objects {

/// Pixel and element formats. X1 to X5 are the first five block-compressed families.
enum EFormat : int {
    // Being zero, this is what a value-initialised EFormat holds.
    EFORMAT_UNKNOWN = 0,
    EFORMAT_D24S8 = 1,
    EFORMAT_D24X8 = 2,
    EFORMAT_D32_FLOAT = 3,
    EFORMAT_R24G8 = 4,
    EFORMAT_R24X8 = 5,
    EFORMAT_X1_UNORM = 6,
    EFORMAT_X1_UNORM_SRGB = 7,
    EFORMAT_X2_UNORM = 8,
    EFORMAT_X2_UNORM_SRGB = 9,
    EFORMAT_X2_UNORM_PREALPHA = 10,
    EFORMAT_X3_UNORM = 11,
    EFORMAT_X3_UNORM_SRGB = 12,
    EFORMAT_X3_UNORM_PREALPHA = 13,
    EFORMAT_X4_UNORM = 14,
    EFORMAT_X4_SNORM = 15,
    EFORMAT_X5_UNORM = 16,
    EFORMAT_X5_SNORM = 17,
    EFORMAT_R9G9B9E5_FLOAT = 18,
    EFORMAT_R1_UNORM = 19,
    EFORMAT_A8 = 20,
    EFORMAT_R8_UNORM = 21,
    EFORMAT_R8_SNORM = 22,
    EFORMAT_R8_UINT = 23,
    EFORMAT_R8_SINT = 24,
    EFORMAT_L8 = 25,
    EFORMAT_R16_FLOAT = 26,
    EFORMAT_R16_UNORM = 27,
    EFORMAT_R16_SNORM = 28,
    EFORMAT_R16_UINT = 29,
    EFORMAT_R16_SINT = 30,
    EFORMAT_L16 = 31,
    EFORMAT_R8G8_UNORM = 32,
    EFORMAT_R8G8_SNORM = 33,
    EFORMAT_R8G8_UINT = 34,
    EFORMAT_R8G8_SINT = 35,
    EFORMAT_B5G5R5A1 = 36,
    EFORMAT_B5G6R5 = 37,
    EFORMAT_R32_FLOAT = 38,
    EFORMAT_R32_UINT = 39,
    EFORMAT_R32_SINT = 40,
    EFORMAT_R16G16_FLOAT = 41,
    EFORMAT_R16G16_UNORM = 42,
    EFORMAT_R16G16_SNORM = 43,
    EFORMAT_R16G16_UINT = 44,
    EFORMAT_R16G16_SINT = 45,
    EFORMAT_R8G8B8A8_UNORM = 46,
    EFORMAT_R8G8B8A8_SNORM = 47,
    EFORMAT_R8G8B8A8_UINT = 48,
    EFORMAT_R8G8B8A8_SINT = 49,
    EFORMAT_R10G10B10A2_UNORM = 50,
    EFORMAT_R10G10B10A2_UINT = 51,
    EFORMAT_B8G8R8A8 = 52,
    EFORMAT_B8G8R8X8 = 53,
    EFORMAT_R8G8B8X8 = 54,
    EFORMAT_R32G32_FLOAT = 55,
    EFORMAT_R32G32_UINT = 56,
    EFORMAT_R32G32_SINT = 57,
    EFORMAT_R16G16B16A16_FLOAT = 58,
    EFORMAT_R16G16B16A16_UNORM = 59,
    EFORMAT_R16G16B16A16_SNORM = 60,
    EFORMAT_R16G16B16A16_UINT = 61,
    EFORMAT_R16G16B16A16_SINT = 62,
    EFORMAT_R32G32B32_FLOAT = 63,
    EFORMAT_R32G32B32_UINT = 64,
    EFORMAT_R32G32B32_SINT = 65,
    EFORMAT_R32G32B32A32_FLOAT = 66,
    EFORMAT_R32G32B32A32_UINT = 67,
    EFORMAT_R32G32B32A32_SINT = 68,
    EFORMAT_A8B8G8R8 = 69,
    EFORMAT_R8G8B8 = 70,
    EFORMAT_D16 = 71,
    EFORMAT_D24 = 72,
    EFORMAT_BC6H_TYPELESS = 73,
    EFORMAT_BC6H_UF16 = 74,
    EFORMAT_BC6H_SF16 = 75,
    EFORMAT_BC7_TYPELESS = 76,
    EFORMAT_BC7_UNORM = 77,
    EFORMAT_BC7_UNORM_SRGB = 78,
    EFORMAT_D32_FLOAT_S8 = 79,
    EFORMAT_R32_FLOAT_X8 = 80,
    EFORMAT_DONTCARE = 81,
};

// Works because the values run from 0 without gaps and EFORMAT_DONTCARE is the highest: 81 + 1 =
// 82, so an array of this size has a slot for each enumerator. A format numbered after
// EFORMAT_DONTCARE would fall outside it.
inline constexpr int NUM_OF_FORMATS = EFORMAT_DONTCARE + 1;

/// The standard fields of a vertex format, one bit each.
enum class EVertexFormat : std::uint32_t {
    None = 0,
    Position = 0x1,
    Normal = 0x2,
    Tangent = 0x8,
    Binormal = 0x10,
    DrawOrderZ = 0x20,
    ObjectID = 0x40,
    PackedColor = 0x80,
    FloatColor = 0x100,
    BlendIndices = 0x400,
    BlendWeights = 0x800,
    EdgeNormalIndex = 0x1000,
    NonStandard = 0x8000, ///< A field that is known only by its name.
    TexCoord0 = 0x10000,
    // Masks the upper 16 bits. A layout of 0x30001 leaves 0x30000, which is sets 0 and 1, with
    // Position dropped.
    AllTexCoords = 0xFFFF0000,
};
VYR_FLAGS(EVertexFormat)

inline constexpr int MAX_TEXCOORD_SETS = 16;

/// The bit of texture-coordinate set 0 to 15.
constexpr EVertexFormat TexCoordBit(int set) {
    // Set 3 gives 0x10000 << 3 = 0x80000, and set 15 the top bit, 0x80000000. Set 16 would shift
    // the bit out of the word and yield None, so the caller keeps the index below
    // MAX_TEXCOORD_SETS.
    return static_cast<EVertexFormat>(ToBits(EVertexFormat::TexCoord0) << set);
}

// The values skip 2, so the last one plus one is not the number of types.
enum class ETextureType : int {
    Unknown = 0,
    Texture1D = 1,
    Texture2D = 3,
    Texture2DArray = 4,
    Cube = 5,
    Volume = 6,
};

/// How a sampler filters; one choice covers minification, magnification and mip levels.
enum class ETextureFilter : int { Point = 0, Linear = 21, Anisotropic = 85 };

// Starts at 1, so a zeroed field matches no enumerator.
enum class ETextureAddress : int {
    Wrap = 1,
    Mirror = 2,
    Clamp = 3,
    Border = 4,
    MirrorOnce = 5,
    MirrorOnceEdge = 6,
};

} // namespace Vyr::Objects
