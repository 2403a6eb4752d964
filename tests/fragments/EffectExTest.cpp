/*
 * Checks how the values of fragment inputs travel into the parameters of an effect instance. A
 * graphic scheme first has its instances define their inputs on a bridge, which matches them by
 * name with the effect's parameters; activation then copies the values across. The tests change
 * inputs after such a copy and look at which ones arrive: those of a stamped instance, those sent
 * by force, those converted when the world locale moves, or the dirty cells of a separate value
 * set. Without definitions nothing arrives, so defining comes before activating.
 */
#include "fragments/Builders.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/effects/EffectInstance.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/effects/parameters/ParameterValues.h"
#include "vyr/fragments/EffectEx.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/objects/math/Locale.h"

namespace Vyr::Test {
namespace {

using namespace Devices;

// Indices into the effect's parameters: the order has to be the one in which CompiledEffect adds
// them.
enum EffectParameter { kExposure, kFirstPower, kSecondPower, kPosition, kCorners, kView };

/// Stands for the effect compiled from two lights.
class CompiledEffect : public ARenderEffect {
public:
    explicit CompiledEffect(AVirtualDevice& device) : ARenderEffect(device) {
        for (const char* name : {"exposure", "light_0_fiu_power", "light_1_fiu_power"}) {
            Parameters().Add(new AParameter(N(name), EType::Float));
        }
        Parameters().Add(new AParameter(N("position"), EType::Float3));
        Parameters().Add(new AParameter(N("corners"), EType::Float3, 2));
        Parameters().Add(new AParameter(N("view"), EType::Float4x4));
    }

    AVertexFormat& RequiredVertexFormat(const EffectInstance*, ShaderStageSet*) override {
        return DefaultVertexFormat();
    }
    // The draw hooks stay empty, so the values that a test reads are those the bridge wrote.
    void Activate(ADrawContext&, bool) override {}
    void Update(ADrawContext&, const EffectInstance&) override {}
    void ActivatePass(ADrawContext&, int) override {}
    IRenderEffect* CloneEffect(AVirtualDevice&) override { return nullptr; }
};

class FragmentValues : public DeviceTest {
protected:
    FragmentValues() {
        mBridge->RenderEffect(mEffect->NewInstance());
        mScheme.AddInstance(mFirst);
        mScheme.AddInstance(mSecond);
    }

    // Input 0 has no counterpart in the effect. Input 1 is not sharable, so each light's power
    // goes under a prefixed name: light_0_fiu_power for the instance added first,
    // light_1_fiu_power for the next.
    static AutoPtr<PlainInstance> MakeLight(float power) {
        const auto light = MakeFragment("light", {"optimisedAway", "power"});
        light->Input(1)->IsNotSharableParam(true);
        light->Input(1)->AsFloat(power);
        return new PlainInstance(light);
    }

    // Asks the bridge for its effect instance on each call, because a test may have replaced it.
    ParameterValues& Activated(bool force = false) {
        mScheme.Activate(*mContext, mBridge, force);
        return mBridge->RenderEffect()->Values();
    }

    AutoPtr<ADrawContext> mContext = new ADrawContext(mDevice);
    AutoPtr<CompiledEffect> mEffect = new CompiledEffect(*mDevice);
    AutoPtr<EffectEx> mBridge = new EffectEx(mDevice);
    AutoPtr<PlainInstance> mFirst = MakeLight(2.0f);
    AutoPtr<PlainInstance> mSecond = MakeLight(3.0f);
    GraphicScheme mScheme;
};

TEST_F(FragmentValues, ReachTheEffectUnderUniqueNamesWhenTheyAreAnnounced) {
    AddInput(*mSecond->ShaderFragment(), "exposure")->AsFloat(0.5f);
    mScheme.DefineCBs(mBridge);
    EXPECT_EQ(Activated().AsFloat(kExposure), 0.5f);
    EXPECT_EQ(Activated().AsFloat(kFirstPower), 2.0f);
    EXPECT_EQ(Activated().AsFloat(kSecondPower), 3.0f);

    // Both inputs change but only the second instance is stamped, so an unforced activation brings
    // 30 and leaves the first at 2 until force is used.
    mFirst->ShaderFragment()->Input(1)->AsFloat(20.0f);
    mSecond->ShaderFragment()->Input(1)->AsFloat(30.0f);
    const int stamp = mDevice->NextSceneStamp();
    mSecond->StampModified(AFragmentInstance::WHOLE_INSTANCE, stamp);
    // Read after the stamping, so that a difference can only come from the activation.
    const unsigned changes = AFragmentInstanceBase::ChangeCount();
    EXPECT_EQ(Activated().AsFloat(kFirstPower), 2.0f);
    EXPECT_EQ(Activated().AsFloat(kSecondPower), 30.0f);
    EXPECT_EQ(mSecond->RealizedTag(AFragmentInstance::WHOLE_INSTANCE), stamp);
    EXPECT_NE(AFragmentInstanceBase::ChangeCount(), changes) << "a tag realized is a change to count";
    EXPECT_EQ(Activated(true).AsFloat(kFirstPower), 20.0f);

    // The definitions do not carry over to a new effect instance: even a forced activation writes
    // nothing into it.
    mBridge->RenderEffect(mEffect->NewInstance());
    EXPECT_FALSE(Activated(true).HasValue(kFirstPower));
}

TEST_F(FragmentValues, AMoveOfTheWorldLocaleConvertsOnlyWhatDependsOnIt) {
    // Floats near 1e9 lie 64 apart, so the offset of 8 survives only if the locales are subtracted
    // in double precision.
    ALocale lightLocale({1e9, 0, 0}), worldLocale({1e9 - 8, 0, 0});
    mFirst->mLocale = &lightLocale;
    AFragment& light = *mFirst->ShaderFragment();
    const vec3<float> corners[] = {{0, 0, 0}, {0.25f, 1, 1}};
    AddInput(light, "position", EType::Float3)->AsFloat3(1, 2, 3);
    AddInput(light, "corners", EType::Float3, 2)->AsFloat3Array(corners, 2);
    AddInput(light, "view", EType::Float4x4)->AsMatrix(ADevMatrix().ToMat4<float>());
    for (AParameter* input : light.Inputs()) {
        input->IsLocaleDependent(true);
    }
    mScheme.DefineCBs(mBridge);
    mContext->WorldLocale(&lightLocale);
    EXPECT_EQ(Activated().AsFloat3(kPosition), vec3<float>(1, 2, 3));

    // Neither stamped nor forced, this change must stay behind at 2 although the input is marked
    // as locale dependent too.
    light.Input(N("power"))->AsFloat(20.0f);
    mContext->WorldLocale(&worldLocale);
    const ParameterValues& values = Activated();
    EXPECT_EQ(values.AsFloat3(kPosition), vec3<float>(9, 2, 3));
    EXPECT_EQ(values.AsFloat3Array(kCorners)[1], vec3<float>(8.25f, 1, 1));
    // The matrix moves the opposite way to the points: x went from 1 to 9, and -8 takes it back.
    EXPECT_EQ(ADevMatrix(values.AsMatrix(kView)).M41, -8.0f);
    EXPECT_EQ(values.AsFloat(kFirstPower), 2.0f);
    // The context outlives the locales on this test's stack, so it must let go of them.
    mContext->WorldLocale(nullptr);
}

TEST_F(FragmentValues, OfSeparateValuesOnlyTheDirtyCellsAreCopied) {
    AFragment& light = *mFirst->ShaderFragment();
    AddInput(light, "exposure");
    mBridge->DefineCBs(mFirst, N("material"), light, N("light_0_fiu"), 0);
    // Indexed by the light's inputs, not by EffectParameter: 1 is power and 2 the added exposure.
    ParameterValues own(light.Inputs());
    ParameterValues& target = mBridge->RenderEffect()->Values();
    own.AsFloat(1, 5.0f);
    mBridge->UpdateCBs(*mContext, mFirst, N("material"), &own, false);
    EXPECT_EQ(target.AsFloat(kFirstPower), 5.0f);

    own.AsFloat(1, 6.0f);
    // The 6 is no longer dirty, so the next update passes it over and the target keeps 5.
    own.ClearDirty();
    own.AsFloat(2, 0.5f);
    mBridge->UpdateCBs(*mContext, mFirst, N("material"), &own, false);
    EXPECT_EQ(target.AsFloat(kExposure), 0.5f);
    EXPECT_EQ(target.AsFloat(kFirstPower), 5.0f);
}

// A copy shares the effect instance and the keys but defines nothing; an assignment takes the definitions
// as well.
TEST_F(FragmentValues, ACopyDefinesNothingAndAnAssignmentTakesTheDefinitions) {
    mBridge->MaterialKey(N("material"));
    mBridge->SchemeKey(N("scheme"));
    mScheme.DefineCBs(mBridge);
    ParameterValues& values = Activated();
    ASSERT_EQ(values.AsFloat(kFirstPower), 2.0f);

    const AutoPtr<EffectEx> copy = mBridge->Clone();
    EXPECT_EQ(copy->RenderEffect(), mBridge->RenderEffect());
    EXPECT_EQ(copy->MaterialKey(), N("material"));
    EXPECT_EQ(copy->SchemeKey(), N("scheme"));
    mFirst->ShaderFragment()->Input(1)->AsFloat(20.0f);
    // Forced, so that a missing stamp cannot be why the value stays at 2.
    mScheme.Activate(*mContext, copy, true);
    EXPECT_EQ(values.AsFloat(kFirstPower), 2.0f);

    const AutoPtr<EffectEx> assigned = new EffectEx(nullptr);
    const unsigned writes = assigned->Writes();
    *assigned = *mBridge;
    EXPECT_NE(assigned->Writes(), writes);
    EXPECT_EQ(assigned->SchemeKey(), N("scheme"));
    EXPECT_EQ(assigned->MaterialKey(), N("material"));
    // The 20 appears in the values fetched from the first bridge, so the assigned one writes to
    // the same effect instance.
    mScheme.Activate(*mContext, assigned, true);
    EXPECT_EQ(values.AsFloat(kFirstPower), 20.0f);
}

} // namespace
} // namespace Vyr::Test
