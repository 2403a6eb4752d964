#include "vyr/proctex/functions/MarbleTexture.h"

#include "proctex/TextureMath.h"
#include "vyr/proctex/Noise.h"

namespace Vyr::Devices {

MarbleTexture::MarbleTexture()
    : ATwoColorTexture(VYR_NAME(L"Marble"), ETextureFunctionType::Texture3D, {0.2f, 0.2f, 0.1f, 1},
                       {0.82f, 0.82f, 0.6f, 1}) {
    InitNoiseTables();
}

float MarbleTexture::MarbleFactor(const vec3<float>& q) const {
    // A ramp along x, bent by noise, is cut into bands of 17 stripes: bright stone, a vein, and its flanks.
    constexpr int kStripes = 17, kEndOfStone = 4, kFirstOfVein = 9, kLastOfVein = 11;
    const auto noise = [](const vec3<float>& p) { return StretchNoise(Noise3(p)); };

    const float ramp = (q.x + 10000) * mWidth + noise(q / vec3<float>(100, 200, 200)) * 7;
    const int whole = TruncateToInt(ramp);
    const int stripe = whole % kStripes;
    if (stripe < kEndOfStone) {
        return 0.2f * noise(q / vec3<float>(70, 50, 50)) + 0.7f;
    }

    // Takes x twice, and below divides by 17 without rounding down: baked pixels depend on both.
    const float grain = noise(vec3(q.x, q.y, q.x) / 100);
    if (stripe >= kFirstOfVein && stripe <= kLastOfVein) {
        return 0.2f * (grain + 1);
    }
    const float bandStart = static_cast<float>(whole) / kStripes * kStripes;
    const float fromVein = std::abs(ramp - bandStart - 10.5f) * 0.1538462f;
    return 0.2f * grain + 0.3f * fromVein + 0.4f;
}

vec4<float> MarbleTexture::Evaluate(const vec3<float>& point) const {
    return BlendSnapped(point, MarbleFactor(ToFunctionSpace(point) * (FACT / NonZeroSize(mSize))));
}

bool MarbleTexture::CreateKey(StringBuilder& key) const {
    return WriteKey(key, *this, mWidth, mSize);
}

} // namespace Vyr::Devices
