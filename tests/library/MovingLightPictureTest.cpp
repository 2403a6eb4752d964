// The scene of the demo that changes from frame to frame, drawn here from the example's own source: after the
// host moves the light through its instance and writes the materials' instance values, each frame is the
// picture that a scene made afresh with those values gives.

#define MOVING_LIGHT_WITHOUT_MAIN
#include "moving_light.cpp"
#include "support/PictureTest.h"

#include <vector>

namespace Vyr::Test {
namespace {

using namespace Devices;
namespace Moving = Examples::MovingLight;

class MovingLightPicture : public PictureTest {
protected:
    MovingLightPicture() : PictureTest(Moving::kWidth / 2, Moving::kHeight / 2) {}

    Image Picture(Moving::Scene& scene) {
        return Render([&] {
            UseState("FillCullBack");
            scene.Draw(*mContext);
        });
    }
};

TEST_F(MovingLightPicture, EachFrameIsWhatAFreshSceneWithItsValuesDraws) {
    Moving::Scene running(*mDevice, 0);
    Image first;
    for (int frame = 0; frame < Moving::kFrames; ++frame) {
        running.Change(frame);
        const Image drawn = Picture(running);
        if (frame == 0) {
            first = drawn;
        }
        if (frame == 0 || frame == Moving::kFrames / 2 || frame == Moving::kFrames - 1) {
            SCOPED_TRACE(frame);
            Moving::Scene fresh(*mDevice, frame);
            EXPECT_THAT(drawn, SamePixels(Picture(fresh)));
        }
    }
    Moving::Scene last(*mDevice, Moving::kFrames - 1);
    EXPECT_GT(Picture(last).CountOtherThan(kClear), 0);
    EXPECT_THAT(Picture(last), testing::Not(SamePixels(first, 0.05f, Moving::kWidth * Moving::kHeight / 20)))
        << "the changes show";
}

// Within one scene the materials' new values show at the next draw, and the moved light only in the next
// scene.
TEST_F(MovingLightPicture, AMovedLightWaitsForTheNextSceneAndValuesForTheNextDraw) {
    constexpr int kLast = Moving::kFrames - 1;
    Moving::Scene onlyValues(*mDevice, 0);
    onlyValues.ChangeMaterials(kLast);
    const Image valuesChanged = Picture(onlyValues);
    Moving::Scene last(*mDevice, kLast);
    const Image everythingChanged = Picture(last);
    ASSERT_THAT(valuesChanged, testing::Not(SamePixels(everythingChanged)));

    Moving::Scene scene(*mDevice, 0);
    Image sameScene, nextScene;
    RenderInto({mColorTarget}, mDepthTarget, [&] {
        UseState("FillCullBack");
        scene.Draw(*mContext);
        scene.Change(kLast);
        mDevice->ClearTargets(EClearFlags::All, kClear);
        scene.Draw(*mContext);
        sameScene = ReadBack(mColorTarget);
        mDevice->EndScene();
        mDevice->BeginScene();
        mDevice->ClearTargets(EClearFlags::All, kClear);
        scene.Draw(*mContext);
        nextScene = ReadBack(mColorTarget);
    });
    EXPECT_THAT(sameScene, SamePixels(valuesChanged));
    EXPECT_THAT(nextScene, SamePixels(everythingChanged));
}

// The parameters that a host writes to change a material's literal values, as the instances have them.
TEST_F(MovingLightPicture, TheInstancesHaveTheParametersThatTheGuideNames) {
    AdvancedMaterial advanced;
    advanced.DiffuseColor(ColorSource(vec3<float>(0.5f, 0.5f, 0.5f)));
    advanced.SpecularLevel(FloatSource(0.5f));
    advanced.TransparencyLevel(FloatSource(0.5f));
    advanced.EmissiveColor({0.1f, 0.1f, 0.1f});
    MarvaneMaterial opaque;
    MarvaneMaterial metal;
    metal.MaterialType(MarvaneMaterial::Metal);
    metal.SurfaceAnisotropy(FloatSource(0.5f));
    MarvaneMaterial layered;
    layered.MaterialType(MarvaneMaterial::Layered);
    MarvaneMaterial glazing;
    glazing.MaterialType(MarvaneMaterial::Glazing);
    const struct {
        const char* what;
        AutoPtr<EffectInstance> look;
        std::vector<const wchar_t*> names;
    } rows[] = {
        {"advanced",
         advanced.ToEffectInstance(*mDevice),
         {L"DiffuseColor", L"DiffuseLevel", L"SpecularColor", L"SpecularLevel", L"SpecularGlossiness",
          L"TransparencyColor", L"TransparencyLevel", L"EmissiveColor", L"physicallyBasedDiffuse",
          L"IrradianceEnv", L"SpecularEnv"}},
        {"opaque",
         opaque.ToEffectInstance(*mDevice),
         {L"SurfaceDiffuse_value", L"SurfaceReflect_value", L"SurfaceRough_value", L"SurfaceAlbedo_value",
          L"physicallyBasedDiffuse", L"IrradianceEnv", L"SpecularEnv"}},
        {"metal",
         metal.ToEffectInstance(*mDevice),
         {L"SurfaceReflect_value", L"SurfaceRough_value", L"SurfaceAniso_value", L"SurfaceRotation_value"}},
        {"layered", layered.ToEffectInstance(*mDevice), {L"SurfaceDiffuse_value", L"SurfaceReflect_value"}},
        {"glazing", glazing.ToEffectInstance(*mDevice), {L"SurfaceReflect_value"}},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(row.look) << row.what;
        for (const wchar_t* name : row.names) {
            EXPECT_GE(row.look->Values().Parameters().IndexOfName(Intern(name)), 0)
                << row.what << ": " << ToUtf8(name);
        }
    }
}

} // namespace
} // namespace Vyr::Test
