#pragma once

#include "vyr/objects/List.h"
#include "vyr/proctex/TextureFunction.h"

namespace Vyr::Devices {

/// The interference of waves that spread from random centres around the origin. Troughs take the first
/// colour, white, and crests the second, black.
class VYR_DEVICES_API WaveTexture : public ATwoColorTexture {
public:
    enum class DistributionType : int {
        Distribution3D = 0, ///< The centres lie on a sphere.
        Distribution2D = 1, ///< The centres lie on a circle in the plane y = 0.
    };

    struct PerWaveData {
        vec3<float> center;
        float length = 0;
        float speed = 0; ///< Cycles per unit of phase.
    };
    using PerWaveDataList = _ArrayList<PerWaveData>;

    WaveTexture();

    /// Ignored below 1.
    void Count(int count);
    /// The distance of the centres from the origin.
    void Size(float size);
    /// Both are ignored unless positive.
    void WaveLengthMin(float length);
    void WaveLengthMax(float length);
    void Distribution(DistributionType distribution);
    void Seed(int seed);
    void Amplitude(float amplitude) { mAmplitude = amplitude; }
    /// Moves the waves outwards; 1 is a whole cycle of the longest.
    void Phase(float phase) { mPhase = phase; }

    vec4<float> Evaluate(const vec3<float>& point) const override;
    bool CreateKey(StringBuilder& key) const override;

private:
    void InitializeWaveData();
    float WaveFactor(const vec3<float>& q) const;
    float Swave(const vec3<float>& offsetInLengths, float speed) const;

    int mCount = 3;
    float mSize = 1;
    float mWaveLengthMin = 0.5f;
    float mWaveLengthMax = 0.5f;
    float mAmplitude = 1;
    float mPhase = 0;
    DistributionType mDistribution = DistributionType::Distribution3D;
    int mSeed = 30159;
    PerWaveDataList mWaves;
};

} // namespace Vyr::Devices
