/*
 * Colours a plane in squares of two colours by asking, for each axis, how much of a window of
 * width `mSoften` lies in the upper half of a cell, and mixing by how far the axes agree.
 */
#include "vyr/proctex/functions/CheckerTexture.h"

#include "proctex/TextureMath.h"

namespace Vyr::Devices {
namespace {

/// The share of a window around `x` that falls in the upper halves of the unit intervals.
float UpperShare(float x, float width) {
    if (width == 0) {
        return Fraction(x) > 0.5f ? 1 : 0;
    }
    // A running total of upper-half length: from 0.4 to 0.6 it grows by 0.1, so `x` 0.5 with width
    // 0.2 gives 0.5.
    const auto integral = [](float end) { return std::floor(end) / 2 + Max(0.0f, Fraction(end) - 0.5f); };
    return (integral(x + width / 2) - integral(x - width / 2)) / width;
}

} // namespace

CheckerTexture::CheckerTexture() : ATwoColorTexture(VYR_NAME(L"Checker"), ETextureFunctionType::Texture2D) {}

void CheckerTexture::Soften(float width) {
    SetIfInRange(mSoften, width, 0, 10);
}

vec4<float> CheckerTexture::Evaluate(const vec3<float>& point) const {
    const vec2<float> uv = ToFunctionSpace(point).xy();
    if (IsClipped(uv)) {
        return {};
    }
    const float u = UpperShare(uv.x, mSoften), v = UpperShare(uv.y, mSoften);
    // 1 where both axes are in the same half, 0 where they differ.
    const float sameHalf = (1 - u) * (1 - v) + u * v;
    return sameHalf <= kSnapToColor1 ? SlotColor(0, point) : BlendSnapped(point, sameHalf);
}

bool CheckerTexture::CreateKey(StringBuilder& key) const {
    return WriteKey(key, *this, mSoften);
}

} // namespace Vyr::Devices
