/*
 * Checks that rasters (textures, render targets, depth buffers) keep their contents and
 * orientation through upload, sampling, copying and read-back on the OpenGL device. A typical test
 * uploads known texels, draws a full quad whose pixel shader looks them up through the sampler
 * "State", and compares the picture with one computed on the CPU. Other tests draw into a target
 * first and then sample, copy or map it. Many share one 2 x 2 pattern, whose four different
 * colours reveal a flip, a swapped axis or a wrong level. Rows count from the top in expected
 * images, while drawn targets are sampled from the bottom up, so lookups into them flip v.
 */
#include "opengl/OpenGLTest.h"
#include "vyr/objects/Text.h"
#include "vyr/objects/UString.h"
#include "vyr/states/DeviceState.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/FormatConvertor.h"
#include "vyr/textures/MappableRaster.h"

#include <cmath>
#include <functional>
#include <random>

namespace Vyr::Test {
namespace {

using namespace Devices;
using Bytes = std::vector<std::uint8_t>;

// Row by row from the top left: red and green above, blue and white below. The average is (0.5,
// 0.5, 0.5, 1), which the mip level tests rely on.
const Image kCorners(2, 2, {kRed, kGreen, kBlue, kWhite});

// Helpers that create a raster from raw bytes, show it through a lookup expression, and give the
// pattern as an expected image or as drawn geometry.
class OpenGLRasters : public OpenGLTest {
protected:
    // `data` holds the texels of the top level, tightly packed in the attribute's format, or is
    // null when the contents are supplied later by a copy.
    AutoPtr<ASimpleTexture> Create(const TextureAttribute& attribute, const void* data) {
        AutoPtr<ASimpleTexture> texture;
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. After a failure the test goes on with whatever `texture` holds, so a caller that
        // dereferences it should check it first.
        EXPECT_EQ(mDevice->Caches().Textures().Acquire(attribute, data, EResizeMethod::Default, texture),
                  ETextureResult::Success);
        return texture;
    }

    /// Fills the picture with `lookup`, which reads the raster through "State".
    Image Sample(IBaseRaster* raster, const std::string& map, std::string_view lookup,
                 std::string_view sampler = "PointClamp") {
        // A new instance for each call, so no texture or sampler is left over from an earlier
        // lookup.
        const auto instance = MakeInstance(PixelEffect(map, lookup));
        SetTexture(instance, "Map", raster);
        SetSampler(instance, "State", sampler);
        return Render([&] { Draw(MakeQuad(), instance); });
    }

    // The picture a point-sampled `image` should give when stretched over the whole target.
    // Integer division picks the texel: with 2 texels on 32 pixels, x = 15 gives 15 * 2 / 32 = 0
    // and x = 16 gives 1.
    Image Magnified(const Image& image) const {
        return Image(mWidth, mHeight, [&](int x, int y) {
            return image.At(x * image.Width() / mWidth, y * image.Height() / mHeight);
        });
    }

    // Draws the pattern of kCorners as four quads, each at its own depth: 0.125, 0.25, 0.375 and
    // 0.5. The depth copy test depends on these values. The integer arithmetic picks column and
    // row: corner 3 has left = 3 % 2 - 1 = 0 and top = 1 - 3 / 2 = 0, the bottom right quarter.
    void DrawCorners() {
        for (int corner = 0; corner < 4; ++corner) {
            const float left = corner % 2 - 1;
            const float top = 1 - corner / 2;
            DrawFlat(MakeQuad(left, top - 1, left + 1, top, 0.125f * (corner + 1)),
                     kCorners.Pixels()[corner]);
        }
    }
};

// Models each address mode as a function from any texel index to a colour, then derives the point
// and linear pictures from it. The lookups run from -2 to 2, so they leave the texture on both
// sides by more than one repetition.
TEST_F(OpenGLRasters, SamplersFilterAndWrapAsTheirNamesSay) {
    constexpr int kTexels = 4;
    const Image row(kTexels, 1, {kRed, kGreen, kBlue, kYellow});
    const auto texture = MakeTexture(row);
    // The same four texels laid along y and, below, along z, so that one expected picture serves
    // all three axes.
    const auto column = MakeTexture(Image(1, kTexels, row.Pixels()));
    const auto volume =
        Create({.depth = kTexels, .format = EFORMAT_R32G32B32A32_FLOAT, .type = ETextureType::Volume},
               row.Pixels().data());
    const std::tuple<IBaseRaster*, std::string, std::string_view> across[] = {
        {column, MapOf("2D"), "texture(State, vec2(0.5, uv.x * 4 - 2))"},
        {volume, MapOf("3D"), "texture(State, vec3(0.5, 0.5, uv.x * 4 - 2))"}};
    // The remainder in C++ takes the sign of the dividend: -1 % 4 is -1, and adding n before the
    // second remainder makes it 3.
    const auto modulo = [](int i, int n) { return (i % n + n) % n; };
    const auto clamped = [&](int i) { return row.At(std::clamp(i, 0, kTexels - 1), 0); };
    // Reflects once around zero and clamps beyond that: -1 gives 0, -4 gives 3, and -5 gives 4,
    // which is clamped to 3.
    const auto mirroredOnce = [&](int i) { return clamped(i < 0 ? -1 - i : i); };
    // `border` is captured by value because the returned function outlives this parameter; `row`
    // lives as long as the test and may be held by reference.
    const auto bordered = [&](Color border) {
        return [&, border](int i) { return i >= 0 && i < kTexels ? row.At(i, 0) : border; };
    };
    // Mirror repeats every 2 * kTexels indices, and the smaller of the index and its reflection is
    // the texel: 5 gives min(5, 2) = 2, and -1 gives min(7, 0) = 0.
    const std::pair<std::string, std::function<Color(int)>> addressing[] = {
        {"Wrap", [&](int i) { return row.At(modulo(i, kTexels), 0); }},
        {"Clamp", clamped},
        {"Border", bordered(kClear)},
        {"BorderWhite", bordered(kWhite)},
        {"Mirror",
         [&](int i) { return clamped(std::min(modulo(i, 2 * kTexels), modulo(-1 - i, 2 * kTexels))); }},
        {"MirrorOnce", mirroredOnce},
        {"MirrorOnceEdge", mirroredOnce}};

    for (const auto& entry : addressing) {
        for (const std::string filter : {"Point", "Linear", "Anisotropic"}) {
            const Image expected(mWidth, mHeight, [&](int x, int) {
                // The lookup coordinate at the pixel's centre, in texels. On 32 pixels it starts
                // at (0.5 / 32 * 4 - 2) * 4 = -7.75 and grows by 0.5 per pixel.
                const float u = ((x + 0.5f) / mWidth * 4 - 2) * kTexels;
                if (filter == "Point") {
                    return entry.second(static_cast<int>(std::floor(u)));
                }
                // Texel centres lie at half units, so the two neighbours are found after
                // subtracting 0.5: -7.75 gives left = -9 and weight = 0.75. Each neighbour goes
                // through the address mode on its own, so a border colour blends into the edge.
                const float left = std::floor(u - 0.5f);
                const float weight = u - 0.5f - left;
                return entry.second(left) * (1 - weight) + entry.second(left + 1) * weight;
            });
            EXPECT_THAT(
                Sample(texture, MapOf("2D"), "texture(State, vec2(uv.x * 4 - 2, 0.5))", filter + entry.first),
                SamePixels(expected, 2 * kOneStep))
                << filter + entry.first;
            // The other coordinates have modes of their own: those that stay inside have another one.
            for (const auto& [raster, map, lookup] : across) {
                const auto instance = MakeInstance(PixelEffect(map, lookup));
                SetTexture(instance, "Map", raster);
                // The named state is assigned to a new object, so the changes below are made there
                // and not on the state that was acquired.
                const AutoPtr<ASamplerState> sampler = new ASamplerState(mDevice);
                *sampler = *AcquireSamplerState(mDevice, Intern(ToWide(filter + entry.first)));
                // Must differ from the mode under test, or a driver call that applies the mode of
                // U to another axis would go unnoticed. The change itself cannot alter the
                // picture: at 0.5 on an axis of one texel, the lookup hits the centre and the
                // neighbour has no weight.
                const ETextureAddress other = sampler->AddressU() == ETextureAddress::Clamp
                                                  ? ETextureAddress::Wrap
                                                  : ETextureAddress::Clamp;
                sampler->AddressU(other);
                // In the volume the axis under test is W, so V stays inside as well. In the column
                // V is the axis under test and must keep its mode.
                if (raster == volume) {
                    sampler->AddressV(other);
                }
                instance->Values().AsSampler(IndexOf(instance, "State"), sampler);
                EXPECT_THAT(Render([&] { Draw(MakeQuad(), instance); }), SamePixels(expected, 2 * kOneStep))
                    << filter + entry.first << " " << lookup;
            }
        }
    }
}

/// Random texels of a 8 x 8 image that mean the same after any faithful round trip: no NaN, no second
/// encoding of -1, depth within 0..1, padding as OpenGL returns it.
Bytes TexelsFor(EFormat format) {
    const FormatDesc& desc = AFormatConvertor::GetFormatDesc(format);
    // Multiplying before dividing by 8 keeps formats of less than a byte per texel right: 1 bit
    // gives 8 * 8 * 1 / 8 = 8 bytes.
    Bytes bytes(8 * 8 * desc.mBitsPerPixel / 8);
    // Seeded with the format, so a failure repeats with the same bytes on every run.
    std::mt19937 random(format);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Bytes stay within 0x08 to 0x37. The sign bit is therefore never set, and a 32-bit float
        // with such a top byte is positive and far below 1, so it can serve as depth and is never
        // a NaN.
        bytes[i] = static_cast<std::uint8_t>(0x08 + random() % 0x30);
        if ((format == EFORMAT_B8G8R8X8 || format == EFORMAT_R8G8B8X8) && i % 4 == 3) {
            bytes[i] = 0xFF;
        }
        // Of the 8 bytes per texel, 0 to 3 are the float, 4 is the stencil and 5 to 7 are padding.
        if ((format == EFORMAT_D32_FLOAT_S8 || format == EFORMAT_R32_FLOAT_X8) && i % 8 > 4) {
            bytes[i] = 0;
        }
    }
    return bytes;
}

// Walks the enumeration by value, so a format added between the two ends is tested without a
// change here, provided that TexelsFor makes bytes that survive for it.
TEST_F(OpenGLRasters, EverySupportedFormatSurvivesUploadAndReadBack) {
    std::vector<EFormat> missing;
    for (EFormat format = EFORMAT_D24S8; format < EFORMAT_DONTCARE;
         format = static_cast<EFormat>(format + 1)) {
        SCOPED_TRACE(ToUtf8(AFormatConvertor::FormatToString(format)->View()));
        if (!mDevice->Caps()->SupportsFormat(format, ERasterUsage::Texture)) {
            missing.push_back(format);
            continue;
        }
        const Bytes texels = TexelsFor(format);
        const auto texture = Create({.width = 8, .height = 8, .format = format}, texels.data());
        ASSERT_TRUE(texture);
        const AutoPtr<AMappableRaster> surface = texture->FaceRaster(0);
        // Declared after `surface`, so the mapping ends before the raster it refers to is
        // released.
        const MappedRaster mapped(*surface, EAccessFlags::Read);
        ASSERT_TRUE(mapped);
        const auto* const first = reinterpret_cast<const std::uint8_t*>(mapped.Row(0));
        // Compares all rows in one run from the start of row 0, so it also requires that the
        // mapped rows follow each other without gaps.
        EXPECT_EQ(Bytes(first, first + texels.size()), texels);
    }
    // ElementsAre checks content and order, so the test also fails when one of these becomes
    // supported or another format is lost.
    EXPECT_THAT(missing, testing::ElementsAre(EFORMAT_R1_UNORM, EFORMAT_D24));
}

TEST_F(OpenGLRasters, ChannelsReachTheShaderInTheirPlaces) {
    // Bytes are in memory order, and packed formats are little endian. B8G8R8A8 with {0, 51, 255,
    // 102} has blue 0, green 51 / 255 = 0.2, red 1 and alpha 0.4; B5G6R5 with {0x00, 0xF8} is
    // 0xF800, whose top five bits are red. Formats without alpha must read as 1 there, whatever
    // the padding byte holds.
    const std::tuple<EFormat, Bytes, Color> cases[] = {
        {EFORMAT_B8G8R8A8, {0, 51, 255, 102}, {1, 0.2f, 0, 0.4f}},
        {EFORMAT_B8G8R8X8, {0, 51, 255, 0}, {1, 0.2f, 0, 1}},
        {EFORMAT_A8B8G8R8, {102, 0, 51, 255}, {1, 0.2f, 0, 0.4f}},
        {EFORMAT_R8G8B8, {255, 51, 0}, {1, 0.2f, 0, 1}},
        {EFORMAT_A8, {51}, {0, 0, 0, 0.2f}},
        {EFORMAT_L8, {51}, {0.2f, 0.2f, 0.2f, 1}},
        {EFORMAT_B5G6R5, {0x00, 0xF8}, kRed},
        {EFORMAT_B5G5R5A1, {0x1F, 0x80}, kBlue},
        {EFORMAT_R10G10B10A2_UNORM, {0xFF, 0x03, 0x00, 0xC0}, kRed},
        {EFORMAT_R24G8, {0, 0, 0x80, 0xFF}, {0.5f, 0, 0, 1}},
        {EFORMAT_X1_UNORM, {0xE0, 0x07, 0, 0, 0, 0, 0, 0}, kGreen},
    };
    for (const auto& [format, texel, expected] : cases) {
        const auto texture = Create({.format = format}, texel.data());
        EXPECT_THAT(Sample(texture, MapOf("2D"), "texture(State, uv)"), AllPixels(expected)) << format;
    }
}

TEST_F(OpenGLRasters, IntegerTexturesCanBeFetchedThroughAnySampler) {
    // Too large for 16 bits, so a fetch that narrows the value fails the exact comparison in the
    // shader.
    const std::uint32_t texel = 1'000'003;
    const auto texture = Create({.format = EFORMAT_R32_UINT}, &texel);
    const auto map = "uniform texture2D Map; uniform usampler2D State = sampler_state { Texture = <Map>; };";
    // OpenGL treats an integer texture with linear filtering as incomplete, so a linear sampler
    // has to be made harmless for the fetch to work. The comparison gives white when the value is
    // right.
    EXPECT_THAT(Sample(texture, map, "vec4(texelFetch(State, ivec2(0), 0).r == 1000003u)", "LinearWrap"),
                AllPixels(kWhite));
}

TEST_F(OpenGLRasters, SRGBIsDecodedOnRequest) {
    const auto instance = MakeInstance(PixelEffect(MapOf("2D"), "texture(State, uv)"));
    const Color stored(0.2f, 0.6f, 0.8f, 0.6f);
    const auto raster = MakeTexture(Image(1, 1, stored));
    // The raster is the same in both rounds, so decoding has to follow the sampler state. Here
    // that state travels with the TextureInstance instead of being set on "State" directly.
    for (const bool decode : {true, false}) {
        const AutoPtr<ASamplerState> sampler = new ASamplerState(mDevice);
        sampler->LinearizeSRGB(decode);
        const AutoPtr<TextureInstance> texture = new TextureInstance(raster);
        texture->SamplerState(sampler);
        instance->Values().AsTexture(IndexOf(instance, "Map"), texture);
        EXPECT_THAT(Render([&] { Draw(MakeQuad(), instance); }),
                    AllPixels(decode ? SRGBToLinear(stored) : stored));
    }
}

TEST_F(OpenGLRasters, ACubeMapIsSampledByDirection) {
    // Each texel holds its own direction, by the table of faces that the texture fill uses.
    std::vector<Color> texels;
    for (int face = 0; face < 6; ++face) {
        for (const auto& [u, v] : {std::pair(-0.5f, 0.5f), {0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}}) {
            // For the first texel of face 0, u = -0.5 and v = 0.5 give the direction (1, 0.5,
            // 0.5), which the shader's * 0.5 + 0.5 turns into (1, 0.75, 0.75). The float format is
            // needed because directions have negative parts.
            const vec3<float> directions[] = {{1, v, -u}, {-1, v, u}, {u, 1, -v},
                                              {u, -1, v}, {u, v, 1},  {-u, v, -1}};
            texels.emplace_back(directions[face], 1);
        }
    }
    const auto instance = MakeInstance(PixelEffect(MapOf("Cube") + "uniform vec4 Direction;",
                                                   "textureCube(State, Direction.xyz) * 0.5 + 0.5"));
    SetTexture(
        instance, "Map",
        Create({.width = 2, .height = 2, .format = EFORMAT_R32G32B32A32_FLOAT, .type = ETextureType::Cube},
               texels.data()));
    SetSampler(instance, "State", "PointClamp");
    for (const Color& direction : texels) {
        Set(instance, "Direction", direction);
        // The direction is a uniform, so the picture has one colour and a single pixel is enough.
        EXPECT_THAT(Render([&] { Draw(MakeQuad(), instance); }).At(5, 5),
                    IsColor((direction + kWhite) * 0.5f));
    }
}

TEST_F(OpenGLRasters, EveryTextureTypeIsAddressedFromItsFirstTexel) {
    using enum ETextureType;
    constexpr EFormat kFloats = EFORMAT_R32G32B32A32_FLOAT;
    // Each case spreads the same four texels over other dimensions and must give the same picture.
    // In the 1D case the bottom left quarter reads texel 0 + 2 * 1 = 2, blue. Array layers are not
    // normalised and are rounded to the nearest, hence the floor: it yields exactly 0 or 1.
    const std::tuple<TextureAttribute, std::string, std::string_view> cases[] = {
        {{.width = 4, .format = kFloats, .type = Texture1D},
         MapOf("1D"),
         "texelFetch(State, int(uv.x * 2) + 2 * int(uv.y * 2), 0)"},
        {{.width = 2, .height = 2, .format = kFloats}, MapOf("2D"), "texture2D(State, uv)"},
        {{.width = 2, .height = 2, .format = kFloats}, MapOf("2D", "2DArray"), "texture(State, vec3(uv, 0))"},
        {{.width = 2, .format = kFloats, .arraySize = 2, .type = Texture2DArray},
         MapOf("2D", "2DArray"),
         "texture(State, vec3(uv.x, 0, floor(uv.y * 2)))"},
        {{.height = 2, .depth = 2, .format = kFloats, .type = Volume},
         MapOf("3D"),
         "texture3D(State, vec3(0, uv))"},
    };
    for (const auto& [attribute, map, lookup] : cases) {
        EXPECT_THAT(Sample(Create(attribute, kCorners.Pixels().data()), map, lookup),
                    SamePixels(Magnified(kCorners)))
            << lookup;
    }
}

TEST_F(OpenGLRasters, LowerLevelsAverageTheTopOne) {
    // The data holds the four texels of the top level; the 1 x 1 level below has to be generated
    // from them.
    const auto texture = Create({.width = 2,
                                 .height = 2,
                                 .format = EFORMAT_R32G32B32A32_FLOAT,
                                 .mipLevels = TextureAttribute::kFullMipChain},
                                kCorners.Pixels().data());
    EXPECT_THAT(Sample(texture, MapOf("2D"), "texture2DLod(State, uv, 1)"), AllPixels({0.5f, 0.5f, 0.5f, 1}));
}

TEST_F(OpenGLRasters, ASamplersLevelLimitsAndBiasPickTheLevel) {
    const auto texture = Create({.width = 2,
                                 .height = 2,
                                 .format = EFORMAT_R32G32B32A32_FLOAT,
                                 .mipLevels = TextureAttribute::kFullMipChain},
                                kCorners.Pixels().data());
    const Image average(mWidth, mHeight, Color(0.5f, 0.5f, 0.5f, 1));
    // Magnified sixteen times, the picture reads the top level unless the sampler says otherwise.
    const std::pair<std::function<void(ASamplerState&)>, Image> cases[] = {
        {[](ASamplerState&) {}, Magnified(kCorners)},
        {[](ASamplerState& state) { state.LODBias(8); }, average},
        {[](ASamplerState& state) { state.MinLOD(1); }, average},
        {[](ASamplerState& state) {
             // Without a sampler setting the level is log2(2 / 32) = -4. The bias lifts it to 4,
             // which ends at the last level, 1, in the second case; here MaxLOD brings it back to
             // 0, because limits apply after the bias.
             state.LODBias(8);
             state.MaxLOD(0);
         },
         Magnified(kCorners)},
    };
    const auto instance = MakeInstance(PixelEffect(MapOf("2D"), "texture(State, uv)"));
    SetTexture(instance, "Map", texture);
    for (int i = 0; const auto& [configure, expected] : cases) {
        const AutoPtr<ASamplerState> sampler = new ASamplerState(mDevice);
        sampler->Filters(ETextureFilter::Point);
        configure(*sampler);
        instance->Values().AsSampler(IndexOf(instance, "State"), sampler);
        EXPECT_THAT(Render([&] { Draw(MakeQuad(), instance); }), SamePixels(expected, kOneStep)) << i++;
    }
}

// Read-back turns the rows so that the top one comes first, but the shader sees OpenGL's own
// order, with v = 0 at the bottom, and has to flip it.
TEST_F(OpenGLRasters, ATargetIsSampledUpwardsAndCopiedTopRowFirst) {
    const auto target = MakeTarget(EFORMAT_R8G8B8A8_UNORM);
    RenderInto({target}, nullptr, [&] { DrawCorners(); });
    EXPECT_THAT(ReadBack(target), SamePixels(Magnified(kCorners)));
    EXPECT_THAT(Sample(target, MapOf("2D"), "texture(State, vec2(uv.x, 1 - uv.y))"),
                SamePixels(Magnified(kCorners)));
}

TEST_F(OpenGLRasters, RegionsCountFromTheTopLeftOfBothRasters) {
    // Every texel has its own colour, so a shift by one texel or a flipped row shows up.
    const Image pattern(8, 8, [](int x, int y) { return Color(x / 8.0f, y / 8.0f, 0, 1); });
    const Image expected(8, 8, [&](int x, int y) {
        // The second corner passed to the copy is an exclusive end, not a size: from {1, 2} to {4,
        // 4} is 3 x 2 texels. Placed at {4, 5} they fill x 4 to 6 and y 5 to 6, and (4, 5) comes
        // from (1, 2).
        return x >= 4 && x < 7 && y >= 5 && y < 7 ? pattern.At(x - 3, y - 3) : kBlue;
    });
    // The pattern reaches the target by a copy too, so a fault in CopyRaster would also show here.
    const auto make = [&](bool asTarget, const Image& image) -> AutoPtr<IBaseRaster> {
        const auto texture = MakeTexture(image);
        const auto target = MakeTarget(EFORMAT_R8G8B8A8_UNORM, 1, 8, 8);
        EXPECT_TRUE(mDevice->CopyRaster(texture, target));
        return asTarget ? static_cast<IBaseRaster*>(target) : texture;
    };
    // All four pairings are tried because textures and targets store their rows in opposite order,
    // and the region has to be converted separately for each side.
    for (const bool fromTarget : {false, true}) {
        for (const bool toTarget : {false, true}) {
            const auto destination = make(toTarget, Image(8, 8, kBlue));
            EXPECT_TRUE(mDevice->CopyRasterRegion(make(fromTarget, pattern), 0, {1, 2, 0}, {4, 4, 1},
                                                  destination, 0, {4, 5, 0}));
            EXPECT_THAT(ReadBack(destination), SamePixels(expected)) << fromTarget << toTarget;
        }
    }
    // A copy that cannot be done is reported by returning false, and callers have to check for it.
    EXPECT_FALSE(mDevice->CopyRaster(MakeTexture(pattern), mColorTarget));
    EXPECT_FALSE(
        mDevice->CopyRasterRegion(MakeTexture(pattern), 1, {0, 0, 0}, {1, 1, 1}, mColorTarget, 0, {0, 0, 0}));
}

TEST_F(OpenGLRasters, DepthTravelsThroughItsColorTwinAndBack) {
    constexpr std::pair<EFormat, EFormat> kTwins[] = {{EFORMAT_D24S8, EFORMAT_R24G8},
                                                      {EFORMAT_D24X8, EFORMAT_R24X8},
                                                      {EFORMAT_D32_FLOAT, EFORMAT_R32_FLOAT},
                                                      {EFORMAT_D32_FLOAT_S8, EFORMAT_R32_FLOAT_X8}};
    for (const auto& [depthFormat, twinFormat] : kTwins) {
        const auto drawn = MakeTarget(depthFormat);
        const auto restored = MakeTarget(depthFormat);
        // Created without data: the copy below fills it.
        const auto twin = Create({.width = mWidth, .height = mHeight, .format = twinFormat}, nullptr);
        RenderInto({nullptr}, drawn, [&] { DrawCorners(); });
        ASSERT_TRUE(mDevice->CopyRaster(drawn, twin) && mDevice->CopyRaster(twin, restored));

        const Image picture = Render([&] {
            ATarget* const color = mColorTarget;
            // Swaps in the restored depth while keeping the colour target that Render reads. It
            // must not be cleared before the draw, since its contents are what is being tested.
            mDevice->SetTargets(1, &color, restored);
            Cover(kGreen, 0.3f);
        });
        // Green at depth 0.3 is hidden behind the upper quads at 0.125 and 0.25 and covers the
        // lower ones at 0.375 and 0.5, so rows 16 to 31 turn green.
        EXPECT_THAT(picture, SamePixels(Blank().Fill(0, 16, 32, 32, kGreen))) << depthFormat;
    }
}

TEST_F(OpenGLRasters, MultisampledTargetsResolveWhenCopiedOrSampled) {
    const auto color = MakeTarget(EFORMAT_R8G8B8A8_UNORM, 4);
    const auto depth = MakeTarget(EFORMAT_D24S8, 4);
    // The second colour shows that drawing again leads to a new resolve: a resolved copy kept from
    // the first round would still be red.
    for (const Color& tint : {kRed, kGreen}) {
        RenderInto({color}, depth, [&] {
            UseState("MSAAFillNoCull");
            DrawFlat(MakeQuad(-1, 0, 1.0f / mWidth, 1), tint); // ends in the middle of column 16
        });
        // The quad ends at x = 16.5, so column 16 has half its samples covered and resolves to
        // half the tint.
        const Image expected = Blank().Fill(0, 0, 16, 16, tint).Fill(16, 0, 17, 16, tint * 0.5f);
        EXPECT_THAT(Sample(color, MapOf("2D"), "texture(State, vec2(uv.x, 1 - uv.y))"), SamePixels(expected));
        EXPECT_THAT(ReadBack(color), SamePixels(expected));
    }
    const Image oneSample =
        Sample(color, MapOf("2D", "2DMS"), "texelFetch(State, ivec2(gl_FragCoord.xy), 0)");
    // An unresolved sample is either fully covered or clear, so no half tones may appear. Whether
    // column 16 counts as green depends on where sample 0 lies, hence the lower bound below.
    EXPECT_EQ(oneSample.Count(kGreen) + oneSample.Count(kClear), mWidth * mHeight);
    EXPECT_GE(oneSample.Count(kGreen), 16 * 16);
}

TEST_F(OpenGLRasters, AGeometryStageChoosesTheSliceOfALayeredTarget) {
    const AutoPtr<ATarget> layers = AcquireTarget(mDevice, mWidth, mHeight, EFORMAT_R8G8B8A8_UNORM,
                                                  EMultiSampleType::SampleNone, 0, /*arraySize=*/2);
    // The geometry shader sends each triangle to slice 1. It sets gl_Layer again for every vertex
    // because outputs are undefined after EmitVertex.
    const auto toSecondSlice = MakeInstance(R"(
        attribute vertexInS { vec3 position : POSITION; }
        attribute fragOutS { vec4 ColorOut; }
        GLSLShader VS { void main() { gl_Position = vec4(position, 1); } }
        GLSLShader GS {
            layout(triangles) in;
            layout(triangle_strip, max_vertices = 3) out;
            void main() {
                for (int i = 0; i < 3; ++i) { gl_Position = gl_in[i].gl_Position; gl_Layer = 1; EmitVertex(); }
            }
        }
        GLSLShader PS { void main() { ColorOut = vec4(0, 1, 0, 1); } }
        technique Main { pass P0 {
            VertexShader (in vertexInS, out none) = VS;
            GeometryShader (in none, out none) = GS;
            PixelShader (in none, out fragOutS) = PS;
        } })");
    RenderInto({layers}, nullptr, [&] { Draw(MakeQuad(), toSecondSlice); });
    // The left half of the picture reads slice 0, which must have stayed blank, and the right half
    // reads slice 1.
    EXPECT_THAT(Sample(layers, MapOf("2D", "2DArray"), "texture(State, vec3(uv, floor(uv.x * 2)))"),
                SamePixels(Blank().Fill(16, 0, 32, 32, kGreen)));
    // Beside a flat depth target, only the first slice can be drawn to.
    RenderInto({layers}, mDepthTarget, [&] { Cover(kRed); });
    // ReadBack returns the first slice, so red here means that the draw went to slice 0.
    EXPECT_THAT(ReadBack(layers), AllPixels(kRed));
}

TEST_F(OpenGLRasters, PagedRastersComeBackWhenTheyAreUsed) {
    constexpr float kHighestPressure = 1;
    const auto texture = MakeTexture(kCorners);
    const auto target = MakeTarget(EFORMAT_R8G8B8A8_UNORM);
    target->IsPagingEnabled(true);
    RenderInto({target}, nullptr, [&] { DrawCorners(); });
    const auto instance = MakeInstance(PixelEffect(MapOf("2D"), "texelFetch(State, ivec2(uv * 2), 0)"));
    SetTexture(instance, "Map", texture);
    // Uses the texture once before it is paged out, with the same instance that has to find it
    // again later.
    Render([&] { Draw(MakeQuad(), instance); });

    for (IBaseRaster* const raster : std::initializer_list<IBaseRaster*>{texture, target}) {
        raster->DisposeOld(Sys::FrameStamp(), 0, 0, kHighestPressure);
        // Proves that the device memory is gone; otherwise the comparisons below would pass
        // without anything being restored.
        ASSERT_EQ(raster->SizeInMemory(EMemoryScope::Device), 0u);
    }
    // Nothing is bound anew, so drawing alone has to bring the texture back, and reading back has
    // to do the same for the target.
    EXPECT_THAT(Render([&] { Draw(MakeQuad(), instance); }), SamePixels(Magnified(kCorners)));
    EXPECT_THAT(ReadBack(target), SamePixels(Magnified(kCorners)));
}

} // namespace
} // namespace Vyr::Test
