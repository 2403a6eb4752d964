#pragma once

#include "vyr/proctex/TextureFunction.h"

namespace Vyr::Devices {

/// Growth rings around the x axis, from a light first colour to a dark second one.
class VYR_DEVICES_API WoodTexture : public ATwoColorTexture {
public:
    /// The period of the noise that disturbs the rings.
    static constexpr double FNOISE_DIM = 20.0;

    /// Whole numbers from 0 to 32767 for one period and its end: (i, j, k) lies at (i * 21 + j) * 21 + k.
    using NoiseLattice = std::array<float, 21 * 21 * 21>;
    static const NoiseLattice sNoiseLattice;

    WoodTexture();

    /// The distance from ring to ring.
    void Thickness(float thickness) { mThickness = thickness; }
    /// How far the rings stray from circles, and how far they waver along the axis, in rings.
    void RadialNoise(float amount) { mRadialNoise = amount; }
    void AxialNoise(float amount) { mAxialNoise = amount; }

    vec4<float> Evaluate(const vec3<float>& point) const override;
    bool CreateKey(StringBuilder& key) const override;

private:
    static constexpr NoiseLattice InitNoiseLattice();
    static float WoodNoise(float x);
    static float WoodSmoothStep(float low, float high, float x);
    float WoodFactor(float x, float y, float z, float thickness) const;

    float mThickness = 1;
    float mRadialNoise = 2;
    float mAxialNoise = 1;
};

} // namespace Vyr::Devices
