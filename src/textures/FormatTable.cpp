/*
 * Holds the fixed properties of the pixel formats and serves them by format number. The constant
 * rows are plain compile-time data; the first lookup turns them into FormatDesc entries with
 * interned names, and later lookups index that finished array. The format number is the only key,
 * so a row's position carries its meaning and must agree with EFormat. A number outside the
 * enumeration gets the row of the unknown format, so a lookup has no failure result to test for.
 */
#include "vyr/textures/FormatConvertor.h"

#include <array>
#include <iterator>

namespace Vyr::Devices {
namespace {

using enum EComponentKind;

// One row of the source table, kept apart from FormatDesc because the name must pass through
// Intern at run time, while these rows can stay constexpr.
struct FormatRow {
    const wchar_t* name;
    // Bits per channel, which are not always colours. Depth-stencil rows put depth in red and
    // stencil in green, as 24 and 8 for EFORMAT_D24S8. Block-compressed rows hold 8 in red and 0
    // elsewhere, so the channels a block decodes to can't be read from them.
    std::uint8_t red, green, blue, alpha;
    EComponentKind kind;
    // Storage per pixel, which need not equal the sum of the channel bits: EFORMAT_B8G8R8X8 has 24
    // channel bits in 32, EFORMAT_R1_UNORM 1 in 8, and EFORMAT_L8 lists its single 8 bits three
    // times. For block compression it is an average, so 8 means 16 bytes for a block of 4 by 4
    // pixels. The largest value, 128, still fits the byte.
    std::uint8_t bitsPerPixel;
};

// In the order of EFormat. The alpha bits of L16 and the float kind of the three-channel integer formats
// look wrong and are meant: the search for a compatible format ranks by them.
constexpr FormatRow kFormats[] = {
    {L"EFORMAT_UNKNOWN", 0, 0, 0, 0, Unknown, 0},
    {L"EFORMAT_D24S8", 24, 8, 0, 0, UNorm, 32},
    {L"EFORMAT_D24X8", 24, 0, 0, 0, UNorm, 32},
    {L"EFORMAT_D32_FLOAT", 32, 0, 0, 0, Float, 32},
    {L"EFORMAT_R24G8", 24, 8, 0, 0, Other, 32},
    {L"EFORMAT_R24X8", 24, 0, 0, 0, Other, 32},
    {L"EFORMAT_X1_UNORM", 8, 0, 0, 0, BlockCompressed, 4},
    {L"EFORMAT_X1_UNORM_SRGB", 8, 0, 0, 0, BlockCompressed, 4},
    {L"EFORMAT_X2_UNORM", 8, 0, 0, 0, BlockCompressed, 8},
    {L"EFORMAT_X2_UNORM_SRGB", 8, 0, 0, 0, BlockCompressed, 8},
    {L"EFORMAT_X2_UNORM_PREALPHA", 8, 0, 0, 0, BlockCompressed, 8},
    {L"EFORMAT_X3_UNORM", 8, 0, 0, 0, BlockCompressed, 8},
    {L"EFORMAT_X3_UNORM_SRGB", 8, 0, 0, 0, BlockCompressed, 8},
    {L"EFORMAT_X3_UNORM_PREALPHA", 8, 0, 0, 0, BlockCompressed, 8},
    {L"EFORMAT_X4_UNORM", 8, 0, 0, 0, BlockCompressed, 4},
    {L"EFORMAT_X4_SNORM", 8, 0, 0, 0, BlockCompressed, 4},
    {L"EFORMAT_X5_UNORM", 8, 0, 0, 0, BlockCompressed, 8},
    {L"EFORMAT_X5_SNORM", 8, 0, 0, 0, BlockCompressed, 8},
    {L"EFORMAT_R9G9B9E5_FLOAT", 9, 9, 9, 5, Other, 32},
    {L"EFORMAT_R1_UNORM", 1, 0, 0, 0, UNorm, 8},
    {L"EFORMAT_A8", 0, 0, 0, 8, UNorm, 8},
    {L"EFORMAT_R8_UNORM", 8, 0, 0, 0, UNorm, 8},
    {L"EFORMAT_R8_SNORM", 8, 0, 0, 0, SNorm, 8},
    {L"EFORMAT_R8_UINT", 8, 0, 0, 0, UInt, 8},
    {L"EFORMAT_R8_SINT", 8, 0, 0, 0, SInt, 8},
    {L"EFORMAT_L8", 8, 8, 8, 0, UNorm, 8},
    {L"EFORMAT_R16_FLOAT", 16, 0, 0, 0, Float, 16},
    {L"EFORMAT_R16_UNORM", 16, 0, 0, 0, UNorm, 16},
    {L"EFORMAT_R16_SNORM", 16, 0, 0, 0, SNorm, 16},
    {L"EFORMAT_R16_UINT", 16, 0, 0, 0, UInt, 16},
    {L"EFORMAT_R16_SINT", 16, 0, 0, 0, SInt, 16},
    {L"EFORMAT_L16", 16, 16, 16, 16, UNorm, 16},
    {L"EFORMAT_R8G8_UNORM", 8, 8, 0, 0, UNorm, 16},
    {L"EFORMAT_R8G8_SNORM", 8, 8, 0, 0, SNorm, 16},
    {L"EFORMAT_R8G8_UINT", 8, 8, 0, 0, UInt, 16},
    {L"EFORMAT_R8G8_SINT", 8, 8, 0, 0, SInt, 16},
    {L"EFORMAT_B5G5R5A1", 5, 5, 5, 1, UNorm, 16},
    {L"EFORMAT_B5G6R5", 5, 6, 5, 0, UNorm, 16},
    {L"EFORMAT_R32_FLOAT", 32, 0, 0, 0, Float, 32},
    {L"EFORMAT_R32_UINT", 32, 0, 0, 0, UInt, 32},
    {L"EFORMAT_R32_SINT", 32, 0, 0, 0, SInt, 32},
    {L"EFORMAT_R16G16_FLOAT", 16, 16, 0, 0, Float, 32},
    {L"EFORMAT_R16G16_UNORM", 16, 16, 0, 0, UNorm, 32},
    {L"EFORMAT_R16G16_SNORM", 16, 16, 0, 0, SNorm, 32},
    {L"EFORMAT_R16G16_UINT", 16, 16, 0, 0, UInt, 32},
    {L"EFORMAT_R16G16_SINT", 16, 16, 0, 0, SInt, 32},
    {L"EFORMAT_R8G8B8A8_UNORM", 8, 8, 8, 8, UNorm, 32},
    {L"EFORMAT_R8G8B8A8_SNORM", 8, 8, 8, 8, SNorm, 32},
    {L"EFORMAT_R8G8B8A8_UINT", 8, 8, 8, 8, UInt, 32},
    {L"EFORMAT_R8G8B8A8_SINT", 8, 8, 8, 8, SInt, 32},
    {L"EFORMAT_R10G10B10A2_UNORM", 10, 10, 10, 2, UNorm, 32},
    {L"EFORMAT_R10G10B10A2_UINT", 10, 10, 10, 2, UInt, 32},
    {L"EFORMAT_B8G8R8A8", 8, 8, 8, 8, UNorm, 32},
    {L"EFORMAT_B8G8R8X8", 8, 8, 8, 0, UNorm, 32},
    {L"EFORMAT_R8G8B8X8", 8, 8, 8, 0, UNorm, 32},
    {L"EFORMAT_R32G32_FLOAT", 32, 32, 0, 0, Float, 64},
    {L"EFORMAT_R32G32_UINT", 32, 32, 0, 0, UInt, 64},
    {L"EFORMAT_R32G32_SINT", 32, 32, 0, 0, SInt, 64},
    {L"EFORMAT_R16G16B16A16_FLOAT", 16, 16, 16, 16, Float, 64},
    {L"EFORMAT_R16G16B16A16_UNORM", 16, 16, 16, 16, UNorm, 64},
    {L"EFORMAT_R16G16B16A16_SNORM", 16, 16, 16, 16, SNorm, 64},
    {L"EFORMAT_R16G16B16A16_UINT", 16, 16, 16, 16, UInt, 64},
    {L"EFORMAT_R16G16B16A16_SINT", 16, 16, 16, 16, SInt, 64},
    {L"EFORMAT_R32G32B32_FLOAT", 32, 32, 32, 0, Float, 96},
    {L"EFORMAT_R32G32B32_UINT", 32, 32, 32, 0, Float, 96},
    {L"EFORMAT_R32G32B32_SINT", 32, 32, 32, 0, Float, 96},
    {L"EFORMAT_R32G32B32A32_FLOAT", 32, 32, 32, 32, Float, 128},
    {L"EFORMAT_R32G32B32A32_UINT", 32, 32, 32, 32, UInt, 128},
    {L"EFORMAT_R32G32B32A32_SINT", 32, 32, 32, 32, SInt, 128},
    {L"EFORMAT_A8B8G8R8", 8, 8, 8, 8, UNorm, 32},
    {L"EFORMAT_R8G8B8", 8, 8, 8, 0, UNorm, 24},
    {L"EFORMAT_D16", 16, 0, 0, 0, UNorm, 16},
    {L"EFORMAT_D24", 24, 0, 0, 0, UNorm, 24},
    {L"EFORMAT_BC6H_TYPELESS", 8, 0, 0, 0, BlockCompressed, 8},
    {L"EFORMAT_BC6H_UF16", 8, 0, 0, 0, BlockCompressed, 8},
    {L"EFORMAT_BC6H_SF16", 8, 0, 0, 0, BlockCompressed, 8},
    {L"EFORMAT_BC7_TYPELESS", 8, 0, 0, 0, BlockCompressed, 8},
    {L"EFORMAT_BC7_UNORM", 8, 0, 0, 0, BlockCompressed, 8},
    {L"EFORMAT_BC7_UNORM_SRGB", 8, 0, 0, 0, BlockCompressed, 8},
    {L"EFORMAT_D32_FLOAT_S8", 32, 8, 0, 0, Float, 64},
    {L"EFORMAT_R32_FLOAT_X8", 32, 8, 0, 0, Float, 64},
    {L"EFORMAT_DONTCARE", 0, 0, 0, 0, Other, 0},
};
// The array takes its length from its rows, so a format added to the enumeration without a row
// stops the build here. Two rows in the wrong order pass this test; only comparing the names with
// EFormat shows that.
static_assert(std::size(kFormats) == NUM_OF_FORMATS);

} // namespace

const FormatDesc& AFormatConvertor::FormatsTable(int format) {
    // A local static is built once, on the first call, even when several threads arrive together.
    // The references handed out stay valid for as long as the static lives.
    static const auto table = [] {
        std::array<FormatDesc, NUM_OF_FORMATS> descs{};
        for (std::size_t i = 0; i < descs.size(); ++i) {
            const FormatRow& row = kFormats[i];
            // The values go in by position, so this order has to follow the fields of FormatDesc;
            // several neighbours are plain numbers that could change places without a compile
            // error.
            descs[i] = {Intern(row.name), row.red,  row.green,       row.blue,
                        row.alpha,        row.kind, row.bitsPerPixel};
        }
        return descs;
    }();
    // Both -1 and NUM_OF_FORMATS land on row 0, EFORMAT_UNKNOWN. That row has 0 bits per pixel, so
    // a caller that divides by the size must expect zero.
    return table[format >= 0 && format < NUM_OF_FORMATS ? format : 0];
}

} // namespace Vyr::Devices
