/*
 * Blends two colours by a sum of absolute noise octaves, each moving along its own offset as
 * `mPhase` changes; the offsets are drawn from one fixed seed, so objects with equal settings
 * agree.
 */
#include "vyr/proctex/functions/SmokeTexture.h"

#include "proctex/TextureMath.h"
#include "vyr/proctex/Noise.h"

namespace Vyr::Devices {

SmokeTexture::SmokeTexture() : ATwoColorTexture(VYR_NAME(L"Smoke"), ETextureFunctionType::Texture3D) {
    InitNoiseTables();
    TableRandom random(SEED);
    for (vec3<float>& offset : mOctaveOffsets) {
        offset = {random.NextSigned(), random.NextSigned(), random.NextSigned()};
    }
}

float SmokeTexture::SmokeFactor(float x, float y, float z) const {
    // Finer octaves drift faster than their frequency alone would make them.
    constexpr float kSpeedGain = 2.4f;
    const vec3<float> q(x, y, z);
    float sum = 0, speed = 1, frequency = 1;
    // 2.5 iterations run three octaves; the limit `MAXNITS` bounds the index into the offsets.
    for (int i = 0; i < MAXNITS && static_cast<float>(i) < mIterations; ++i) {
        sum += std::abs(Noise3(q * frequency + mOctaveOffsets[i] * (speed * mPhase))) / frequency;
        speed *= kSpeedGain;
        frequency *= 2;
    }
    // Absolute octaves keep the base of `pow` from being negative. A sum of 0.25 with a power of
    // 0.5 gives 0.5.
    return sum > 1 ? 1 : std::pow(sum, mPower);
}

vec4<float> SmokeTexture::Evaluate(const vec3<float>& point) const {
    const vec3<float> q = ToFunctionSpace(point) / (mSize == 0 ? 1 : mSize);
    return BlendClamped(point, SmokeFactor(q.x, q.y, q.z));
}

bool SmokeTexture::CreateKey(StringBuilder& key) const {
    return WriteKey(key, *this, mSize, mIterations, mPower, mPhase);
}

} // namespace Vyr::Devices
