// Each feature of the solid effect's GLSL text, against pixels that are computed here.

#include "support/PictureTest.h"
#include "support/StockEffects.h"
#include "vyr/buffers/IndexBuffer.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/objects/math/Plane.h"
#include "vyr/states/StateSetter.h"
#include "vyr/system/caches/BufferCache.h"
#include "vyr/system/caches/CacheAccess.h"

#include <bit>

namespace Vyr::Test {
namespace {

using namespace Devices;
using Source = SolidEffect::ColorSource;
using Usage = EVertexFieldUsage;
using enum EVertexFieldType;

// The view is 2 units wide, so a unit is 16 pixels, and a position x falls on pixel (x + 1) * 16:
// -0.5 on 8 and 0.5 on 24. The rectangles below are worked out this way.
constexpr int kSize = 32;

// Draws with the solid effect on the OpenGL device and compares with pixels computed on the CPU.
// Tests change `mSolid` and the context first and then draw; settings stay until they are changed
// back.
class SolidPicture : public PictureTest {
protected:
    /// Fills the picture; its corners are top left, top right, bottom left and bottom right.
    AutoPtr<SimpleMesh> QuadWith(std::vector<Channel> channels, float z = 0.5f) {
        // The list is the function's own copy, so adding the positions leaves the caller's
        // channels alone. A channel with fewer values than the mesh has corners is repeated, so
        // one value serves the whole quad.
        channels.insert(channels.begin(),
                        {Usage::Position, Float3, {-1, 1, z, 1, 1, z, -1, -1, z, 1, -1, z}});
        return MeshOf(EPrimitiveType::TriangleStrip, channels);
    }

    Image Picture(SimpleMesh* mesh) {
        return Render([&] { Draw(mesh, mSolid); });
    }

    // Point sampling keeps texels from mixing, so expected colours are exact texels. Wrapping
    // matters where a test moves the coordinates beyond 1.
    TextureInstance* NewPointSampled(IBaseRaster* raster) {
        return TextureInstance::CreateFromRaster(*mContext, raster, ETextureFilter::Point,
                                                 ETextureAddress::Wrap);
    }

    /// Takes the centre of each pixel, from -1 to 1 with y up.
    static Image ImageOf(const std::function<Color(float x, float y)>& colorAt) {
        // Pixel 0 has its centre at 1 / 32 - 1 = -0.96875 and pixel 31 at 0.96875. Rows count
        // downwards, hence the changed sign for y.
        return Image(kSize, kSize, [&](int x, int y) {
            return colorAt((2.0f * x + 1) / kSize - 1, 1 - (2.0f * y + 1) / kSize);
        });
    }

    AutoPtr<SolidEffectInstance> mSolid = NewSolid(mDevice);
};

TEST_F(SolidPicture, TheColourComesFromTheParameterOrTheContext) {
    mSolid->Color({0.2f, 0.4f, 0.6f});
    mSolid->Opacity(0.8f);
    mContext->ExtraColorAndAlpha({1, 0.5f, 0, 0.5f});
    // The alpha is the opacity times the context's alpha, 0.8 * 0.5 = 0.4. The context's colour
    // plays no part until the source is ExtraColor.
    EXPECT_THAT(Picture(MakeQuad()), AllPixels({0.2f, 0.4f, 0.6f, 0.4f}));
    mSolid->ColorSource(Source::ExtraColor);
    EXPECT_THAT(Picture(MakeQuad()), AllPixels({1, 0.5f, 0, 0.4f}));
    mSolid->OpacityOverrideable(false);
    // The context's alpha no longer counts, so the opacity 0.8 stands by itself, while the colour
    // still comes from the context.
    EXPECT_THAT(Picture(MakeQuad()), AllPixels({1, 0.5f, 0, 0.8f}));
    EXPECT_EQ(mContext->ExtraColorAndAlpha().w, 0.5f);
}

TEST_F(SolidPicture, VertexColoursAreSaturatedThenInterpolated) {
    mSolid->ColorSource(Source::VertexColors);
    mSolid->Opacity(0.5f);
    // The two colours alternate, one for the left corners and one for the right. Red goes from -3
    // to 4, which saturates to 0 and 1 and gives an even ramp. Interpolating first would put the
    // change into a narrow band, about a seventh of the width.
    const auto ramp = QuadWith({{Usage::Color, Float4, {-3, 1, 0, 0.5f, 4, 0, 0, 0.5f}}});
    EXPECT_THAT(
        Picture(ramp),
        SamePixels(ImageOf([](float x, float) { return Color(0.5f + x / 2, 0.5f - x / 2, 0, 0.5f); })));

    mSolid->VertexColorAlphaFlag(true);
    // The channel holds floats, so the packed bits are passed through unchanged instead of being
    // converted. They read as alpha 0.4, red 0.8, green 0.2 and blue 0; with the opacity of 0.5,
    // the alpha becomes 0.2.
    const auto packed = QuadWith({{Usage::Color, PackedColor, {std::bit_cast<float>(0x66CC3300u)}}});
    EXPECT_THAT(Picture(packed), AllPixels({0.8f, 0.2f, 0, 0.2f}));
}

TEST_F(SolidPicture, ATextureIsMovedTintedInvertedAndBlended) {
    const Image texels(2, 2,
                       {Color(1, 0, 0, 1), Color(0, 1, 0, 0.6f), Color(0, 0, 1, 0.2f), Color(1, 1, 1, 0)});
    const vec3<float> base(0.4f, 0.6f, 0.8f), tint(1, 0.5f, 0.25f);
    const AutoPtr<TextureInstance> texture = NewPointSampled(MakeTexture(texels));
    // Half a texture to the side, with wrapping, swaps the two columns: the left half of the
    // picture shows column 1, as `At(x < 0, y < 0)` expects.
    texture->Transform(Translation({0.5f, 0, 0, 0}));
    texture->Brightness(tint);
    mSolid->Color(base);

    for (int options = 0; options < 8; ++options) {
        // Three bits make the eight combinations of the options, and the number printed on a
        // failure tells which one it was.
        const bool invert = options & 1, decal = options & 2, alpha = options & 4;
        texture->Invert(invert);
        mSolid->Texture(texture);
        mSolid->TextureBlendMode(decal ? SolidEffect::TextureBlendMode::Decal
                                       : SolidEffect::TextureBlendMode::Modulate);
        mSolid->TextureAlphaFlag(alpha);
        const Image expected = ImageOf([&](float x, float y) {
            const Color texel = texels.At(x < 0, y < 0);
            // The brightness is applied before the inversion: a white texel becomes 1, 0.5, 0.25
            // and then 0, 0.5, 0.75. The other order would give black.
            const vec3<float> rgb = invert ? 1.0f - texel.xyz() * tint : texel.xyz() * tint;
            // A decal is weighted by the texel's alpha whether or not the alpha flag is set; the
            // flag decides just what alpha is written. The white texel has alpha 0, so as a decal
            // it leaves the base colour.
            return Color(decal ? Lerp(base, rgb, texel.w) : base * rgb, alpha ? texel.w : 1);
        });
        EXPECT_THAT(Picture(MakeQuad()), SamePixels(expected)) << options;
    }
}

TEST_F(SolidPicture, AnInstanceBringsItsMatrixAndColour) {
    mSolid->InstancedFlag(true);
    mSolid->Color({1, 0.5f, 1});
    // Coordinates 1 to 4 are the rows of the matrix and 5 is the colour. A corner (x, y) goes to
    // (0.5 - y / 4, 0.25 + x / 2), so x spans 0.25 to 0.75, or pixels 20 to 28, and y spans -0.25
    // to 0.75, or rows 4 to 20. The green 0.2 is 0.5 * 0.4.
    const auto quad = QuadWith({{TexCoordUsage(1), Float4, {0, 0.5f, 0, 0}},
                                {TexCoordUsage(2), Float4, {-0.25f, 0, 0, 0}},
                                {TexCoordUsage(3), Float4, {0, 0, 1, 0}},
                                {TexCoordUsage(4), Float4, {0.5f, 0.25f, 0, 1}},
                                {TexCoordUsage(5), Float4, {0.4f, 0.4f, 1, 1}}});
    EXPECT_THAT(Picture(quad), SamePixels(Image(kSize, kSize).Fill(20, 4, 28, 20, {0.4f, 0.2f, 1, 1})));
}

TEST_F(SolidPicture, DepthFollowsThePriorityOrTheDrawOrder) {
    mContext->DepthPriority(1 << 16);
    Picture(MakeQuad());
    // The priority brings the quad nearer by 1 / 16, from 0.5 to 0.4375.
    EXPECT_NEAR(ReadBack(mDepthTarget).At(5, 5).x, 0.5 - 1 / 16.0, 1e-6);

    // Draw order is given in the device's clip space, which starts at -1 here.
    mSolid->UseDrawOrderZ(true);
    // The orders of the context and of the vertices add up, here to 0.7 + 0.9 - 1 = 0.6 in clip
    // space, which is a depth of 0.8. The priority is still set from above, and the result shows
    // that the draw order replaces it.
    mContext->DrawOrderZ(0.7f);
    Picture(QuadWith({{Usage::DrawOrderZ, Float1, {0.9f}}}));
    EXPECT_NEAR(ReadBack(mDepthTarget).At(5, 5).x, 0.5 + 0.5 * (0.7 + 0.9 - 1), 1e-6);
}

TEST_F(SolidPicture, EnabledPlanesClipInWorldSpace) {
    const AutoPtr<XPlaneSet<float>> octagon = new XPlaneSet<float>;
    for (int side = 0; side < 8; ++side) {
        octagon->Add({std::cos(0.3f + 0.785f * side), std::sin(0.3f + 0.785f * side), 0, 0.7f});
    }
    mContext->ClippingPlanes(octagon);
    // 0xFF enables the eight planes, 0x7D leaves out planes 1 and 7, and 0 clips nothing.
    for (const std::uint16_t mask : {0xFF, 0x7D, 0}) {
        octagon->EnabledMask(mask);
        const Image expected = ImageOf([&](float x, float y) {
            for (int side = 0; side < 8; ++side) {
                // The distance is taken at the pixel's own position, without the scale that is
                // drawn with, since the planes lie in world space.
                if (octagon->IsEnabled(side) && octagon->Plane(side).SignedDistance({x, y, 0}) < 0) {
                    return kClear;
                }
            }
            return kWhite;
        });
        EXPECT_THAT(Render([&] {
                        Draw(MakeQuad(), mSolid, Scale({2, 3, 1}));
                    }),
                    SamePixels(expected, kOneStep, 1));
    }
}

TEST_F(SolidPicture, TheAlphaTestKeepsWhatItsComparisonAccepts) {
    // Whether an alpha below, at the tolerance (1e-5) below, at, just above, at the tolerance above, further
    // and beyond the reference passes. Exactly at the tolerance not-equal may go either way.
    const std::pair<ECompare, std::string> cases[] = {
        {ECompare::Never, "-------"},        {ECompare::Less, "x------"},    {ECompare::Equal, "-xxxx--"},
        {ECompare::LessEqual, "xxxxx--"},    {ECompare::Greater, "-----xx"}, {ECompare::NotEqual, "x?--?xx"},
        {ECompare::GreaterEqual, "-xxxxxx"}, {ECompare::Always, "xxxxxxx"}};
    mContext->AlphaTestEnabled(true);
    mContext->AlphaTestReference(0.5f);
    for (const auto& [function, expected] : cases) {
        mContext->AlphaTestFunction(function);
        std::string passed;
        // One alpha for each character of the expected strings, in order. With the tolerance of
        // 1e-5, 0.500001 still counts as equal to the reference, while 0.500015 already counts as
        // greater.
        for (const float alpha : {0.499f, 0.5f - 1e-5f, 0.5f, 0.500001f, 0.5f + 1e-5f, 0.500015f, 0.501f}) {
            mSolid->Opacity(alpha);
            // `passed` grows by one character per alpha, so its length is the index of the current
            // one. Where either result is allowed, the question mark is copied and nothing is
            // drawn.
            passed += expected[passed.size()] == '?'           ? '?'
                      : Picture(MakeQuad()).At(9, 9) == kClear ? '-'
                                                               : 'x';
        }
        EXPECT_EQ(passed, expected);
    }
}

TEST_F(SolidPicture, SpritesKeepTheirSizeAtAnyDistanceAndAreClippedWhole) {
    mProjection = ADevMatrix::ComputePerspectiveProjection({-1, 1, -1, 1, 1, 9}, true).ToMat4();
    const AutoPtr<XPlaneSet<float>> planes = new XPlaneSet<float>;
    // Keeps what has y of at least -0.01. The first point, at y = 0, is kept whole although half
    // of its sprite hangs below the plane; the third, at -0.02, disappears whole although its
    // upper part reaches above.
    planes->Add({0, 1, 0, 0.01f});
    mContext->ClippingPlanes(planes);
    // Dividing by the distance puts the first two points at (-0.5, 0) and (0.5, 0.5), which are
    // pixels (8, 16) and (24, 8). Both sprites are 6 pixels wide, though one point is four times
    // as far away.
    const auto points =
        MeshOf(EPrimitiveType::PointList, {{Usage::Position, Float3, {-1, 0, 2, 4, 4, 8, 0, -0.02f, 2}}});
    const Image picture = Render([&] {
        StateSetter states(mDevice);
        states.PointSize(6);
        states.CommitNewStates();
        Draw(points, mSolid);
    });
    EXPECT_THAT(picture,
                SamePixels(Image(kSize, kSize).Fill(5, 13, 11, 19, kWhite).Fill(21, 5, 27, 11, kWhite)));
}

TEST_F(SolidPicture, AWideLineIsExtrudedAndItsFringeDrawnInTheTransparentPass) {
    // A horizontal line of 16 pixels, whose negative length asks for a fringe of one pixel.
    constexpr float kWeight = 6, kLength = 16;
    // Both ends of the line are given twice, with opposite directions in coordinate 7, so the four
    // corners start on the line itself and the shader has to move them apart.
    const auto quad =
        MeshOf(EPrimitiveType::TriangleStrip,
               {{Usage::Position, Float3, {-0.5f, 0, 0.5f, 0.5f, 0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 0, 0.5f}},
                {TexCoordUsage(6), Float3, {0, 0, -kLength, 0, 1, -kLength, 1, 0, -kLength, 1, 1, -kLength}},
                {TexCoordUsage(7), Float3, {0, 1, 0, 0, 1, 0, 0, -1, 0, 0, -1, 0}}});
    mContext->LineWeight(kWeight);
    mSolid->ExtrusionEnabled(true);
    // From -0.5 to 0.5 is pixels 8 to 24, and the weight of 6 reaches 3 pixels to either side of
    // row 16.
    EXPECT_THAT(Picture(quad), SamePixels(Image(kSize, kSize).Fill(8, 13, 24, 19, kWhite)));
    mContext->LineWeight(0);
    EXPECT_THAT(Picture(quad), SamePixels(Image(kSize, kSize).Fill(8, 15, 24, 17, kWhite)))
        << "a line without a weight is two pixels wide";
    mContext->LineWeight(kWeight);

    mSolid->AntialiasEnabled(true);
    for (const bool fringe : {false, true}) {
        mContext->TransparentPass(fringe);
        const Image expected = ImageOf([&](float x, float y) {
            // The fringe widens the line by one pixel on each side. Row centres 2.5 pixels from
            // the middle have 4 - 2.5 = 1.5, which is full coverage, and those at 3.5 have 0.5.
            const float toSide = kWeight / 2 + 1 - std::abs(y) * kSize / 2;
            // Coverage also falls off along the line: the last pixel's centre, 7.5 pixels from the
            // middle, has 17 / 32, about 0.53, and the one before it more than 1.
            const float toEnd = (kLength + 1) * (0.5f - std::abs(x));
            const float coverage = std::min(toSide, toEnd);
            // The opaque pass takes coverage of 1 and more, the transparent pass what lies between
            // 0 and 1. The two sets neither overlap nor leave a gap, so no pixel is blended twice.
            return coverage > 0 && (coverage < 1) == fringe ? Color(1, 1, 1, std::min(coverage, 1.0f))
                                                            : kClear;
        });
        EXPECT_THAT(Picture(quad), SamePixels(expected));
    }
}

// A line one pixel long, in the middle of pixel column 16, is covered exactly along its middle: the core
// takes those pixels, and the fringe only the half-covered ones beyond its sides.
TEST_F(SolidPicture, AnExactlyCoveredPixelBelongsToTheCoreAlone) {
    // The middle is at (1 / 32 + 1) * 16 = 16.5, the centre of pixel column 16.
    constexpr float kHalf = 0.5f / kSize, kMiddle = 1.0f / kSize;
    const auto quad = MeshOf(EPrimitiveType::TriangleStrip,
                             {{Usage::Position,
                               Float3,
                               {kMiddle - kHalf, 0, 0.5f, kMiddle + kHalf, 0, 0.5f, kMiddle - kHalf, 0, 0.5f,
                                kMiddle + kHalf, 0, 0.5f}},
                              {TexCoordUsage(6), Float3, {0, 0, -1, 0, 1, -1, 1, 0, -1, 1, 1, -1}},
                              {TexCoordUsage(7), Float3, {0, 1, 0, 0, 1, 0, 0, -1, 0, 0, -1, 0}}});
    mContext->LineWeight(6);
    mSolid->ExtrusionEnabled(true);
    mSolid->AntialiasEnabled(true);
    mContext->TransparentPass(false);
    // At the middle of a line of length 1 the coverage is (1 + 1) * 0.5, exactly 1, so this shows
    // which of the two passes includes the limit.
    EXPECT_THAT(Picture(quad), SamePixels(Image(kSize, kSize).Fill(16, 13, 17, 19, kWhite)));
    mContext->TransparentPass(true);
    const Color half(1, 1, 1, 0.5f);
    EXPECT_THAT(Picture(quad),
                SamePixels(Image(kSize, kSize).Fill(16, 12, 17, 13, half).Fill(16, 19, 17, 20, half)));
}

TEST_F(SolidPicture, ALineFadesByItsLengthOnTheScreen) {
    mSolid->LineLengthLODEnabled(true);
    mSolid->LLLODAmount(10);
    // Each corner carries the line's length in its own units. At 16 pixels a unit, 0.125 is 2
    // pixels, and of the amount of 10 that makes an alpha of 0.2; drawn at twice the size it is 4
    // pixels and 0.4.
    const auto quad = QuadWith({{UsageOfSet(Usage::PointSize, 10), Float1, {0.125f}}}, 0);
    const auto alphaAt = [&](const mat4<float>& world) {
        return Render([&] { Draw(quad, mSolid, world); }).At(16, 16).w;
    };

    // A unit is 16 pixels, then 32.
    EXPECT_NEAR(alphaAt(Translation({0, 0, 0.5f, 0})), 0.2, kOneStep);
    EXPECT_NEAR(alphaAt(Multiply(Translation({0, 0, 0.5f, 0}), Scale({2, 2, 1}))), 0.4, kOneStep);
    // At a distance of 2 a pixel is 2 / (2 * 32) = 1 / 32 of a unit, so the length of 0.125 is 4
    // pixels, and the alpha is 0.4 again.
    mProjection = ADevMatrix::ComputePerspectiveProjection({-1, 1, -1, 1, 1, 9}, true).ToMat4();
    EXPECT_NEAR(alphaAt(Translation({0, 0, 2, 0})), 0.4, kOneStep)
        << "in perspective a pixel counts as 2 / (w * width)";
}

TEST_F(SolidPicture, EachTransparencyModeWritesItsTwoTargets) {
    constexpr float kAlpha = 0.5f, kDepth = 0.25f, kClipDepth = 2 * kDepth - 1;
    const vec3<float> rgb(0.2f, 0.4f, 0.8f);
    // The weights fall with the sixth power of the depth: here 0.75 to the sixth is about 0.178,
    // which makes the 16-bit weight 0.5 * 3000 * 0.178, about 267.
    const float nearness = std::pow(1 - kDepth, 6.0f);
    // The first target gets the colour times alpha and weight but the plain alpha; the second gets
    // the alpha times the weight.
    const auto weighted = [&](float weight) {
        return std::pair(Color(rgb * kAlpha * weight, kAlpha), kAlpha * weight);
    };
    const std::pair<EOITMode, std::pair<Color, float>> cases[] = {
        {EOITMode::WeightedAverage, {{rgb * kAlpha, kAlpha}, 1}},
        {EOITMode::WeightedProduct, weighted(kAlpha * 1e20f * nearness)},
        {EOITMode::WeightedProduct16Bit, weighted(kAlpha * 3000 * nearness)},
        {EOITMode::DepthPeelingInit, {{rgb * kAlpha, 1 - kAlpha}, kClipDepth}},
        {EOITMode::DepthPeelingInitSupportLayeredEffect, {{rgb, kAlpha}, kClipDepth}},
        {EOITMode::DepthPeelingPeel, {{rgb * kAlpha, kAlpha}, kClipDepth}},
        {EOITMode::DepthPeelingPeelSupportLayeredEffect, {{rgb, kAlpha}, kClipDepth}}};

    // On the right, an earlier pass has taken this very layer.
    const Image front(2, 1, {Color(kClipDepth - 0.001f), Color(kClipDepth)});
    // Needs a float format, as the comparison turns on steps that a format of 8 or 16 bits could
    // not hold.
    mContext->DepthTexture(NewPointSampled(MakeTexture(front, EFORMAT_R32G32B32A32_FLOAT)));
    const auto first = MakeTarget(EFORMAT_R32G32B32A32_FLOAT),
               second = MakeTarget(EFORMAT_R32G32B32A32_FLOAT);
    mSolid = NewSolid(mDevice, {rgb, kAlpha});
    for (const auto& [mode, expected] : cases) {
        SCOPED_TRACE(ToBits(mode));
        mContext->ActiveGraphicScheme().OITMode(mode);
        RenderInto({first, second}, nullptr, [&] { Draw(QuadWith({}, kDepth), mSolid); });
        // Weighted values reach about 1e18, so the tolerance grows with the expected value; small
        // ones keep an absolute 1e-5.
        const float tolerance = 1e-5f * std::max(expected.second, 1.0f);
        EXPECT_THAT(ReadBack(first).At(3, 3), IsColor(expected.first, tolerance));
        EXPECT_THAT(ReadBack(second).At(3, 3), IsColor(Color(expected.second), tolerance))
            << "in all four channels";
        const bool peels =
            mode == EOITMode::DepthPeelingPeel || mode == EOITMode::DepthPeelingPeelSupportLayeredEffect;
        // Two of the seven modes compare with the depth texture and lose the right half. The
        // others must ignore it and fill the picture.
        EXPECT_EQ(ReadBack(first).Count(kClear), peels ? kSize * kSize / 2 : 0);
    }

    // A peel keeps what lies more than 5e-8 beyond the layer taken before; near a clip depth of 0 the steps
    // of a float are fine enough to show it. The first pass gives the depth as the text computes it.
    mContext->ActiveGraphicScheme().OITMode(EOITMode::DepthPeelingInit);
    RenderInto({first, second}, nullptr, [&] { Draw(QuadWith({}, 0.505f), mSolid); });
    const float depth = ReadBack(second).At(3, 3).x;
    // The texels below are offsets from this one depth, so it has to be the same in the whole
    // picture.
    ASSERT_EQ(ReadBack(second).Count(Color(depth)), kSize * kSize);
    // Four columns of 8 pixels. The quad lies 1.5e-7 and 7.5e-8 beyond the first two, more than
    // the limit of 5e-8, and is kept; 2.5e-8 and 0 are too little.
    const Image taken(4, 1,
                      {Color(depth - 1.5e-7f), Color(depth - 7.5e-8f), Color(depth - 2.5e-8f), Color(depth)});
    mContext->DepthTexture(NewPointSampled(MakeTexture(taken, EFORMAT_R32G32B32A32_FLOAT)));
    mContext->ActiveGraphicScheme().OITMode(EOITMode::DepthPeelingPeel);
    RenderInto({first, second}, nullptr, [&] { Draw(QuadWith({}, 0.505f), mSolid); });
    EXPECT_EQ(ReadBack(first).Count(kClear), kSize * kSize / 2);
    // Half the picture could also be missing in other places. Pixel 12 lies in the second column,
    // the closest one that must still be drawn.
    EXPECT_NE(ReadBack(first).At(12, 3), kClear);

    // Far off, the 16-bit weight stops at its least.
    mContext->ActiveGraphicScheme().OITMode(EOITMode::WeightedProduct16Bit);
    // At a depth of 0.99 the power is 1e-12 and the weight would be about 1.5e-9. The expected
    // value is the alpha times a weight of 0.5 * 1e-4 instead, or 2.5e-5.
    RenderInto({first, second}, nullptr, [&] { Draw(QuadWith({}, 0.99f), mSolid); });
    EXPECT_THAT(ReadBack(second).At(3, 3), IsColor(Color(kAlpha * kAlpha * 1e-4f), 1e-9f));
}

/// Surfaces over the picture's plane whose depth is a polynomial, which the depth buffer shows.
class TessellatedPicture : public SolidPicture {
protected:
    TessellatedPicture() {
        // A constant level of detail, whatever the argument, makes the subdivision independent of
        // the distance, so the computed depths can be compared with one tolerance.
        mContext->LODforDeviceCB([](float) { return 32.0f; });
    }

    /// Compares the pixels for which a depth is expected; the others give NaN.
    void ExpectDepths(SimpleMesh* mesh, const std::function<float(float x, float y)>& depthAt) {
        // The colours are not used; the draw is needed for the depths that it leaves in the depth
        // target.
        Picture(mesh);
        const Image depths = ReadBack(mDepthTarget);
        const Image expected = ImageOf([&](float x, float y) { return Color(depthAt(x, y)); });
        for (std::size_t i = 0; i < expected.Pixels().size(); ++i) {
            if (!std::isnan(expected.Pixels()[i].x)) {
                ASSERT_NEAR(depths.Pixels()[i].x, expected.Pixels()[i].x, 2e-3) << "pixel " << i;
            }
        }
    }
};

TEST_F(TessellatedPicture, ABezierPatchIsTheTensorProductOfItsRows) {
    // Takes the values by copy, as it works in place: each round replaces neighbours by their
    // blend and drops the last. At t = 0.5 the values 0, 1, 0 become 0.5, 0.5 and then 0.5.
    const auto deCasteljau = [](std::vector<float> values, float t) {
        for (; values.size() > 1; values.pop_back()) {
            for (std::size_t i = 0; i + 1 < values.size(); ++i) {
                values[i] = Lerp(values[i], values[i + 1], t);
            }
        }
        return values[0];
    };
    const auto heightAt = [](int row, int column) {
        // Gives uneven heights from 0.1 to 0.1 + 6 * 0.13 = 0.88, inside the depth range, so that
        // swapping rows and columns changes the surface: row 0, column 1 gives 0.49 and row 1,
        // column 0 gives 0.75.
        return 0.1f + 0.13f * ((5 * row + 3 * column + row * column) % 7);
    };

    for (const int order : {3, 4}) {
        std::vector<float> points;
        for (int i = 0; i < order * order; ++i) {
            const int row = i / order, column = i % order;
            // The points are evenly spaced in x and y, which makes the position on the screen
            // linear in the patch's parameters. That is why the expected depth can simply use (x +
            // 1) / 2 and (1 - y) / 2.
            points.insert(points.end(), {2.0f * column / (order - 1) - 1, 1 - 2.0f * row / (order - 1),
                                         heightAt(row, column)});
        }
        mSolid->BezierPatchEnabled(order == 3 ? SolidEffect::BezierPatchType::Quadratic
                                              : SolidEffect::BezierPatchType::Cubic);
        ExpectDepths(MeshOf(PatchList(order * order), {{Usage::Position, Float3, points}}),
                     [&](float x, float y) {
                         std::vector<float> rows, heights(order);
                         for (int row = 0; row < order; ++row) {
                             for (int column = 0; column < order; ++column) {
                                 heights[column] = heightAt(row, column);
                             }
                             rows.push_back(deCasteljau(heights, (x + 1) / 2));
                         }
                         // The rows were reduced to one height each by x; blending those by y
                         // gives the surface. Row 0 is at the top, so the parameter grows
                         // downwards.
                         return deCasteljau(rows, (1 - y) / 2);
                     });
    }
}

// A patch's texture coordinate is (v, u): down its rows first, then along them.
TEST_F(TessellatedPicture, ABezierPatchIsTexturedDownItsRowsThenAlongThem) {
    const Image texels(2, 2, {Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1), Color(1, 1, 1, 1)});
    mSolid->Color({1, 1, 1});
    mSolid->Texture(NewPointSampled(MakeTexture(texels)));
    mSolid->BezierPatchEnabled(SolidEffect::BezierPatchType::Quadratic);
    std::vector<float> points;
    for (int i = 0; i < 9; ++i) {
        // `i / 3` is meant as a whole-number division, which gives the row: y is 1, 0 and -1.
        points.insert(points.end(), {float(i % 3) - 1, 1 - float(i / 3), 0.5f});
    }
    // The texel's column follows y and its row follows x: the lower left quarter is green, texel
    // (1, 0), and the upper right one blue, texel (0, 1).
    const Image expected = ImageOf([&](float x, float y) { return texels.At(y<0, x> 0); });
    EXPECT_THAT(Picture(MeshOf(PatchList(9), {{Usage::Position, Float3, points}})),
                SamePixels(expected, kOneStep, kSize));
}

TEST_F(TessellatedPicture, ARationalPatchDrawsATrueCircle) {
    // A quarter ring about the bottom left corner, from the outer arc to the inner one.
    std::vector<float> points;
    for (const float radius : {1.9f, 1.4f, 0.9f}) {
        // The ring's centre is at (-1, -1), so this is the coordinate that an arc of the radius
        // reaches.
        const float far = radius - 1;
        // The ends of the arc have weight 1, and the corner between them the square root of one
        // half, the weight with which a rational quadratic curve is an exact quarter circle. With
        // equal weights it would be a parabola.
        points.insert(points.end(), {-1, far, 0.5f, 1, far, far, 0.5f, std::sqrt(0.5f), far, -1, 0.5f, 1});
    }
    mSolid->BezierPatchEnabled(SolidEffect::BezierPatchType::RationalQuadratic);
    // The radii 1.9, 1.4 and 0.9 are evenly spaced, so the patch fills the band of 0.5 on both
    // sides of 1.4.
    const Image ring = ImageOf(
        [](float x, float y) { return std::abs(std::hypot(x + 1, y + 1) - 1.4f) < 0.5f ? kWhite : kClear; });
    EXPECT_THAT(Picture(MeshOf(PatchList(9), {{Usage::Position, Float4, points}})),
                SamePixels(ring, kOneStep, 2));
}

TEST_F(TessellatedPicture, APNTriangleBulgesAlongItsNormalsOrItsEdgeNormals) {
    // Only the first corner's normal leans, so only the two control points beside it leave the plane. The
    // triangle is shown thirty times as deep as it is, which keeps their sideways shift too small to see.
    constexpr float kLean = 0.01f, kStretch = 30, kDepth = 0.5f;
    const std::vector<float> corners = {-1, 1, 0, 1, 1, 0, -1, -1, 0};
    const vec3<float> leaning = Normalize(vec3<float>(-kLean, 2 * kLean, -1));
    // Multiplies the depth by 30 and moves the flat part to 0.5, so that the small bulge clearly
    // exceeds the tolerance of ExpectDepths.
    mView = Multiply(Translation({0, 0, kDepth, 0}), Scale({1, 1, kStretch}));
    mSolid->PNTriangleEnabled(true);

    const auto bulge = [&](bool towardsRight, bool towardsBottom) {
        return [=](float x, float y) {
            // The three weights of a point in the triangle, which add up to 1. `corner` belongs to
            // the first corner, the one whose normal leans.
            const float right = (x + 1) / 2, down = (1 - y) / 2, corner = 1 - right - down;
            // A control point a third of the way along an edge is moved onto the plane through the
            // corner across its normal. The edge to the right is 2 long and gives -2 * kLean / 3;
            // the one downwards meets twice the slope and gives -4 * kLean / 3.
            const float first = towardsRight ? -2 * kLean / 3 : 0,
                        second = towardsBottom ? -4 * kLean / 3 : 0;
            // The middle control point is half as far again from the flat triangle as the mean of
            // the six edge points, of which just these two are not zero: 1.5 * -0.02 / 6 = -0.005.
            const float centre = 1.5f * (first + second) / 6;
            const float z =
                3 * corner * corner * (first * right + second * down) + 6 * corner * right * down * centre;
            // Halfway along the upper edge z is 3 * 0.25 * 0.5 * -0.00667 = -0.0025, a depth of
            // 0.425. Pixels beyond the long edge, or too close to it, are left out by NAN.
            return corner > 0.02f ? kDepth + kStretch * z : NAN;
        };
    };
    const std::vector<float> normals = {leaning.x, leaning.y, leaning.z, 0, 0, -1, 0, 0, -1};
    ExpectDepths(MeshOf(PatchList(3), {{Usage::Position, Float3, corners}, {Usage::Normal, Float3, normals}}),
                 bulge(true, true));

    // The header, two normals for an edge, and the triangle, whose first edge takes them.
    const auto flat =
        MeshOf(PatchList(3), {{Usage::Position, Float3, corners}, {Usage::Normal, Float3, {0, 0, -1}}});
    const Image edgeData(4, 1, {Color(4, 2, 1, 0), Color(leaning, 0), Color(0, 0, -1, 0), Color(1, 0, 0, 0)});
    // The mesh's own normals are straight, so whatever bulge appears comes from this attachment.
    // Its name is what the effect looks for, and the float format keeps the normals' signs.
    flat->AddRefCountedAttachment(VYR_NAME(L"EnhancedMeshEdgeNormalsFlagsTexture"),
                                  MakeTexture(edgeData, EFORMAT_R32G32B32A32_FLOAT));
    // Edge normals are given for the first edge alone, so the control point below the corner stays
    // in the plane.
    ExpectDepths(flat, bulge(true, false));
}

// With every normal across the plane a PN triangle stays flat, and what its corners carry (colours, the
// line data of antialiasing and of the fade by length) spreads over it as over the triangle drawn without
// tessellation. Each row adds its channel to those before.
TEST_F(TessellatedPicture, AFlatPNTriangleCarriesItsCornersValues) {
    std::vector<Channel> channels = {{Usage::Position, Float3, {-1, 1, 0.5f, 1, 1, 0.5f, -1, -1, 0.5f}},
                                     {Usage::Normal, Float3, {0, 0, -1, 0, 0, -1, 0, 0, -1}}};
    const struct {
        const char* what;
        Channel channel;
        std::function<void()> enable;
    } rows[] = {
        {"colours",
         {Usage::Color, Float4, {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1}},
         [&] { mSolid->ColorSource(Source::VertexColors); }},
        {"line length",
         {UsageOfSet(Usage::PointSize, 10), Float1, {0.05f, 0.25f, 0.5f}},
         [&] {
             mSolid->LineLengthLODEnabled(true);
             mSolid->LLLODAmount(10);
         }},
        {"antialiasing",
         {TexCoordUsage(6), Float3, {0, 0, -4, 0, 1, -8, 1, 0.5f, -6}},
         [&] {
             mSolid->AntialiasEnabled(true);
             mContext->LineWeight(2);
             mContext->TransparentPass(true);
         }},
    };
    for (const auto& [what, channel, enable] : rows) {
        SCOPED_TRACE(what);
        channels.push_back(channel);
        enable();
        // The rows share one instance, and the row before left PN triangles on. The other settings
        // are meant to pile up along with the channels.
        mSolid->PNTriangleEnabled(false);
        const Image plain = Picture(MeshOf(EPrimitiveType::TriangleList, channels));
        // The reference has to show something and leave something out, or the comparison below
        // would prove little: fewer than 924 of the 1024 pixels may be empty.
        ASSERT_GT(plain.Count(kClear), 0);
        ASSERT_LT(plain.Count(kClear), kSize * kSize - 100);
        mSolid->PNTriangleEnabled(true);
        EXPECT_THAT(Picture(MeshOf(PatchList(3), channels)), SamePixels(plain, 2 * kOneStep, kSize));
    }
}

// Without usable normals a PN triangle stays flat and is textured by its box, seen along the axis nearest to
// its face's normal: here x and y, from the box's least corner.
TEST_F(TessellatedPicture, APNTriangleWithoutNormalsIsTexturedByItsBox) {
    const Image texels(2, 2, {Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1), Color(1, 1, 1, 1)});
    mSolid->Color({1, 1, 1});
    mSolid->Texture(NewPointSampled(MakeTexture(texels)));
    mSolid->PNTriangleEnabled(true);
    const auto triangle =
        MeshOf(PatchList(3), {{Usage::Position, Float3, {-1, 1, 0.5f, 1, 1, 0.5f, -1, -1, 0.5f}},
                              {Usage::Normal, Float3, {0, 0, 0, 0, 0, 0, 0, 0, 0}}});
    // The triangle fills the part above the rising diagonal. The texture starts at the box's least
    // corner, the lower left, so texel row 0 is at the bottom here.
    const Image expected =
        ImageOf([&](float x, float y) { return y > x ? texels.At(x < 0 ? 0 : 1, y < 0 ? 0 : 1) : kClear; });
    EXPECT_THAT(Picture(triangle), SamePixels(expected, kOneStep, kSize));

    // A face that is steeper along x is seen along x, one steeper along y along y, and one at 45 degrees
    // between z and x along z. The view flattens depth tenfold.
    mView = Multiply(Translation({0, 0, 0.5f, 0}), Scale({1, 1, 0.1f}));
    // Each face is the plane z = slope.x * x + slope.y * y. Seen along x, the texture follows y
    // and z, and for the slope of 3 z is positive exactly where x is; for -3 along y it is
    // positive where y is negative. In the last row x and z tie, and z is taken, so x and y choose
    // the texel.
    const struct {
        vec2<float> slope;
        std::function<Color(float, float)> texel;
    } faces[] = {{{3, 0}, [&](float x, float y) { return texels.At(y > 0, x > 0); }},
                 {{0, -3}, [&](float x, float y) { return texels.At(x > 0, y < 0); }},
                 {{1, 0}, [&](float x, float y) { return texels.At(x > 0, y > 0); }}};
    for (const auto& [slope, texel] : faces) {
        std::vector<float> corners;
        for (const auto& [x, y] : {std::pair{-1.0f, 1.0f}, std::pair{1.0f, 1.0f}, std::pair{-1.0f, -1.0f}}) {
            // The heights run from -3 to 3 at most, which the view turns into depths from 0.2 to
            // 0.8, so nothing is cut off at the near or far end.
            corners.insert(corners.end(), {x, y, slope.x * x + slope.y * y});
        }
        const auto steep = MeshOf(PatchList(3), {{Usage::Position, Float3, corners},
                                                 {Usage::Normal, Float3, {0, 0, 0, 0, 0, 0, 0, 0, 0}}});
        EXPECT_THAT(Picture(steep), SamePixels(ImageOf([&, &texel = texel](float x, float y) {
                                                   return y > x ? texel(x, y) : kClear;
                                               }),
                                               kOneStep, kSize))
            << slope.x;
    }
}

} // namespace
} // namespace Vyr::Test
