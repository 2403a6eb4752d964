/*
 * Blends two colours by noise over the point and a phase. `Evaluate` handles one point through
 * `NoiseFactor` and `ApplyThreshold`; `EvaluateMany` takes blocks of at most `kBatch` points
 * through `NoiseFactors`, which repeats the arithmetic of `NoiseFactor`. A change to one path
 * needs the same change in the other, or a colour would depend on how its point was handed in.
 */
#include "vyr/proctex/functions/NoiseTexture.h"

#include "proctex/TextureMath.h"
#include "vyr/proctex/Noise.h"

#include <algorithm>

namespace Vyr::Devices {

NoiseTexture::NoiseTexture() : ATwoColorTexture(VYR_NAME(L"Noise"), ETextureFunctionType::Texture3D) {
    InitNoiseTables();
}

void NoiseTexture::Size(float size) {
    SetIfInRange(mSize, size, 0.001f, 100000);
}

void NoiseTexture::Threshold(float low, float high) {
    // Equal limits are accepted and switch the threshold off, as `ApplyThreshold` shows. A pair
    // that fails leaves both old limits in place.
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
        // Octaves are added as absolute values here, so the sum has no negative part to shift up
        // as the two cases above do.
        case EType::Turbulence: return SumOctaves(mLevels, true, noise);
    }
    return 0;
}

void NoiseTexture::NoiseFactors(std::span<const vec3<float>> q, std::span<float> factors) const {
    if (mNoiseType == EType::Regular) {
        Noise4(q, mPhase, factors);
        for (float& factor : factors) {
            factor = (factor + 1) / 2;
        }
        return;
    }
    if (mNoiseType != EType::Fractal && mNoiseType != EType::Turbulence) {
        std::fill(factors.begin(), factors.end(), 0.0f); // As `NoiseFactor` answers a type it does not know.
        return;
    }
    // The sums of `NoiseFactor`, octave by octave for all points at once, in the same order for each.
    const bool absolute = mNoiseType == EType::Turbulence;
    std::fill(factors.begin(), factors.end(), 0.0f);
    // These buffers hold one batch, so `q` may have at most `kBatch` points.
    vec3<float> scaled[kBatch];
    float noise[kBatch];
    float octaves = mLevels;
    // A part of a level counts as a whole octave: 2.5 levels run three times, at frequencies 1, 2
    // and 4 with weights 1, 0.5 and 0.25.
    for (float frequency = 1; octaves > 0 && std::isfinite(frequency); octaves -= 1, frequency *= 2) {
        for (std::size_t i = 0; i < q.size(); ++i) {
            scaled[i] = q[i] * frequency;
        }
        Noise4({scaled, q.size()}, mPhase, {noise, q.size()});
        for (std::size_t i = 0; i < q.size(); ++i) {
            const float octave = noise[i] / frequency;
            factors[i] += absolute ? std::abs(octave) : octave;
        }
    }
    if (!absolute) {
        for (float& factor : factors) {
            factor = (factor + 1) / 2;
        }
    }
}

float NoiseTexture::ApplyThreshold(float factor) const {
    // Equal limits would make the divisor below 0. Limits of 0.25 and 0.75 take a factor of 0.3 to
    // 0.1.
    if (mThresholdLow == mThresholdHigh) {
        return factor;
    }
    return Clamp((factor - mThresholdLow) / (mThresholdHigh - mThresholdLow), 0, 1);
}

vec4<float> NoiseTexture::Evaluate(const vec3<float>& point) const {
    return Blend(point, ApplyThreshold(NoiseFactor(ToFunctionSpace(point) / mSize)));
}

void NoiseTexture::EvaluateMany(std::span<const vec3<float>> points, std::span<vec4<float>> colors) const {
    vec3<float> q[kBatch];
    float factors[kBatch];
    vec4<float> color2[kBatch];
    for (std::size_t first = 0; first < std::min(points.size(), colors.size()); first += kBatch) {
        // The shorter span sets the end, and the last batch takes what is left.
        const std::size_t count = std::min({kBatch, points.size() - first, colors.size() - first});
        const auto batch = points.subspan(first, count);
        for (std::size_t i = 0; i < count; ++i) {
            q[i] = ToFunctionSpace(batch[i]) / mSize;
        }
        NoiseFactors({q, count}, {factors, count});
        // `colors` holds the first colour until the blend below overwrites it, so just the second
        // colour needs a buffer.
        SlotColors(0, batch, colors.subspan(first, count));
        SlotColors(1, batch, {color2, count});
        for (std::size_t i = 0; i < count; ++i) {
            colors[first + i] = Lerp(colors[first + i], color2[i], ApplyThreshold(factors[i]));
        }
    }
}

bool NoiseTexture::CreateKey(StringBuilder& key) const {
    return WriteKey(key, *this, static_cast<int>(mNoiseType), mSize, mThresholdLow, mThresholdHigh, mLevels,
                    mPhase);
}

} // namespace Vyr::Devices
