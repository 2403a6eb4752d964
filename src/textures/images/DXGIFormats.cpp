/*
 * Translates between `EFormat` and DXGI numbers, in both directions, by searching one constant
 * table from the top. The table has one row for each format but repeats some numbers, so going to
 * DXGI and back can end at a different format.
 */
#include "textures/images/DXGIFormats.h"

#include <utility>

namespace Vyr::Devices {
namespace {

// In the order of EFormat.
constexpr std::pair<EFormat, std::uint32_t> kDXGIFormats[] = {
    {EFORMAT_D24S8, 45},
    {EFORMAT_D24X8, 45},
    {EFORMAT_D32_FLOAT, 40},
    {EFORMAT_R24G8, 46},
    {EFORMAT_R24X8, 46},
    {EFORMAT_X1_UNORM, 71},
    {EFORMAT_X1_UNORM_SRGB, 72},
    {EFORMAT_X2_UNORM, 74},
    {EFORMAT_X2_UNORM_SRGB, 75},
    {EFORMAT_X2_UNORM_PREALPHA, 74},
    {EFORMAT_X3_UNORM, 77},
    {EFORMAT_X3_UNORM_SRGB, 78},
    {EFORMAT_X3_UNORM_PREALPHA, 77},
    {EFORMAT_X4_UNORM, 80},
    {EFORMAT_X4_SNORM, 81},
    {EFORMAT_X5_UNORM, 83},
    {EFORMAT_X5_SNORM, 84},
    {EFORMAT_R9G9B9E5_FLOAT, 67},
    {EFORMAT_R1_UNORM, 66},
    {EFORMAT_A8, 65},
    {EFORMAT_R8_UNORM, 61},
    {EFORMAT_R8_SNORM, 63},
    {EFORMAT_R8_UINT, 62},
    {EFORMAT_R8_SINT, 64},
    {EFORMAT_R16_FLOAT, 54},
    {EFORMAT_R16_UNORM, 56},
    {EFORMAT_R16_SNORM, 58},
    {EFORMAT_R16_UINT, 57},
    {EFORMAT_R16_SINT, 59},
    {EFORMAT_R8G8_UNORM, 49},
    {EFORMAT_R8G8_SNORM, 51},
    {EFORMAT_R8G8_UINT, 50},
    {EFORMAT_R8G8_SINT, 52},
    {EFORMAT_B5G5R5A1, 86},
    {EFORMAT_B5G6R5, 85},
    {EFORMAT_R32_FLOAT, 41},
    {EFORMAT_R32_UINT, 42},
    {EFORMAT_R32_SINT, 43},
    {EFORMAT_R16G16_FLOAT, 34},
    {EFORMAT_R16G16_UNORM, 35},
    {EFORMAT_R16G16_SNORM, 37},
    {EFORMAT_R16G16_UINT, 36},
    {EFORMAT_R16G16_SINT, 38},
    {EFORMAT_R8G8B8A8_UNORM, 28},
    {EFORMAT_R8G8B8A8_SNORM, 31},
    {EFORMAT_R8G8B8A8_UINT, 30},
    {EFORMAT_R8G8B8A8_SINT, 32},
    {EFORMAT_R10G10B10A2_UNORM, 24},
    {EFORMAT_R10G10B10A2_UINT, 25},
    {EFORMAT_B8G8R8A8, 87},
    {EFORMAT_B8G8R8X8, 88},
    {EFORMAT_R32G32_FLOAT, 16},
    {EFORMAT_R32G32_UINT, 17},
    {EFORMAT_R32G32_SINT, 18},
    {EFORMAT_R16G16B16A16_FLOAT, 10},
    {EFORMAT_R16G16B16A16_UNORM, 11},
    {EFORMAT_R16G16B16A16_SNORM, 13},
    {EFORMAT_R16G16B16A16_UINT, 12},
    {EFORMAT_R16G16B16A16_SINT, 14},
    {EFORMAT_R32G32B32_FLOAT, 6},
    {EFORMAT_R32G32B32_UINT, 7},
    {EFORMAT_R32G32B32_SINT, 8},
    {EFORMAT_R32G32B32A32_FLOAT, 2},
    {EFORMAT_R32G32B32A32_UINT, 3},
    {EFORMAT_R32G32B32A32_SINT, 4},
    {EFORMAT_D32_FLOAT_S8, 20},
    {EFORMAT_R32_FLOAT_X8, 21},
};

} // namespace

// Formats without a row, such as `EFORMAT_L8`, give 0. No row holds 0, so that answer cannot be
// mistaken for a match.
std::uint32_t ToDXGIFormat(EFormat format) {
    for (const auto& [known, number] : kDXGIFormats) {
        if (known == format) {
            return number;
        }
    }
    return kDXGIUnknown;
}

// The first row with the number wins, so the order of the table is part of the result.
// `EFORMAT_X2_UNORM_PREALPHA` becomes 74, and 74 comes back as `EFORMAT_X2_UNORM`, whose row
// stands earlier.
EFormat FromDXGIFormat(std::uint32_t number) {
    for (const auto& [format, known] : kDXGIFormats) {
        if (known == number) {
            return format;
        }
    }
    // The number 0 ends here as well, so the unknown values of the two enumerations map to each
    // other.
    return EFORMAT_UNKNOWN;
}

} // namespace Vyr::Devices
