// The advanced and the Marvane opaque material of one colour, under one light: the Marvane material's diffuse
// is physically based, the colour over pi, and draws about a third as bright; without it, as bright.

#include "common/Shapes.h"
#include "support/PictureTest.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/materials/AdvancedMaterial.h"
#include "vyr/materials/MarvaneMaterial.h"
#include "vyr/materials/MaterialSources.h"
#include "vyr/objects/UString.h"

#include <numbers>

namespace Vyr::Test {
namespace {

using namespace Devices;

constexpr vec3<float> kColor{0.8f, 0.3f, 0.2f};

class FamiliesSideBySide : public PictureTest {
protected:
    // The picture is 64 by 64, 4096 pixels, of which MeanRed expects the ball to cover more than
    // 500.
    FamiliesSideBySide() : PictureTest(64, 64) {}

    /// The mean red of a ball in the look, lit from the camera by a white directional light.
    float MeanRed(EffectInstance* look) {
        // Set to black so that they add nothing to the directional light. A look without a
        // parameter of that name gives a negative index and is left as it is.
        for (const wchar_t* name : {L"IrradianceEnv", L"SpecularEnv", L"SpecularEnv1"}) {
            const int index = look->Values().Parameters().IndexOfName(Intern(name));
            if (index >= 0) {
                look->Values().Value(index, vec3<float>(0, 0, 0));
            }
        }
        BasicLightValues light;
        light.type = ELightType::Directional;
        light.direction = {0, 0, 1};
        light.ambientColor = {0, 0, 0};
        const AutoPtr<GraphicScheme> scheme = new GraphicScheme;
        scheme->AddInstance(AutoPtr<LightInstance>(new LightInstance(light)));
        mat4<float> world;
        // Scales the ball by 0.4 on each axis and moves it 0.5 along z.
        world.m[0] = world.m[5] = world.m[10] = 0.4f;
        world.m[14] = 0.5f;
        mContext->LocalGraphicScheme(scheme);
        // A float target keeps the means fine enough for the test's 1e-3 tolerance; one step of an
        // 8-bit channel is already about 0.004.
        const AutoPtr<ATarget> target = MakeTarget(EFORMAT_R32G32B32A32_FLOAT);
        RenderInto({target}, mDepthTarget, [&] { Draw(mBall, look, world); });
        mContext->LocalGraphicScheme(nullptr);
        const Image picture = ReadBack(target);
        float sum = 0;
        int count = 0;
        for (int y = 0; y < picture.Height(); ++y) {
            for (int x = 0; x < picture.Width(); ++x) {
                // Alpha tells the ball from the background, so the mean does not depend on how
                // much of the picture the ball fills.
                if (picture.At(x, y)[3] > 0) {
                    sum += picture.At(x, y)[0], ++count;
                }
            }
        }
        // This does not stop the function, so the divisor is kept at 1 or more: an empty picture
        // gives 0, not a division by zero.
        EXPECT_GT(count, 500);
        return sum / std::max(count, 1);
    }

    // Made after the base class is constructed, since the initializer already needs mDevice.
    const AutoPtr<SimpleMesh> mBall = Examples::Tessellate(*mDevice, 48, 24, Examples::Sphere, true);
};

TEST_F(FamiliesSideBySide, TheMarvaneDiffuseIsTheColourOverPiUnlessTurnedOff) {
    AdvancedMaterial advanced;
    advanced.DiffuseColor(ColorSource(kColor));
    // No specular here, nor reflectance below, so that the ratios compare the diffuse parts.
    advanced.SpecularLevel(FloatSource(0.0f));
    const float plain = MeanRed(AutoPtr<EffectInstance>(advanced.ToEffectInstance(*mDevice)));

    MarvaneMaterial marvane;
    marvane.OpaqueDiffuseColor(ColorSource(kColor));
    marvane.OpaqueReflectance(FloatSource(0.0f));
    const float physical = MeanRed(AutoPtr<EffectInstance>(marvane.ToEffectInstance(*mDevice)));
    marvane.UsePhysicallyBasedDiffuse(false);
    const float turnedOff = MeanRed(AutoPtr<EffectInstance>(marvane.ToEffectInstance(*mDevice)));

    // Keeps the divisions below away from a black picture.
    ASSERT_GT(plain, 0.2f);
    // The ratio has to lie between about 0.3173 and 0.3193.
    EXPECT_NEAR(physical / plain, 1 / std::numbers::pi_v<float>, 1e-3f);
    EXPECT_NEAR(turnedOff / plain, 1, 1e-3f);
}

} // namespace
} // namespace Vyr::Test
