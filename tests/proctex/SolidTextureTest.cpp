/*
 * Checks solid textures against numbers worked out apart from them: literal tables, closed forms
 * and an exhaustive search written out here. Typically a test makes a texture, applies the
 * settings in question and evaluates it at points. With black and white as the two colours, the
 * red channel is the blend factor itself, which Factors collects for a fixed set of points. The
 * cellular test instead rebuilds the random table and the feature points behind the cells, then
 * derives the expected greys from the nearest of them. Random points come from generators with
 * fixed seeds.
 */
#include "proctex/Functions.h"
#include "vyr/proctex/Noise.h"
#include "vyr/proctex/functions/CellularTexture.h"
#include "vyr/proctex/functions/MarbleTexture.h"
#include "vyr/proctex/functions/NoiseTexture.h"
#include "vyr/proctex/functions/SmokeTexture.h"
#include "vyr/proctex/functions/SpeckleTexture.h"
#include "vyr/proctex/functions/WaveTexture.h"
#include "vyr/proctex/functions/WoodTexture.h"

#include <algorithm>
#include <numbers>
#include <random>

namespace Vyr::Devices {
namespace {

using Test::Grey, Test::KeyOf, Test::Make;

// The literal lists of factors hold one value per point in this order, so moving or adding a point
// calls for new numbers in all of them.
constexpr vec3<float> kPoints[] = {
    {0.31f, 0.62f, 0.13f}, {-1.42f, 0.37f, 2.81f}, {0.77f, -2.15f, -0.64f}, {2.06f, 1.09f, 0.48f}};

/// The blend factor at each of the points.
std::vector<float> Factors(ATwoColorTexture& texture) {
    // Blending 0 to 1 by a factor gives the factor back in the red channel. Both colours stay set
    // on the texture afterwards, so a check of a texture's own colours needs another instance.
    texture.Color1(Grey(0));
    texture.Color2(Grey(1));
    std::vector<float> factors;
    for (const vec3<float>& point : kPoints) {
        factors.push_back(texture.Evaluate(point).x);
    }
    return factors;
}

// Pointwise also fails when the two lists differ in length, so a missing point cannot pass
// unnoticed.
auto AreNear(const std::vector<float>& expected) {
    return testing::Pointwise(testing::FloatNear(2e-4f), expected);
}

// Stored textures depend on these values. They come from a separate implementation in double precision.
TEST(SolidTexture, FactorsHaveTheirFixedValues) {
    EXPECT_THAT(Factors(*Make<WoodTexture>()), AreNear({0.8246f, 0.6428f, 0.0504f, 0.3094f}));
    EXPECT_THAT(Factors(*Make<MarbleTexture>()), AreNear({0.7443f, 0.9383f, 0.9324f, 0.9877f}));
    EXPECT_THAT(Factors(*Make<SmokeTexture>([](auto& t) { t.Phase(0.3f); })),
                AreNear({0.1131f, 0.0471f, 0.0721f, 0.2887f}));
    EXPECT_THAT(Factors(*Make<SpeckleTexture>([](auto& t) { t.Size(2); })),
                AreNear({1, 0.8499f, 1, 0.9103f}));

    const auto noise = Make<NoiseTexture>();
    EXPECT_THAT(Factors(*noise), AreNear({0.5073f, 0.5874f, 0.4719f, 0.4695f}));
    // The same object goes through the rest of the checks, so settings add up: the phase of 0.4
    // still holds once the thresholds are set.
    noise->Type(NoiseTexture::EType::Turbulence);
    noise->Phase(0.4f);
    EXPECT_THAT(Factors(*noise), AreNear({0.1739f, 0.3426f, 0.1426f, 0.1316f}));
    // The thresholds stretch 0.14..0.34 to 0..1 and clip the rest: 0.1739 becomes 0.0339 / 0.2 =
    // 0.1695, 0.3426 is cut to 1 and 0.1316 to 0. Dividing by 0.2 makes errors five times as
    // large, hence a tolerance of 1e-3 in place of 2e-4.
    noise->Threshold(0.14f, 0.34f);
    EXPECT_THAT(Factors(*noise),
                testing::Pointwise(testing::FloatNear(1e-3f), {0.1695f, 1.0f, 0.013f, 0.0f}));
    noise->Type(static_cast<NoiseTexture::EType>(3));
    EXPECT_THAT(Factors(*noise), testing::Each(0.0f)) << "a type it does not know";
}

// Stored textures depend on these too: a texture left with its own colours blends them.
TEST(SolidTexture, DefaultColoursHaveTheirFixedValues) {
    // Takes a function that makes the texture, not the texture, because Factors overwrites the
    // colours of the instance it measures. The second instance keeps its own. For the marble at
    // the first point, red is 0.2 + 0.62 * 0.7443 = 0.6615.
    const auto blend = [](auto made, const vec4<float>& first, const vec4<float>& second) {
        const std::vector<float> factors = Factors(*made());
        const auto texture = made();
        for (std::size_t point = 0; point < factors.size(); ++point) {
            const vec4<float> value = texture->Evaluate(kPoints[point]);
            const vec4<float> expected = first + (second - first) * factors[point];
            for (int i = 0; i < 4; ++i) {
                EXPECT_NEAR(value[i], expected[i], 1e-5f) << point;
            }
        }
    };
    constexpr vec4<float> kBlack = {0, 0, 0, 1}, kWhite = {1, 1, 1, 1};
    blend([] { return Make<WaveTexture>(); }, kWhite, kBlack);
    blend([] { return Make<MarbleTexture>(); }, {0.2f, 0.2f, 0.1f, 1}, {0.82f, 0.82f, 0.6f, 1});
    blend([] { return Make<WoodTexture>(); }, {0.79f, 0.69f, 0.27f, 1}, {0.51f, 0.32f, 0.05f, 1});
    blend([] { return Make<SmokeTexture>(); }, kBlack, kWhite);
    blend([] { return Make<NoiseTexture>(); }, kBlack, kWhite);
    blend([] { return Make<SpeckleTexture>([](auto& t) { t.Size(2); }); }, kBlack, kWhite);
}

// The marble's bands from their closed form, over points that reach each kind of stripe.
TEST(SolidTexture, MarbleStripesFollowTheirProfiles) {
    const auto marble = Make<MarbleTexture>();
    marble->Color1(Grey(0));
    marble->Color2(Grey(1));
    // Maps noise to 0..1 with extra contrast: 0 gives 0.5, and anything from about 0.61 upwards
    // gives 1.
    const auto stretch = [](float x) { return (std::clamp(1.65f * x, -1.0f, 1.0f) + 1) / 2; };
    std::mt19937 random(5);
    std::uniform_real_distribution coordinate(-2.0f, 2.0f);
    int kinds[3] = {};
    for (int round = 0; round < 400; ++round) {
        const vec3<float> point{coordinate(random), coordinate(random), coordinate(random)}, q = point * 500;
        // With q.x within -1000..1000 the first term runs from 225 to 275 and the noise adds at
        // most 7. So a stays positive, the cast to int below rounds down, and the remainder by 17
        // is not negative.
        const float a = (q.x + 10000) * 0.025f + stretch(Noise3({q.x / 100, q.y / 200, q.z / 200})) * 7;
        const int b = static_cast<int>(a), m = b % 17;
        const float grain = stretch(Noise3({q.x / 100, q.y / 100, q.x / 100}));
        float factor = 0;
        if (m < 4) {
            factor = 0.2f * stretch(Noise3({q.x / 70, q.y / 50, q.z / 50})) + 0.7f;
            ++kinds[0];
        } else if (m >= 9 && m <= 11) {
            factor = 0.2f * (grain + 1);
            ++kinds[1];
        } else {
            // The cast makes this a division in float, so b / 17 * 17 gives back about b, and what
            // remains is the fraction of a less 10.5. For a fraction of 0.5 the sum is 0.3 * 10 *
            // 0.1538462 + 0.4 = 0.86, plus up to 0.2 of grain. This kind alone can pass 1 and need
            // the clipping below.
            factor = 0.2f * grain +
                     0.3f * std::abs(a - static_cast<float>(b) / 17 * 17 - 10.5f) * 0.1538462f + 0.4f;
            ++kinds[2];
        }
        const float expected = factor < 0.0005f ? 0 : factor >= 0.9995f ? 1 : factor;
        ASSERT_NEAR(marble->Evaluate(point).x, expected, 1e-5) << point.x << " " << point.y << " " << point.z;
    }
    // Shows that no branch went untested. The kinds take 4, 3 and 10 of every 17 bands, so an even
    // spread of 400 points would give about 94, 71 and 235.
    EXPECT_THAT(kinds, testing::Each(testing::Gt(20)));
}

TEST(SolidTexture, WavesSpreadFromTheirFixedCentres) {
    constexpr vec3<float> kCentres[] = {
        {-0.8144f, 0.5778f, -0.0532f}, {0.2321f, -0.1419f, 0.9623f}, {-0.4710f, -0.2305f, -0.8515f}};
    // Only the phase and the seed are set on the texture, so this length, like the count of three
    // waves, rests on its defaults.
    constexpr float kPhase = 0.2f, kLength = 0.5f;
    std::vector<float> expected;
    for (const vec3<float>& point : kPoints) {
        float& height = expected.emplace_back();
        for (const vec3<float>& centre : kCentres) {
            // Sine plus 1 lies in 0..2, so over 6 each of the three waves adds at most a third and
            // the sum stays within 0..1.
            height +=
                (std::sin(2 * std::numbers::pi_v<float> * (Length(point - centre) / kLength - kPhase)) + 1) /
                6;
        }
    }
    // A setter that reshapes the waves replaces them all, so the seed brought back gives the same waves.
    EXPECT_THAT(Factors(*Make<WaveTexture>([](auto& t) {
                    t.Phase(kPhase);
                    t.Seed(1);
                    t.Seed(30159);
                })),
                testing::Pointwise(testing::FloatNear(5e-4f), expected));
}

// At its centre a wave stands at half its height, which is its length over the longest: the first wave of
// the default seed lies 46% of the way from the shortest length to the longest.
TEST(SolidTexture, AWaveIsDrawnBetweenTheShortestAndTheLongestLength) {
    const auto wave = Make<WaveTexture>([](auto& t) {
        t.Count(1);
        t.WaveLengthMin(0.25f);
        t.WaveLengthMax(1);
    });
    wave->Color1(Grey(0));
    wave->Color2(Grey(1));
    // The expected length is 0.25 + 0.4588 * 0.75 = 0.594, so the texture itself gives about
    // 0.297. As the longest length is 1, the height equals the length.
    EXPECT_NEAR(2 * wave->Evaluate({-0.8144f, 0.5778f, -0.0532f}).x, 0.25f + 0.4588f * 0.75f, 2e-3);
}

// Every setter that reshapes the waves makes them anew at once: making them again afterwards changes nothing.
TEST(SolidTexture, EachWaveSetterReshapesTheWavesAtOnce) {
    using Set = void (*)(WaveTexture&);
    const Set kSetters[] = {
        [](WaveTexture& t) { t.Count(5); },
        [](WaveTexture& t) { t.Size(2); },
        [](WaveTexture& t) { t.WaveLengthMin(0.25f); },
        [](WaveTexture& t) { t.WaveLengthMax(1); },
        [](WaveTexture& t) { t.Distribution(WaveTexture::DistributionType::Distribution2D); },
    };
    const std::vector<float> plain = Factors(*Make<WaveTexture>());
    for (const Set set : kSetters) {
        const std::vector<float> changed = Factors(*Make<WaveTexture>(set));
        // Without a visible change from the defaults, the comparison below would pass even for a
        // setter that did nothing.
        EXPECT_NE(changed, plain) << &set - kSetters;
        EXPECT_EQ(changed, Factors(*Make<WaveTexture>([&](auto& t) {
                      set(t);
                      t.Seed(30159); // The seed that it has.
                  })))
            << &set - kSetters;
    }
    EXPECT_NE(Factors(*Make<WaveTexture>([](auto& t) { t.Seed(2); })), plain) << "another seed";
}

TEST(SolidTexture, TheTransformMovesTheFunctionButNotItsColours) {
    const auto inner = Make<NoiseTexture>();
    const auto moved = Make<WoodTexture>([&](auto& t) { t.Color2(inner); });
    moved->Color1(Grey(0));
    moved->Transform(Translation({kPoints[0] - kPoints[1], 0}));
    // The translation carries the second point onto the first, where the wood's factor is 0.8246,
    // while the inner noise still sees the second point. That gives about 0.8246 * 0.5874 = 0.484.
    // Had the colour moved along, it would be 0.8246 * 0.5073 = 0.418.
    EXPECT_NEAR(moved->Evaluate(kPoints[1]).x, 0.8246f * inner->Evaluate(kPoints[1]).x, 2e-4);
}

// So thin a ring that the axis runs out of numbers: there the axial noise has no waver to add.
TEST(SolidTexture, WoodBeyondTheNumbersAlongItsAxisDoesNotWaver) {
    // 3e38 still fits a float, whose largest value is about 3.4e38, but the same number divided by
    // the thickness of 1e-3 does not.
    constexpr vec3<float> kPoint(3e38f, 0.3f, 0.7f);
    const auto wavering = Make<WoodTexture>([](auto& t) {
        t.Thickness(1e-3f);
        t.AxialNoise(0.5f);
    });
    const auto straight = Make<WoodTexture>([](auto& t) {
        t.Thickness(1e-3f);
        t.AxialNoise(0);
    });
    EXPECT_EQ(wavering->Evaluate(kPoint), straight->Evaluate(kPoint));
}

// As many colours as there are both points and colours, each the one that a point alone gets.
TEST(SolidTexture, ManyPointsGetTheColoursOfEachAlone) {
    const AutoPtr<ATextureFunction> functions[] = {
        Make<WoodTexture>(), new ConstantTexture({0.1f, 0.2f, 0.3f, 1}), Make<NoiseTexture>()};
    const vec3<float> points[] = {{0.25f, 0.5f, 0.1f}, {-3, 0.7f, 2}, {5, 1, -0.5f}};
    const vec4<float> kUnwritten(9);
    for (const auto& function : functions) {
        std::array<vec4<float>, 4> colors;
        colors.fill(kUnwritten);
        function->EvaluateMany(points, colors);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(colors[i], function->Evaluate(points[i])) << KeyOf(*function) << ", " << i;
        }
        EXPECT_EQ(colors[3], kUnwritten);
        // The first call wrote slots 0 to 2, so the marker has to be put back before slot 2 can
        // show anything.
        colors.fill(kUnwritten);
        // The span ends after two colours while the array goes on, so a write past the span lands
        // in slot 2, where it is seen.
        function->EvaluateMany(points, std::span(colors).first(2));
        EXPECT_EQ(colors[1], function->Evaluate(points[1]));
        EXPECT_EQ(colors[2], kUnwritten);
    }
}

TEST(SolidTexture, DegenerateSettingsStillGiveColours) {
    const AutoPtr<ATextureFunction> textures[] = {
        Make<WoodTexture>([](auto& t) { t.Thickness(0); }),
        Make<MarbleTexture>([](auto& t) { t.Size(0); }),
        Make<SmokeTexture>([](auto& t) { t.Size(0); }),
        Make<SmokeTexture>([](auto& t) { t.Iterations(1e9f); }),
        Make<CellularTexture>([](auto& t) { t.Size(0); }),
        Make<CellularTexture>([](auto& t) { t.Spread(0); }),
    };
    for (const auto& texture : textures) {
        // Beside the origin come two hard cases for splitting into cell and fraction. The floor of
        // -1e-20 is -1, yet its distance from -1 rounds to a full 1. At 1e9 neighbouring floats
        // are 64 apart, so no fraction is left.
        for (const vec3<float>& point : {vec3<float>(), vec3(-1e-20f), vec3<float>(1e9f, -1e9f, 5)}) {
            EXPECT_TRUE(std::isfinite(Sum(texture->Evaluate(point)))) << KeyOf(*texture);
        }
    }
}

struct Feature {
    float distance; ///< Squared.
    // The hash of the cube plus the point's number within it. Modulo 10000 it picks the random
    // value that varies the cell's grey.
    int id;
};

// Built on the first call and kept for the whole run, so pointers into it stay valid. The order of
// the draws matters, since a cube's hash picks where to read: the engine's first output, 2745024,
// gives 41 / 32767.
const std::vector<float>& CellularRandomValues() {
    static const std::vector<float> values = [] {
        std::linear_congruential_engine<std::uint32_t, 214013, 2531011, 0> engine(1);
        std::vector<float> table(10000);
        std::ranges::generate(table, [&] { return static_cast<float>(engine() >> 16 & 32767) / 32767; });
        return table;
    }();
    return values;
}

/// Every feature point of the 27 cubes around a point, the nearest first.
std::vector<Feature> AllFeatures(const vec3<float>& p) {
    const std::vector<float>& values = CellularRandomValues();
    std::vector<Feature> features;
    for (int n = 0; n < 27; ++n) {
        // The conversion to int cuts towards zero, which is the cube's lower corner only for
        // coordinates that are not negative, so callers shift their points first. n = 13 is the
        // point's own cube and n = 5 is the neighbour at (1, 0, -1).
        const vec3<int> cube = vec3<int>(p) + vec3(n % 3, n / 3 % 3, n / 9) - 1;
        const int hash = static_cast<int>(NoiseLatticeHash(cube.x, cube.y, cube.z)), base = hash % 10000;
        double probability = std::exp(-3.0), cumulative = probability;
        // Draws how many points the cube holds from a Poisson distribution of mean 3, at most 8.
        // The cumulative sums start 0.050, 0.199, 0.423, so a table value of 0.3 passes two of
        // them and gives two points.
        for (int j = 0; j < 8 && values[base] >= cumulative; cumulative += probability *= 3.0 / ++j) {
            // Each point uses r[1] to r[3], and a read that would run past the table starts again
            // from its beginning. With base 9996 the first point takes entries 9997 to 9999, and
            // the second, as 9996 + 3 + 4 exceeds 10000, takes 4 to 6.
            const float* r = &values[(base + 3 * j + 4 > 10000 ? 0 : base) + 3 * j];
            features.push_back({LengthSquared(vec3<float>(cube) + vec3(r[3], r[2], r[1]) - p), hash + j});
        }
    }
    std::ranges::sort(features, {}, &Feature::distance);
    return features;
}

TEST(CellularTexture, AgreesWithAnExhaustiveSearch) {
    // With its default colours and thresholds the texture's grey is 1 minus the cell value.
    const auto cells = Make<CellularTexture>([](auto& t) { t.Spread(8); });
    // Each variant is a copy of the plain cells, which stay unchanged, so it differs only by the
    // settings below.
    const AutoPtr<CellularTexture> chips = new CellularTexture(*cells), fractal = new CellularTexture(*cells),
                                   varied = new CellularTexture(*cells);
    chips->Type(1);
    fractal->Fractal(true);
    fractal->Iterations(2.5f);
    // Each cell's grey is scaled by a factor from 0.5 to 1.5 that its nearest feature point draws.
    varied->Variation(50);
    varied->CellTexture(Grey(0.5f));
    const AutoPtr<CellularTexture> bright = new CellularTexture(*cells);
    bright->Variation(50);
    const AutoPtr<CellularTexture> lowered = new CellularTexture(*cells),
                                   capped = new CellularTexture(*cells);
    lowered->Low(0.25f);
    capped->Mid(0.01f);
    capped->High(0.02f);

    // Beside the first feature point of cubes that take the last values of the table, just short of wrapping.
    std::vector<vec3<float>> points;
    for (int n = 0; n < 512 * 512 && points.size() < 3; ++n) {
        const vec3<int> cube(n % 512, n / 512, 3);
        const int base = static_cast<int>(NoiseLatticeHash(cube.x, cube.y, cube.z)) % 10000;
        // Base 9996 makes the first feature point use the table's last three entries, and r[0] of
        // at least exp(-3) means that the cube has a first point at all.
        if (const float* r = &CellularRandomValues()[base]; base == 9996 && r[0] >= std::exp(-3.0f)) {
            points.push_back(vec3<float>(cube) + vec3(r[3], r[2], r[1]) + 0.01f - 1000);
        }
    }
    // Fewer finds would quietly drop the case at the table's end.
    ASSERT_EQ(points.size(), 3u);
    std::mt19937 random(1);
    std::uniform_real_distribution coordinate(-300.0f, 300.0f);
    for (int round = 0; round < 400; ++round) {
        points.push_back({coordinate(random), coordinate(random), coordinate(random)});
    }
    for (const vec3<float>& point : points) {
        // The cells are laid out from the point plus 1000. For the random points this gives 700 to
        // 1300, so the conversion to int in AllFeatures rounds down.
        const vec3<float> q = point + 1000;
        const std::vector<Feature> nearest = AllFeatures(q);
        // Octaves double the frequency and halve the weight: 1, 1/2, 1/4. Of 2.5 iterations the
        // third counts by half, which makes its weight 1/8.
        const float octaves =
            nearest[0].distance + AllFeatures(q * 2)[0].distance / 2 + AllFeatures(q * 4)[0].distance / 8;
        ASSERT_NEAR(cells->Evaluate(point).x, 1 - nearest[0].distance / 8, 1e-6);
        ASSERT_NEAR(chips->Evaluate(point).x, (nearest[1].distance - nearest[0].distance) / 4, 1e-6);
        ASSERT_NEAR(fractal->Evaluate(point).x, 1 - octaves / 8, 1e-6);
        const float value = nearest[0].distance / 8;
        // The grey falls from 1 at the low threshold to 0.5 at a value of 0.5, hence the slope of
        // 2: a value of 0.4 gives 0.7.
        ASSERT_NEAR(lowered->Evaluate(point).x, value < 0.25f ? 1 : 1 - (value - 0.25f) * 2, 1e-6);
        const vec4<float> beyond = capped->Evaluate(point);
        // Mid at 0.01 and high at 0.02 squeeze the whole fall from white to black into 0.02, a
        // slope of 50. That enlarges rounding as well, so the tolerance is wider. Past the high
        // threshold the colour stays black and opaque.
        ASSERT_NEAR(beyond.x, value <= 0.02f ? 1 - value * 50 : 0, 1e-5);
        ASSERT_EQ(beyond.w, 1.0f) << value;

        // A random value of 0.8 scales the grey of 0.5 by 1.3 to 0.65. From there the colour
        // blends to the middle grey, which it reaches at a squared distance of 4, where t is 1.
        const float cell = 0.5f * (CellularRandomValues()[nearest[0].id % 10000] + 0.5f),
                    t = nearest[0].distance / 4;
        ASSERT_NEAR(varied->Evaluate(point).x, cell * (1 - t) + 0.5f * t, 1e-6);
        // On a white cell the brighter half is clipped to white.
        const float white = std::min(CellularRandomValues()[nearest[0].id % 10000] + 0.5f, 1.0f);
        ASSERT_NEAR(bright->Evaluate(point).x, white * (1 - t) + 0.5f * t, 1e-6);
    }
}

} // namespace
} // namespace Vyr::Devices
