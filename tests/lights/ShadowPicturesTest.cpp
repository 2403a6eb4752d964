#include "support/CameraDepth.h"
#include "support/PictureTest.h"
#include "vyr/draw/RenderCamera.h"
#include "vyr/fragments/Fragment.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/lights/Shadower.h"

#include <cmath>

namespace Vyr::Test {
namespace {

using namespace Devices;

/// Takes the colour of the scheme's first light where its shadow map sees this point, and black where the map
/// holds something nearer to the light.
constexpr const char* kReceiver = R"(
    uniform mat4 ToClip : WorldViewProjection;
    uniform mat4 ToShadow : shadowmapxform;
    uniform int MapSize : shadowmapsize;
    uniform vec3 LightColor : lightcolor;
    uniform texture2D Map : shadowmap;
    uniform sampler2D State = sampler_state { Texture = <Map>; };
    attribute vertexInS { vec3 position : POSITION; }
    attribute varyings { vec3 world; }
    attribute fragOutS { vec4 ColorOut; }
    GLSLShader VS { void main() { gl_Position = ToClip * vec4(position, 1); world = position; } }
    GLSLShader PS { void main() {
        vec4 s = ToShadow * vec4(world, 1);
        vec3 t = s.xyz / s.w;
        ivec2 texel = clamp(ivec2(t.xy * float(MapSize)), ivec2(0), ivec2(MapSize - 1));
        float nearest = texelFetch(State, texel, 0).r;
        ColorOut = vec4(t.z <= nearest + 0.01 ? LightColor : vec3(0), 1);
    } }
    technique Main { pass P0 {
        VertexShader (in vertexInS, out varyings) = VS;
        PixelShader (in varyings, out fragOutS) = PS;
    } })";

/// The depth as the depth test sees it, written by the window's own depth: a second road to what the
/// library's depth map writes.
constexpr const char* kWindowDepth = R"(
    uniform mat4 ToClip : WorldViewProjection;
    attribute vertexInS { vec3 position : POSITION; }
    attribute varyings { vec4 unused; }
    attribute fragOutS { vec4 ColorOut; }
    GLSLShader VS { void main() { gl_Position = ToClip * vec4(position, 1); unused = gl_Position; } }
    GLSLShader PS { void main() { ColorOut = vec4(gl_FragCoord.z, 0, 0, 1); } }
    technique Main { pass P0 {
        VertexShader (in vertexInS, out varyings) = VS;
        PixelShader (in varyings, out fragOutS) = PS;
    } })";

/// A floor that fills the picture, and a square above it that casts the shadow.
constexpr float kFloor = 0.8f;
constexpr float kBlocker = 0.4f;
constexpr float kHalfBlocker = 0.3f;
/// Points whose ray passes this near the square's edge may fall either way on a map of this size.
constexpr float kEdgeMargin = 0.1f;
constexpr int kSize = 64;

class ShadowPictures : public PictureTest {
protected:
    /// A spot light in front of the square, off its axis.
    static BasicLightValues Spot() {
        BasicLightValues spot;
        spot.type = ELightType::Spot;
        spot.color = {0.9f, 0.6f, 0.3f};
        spot.position = {0.2f, -0.1f, 0};
        spot.direction = {0, 0, 1};
        spot.spotCone = {2.0f, 2.2f};
        return spot;
    }

    ShadowPictures() : PictureTest(kSize, kSize) { mContext->LocalGraphicScheme(mScheme); }

    void DrawScene(EffectInstance* instance) {
        UseState("FillNoCull");
        Draw(MakeQuad(-1, -1, 1, 1, kFloor), instance);
        Draw(MakeQuad(-kHalfBlocker, -kHalfBlocker, kHalfBlocker, kHalfBlocker, kBlocker), instance);
    }

    /// Draws the depth map from the light's camera, gives the light the map and its transform, and draws the
    /// floor from the picture's camera.
    Image DrawShadow(BasicLightValues values, EffectInstance* depth = nullptr) {
        SBox3 scene(vec3<double>(-1, -1, kBlocker - 0.1), vec3<double>(1, 1, kFloor + 0.1));
        const AutoPtr camera = new ARenderCamera;
        EXPECT_TRUE(ARenderCamera::ComputeLightCamera(*camera, BasicLightProperties(values), scene));
        mView = camera->ViewMatrix()->ToMat4();
        mProjection = camera->ProjectionMatrix()->ToMat4();
        const AutoPtr<ATarget> depthMap = MakeTarget(Objects::EFORMAT_R32G32B32A32_FLOAT);
        mBackground = Color(1, 1, 1, 1);
        RenderInto({depthMap}, mDepthTarget, [&] { DrawScene(depth ? depth : mDepthMapInstance.Get()); });
        mDepthMap = ReadBack(depthMap);

        // Clip coordinates to texture coordinates of the map, whose first row is at clip y = -1.
        mat4<float> toTexture;
        toTexture.m[0] = toTexture.m[5] = 0.5f;
        toTexture.m[12] = toTexture.m[13] = 0.5f;
        values.shadowMap = new TextureInstance(depthMap);
        values.shadowMapTransform =
            (*camera->ViewMatrix() * *camera->ProjectionMatrix() * toTexture).ToMat4();
        mScheme->RemoveAllInstances();
        mScheme->AddInstance(AutoPtr<LightInstance>(new LightInstance(values)));

        mView = mProjection = mat4<float>();
        mBackground = kClear;
        return Render([&] {
            UseState("FillNoCull");
            Draw(MakeQuad(-1, -1, 1, 1, kFloor), mReceiver);
        });
    }

    /// The floor lit by the light's colour where the ray from the floor towards the light misses the square;
    /// a pixel whose ray passes close to the square's edge takes what was drawn.
    template <class ToLight>
    static Image RayCast(const Image& drawn, const vec3<float>& color, ToLight toLight, int& shadowed,
                         int& lit) {
        shadowed = lit = 0;
        return Image(kSize, kSize, [&](int x, int y) {
            const vec3<float> p(-1 + (2 * x + 1.0f) / kSize, 1 - (2 * y + 1.0f) / kSize, kFloor);
            // The ray p + s (toLight(p)) meets the square's plane.
            const vec3<float> along = toLight(p);
            const vec3<float> hit = p + along * ((kBlocker - kFloor) / along.z);
            const float inside = kHalfBlocker - std::max(std::abs(hit.x), std::abs(hit.y));
            if (std::abs(inside) < kEdgeMargin) {
                return drawn.At(x, y);
            }
            ++(inside > 0 ? shadowed : lit);
            return inside > 0 ? Color(0, 0, 0, 1) : Color(color, 1);
        });
    }

    const AutoPtr<GraphicScheme> mScheme = new GraphicScheme;
    const AutoPtr<EffectInstance> mDepthMapInstance = NewCameraDepth(mDevice);
    Image mDepthMap;
    const AutoPtr<EffectInstance> mReceiver = MakeInstance(kReceiver);
};

TEST_F(ShadowPictures, ADirectionalLightCastsTheShadowThatRaysFind) {
    BasicLightValues sun;
    sun.type = ELightType::Directional;
    sun.color = {0.5f, 0.7f, 0.9f};
    sun.direction = {0.25f, 0.15f, 1};
    const Image picture = DrawShadow(sun);
    int shadowed = 0, lit = 0;
    const Image expected = RayCast(
        picture, sun.color, [&](const vec3<float>&) { return -sun.direction; }, shadowed, lit);
    EXPECT_THAT(picture, SamePixels(expected));
    EXPECT_GT(shadowed, 100);
    EXPECT_GT(lit, 1000);
}

TEST_F(ShadowPictures, ASpotLightCastsTheShadowThatRaysFind) {
    const BasicLightValues spot = Spot();
    const Image picture = DrawShadow(spot);
    int shadowed = 0, lit = 0;
    const Image expected = RayCast(
        picture, spot.color, [&](const vec3<float>& p) { return spot.position - p; }, shadowed, lit);
    EXPECT_THAT(picture, SamePixels(expected));
    EXPECT_GT(shadowed, 200) << "the nearer light casts a larger shadow";
    EXPECT_GT(lit, 1000);
}

// The stock depth map holds the depth of the window, to rounding, so that the shadows that the light's
// transform finds in it are those of a map written with the window's depth.
TEST_F(ShadowPictures, TheStockDepthMapHoldsTheWindowsDepth) {
    const BasicLightValues spot = Spot();
    const AutoPtr<EffectInstance> window = MakeInstance(kWindowDepth);
    const Image byWindow = DrawShadow(spot, window);
    const Image windowDepth = mDepthMap;
    const Image byStock = DrawShadow(spot);
    EXPECT_THAT(byStock, SamePixels(byWindow));
    int covered = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float expected = windowDepth.At(x, y)[0], got = mDepthMap.At(x, y)[0];
            covered += expected < 1;
            EXPECT_NEAR(got, expected, 1e-6f) << x << ", " << y;
        }
    }
    EXPECT_GT(covered, kSize * kSize / 4);
}

// The standard shadower's filter steps from texel to texel of the map, so it reads as many texels on a side
// as the map it is given has, whether the map comes with the light's values or later.
TEST_F(ShadowPictures, TheShadowersFilterStepsByTheTexelsOfItsMap) {
    BasicLightValues sun;
    sun.castsShadow = true;
    sun.shadowMap = new TextureInstance(MakeTarget(Objects::EFORMAT_R32G32B32A32_FLOAT, 1, 1024, 1024));
    const AutoPtr light = new LightInstance(sun);
    const InParameter* size = light->Shadower()->ShaderFragment()->Input(Intern(L"shadowMapSize"));
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->AsInt(), 1024);
    const AutoPtr<ATarget> smaller = MakeTarget(Objects::EFORMAT_R32G32B32A32_FLOAT, 1, 256, 256);
    EXPECT_TRUE(light->LightProperties().ShadowMap(AutoPtr(new TextureInstance(smaller))));
    EXPECT_EQ(size->AsInt(), 256);
    EXPECT_TRUE(light->LightProperties().ShadowMap(AutoPtr(new TextureInstance)));
    EXPECT_EQ(size->AsInt(), 256) << "a map without a raster leaves the size";
}

} // namespace
} // namespace Vyr::Test
