/*
 * Turns a point into a colour in steps: the shape maps the wrapped coordinates to a position along
 * a line, optional noise shifts it, and the colour flags on either side of it are blended.
 * `StartEvaluationImp` has to run before `Evaluate`, since it sorts the flags and stores the
 * reciprocal spans and the smoothing width that the lookup reads. `CreateKey` does the same
 * preparation on a copy, so it does not depend on a run having started.
 */
#include "vyr/proctex/functions/GradientTexture.h"

#include "proctex/TextureMath.h"
#include "vyr/proctex/Noise.h"

#include <algorithm>
#include <numbers>
#include <tuple>

namespace Vyr::Devices {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

/// Perlin's bias: the power curve that takes 1/2 to `midpoint`.
float Bias(float midpoint, float t) {
    // At 0.25 the result is the square of `midpoint`, so 0.35 yields 0.1225. The logarithm has no
    // finite value at 0, hence the test.
    return t > 0 ? std::pow(midpoint, std::log(t) / std::log(0.5f)) : 0;
}

/// A Catmull-Rom spline from 0 to 1 in three spans.
float EaseSpline(float t) {
    constexpr float kKnots[] = {0, 0, 0.4f, 0.6f, 1, 1};
    constexpr int kSpans = 3;
    const float position = Clamp(t, 0, 1) * kSpans;
    const int span = static_cast<int>(position);
    // At 1 the span index is 3, and loading four knots from there would run past the six in the
    // array.
    if (span == kSpans) {
        return 1;
    }
    // For `t` 0.5 the position is 1.5, so span 1 is used with `s` 0.5; its knots 0, 0.4, 0.6 and 1
    // give 0.5.
    const float s = position - static_cast<float>(span);
    const auto [p0, p1, p2, p3] = vec4<float>::Load(kKnots + span);
    const float cubic = 1.5f * p1 - 0.5f * p0 - 1.5f * p2 + 0.5f * p3;
    const float quadratic = p0 - 2.5f * p1 + 2 * p2 - 0.5f * p3;
    return (cubic * s + quadratic) * (s * s) + (0.5f * p2 - 0.5f * p0) * s + p1;
}

/// The angle between a direction and the y axis, 0 to pi; a right angle for no direction.
float AngleFromYAxis(const vec2<float>& direction) {
    const float length = Length(direction);
    // Rounding can push the quotient just past 1, where `acos` gives NaN, so it is clamped.
    return std::acos(length > 0 ? Clamp(direction.y / length, -1, 1) : 0);
}

} // namespace

GradientTexture::GradientTexture()
    : ATextureFunction(VYR_NAME(L"Gradient"), ETextureFunctionType::Texture2D) {
    InitNoiseTables();
}

void GradientTexture::AddFlag(float position, const vec4<float>& color, EInterpolation interpolation) {
    // `PerFlag` leaves the choice to the flags, so a flag itself has to name a real curve.
    if (InRange(position, 0, 1) && interpolation != EInterpolation::PerFlag) {
        mFlags.Add({static_cast<std::uint32_t>(mFlags.Count()), position, color, interpolation});
    }
}

void GradientTexture::NoiseAmount(float amount) {
    SetIfInRange(mNoiseAmount, amount, 0, 1);
}

void GradientTexture::NoiseSize(float size) {
    SetIfInRange(mNoiseSize, size, 0.001f, 100000);
}

void GradientTexture::NoiseThreshold(float low, float high) {
    // Both limits change together or not at all, and equal limits are refused.
    if (low >= 0 && low < high && high <= 1) {
        mThresholdLow = low;
        mThresholdHigh = high;
    }
}

void GradientTexture::NoiseThresholdSmooth(float smooth) {
    SetIfInRange(mThresholdSmooth, smooth, 0, 1);
}

void GradientTexture::NoiseLevels(float levels) {
    SetIfInRange(mNoiseLevels, levels, 1, 10);
}

void GradientTexture::NoisePhase(float phase) {
    SetIfInRange(mNoisePhase, phase, -1000, 1000);
}

bool GradientTexture::CompareFlags(const Flag& a, const Flag& b) {
    // `std::sort` may reorder equal elements, so the index breaks ties and flags at one position
    // stay in the order in which they were added.
    return std::tie(a.position, a.index) < std::tie(b.position, b.index);
}

void GradientTexture::PrepareFlags(_ArrayList<Flag>& flags) const {
    std::sort(flags.begin(), flags.end(), CompareFlags);
    for (int i = 0; i + 1 < flags.Count(); ++i) {
        Flag& flag = flags[i];
        const float span = flags[i + 1].position - flag.position;
        // Flags at 0.2 and 0.7 give 2. The loop leaves out the last flag, which has no successor;
        // `ComputeColor` returns its colour without reading these two fields.
        flag.inverseSpan = span > 0 ? 1 / span : 0;
        flag.effectiveInterpolation =
            mInterpolation == EInterpolation::PerFlag ? flag.interpolation : mInterpolation;
    }
}

float GradientTexture::SmoothingWidth() const {
    // With smoothing held to 1 this is at most half the distance between the limits, so the two
    // rounded corners in `ApplyThreshold` can touch but not overlap.
    return (mThresholdHigh - mThresholdLow) * mThresholdSmooth * 0.5f;
}

void GradientTexture::StartEvaluationImp(const vec2<int>&, AVirtualDevice&) {
    PrepareFlags(mFlags);
    mSmoothingWidth = SmoothingWidth();
}

float GradientTexture::ComputeGradient(const vec2<float>& uv) const {
    const auto [x, y] = uv;
    const vec2<float> centred = uv - 0.5f;
    switch (mShape) {
        // The y cancels but for rounding, and the bottom edge is linear: baked pixels depend on both.
        case EType::Corner: return y > 0 ? x * x / y * y : x;
        case EType::Box: return Min(1.0f, 2 * Max(std::abs(centred.x), std::abs(centred.y)));
        // Exceeds 1 towards two of the corners and relies on the clamp in `Evaluate`: (0.9, 0.1)
        // gives 1.13, which becomes 1.
        case EType::Diagonal: return Length(uv - uv.yx());
        // The smaller coordinate over the larger, 1 on the diagonal; the first test keeps an `x`
        // of 0 out of the divisor.
        case EType::Pong: return x <= 0 ? x : y / x <= 1 ? y / x : x / y;
        case EType::Radial: return Min(1.0f, 2 * Length(centred));
        case EType::Spiral: {
            const float angle = AngleFromYAxis(centred);
            // `acos` covers just half a turn, so the right half is mirrored: straight right of the
            // centre, pi/2 becomes 3/2 pi and the result is 0.75.
            return Min(1.0f, (centred.x > 0 ? 2 * kPi - angle : angle) / (2 * kPi));
        }
        case EType::Sweep: return Min(1.0f, AngleFromYAxis(uv) / (kPi / 2));
        case EType::Tartan: return 1 - Min(1.0f, 2 * Min(std::abs(centred.x), std::abs(centred.y)));
        default: return x;
    }
}

float GradientTexture::ComputeNoise(const vec2<float>& p) const {
    const vec3<float> q(p, mNoisePhase);
    float noise = 0;
    switch (mNoiseType) {
        case ENoiseType::Regular: noise = Noise3(q); break;
        case ENoiseType::Fractal: noise = FractalNoise3(q, mNoiseLevels, false); break;
        case ENoiseType::Turbulence: noise = FractalNoise3(q, mNoiseLevels, true); break;
    }
    // The threshold cuts the noise without stretching it again: limits of 0.4 and 0.6 leave values
    // from -0.2 to 0.2.
    return 2 * ApplyThreshold((noise + 1) * 0.5f) - 1;
}

// A clamp whose two corners are replaced by parabolas.
float GradientTexture::ApplyThreshold(float noise) const {
    const float low = mThresholdLow, high = mThresholdHigh, width = mSmoothingWidth;
    const auto parabola = [&](float distance) {
        // With limits 0.2 and 0.8 and a width of 0.15, noise of 0.2 is 0.15 into the lower corner:
        // `t` is 0.5 and the result 0.2375. At a width of 0 the tests below return first, so
        // nothing is divided by 0.
        const float t = distance / (2 * width);
        return width * (t * t);
    };
    if (noise <= low - width) {
        return low;
    }
    if (noise >= high + width) {
        return high;
    }
    if (InRange(noise, low + width, high - width)) {
        return noise;
    }
    return noise < low + width ? low + parabola(noise - (low - width))
                               : high - parabola(high + width - noise);
}

vec4<float> GradientTexture::ComputeColor(float position) const {
    if (mFlags.Count() == 0) {
        return {};
    }
    const Flag* flag = mFlags.begin();
    const Flag& last = mFlags[mFlags.Count() - 1];
    if (position < flag->position) {
        return flag->color;
    }
    if (position >= last.position) {
        return last.color;
    }
    // The last flag lies beyond `position` here, which ends the loop in time. Of several flags at
    // one position it settles on the last, so they form a hard edge and a span of 0 is not
    // blended.
    while (position >= flag[1].position) {
        ++flag;
    }

    float t = (position - flag->position) * flag->inverseSpan;
    switch (flag->effectiveInterpolation) {
        case EInterpolation::EaseIn: t = Bias(0.35f, t); break;
        case EInterpolation::EaseInOut: t = EaseSpline(t); break;
        case EInterpolation::EaseOut: t = Bias(0.65f, t); break;
        case EInterpolation::Solid: return flag->color;
        default: break;
    }
    return Lerp(flag->color, flag[1].color, t);
}

vec4<float> GradientTexture::Evaluate(const vec3<float>& point) const {
    constexpr float kNoiseCellsPerSize = 20;
    const vec2<float> unwrapped = ToFunctionSpace(point).xy();
    if (IsClipped(unwrapped)) {
        return {};
    }
    const vec2<float> uv = WrapToUnitSquare(unwrapped);
    float position = ComputeGradient(uv);
    if (mNoiseAmount > 0) {
        position += mNoiseAmount * ComputeNoise(uv * kNoiseCellsPerSize / mNoiseSize + 1);
    }
    return ComputeColor(Clamp(position, 0, 1));
}

bool GradientTexture::CreateKey(StringBuilder& key) const {
    // The separators keep neighbouring numbers apart: without them 1 and 12 would read like 11 and
    // 2.
    key.Add(Name(), '_', static_cast<int>(mShape), '_', static_cast<int>(mInterpolation), '_',
            static_cast<int>(mNoiseType));
    for (const float setting : {mNoiseAmount, mNoiseSize, mThresholdLow, mThresholdHigh, mThresholdSmooth,
                                SmoothingWidth(), mNoiseLevels, mNoisePhase}) {
        key.Add('_', setting);
    }

    // The flags as a run will see them, so that baking does not change the key.
    _ArrayList<Flag> flags = mFlags;
    PrepareFlags(flags);
    for (const Flag& flag : flags) {
        key.Add('(', flag.index, '_', flag.position, '_', flag.color, '_',
                static_cast<int>(flag.interpolation), '_', static_cast<int>(flag.effectiveInterpolation), '_',
                flag.inverseSpan, ')');
    }
    key.Add('_');
    // The key is refused if the copy does not hold as many flags as the original.
    return flags.Count() == mFlags.Count() && ATextureFunction::CreateKey(key);
}

} // namespace Vyr::Devices
