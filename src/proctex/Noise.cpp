#include "vyr/proctex/Noise.h"

#include "proctex/TextureMath.h"

#include <utility>

namespace Vyr::Devices {
namespace {

constexpr int kPeriod = 512;
constexpr int kIndexMask = kPeriod - 1;

/// Four floats that are worked on at once.
using Lanes [[gnu::vector_size(16)]] = float;

Lanes LowHalves(Lanes a, Lanes b) {
    return __builtin_shufflevector(a, b, 0, 1, 4, 5);
}

Lanes HighHalves(Lanes a, Lanes b) {
    return __builtin_shufflevector(a, b, 2, 3, 6, 7);
}

/// The tables go on for a second period, so that the sum of two indices needs no wrapping.
struct NoiseTables {
    static constexpr int kSize = 2 * kPeriod + 2;
    static constexpr std::uint32_t kSeed = 548485;

    int NoisePermutation[kSize];
    float NoiseGradient1[kSize];
    vec2<float> NoiseGradient2[kSize];
    Lanes NoiseGradient3[kSize]; ///< With w = 0.
    Lanes NoiseGradient4[kSize];

    NoiseTables();
};

float RandomComponent(TableRandom& random) {
    return static_cast<float>(random.Next() % (2 * kPeriod) - kPeriod) / kPeriod;
}

/// Draws from the ball, not the cube, so that no direction is favoured.
template <class Vector>
Vector RandomDirection(TableRandom& random) {
    Vector v;
    do {
        for (int axis = 0; axis < static_cast<int>(sizeof v / sizeof v.x); ++axis) {
            v[axis] = RandomComponent(random);
        }
    } while (LengthSquared(v) > 1);
    return v / Length(v);
}

[[gnu::noinline]] NoiseTables::NoiseTables() {
    TableRandom random(kSeed);
    for (int i = 0; i < kPeriod; ++i) {
        NoisePermutation[i] = i;
        NoiseGradient1[i] = RandomComponent(random);
        NoiseGradient2[i] = RandomDirection<vec2<float>>(random);
        NoiseGradient3[i] = std::bit_cast<Lanes>(vec4(RandomDirection<vec3<float>>(random), 0.0f));
        NoiseGradient4[i] = std::bit_cast<Lanes>(RandomDirection<vec4<float>>(random));
    }
    for (int i = kPeriod - 1; i > 0; --i) {
        std::swap(NoisePermutation[i], NoisePermutation[random.Next() & kIndexMask]);
    }
    for (int i = kPeriod; i < kSize; ++i) {
        NoisePermutation[i] = NoisePermutation[i - kPeriod];
        NoiseGradient1[i] = NoiseGradient1[i - kPeriod];
        NoiseGradient2[i] = NoiseGradient2[i - kPeriod];
        NoiseGradient3[i] = NoiseGradient3[i - kPeriod];
        NoiseGradient4[i] = NoiseGradient4[i - kPeriod];
    }
}

const NoiseTables& Tables() {
    static const NoiseTables tables;
    return tables;
}

/// Where one coordinate lies between its two lattice planes, side 0 below and side 1 above.
struct LatticeAxis {
    int index[2];
    float offset[2];
    float weight;

    explicit LatticeAxis(float coordinate) {
        // The bias makes truncation a floor. What it cannot bring into range is wrapped by whole periods.
        constexpr double kBias = 10000;
        double t = coordinate + kBias;
        if (!(t >= 0 && t < INT_MAX)) [[unlikely]] {
            t = std::isfinite(t) ? std::fmod(t, kPeriod) + kPeriod : 0;
        }
        const int whole = static_cast<int>(t);
        index[0] = whole & kIndexMask;
        index[1] = (whole + 1) & kIndexMask;
        offset[0] = static_cast<float>(t - whole);
        offset[1] = offset[0] - 1;
        weight = SmoothCurve(offset[0]);
    }

    /// Blends the values that `valueAt` gives for the two sides.
    template <class ValueAt>
    float Blend(ValueAt valueAt) const {
        return Lerp(valueAt(0), valueAt(1), weight);
    }
};

/// The hash of a corner of a lattice square.
int CornerHash(const NoiseTables& tables, int x, int y) {
    return tables.NoisePermutation[tables.NoisePermutation[x] + y];
}

/// Blends the ramps of a lattice cube's eight corners along x, y and z, with the corners of a layer side by
/// side in the lanes. `gradientAt` gets the sum of a corner's hash in x and y and its index in z.
template <class GradientAt>
float BlendCube(const NoiseTables& tables, const vec3<float>& p, float offsetW, GradientAt gradientAt) {
    const LatticeAxis x(p.x), y(p.y), z(p.z);
    const int hashes[] = {
        CornerHash(tables, x.index[0], y.index[0]), CornerHash(tables, x.index[0], y.index[1]),
        CornerHash(tables, x.index[1], y.index[0]), CornerHash(tables, x.index[1], y.index[1])};
    const Lanes offsetX{x.offset[0], x.offset[0], x.offset[1], x.offset[1]};
    const Lanes offsetY{y.offset[0], y.offset[1], y.offset[0], y.offset[1]};

    const auto layer = [&](int side) {
        const auto gradient = [&](int corner) { return gradientAt(hashes[corner] + z.index[side]); };
        const Lanes a = gradient(0), b = gradient(1), c = gradient(2), d = gradient(3);
        const Lanes xyOfAB = __builtin_shufflevector(a, b, 0, 4, 1, 5),
                    zwOfAB = __builtin_shufflevector(a, b, 2, 6, 3, 7);
        const Lanes xyOfCD = __builtin_shufflevector(c, d, 0, 4, 1, 5),
                    zwOfCD = __builtin_shufflevector(c, d, 2, 6, 3, 7);
        return LowHalves(xyOfAB, xyOfCD) * offsetX + HighHalves(xyOfAB, xyOfCD) * offsetY +
               LowHalves(zwOfAB, zwOfCD) * z.offset[side] + HighHalves(zwOfAB, zwOfCD) * offsetW;
    };
    const Lanes below = layer(0), above = layer(1);
    const Lanes left = LowHalves(below, above), right = HighHalves(below, above);
    const Lanes edges = left + (right - left) * x.weight;
    return Lerp(Lerp(edges[0], edges[1], y.weight), Lerp(edges[2], edges[3], y.weight), z.weight);
}

} // namespace

void InitNoiseTables() {
    Tables();
}

float Noise1(float coordinate) {
    const NoiseTables& tables = Tables();
    const LatticeAxis x(coordinate);
    return x.Blend([&](int side) {
        return x.offset[side] * tables.NoiseGradient1[tables.NoisePermutation[x.index[side]]];
    });
}

[[gnu::flatten]] float Noise2(const vec2<float>& p) {
    const NoiseTables& tables = Tables();
    const LatticeAxis x(p.x), y(p.y);
    return y.Blend([&](int sideY) {
        return x.Blend([&](int sideX) {
            const int hash = CornerHash(tables, x.index[sideX], y.index[sideY]);
            return Dot(vec2(x.offset[sideX], y.offset[sideY]), tables.NoiseGradient2[hash]);
        });
    });
}

[[gnu::flatten]] float Noise3(const vec3<float>& p) {
    const NoiseTables& tables = Tables();
    return BlendCube(tables, p, 0, [&](int corner) { return tables.NoiseGradient3[corner]; });
}

[[gnu::flatten]] float Noise4(const vec3<float>& p, float phase) {
    const NoiseTables& tables = Tables();
    const LatticeAxis w(phase);
    const auto cube = [&](int side) {
        return BlendCube(tables, p, w.offset[side], [&](int corner) {
            return tables.NoiseGradient4[tables.NoisePermutation[corner] + w.index[side]];
        });
    };
    // A texture that is not animated has a whole phase, where the second cube has no weight.
    return w.weight == 0 ? cube(0) : w.Blend(cube);
}

float FractalNoise3(const vec3<float>& p, float octaves, bool absolute) {
    return SumOctaves(octaves, absolute, [&](float frequency) { return Noise3(p * frequency); });
}

std::uint32_t NoiseLatticeHash(int x, int y, int z) {
    const int* permutation = Tables().NoisePermutation;
    return permutation[z & kIndexMask] << 18 | permutation[y & kIndexMask] << 9 | permutation[x & kIndexMask];
}

} // namespace Vyr::Devices
