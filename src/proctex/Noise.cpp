#include "vyr/proctex/Noise.h"

#include "proctex/TextureMath.h"

#include <utility>

namespace Vyr::Devices {
namespace {

constexpr int kPeriod = 512;
constexpr int kIndexMask = kPeriod - 1;

/// The tables go on for a second period, so that the sum of two indices needs no wrapping.
struct NoiseTables {
    static constexpr int kSize = 2 * kPeriod + 2;
    static constexpr std::uint32_t kSeed = 548485;

    int NoisePermutation[kSize];
    float NoiseGradient1[kSize];
    vec2<float> NoiseGradient2[kSize];
    vec3<float> NoiseGradient3[kSize];
    vec4<float> NoiseGradient4[kSize];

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

NoiseTables::NoiseTables() {
    TableRandom random(kSeed);
    for (int i = 0; i < kPeriod; ++i) {
        NoisePermutation[i] = i;
        NoiseGradient1[i] = RandomComponent(random);
        NoiseGradient2[i] = RandomDirection<vec2<float>>(random);
        NoiseGradient3[i] = RandomDirection<vec3<float>>(random);
        NoiseGradient4[i] = RandomDirection<vec4<float>>(random);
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
        double t = coordinate + 10000.0;
        if (!(t >= 0 && t < INT_MAX)) [[unlikely]]
            t = std::isfinite(t) ? std::fmod(t, kPeriod) + kPeriod : 0;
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

/// Blends the values at the four corners of a lattice square, along x first. `valueAt` gets a corner's hash
/// and the point's offset from that corner.
template <class ValueAt>
float BlendSquare(const NoiseTables& tables, const LatticeAxis& x, const LatticeAxis& y, ValueAt valueAt) {
    const int* permutation = tables.NoisePermutation;
    return y.Blend([&](int sideY) {
        return x.Blend([&](int sideX) {
            const int hash = permutation[permutation[x.index[sideX]] + y.index[sideY]];
            return valueAt(hash, vec2(x.offset[sideX], y.offset[sideY]));
        });
    });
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
    return BlendSquare(tables, LatticeAxis(p.x), LatticeAxis(p.y), [&](int hash, const vec2<float>& offset) {
        return Dot(offset, tables.NoiseGradient2[hash]);
    });
}

[[gnu::flatten]] float Noise3(const vec3<float>& p) {
    const NoiseTables& tables = Tables();
    const LatticeAxis x(p.x), y(p.y), z(p.z);
    return z.Blend([&](int sideZ) {
        return BlendSquare(tables, x, y, [&](int hash, const vec2<float>& offset) {
            return Dot(vec3(offset, z.offset[sideZ]), tables.NoiseGradient3[hash + z.index[sideZ]]);
        });
    });
}

[[gnu::flatten]] float Noise4(const vec3<float>& p, float phase) {
    const NoiseTables& tables = Tables();
    const LatticeAxis x(p.x), y(p.y), z(p.z), w(phase);
    const auto blendCube = [&](int sideW) {
        return z.Blend([&](int sideZ) {
            return BlendSquare(tables, x, y, [&](int hash, const vec2<float>& offset) {
                const int corner = tables.NoisePermutation[hash + z.index[sideZ]] + w.index[sideW];
                return Dot(vec4(offset.x, offset.y, z.offset[sideZ], w.offset[sideW]),
                           tables.NoiseGradient4[corner]);
            });
        });
    };
    // A texture that is not animated has a whole phase, where the second cube has no weight.
    return w.weight == 0 ? blendCube(0) : w.Blend(blendCube);
}

float FractalNoise3(const vec3<float>& p, float octaves, bool absolute) {
    return SumOctaves(octaves, absolute, [&](float frequency) { return Noise3(p * frequency); });
}

std::uint32_t NoiseLatticeHash(int x, int y, int z) {
    const int* permutation = Tables().NoisePermutation;
    return permutation[z & kIndexMask] << 18 | permutation[y & kIndexMask] << 9 | permutation[x & kIndexMask];
}

} // namespace Vyr::Devices
