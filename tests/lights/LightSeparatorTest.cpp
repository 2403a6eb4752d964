#include "support/SystemFixture.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/effects/EffectInstance.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/lights/LightSet.h"
#include "vyr/states/DeviceState.h"
#include "vyr/states/StateBlock.h"
#include "vyr/system/Sys.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/textures/Target.h"

#include <functional>
#include <tuple>

namespace Vyr::Test {
namespace {

using namespace Devices;

/// An effect that splits any scheme's lights into so many sets.
class SplittingEffect : public ARenderEffect {
public:
    // The sets are empty but distinct objects, which is enough, as the tests tell passes apart by
    // the address of the set.
    SplittingEffect(AVirtualDevice& device, int sets) : ARenderEffect(device) {
        for (int i = 0; i < sets; ++i) {
            mSets.Add(new LightSet);
        }
    }

    // The scheme is ignored and the list is never null. With zero sets it is an empty list, so the
    // separator meets that case and not a missing list.
    LightSetList* CreateLightSets(GraphicScheme*) override { return &mSets; }
    void Restore(ADrawContext&, bool) override {}
    void Terminate() override {}
    AVertexFormat& RequiredVertexFormat(const EffectInstance*, ShaderStageSet*) override {
        return DefaultVertexFormat();
    }
    void Activate(ADrawContext&, bool) override {}
    void Update(ADrawContext&, const EffectInstance&) override {}
    void ActivatePass(ADrawContext&, int) override {}
    IRenderEffect* CloneEffect(AVirtualDevice&) override { return nullptr; }

private:
    LightSetList mSets;
};

/// One pass each draw, which notes the unlit scale and the light set that it finds.
class NotingEffect : public SplittingEffect {
public:
    // One effect pass per draw means that ActivatePass is called once for each light set, so the
    // length of passes is the number of draws.
    NotingEffect(AVirtualDevice& device, int sets) : SplittingEffect(device, sets) { PassCount(1); }

    void ActivatePass(ADrawContext& context, int) override {
        // The values are read at the moment of the pass, since both the scale and the active set
        // are put back once the draw is over.
        passes.emplace_back(context.UnlitScale(), context.ActiveGraphicScheme().ActivateLightSet());
    }

    std::vector<std::pair<float, const LightSet*>> passes;
};

/// What one pass found bound.
struct PassStates {
    // Stays false when BeginPass refuses the pass. The other defaults differ from what an additive
    // pass shows, so a pass that was not recorded cannot look like one.
    bool drawn = false;
    float unlitScale = 0;
    const LightSet* lightSet = nullptr;
    ECompare depth = ECompare::Never;
    bool blending = false;
    EBlend source = EBlend::Zero;
    EBlend destination = EBlend::Zero;
    EColorWriteEnable mask = EColorWriteEnable::None;
};

class LightPasses : public DeviceTest {
protected:
    LightPasses() {
        // The scheme asks for separated lights, and the scale of 0.5 differs from both 0 and 1, so
        // a scale that was lost or replaced would show.
        mScheme->UnlimitedLightEnable(true);
        mContext->LocalGraphicScheme(mScheme);
        mContext->UnlitScale(0.5f);
    }

    /// Draws as the standard draw does, and reads the states of each pass.
    std::vector<PassStates> Draw(LightSeparator& separator, IRenderEffect& effect) {
        const AutoPtr<EffectInstance> instance = effect.NewInstance();
        std::vector<PassStates> passes;
        // No light sets means no passes through the separator, which the caller sees as an empty
        // list.
        if (!separator.InitLightPasses(mScheme, instance)) {
            return passes;
        }
        // The context's scale is read once, before the passes; the separator's own factor is
        // multiplied in per pass, 1 for the first and 0 for later ones.
        const float unlitScale = mContext->UnlitScale();
        for (; !separator.Terminated(); separator.NextPass()) {
            // The entry is added before BeginPass, so a refused pass still counts, with drawn left
            // at false. The continue below still runs NextPass, so the loop goes on to its end.
            PassStates& pass = passes.emplace_back();
            if (!separator.BeginPass(*mDevice)) {
                continue;
            }
            const ABlendState& blend = *mDevice->BlendState();
            // The values follow the order of the fields of PassStates. They have to be read before
            // EndPass, which clears the light set and may bind the old states again.
            pass = {true,
                    unlitScale * separator.UnlitScale(),
                    mScheme->ActivateLightSet(),
                    mDevice->DepthStencilState()->DepthFunction(),
                    blend.BlendEnable(0),
                    blend.SourceBlend(0),
                    blend.DestinationBlend(0),
                    blend.WriteMask(0)};
            separator.EndPass();
        }
        return passes;
    }

    AStateBlock Bound() {
        AStateBlock states;
        mDevice->DumpVyrState(states);
        return states;
    }

    const AutoPtr<GraphicScheme> mScheme = new GraphicScheme;
    const AutoPtr<ADrawContext> mContext = new ADrawContext(mDevice);
};

TEST_F(LightPasses, LaterPassesAddTheirLightsOnTopAndTheStatesComeBack) {
    // Blending is switched off before the snapshot, so the first pass must be found without it and
    // later blending can come only from the separator.
    AcquireRenderState(mDevice, VYR_NAME(L"BlendOff"))->Activate(*mContext, false);
    AStateBlock before = Bound();
    const AutoPtr effect = new SplittingEffect(*mDevice, 3);
    LightSeparator separator;
    const std::vector<PassStates> passes = Draw(separator, *effect);
    ASSERT_EQ(passes.size(), 3u);
    EXPECT_EQ(passes[0].unlitScale, 0.5f);
    EXPECT_FALSE(passes[0].blending);
    EXPECT_NE(passes[0].depth, ECompare::Equal);
    for (const PassStates& pass : {passes[1], passes[2]}) {
        EXPECT_TRUE(pass.drawn);
        EXPECT_EQ(pass.unlitScale, 0);
        // With an equal test the later passes touch only the pixels whose depth an earlier pass
        // wrote, so light is added to the visible surface and not to what lies behind it.
        EXPECT_EQ(pass.depth, ECompare::Equal);
        EXPECT_TRUE(pass.blending);
        EXPECT_EQ(pass.source, EBlend::One);
        EXPECT_EQ(pass.destination, EBlend::One);
        // Alpha is masked out, so the target keeps the alpha of the first pass instead of a sum.
        EXPECT_EQ(pass.mask, EColorWriteEnable::RedGreenBlue);
    }
    EXPECT_NE(passes[1].lightSet, passes[2].lightSet);
    EXPECT_EQ(mScheme->ActivateLightSet(), nullptr);
    EXPECT_TRUE(Bound().Diff(before, true, nullptr)) << "the states of before are bound again";

    // A separator that is used again finds its additive states still made, and draws the second pass too.
    const std::vector<PassStates> again = Draw(separator, *effect);
    ASSERT_EQ(again.size(), 3u);
    EXPECT_TRUE(again[1].drawn);
    EXPECT_EQ(again[1].destination, EBlend::One);
    EXPECT_TRUE(Bound().Diff(before, true, nullptr));
}

// A copy goes on from the pass at which its source stood, over the same light sets of the same scheme.
TEST_F(LightPasses, ACopyGoesOnFromThePassOfItsSource) {
    const AutoPtr effect = new SplittingEffect(*mDevice, 3);
    const AutoPtr<EffectInstance> instance = effect->NewInstance();
    LightSeparator separator;
    ASSERT_TRUE(separator.InitLightPasses(mScheme, instance));
    // Moves to the second pass without drawing the first, so the copies below start from an index
    // other than 0.
    separator.NextPass();
    ASSERT_TRUE(separator.BeginPass(*mDevice));
    const LightSet* second = mScheme->ActivateLightSet();
    separator.EndPass();
    ASSERT_NE(second, nullptr);

    LightSeparator copy(separator), assigned;
    assigned = separator;
    // Clone returns a plain pointer that the caller owns, hence the unique_ptr.
    const std::unique_ptr<LightSeparator> clone(separator.Clone());
    // The three run one after another, and each starts at pass 1, so advancing one does not move
    // the others. With three sets, one NextPass leads to pass 2 and the next one ends the draw.
    for (LightSeparator* other : {&copy, &assigned, clone.get()}) {
        EXPECT_EQ(other->Pass(), 1);
        EXPECT_EQ(other->UnlitScale(), 0);
        ASSERT_TRUE(other->BeginPass(*mDevice));
        EXPECT_EQ(mScheme->ActivateLightSet(), second);
        other->EndPass();
        other->NextPass();
        EXPECT_FALSE(other->Terminated());
        other->NextPass();
        EXPECT_TRUE(other->Terminated());
    }
}

// An assigned separator takes its source's saved states too: at its last pass it binds the states of before.
TEST_F(LightPasses, AnAssignedSeparatorEndsTheDrawItsSourceBegan) {
    AcquireRenderState(mDevice, VYR_NAME(L"BlendMultOver"))->Activate(*mContext, false); // not the defaults
    AStateBlock before = Bound();
    const AutoPtr effect = new SplittingEffect(*mDevice, 3);
    const AutoPtr<EffectInstance> instance = effect->NewInstance();
    LightSeparator separator;
    ASSERT_TRUE(separator.InitLightPasses(mScheme, instance));
    // Draws passes 0 and 1 and leaves the separator at pass 2, the last one, not yet begun.
    for (int pass = 0; pass < 2; ++pass, separator.NextPass()) {
        ASSERT_TRUE(separator.BeginPass(*mDevice));
        separator.EndPass();
    }
    // The additive states stay bound between passes and are replaced only after the last one, so
    // the draw is still open at this point.
    EXPECT_FALSE(Bound().Diff(before, true, nullptr)) << "the additive states are bound";

    LightSeparator assigned;
    // From here on only the assigned separator is used, so the states it binds at the end must
    // have come over with the assignment.
    assigned = separator;
    ASSERT_TRUE(assigned.BeginPass(*mDevice));
    assigned.EndPass();
    EXPECT_TRUE(Bound().Diff(before, true, nullptr));
}

TEST_F(LightPasses, ATargetThatBlendedKeepsItsSourceFactor) {
    AcquireRenderState(mDevice, VYR_NAME(L"BlendMultOver"))->Activate(*mContext, false);
    const AutoPtr effect = new SplittingEffect(*mDevice, 2);
    LightSeparator separator;
    const std::vector<PassStates> passes = Draw(separator, *effect);
    ASSERT_EQ(passes.size(), 2u);
    // The target blended by source alpha before, so its colour is still weighted by alpha. Only
    // the destination factor changes to One, which keeps what the first pass drew.
    EXPECT_EQ(passes[1].source, EBlend::SourceAlpha);
    EXPECT_EQ(passes[1].destination, EBlend::One);
}

// Under independent blending every bound target adds on top, each keeping its own source factor and colours.
TEST_F(LightPasses, EachTargetOfAnIndependentBlendAddsOnTop) {
    const AutoPtr<ATarget> first = AcquireTarget(mDevice, 8, 8, Objects::EFORMAT_R8G8B8A8_UNORM),
                           second = AcquireTarget(mDevice, 8, 8, Objects::EFORMAT_R8G8B8A8_UNORM);
    ATarget* const targets[] = {first, second};
    ASSERT_TRUE(mDevice->SetTargets(2, targets, nullptr));
    const AutoPtr<ABlendState> state = new ABlendState(mDevice);
    // With independent blending a target has its own factors and mask, so the separator must adapt
    // each bound target and not just the first.
    state->IndependentBlendEnable(true);
    state->SourceBlend(0, EBlend::SourceAlpha); // left by an earlier use; the target does not blend
    state->SetBlendEnable(1, true);
    state->SourceBlend(1, EBlend::SourceAlpha);
    // Alpha is included so that the check below can see it taken away while red stays and green
    // and blue remain off.
    state->SetWriteMask(1, EColorWriteEnable::Red | EColorWriteEnable::Alpha);
    mDevice->SetBlendState(state);
    const AutoPtr effect = new SplittingEffect(*mDevice, 2);
    const AutoPtr<EffectInstance> instance = effect->NewInstance();
    LightSeparator separator;
    ASSERT_TRUE(separator.InitLightPasses(mScheme, instance));
    separator.NextPass();
    ASSERT_TRUE(separator.BeginPass(*mDevice));
    using Target = std::tuple<bool, EBlend, EBlend, EColorWriteEnable>;
    // Reads the state bound at the time of the call, so it has to be used between BeginPass and
    // EndPass.
    const auto target = [&](int i) {
        const ABlendState& blend = *mDevice->BlendState();
        return Target(blend.BlendEnable(i), blend.SourceBlend(i), blend.DestinationBlend(i),
                      blend.WriteMask(i));
    };
    // Target 0 was not blending, so its leftover SourceAlpha has no meaning and is replaced by
    // One.
    EXPECT_EQ(target(0), Target(true, EBlend::One, EBlend::One, EColorWriteEnable::RedGreenBlue));
    EXPECT_EQ(target(1), Target(true, EBlend::SourceAlpha, EBlend::One, EColorWriteEnable::Red));
    separator.EndPass();

    // With one target bound, the second keeps its own states.
    ASSERT_TRUE(mDevice->SetTargets(1, targets, nullptr));
    // The test's own state is bound again, so the second separator starts from the same blend as
    // the first.
    mDevice->SetBlendState(state);
    LightSeparator single;
    ASSERT_TRUE(single.InitLightPasses(mScheme, instance));
    single.NextPass();
    ASSERT_TRUE(single.BeginPass(*mDevice));
    EXPECT_EQ(target(0), Target(true, EBlend::One, EBlend::One, EColorWriteEnable::RedGreenBlue));
    // The expected factor and mask are read from the original state: here alpha is still written,
    // unlike in the case with two targets.
    EXPECT_EQ(target(1), Target(true, EBlend::SourceAlpha, state->DestinationBlend(1), state->WriteMask(1)));
    single.EndPass();
    // The device lets go of the targets before the pointers to them go out of scope.
    mDevice->SetTargets(0, nullptr, nullptr);
}

TEST_F(LightPasses, OneSetDrawsOnceWithTheMaterialsStatesAndNoSetNotThroughTheSeparator) {
    AStateBlock before = Bound();
    const AutoPtr one = new SplittingEffect(*mDevice, 1);
    LightSeparator separator;
    const std::vector<PassStates> passes = Draw(separator, *one);
    ASSERT_EQ(passes.size(), 1u);
    // The only pass is also the first, so it draws the unlit part in full.
    EXPECT_EQ(passes[0].unlitScale, 0.5f);
    EXPECT_TRUE(Bound().Diff(before, true, nullptr));

    const AutoPtr none = new SplittingEffect(*mDevice, 0);
    LightSeparator unused;
    EXPECT_TRUE(Draw(unused, *none).empty());
    // A separator without sets is terminated from the start, so a loop over its passes would not
    // run.
    EXPECT_TRUE(unused.Terminated());
    EXPECT_EQ(unused.UnlitScale(), 0.0f);

    // A separator that finds no sets the second time keeps none of the first.
    const AutoPtr<EffectInstance> first = one->NewInstance(), second = none->NewInstance();
    // This call succeeds and leaves one set behind, which the failing call after it must clear.
    // BeginPass then has nothing to begin and refuses.
    ASSERT_TRUE(unused.InitLightPasses(mScheme, first));
    EXPECT_FALSE(unused.InitLightPasses(mScheme, second));
    EXPECT_TRUE(unused.Terminated());
    EXPECT_FALSE(unused.BeginPass(*mDevice));
}

TEST_F(LightPasses, ScreenQuadsAndBitmapsDrawOncePerLightSetOnlyWhileLightsAreSeparated) {
    const AutoPtr effect = new NotingEffect(*mDevice, 3);
    const AutoPtr<EffectInstance> instance = effect->NewInstance();
    // The bitmap draw takes a mesh to work with; an empty one is handed to it.
    const AutoPtr<SimpleMesh> mesh = new SimpleMesh;
    const _Box2 box(0, 0, 4, 4);
    ATarget* target = AcquireTarget(mDevice, 4, 4, EFORMAT_R8G8B8A8_UNORM, EMultiSampleType::SampleNone);
    ASSERT_NE(target, nullptr);
    mDevice->SetTargets(1, &target, nullptr);
    DrawManager& drawing = Sys::Drawing();
    // Both ways of drawing go through the same checks. They capture by reference, so the boxes,
    // mesh and instance above must outlive the loop.
    const std::function<void()> draws[] = {
        [&] {
            drawing.DrawScreenQuad(*mContext, false, *instance, {0, 0}, {4, 4});
        },
        [&] { drawing.DrawBitmap(*mContext, box, box, *instance, mesh); },
    };
    for (const auto& draw : draws) {
        for (const bool separated : {true, false}) {
            mScheme->UnlimitedLightEnable(separated);
            // One effect notes the passes of all four combinations, so the notes of the previous
            // draw are removed first.
            effect->passes.clear();
            draw();
            // Three sets give three draws while lights are separated. Otherwise the sets are not
            // used and a single draw remains.
            ASSERT_EQ(effect->passes.size(), separated ? 3u : 1u);
            EXPECT_EQ(effect->passes[0].first, 0.5f);
            if (separated) {
                EXPECT_EQ(effect->passes[1].first, 0.0f) << "later passes add only the lit part";
                EXPECT_EQ(effect->passes[2].first, 0.0f);
                EXPECT_NE(effect->passes[0].second, nullptr);
                EXPECT_NE(effect->passes[0].second, effect->passes[1].second);
                EXPECT_NE(effect->passes[1].second, effect->passes[2].second);
            }
            EXPECT_EQ(mScheme->ActivateLightSet(), nullptr);
            // The later passes ran with a scale of 0, so this shows that the draw gives the
            // context its old value back.
            EXPECT_EQ(mContext->UnlitScale(), 0.5f);
        }
    }
    effect->ActiveInstance(nullptr); // which holds the effect: no cache lets go of it for this one
}

} // namespace
} // namespace Vyr::Test
