/*
 * Renders a quad under directional, point and spot lights and compares it with the same lighting
 * computed on the processor. The fixture's Light method does both: it refills the scheme that the
 * context already uses, evaluates Irradiance at the position of each pixel, then draws the
 * surface. The same path serves lights one at a time, eight of mixed kinds, and nine of which the
 * last must have no effect. The Gooch test compares two pictures instead, one lit from the scheme
 * and one from a parameter.
 */
#include "lights/LitSurface.h"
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

// Rises from 0 at edge0 to 1 at edge1 with no slope at either end; the edges must differ, as their
// distance is the divisor. A quarter of the way gives 0.0625 * 2.5 = 0.15625.
float SmoothStep(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

/// The same lighting of the point p of the surface, on the processor.
vec3<float> Irradiance(const BasicLightValues& light, const vec3<float>& p) {
    const vec3<float> n(0, 0, -1);
    if (light.type == ELightType::Directional) {
        // The direction is the way the light travels, so it is negated to point from the surface
        // to the light.
        return light.color * std::max(Dot(n, -Normalize(light.direction)), 0.0f);
    }
    const vec3<float> v = light.position - p;
    const float d = Length(v);
    const vec3<float> l = v / d;
    // The attenuation holds the constant, linear and quadratic factors: (0, 0, 1) at distance 2
    // gives 4, which leaves a quarter of the light.
    const float falloff = light.attenuation.x + light.attenuation.y * d + light.attenuation.z * d * d;
    float cone = 1;
    if (light.type == ELightType::Spot) {
        // The cone holds full angles, inner in x and outer in y, so they are halved. The outer one
        // has the smaller cosine and is the lower edge: a cone of (1, 2) fades in from cos 1 =
        // 0.54 to cos 0.5 = 0.88.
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

    BasicLightValues RandomLight(ELightType type) { return Vyr::Test::RandomLight(mRandom, type); }

    /// Lights the surface with the scheme holding these lights, and what the first `lit` of them give.
    std::pair<Image, Image> Light(const std::vector<BasicLightValues>& lights, std::size_t lit) {
        // Lights of an earlier call are taken out first, since one test may call this twice.
        mScheme->RemoveAllInstances();
        for (const BasicLightValues& values : lights) {
            mScheme->AddInstance(AutoPtr<LightInstance>(new LightInstance(values)));
        }
        const Image expected(mWidth, mHeight, [&](int x, int y) {
            // Pixel centres are mapped to the quad's plane at z = 0.5. At 16 pixels x runs from
            // -0.9375 to 0.9375, and y runs the other way, as rows count downwards.
            const vec3<float> p(-1 + (2 * x + 1.0f) / mWidth, 1 - (2 * y + 1.0f) / mHeight, 0.5f);
            vec3<float> sum(0, 0, 0);
            for (std::size_t i = 0; i < lit; ++i) {
                sum += Irradiance(lights[i], p);
            }
            // Above 1 the target would clamp the sum and a missing or doubled light could go
            // unseen.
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
        // The types go 1, 3, 2 in turn, so nine lights hold three of each kind.
        lights.push_back(RandomLight(static_cast<ELightType>(1 + (i * 5) % 3)));
    }
    const std::vector<BasicLightValues> eight(lights.begin(), lights.begin() + 8);
    const auto [picture, expected] = Light(eight, 8);
    EXPECT_THAT(picture, SamePixels(expected, 2 * kOneStep));
    // The scheme holds nine lights but the expected picture sums eight, so the ninth must add
    // nothing.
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
    // Three times the length but the same way, so the pictures match only if the length does not
    // count.
    sun.direction = direction * 3.0f;
    mScheme->AddInstance(AutoPtr<LightInstance>(new LightInstance(sun)));

    const Image expected = Render([&] { Draw(MakeQuad(), fromParameter); });
    EXPECT_THAT(Render([&] { Draw(MakeQuad(), fromSystem); }), SamePixels(expected));
}

} // namespace
} // namespace Vyr::Test
