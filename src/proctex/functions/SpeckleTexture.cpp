/*
 * Blends two colours by a sum of stretched noise octaves taken at the scaled point.
 */
#include "vyr/proctex/functions/SpeckleTexture.h"

#include "proctex/TextureMath.h"
#include "vyr/proctex/Noise.h"

namespace Vyr::Devices {

SpeckleTexture::SpeckleTexture() : ATwoColorTexture(VYR_NAME(L"Speckle"), ETextureFunctionType::Texture3D) {
    InitNoiseTables();
}

float SpeckleTexture::SpeckleFactor(const vec3<float>& q) {
    return SumOctaves(kOctaves, false, [&](float frequency) { return StretchNoise(Noise3(q * frequency)); });
}

vec4<float> SpeckleTexture::Evaluate(const vec3<float>& point) const {
    constexpr float kSpecksPerSize = 10;
    // A size of 2 multiplies the point by 5 and a size of 5 by 2, so larger sizes give coarser
    // specks.
    return BlendClamped(point, SpeckleFactor(ToFunctionSpace(point) * (kSpecksPerSize / mSize)));
}

bool SpeckleTexture::CreateKey(StringBuilder& key) const {
    return WriteKey(key, *this, mSize, kOctaves);
}

} // namespace Vyr::Devices
