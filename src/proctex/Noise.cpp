#include "vyr/proctex/Noise.h"

#include "proctex/TextureMath.h"

#include <algorithm>
#include <iterator>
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

/// The gradients of a lattice cube's eight corners, component by component, with the four corners of a
/// layer (x and y below and above) side by side in the lanes.
struct CubeGradients {
    Lanes x[2], y[2], z[2], w[2]; ///< By layer, below and above in z.

    CubeGradients() = default;

    /// `gradientAt` gets the sum of a corner's hash in x and y and its index in z.
    template <class GradientAt>
    CubeGradients(const NoiseTables& tables, const LatticeAxis& ax, const LatticeAxis& ay,
                  const LatticeAxis& az, GradientAt gradientAt) {
        const int hashes[] = {
            CornerHash(tables, ax.index[0], ay.index[0]), CornerHash(tables, ax.index[0], ay.index[1]),
            CornerHash(tables, ax.index[1], ay.index[0]), CornerHash(tables, ax.index[1], ay.index[1])};
        for (int side = 0; side < 2; ++side) {
            const auto gradient = [&](int corner) { return gradientAt(hashes[corner] + az.index[side]); };
            const Lanes a = gradient(0), b = gradient(1), c = gradient(2), d = gradient(3);
            const Lanes xyOfAB = __builtin_shufflevector(a, b, 0, 4, 1, 5),
                        zwOfAB = __builtin_shufflevector(a, b, 2, 6, 3, 7);
            const Lanes xyOfCD = __builtin_shufflevector(c, d, 0, 4, 1, 5),
                        zwOfCD = __builtin_shufflevector(c, d, 2, 6, 3, 7);
            x[side] = LowHalves(xyOfAB, xyOfCD);
            y[side] = HighHalves(xyOfAB, xyOfCD);
            z[side] = LowHalves(zwOfAB, zwOfCD);
            w[side] = HighHalves(zwOfAB, zwOfCD);
        }
    }
};

/// Blends the ramps of a lattice cube's eight corners along x, y and z.
float BlendCube(const CubeGradients& g, const LatticeAxis& x, const LatticeAxis& y, const LatticeAxis& z,
                float offsetW) {
    const Lanes offsetX{x.offset[0], x.offset[0], x.offset[1], x.offset[1]};
    const Lanes offsetY{y.offset[0], y.offset[1], y.offset[0], y.offset[1]};
    const auto layer = [&](int side) {
        return g.x[side] * offsetX + g.y[side] * offsetY + g.z[side] * z.offset[side] + g.w[side] * offsetW;
    };
    const Lanes below = layer(0), above = layer(1);
    const Lanes left = LowHalves(below, above), right = HighHalves(below, above);
    const Lanes edges = left + (right - left) * x.weight;
    return Lerp(Lerp(edges[0], edges[1], y.weight), Lerp(edges[2], edges[3], y.weight), z.weight);
}

/// The gradient of the four-dimensional table for a corner of a cube at one lattice plane of w.
auto Gradient4At(const NoiseTables& tables, int indexW) {
    return [&tables, indexW](int corner) {
        return tables.NoiseGradient4[tables.NoisePermutation[corner] + indexW];
    };
}

/// The cube of four-dimensional noise at one side of w, which keeps the gradients of the last cell that it
/// met: neighbouring points mostly share a cell, and then load nothing.
class CachedCube {
public:
    float Blend(const NoiseTables& tables, const LatticeAxis& x, const LatticeAxis& y, const LatticeAxis& z,
                const LatticeAxis& w, int side) {
        const int cell[] = {x.index[0], y.index[0], z.index[0]};
        if (!mValid || cell[0] != mCell[0] || cell[1] != mCell[1] || cell[2] != mCell[2]) {
            mGradients = CubeGradients(tables, x, y, z, Gradient4At(tables, w.index[side]));
            std::copy(std::begin(cell), std::end(cell), mCell);
            mValid = true;
        }
        return BlendCube(mGradients, x, y, z, w.offset[side]);
    }

private:
    CubeGradients mGradients{};
    int mCell[3] = {};
    bool mValid = false;
};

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
    const LatticeAxis x(p.x), y(p.y), z(p.z);
    const CubeGradients gradients(tables, x, y, z, [&](int corner) { return tables.NoiseGradient3[corner]; });
    return BlendCube(gradients, x, y, z, 0);
}

[[gnu::flatten]] float Noise4(const vec3<float>& p, float phase) {
    const NoiseTables& tables = Tables();
    const LatticeAxis x(p.x), y(p.y), z(p.z), w(phase);
    const auto cube = [&](int side) {
        const CubeGradients gradients(tables, x, y, z, Gradient4At(tables, w.index[side]));
        return BlendCube(gradients, x, y, z, w.offset[side]);
    };
    // A texture that is not animated has a whole phase, where the second cube has no weight.
    return w.weight == 0 ? cube(0) : w.Blend(cube);
}

[[gnu::flatten]] void Noise4(std::span<const vec3<float>> points, float phase, std::span<float> noise) {
    const NoiseTables& tables = Tables();
    const LatticeAxis w(phase);
    CachedCube cubes[2];
    const auto count = std::min(points.size(), noise.size());
    for (std::size_t i = 0; i < count; ++i) {
        const LatticeAxis x(points[i].x), y(points[i].y), z(points[i].z);
        const auto cube = [&](int side) { return cubes[side].Blend(tables, x, y, z, w, side); };
        noise[i] = w.weight == 0 ? cube(0) : w.Blend(cube);
    }
}

float FractalNoise3(const vec3<float>& p, float octaves, bool absolute) {
    return SumOctaves(octaves, absolute, [&](float frequency) { return Noise3(p * frequency); });
}

std::uint32_t NoiseLatticeHash(int x, int y, int z) {
    const int* permutation = Tables().NoisePermutation;
    return permutation[z & kIndexMask] << 18 | permutation[y & kIndexMask] << 9 | permutation[x & kIndexMask];
}

} // namespace Vyr::Devices
