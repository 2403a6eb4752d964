// The hatch effect on OpenGL, against its formula.

#include "support/PictureTest.h"
#include "support/StockEffects.h"
#include "vyr/effects/builtin/HatchEffect.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/LightInstance.h"

#include <cmath>

namespace Vyr::Test {
namespace {

using namespace Devices;
using Vector = vec3<float>;

/// A quad that faces the viewer, lit by one directional light, in a float target.
class HatchPicture : public PictureTest {
protected:
    HatchPicture() : PictureTest(24, 20) {
        mColorTarget = MakeTarget(EFORMAT_R32G32B32A32_FLOAT);
        mContext->LocalGraphicScheme(mScheme);
    }

    void UseLight(const Vector& color, const Vector& ambient, const Vector& direction) {
        BasicLightValues light;
        light.type = ELightType::Directional;
        light.color = color;
        light.ambientColor = ambient;
        light.direction = direction;
        mScheme->RemoveAllInstances();
        mScheme->AddInstance(AutoPtr<LightInstance>(new LightInstance(light)));
        mLight = light;
    }

    /// The lit colour of the quad, whose normal is (0, 0, -1).
    Vector Lit() const {
        const float facing = Clamp(Dot(Vector(0, 0, -1), -Normalize(mLight.direction)), 0, 1);
        const Vector sum = mLight.color * facing * mHatch->DiffuseColor() +
                           mHatch->AmbientColor() * mLight.ambientColor + mHatch->EmissiveColor();
        return Min(Max(sum, Vector(0)), Vector(1));
    }

    /// What a pixel shows, counted from the top left as images are, with the window's y upwards.
    Color Expected(int x, int y) const {
        const float cx = x + 0.5f, cy = (mHeight - 1 - y) + 0.5f;
        const float slope = mHatch->HatchSlope(), period = mHatch->HatchPeriod();
        const float phase = std::abs(slope) <= 1 ? cy - slope * cx : cx - cy / slope;
        const float reach = mHatch->HatchLineWidth() + 0.5f;
        // OpenGL's remainder takes the sign of the period.
        float dist = std::abs(phase - period * std::floor(phase / period));
        if (period - dist < reach) {
            dist = period - dist;
        }
        Vector color = Lerp(Lit(), mHatch->HatchTintColor(), mHatch->HatchTintIntensity());
        if (dist < reach) {
            const float edge = 2 * Clamp(dist / reach, 0, 1);
            const float a = std::exp(-edge * edge);
            color = mHatch->HatchLineColor() * a + color * (1 - a);
        }
        return {color, mHatch->Opacity()};
    }

    Image ExpectedPicture() const {
        return Image(mWidth, mHeight, [&](int x, int y) { return Expected(x, y); });
    }

    Image Picture() {
        return Render([&] { Draw(MakeQuad(), mHatch); });
    }

    const AutoPtr<GraphicScheme> mScheme = new GraphicScheme;
    const AutoPtr<HatchEffectInstance> mHatch =
        NewStockInstance<HatchEffectInstance>(mDevice, L"Stock_Hatch");
    BasicLightValues mLight;
};

TEST_F(HatchPicture, TheDefaultTintFillsEverythingBetweenFullStrengthLines) {
    UseLight({0.8f, 0.6f, 0.4f}, {0.1f, 0.2f, 0.3f}, {0.3f, -0.2f, 1});
    const Image picture = Picture();
    EXPECT_THAT(picture, SamePixels(ExpectedPicture(), 1e-4f));
    // Slope 1 and period 10: a pixel with x - y a multiple of 10 lies on a line, in its full colour.
    const int onLine = mHeight - 1 - 3;
    EXPECT_TRUE(IsNear(picture.At(3, onLine), {0, 0, 0, 1}, 1e-5f));
    EXPECT_TRUE(IsNear(picture.At(8, onLine), {1, 1, 0, 1}, 1e-5f)) << "five pixels from the nearest line";
}

TEST_F(HatchPicture, LinesOverTheLitColourFollowTheLightAndEveryValue) {
    mHatch->HatchTintIntensity(0.3f);
    mHatch->HatchLineColor({0.1f, 0.2f, 0.9f});
    mHatch->HatchTintColor({0.9f, 0.1f, 0.4f});
    mHatch->AmbientColor({0.3f, 0.1f, 0.2f});
    mHatch->DiffuseColor({0.7f, 0.9f, 0.5f});
    mHatch->EmissiveColor({0.05f, 0, 0.1f});
    mHatch->Opacity(0.6f);
    const struct {
        float slope, period, width;
        Vector light;
        Vector direction;
    } cases[] = {
        {1, 10, 1, {1, 1, 1}, {0, 0, 1}},            // 45 degrees, lit head on
        {2, 7, 1.3f, {0.5f, 0.4f, 0.3f}, {1, 0, 1}}, // steep: spaced along x
        {-0.5f, 6, 0.7f, {0.9f, 0.2f, 0.6f}, {0, 1, 2}},
        {-3, 9, 2.2f, {2, 2, 2}, {0.1f, 0.1f, 1}}, // a light bright enough to saturate
        {0.25f, 5, 1, {1, 1, 1}, {0, 0, -1}},      // from behind: ambient and emissive only
        {1, 4, 3, {0.6f, 0.7f, 0.8f}, {0, 0, 1}},  // lines wider than their gaps show the remainder's sign
    };
    for (const auto& each : cases) {
        mHatch->HatchSlope(each.slope);
        mHatch->HatchPeriod(each.period);
        mHatch->HatchLineWidth(each.width);
        UseLight(each.light, {0.2f, 0.4f, 0.1f}, each.direction);
        EXPECT_THAT(Picture(), SamePixels(ExpectedPicture(), 1e-4f)) << &each - cases;
    }
}

TEST_F(HatchPicture, ACleanInstanceKeepsItsVariantWhenTheContextAloneChanges) {
    UseLight({1, 1, 1}, {0, 0, 0}, {0, 0, 1});
    Picture();
    mContext->LocalViewerEnabled(true);
    mContext->FlipBackFacingNormals(true);
    EXPECT_EQ(mHatch->ComputeSpecializationKey(mContext).macros, 0);
    Picture();
    EXPECT_EQ(mHatch->LastKey(), 0);

    mHatch->Glossiness(20);
    EXPECT_EQ(mHatch->ComputeSpecializationKey(mContext).macros, 0b11);
    EXPECT_EQ(mHatch->ComputeSpecializationKey(nullptr).macros, 0);
    EXPECT_FALSE(mHatch->IsTransparent(*mContext, nullptr)) << "opacity 1";
    mHatch->Opacity(0.5f);
    EXPECT_TRUE(mHatch->IsTransparent(*mContext, nullptr));
}

} // namespace
} // namespace Vyr::Test
