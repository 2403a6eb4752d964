// The whole road, from render items to the pixels of the OpenGL device.

#include "draw/GlmMatrices.h"
#include "support/PictureTest.h"
#include "support/StockEffects.h"
#include "support/TestAllocator.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/draw/RenderCamera.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/effects/builtin/LODEffectInstance.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/LightSet.h"
#include "vyr/objects/math/Locale.h"
#include "vyr/objects/math/Plane.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using glm::dvec3;

// Puts one camera and one small scene before several judges: traced rays, the pixels the context
// names, and the same scene drawn far from the origin. Render runs the given callback and hands
// back the picture, so settings such as the viewport are made inside the callback.
class ScenePicture : public PictureTest {
protected:
    using Triangle = std::array<vec3<float>, 3>;

    ScenePicture() : PictureTest(96, 64) {
        // The ratio 1.5 is that of the 96 by 64 picture and also of the 72 by 48 viewport below,
        // so the scene keeps its proportions in both.
        mView = ADevMatrix::LookAtMatrix({1, 2, -6}, {0, 0, 0}, {0, 1, 0}).ToMat4();
        mProjection = ADevMatrix::ComputeFOVProjection(0.8f, 1.5f, kNear, kFar, true).ToMat4();
    }

    AutoPtr<SimpleMesh> MeshOf(EPrimitiveType type, std::span<const vec3<float>> points) {
        // The points are read as one run of floats, three to a point, which needs them packed
        // without gaps. front() needs at least one point.
        const float* floats = points.front().Data();
        return MakeMesh(type, EVertexFormat::Position, std::vector(floats, floats + 3 * points.size()));
    }

    void DrawScene(const mat4<float>& world = {}) {
        // A triangle is a draw of its own, so where they overlap the depth test decides and not
        // the order. With the default matrix the scene stays where Trace assumes it to be.
        for (const auto& [corners, color] : kScene) {
            Draw(MeshOf(EPrimitiveType::TriangleList, corners), NewSolid(mDevice, color), world);
        }
    }

    /// What a ray from the near plane meets first, by Moeller and Trumbore; back faces are invisible.
    Color Trace(const vec3<float>& origin, const vec3<float>& direction) const {
        Color seen = mBackground;
        float nearest = kFar;
        for (const auto& [corners, color] : kScene) {
            const vec3<float> a = corners[1] - corners[0], b = corners[2] - corners[0],
                              offset = origin - corners[0];
            // The determinant is positive where a face looks towards the ray and negative from
            // behind. At 0 the ray runs parallel to the plane and the divisions below give
            // infinities or NaN, so the condition has to test facing as well.
            const float facing = Dot(a, Cross(direction, b));
            const float u = Dot(offset, Cross(direction, b)) / facing;
            const float v = Dot(direction, Cross(offset, a)) / facing;
            const float distance = Dot(b, Cross(offset, a)) / facing;
            // u and v are the shares of corners 1 and 2, and u + v <= 1 leaves the rest to corner
            // 0. The origin lies on the near plane, so a negative distance means that the near
            // plane cuts the hit away.
            if (facing > 0 && u >= 0 && v >= 0 && u + v <= 1 && distance >= 0 && distance < nearest) {
                nearest = distance;
                seen = color;
            }
        }
        return seen;
    }

    static constexpr float kNear = 3, kFar = 30;
    const _Box2 kViewport{20, 6, 92, 54};

    // Red and green pierce each other, blue reaches through the near plane, and yellow faces away.
    const std::pair<Triangle, Color> kScene[4] = {
        {{{{-3, -1, 0}, {-1, 2, 1}, {2, -1.5f, -1}}}, kRed},
        {{{{-2, 0, -1.5f}, {3, 2, 2}, {1, -2, 1}}}, kGreen},
        {{{{1, 0, 0}, {2.5f, 0.5f, 0}, {1.3f, 1.2f, -4.5f}}}, kBlue},
        {{{{-2, 1, -2}, {0, 0, -2}, {0, 2, -2}}}, kYellow}};
};

TEST_F(ScenePicture, EqualsTheRaysThroughItsPixelsInAnOffCentreViewport) {
    Image expected;
    const Image picture = Render([&] {
        mDevice->SetViewport(&kViewport);
        DrawScene();
        expected = Image(mWidth, mHeight, [&](int x, int y) {
            // The context's rays pass through the corners of pixels.
            vec3<float> origins[2], directions[2];
            mContext->ScreenPointToWorldRay(origins[0], directions[0], x, y);
            mContext->ScreenPointToWorldRay(origins[1], directions[1], x + 1, y + 1);
            // Points on the near plane run evenly across the screen, so the middle of two opposite
            // corners is the pixel's centre. The direction is then taken afresh from the eye
            // through that point, as the corner rays have directions of their own.
            const vec3<float> origin = Lerp(origins[0], origins[1], 0.5f);
            const bool inside = kViewport.Contains(vec2<float>(x + 0.5f, y + 0.5f));
            return inside ? Trace(origin, Normalize(origin - mContext->ViewPosition())) : mBackground;
        });
    });
    EXPECT_THAT(picture, SamePixels(expected, kOneStep, 3));
    // Without this an empty picture could match an empty expectation. Yellow is not counted, since
    // it faces away.
    for (const Color& color : {kRed, kGreen, kBlue}) {
        EXPECT_GT(picture.Count(color), 30);
    }
}

TEST_F(ScenePicture, EachVertexLandsOnThePixelThatTheContextNames) {
    // Measured along the view direction, the last point is about 3.25 from the eye and just beyond
    // the near plane at 3, while the green one is at about 2.75 and has to be clipped.
    const vec3<float> points[] = {{-3, -1, 0}, {-1, 2, 1}, {2, -1.5f, -1}, {3.1f, 2, 2}, {0.8f, 1, -2.9f}};
    const vec3<float> beforeTheNearPlane[] = {{0.6f, 1.2f, -3.4f}};
    Image expected(mWidth, mHeight);
    const Image picture = Render([&] {
        mDevice->SetViewport(&kViewport);
        Draw(MeshOf(EPrimitiveType::PointList, points), NewSolid(mDevice, kRed));
        Draw(MeshOf(EPrimitiveType::PointList, beforeTheNearPlane), NewSolid(mDevice, kGreen));
        for (const vec3<float>& point : points) {
            vec2<float> pixel;
            ASSERT_TRUE(mContext->WorldPointToScreenPoint(point, pixel));
            expected.Fill(pixel.x, pixel.y, pixel.x + 1, pixel.y + 1, kRed);
        }
    });
    EXPECT_THAT(picture, SamePixels(expected));
}

TEST_F(ScenePicture, IsTheSameTenMillionUnitsAway) {
    Objects::GridLocaleStrategy strategy(64);
    const auto renderAt = [&](const dvec3& place, bool withLocales) {
        const mat4<double> view = FromGlm(glm::lookAtLH(place + dvec3(1, 2, -6), place, dvec3(0, 1, 0)));
        const mat4<double> world = FromGlm(glm::translate(glm::dmat4(1), place));
        const AutoPtr<ARenderCamera> camera =
            new ARenderCamera(view, withLocales ? &strategy : nullptr, mat4<double>(mProjection));
        const AutoPtr<XPlaneSet<double>> planes = new XPlaneSet<double>;
        // The expression x + 1.3 - place.x is 0 at 1.3 units before place.x, so the plane moves
        // along with the scene and cuts it at the same spot.
        planes->Add({1, 0, 0, 1.3 - place.x});

        // Not the camera's locale, but the next one.
        ALocale* locale = withLocales ? strategy.LocaleForTransform(world, {64, 0, 0}) : nullptr;
        return Render([&] {
            camera->Activate(*mContext);
            mContext->WorldLocale(locale);
            mContext->ClippingPlanes(planes);
            DrawScene(locale ? locale->ToLocalTransform(world).ToMat4() : mat4<float>(world));
            // The context outlives the strategy that gave the locale, so the pointer has to be
            // taken back.
            mContext->WorldLocale(nullptr);
        });
    };
    const Image atTheOrigin = renderAt(dvec3(0), false);
    // Floats near 1e7 are a whole unit apart, so the fractions 0.37, 0.21 and 0.43 are lost when a
    // matrix is narrowed. A locale takes the large offset off beforehand; without one the picture
    // must differ, which shows that this place is far enough away to matter.
    const dvec3 far(1e7 + 0.37, -1e7 + 0.21, 1e7 + 0.43);
    EXPECT_THAT(renderAt(far, true), SamePixels(atTheOrigin, kOneStep, 2));
    EXPECT_THAT(renderAt(far, false), testing::Not(SamePixels(atTheOrigin, kOneStep, 20)));
}

TEST_F(ScenePicture, ASteadyFrameAllocatesNothing) {
    const AutoPtr<SolidEffectInstance> textured = NewSolid(mDevice);
    textured->Texture(new TextureInstance(MakeTexture(Image(2, 2, kBlue))));
    const AutoPtr<SolidEffectInstance> looks[] = {NewSolid(mDevice, kRed), textured,
                                                  NewSolid(mDevice, kGreen)};
    ListOfRenderables items;
    for (int i = 0; i < 6; ++i) {
        items.Add(new RenderItem);
        items[i]->RenderGeometry(MakeQuad());
        items[i]->EffectInst(looks[i % 3]);
    }
    const AutoPtr<ARenderCamera> camera = new ARenderCamera;

    // Planes that have to be combined, narrowed and moved into a locale.
    mContext->ClippingPlanes(new XPlaneSet<double>(1));
    items[1]->ClippingPlanes(new XPlaneSet<float>(2));
    items[2]->ClippingPlanes(new XPlaneSet<double>(1));
    ALocale locale({0, 0, 1});

    // The count is overwritten in each frame, so the last one remains. The first frame has to
    // allocate, which proves that the allocator counts, and -1 fails the final check should the
    // loop not run.
    int allocations = -1;
    for (int frame = 0; frame < 3; ++frame) {
        const TestAllocator allocator;
        mDevice->BeginFrame();
        mDevice->BeginScene();
        ATarget* target = mColorTarget;
        const _Box2 viewport(0, 0, mWidth, mHeight);
        mDevice->SetTargets(1, &target, mDepthTarget);
        mDevice->SetViewport(&viewport);
        camera->Activate(*mContext);
        // The opacity goes 0, 0.1, 0.2, so updating a changed value must not allocate either.
        looks[0]->Opacity(0.1f * frame);
        // The null locale comes last, so the context does not keep a pointer to a local variable.
        for (ALocale* worldLocale : {&locale, static_cast<ALocale*>(nullptr)}) {
            mContext->WorldLocale(worldLocale);
            for (IRenderItem* item : items) {
                item->Draw(*mContext, true);
            }
        }
        mDevice->EndScene();
        mDevice->EndFrame();
        allocations = allocator.Allocations();
        EXPECT_TRUE(frame > 0 || allocations > 0) << "the allocator sees nothing";
    }
    EXPECT_EQ(allocations, 0);
}

using StandardDraw = PictureTest;

TEST_F(StandardDraw, TakesTheInstanceOfTheShaderLevelOrElseDrawsNothing) {
    const AutoPtr<LODEffectInstance> levels = new LODEffectInstance(*mDevice);
    const auto renderAt = [&](int lod) {
        mContext->ActiveShaderLOD(lod);
        return Render([&] { Draw(MakeQuad(), levels); });
    };
    EXPECT_THAT(renderAt(0), AllPixels(kClear));
    levels->AddEffectInstance(2, NewSolid(mDevice, kRed));
    levels->AddEffectInstance(9, NewSolid(mDevice, kGreen));
    // Level 5 is 3 away from 2 and 4 from 9, and level 6 is 4 away from 2 and 3 from 9, so the
    // nearer instance is taken. Level 16 finds neither.
    EXPECT_THAT(renderAt(5), AllPixels(kRed));
    EXPECT_THAT(renderAt(6), AllPixels(kGreen));
    EXPECT_THAT(renderAt(16), AllPixels(kClear));
}

TEST_F(StandardDraw, ItemsCanShareAPassThatTheHostActivates) {
    const AutoPtr<SolidEffectInstance> left = NewSolid(mDevice, kRed), right = NewSolid(mDevice, kBlue);
    const AutoPtr<RenderItem> item = new RenderItem;
    item->RenderGeometry(MakeQuad(-1, -1, 0, 1));
    const Image picture = Render([&] {
        IRenderEffect& effect = *left->Effect();
        // The host does the work around the items itself: the effect and its values come first,
        // then the pass, and PassesFinished closes it after the last item.
        effect.Activate(*mContext, false);
        left->Apply(*mContext);
        effect.ActivatePass(*mContext, 0);
        item->DrawPass(*mContext, *left);
        // The matrix changes in the middle of the pass. The second DrawPass has to bring the new
        // matrix and the colour of right to the device, though the host did not apply right.
        item->WorldMatrix(new SharedMatrix(Translation({1, 0, 0, 0})));
        item->DrawPass(*mContext, *right);
        effect.PassesFinished(*mContext);
    });
    EXPECT_THAT(picture, SamePixels(Image(32, 32, kRed).Fill(16, 0, 32, 32, kBlue)));
}

TEST_F(StandardDraw, AnInstanceOfAnotherDeviceDrawsWithItsOwnValues) {
    const AutoPtr<SolidEffectInstance> foreign = NewSolid(CreateDevice(DeviceNames::Null()), kYellow);
    EXPECT_THAT(Render([&] { Draw(MakeQuad(), foreign); }), AllPixels(kYellow));
}

// A light set that split passes left active would narrow the lights of the next draw, which splits nothing.
TEST_F(StandardDraw, ClearsALightSetLeftActiveBeforeItDraws) {
    const AutoPtr<GraphicScheme> scheme = new GraphicScheme;
    scheme->UnlimitedLightEnable(true);
    mContext->LocalGraphicScheme(scheme);
    const AutoPtr<LightSet> leftOver = new LightSet;
    // Left active on purpose; the check after it makes sure that the draw has something to clear.
    scheme->ActivateLightSet(leftOver);
    ASSERT_EQ(scheme->ActivateLightSet(), leftOver.Get());
    EXPECT_THAT(Render([&] { Draw(MakeQuad(), NewSolid(mDevice, kRed)); }), AllPixels(kRed));
    EXPECT_EQ(scheme->ActivateLightSet(), nullptr);
}

TEST_F(StandardDraw, AnOverridingInstanceIsSwitchedForAnInstancedMeshAndBack) {
    // Stands in for an instanced mesh by its identity alone.
    struct Instanced : SimpleMesh {
        VYR_INTERFACE(Instanced, SimpleMesh, L"InstancedMesh")
        explicit Instanced(const SimpleMesh& mesh) : SimpleMesh(mesh) {}
    };
    // The switch is neither the effect's first parameter nor its second, so that switching it on and back
    // must name it.
    const AutoPtr<EffectInstance> instance = MakeInstance(R"(
        uniform bool Tinted = false;
        uniform bool Spare = false;
        uniform bool EffectInstanced = false;
        attribute vertexInS { vec3 position : POSITION; }
        attribute noneS {}
        attribute fragOutS { vec4 ColorOut; }
        GLSLShader VS { void main() { gl_Position = vec4(position, 1.0); } }
        GLSLShader PS {
            void main() { ColorOut = Tinted ? vec4(0, 0, 1, 1) : EffectInstanced ? vec4(0, 1, 0, 1) : vec4(1, 0, 0, 1); }
        }
        technique Main { pass P0 {
            VertexShader (in vertexInS, out noneS VS_OUT) = VS;
            PixelShader (in noneS PIX_IN, out fragOutS) = PS;
        } })");
    const AutoPtr<SimpleMesh> plain = MakeQuad(), instanced = new Instanced(*plain);

    // Handed over as the item's own instance, it is not switched even for an instanced mesh; the
    // override below is. Blue would mean that Tinted, the first parameter, had been set in place
    // of the switch.
    EXPECT_THAT(Render([&] { Draw(instanced, instance); }), AllPixels(kRed));
    mContext->OverrideEffectInstance(instance);
    EXPECT_THAT(Render([&] { Draw(instanced, nullptr); }), AllPixels(kGreen));
    // The plain quad follows the instanced one with the same instance, so red proves that the
    // switch went back to false.
    EXPECT_THAT(Render([&] { Draw(plain, nullptr); }), AllPixels(kRed));
}

} // namespace
} // namespace Vyr::Test
