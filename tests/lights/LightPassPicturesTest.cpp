/*
 * Draws a quad under one or more sets of lights and checks that the passes add up to the same
 * picture as the sets drawn on their own. The fixture keeps a lit surface and seeded random
 * lights; a test fills a GraphicScheme, makes it the context's local scheme and renders. With
 * unlimited lights enabled on the scheme, an effect that makes light sets draws once per set, and
 * the sets can be looked up afterwards. Expected pictures come from schemes that hold the lights
 * of a single set, summed pixel by pixel on the processor.
 */
#include "lights/LightSplitter.h"
#include "lights/LitSurface.h"
#include "support/PictureTest.h"
#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/materials/AdvancedMaterial.h"
#include "vyr/states/StateBlock.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"

#include <algorithm>
#include <random>

namespace Vyr::Test {
namespace {

using namespace Devices;

/// Splits the lights into sets of eight as a material's effect would, and draws each pass with an effect
/// compiled from effect source.
class SplitSourceEffect : public LightSplitter {
public:
    // The instance given here is the one whose effect does the drawing. mDrawn keeps a counted
    // hold on it, while mEffect is a plain reference to its effect, so the instance has to stay
    // with this object as long as passes are drawn.
    SplitSourceEffect(AVirtualDevice& device, EffectInstance* drawn)
        : LightSplitter(device, Intern(L"sets of 8, drawn from source"), 8),
          mDrawn(drawn),
          mEffect(*drawn->Effect()) {}

    void Activate(ADrawContext& context, bool nested) override {
        mEffect.Activate(context, nested);
        // The values of the wrapped instance are applied here, because the draw itself runs with
        // an instance of this splitter, which is a different one.
        mDrawn->Apply(context);
    }
    int GetPassCount(ADrawContext& context) const override { return mEffect.GetPassCount(context); }
    // The splitter goes first into a pass and last out of it in PassesFinished and Restore, so the
    // wrapped effect's calls are nested inside those of the splitter.
    void ActivatePass(ADrawContext& context, int pass) override {
        LightSplitter::ActivatePass(context, pass);
        mEffect.ActivatePass(context, pass);
    }
    void PassesFinished(ADrawContext& context) override {
        mEffect.PassesFinished(context);
        LightSplitter::PassesFinished(context);
    }
    void Restore(ADrawContext& context, bool nested) override {
        mEffect.Restore(context, nested);
        LightSplitter::Restore(context, nested);
    }
    // The instance passed in belongs to the splitter, so it is ignored and the wrapped effect is
    // asked about its own instance instead.
    AVertexFormat& RequiredVertexFormat(const EffectInstance*, ShaderStageSet* stages) override {
        return mEffect.RequiredVertexFormat(mDrawn, stages);
    }

private:
    const AutoPtr<EffectInstance> mDrawn;
    IRenderEffect& mEffect;
};

class LightPassPictures : public PictureTest {
protected:
    LightPassPictures() : PictureTest(16, 16) {
        // The counters are parameters of the surface's effect. Raising their limit to 8 lets a
        // full set be counted even when its eight lights are of one kind.
        const AParameterSet& parameters =
            *dynamic_cast<ARenderEffect&>(*mSurface->Effect()).ParametersLighting();
        for (const char* name : {"DirCount", "PointCount", "SpotCount"}) {
            parameters[Intern(ToWide(name))]->MaxLightCount(8);
        }
    }

    AutoPtr<LightInstance> RandomLight(int i) {
        // The expression runs through the type values 1, 3, 2, 1, 3, 2 and so on: i = 1 gives 1 +
        // 5 % 3 = 3, and i = 2 gives 1 + 10 % 3 = 2. Three lights in a row are therefore of three
        // kinds, and twelve lights hold four of each.
        return new LightInstance(Vyr::Test::RandomLight(mRandom, static_cast<ELightType>(1 + (i * 5) % 3)));
    }

    // Takes a snapshot of the device's states, so that two of them, from before and after a draw,
    // can be compared with Diff.
    AStateBlock Bound() {
        AStateBlock states;
        mDevice->DumpVyrState(states);
        return states;
    }

    // The seed is fixed, so a test meets the same lights on each run.
    std::mt19937 mRandom{11};
    const AutoPtr<EffectInstance> mSurface = MakeInstance(kLitSurface);
};

// An effect that splits no lights into sets draws once under unlimited lights, as it does without them.
TEST_F(LightPassPictures, AnEffectWithoutLightSetsDrawsOnceInUnlimitedMode) {
    const AutoPtr<GraphicScheme> scheme = new GraphicScheme;
    for (int i = 0; i < 3; ++i) {
        scheme->AddInstance(RandomLight(i));
    }
    mContext->LocalGraphicScheme(scheme);
    const Image once = Render([&] { Draw(MakeQuad(), mSurface); });
    scheme->UnlimitedLightEnable(true);
    const Image unlimited = Render([&] { Draw(MakeQuad(), mSurface); });
    mContext->LocalGraphicScheme(nullptr);
    // Without this check two black pictures would pass the comparison below.
    EXPECT_GT(once.At(mWidth / 2, mHeight / 2).x, 0.01f) << "the lights light the surface";
    // A tolerance of 0 asks for equal pixels: the mode may change nothing at all for such an
    // effect.
    EXPECT_THAT(unlimited, SamePixels(once, 0));
}

TEST_F(LightPassPictures, TwelveLightsDrawInTwoPassesThatAddUpToTheirSeparateRenders) {
    const AutoPtr<GraphicScheme> scheme = new GraphicScheme;
    scheme->UnlimitedLightEnable(true);
    for (int i = 0; i < 12; ++i) {
        scheme->AddInstance(RandomLight(i));
    }
    const AutoPtr split = new SplitSourceEffect(*mDevice, mSurface);
    const AutoPtr<EffectInstance> splitInstance = split->NewInstance();
    mContext->LocalGraphicScheme(scheme);
    bool statesKept = false;
    // Both snapshots are taken inside the callback, right around the draw, so states that Render
    // itself changes do not count as a difference.
    const Image twoPasses = Render([&] {
        const AStateBlock before = Bound();
        Draw(MakeQuad(), splitInstance);
        statesKept = Bound().Diff(before, true, nullptr);
    });
    EXPECT_TRUE(statesKept) << "the states of before are bound again";
    EXPECT_EQ(split->PassesDrawn(), 2);
    EXPECT_EQ(scheme->ActivateLightSet(), nullptr);

    // Each set's lights alone, in a scheme of their own, drawn in one pass.
    const LightSetList* sets = GraphicScheme::QueryLightSets(scheme->CompositeKey(), split->Key());
    ASSERT_NE(sets, nullptr);
    ASSERT_EQ(sets->Count(), 2);
    std::vector<Image> separate;
    for (int s = 0; s < 2; ++s) {
        const AutoPtr<GraphicScheme> alone = new GraphicScheme;
        const LightSet& set = *(*sets)[s];
        for (int i = 0; i < set.Count(); ++i) {
            // A set holds indices into the scheme's sorted instances, not into the order in which
            // the lights were added, hence GetSortedInstance.
            alone->AddInstance(scheme->GetSortedInstance(set[i]));
        }
        EXPECT_EQ(alone->ActivatedLightCount(), s == 0 ? 8 : 4);
        mContext->LocalGraphicScheme(alone);
        separate.push_back(Render([&] { Draw(MakeQuad(), mSurface); }));
    }
    // Which kind of light lands in which set follows the order of their keys, which is arbitrary: the second
    // set may hold spots, which light only some pixels.
    float secondSet = 0;
    const Image sum(mWidth, mHeight, [&](int x, int y) {
        // The callback runs while the picture is built, so secondSet has its final value only
        // after the sum is complete.
        secondSet = std::max(secondSet, separate[1].At(x, y).x);
        const vec3<float> both = separate[0].At(x, y).xyz() + separate[1].At(x, y).xyz();
        EXPECT_LT(std::max({both.x, both.y, both.z}), 1.0f) << "the sum must not saturate";
        return Color(both, 1);
    });
    EXPECT_GT(secondSet, 0.0f) << "the second set lights the surface";
    EXPECT_THAT(twoPasses, SamePixels(sum, 2 * kOneStep));
    // The active instance holds its effect, so the effect has to let go of it here for both to be
    // released.
    split->ActiveInstance(nullptr);
}

// The passes of a fragment-built material under lights of one kind compile one effect between them, and each
// pass still takes the values of its own lights: the passes add up to the lights drawn in halves.
TEST_F(LightPassPictures, PassesOfLightsOfOneKindShareAnEffectAndTakeTheirOwnValues) {
    // Builds a new scheme around lights that are shared, not copied: the same LightInstance
    // objects go into several schemes during this test.
    const auto Scheme = [&](const std::vector<AutoPtr<LightInstance>>& lights, bool unlimited) {
        const AutoPtr<GraphicScheme> scheme = new GraphicScheme;
        scheme->UnlimitedLightEnable(unlimited);
        for (LightInstance* light : lights) {
            scheme->AddInstance(light);
        }
        return scheme;
    };
    std::vector<AutoPtr<LightInstance>> lights;
    for (int i = 0; i < 16; ++i) {
        BasicLightValues values = Vyr::Test::RandomLight(mRandom, ELightType::Point);
        values.ambientColor = {0, 0, 0};
        values.specularColor = values.color;
        lights.push_back(new LightInstance(values));
    }
    AdvancedMaterial material;
    material.DiffuseColor(ColorSource(vec3<float>(0.3f, 0.4f, 0.2f)));
    const AutoPtr<EffectInstance> look = material.ToEffectInstance(*mDevice);
    ASSERT_NE(look, nullptr);
    const AutoPtr<SimpleMesh> quad = MakeQuad();
    const auto DrawUnder = [&](GraphicScheme* scheme) {
        mContext->LocalGraphicScheme(scheme);
        const Image picture = Render([&] { Draw(quad, look); });
        mContext->LocalGraphicScheme(nullptr);
        return picture;
    };

    const std::vector<AutoPtr<LightInstance>> first(lights.begin(), lights.begin() + 8);
    // This draw fills the cache with whatever effects eight point lights need. It has to come
    // before the count is read, so that the sixteen lights below can be seen to add none.
    DrawUnder(Scheme(first, true));
    const int effects = mDevice->Caches().Effects().Count();
    const Image twoPasses = DrawUnder(Scheme(lights, true));
    EXPECT_EQ(mDevice->Caches().Effects().Count(), effects)
        << "the passes of eight point lights compiled anew";

    // The halves are drawn without unlimited lights, so the expected sum does not depend on the
    // splitting that is under test.
    const Image firstHalf = DrawUnder(Scheme(first, false));
    const Image secondHalf = DrawUnder(Scheme({lights.begin() + 8, lights.end()}, false));
    float second = 0;
    const Image sum(mWidth, mHeight, [&](int x, int y) {
        second = std::max(second, secondHalf.At(x, y).x);
        return Color(firstHalf.At(x, y).xyz() + secondHalf.At(x, y).xyz(), 1);
    });
    EXPECT_GT(second, 0.01f) << "the second half lights the surface";
    EXPECT_THAT(twoPasses, SamePixels(sum, 2 * kOneStep));

    // The sixteen lights went in two sets of eight, each with what is no light.
    const AutoPtr<GraphicScheme> all = Scheme(lights, true);
    // This scheme is not drawn, so its key is brought up to date by hand before the sets are asked
    // for.
    all->UpdateCompositeKey(mDevice->NextSceneStamp());
    const LightSetList* halves = look->Effect()->CreateLightSets(all);
    ASSERT_TRUE(halves && halves->Count() == 2);
    for (const LightSet* half : *halves) {
        // Eight entries are lights, native or shadowed, and the ninth is the extra one, so the
        // count is 9 and not 8.
        EXPECT_EQ(std::pair(half->mNativeCount + half->mShadowedCount, half->Count()), std::pair(8, 9));
    }

    // With every light off, the one set still holds what is no light, sorted first then.
    const AutoPtr<LightInstance> off = lights[0];
    // The light is shared with the schemes above, so it may be switched off only after their
    // pictures and sets have been checked.
    off->Enabled(false);
    const AutoPtr<GraphicScheme> dark = Scheme({off}, true);
    dark->UpdateCompositeKey(mDevice->NextSceneStamp());
    IRenderEffect& effect = *look->Effect();
    const bool dialogs = ObjModel::WarningDialogEnabled();
    // The setting is turned to the opposite of what it was, so the check below shows that the call
    // leaves it as found and not at some fixed value. It is put back before the next ASSERT, which
    // could leave the test early.
    ObjModel::WarningDialogEnabled(!dialogs);
    const LightSetList* sets = effect.CreateLightSets(dark);
    EXPECT_EQ(ObjModel::WarningDialogEnabled(), !dialogs) << "the host's choice comes back";
    ObjModel::WarningDialogEnabled(dialogs);
    ASSERT_TRUE(sets && sets->Count() == 1);
    const LightSet& set = *(*sets)[0];
    ASSERT_EQ(set.Count(), 1);
    EXPECT_EQ(dark->GetSortedInstance(set[0]), dark->AmbientShader());
    EXPECT_EQ(set[0], 0);
    EXPECT_EQ(dark->ActivateLightSet(), nullptr);
    // The same pointer comes back, so a second request does not build the list again.
    EXPECT_EQ(effect.CreateLightSets(dark), sets) << "kept under the two keys";
    EXPECT_EQ(effect.CreateLightSets(nullptr), nullptr);
    EXPECT_EQ(effect.CreateLightSets(AutoPtr<GraphicScheme>(new GraphicScheme)), nullptr) << "no light";
}

} // namespace
} // namespace Vyr::Test
