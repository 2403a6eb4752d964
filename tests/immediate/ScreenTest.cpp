/*
 * Draws quads, bitmaps, boxes, lines and planes straight to the screen and compares the picture
 * with one built pixel by pixel. Shapes are placed so that their edges fall on pixel borders and
 * lines on pixel centres, which lets most comparisons be exact. Several tests also check that a
 * draw gives back what it borrowed from the context or the device, such as matrices, viewport,
 * states and the override effect. Input that cannot be drawn, such as an empty box or a missing
 * format, must leave the picture untouched.
 */
#include "ImmediateFixture.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/objects/math/Plane.h"
#include "vyr/objects/math/Ray.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectInstanceCache.h"

namespace Vyr::Test {
namespace {

using namespace Devices;

/// Differs under every flip and shift.
Image Pattern(int width, int height) {
    // Blue stays at 1, so that the first texel, which has no red or green, still differs from
    // black.
    return Image(width, height,
                 [&](int x, int y) { return Color(1.0f * x / width, 1.0f * y / height, 1, 1); });
}

class ScreenDrawing : public ImmediatePictureTest {
protected:
    // One pixel is 1/16 of a clip unit wide and 1/8 high, the numbers behind the coordinates in
    // the tests below.
    ScreenDrawing() : ImmediatePictureTest(32, 16) {}

    // Reads the background at the time of the call, so a test that changes it must do so before
    // building its expected picture.
    Image Blank() const { return Image(mWidth, mHeight, mBackground); }

    // The expected picture for an image drawn at its own size with its top left corner at the
    // given pixel.
    Image Placed(const Image& image, int left, int top) const {
        return Image(mWidth, mHeight, [&](int x, int y) {
            const bool inside = x >= left && x < left + image.Width() && y >= top && y < top + image.Height();
            return inside ? image.At(x - left, y - top) : mBackground;
        });
    }

    AutoPtr<SolidEffectInstance> Showing(IBaseRaster* raster) {
        const auto solid = NewSolid(mDevice);
        // Point filtering and clamping keep neighbouring texels from mixing, so a quad of the
        // texture's size must reproduce its exact values.
        solid->Texture(TextureInstance::CreateFromRaster(*mContext, raster, ETextureFilter::Point,
                                                         ETextureAddress::Clamp));
        return solid;
    }

    const AutoPtr<SolidEffectInstance> mRed = NewSolid(mDevice, kRed);
};

TEST_F(ScreenDrawing, AQuadShowsTexturesAndTargetsUprightOnTheExactPixels) {
    const Image pattern = Pattern(10, 6);
    const auto texture = MakeTexture(pattern);
    const auto target = MakeTarget(EFORMAT_R8G8B8A8_UNORM, 1, 10, 6);
    // Given no position or size, the quad fills the whole target, which then serves as a second
    // source beside the texture. An image turned over in drawing to or reading from a target would
    // show here.
    RenderInto({target}, nullptr, [&] { mDrawing.DrawScreenQuad(*mContext, true, *Showing(texture)); });
    ASSERT_THAT(ReadBack(target), SamePixels(pattern));

    for (IBaseRaster* raster : std::initializer_list<IBaseRaster*>{texture, target}) {
        const Image picture = Render([&] {
            mDrawing.DrawScreenQuad(*mContext, true, *Showing(raster), {3, 2}, {10, 6});
        });
        EXPECT_THAT(picture, SamePixels(Placed(pattern, 3, 2)));
    }
}

TEST_F(ScreenDrawing, AQuadTakesAPartOfItsTexture) {
    const Image pattern = Pattern(8, 8);
    const Image picture = Render([&] {
        // The part is taken after a quad of the whole texture too, which the second covers.
        mDrawing.DrawScreenQuad(*mContext, true, *Showing(MakeTexture(pattern)), {0, 0}, {4, 2}, 0, true);
        // The part runs from 0.5 to 1 across and 0.25 to 0.5 down, so of 8 by 8 texels it takes
        // columns 4 to 7 and rows 2 and 3, one texel to a pixel.
        mDrawing.DrawScreenQuad(*mContext, true, *Showing(MakeTexture(pattern)), {0, 0}, {4, 2}, 0, true,
                                {0.5f, 0.25f, 1, 0.5f});
    });
    EXPECT_THAT(picture, SamePixels(Placed(
                             Image(4, 2, [&](int x, int y) { return pattern.At(x + 4, y + 2); }), 0, 0)));
}

TEST_F(ScreenDrawing, AQuadHasItsDepthAndLeavesTheStatesAlone) {
    const Image picture = Render([&] {
        UseState("FillNoCull");
        UseState("ZLess");
        const ADepthStencilState* const bound = mDevice->DepthStencilState();
        mDrawing.DrawScreenQuad(*mContext, false, *mRed, 0.5f, /*setStates=*/false);
        // Lies deeper than the red quad but sets its own states, so it is drawn in spite of the
        // bound depth test.
        mDrawing.DrawScreenQuad(*mContext, false, *NewSolid(mDevice, kGreen), {0, 0}, {4, 4}, 0.75f);
        // Uses the bound test again: its depth of 0.75 is not less than what is stored, so it must
        // vanish. Blue pixels would mean that the quad before had left its states behind.
        mDrawing.DrawScreenQuad(*mContext, false, *NewSolid(mDevice, kBlue), 0.75f, /*setStates=*/false);
        EXPECT_EQ(mDevice->DepthStencilState(), bound);
        EXPECT_EQ(mContext->OverrideEffectInstance(), nullptr);
    });
    EXPECT_THAT(picture, SamePixels(Image(mWidth, mHeight, kRed).Fill(0, 0, 4, 4, kGreen)));
}

TEST_F(ScreenDrawing, TheEffectAloneMakesItsQuads) {
    const Image picture = Render([&] {
        UseState("FillNoCull");
        mDrawing.DrawScreenQuadEffect(*mContext, *mRed, false);
    });
    EXPECT_THAT(picture, AllPixels(kRed));
}

TEST_F(ScreenDrawing, ABitmapIsUprightOnTheExactPixelsUnderAnyCamera) {
    const Image pattern = Pattern(7, 5);
    const auto texture = MakeTexture(pattern);
    // A perspective projection would distort the bitmap if it were applied, so the draw must set
    // it aside and put it back.
    mProjection = ADevMatrix::ComputeFOVProjection(1, 2, 1, 10, true).ToMat4();
    const auto draw = [&] {
        mDrawing.DrawBitmap(*mContext, {20, 9}, texture);
        EXPECT_EQ(*mContext->ProjMatrix(), ADevMatrix(mProjection));
    };
    EXPECT_THAT(Render(draw), SamePixels(Placed(pattern, 20, 9)));

    // With the first row at the bottom, screen row y shows texel row 4 - y.
    texture->FirstRowIsTopOfImage(false);
    const Image flipped(7, 5, [&](int x, int y) { return pattern.At(x, 4 - y); });
    EXPECT_THAT(Render(draw), SamePixels(Placed(flipped, 20, 9)));
}

TEST_F(ScreenDrawing, ABitmapBlendsByItsAlphaAndShowsOnlyWhatWasNotPadded) {
    mBackground = kBlue;
    const auto texture = MakeTexture(Image(4, 4, kGreen).Fill(0, 0, 2, 2, kRed).Fill(1, 0, 2, 2, kClear));
    texture->ResizeMethod(EResizeMethod::Pad);
    // The original size is 2 by 2 of the 4 by 4 texels, so the green ones are padding and must not
    // appear. Of the rest, the first column is red and the second leaves the background as it is.
    texture->OriginalWidth(2);
    texture->OriginalHeight(2);
    const Image picture = Render([&] {
        mDrawing.DrawBitmap(*mContext, {4, 4}, texture);
        // An opacity above 1 is out of range, and nothing is drawn for it.
        mDrawing.DrawBitmap(*mContext, {8, 8}, texture, /*opacity=*/1.5f);
    });
    EXPECT_THAT(picture, SamePixels(Blank().Fill(4, 4, 5, 6, kRed)));
}

TEST_F(ScreenDrawing, TheScreenSpaceIsKeptWithItsAxesExchanged) {
    mDrawing.SetScreenSpace({1, 2, 0.25f}, {3, 4, 0.75f}, true);
    // The corners (1, 2) and (3, 4) come back with x and y changed over.
    EXPECT_EQ(mDrawing.Viewport(), _Box2(2, 1, 4, 3));
    EXPECT_EQ(mDrawing.DepthRange(), vec2<float>(0.25f, 0.75f));
    EXPECT_TRUE(mDrawing.Clipping());
    mDrawing.SetScreenSpace({}, {}, false);
    EXPECT_FALSE(mDrawing.Clipping());
}

TEST_F(ScreenDrawing, AGeometryIsMappedFromItsRectangleOntoTheViewportUnderAnyCamera) {
    mView = Translation({0.5f, 0, 2, 0});
    mProjection = ADevMatrix::ComputeFOVProjection(1, 2, 1, 10, true).ToMat4();
    const Image picture = Render([&] {
        // The source rectangle of 8 by 4 is stretched onto 16 by 8 pixels, a factor of 2. The
        // quad's left edge at 101 lands at 16 + 2 * 1 = 18 and its right edge at 103 on 22.
        mDrawing.DrawBitmap(*mContext, {16, 0, 32, 8}, {100, 200, 108, 204}, *mRed,
                            MakeQuad(101, 201, 103, 202));
        // The smaller viewport was for this draw alone; the full one must be back.
        EXPECT_EQ(*mDevice->Viewport(), _Box2(0, 0, 32, 16));
        EXPECT_EQ(*mContext->ProjMatrix(), ADevMatrix(mProjection));
    });
    EXPECT_THAT(picture, SamePixels(Blank().Fill(18, 2, 22, 4, kRed)));
}

TEST_F(ScreenDrawing, ABoxFollowsTheWorldMatrixOnlyWhenAskedAndRestoresIt) {
    // Covers pixel columns 0 to 7 and rows 4 to 7. The world matrix moves it by 1, which is 16
    // pixels.
    const SBox3 box(-1, 0, 0.25, -0.5, 0.5, 0.75);
    const Image picture = Render([&] {
        const ADevMatrix world = Translation(vec4<float>(1, 0, 0, 0));
        mContext->WorldMatrix(new SharedMatrix(world));
        mDrawing.DrawBox(*mContext, box, /*filled=*/true, /*inWorld=*/false, *mRed);
        mDrawing.DrawBox(*mContext, box, /*filled=*/true, /*inWorld=*/true, kGreen);
        // An empty box draws nothing, so no blue appears.
        mDrawing.DrawBox(*mContext, SBox3(), true, false, kBlue);
        EXPECT_EQ(*mContext->WorldViewProjMatrix(), world);
        EXPECT_EQ(mContext->OverrideEffectInstance(), nullptr);
    });
    EXPECT_THAT(picture, SamePixels(Blank().Fill(0, 4, 8, 8, kRed).Fill(16, 4, 24, 8, kGreen)));
}

TEST_F(ScreenDrawing, AWireBoxIsAnOutlineInTheLastValidColour) {
    // The offsets of half a pixel put the edges on pixel centres: the left edge falls at 8.5 and
    // the top at 4.5, so the outline runs through column 8 and row 4.
    const SBox3 box(-0.5 + 1 / 32., -0.5 + 1 / 16., 0.25, 0.5 - 1 / 32., 0.5 - 1 / 16., 0.75);
    const Image picture = Render([&] {
        // Draws nothing, but its valid colour is kept. The next call has a red of 2, out of range,
        // and so falls back to this green.
        mDrawing.DrawBox(*mContext, SBox3(), false, false, kGreen);
        mDrawing.DrawBox(*mContext, box, false, false, Color(2, 0, 0, 1));
    });
    // The four corner pixels may differ, since it is up to the rasterizer whether the end of a
    // line is filled.
    constexpr int kCorners = 4;
    EXPECT_THAT(picture, SamePixels(Blank().Fill(8, 4, 24, 12, kGreen).Fill(9, 5, 23, 11, kClear), kOneStep,
                                    kCorners));
    EXPECT_NE(mDevice->Caches().EffectInsts().Acquire(VYR_NAME(L"DrawBoxSolidTex")), nullptr);
}

TEST_F(ScreenDrawing, RaysAndLinesReachTheEdgesOfTheView) {
    const Image picture = Render([&] {
        // Through the centres of pixel rows 3, 7 and 11.
        mDrawing.DrawRay(*mContext, Ray<float>({0.001f, 0.5625f, 0.5f}, {1, 0, 0}), mRed);
        // A line runs both ways from its point, so it crosses the whole view even though the point
        // lies far outside.
        mDrawing.DrawXLine(*mContext, XLine<double>({1000, 0.0625, 0.5}, {1, 0, 0}), mRed);
        // Starts left of the view and leads away from it, so row 11 stays empty.
        mDrawing.DrawRay(*mContext, Ray<double>({-50, -0.4375, 0.5}, {-1, 0, 0}), mRed);
        mDrawing.DrawXLine(*mContext, XLine<float>({0, 9, 0}, {1, 0, 0}), mRed);
    });
    EXPECT_THAT(picture, SamePixels(Blank().Fill(16, 3, 32, 4, kRed).Fill(0, 7, 32, 8, kRed)));
}

TEST_F(ScreenDrawing, APlaneFillsTheViewAsFarAsItLiesWithinIt) {
    // z = x, so only the right half is beyond the near plane.
    const Image picture = Render([&] {
        UseState("FillNoCull");
        mDrawing.DrawXPlane(*mContext, XPlane<float>(1, 0, -1, 0), mRed,
                            AcquireFormat(mDevice, EVertexFormat::Position | EVertexFormat::Normal));
        // This plane does not pass through the view, so it adds nothing.
        mDrawing.DrawXPlane(*mContext, XPlane<double>(0, 0, 1, 5), mRed, nullptr);
    });
    EXPECT_THAT(picture, SamePixels(Blank().Fill(16, 0, 32, 16, kRed)));
    // Without a format of its own the plane takes the instance's.
    EXPECT_THAT(Render([&] {
                    UseState("FillNoCull");
                    mDrawing.DrawXPlane(*mContext, XPlane<float>(1, 0, -1, 0), mRed, nullptr);
                }),
                SamePixels(picture));

    // Nothing is drawn for a format of two streams, without a format, or without a device.
    VertexFormat split(EVertexFormat::Position | EVertexFormat::Normal);
    // Splits position and normal into separate streams; the check of the count below makes sure
    // that the test really offers two.
    split.ToMultiStream();
    AVertexFormat* const twoStreams = AcquireFormat(mDevice, &split);
    ASSERT_EQ(twoStreams->StreamCount(), 2);
    const AutoPtr<ADrawContext> deviceless = new ADrawContext(nullptr);
    const Image nothing = Render([&] {
        UseState("FillNoCull");
        mDrawing.DrawXPlane(*mContext, XPlane<float>(1, 0, -1, 0), mRed, twoStreams);
        // With neither a format nor an instance there is nowhere to take the vertex layout from.
        mDrawing.DrawXPlane(*mContext, XPlane<float>(1, 0, -1, 0), nullptr, nullptr);
        mDrawing.DrawXPlane(*deviceless, XPlane<float>(1, 0, -1, 0), mRed,
                            AcquireFormat(mDevice, EVertexFormat::Position));
    });
    EXPECT_THAT(nothing, SamePixels(Blank()));
}

} // namespace
} // namespace Vyr::Test
