#pragma once

#include "vyr/proctex/TextureFunction.h"

namespace Vyr::Devices {

/// Gradient noise in space, which a phase animates. A setter ignores values outside the range it names.
class VYR_DEVICES_API NoiseTexture : public ATwoColorTexture {
public:
    enum class EType : int {
        Regular = 0,    ///< One octave.
        Fractal = 1,    ///< A sum of octaves.
        Turbulence = 2, ///< A sum of their absolute values.
    };

    NoiseTexture();

    using ATextureFunction::Type;
    void Type(EType type) { mNoiseType = type; }
    /// The size of the largest features, 0.001 to 100000.
    void Size(float size);
    /// Stretches the noise between two values, 0 <= low <= high <= 1, over the whole blend. Equal values
    /// switch that off.
    void Threshold(float low, float high);
    /// The number of octaves, 1 to 10.
    void Levels(float levels);
    /// -1000 to 1000.
    void Phase(float phase);

    vec4<float> Evaluate(const vec3<float>& point) const override;
    void EvaluateMany(std::span<const vec3<float>> points, std::span<vec4<float>> colors) const override;
    bool CreateKey(StringBuilder& key) const override;

private:
    /// How many points the batch path works on at once.
    static constexpr std::size_t kBatch = 64;

    float NoiseFactor(const vec3<float>& q) const;
    /// `NoiseFactor` of each of at most `kBatch` points; there are as many factors as points.
    void NoiseFactors(std::span<const vec3<float>> q, std::span<float> factors) const;
    float ApplyThreshold(float factor) const;

    EType mNoiseType = EType::Regular;
    float mSize = 1;
    float mThresholdLow = 0;
    float mThresholdHigh = 1;
    float mLevels = 3;
    float mPhase = 0;
};

} // namespace Vyr::Devices
