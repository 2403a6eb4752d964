#include "vyr/proctex/Noise.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace Vyr::Devices {
namespace {

// Stored textures depend on these values. They come from a separate implementation in double precision.
TEST(Noise, HasItsFixedTablesAndValues) {
    const unsigned kPermutation[] = {213, 211, 455, 62, 102, 39, 388, 308};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(NoiseLatticeHash(i, 512, -512), 213u << 18 | 213u << 9 | kPermutation[i]);
    }

    EXPECT_NEAR(Noise1(0.3f), -0.00567656, 1e-6);
    EXPECT_NEAR(Noise2({0.3f, -1.7f}), -0.04524850, 1e-6);
    EXPECT_NEAR(Noise3({0.3f, -1.7f, 2.2f}), -0.06826745, 1e-6);
    EXPECT_NEAR(Noise4({0.3f, -1.7f, 2.2f}, 0.6f), -0.13830097, 1e-6);
}

// Just past a lattice point, noise rises with that point's gradient.
TEST(Noise, FirstGradientIsFixed) {
    int lattice = 0; // The first of a period whose permutation gives 0.
    while (lattice < 512 && (NoiseLatticeHash(lattice, 0, 0) & 511) != 0) {
        ++lattice;
    }
    ASSERT_LT(lattice, 512);
    constexpr float kStep = 0x1p-14f;
    EXPECT_NEAR(Noise1(static_cast<float>(lattice - 10000 % 512) + kStep) / kStep, -0.642578125, 5e-4);
}

TEST(Noise, VanishesOnTheLatticeAndRepeatsEverywhere) {
    EXPECT_EQ(Noise3({3, -7, 100}), 0);
    const float value = Noise3({0.5f, 0.25f, 0.75f});
    EXPECT_EQ(Noise3({512.5f, 0.25f, 0.75f}), value);
    EXPECT_EQ(Noise3({0.5f, 0.25f - 512 * 100, 0.75f}), value);
    EXPECT_EQ(
        Noise3({1e30f, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()}), 0);
    // A coordinate that is no number lies on one lattice plane, that of -10000.
    EXPECT_EQ(Noise3({0.5f, std::numeric_limits<float>::quiet_NaN(), 0.75f}), Noise3({0.5f, -10000, 0.75f}));
    EXPECT_NE(Noise3({0.5f, -10000, 0.75f}), Noise3({0.5f, -9999, 0.75f}));
}

TEST(Noise, AFractionOfAnOctaveCountsInFull) {
    const vec3<float> p(0.3f, -1.7f, 2.2f);
    EXPECT_EQ(FractalNoise3(p, 0, false), 0);
    EXPECT_EQ(FractalNoise3(p, 2.5f, false), Noise3(p) + Noise3(p * 2) / 2 + Noise3(p * 4) / 4);
    EXPECT_EQ(FractalNoise3(p, 0.5f, true), std::abs(Noise3(p)));
}

// The batch keeps the gradients of the cell that it is in, so the paths cross cells in every direction, jump
// back to a cell left earlier, and meet points that no cell holds.
TEST(Noise, ManyPointsGiveTheValuesOfEachAlone) {
    // The first point lies in the cell at the lattice's origin, which an empty cache must not claim to hold.
    std::vector<vec3<float>> points{{240.25f, 240.5f, 240.75f}};
    const auto path = [&](auto at) {
        for (int i = 0; i < 300; ++i) {
            points.push_back(at(static_cast<float>(i) * 0.037f));
        }
    };
    path([](float t) { return vec3(t - 5, 0.3f, -0.4f); });
    path([](float t) { return vec3(0.3f, -t, 0.7f); });
    path([](float t) { return vec3(1.5f, 2.5f, t * 3); });
    path([](float t) { return vec3(std::sin(t) * 700, std::cos(t) * 3, -t); });
    // Steps in y or z to the cell whose number another axis has.
    points.insert(points.end(),
                  {{5.5f, 6.5f, 7.5f}, {5.5f, 5.5f, 7.5f}, {5.5f, 7.5f, 7.5f}, {5.5f, 7.5f, 5.5f}});
    const float inf = std::numeric_limits<float>::infinity();
    points.insert(points.begin() + 50,
                  {{std::nanf(""), 1, 2}, {1e30f, -inf, 0.5f}, {-0.0f, 511.999f, -1e-30f}});
    for (const float phase : {0.0f, 3.0f, 0.6f, -7.25f}) {
        SCOPED_TRACE(phase);
        std::vector<float> many(points.size() + 1, 42);
        Noise4(points, phase, many);
        for (std::size_t i = 0; i < points.size(); ++i) {
            ASSERT_EQ(std::bit_cast<std::uint32_t>(many[i]),
                      std::bit_cast<std::uint32_t>(Noise4(points[i], phase)))
                << "point " << i;
        }
        EXPECT_EQ(many.back(), 42); // Beyond the points.
        Noise4(points, phase, std::span(many).first(3));
        EXPECT_EQ(many[2], Noise4(points[2], phase));
    }
}

} // namespace
} // namespace Vyr::Devices
