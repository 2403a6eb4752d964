// The basic material's key and light passes, on the side of each choice that a default material
// does not take.

#include "support/SystemFixture.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/lights/LightSet.h"
#include "vyr/lights/VoxelConeTracingSetting.h"
#include "vyr/materials/BasicMaterialEffect.h"
#include "vyr/states/StateSetter.h"

#include <functional>

namespace Vyr::Test {
namespace {

using namespace Devices;
using Effect = BasicMaterialEffect;

// Checks the choices the basic material makes from its own settings, the draw context, the device
// states and the scheme, without comparing a picture. The fixture ties one material, one scheme
// and one context together, and the key tests change one of them, compute the key and look at its
// macros or at the feature level the material then reports. The light test goes another way: it
// fills schemes of its own and asks the shared effect to divide their lights into sets.
class BasicMaterialKeyBranches : public DeviceTest {
protected:
    BasicMaterialKeyBranches() : DeviceTest(DiagnosticSetup{.className = DeviceNames::Dx11()}) {
        mContext->LocalGraphicScheme(mScheme);
        mContext->ViewMatrix(new SharedMatrix);
        mContext->ProjMatrix(new SharedMatrix);
    }

    /// The macros of the instance's key in the draw context, in the order of their bits.
    std::string Macros() {
        // The key is computed afresh on each call, so a change to the material, context or device
        // states must come before it.
        const SpecializationKey key = mMaterial->ComputeSpecializationKey(mContext);
        std::string names;
        for (std::size_t i = 0; i < Effect::MacroNames().size(); ++i) {
            // Bit i stands for the name at index i: with bits 0 and 2 set the result is the first
            // and third names, joined by a comma. A bit beyond the last name would not show.
            if (key.macros >> i & 1) {
                names += (names.empty() ? "" : ", ") + std::string(Effect::MacroNames()[i].View());
            }
        }
        return names;
    }

    // Members are built in the order they are declared, so the effect has to stay above the
    // material made from it.
    const AutoPtr<IRenderEffect> mEffect = new BasicMaterialEffect(*mDevice, false);
    const AutoPtr<BasicMaterialEffectInstance> mMaterial =
        InterfaceCast<BasicMaterialEffectInstance>(mEffect->NewInstance());
    const AutoPtr<GraphicScheme> mScheme = new GraphicScheme;
    const AutoPtr<ADrawContext> mContext = new ADrawContext(mDevice);
};

TEST_F(BasicMaterialKeyBranches, EachChoiceDefinesOnlyItsOwnMacros) {
    // The scheme holds no light in this test, yet a directional light is expected in every row.
    // Rows whose macro falls between these two spell the list out, as the order is that of the
    // bits.
    const std::string lit = "SPECULAR, LIGHT_DIRECTIONAL_SINGLE";
    const auto rasterizer = [&](std::function<void(StateSetter&)> set) {
        // Holds the setter by value, because the parameter is gone by the time a row runs it.
        return [this, set] {
            StateSetter states(mDevice);
            set(states);
            states.CommitNewStates();
        };
    };
    const struct {
        const char* what;
        std::function<void()> arrange;
        std::string macros;
    } cases[] = {
        {"vertex colours without their alpha",
         [&] { mMaterial->DiffuseColorSource(Effect::ColorSourceVertex); },
         "SPECULAR, DIFFUSE_VERTEX_COLORS, LIGHT_DIRECTIONAL_SINGLE"},
        {"a cubic patch", [&] { mMaterial->BezierPatchEnabled(Effect::BezierPatchCubic); },
         lit + ", TESSELLATION, BEZIER, CUBICBEZIER"},
        {"a rational cubic patch", [&] { mMaterial->BezierPatchEnabled(Effect::BezierPatchRationalCubic); },
         lit + ", TESSELLATION, BEZIER, RATIONALPATCHES, CUBICBEZIER"},
        {"points smaller than a pixel", rasterizer([](StateSetter& s) { s.PointSize(0.5f); }),
         "SPECULAR, POINT_SPRITE, LIGHT_DIRECTIONAL_SINGLE"},
        {"flat colours", rasterizer([](StateSetter& s) { s.ColorInterpolationEnable(false); }),
         "SPECULAR, NO_COLOR_INTERPOLATION, LIGHT_DIRECTIONAL_SINGLE"},
        {"a negative depth priority", [&] { mContext->DepthPriority(-1); },
         "SPECULAR, LIGHT_DIRECTIONAL_SINGLE, DEPTH_PRIORITY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All rows share one device, material and context, so whatever a row may have changed is
        // put back before the next is arranged.
        mDevice->SetDefaultState();
        mMaterial->DiffuseColorSource(Effect::ColorSourceParameter);
        mMaterial->BezierPatchEnabled(Effect::BezierPatchNone);
        mContext->DepthPriority(0);
        c.arrange();
        // Compares the whole list, so a macro too many fails as surely as one missing.
        EXPECT_EQ(Macros(), c.macros);
    }
}

// Voxelizing and cone tracing need the fifth feature level; the geometry pass of cone tracing does not.
TEST_F(BasicMaterialKeyBranches, OnlyTheVoxelPassesRaiseTheFeatureLevel) {
    const AutoPtr setting = new VoxelConeTracingSetting;
    mScheme->VoxelConeTracing(setting);
    for (const auto& [mode, level] :
         {std::pair(EVoxelConeTracingMode::Voxelization, EFeatureLevel::Level5_0),
          std::pair(EVoxelConeTracingMode::ConeTracing, EFeatureLevel::Level5_0),
          std::pair(EVoxelConeTracingMode::ConeTracingGPass, EFeatureLevel::Level2_0)}) {
        // The scheme was given this setting before the loop, so only its mode changes here.
        setting->Mode(mode);
        // The key itself is not needed; the level is read after computing it. The last mode also
        // shows that the level falls again after two passes that raised it.
        mMaterial->ComputeSpecializationKey(mContext);
        EXPECT_EQ(mMaterial->RequiredFeatureLevel(), level) << static_cast<int>(mode);
    }
}

// A pass of a shadowed point light takes the point and spot lights beside it, one of a shadowed spot light
// only spot lights, one of a shadowed directional light any light; the rest share passes of their own, after
// the shadowed light's.
TEST_F(BasicMaterialKeyBranches, LightSetsJoinWhatTheShadowedLightAdmits) {
    const auto light = [](ELightType type, bool shadow = false) {
        BasicLightValues values;
        values.type = type;
        values.castsShadow = shadow;
        return AutoPtr<LightInstance>(new LightInstance(values));
    };
    const struct {
        ELightType shadowed;
        // How many of the three unshadowed lights join the shadowed one, and how many are left
        // over. For a shadowed point light the point and spot lights join, 2, and the directional
        // one is left, 1.
        int shadowedPass, otherPass;
    } cases[] = {{ELightType::Point, 2, 1}, {ELightType::Spot, 1, 2}, {ELightType::Directional, 3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.shadowed));
        // A new scheme for each row keeps out the lights of the row before.
        const AutoPtr scheme = new GraphicScheme;
        scheme->UnlimitedLightEnable(true);
        scheme->AddInstance(light(c.shadowed, true));
        scheme->AddInstance(light(ELightType::Point));
        scheme->AddInstance(light(ELightType::Spot));
        scheme->AddInstance(light(ELightType::Directional));
        scheme->UpdateCompositeKey(mDevice->NextSceneStamp());
        LightSetList* sets = mEffect->CreateLightSets(scheme);
        ASSERT_NE(sets, nullptr);
        // Stops the test on a wrong count, before a set that may not exist is indexed below. With
        // nothing left over there is no second set.
        ASSERT_EQ(sets->Count(), c.otherPass > 0 ? 2 : 1);
        const LightSet& first = *(*sets)[0];
        EXPECT_EQ(std::pair(first.mShadowedStart, first.mShadowedCount), std::pair(0, 1));
        // Starts count within a set: the unshadowed lights follow the one shadowed light, hence 1,
        // while the second set has none and starts at 0.
        EXPECT_EQ(std::pair(first.mNativeStart, first.mNativeCount), std::pair(1, c.shadowedPass));
        if (c.otherPass > 0) {
            const LightSet& second = *(*sets)[1];
            EXPECT_EQ(second.mShadowedCount, 0);
            EXPECT_EQ(std::pair(second.mNativeStart, second.mNativeCount), std::pair(0, c.otherPass));
        }
    }
}

} // namespace
} // namespace Vyr::Test
