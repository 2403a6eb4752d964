// The shapes that the draw manager brings along for screen quads and boxes, seen through effects of the
// test's own that show what the vertices carry.

#include "support/PictureTest.h"
#include "support/StockEffects.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/effects/builtin/SolidEffect.h"
#include "vyr/objects/math/DevMatrix.h"
#include "vyr/objects/math/Locale.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectInstanceCache.h"

#include <algorithm>
#include <numbers>
#include <set>

namespace Vyr::Test {
namespace {

using namespace Devices;

/// Shows one vertex field as a colour, `shown` being the expression of `normal` or `uv` to write.
std::string Showing(const std::string& shown) {
    return R"(
        attribute vertexInS { vec3 position : POSITION; vec3 normal : NORMAL; vec2 uv : TEXCOORD0; }
        attribute varyings { vec3 n; vec2 t; }
        attribute fragOutS { vec4 ColorOut; }
        uniform mat4 ToClip : WorldViewProjection;
        GLSLShader VS { void main() { gl_Position = ToClip * vec4(position, 1); n = normal; t = uv; } }
        GLSLShader PS { void main() { vec3 normal = n; vec2 uv = t; ColorOut = )" +
           shown + R"(; } }
        technique Main { pass P0 {
            VertexShader (in vertexInS, out varyings) = VS;
            PixelShader (in varyings, out fragOutS) = PS;
        } })";
}

class ScreenShapes : public PictureTest {
protected:
    /// Differs under every flip and shift.
    static Image Pattern(int width, int height) {
        return Image(width, height,
                     [&](int x, int y) { return Color(1.0f * x / width, 1.0f * y / height, 1, 1); });
    }

    /// Blank but for the image, its top left corner at that pixel.
    Image Placed(const Image& image, int left, int top) const {
        return Image(mWidth, mHeight, [&](int x, int y) {
            const bool inside = x >= left && x < left + image.Width() && y >= top && y < top + image.Height();
            return inside ? image.At(x - left, y - top) : kClear;
        });
    }

    /// Shows the raster's texels as they are.
    AutoPtr<SolidEffectInstance> TexelsOf(IBaseRaster* raster) {
        const AutoPtr<SolidEffectInstance> solid = NewSolid(mDevice);
        solid->Texture(TextureInstance::CreateFromRaster(*mContext, raster, ETextureFilter::Point,
                                                         ETextureAddress::Clamp));
        return solid;
    }

    DrawManager& mDrawing = Sys::Drawing();
    const AutoPtr<SimpleMesh> mGeometry = MakeQuad();
};

// A quad shows a texture upright, and a target too, whose rows run the other way.
TEST_F(ScreenShapes, AQuadShowsTexturesAndTargetsUpright) {
    const Image pattern = Pattern(10, 6);
    const auto target = MakeTarget(EFORMAT_R8G8B8A8_UNORM, 1, 10, 6);
    RenderInto({target}, nullptr,
               [&] { mDrawing.DrawScreenQuad(*mContext, true, *TexelsOf(MakeTexture(pattern))); });
    ASSERT_THAT(ReadBack(target), SamePixels(pattern));
    EXPECT_THAT(Render([&] {
                    mDrawing.DrawScreenQuad(*mContext, true, *TexelsOf(target), {3, 2}, {10, 6});
                }),
                SamePixels(Placed(pattern, 3, 2)));
    // Without a texture the coordinates run as over a texture, from the top.
    const Image coordinates(mWidth, mHeight, [&](int x, int y) {
        return Color((x + 0.5f) / mWidth, (y + 0.5f) / mHeight, 0, 1);
    });
    EXPECT_THAT(
        Render([&] { mDrawing.DrawScreenQuad(*mContext, true, *MakeInstance(Showing("vec4(uv, 0, 1)"))); }),
        SamePixels(coordinates, 2 * kOneStep));
}

// A quad lies at the depth it is given, wherever the host's world lies; under the host's depth test a quad
// behind it stays hidden.
TEST_F(ScreenShapes, AQuadLiesAtItsDepth) {
    ALocale far({1e9, 0, 0});
    const Image picture = Render([&] {
        mContext->WorldLocale(&far);
        UseState("FillNoCull");
        UseState("ZLess");
        mDrawing.DrawScreenQuad(*mContext, false, *NewSolid(mDevice, kRed), 0.5f, /*setStates=*/false);
        mDrawing.DrawScreenQuad(*mContext, false, *NewSolid(mDevice, kBlue), 0.75f, /*setStates=*/false);
        EXPECT_EQ(mContext->WorldLocale(), &far);
        mContext->WorldLocale(nullptr);
    });
    EXPECT_THAT(picture, AllPixels(kRed));
    EXPECT_THAT(ReadBack(mDepthTarget), AllPixels(Color(0.5f, 0, 0, 1), 1e-3f));
}

// A quad or a bitmap geometry that sets its own states writes its colour as it is, whatever the host blends.
TEST_F(ScreenShapes, AShapeThatSetsItsStatesDoesNotBlend) {
    mBackground = kBlue;
    const Color halfRed(1, 0, 0, 0.5f);
    const Image picture = Render([&] {
        UseState("BlendOver");
        mDrawing.DrawScreenQuad(*mContext, false, *NewSolid(mDevice, {1, 0, 0, 0.5f}), {0, 0}, {16, 32});
        mDrawing.DrawBitmap(*mContext, {16, 0, 32, 32}, {0, 0, 1, 1}, *NewSolid(mDevice, {1, 0, 0, 0.5f}),
                            MakeQuad(0, 0, 1, 1));
    });
    EXPECT_THAT(picture, AllPixels(halfRed, kOneStep));
}

// A quad is made anew for each part of its texture that is asked for, and kept while that part is.
TEST_F(ScreenShapes, AQuadShowsThePartOfItsTextureAskedFor) {
    const Image pattern = Pattern(8, 8);
    const AutoPtr<SolidEffectInstance> solid = TexelsOf(MakeTexture(pattern));
    const _Box2 part(0.5f, 0.25f, 1, 0.5f);
    const Image picture = Render([&] {
        mDrawing.DrawScreenQuad(*mContext, true, *solid, {0, 0}, {4, 2});
        mDrawing.DrawScreenQuad(*mContext, true, *solid, {0, 0}, {4, 2}, 0, true, part);
        const AVertexBuffer* const quad = mDevice->BoundVertexBuffer(0);
        mDrawing.DrawScreenQuad(*mContext, true, *solid, {0, 0}, {4, 2}, 0, true, part);
        EXPECT_EQ(mDevice->BoundVertexBuffer(0), quad);
    });
    EXPECT_THAT(picture, SamePixels(Placed(
                             Image(4, 2, [&](int x, int y) { return pattern.At(x + 4, y + 2); }), 0, 0)));
}

// A bitmap keeps its size and lies upright at its place, whichever row of its texture is the top, and under
// any camera, which it gives back.
TEST_F(ScreenShapes, ABitmapLiesUprightOnItsOwnPixels) {
    const Image pattern = Pattern(7, 5);
    const auto texture = MakeTexture(pattern);
    mView = Translation({0.5f, 0, 2, 0});
    mProjection = ADevMatrix::ComputeFOVProjection(1, 2, 1, 10, true).ToMat4();
    ALocale far({1e9, 0, 0});
    const auto draw = [&] {
        mContext->ViewLocaleMatrix(new SharedMatrix(mView), &far, nullptr);
        mDrawing.DrawBitmap(*mContext, {20, 9}, texture);
        EXPECT_EQ(*mContext->ViewLocaleMatrix(), ADevMatrix(mView));
        EXPECT_EQ(mContext->ViewLocale(), &far);
        EXPECT_EQ(*mContext->ProjMatrix(), ADevMatrix(mProjection));
    };
    EXPECT_THAT(Render(draw), SamePixels(Placed(pattern, 20, 9)));
    texture->FirstRowIsTopOfImage(false);
    EXPECT_THAT(Render(draw),
                SamePixels(Placed(Image(7, 5, [&](int x, int y) { return pattern.At(x, 4 - y); }), 20, 9)));
    EXPECT_NE(mDevice->Caches().EffectInsts().Acquire(VYR_NAME(L"DrawMgrSolidTex")), nullptr);

    // Under the host's own states it passes a depth test against a cleared target.
    texture->FirstRowIsTopOfImage(true);
    EXPECT_THAT(Render([&] {
                    UseState("ZLess");
                    mDrawing.DrawBitmap(*mContext, {20, 9}, texture, 1, /*setStates=*/false);
                }),
                SamePixels(Placed(pattern, 20, 9)));
}

// A host that draws nothing but bitmaps may never have set a camera, and none is asked for.
TEST_F(ScreenShapes, ABitmapNeedsNoCameraOfTheHosts) {
    const Image pattern = Pattern(7, 5);
    const auto texture = MakeTexture(pattern);
    const Image picture = Render([&] {
        const AutoPtr<ADrawContext> bare = new ADrawContext(mDevice);
        mDrawing.DrawBitmap(*bare, {20, 9}, texture);
    });
    EXPECT_THAT(picture, SamePixels(Placed(pattern, 20, 9)));
}

// A bitmap with alpha blends over what is there and shows only what its texture was padded from; an opacity
// beyond 1 draws nothing. It draws with the instance that a host already put in the cache under its name.
TEST_F(ScreenShapes, ABitmapBlendsByItsAlphaAndShowsOnlyWhatWasNotPadded) {
    const AutoPtr<SolidEffectInstance> hosts = NewSolid(mDevice);
    hosts->Name(VYR_NAME(L"DrawMgrSolidTex"));
    ASSERT_TRUE(mDevice->Caches().EffectInsts().Add(hosts));
    mBackground = kBlue;
    const auto texture = MakeTexture(Image(4, 4, kGreen).Fill(0, 0, 2, 2, kRed).Fill(1, 0, 2, 3, kClear));
    texture->ResizeMethod(EResizeMethod::Pad);
    texture->OriginalWidth(2);
    texture->OriginalHeight(3);
    const Image picture = Render([&] {
        mDrawing.DrawBitmap(*mContext, {4, 4}, texture);
        mDrawing.DrawBitmap(*mContext, {8, 8}, texture, /*opacity=*/1.5f);
    });
    EXPECT_THAT(picture,
                SamePixels(Image(mWidth, mHeight, kBlue).Fill(4, 4, 5, 6, kRed).Fill(4, 6, 5, 7, kGreen)));
    EXPECT_NE(hosts->Texture(), nullptr);
    // The instance keeps the opacity of the last bitmap drawn.
    Render([&] { mDrawing.DrawBitmap(*mContext, {4, 4}, texture, /*opacity=*/0.5f); });
    EXPECT_EQ(hosts->Opacity(), 0.5f);
}

// A box lies at its corners, or where the world matrix moves them when asked, in the colour given; the world
// matrix and the geometry stay the context's.
TEST_F(ScreenShapes, ABoxLiesInTheWorldOnlyWhenAskedInItsColour) {
    const SBox3 box(-1, 0, 0.25, -0.5, 0.5, 0.75);
    const ADevMatrix world = Translation(vec4<float>(1, 0, 0, 0));
    const Image picture = Render([&] {
        mContext->WorldMatrix(new SharedMatrix(world));
        mContext->ActiveGeometry(mGeometry);
        mDrawing.DrawBox(*mContext, box, /*filled=*/true, /*inWorld=*/false, kRed);
        mDrawing.DrawBox(*mContext, box, /*filled=*/true, /*inWorld=*/true, kGreen);
        EXPECT_EQ(*mContext->WorldMatrix(), world);
        EXPECT_EQ(mContext->ActiveGeometry(), mGeometry.Get());
    });
    EXPECT_THAT(picture,
                SamePixels(Image(mWidth, mHeight).Fill(0, 8, 8, 16, kRed).Fill(16, 8, 24, 16, kGreen)));
    // A colour out of range keeps the last one; the opacity is taken alone.
    Render([&] { mDrawing.DrawBox(*mContext, box, true, false, {2, 0, 0, 0.5f}); });
    const AutoPtr<EffectInstance> kept =
        mDevice->Caches().EffectInsts().Acquire(VYR_NAME(L"DrawBoxSolidTex"));
    const auto* named = InterfaceCast<SolidEffectInstance>(kept.Get());
    ASSERT_TRUE(named);
    EXPECT_EQ(named->Color(), kGreen.xyz());
    EXPECT_EQ(named->Opacity(), 0.5f);
}

// A geometry drawn as a bitmap has its rectangle, y downwards, fill the viewport whatever the camera; the
// viewport and the camera are left as they were.
TEST_F(ScreenShapes, ABitmapGeometryFillsTheViewportFromItsRectangle) {
    mView = Translation({0.5f, 0, 2, 0});
    mProjection = ADevMatrix::ComputeFOVProjection(1, 2, 1, 10, true).ToMat4();
    const AutoPtr<SolidEffectInstance> red = NewSolid(mDevice, kRed);
    const Image picture = Render([&] {
        mDrawing.DrawBitmap(*mContext, {16, 0, 32, 16}, {100, 200, 108, 204}, *red,
                            MakeQuad(101, 201, 103, 202));
        EXPECT_EQ(mContext->ActiveEffectInstance(), red.Get()) << "the instance it was drawn with";
        mContext->ActiveEffectInstance(nullptr);
        EXPECT_EQ(*mDevice->Viewport(), _Box2(0, 0, 32, 32));
        EXPECT_EQ(*mContext->ProjMatrix(), ADevMatrix(mProjection));
    });
    EXPECT_THAT(picture, SamePixels(Image(mWidth, mHeight).Fill(18, 4, 22, 8, kRed)));
}

// A quad layered by draw order has the context's order for its depth at every pixel; the OpenGL device keeps
// it as a clip depth, from -1 to 1. The camera's matrices do not move it.
TEST_F(ScreenShapes, AQuadLiesAtTheContextsDrawOrder) {
    mView = Scale({0.5f, 1, 1});
    mProjection = Scale({1, 0.5f, 1});
    const AutoPtr<SolidEffectInstance> layered = NewSolid(mDevice, kRed);
    layered->UseDrawOrderZ(true);
    for (const float order : {0.3f, 0.8f}) {
        mContext->DrawOrderZ(order);
        const Image picture = Render([&] {
            UseState("ZLess");
            mDrawing.DrawScreenQuad(*mContext, false, *layered, 0, /*setStates=*/false);
        });
        EXPECT_THAT(picture, AllPixels(kRed));
        EXPECT_THAT(ReadBack(mDepthTarget), AllPixels(Color((order + 1) / 2, 0, 0, 1), 1e-3f)) << order;
    }
}

// Seen along each axis from either side, a filled box shows the face that looks that way, with its outward
// normal, and texture coordinates that run from (0, 0) to (1, 1) over it.
TEST_F(ScreenShapes, AFilledBoxHasTheNormalsAndTextureCoordinatesOfEachFace) {
    const auto normals = MakeInstance(Showing("vec4(normal * 0.5 + 0.5, 1)"));
    const auto uvs = MakeInstance(Showing("vec4(uv, 0, 1)"));
    // Each face of the unit cube: its normal, the corner where its texture coordinates are (0, 0), and the
    // ways that u and v run.
    const struct Face {
        vec3<float> normal, origin, u, v;
    } faces[] = {
        {{1, 0, 0}, {1, 0, 1}, {0, 1, 0}, {0, 0, -1}},   {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, -1}},
        {{-1, 0, 0}, {0, 1, 1}, {0, -1, 0}, {0, 0, -1}}, {{0, 1, 0}, {1, 1, 1}, {-1, 0, 0}, {0, 0, -1}},
        {{0, 0, 1}, {1, 1, 1}, {0, -1, 0}, {-1, 0, 0}},  {{0, 0, -1}, {0, 1, 0}, {0, -1, 0}, {1, 0, 0}},
    };
    constexpr float kQuarter = std::numbers::pi_v<float> / 2;
    const SBox3 box(-0.5, -0.5, -0.5, 0.5, 0.5, 0.5);
    std::set<int> seen;
    for (const mat4<float>& turn : {Identity(), RotationY(kQuarter), RotationY(-kQuarter),
                                    RotationY(2 * kQuarter), RotationX(kQuarter), RotationX(-kQuarter)}) {
        // Turned, then moved into the middle half of the depth range.
        mView = Multiply(Translation({0, 0, 0.5f, 0}), turn);
        mProjection = Multiply(Translation({0, 0, 0.25f, 0}), Scale({1, 1, 0.5f}));
        const ADevMatrix view(mView);
        const auto facing = std::ranges::find_if(
            faces, [&](const Face& face) { return view.TransformVector(face.normal).z < -0.5f; });
        ASSERT_NE(facing, std::end(faces));
        seen.insert(static_cast<int>(facing - std::begin(faces)));
        const auto& [normal, origin, u, v] = *facing;
        SCOPED_TRACE(testing::PrintToString(std::vector{normal.x, normal.y, normal.z}));

        const Color shade(normal.x * 0.5f + 0.5f, normal.y * 0.5f + 0.5f, normal.z * 0.5f + 0.5f, 1);
        EXPECT_THAT(Render([&] {
                        mContext->ActiveGeometry(mGeometry);
                        mDrawing.DrawBox(*mContext, box, true, false, *normals);
                        EXPECT_EQ(mContext->ActiveGeometry(), mGeometry)
                            << "the host's geometry is active again";
                    }),
                    SamePixels(Image(mWidth, mHeight).Fill(8, 8, 24, 24, shade)));
        // The face is flat, a quarter of the way into the depth range.
        EXPECT_THAT(
            ReadBack(mDepthTarget),
            SamePixels(Image(mWidth, mHeight, Color(1, 0, 0, 1)).Fill(8, 8, 24, 24, Color(0.25f, 0, 0, 1)),
                       1e-3f));

        // On the screen the face's coordinates run along the axes.
        const vec2<float> start = view.TransformPoint(origin - vec3<float>(0.5f)).xy();
        const vec2<float> across = view.TransformVector(u).xy(), down = view.TransformVector(v).xy();
        const Image expected(mWidth, mHeight, [&](int x, int y) {
            if (x < 8 || x >= 24 || y < 8 || y >= 24) {
                return kClear;
            }
            const vec2<float> offset = vec2<float>((x + 0.5f) / 16 - 1, 1 - (y + 0.5f) / 16) - start;
            const float determinant = across.x * down.y - across.y * down.x;
            return Color((offset.x * down.y - offset.y * down.x) / determinant,
                         (across.x * offset.y - across.y * offset.x) / determinant, 0, 1);
        });
        EXPECT_THAT(Render([&] { mDrawing.DrawBox(*mContext, box, true, false, *uvs); }),
                    SamePixels(expected, 2 * kOneStep));
    }
    EXPECT_EQ(seen.size(), 6u);
}

} // namespace
} // namespace Vyr::Test
