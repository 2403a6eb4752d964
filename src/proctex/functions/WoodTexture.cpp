/*
 * Blends two colours in rings around the x axis, with noise bending the rings. WoodFactor measures
 * the distance from the axis in ring widths, disturbs it with WoodNoise and turns its fractional
 * part into a blend factor. WoodNoise reads a lattice that is computed at compile time and shared
 * by all instances.
 */
#include "vyr/proctex/functions/WoodTexture.h"

#include "proctex/TextureMath.h"

namespace Vyr::Devices {
namespace {

constexpr int kPeriod = static_cast<int>(WoodTexture::FNOISE_DIM);

// The side is kPeriod + 1 because the far faces are stored too; k varies fastest.
constexpr int LatticeIndex(int i, int j, int k) {
    return (i * (kPeriod + 1) + j) * (kPeriod + 1) + k;
}

} // namespace

constexpr WoodTexture::NoiseLattice WoodTexture::InitNoiseLattice() {
    constexpr std::uint32_t kSeed = 65432;
    TableRandom random(kSeed);
    NoiseLattice lattice{};
    for (int i = 0; i <= kPeriod; ++i) {
        for (int j = 0; j <= kPeriod; ++j) {
            for (int k = 0; k <= kPeriod; ++k) {
                // The far faces repeat the near ones, but still use up a draw each.
                float& element = lattice[LatticeIndex(i, j, k)];
                element = static_cast<float>(random.Next());
                // On a far face this reads a near element, which the ascending loops have already
                // filled; elsewhere it reads the element itself.
                element = lattice[LatticeIndex(i % kPeriod, j % kPeriod, k % kPeriod)];
            }
        }
    }
    return lattice;
}

constinit const WoodTexture::NoiseLattice WoodTexture::sNoiseLattice = InitNoiseLattice();

WoodTexture::WoodTexture()
    : ATwoColorTexture(VYR_NAME(L"Wood"), ETextureFunctionType::Texture3D, {0.79f, 0.69f, 0.27f, 1},
                       {0.51f, 0.32f, 0.05f, 1}) {}

float WoodTexture::WoodNoise(float x) {
    // The remainder of an infinity is NaN, and converting that to int would be undefined.
    if (!std::isfinite(x)) {
        return 0;
    }
    double u = std::fmod(x, FNOISE_DIM);
    if (u < 0) {
        u += FNOISE_DIM; // May round to the period itself.
    }
    // The modulo turns a u equal to the period into 0, so i + 1 reaches at most the far face. For
    // x = -0.25 the blend runs from the last element to the repeated first one, at 0.75.
    const int i = static_cast<int>(u) % kPeriod;
    const double value = Lerp(double{sNoiseLattice[LatticeIndex(i, 0, 0)]},
                              sNoiseLattice[LatticeIndex(i + 1, 0, 0)], std::fmod(u, 1.0));
    return static_cast<float>(value / (TableRandom::kMax + 1));
}

float WoodTexture::WoodSmoothStep(float low, float high, float x) {
    return SmoothCurve(Clamp((x - low) / (high - low), 0, 1));
}

float WoodTexture::WoodFactor(float x, float y, float z, float thickness) const {
    const auto disturb = [&](float coordinate) {
        // From here on one unit is one ring width, so the noise scales with the rings.
        const float inRings = coordinate / thickness;
        return inRings + mRadialNoise * WoodNoise(inRings);
    };
    const float radius = Length(vec2(disturb(y), disturb(z)));
    const double waver = double{mAxialNoise} * WoodNoise(disturb(x) * 0.25f);
    // The integer part is the ring number and is dropped. The factor returned below is 0 at both
    // ends of the fraction, so neighbouring rings join without a jump.
    const auto withinRing = static_cast<float>(std::fmod(waver + WoodNoise(radius) + radius, 1.0));

    // A ring darkens slowly and ends abruptly, as a year's growth does.
    return WoodSmoothStep(0, 0.8f, withinRing) - WoodSmoothStep(0.83f, 1, withinRing);
}

vec4<float> WoodTexture::Evaluate(const vec3<float>& point) const {
    const vec3<float> q = ToFunctionSpace(point);
    // WoodFactor divides by the thickness, hence the replacement of a zero size.
    return BlendSnapped(point, WoodFactor(q.x, q.y, q.z, NonZeroSize(mThickness)));
}

bool WoodTexture::CreateKey(StringBuilder& key) const {
    return WriteKey(key, *this, mThickness, mRadialNoise, mAxialNoise);
}

} // namespace Vyr::Devices
