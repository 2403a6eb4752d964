/*
 * Pins the pixel format tables behind AFormatConvertor and the conversions that go with them:
 * names, sizes, channel layouts, numbers in DDS files, packing of float colors, halves and sRGB.
 * Some tests hold tables of expected values; others walk the values below NUM_OF_FORMATS and
 * derive what to expect from a rule, such as the spelling of a name. A new format therefore has to
 * follow those rules or be added to the lists here. The tests share no state, but the one for runs
 * takes the packing of single pixels as its reference, so it proves only that the two agree.
 */
#include "textures/TextureFixture.h"
#include "vyr/textures/TextureDesc.h"
#include "vyr/textures/images/DDSWriter.h"

#include <Imath/half.h>

#include <limits>
#include <map>
#include <regex>
#include <set>

namespace Vyr::Test {
namespace {

using namespace Devices;
using Formats = AFormatConvertor;

TEST(Formats, SizesAndKinds) {
    // Each row has one of the two sizes, and -1 marks the one that does not apply: R8-style
    // formats are measured by the pixel, X1 by the block.
    const struct {
        EFormat format;
        const wchar_t* name;
        int bytesPerPixel, bytesPerBlock;
        bool depth, alpha, floating;
    } cases[] = {
        {EFORMAT_D24S8, L"EFORMAT_D24S8", 4, -1, true, false, false},
        {EFORMAT_X1_UNORM, L"EFORMAT_X1_UNORM", -1, 8, false, false, false},
        {EFORMAT_X4_SNORM, L"EFORMAT_X4_SNORM", -1, 8, false, false, false},
        {EFORMAT_X5_UNORM, L"EFORMAT_X5_UNORM", -1, 16, false, false, false},
        {EFORMAT_X5_SNORM, L"EFORMAT_X5_SNORM", -1, 16, false, false, false},
        {EFORMAT_L16, L"EFORMAT_L16", 2, -1, false, true, false},
        {EFORMAT_R32G32B32_UINT, L"EFORMAT_R32G32B32_UINT", 12, -1, false, false, true},
        {EFORMAT_D24, L"EFORMAT_D24", 3, -1, false, false, false},
        {EFORMAT_BC7_UNORM, L"EFORMAT_BC7_UNORM", 1, -1, false, false, false},
        {EFORMAT_D32_FLOAT_S8, L"EFORMAT_D32_FLOAT_S8", 8, -1, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(Formats::StringToFormat(Intern(c.name)), c.format);
        EXPECT_EQ(Formats::BytesPerPixel(c.format), c.bytesPerPixel);
        EXPECT_EQ(Formats::BytesPerBlock(c.format), c.bytesPerBlock);
        EXPECT_EQ(Formats::IsDepthFormat(c.format), c.depth);
        EXPECT_EQ(Formats::IsAlphaFormat(c.format), c.alpha);
        EXPECT_EQ(Formats::IsFloatPointComponentsFormat(c.format), c.floating);
    }
    // NUM_OF_FORMATS is one past the last format, so the lookup must answer -1 and not read beyond
    // its table. The base convertor does not hold R8_UNORM as native, and a format that is not
    // native counts as 0 bytes, not -1.
    EXPECT_EQ(Formats::BytesPerPixel(static_cast<EFormat>(NUM_OF_FORMATS)), -1);
    EXPECT_EQ(Formats().DeviceBytesPerPixel(EFORMAT_R8_UNORM), 0);

    // What a device holds as it stands is described as it is; anything else as unknown.
    struct Native : Formats {
        // One of the two has alpha and the other has none. With B8G8R8A8, which has alpha but is
        // not native, the checks below can tell a missing channel from a missing format.
        bool IsNativeFormat(EFormat format) const override {
            return format == EFORMAT_R8G8B8A8_UNORM || format == EFORMAT_B5G6R5;
        }
    } native;
    const FormatDesc& unknown = Formats::GetFormatDesc(EFORMAT_UNKNOWN);
    EXPECT_EQ(&native.GetDeviceFormatDesc(EFORMAT_R8G8B8A8_UNORM),
              &Formats::GetFormatDesc(EFORMAT_R8G8B8A8_UNORM));
    EXPECT_EQ(&native.GetDeviceFormatDesc(EFORMAT_B8G8R8A8), &unknown);
    EXPECT_EQ(&Formats().GetDeviceFormatDesc(EFORMAT_R8G8B8A8_UNORM), &unknown);
    EXPECT_EQ(
        std::tuple(native.IsDeviceAlphaFormat(EFORMAT_R8G8B8A8_UNORM),
                   native.IsDeviceAlphaFormat(EFORMAT_B5G6R5), native.IsDeviceAlphaFormat(EFORMAT_B8G8R8A8)),
        std::tuple(true, false, false));
    EXPECT_EQ(std::pair(native.DeviceBytesPerPixel(EFORMAT_R8G8B8A8_UNORM),
                        native.DeviceBytesPerPixel(EFORMAT_R32_FLOAT)),
              std::pair(4, 0));

    ATextureDesc desc;
    // A name that is not found gives the unknown format, and that does not stick: the next name is
    // looked up afresh.
    desc.FormatString(L"no such format");
    EXPECT_EQ(desc.Format(), EFORMAT_UNKNOWN);
    desc.FormatString(L"EFORMAT_D16");
    EXPECT_EQ(desc.Format(), EFORMAT_D16);
    desc.Format(EFORMAT_A8);
    EXPECT_EQ(desc.Format(), EFORMAT_A8) << "a format that was set outranks the name";

    const AutoPtr<ATextureDesc> surface = ATextureDesc(8, 4, EFORMAT_D16).Clone();
    EXPECT_EQ(std::tuple(surface->Width(), surface->Height(), surface->Depth(), surface->Format(),
                         surface->TextureType()),
              std::tuple(8, 4, 1, EFORMAT_D16, Intern(L"surface")));
}

// A plain format's name spells its channels, their bits and its kind; the others are listed.
TEST(Formats, EveryLayoutFollowsItsName) {
    using enum EComponentKind;
    using Layout = std::tuple<int, int, int, int, EComponentKind, int>;
    // The order is red, green, blue and alpha bits, kind, and bits per pixel. A depth sits in the
    // red slot and a stencil in the green one. The last number is the storage, not the sum of the
    // bits: D32_FLOAT_S8 has 32 + 8 = 40 but takes 64, and L8 repeats its single 8 in three
    // channels.
    const std::map<std::wstring, Layout> listed = {
        {L"EFORMAT_UNKNOWN", {0, 0, 0, 0, Unknown, 0}},
        {L"EFORMAT_DONTCARE", {0, 0, 0, 0, Other, 0}},
        {L"EFORMAT_D24S8", {24, 8, 0, 0, UNorm, 32}},
        {L"EFORMAT_D24X8", {24, 0, 0, 0, UNorm, 32}},
        {L"EFORMAT_D32_FLOAT", {32, 0, 0, 0, Float, 32}},
        {L"EFORMAT_D32_FLOAT_S8", {32, 8, 0, 0, Float, 64}},
        {L"EFORMAT_R32_FLOAT_X8", {32, 8, 0, 0, Float, 64}},
        {L"EFORMAT_D16", {16, 0, 0, 0, UNorm, 16}},
        {L"EFORMAT_D24", {24, 0, 0, 0, UNorm, 24}},
        {L"EFORMAT_R24G8", {24, 8, 0, 0, Other, 32}},
        {L"EFORMAT_R24X8", {24, 0, 0, 0, Other, 32}},
        {L"EFORMAT_R9G9B9E5_FLOAT", {9, 9, 9, 5, Other, 32}},
        {L"EFORMAT_R1_UNORM", {1, 0, 0, 0, UNorm, 8}},
        {L"EFORMAT_L8", {8, 8, 8, 0, UNorm, 8}},
        {L"EFORMAT_L16", {16, 16, 16, 16, UNorm, 16}},
        // Ranked with the float formats on purpose.
        {L"EFORMAT_R32G32B32_UINT", {32, 32, 32, 0, Float, 96}},
        {L"EFORMAT_R32G32B32_SINT", {32, 32, 32, 0, Float, 96}},
    };
    const std::map<std::wstring, EComponentKind> kinds = {{L"", UNorm},       {L"_UNORM", UNorm},
                                                          {L"_SNORM", SNorm}, {L"_UINT", UInt},
                                                          {L"_SINT", SInt},   {L"_FLOAT", Float}};
    // The inner group does not capture, so group 1 is the whole run of channels and group 2 the
    // suffix: EFORMAT_R10G10B10A2_UNORM gives R10G10B10A2 and _UNORM.
    const std::wregex plain(L"EFORMAT_((?:[RGBAX][0-9]+)+)(|_UNORM|_SNORM|_UINT|_SINT|_FLOAT)");
    const std::wregex blocks(L"EFORMAT_(X[1-5]|BC6H|BC7)_.*");
    int spelled = 0;
    for (int value = 0; value < NUM_OF_FORMATS; ++value) {
        const FormatDesc& desc = Formats::GetFormatDesc(static_cast<EFormat>(value));
        const std::wstring name = desc.mName->Text();
        SCOPED_TRACE(testing::Message() << value << " " << ToUtf8(name));
        // This also demands that no two formats share a name, since one name can lead back to one
        // value only.
        EXPECT_EQ(Formats::StringToFormat(desc.mName), value);
        const Layout layout(desc.mRedBits, desc.mGreenBits, desc.mBlueBits, desc.mAlphaBits, desc.mKind,
                            desc.mBitsPerPixel);
        std::wsmatch match;
        // The order of the three cases matters. R24X8 also fits the plain pattern, which would
        // call it UNorm instead of Other, and X1_UNORM fits it as a single channel of one bit, so
        // the list and the blocks are tried first. A name that fits none of them stops the test.
        if (listed.contains(name)) {
            EXPECT_EQ(layout, listed.at(name));
        } else if (std::regex_match(name, match, blocks)) {
            // X1 and X4 keep a block of 16 texels in 8 bytes, the others in 16.
            const bool halfSize = match[1] == L"X1" || match[1] == L"X4";
            EXPECT_EQ(layout, Layout(8, 0, 0, 0, BlockCompressed, halfSize ? 4 : 8));
        } else {
            ASSERT_TRUE(std::regex_match(name, match, plain));
            std::map<wchar_t, int> bits;
            int total = 0;
            const std::wregex channel(L"([RGBAX])([0-9]+)");
            const std::wstring channels = match[1];
            for (std::wsregex_iterator it(channels.begin(), channels.end(), channel), end; it != end; ++it) {
                // X counts in the total but in no channel of the layout, and a letter that is
                // absent reads as 0 from the map: B8G8R8X8 gives 8, 8, 8, 0 and 32 bits.
                bits[(*it)[1].str()[0]] = std::stoi((*it)[2].str());
                total += std::stoi((*it)[2].str());
            }
            EXPECT_EQ(layout,
                      Layout(bits[L'R'], bits[L'G'], bits[L'B'], bits[L'A'], kinds.at(match[2]), total));
            ++spelled;
        }
    }
    // Shows that the spelling rule was really applied; the count has to grow with each plain
    // format that is added.
    EXPECT_EQ(spelled, 47);
}

// The numbers of the published DXGI enumeration, which other programs read in a DDS file.
TEST(Formats, DDSFilesNameThePublishedFormatNumbers) {
    // Formats may share a number, as D24S8 and D24X8 share 45 and X2_UNORM and its PREALPHA form
    // share 74, so a number alone does not lead back to one format.
    const std::pair<EFormat, std::uint32_t> published[] = {
        {EFORMAT_R32G32B32A32_FLOAT, 2},
        {EFORMAT_R32G32B32A32_UINT, 3},
        {EFORMAT_R32G32B32A32_SINT, 4},
        {EFORMAT_R32G32B32_FLOAT, 6},
        {EFORMAT_R32G32B32_UINT, 7},
        {EFORMAT_R32G32B32_SINT, 8},
        {EFORMAT_R16G16B16A16_FLOAT, 10},
        {EFORMAT_R16G16B16A16_UNORM, 11},
        {EFORMAT_R16G16B16A16_UINT, 12},
        {EFORMAT_R16G16B16A16_SNORM, 13},
        {EFORMAT_R16G16B16A16_SINT, 14},
        {EFORMAT_R32G32_FLOAT, 16},
        {EFORMAT_R32G32_UINT, 17},
        {EFORMAT_R32G32_SINT, 18},
        {EFORMAT_D32_FLOAT_S8, 20},
        {EFORMAT_R32_FLOAT_X8, 21},
        {EFORMAT_R10G10B10A2_UNORM, 24},
        {EFORMAT_R10G10B10A2_UINT, 25},
        {EFORMAT_R8G8B8A8_UNORM, 28},
        {EFORMAT_R8G8B8A8_UINT, 30},
        {EFORMAT_R8G8B8A8_SNORM, 31},
        {EFORMAT_R8G8B8A8_SINT, 32},
        {EFORMAT_R16G16_FLOAT, 34},
        {EFORMAT_R16G16_UNORM, 35},
        {EFORMAT_R16G16_UINT, 36},
        {EFORMAT_R16G16_SNORM, 37},
        {EFORMAT_R16G16_SINT, 38},
        {EFORMAT_D32_FLOAT, 40},
        {EFORMAT_R32_FLOAT, 41},
        {EFORMAT_R32_UINT, 42},
        {EFORMAT_R32_SINT, 43},
        {EFORMAT_D24S8, 45},
        {EFORMAT_D24X8, 45},
        {EFORMAT_R24G8, 46},
        {EFORMAT_R24X8, 46},
        {EFORMAT_R8G8_UNORM, 49},
        {EFORMAT_R8G8_UINT, 50},
        {EFORMAT_R8G8_SNORM, 51},
        {EFORMAT_R8G8_SINT, 52},
        {EFORMAT_R16_FLOAT, 54},
        {EFORMAT_R16_UNORM, 56},
        {EFORMAT_R16_UINT, 57},
        {EFORMAT_R16_SNORM, 58},
        {EFORMAT_R16_SINT, 59},
        {EFORMAT_R8_UNORM, 61},
        {EFORMAT_R8_UINT, 62},
        {EFORMAT_R8_SNORM, 63},
        {EFORMAT_R8_SINT, 64},
        {EFORMAT_A8, 65},
        {EFORMAT_R1_UNORM, 66},
        {EFORMAT_R9G9B9E5_FLOAT, 67},
        {EFORMAT_X1_UNORM, 71},
        {EFORMAT_X1_UNORM_SRGB, 72},
        {EFORMAT_X2_UNORM, 74},
        {EFORMAT_X2_UNORM_PREALPHA, 74},
        {EFORMAT_X2_UNORM_SRGB, 75},
        {EFORMAT_X3_UNORM, 77},
        {EFORMAT_X3_UNORM_PREALPHA, 77},
        {EFORMAT_X3_UNORM_SRGB, 78},
        {EFORMAT_X4_UNORM, 80},
        {EFORMAT_X4_SNORM, 81},
        {EFORMAT_X5_UNORM, 83},
        {EFORMAT_X5_SNORM, 84},
        {EFORMAT_B5G6R5, 85},
        {EFORMAT_B5G5R5A1, 86},
        {EFORMAT_B8G8R8A8, 87},
        {EFORMAT_B8G8R8X8, 88},
    };
    for (const auto& [format, number] : published) {
        EXPECT_EQ(DDSWriter::VyrFormatToDXGIFormat(format), number) << format;
    }
    EXPECT_EQ(DDSWriter::VyrFormatToDXGIFormat(EFORMAT_L16), 0u) << "none";

    // A classic header where one can name the format, else the extended one.
    const std::tuple<EFormat, ImgFormat, bool> headers[] = {
        {EFORMAT_X1_UNORM, ImgFormat::DXT1, false},
        {EFORMAT_R8G8B8A8_UNORM, ImgFormat::A8B8G8R8, false},
        {EFORMAT_R32_UINT, ImgFormat::DX10, true}};
    for (const auto& [format, code, extended] : headers) {
        // The flag starts out as the wrong answer, so the check passes only if the call writes it
        // in both cases.
        bool needsExtension = !extended;
        EXPECT_EQ(DDSWriter::VyrFormatToDDSFormat(format, needsExtension), code) << format;
        EXPECT_EQ(needsExtension, extended) << format;
    }
}

// Imath's exact conversion back to float is the reference: every float up to the next half gives that half.
TEST(Formats, HalvesAreTruncated) {
    // Runs over the finite halves but the last, 0x7BFF, which is 65504. The pattern after it is
    // infinity, and the largest float below that does not give 0x7BFF. The border is checked after
    // the loop: 65505 becomes infinity and is not cut back to 65504.
    for (std::uint16_t bits = 0; bits < 0x7BFF; ++bits) {
        const float justBelowNext = std::nextafter(imath_half_to_float(bits + 1), 0.0f);
        // The negated value must differ in the sign bit alone, so bits of 0 give 0x8000. For
        // 0x3C00, which is 1.0, the second check takes the last float before 1.0009765625 and
        // still expects 0x3C00, where rounding to nearest would give 0x3C01.
        ASSERT_EQ(Formats::Float32ToFloat16(-imath_half_to_float(bits)), 0x8000 | bits);
        ASSERT_EQ(Formats::Float32ToFloat16(justBelowNext), bits);
    }
    EXPECT_EQ(Formats::Float32ToFloat16(65504.0f), 0x7BFF);
    EXPECT_EQ(Formats::Float32ToFloat16(65505.0f), 0x7C00);
    EXPECT_EQ(Formats::Float32ToFloat16(std::numeric_limits<float>::signaling_NaN()) & 0x7E00, 0x7E00);
    // Every NaN stays one, quiet, with the top of its payload; the infinities stay infinite.
    const std::pair<std::uint32_t, std::uint16_t> specials[] = {{0x7F800001, 0x7E00}, {0xFF800001, 0xFE00},
                                                                {0x7FC00000, 0x7E00}, {0x7F802000, 0x7E01},
                                                                {0x7F800000, 0x7C00}, {0xFF800000, 0xFC00}};
    for (const auto& [single, half] : specials) {
        // The payload moves down by 13 bits: 0x7F802000 has bit 13 set, which becomes bit 0, and
        // with the quiet bit 0x200 that makes 0x7E01. In 0x7F800001 the shift drops the whole
        // payload, and the quiet bit alone keeps it from turning into infinity.
        EXPECT_EQ(Formats::Float32ToFloat16(std::bit_cast<float>(single)), half) << std::hex << single;
    }
}

TEST(Formats, PackPixels) {
    const vec4<float> color(1.5f, 0.5f, -0.1f, 0.001f), other(0.25f, 1, 0.75f, 0.7f);
    // The bytes are in little endian order. UNORM channels are clamped to 0 and 1, scaled and cut
    // off, not rounded: 0.5 * 255 = 127.5 gives 127. In B5G5R5A1 the first color gives 31 << 10 |
    // 15 << 5, which is 0x7DE0, and its one alpha bit is set by an alpha of only 0.001, so 0xFDE0
    // is stored as E0, FD. Float channels are not clamped: 1.5 stays 1.5, the half 0x3E00.
    const struct {
        EFormat format;
        vec4<float> color;
        Bytes expected;
    } cases[] = {
        {EFORMAT_A8, color, {0}},
        {EFORMAT_L16, color, {0xFF, 0xFF}},
        {EFORMAT_B5G5R5A1, color, {0xE0, 0xFD}},
        {EFORMAT_B5G5R5A1, other, {0xF7, 0x9F}},
        {EFORMAT_B5G6R5, color, {0xE0, 0xFB}},
        {EFORMAT_B5G6R5, other, {0xF7, 0x3F}},
        {EFORMAT_R16G16_FLOAT, color, {0x00, 0x3E, 0x00, 0x38}},
        {EFORMAT_R8G8B8A8_UNORM, color, {255, 127, 0, 0}},
        {EFORMAT_R8G8B8A8_UNORM, other, {63, 255, 191, 178}},
        {EFORMAT_B8G8R8X8, color, {0, 127, 255, 0}},
        {EFORMAT_R10G10B10A2_UNORM, color, {0xFF, 0xFF, 0x07, 0x00}},
        {EFORMAT_R10G10B10A2_UNORM, other, {0xFF, 0xFC, 0xFF, 0xAF}},
        {EFORMAT_R32G32_FLOAT, color, {0, 0, 0xC0, 0x3F, 0, 0, 0, 0x3F}},
        {EFORMAT_R8_UNORM, other, {63}},
        {EFORMAT_R16_UNORM, other, {0xFF, 0x3F}},
        {EFORMAT_R16_FLOAT, other, {0x00, 0x34}},
        {EFORMAT_R32_FLOAT, other, {0, 0, 0x80, 0x3E}},
        {EFORMAT_R16G16_UNORM, other, {0xFF, 0x3F, 0xFF, 0xFF}},
        {EFORMAT_B8G8R8A8, other, {191, 255, 63, 178}},
        {EFORMAT_R16G16B16A16_FLOAT, other, {0x00, 0x34, 0x00, 0x3C, 0x00, 0x3A, 0x99, 0x39}},
        {EFORMAT_R16G16B16A16_UNORM, other, {0xFF, 0x3F, 0xFF, 0xFF, 0xFF, 0xBF, 0x32, 0xB3}},
        {EFORMAT_R32G32B32A32_FLOAT,
         other,
         {0, 0, 0x80, 0x3E, 0, 0, 0x80, 0x3F, 0, 0, 0x40, 0x3F, 0x33, 0x33, 0x33, 0x3F}},
    };
    for (const auto& [format, from, expected] : cases) {
        Bytes pixel(expected.size(), 0xAA);
        auto* destination = reinterpret_cast<char*>(pixel.data());
        // A buffer that is one byte short is refused, and one that fits exactly is enough. The
        // fill of 0xAA helps a byte that was never written to show up in the comparison.
        EXPECT_FALSE(Formats::FloatToFormat(from, format, destination, pixel.size() - 1));
        EXPECT_TRUE(Formats::FloatToFormat(from, format, destination, pixel.size()));
        EXPECT_EQ(pixel, expected) << format << ", alpha " << from.w;
    }

    MessageLog log;
    char untouched = 7;
    EXPECT_FALSE(Formats::FloatToFormat(color, EFORMAT_R8_SNORM, &untouched, 1));
    EXPECT_EQ(untouched, 7);
    EXPECT_THAT(log.Take(), ElementsAre("Currently not supported"));

    // 2^32 - 1 has no exact float and would round up to 2^32, which does not fit the result, so
    // the full 32 bits are an edge case. A width of 33 and a NaN both give 0.
    EXPECT_EQ(Formats::FloatToUInt(1.0f, 32), 0xFFFFFFFFu);
    EXPECT_EQ(Formats::FloatToUInt(0.5f, 33), 0u);
    EXPECT_EQ(Formats::FloatToUInt(std::nanf(""), 8), 0u);
}

// A run is packed pixel by pixel at its stride; the bytes between pixels are left alone.
TEST(Formats, ARunPacksLikeEachOfItsPixels) {
    const vec4<float> colors[] = {
        {1.5f, 0.5f, -0.1f, 0.001f}, {0.2f, 0.7f, 0.99f, 1}, {-3, 0.25f, 0.5f, 0.75f}};
    for (int f = 0; f < NUM_OF_FORMATS; ++f) {
        const auto format = static_cast<EFormat>(f);
        if (!Formats::CanPackFormat(format)) {
            continue;
        }
        SCOPED_TRACE(format);
        // One byte of gap follows each pixel. Both buffers start as 0xAA, and run is copied before
        // any pixel is packed, so a write into the gap by the run alone makes the two differ.
        const unsigned stride = Formats::BytesPerPixel(format) + 1;
        Bytes expected(std::size(colors) * stride, 0xAA), run = expected;
        for (std::size_t i = 0; i < std::size(colors); ++i) {
            ASSERT_TRUE(Formats::FloatToFormat(colors[i], format,
                                               reinterpret_cast<char*>(&expected[i * stride]), stride));
        }
        EXPECT_TRUE(Formats::FloatToFormat(colors, format, reinterpret_cast<char*>(run.data()), stride));
        EXPECT_EQ(run, expected);

        const Bytes before = run;
        // stride - 2 is one byte less than the pixel takes. The run is refused as a whole, with no
        // pixel written.
        EXPECT_FALSE(Formats::FloatToFormat(colors, format, reinterpret_cast<char*>(run.data()), stride - 2));
        EXPECT_EQ(run, before);
    }

    MessageLog log;
    char untouched[4] = {7, 7, 7, 7};
    EXPECT_FALSE(Formats::FloatToFormat(colors, EFORMAT_R8_SNORM, untouched, 1));
    EXPECT_THAT(untouched, testing::Each(7));
    EXPECT_THAT(log.Take(), ElementsAre("Currently not supported"));
}

TEST(Formats, DecodeSRGB) {
    // 0.04045 is the last value on the straight part of the curve, c / 12.92, while 0.5 is on the
    // power part: ((0.5 + 0.055) / 1.055)^2.4 is about 0.214. Alpha is not encoded and passes
    // unchanged.
    const vec4<double> linear = SRGBToLinear(vec4<double>(0.04045, 0.5, 1.0, 0.5));
    EXPECT_DOUBLE_EQ(linear.x, 0.04045 / 12.92);
    EXPECT_NEAR(linear.y, 0.214041, 1e-6);
    EXPECT_DOUBLE_EQ(linear.z, 1.0);
    EXPECT_EQ(linear.w, 0.5);

    const auto decoded = [](float c) {
        return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    };
    const vec4<float> single = SRGBToLinear(vec4<float>(0.02f, 0.25f, 0.75f, 0.3f));
    const vec3<float> triple = SRGBToLinear(vec3<float>(0.02f, 0.25f, 0.75f));
    // The overloads for one, three and four channels are held to the same formula, with 0.02 on
    // the straight part and the other two values on the power part.
    for (int i = 0; i < 3; ++i) {
        const float c = std::array{0.02f, 0.25f, 0.75f}[i];
        EXPECT_NEAR(single[i], decoded(c), 1e-6f);
        EXPECT_NEAR(triple[i], decoded(c), 1e-6f);
        EXPECT_NEAR(SRGBToLinear(c), decoded(c), 1e-6f);
    }
    EXPECT_EQ(single.w, 0.3f);
}

TEST(Formats, NamesAlphaLayoutsAndDepths) {
    EXPECT_EQ(Formats::FormatToString(EFORMAT_D16), Intern(L"EFORMAT_D16"));
    EXPECT_EQ(Formats::FormatToString(static_cast<EFormat>(NUM_OF_FORMATS)), Intern(L"EFORMAT_UNKNOWN"));
    // No target is ever made in EFORMAT_D24, which is no depth format here.
    const std::set<EFormat> stencils = {EFORMAT_D24S8, EFORMAT_D32_FLOAT_S8};
    // R24G8 and R32_FLOAT_X8 count as no depth, though their bits are laid out like those of D24S8
    // and D32_FLOAT_S8. The loop compares both ways, so a depth format that is missing from these
    // sets fails as well.
    const std::set<EFormat> depths = {EFORMAT_D24S8, EFORMAT_D32_FLOAT_S8, EFORMAT_D24X8, EFORMAT_D32_FLOAT,
                                      EFORMAT_D16};
    for (int value = 0; value < NUM_OF_FORMATS; ++value) {
        const auto format = static_cast<EFormat>(value);
        EXPECT_EQ(std::pair(Formats::IsDepthFormat(format), Formats::IsDepthStencilFormat(format)),
                  std::pair(depths.contains(format), stencils.contains(format)))
            << value;
        EXPECT_EQ(Formats::IsAlphaFirstFormat(format), format == EFORMAT_A8B8G8R8) << value;
        EXPECT_EQ(Formats::IsPreMultiplyAlphaFormat(format),
                  format == EFORMAT_X2_UNORM_PREALPHA || format == EFORMAT_X3_UNORM_PREALPHA)
            << value;
    }
}

} // namespace
} // namespace Vyr::Test
