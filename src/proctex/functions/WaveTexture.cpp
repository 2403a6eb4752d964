/*
 * Blends two colours by the averaged height of several spherical sine waves. The setters shown
 * store a parameter and rebuild the wave table through InitializeWaveData. Evaluate reads that
 * table through WaveFactor and Swave. Amplitude and phase are applied during evaluation, so the
 * table does not depend on them.
 */
#include "vyr/proctex/functions/WaveTexture.h"

#include "proctex/TextureMath.h"

#include <numbers>

namespace Vyr::Devices {

WaveTexture::WaveTexture()
    : ATwoColorTexture(VYR_NAME(L"Wave"), ETextureFunctionType::Texture3D, {1, 1, 1, 1}, {0, 0, 0, 1}) {
    InitializeWaveData();
}

void WaveTexture::Count(int count) {
    // WaveFactor divides by the count, so a value below 1 is ignored and the old table stays.
    if (count >= 1) {
        mCount = count;
        InitializeWaveData();
    }
}

void WaveTexture::Size(float size) {
    mSize = size;
    InitializeWaveData();
}

void WaveTexture::WaveLengthMin(float length) {
    if (length > 0) {
        mWaveLengthMin = length;
        InitializeWaveData();
    }
}

void WaveTexture::WaveLengthMax(float length) {
    if (length > 0) {
        mWaveLengthMax = length;
        InitializeWaveData();
    }
}

void WaveTexture::Distribution(DistributionType distribution) {
    mDistribution = distribution;
    InitializeWaveData();
}

void WaveTexture::Seed(int seed) {
    mSeed = seed;
    InitializeWaveData();
}

void WaveTexture::InitializeWaveData() {
    mWaves.Clear();
    // Seeding afresh on each rebuild makes the same parameters give the same waves. The order of
    // the draws is part of the result: a flat distribution skips the y draw, which shifts what
    // later waves receive.
    TableRandom random(static_cast<std::uint32_t>(mSeed));
    for (int i = 0; i < mCount; ++i) {
        vec3<float> direction;
        direction.x = random.NextSigned();
        direction.y = mDistribution == DistributionType::Distribution3D ? random.NextSigned() : 0;
        direction.z = random.NextSigned();
        const float distance = Length(direction);
        // Scaling puts the centre at distance mSize from the origin. A zero direction stays at the
        // origin, as it cannot be normalized.
        const vec3<float> center = distance > 0 ? direction * (mSize / distance) : direction;
        const float length = Lerp(mWaveLengthMin, mWaveLengthMax, random.NextUnit());
        // A wave a quarter as long as the maximum gets speed 2: per unit of phase it moves two of
        // its own lengths.
        mWaves.Add({center, length, std::sqrt(mWaveLengthMax / length)});
    }
}

float WaveTexture::Swave(const vec3<float>& offsetInLengths, float speed) const {
    const float angle = 2 * std::numbers::pi_v<float> * (Length(offsetInLengths) - speed * mPhase);
    return static_cast<float>((std::sin(double{angle}) + 1) / 2);
}

float WaveTexture::WaveFactor(const vec3<float>& q) const {
    float sum = 0;
    for (const PerWaveData& wave : mWaves) {
        // Short waves count for less: at half the maximum length, a wave adds at most 0.5.
        sum += Swave((q - wave.center) / wave.length, wave.speed) * wave.length / mWaveLengthMax;
    }
    return sum * mAmplitude / static_cast<float>(mCount);
}

vec4<float> WaveTexture::Evaluate(const vec3<float>& point) const {
    return BlendClamped(point, WaveFactor(ToFunctionSpace(point)));
}

bool WaveTexture::CreateKey(StringBuilder& key) const {
    return WriteKey(key, *this, mSize, mCount, mWaveLengthMin, mWaveLengthMax, mAmplitude, mPhase,
                    static_cast<int>(mDistribution), mSeed);
}

} // namespace Vyr::Devices
