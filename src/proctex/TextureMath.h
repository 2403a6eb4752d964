#pragma once

// What the texture functions share. Baked pixels depend on the exact arithmetic of all of it.

#include "vyr/objects/KString.h"
#include "vyr/proctex/TextureFunction.h"

#include <climits>

namespace Vyr::Devices {

/// The linear congruential generator behind every random table.
class TableRandom {
public:
    /// The largest result of `Next`.
    static constexpr int kMax = 32767;

    constexpr explicit TableRandom(std::uint32_t seed) : mState(seed) {}

    constexpr int Next() {
        mState = mState * 214013u + 2531011u;
        return static_cast<int>(mState >> 16) & kMax;
    }

    /// In [0, 1).
    constexpr float NextUnit() { return static_cast<float>(Next()) * 0x1p-15f; }
    /// In [-1, 1).
    constexpr float NextSigned() { return static_cast<float>(Next()) * 0x1p-14f - 1; }

private:
    std::uint32_t mState;
};

constexpr bool InRange(float value, float low, float high) {
    return value >= low && value <= high;
}

/// For settings that keep their value when they are given one out of range.
inline void SetIfInRange(float& setting, float value, float low, float high) {
    if (InRange(value, low, high)) {
        setting = value;
    }
}

/// A size that is safe to divide by.
constexpr float NonZeroSize(float size) {
    return size == 0 ? 0.0001f : size;
}

/// Truncates like a cast, but gives 0 for what no int can hold.
constexpr int TruncateToInt(float x) {
    return x >= INT_MIN && x < -static_cast<float>(INT_MIN) ? static_cast<int>(x) : 0;
}

inline float Fraction(float x) {
    return x - std::floor(x);
}

inline vec2<float> Fraction(const vec2<float>& p) {
    return {Fraction(p.x), Fraction(p.y)};
}

/// Wraps a point into the unit square, whose far edges belong to it too.
inline vec2<float> WrapToUnitSquare(const vec2<float>& p) {
    return {InRange(p.x, 0, 1) ? p.x : Fraction(p.x), InRange(p.y, 0, 1) ? p.y : Fraction(p.y)};
}

/// The remainder that is not negative for a positive divisor; `x` itself for a divisor of 0.
inline float FlooredMod(float x, float divisor) {
    if (divisor == 0) {
        return x;
    }
    const float remainder = x - std::trunc(x / divisor) * divisor;
    return remainder < 0 ? remainder + divisor : remainder;
}

/// The cubic that goes from 0 to 1 with level ends.
constexpr float SmoothCurve(float t) {
    return t * t * (3 - 2 * t);
}

/// Stretches noise, which rarely nears its bounds, to fill [0, 1].
constexpr float StretchNoise(float noise) {
    return (Clamp(1.65f * noise, -1, 1) + 1) / 2;
}

/// Sums `noise(frequency) / frequency` over doubling frequencies. A fraction of an octave is added at full
/// weight, not faded in.
template <class Noise>
float SumOctaves(float octaves, bool absolute, Noise noise) {
    float sum = 0;
    // The frequency overflows after 128 octaves, long after they have ceased to matter.
    for (float frequency = 1; octaves > 0 && std::isfinite(frequency); octaves -= 1, frequency *= 2) {
        const float octave = noise(frequency) / frequency;
        sum += absolute ? std::abs(octave) : octave;
    }
    return sum;
}

/// The usual key of a function: its name and settings, each followed by an underscore, then the common part.
template <class... Settings>
bool WriteKey(StringBuilder& key, const ATextureFunction& function, const Settings&... settings) {
    key.Add(function.Name(), '_');
    (key.Add(settings, '_'), ...);
    return function.ATextureFunction::CreateKey(key);
}

} // namespace Vyr::Devices
