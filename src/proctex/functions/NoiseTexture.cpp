#include "vyr/proctex/functions/NoiseTexture.h"

#include "proctex/TextureMath.h"
#include "vyr/proctex/Noise.h"

namespace Vyr::Devices {

NoiseTexture::NoiseTexture() : ATwoColorTexture(VYR_NAME(L"Noise"), ETextureFunctionType::Texture3D) {
    InitNoiseTables();
}

void NoiseTexture::Size(float size) {
    SetIfInRange(mSize, size, 0.001f, 100000);
}

void NoiseTexture::Threshold(float low, float high) {
    if (InRange(low, 0, 1) && InRange(high, low, 1)) {
        mThresholdLow = low;
        mThresholdHigh = high;
    }
}

void NoiseTexture::Levels(float levels) {
    SetIfInRange(mLevels, levels, 1, 10);
}

void NoiseTexture::Phase(float phase) {
    SetIfInRange(mPhase, phase, -1000, 1000);
}

float NoiseTexture::NoiseFactor(const vec3<float>& q) const {
    const auto noise = [&](float frequency) { return Noise4(q * frequency, mPhase); };
    switch (mNoiseType) {
        case EType::Regular: return (noise(1) + 1) / 2;
        case EType::Fractal: return (SumOctaves(mLevels, false, noise) + 1) / 2;
        case EType::Turbulence: return SumOctaves(mLevels, true, noise);
    }
    return 0;
}

float NoiseTexture::ApplyThreshold(float factor) const {
    if (mThresholdLow == mThresholdHigh) {
        return factor;
    }
    return Clamp((factor - mThresholdLow) / (mThresholdHigh - mThresholdLow), 0, 1);
}

vec4<float> NoiseTexture::Evaluate(const vec3<float>& point) const {
    return Blend(point, ApplyThreshold(NoiseFactor(ToFunctionSpace(point) / mSize)));
}

bool NoiseTexture::CreateKey(StringBuilder& key) const {
    return WriteKey(key, *this, static_cast<int>(mNoiseType), mSize, mThresholdLow, mThresholdHigh, mLevels,
                    mPhase);
}

} // namespace Vyr::Devices
