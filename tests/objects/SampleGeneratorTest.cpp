/*
 * Checks the sample generators by the numbers they yield rather than by their inner state. Take
 * draws from a generator until a limit or until it runs dry, and Pattern sets up a fresh sampler
 * with a count and seed before it does so. The typed tests put every listed sampler through the
 * same checks, and the plain tests compare sequences and random bits with values worked out by
 * hand.
 */
#include "vyr/objects/SampleGenerator.h"
#include "vyr/objects/math/Vector.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace Vyr::Objects {
namespace {

using Samples = std::vector<vec2<float>>;

Samples Take(ASampleGenerator& generator, int limit) {
    Samples samples;
    // The limit is tested first, so reaching it costs the generator no extra sample and a later
    // Take goes on right where this one stopped.
    for (vec2<float> sample; std::ssize(samples) < limit && generator.NextSample(sample.Data());) {
        samples.push_back(sample);
    }
    return samples;
}

template <class Sampler>
Samples Pattern(int count, int seed = 0) {
    Sampler sampler;
    sampler.TotalSampleCount(count);
    sampler.SetSeeds(seed);
    return Take(sampler, count);
}

template <class Sampler>
class EverySampler : public testing::Test {};
using Samplers = testing::Types<UniformSampler1, UniformSampler2, JitteredSampler1, JitteredSampler2,
                                RandomSampler2, HammersleySampler2, HaltonSampler2>;
TYPED_TEST_SUITE(EverySampler, Samplers);

// The count is deliberately no square.
TYPED_TEST(EverySampler, IntegratesAPolynomial) {
    constexpr int kCount = 2003;
    const bool planar = TypeParam().Dimension() == 2;
    double mean = 0;
    for (const vec2<float>& p : Pattern<TypeParam>(kCount)) {
        ASSERT_TRUE(p.x >= 0 && p.x < 1 && p.y >= 0 && p.y < 1);
        // The mean of x * x * y over the unit square is 1/3 * 1/2 = 1/6. A sampler of one
        // dimension gets y's mean of 0.5 instead, so both kinds aim at the same value.
        mean += p.x * p.x * (planar ? p.y : 0.5) / kCount;
    }
    // Random points converge with the square root of their count: a deviation of about 0.2 over
    // the root of 2003 is 0.0044, so they get a tolerance ten times wider.
    EXPECT_NEAR(mean, 1.0 / 6, (std::is_same_v<TypeParam, RandomSampler2> ? 1.5e-2 : 1.5e-3));
}

TYPED_TEST(EverySampler, ClonesContinueAndResetRepeats) {
    TypeParam sampler;
    sampler.TotalSampleCount(10);
    sampler.SetSeeds(7);
    const Samples start = Take(sampler, 4);
    const std::unique_ptr<ASampleGenerator> clone(sampler.Clone());
    EXPECT_EQ(clone->Name(), sampler.Name());
    EXPECT_EQ(Take(*clone, 6), Take(sampler, 6));
    sampler.Reset();
    EXPECT_EQ(Take(sampler, 4), start);
}

TEST(SampleGenerator, LowDiscrepancySequencesHaveTheirPublishedValues) {
    // The sequence starts at index 1. Index 3 is 11 in base 2 and 10 in base 3, which mirrored at
    // the point gives 3/4 and 1/9.
    EXPECT_EQ(Pattern<HaltonSampler2>(4),
              (Samples{{0.5f, 1 / 3.0f}, {0.25f, 2 / 3.0f}, {0.75f, 1 / 9.0f}, {0.125f, 4 / 9.0f}}));
    // Here x is the middle of the i-th of four strips, (i + 0.5) / 4, and y mirrors i in base 2,
    // starting at index 0.
    EXPECT_EQ(Pattern<HammersleySampler2>(4),
              (Samples{{0.125f, 0}, {0.375f, 0.5f}, {0.625f, 0.25f}, {0.875f, 0.75f}}));
}

// Each half starts from a scrambled seed kept to 30 bits and odd, and steps as x = a (x & 0xFFFF) + (x >>
// 16).
TEST(RandomGeneratorDMC16, FollowsItsPairOfMultiplyWithCarrySteps) {
    const auto scramble = [](std::uint32_t bits) {
        bits = (bits ^ (bits >> 16)) * 0x85EBCA6Bu;
        bits = (bits ^ (bits >> 13)) * 0xC2B2AE35u;
        return bits ^ (bits >> 16);
    };
    for (const std::uint32_t seed : {0u, 7u, 0xFFFFFFFFu}) {
        std::uint32_t high = (scramble(seed + 0x9E3779B9u) & 0x3FFFFFFFu) | 1u;
        std::uint32_t low = (scramble(seed + 2 * 0x9E3779B9u) & 0x3FFFFFFFu) | 1u;
        RandomGeneratorDMC16 generator(seed), again(seed);
        for (int step = 0; step < 8; ++step) {
            high = 36969 * (high & 0xFFFFu) + (high >> 16);
            low = 18000 * (low & 0xFFFFu) + (low >> 16);
            ASSERT_EQ(generator.RandomBits(), (high << 16) + low) << seed << ", " << step;
            EXPECT_EQ(again.Random(), ((high << 16) + low) * 0x1p-32);
        }
    }
}

TEST(SampleGenerator, JitterPutsOneSampleInEachCellAndThenRunsDry) {
    JitteredSampler2 sampler;
    sampler.TotalSampleCount(25);
    // The limit lies far above the 25 cells, so only the sampler itself can end the loop.
    const Samples samples = Take(sampler, 100);
    std::set<int> cells;
    for (const vec2<float>& p : samples) {
        // Numbers the cells of a 5 by 5 grid row by row: (0.5, 0.3) falls in cell 2 + 5 * 1 = 7.
        cells.insert(static_cast<int>(p.x * 5) + 5 * static_cast<int>(p.y * 5));
    }
    EXPECT_EQ(samples.size(), 25u);
    EXPECT_EQ(cells.size(), 25u);
    EXPECT_NE(samples, Pattern<JitteredSampler2>(25, 1));
}

} // namespace
} // namespace Vyr::Objects
