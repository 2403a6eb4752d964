#include "support/PictureTest.h"
#include "support/StockEffects.h"
#include "vyr/effects/builtin/GoochEffect.h"
#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/LightInstance.h"

#include <algorithm>
#include <random>

namespace Vyr::Test {
namespace {

using namespace Devices;

/// Reads the scheme's lights from the system parameters and lights a surface that faces the camera with
/// I cos(theta) / d^2, a spot light also fading from its inner to its outer cone.
constexpr const char* kLitSurface = R"(
    struct Light { vec4 Color; vec4 AmbColor; vec4 SpecColor; vec4 Dir; vec4 Pos; vec4 Atten; vec4 Cone; };
    uniform Light Lights[8] : LightArray;
    uniform int DirCount : dirlightcount;
    uniform int PointCount : pointlightcount;
    uniform int SpotCount : spotlightcount;
    uniform mat4 ToClip : WorldViewProjection;
    attribute vertexInS { vec3 position : POSITION; }
    attribute varyings { vec3 world; }
    attribute fragOutS { vec4 ColorOut; }
    GLSLShader Shared {
        const vec3 N = vec3(0, 0, -1);
        vec3 FromPoint(Light l, vec3 p, bool spot) {
            vec3 v = l.Pos.xyz - p;
            float d = length(v);
            vec3 L = v / d;
            float falloff = l.Atten.x + l.Atten.y * d + l.Atten.z * d * d;
            float cone = spot ? smoothstep(l.Cone.y, l.Cone.x, dot(L, l.Dir.xyz)) : 1.0;
            return l.Color.rgb * max(dot(N, L), 0.0) * cone / falloff;
        }
    }
    GLSLShader VS { void main() { gl_Position = ToClip * vec4(position, 1); world = position; } }
    GLSLShader PS { void main() {
        vec3 sum = vec3(0);
        for (int i = 0; i < DirCount; ++i) {
            sum += Lights[i].Color.rgb * max(dot(N, Lights[i].Dir.xyz), 0.0);
        }
        for (int i = DirCount; i < DirCount + PointCount; ++i) {
            sum += FromPoint(Lights[i], world, false);
        }
        for (int i = DirCount + PointCount; i < DirCount + PointCount + SpotCount; ++i) {
            sum += FromPoint(Lights[i], world, true);
        }
        ColorOut = vec4(sum, 1);
    } }
    technique Main { pass P0 {
        VertexShader (in vertexInS, out varyings) = VS;
        PixelShader (in varyings, out fragOutS) = PS;
    } })";

float SmoothStep(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

/// The same lighting of the point p of the surface, on the processor.
vec3<float> Irradiance(const BasicLightValues& light, const vec3<float>& p) {
    const vec3<float> n(0, 0, -1);
    if (light.type == ELightType::Directional) {
        return light.color * std::max(Dot(n, -Normalize(light.direction)), 0.0f);
    }
    const vec3<float> v = light.position - p;
    const float d = Length(v);
    const vec3<float> l = v / d;
    const float falloff = light.attenuation.x + light.attenuation.y * d + light.attenuation.z * d * d;
    float cone = 1;
    if (light.type == ELightType::Spot) {
        cone = SmoothStep(std::cos(light.spotCone.y / 2), std::cos(light.spotCone.x / 2),
                          Dot(-l, Normalize(light.direction)));
    }
    return light.color * std::max(Dot(n, l), 0.0f) * cone / falloff;
}

class LightPictures : public PictureTest {
protected:
    LightPictures() : PictureTest(16, 16) {
        mContext->LocalGraphicScheme(mScheme);
        // The counts cover the lights that the array can take.
        const AParameterSet& parameters =
            *dynamic_cast<ARenderEffect&>(*mSurface->Effect()).ParametersLighting();
        for (const char* name : {"DirCount", "PointCount", "SpotCount"}) {
            parameters[Intern(ToWide(name))]->MaxLightCount(8);
        }
    }

    /// A random light of the type, above the surface and pointing at it.
    BasicLightValues RandomLight(ELightType type) {
        std::uniform_real_distribution<float> unit(-1, 1);
        BasicLightValues light;
        light.type = type;
        light.color = {0.04f + 0.02f * unit(mRandom), 0.04f, 0.04f - 0.02f * unit(mRandom)};
        light.position = {unit(mRandom), unit(mRandom), -0.2f + 0.1f * unit(mRandom)};
        light.direction = {0.3f * unit(mRandom), 0.3f * unit(mRandom), 1};
        light.attenuation = {0, 0, 1};
        light.spotCone = {0.6f + 0.3f * unit(mRandom), 1.6f + 0.4f * unit(mRandom)};
        return light;
    }

    /// Lights the surface with the scheme holding these lights, and what the first `lit` of them give.
    std::pair<Image, Image> Light(const std::vector<BasicLightValues>& lights, std::size_t lit) {
        mScheme->RemoveAllInstances();
        for (const BasicLightValues& values : lights) {
            mScheme->AddInstance(AutoPtr<LightInstance>(new LightInstance(values)));
        }
        const Image expected(mWidth, mHeight, [&](int x, int y) {
            const vec3<float> p(-1 + (2 * x + 1.0f) / mWidth, 1 - (2 * y + 1.0f) / mHeight, 0.5f);
            vec3<float> sum(0, 0, 0);
            for (std::size_t i = 0; i < lit; ++i) {
                sum += Irradiance(lights[i], p);
            }
            EXPECT_LT(std::max({sum.x, sum.y, sum.z}), 1.0f) << "the sum must not saturate";
            return Color(sum, 1);
        });
        return {Render([&] { Draw(MakeQuad(), mSurface); }), expected};
    }

    std::mt19937 mRandom{5};
    const AutoPtr<GraphicScheme> mScheme = new GraphicScheme;
    const AutoPtr<EffectInstance> mSurface = MakeInstance(kLitSurface);
};

TEST_F(LightPictures, EachKindOfLightGivesTheIrradianceOfItsFormula) {
    for (const ELightType type : {ELightType::Directional, ELightType::Point, ELightType::Spot}) {
        const auto [picture, expected] = Light({RandomLight(type)}, 1);
        EXPECT_THAT(picture, SamePixels(expected, 2 * kOneStep)) << "type " << static_cast<int>(type);
    }
}

TEST_F(LightPictures, EightLightsOfMixedKindsAddUpAndANinthIsLeftOut) {
    std::vector<BasicLightValues> lights;
    for (int i = 0; i < 9; ++i) {
        lights.push_back(RandomLight(static_cast<ELightType>(1 + (i * 5) % 3)));
    }
    const std::vector<BasicLightValues> eight(lights.begin(), lights.begin() + 8);
    const auto [picture, expected] = Light(eight, 8);
    EXPECT_THAT(picture, SamePixels(expected, 2 * kOneStep));
    const auto [nine, sameAsEight] = Light(lights, 8);
    EXPECT_THAT(nine, SamePixels(sameAsEight, 2 * kOneStep));
}

TEST_F(LightPictures, GoochTakesItsLightFromTheSchemeWhenToldTo) {
    const auto fromSystem = NewStockInstance<GoochEffectInstance>(mDevice, L"Stock_Gooch");
    const auto fromParameter = NewStockInstance<GoochEffectInstance>(mDevice, L"Stock_Gooch");
    const vec3<float> direction(0.3f, -0.5f, 1);
    fromSystem->LightDirFromSystem(true);
    fromParameter->LightDirection(direction);
    BasicLightValues sun;
    sun.direction = direction * 3.0f;
    mScheme->AddInstance(AutoPtr<LightInstance>(new LightInstance(sun)));

    const Image expected = Render([&] { Draw(MakeQuad(), fromParameter); });
    EXPECT_THAT(Render([&] { Draw(MakeQuad(), fromSystem); }), SamePixels(expected));
}

} // namespace
} // namespace Vyr::Test
