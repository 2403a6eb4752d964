// Every built-in surface effect but the zebra, which clip planes do not cut on OpenGL, keeps only what lies
// on the kept side of the context's enabled planes.

#include "support/PictureTest.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/objects/Text.h"
#include "vyr/objects/math/Plane.h"
#include "vyr/system/caches/CacheAccess.h"

namespace Vyr::Test {
namespace {

using namespace Devices;

constexpr int kSize = 32;

class ClippedEffects : public PictureTest {
protected:
    ClippedEffects() : PictureTest(kSize, kSize) {
        mContext->LocalGraphicScheme(mScheme);
        BasicLightValues light;
        light.direction = Normalize(vec3<float>(0.2f, -0.3f, 1));
        light.color = {0.8f, 0.7f, 0.6f};
        light.ambientColor = {0.2f, 0.2f, 0.2f};
        mScheme->AddInstance(AutoPtr<LightInstance>(new LightInstance(light)));
    }

    const AutoPtr<GraphicScheme> mScheme = new GraphicScheme;
};

// Six planes, of which only the last is enabled: it cuts away x < -0.25 in the world, where the quad is drawn
// half as wide, so the picture loses its left eighth and half of the next.
TEST_F(ClippedEffects, EachSurfaceEffectIsCutByTheEnabledPlaneAlone) {
    const AutoPtr<XPlaneSet<float>> planes = new XPlaneSet<float>;
    for (int i = 0; i < 5; ++i) {
        planes->Add({0, 1, 0, -2}); // would cut everything
    }
    planes->Add({1, 0, 0, 0.25f});
    planes->EnabledMask(0b100000);
    const mat4<float> world = Scale({0.5f, 1, 1});
    for (const wchar_t* name :
         {L"Stock_Solid", L"Stock_DepthMap", L"Stock_Gooch", L"Stock_Gradient", L"Stock_Hatch"}) {
        SCOPED_TRACE(Objects::ToUtf8(name));
        const AutoPtr<EffectInstance> instance = AcquireEffect(mDevice, Objects::Intern(name))->NewInstance();
        ASSERT_TRUE(instance);
        const auto quad = MakeQuad();
        mContext->ClippingPlanes(nullptr);
        const Image whole = Render([&] { Draw(quad, instance, world); });
        ASSERT_EQ(whole.Count(mBackground), kSize * kSize / 2) << "the quad covers the middle half";

        mContext->ClippingPlanes(planes);
        const Image expected(kSize, kSize, [&](int x, int y) {
            const float worldX = (2 * x + 1.0f) / kSize - 1;
            return worldX < -0.25f ? mBackground : whole.At(x, y);
        });
        EXPECT_THAT(Render([&] { Draw(quad, instance, world); }), SamePixels(expected));
    }
}

} // namespace
} // namespace Vyr::Test
