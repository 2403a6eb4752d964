/*
 * Checks that the key of a texture function tells its settings apart, since baked textures are
 * shared by key. CheckKeys builds a fresh texture for each change, so a setting must show in the
 * key by itself, whatever the others are. The tests list, for each type, values that count and
 * values that must leave the key as it is; the last test spells out one whole key.
 */
#include "proctex/Functions.h"
#include "vyr/proctex/functions/CellularTexture.h"
#include "vyr/proctex/functions/CheckerTexture.h"
#include "vyr/proctex/functions/GradientTexture.h"
#include "vyr/proctex/functions/ImageTexture.h"
#include "vyr/proctex/functions/MarbleTexture.h"
#include "vyr/proctex/functions/NoiseTexture.h"
#include "vyr/proctex/functions/PatternTexture.h"
#include "vyr/proctex/functions/SmokeTexture.h"
#include "vyr/proctex/functions/SpeckleTexture.h"
#include "vyr/proctex/functions/TileTexture.h"
#include "vyr/proctex/functions/WaveTexture.h"
#include "vyr/proctex/functions/WoodTexture.h"

#include <set>

namespace Vyr::Devices {
namespace {

using Test::Grey, Test::KeyOf, Test::Make;

// Plain function pointers, so the lambdas in a list must capture nothing.
template <class Texture>
using Changes = std::initializer_list<void (*)(Texture&)>;

// The call may contain commas only inside its own parentheses, or the preprocessor takes them for
// further arguments.
#define CHANGE(call) [](auto& texture) { texture.call; }

/// Each change that is `taken` must give a key of its own, and none that is `refused` may change the key.
template <class Texture>
void CheckKeys(Changes<Texture> taken, Changes<Texture> refused = {}) {
    const std::string plain = KeyOf(*Make<Texture>());
    // Starts with the plain key, so a change fails both when it does not show and when it gives
    // the key of an earlier change.
    std::set<std::string> keys{plain};
    // Tried on each type. The shift of 1e-30 is lost if the key writes its numbers with a fixed
    // count of decimals.
    const Changes<Texture> common = {CHANGE(RepeatX(false)), CHANGE(RepeatY(false)),
                                     CHANGE(Transform(Translation({0, 0, 1e-30f, 0})))};
    for (const Changes<Texture>& changes : {taken, common}) {
        for (const auto change : changes) {
            EXPECT_TRUE(keys.insert(KeyOf(*Make<Texture>(change))).second)
                << "change " << keys.size() << " of " << plain;
        }
    }
    // A refused value must leave the key of an untouched texture, so these cases are compared with
    // that key alone.
    for (const auto change : refused) {
        EXPECT_EQ(KeyOf(*Make<Texture>(change)), plain);
    }
}

TEST(TextureKey, ShowsEverySettingOfTheSolidTextures) {
    // 1.0000001f is the float right after 1, and a key rounded to seven digits would write it as
    // 1. A null colour leaves the slot's default in place.
    CheckKeys<WoodTexture>({CHANGE(Thickness(1.0000001f)), CHANGE(RadialNoise(3)), CHANGE(AxialNoise(3)),
                            CHANGE(Color1(Grey(0.3f))), CHANGE(Color2(Grey(0.3f)))},
                           {CHANGE(Color1(nullptr))});
    CheckKeys<WaveTexture>({CHANGE(Count(2)), CHANGE(Size(2)), CHANGE(WaveLengthMin(2)),
                            CHANGE(WaveLengthMax(2)), CHANGE(Amplitude(2)), CHANGE(Phase(2)), CHANGE(Seed(2)),
                            CHANGE(Distribution(WaveTexture::DistributionType::Distribution2D))},
                           {CHANGE(Count(0)), CHANGE(WaveLengthMin(0)), CHANGE(WaveLengthMax(-1))});
    // The values sit on both sides of the limits: a size of 100000 counts and 100001 does not.
    // Equal thresholds are accepted here, but not a lower one above the upper.
    CheckKeys<NoiseTexture>(
        {CHANGE(Type(NoiseTexture::EType::Fractal)), CHANGE(Size(2)), CHANGE(Size(100000)),
         CHANGE(Threshold(0.5f, 1)), CHANGE(Threshold(0, 0)), CHANGE(Levels(2)), CHANGE(Phase(2))},
        {CHANGE(Size(0.0005f)), CHANGE(Size(100001)), CHANGE(Threshold(0.6f, 0.4f)), CHANGE(Levels(11)),
         CHANGE(Phase(2000))});
    CheckKeys<MarbleTexture>({CHANGE(Size(2)), CHANGE(Width(2))});
    CheckKeys<SmokeTexture>({CHANGE(Size(2)), CHANGE(Iterations(2)), CHANGE(Phase(2)), CHANGE(Power(2))});
    CheckKeys<SpeckleTexture>({CHANGE(Size(1)), CHANGE(Size(2))});
    CheckKeys<CellularTexture>({CHANGE(Type(1)), CHANGE(Variation(2)), CHANGE(Size(2)), CHANGE(Spread(2)),
                                CHANGE(Low(2)), CHANGE(Mid(2)), CHANGE(High(2)), CHANGE(Fractal(true)),
                                CHANGE(Iterations(2)), CHANGE(Roughness(2)), CHANGE(CellTexture(Grey(0.3f))),
                                CHANGE(Div1Texture(Grey(0.3f))), CHANGE(Div2Texture(Grey(0.3f)))});
}

TEST(TextureKey, ShowsEverySettingOfThePlaneTextures) {
    using enum GradientTexture::EInterpolation;
    CheckKeys<CheckerTexture>({CHANGE(Soften(10))}, {CHANGE(Soften(-1)), CHANGE(Soften(11))});
    CheckKeys<ImageTexture>(
        {CHANGE(Filename(Intern(L"a"))), CHANGE(Invert(true)), CHANGE(RGBAmount({1, 1, 2}))});
    // Unlike the noise texture, the gradient refuses equal thresholds. Ten noise levels count, but
    // 11 and 0.5 do not. A flag must lie within the gradient, so 1.5 is refused, and it must name
    // a blend of its own, so PerFlag is refused too.
    CheckKeys<GradientTexture>(
        {CHANGE(Type(GradientTexture::EType::Box)), CHANGE(Interpolation(Solid)),
         CHANGE(NoiseType(GradientTexture::ENoiseType::Fractal)), CHANGE(NoiseAmount(1)),
         CHANGE(NoiseSize(2)), CHANGE(NoiseThreshold(0.5f, 1)), CHANGE(NoiseThreshold(0, 0.5f)),
         CHANGE(NoiseThresholdSmooth(1)), CHANGE(NoiseLevels(2)), CHANGE(NoiseLevels(10)),
         CHANGE(NoisePhase(2)), CHANGE(AddFlag(0, {}, Linear)), CHANGE(AddFlag(1, {}, Linear)),
         CHANGE(AddFlag(0, vec4(1.0f), Linear)), CHANGE(AddFlag(0, {}, Solid))},
        {CHANGE(NoiseThreshold(0.5f, 0.5f)), CHANGE(NoiseAmount(2)), CHANGE(AddFlag(1.5f, {}, Linear)),
         CHANGE(AddFlag(0, {}, PerFlag)), CHANGE(NoiseLevels(11)), CHANGE(NoiseLevels(0.5f))});
    // PerRow and ChangeRow are set without UseRowEdit, and must show all the same; so must their
    // counterparts for columns.
    CheckKeys<TileTexture>({CHANGE(HorizontalCount(3)), CHANGE(VerticalCount(3)), CHANGE(HorizontalGap(3)),
                            CHANGE(VerticalGap(3)), CHANGE(ColorVariance(3)), CHANGE(FadeVariance(3)),
                            CHANGE(LineShift(3)), CHANGE(RandomShift(3)), CHANGE(Holes(3)),
                            CHANGE(RandomSeed(3)), CHANGE(EdgeRoughness(3)), CHANGE(UseRowEdit(true)),
                            CHANGE(PerRow(3)), CHANGE(ChangeRow(3)), CHANGE(UseColumnEdit(true)),
                            CHANGE(PerColumn(3)), CHANGE(ChangeColumn(3)), CHANGE(TileColor(Grey(0.3f))),
                            CHANGE(GroutColor(Grey(0.3f)))});
    // A spacing of 0 is a setting of its own, while a size of 0 is refused. The custom function
    // shows in the key even when the type is not Custom.
    CheckKeys<PatternTexture>(
        {CHANGE(Type(PatternTexture::Dots)), CHANGE(Size(2)), CHANGE(Spacing(2)), CHANGE(Spacing(0)),
         CHANGE(RowShift(2)), CHANGE(Smooth(2)), CHANGE(PatternColor(Grey(0.3f))),
         CHANGE(BackgroundColor(Grey(0.3f))), CHANGE(CustomFunction(Grey(0.3f)))},
        {CHANGE(Size(0)), CHANGE(Spacing(-1)), CHANGE(Smooth(11))});
}

// Each sub-texture's key stands in braces after the parent's own settings, in the order of the
// slots, so that the parts cannot run into each other. The two digits before the braces are the
// repeat flags: 1 for x, and 0 for y, which is switched off here.
TEST(TextureKey, NestsTheKeysOfSubTextures) {
    EXPECT_EQ(KeyOf(*Make<CheckerTexture>(CHANGE(RepeatY(false)))),
              "Checker_0_{1, 0, 0, 0},{0, 1, 0, 0},{0, 0, 1, 0},{0, 0, 0, 1}_1_0"
              "{Constant_{0, 0, 0, 1}}{Constant_{1, 1, 1, 1}}");
}

} // namespace
} // namespace Vyr::Devices
