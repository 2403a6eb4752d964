#pragma once

#include "vyr/proctex/TextureFunction.h"

namespace Vyr::Devices {

/// Turbulence whose octaves drift apart as the phase changes.
class VYR_DEVICES_API SmokeTexture : public ATwoColorTexture {
public:
    /// Seeds the directions in which the octaves drift.
    static constexpr std::uint32_t SEED = 34147;
    /// The most octaves that are summed.
    static constexpr int MAXNITS = 20;

    SmokeTexture();

    void Size(float size) { mSize = size; }
    /// The number of octaves; a fraction counts as a whole one.
    void Iterations(float iterations) { mIterations = iterations; }
    void Phase(float phase) { mPhase = phase; }
    /// The exponent of the sum: a larger one thins the smoke.
    void Power(float power) { mPower = power; }

    vec4<float> Evaluate(const vec3<float>& point) const override;
    bool CreateKey(StringBuilder& key) const override;

private:
    float SmokeFactor(float x, float y, float z) const;

    float mSize = 1;
    float mIterations = 5;
    float mPhase = 0;
    float mPower = 1.5f;
    std::array<vec3<float>, MAXNITS> mOctaveOffsets;
};

} // namespace Vyr::Devices
