// The contact sheet of the demo, drawn here in float one row at a time: for each generated material, what a
// light adds to the same lights in black is linear in the light's colour, and eight lights, as many as a pass
// takes, add up to the sum of what each adds alone.

#include "common/MaterialSheet.h"
#include "support/PictureTest.h"

#include <cmath>
#include <functional>

namespace Vyr::Test {
namespace {

using namespace Devices;
using Examples::MaterialSheet;
using Lights = std::vector<BasicLightValues>;

constexpr int kCell = 32;
constexpr float kTolerance = 2e-3f;

class MaterialSheetPicture : public PictureTest {
protected:
    MaterialSheetPicture() : PictureTest(MaterialSheet::kMaterials * kCell, kCell) {}

    Image Row(const Lights& lights, MaterialSheet::LightMode mode = MaterialSheet::LightMode::OnePass,
              bool surrounded = false) {
        MaterialSheet sheet(*mDevice, 1);
        const AutoPtr<ATarget> target = MakeTarget(EFORMAT_R32G32B32A32_FLOAT);
        RenderInto({target}, mDepthTarget, [&] { sheet.DrawRow(*mContext, 0, lights, mode, surrounded); });
        return ReadBack(target);
    }

    /// Calls `check` with each pixel well inside material `m`'s ball.
    static void ForEachPixelOf(int m, const std::function<void(int x, int y)>& check) {
        for (int y = 0; y < kCell; ++y) {
            for (int x = m * kCell; x < (m + 1) * kCell; ++x) {
                const float dx = x + 0.5f - (m + 0.5f) * kCell, dy = y + 0.5f - 0.5f * kCell;
                if (std::hypot(dx, dy) < 0.36f * kCell) {
                    check(x, y);
                }
            }
        }
    }

    /// Lights as these, but black: what the balls show without direct light, under the same scheme's ambient.
    static Lights Black(Lights lights) {
        for (BasicLightValues& light : lights) {
            light.color = light.specularColor = {0, 0, 0};
        }
        return lights;
    }

    static float Largest(const Color& c) { return std::max({c[0], c[1], c[2]}); }
    static float Gain(const Color& lit, const Color& dark) {
        return lit[0] + lit[1] + lit[2] - dark[0] - dark[1] - dark[2];
    }
    static bool Near(const Color& a, const Color& b) {
        return std::abs(a[0] - b[0]) <= kTolerance && std::abs(a[1] - b[1]) <= kTolerance &&
               std::abs(a[2] - b[2]) <= kTolerance;
    }
};

TEST_F(MaterialSheetPicture, WhatALightAddsIsLinearInItsColour) {
    Lights half = MaterialSheet::KeyLight();
    half[0].color = half[0].specularColor = half[0].color * 0.5f;
    const Image dark = Row(Black(half)), full = Row(MaterialSheet::KeyLight()), halved = Row(half);
    for (int m = 0; m < MaterialSheet::kMaterials; ++m) {
        SCOPED_TRACE(MaterialSheet::kNames[m]);
        int compared = 0, wrong = 0, reached = 0;
        ForEachPixelOf(m, [&](int x, int y) {
            const Color none = dark.At(x, y);
            const Color expected = none + (halved.At(x, y) - none) * 2.0f;
            if (Largest(expected) > 0.98f) {
                return; // where the picture would clamp
            }
            wrong += !Near(full.At(x, y), expected);
            reached += Gain(full.At(x, y), none) > 0.01f;
            ++compared;
        });
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(compared, 200);
        EXPECT_GT(reached, compared / 4) << "the light reaches the ball";
    }
}

/// Eight lights in one pass, and twenty in unlimited-light mode, in passes of eight, eight and four.
class ManyLightsSheet : public MaterialSheetPicture,
                        public ::testing::WithParamInterface<std::pair<int, MaterialSheet::LightMode>> {};

TEST_P(ManyLightsSheet, LightsAddUpToWhatEachAddsAlone) {
    const auto [count, mode] = GetParam();
    const Lights lights = MaterialSheet::ColoredLights(count, 8 * 0.4f / count);
    const Image darkOne = Row(Black({lights[0]})), dark = Row(Black(lights), mode), all = Row(lights, mode);
    std::vector<Image> alone;
    for (const BasicLightValues& light : lights) {
        alone.push_back(Row({light}));
    }
    for (int m = 0; m < MaterialSheet::kMaterials; ++m) {
        SCOPED_TRACE(MaterialSheet::kNames[m]);
        int compared = 0, wrong = 0;
        std::vector<int> reached(lights.size());
        ForEachPixelOf(m, [&](int x, int y) {
            const Color none = darkOne.At(x, y);
            Color sum = dark.At(x, y);
            for (std::size_t k = 0; k < alone.size(); ++k) {
                sum = sum + (alone[k].At(x, y) - none);
                reached[k] += Gain(alone[k].At(x, y), none) > 1e-3f;
            }
            if (Largest(sum) > 0.98f) {
                return;
            }
            wrong += !Near(all.At(x, y), sum);
            ++compared;
        });
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(compared, 200);
        for (std::size_t k = 0; k < lights.size(); ++k) {
            EXPECT_GT(reached[k], 10) << "light " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, ManyLightsSheet,
                         ::testing::Values(std::pair{8, MaterialSheet::LightMode::OnePass},
                                           std::pair{20, MaterialSheet::LightMode::UnlimitedLight}));

// What the surroundings give is light that no pass of unlimited-light mode owns: it is added once, however
// many passes the lights take. Twelve spots that point away from the balls make the eight lights' one pass
// three, and change nothing else.
TEST_F(MaterialSheetPicture, UnlimitedLightModeAddsTheSurroundingsOnce) {
    const Lights lights = MaterialSheet::ColoredLights(8, 0.4f);
    Lights more = lights;
    for (int i = 0; i < 12; ++i) {
        BasicLightValues away;
        away.type = ELightType::Spot;
        away.position = {0.1f * i, 0, -20};
        away.direction = {0, 0, -1};
        away.spotCone = {0.1f, 0.2f};
        away.ambientColor = {0, 0, 0};
        more.push_back(away);
    }
    const Image onePass = Row(lights, MaterialSheet::LightMode::OnePass, true);
    const Image passes = Row(more, MaterialSheet::LightMode::UnlimitedLight, true);
    const Image surroundings = Row({});
    for (int m = 0; m < MaterialSheet::kMaterials; ++m) {
        SCOPED_TRACE(MaterialSheet::kNames[m]);
        int wrong = 0, surrounded = 0;
        ForEachPixelOf(m, [&](int x, int y) {
            if (!Near(passes.At(x, y), onePass.At(x, y)) && ++wrong <= 3) {
                ADD_FAILURE() << "pixel " << x << ", " << y << ": red " << passes.At(x, y)[0] << " for "
                              << onePass.At(x, y)[0];
            }
            surrounded += Largest(surroundings.At(x, y)) > 0.05f;
        });
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(surrounded, 200) << "the surroundings show";
    }
}

// Where the lights' loop cannot be compiled, many-light mode wires the lights as a single pass does.
TEST_F(MaterialSheetPicture, ManyLightModeWithoutItsLoopDrawsAsOnePass) {
    const Lights lights = MaterialSheet::ColoredLights(3, 0.4f);
    const Image onePass = Row(lights), many = Row(lights, MaterialSheet::LightMode::ManyLight);
    for (int m = 0; m < MaterialSheet::kMaterials; ++m) {
        SCOPED_TRACE(MaterialSheet::kNames[m]);
        int wrong = 0, lit = 0;
        ForEachPixelOf(m, [&](int x, int y) {
            wrong += !Near(many.At(x, y), onePass.At(x, y));
            lit += Largest(onePass.At(x, y)) > 0.01f;
        });
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(lit, 100);
    }
}

/// The sheet at the demo's size, for what shows only there.
class MaterialSheetAtFullSize : public PictureTest {
protected:
    static constexpr int kFull = MaterialSheet::kCellPixels;
    MaterialSheetAtFullSize() : PictureTest(MaterialSheet::kMaterials * kFull, kFull) {}

    Image Row(const Lights& lights) {
        MaterialSheet sheet(*mDevice, 1);
        const AutoPtr<ATarget> target = MakeTarget(EFORMAT_R32G32B32A32_FLOAT);
        RenderInto({target}, mDepthTarget, [&] { sheet.DrawRow(*mContext, 0, lights); });
        return ReadBack(target);
    }

    static constexpr int kWood = MaterialSheet::kMaterials - 1;
    static float Largest(const Color& c) { return std::max({c[0], c[1], c[2]}); }
};

// Without lights the balls show their surroundings, an even grey: none is black, and the wood's rings show as
// light and dark bands along a line from its middle outwards.
TEST_F(MaterialSheetAtFullSize, WithoutLightsTheBallsShowTheirSurroundingsAndTheWoodItsRings) {
    const Image row = Row({});
    for (int m = 0; m < MaterialSheet::kMaterials; ++m) {
        SCOPED_TRACE(MaterialSheet::kNames[m]);
        const Color middle = row.At(m * kFull + kFull / 2, kFull / 2);
        EXPECT_GT(middle[0] + middle[1] + middle[2], 0.1f);
    }
    // Along the line, the bands' edges: where the brightness crosses its mean.
    std::vector<float> line;
    for (int x = kWood * kFull + kFull / 2; x < kWood * kFull + kFull * 4 / 5; ++x) {
        line.push_back(Largest(row.At(x, kFull / 2)));
    }
    float mean = 0;
    for (const float v : line) {
        mean += v / line.size();
    }
    int crossings = 0;
    for (std::size_t i = 1; i < line.size(); ++i) {
        crossings += (line[i - 1] < mean) != (line[i] < mean);
    }
    EXPECT_GE(crossings, 6) << "three rings or more";
}

// Under one light the wood shows no single pixel far brighter than all its neighbours, and nothing that is
// not a number.
TEST_F(MaterialSheetAtFullSize, TheWoodHasNoSinglePixelSparkles) {
    const Image row = Row(MaterialSheet::KeyLight());
    int sparkles = 0, compared = 0;
    for (int y = 1; y < kFull - 1; ++y) {
        for (int x = kWood * kFull + 1; x < (kWood + 1) * kFull - 1; ++x) {
            float around = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    if (dx != 0 || dy != 0) {
                        around = std::max(around, Largest(row.At(x + dx, y + dy)));
                    }
                }
            }
            const float value = Largest(row.At(x, y));
            EXPECT_TRUE(std::isfinite(value)) << x << ", " << y;
            if (value > 3 * around + 0.1f && ++sparkles <= 5) {
                ADD_FAILURE() << "a sparkle at " << x - kWood * kFull << ", " << y << ": " << value
                              << " among at most " << around;
            }
            compared += value > 0.01f;
        }
    }
    EXPECT_EQ(sparkles, 0);
    EXPECT_GT(compared, 10000) << "the ball is lit";
}

} // namespace
} // namespace Vyr::Test
