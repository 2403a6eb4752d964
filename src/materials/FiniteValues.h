#pragma once

// A value that a host gives a material and that is not finite would make whatever the material covers black.
// Every setter of a float value asks here first: such a value is refused, with one warning that names the
// setter, and the setter keeps its old value. A setter with a range asks here for the range as well, and a
// value outside it is refused in the same way, with one warning that names the setter, the value and the
// range.

#include "vyr/objects/math/Matrix.h"
#include "vyr/objects/math/Vector.h"

#include <limits>

namespace Vyr::Devices {

class ColorSource;
class FloatSource;

/// True when every component is finite; else warns, naming `setter`, and answers false. A channel's literal
/// is tested whatever its kind.
bool AcceptsFinite(const wchar_t* setter, float value);
bool AcceptsFinite(const wchar_t* setter, const vec2<float>& value);
bool AcceptsFinite(const wchar_t* setter, const vec3<float>& value);
bool AcceptsFinite(const wchar_t* setter, const vec4<float>& value);
bool AcceptsFinite(const wchar_t* setter, const mat4<float>& value);
bool AcceptsFinite(const wchar_t* setter, const ColorSource& source);
bool AcceptsFinite(const wchar_t* setter, const FloatSource& source);

/// Whether every component is finite, without a word.
bool IsAllFinite(float value);
bool IsAllFinite(const vec2<float>& value);
bool IsAllFinite(const vec3<float>& value);
bool IsAllFinite(const vec4<float>& value);
bool IsAllFinite(const mat4<float>& value);

/// Warns that `setter` was given a value that is not finite; answers false.
bool RefuseNotFinite(const wchar_t* setter);

/// The values that a ranged setter takes: from `low` to `high`, each end included unless it is open. A `high`
/// of infinity leaves the range open above.
struct ValueRange {
    float low;
    float high = std::numeric_limits<float>::infinity();
    bool lowOpen = false;
    bool highOpen = false;

    /// False for a NaN.
    constexpr bool Contains(float value) const {
        return (lowOpen ? value > low : value >= low) && (highOpen ? value < high : value <= high);
    }
};

inline constexpr ValueRange kUnitRange{0.0f, 1.0f};
inline constexpr ValueRange kAtLeastZero{0.0f};
inline constexpr ValueRange kAboveZero{0.0f, std::numeric_limits<float>::infinity(), true};
inline constexpr ValueRange kAtLeastOne{1.0f};

/// True when the value is finite and every component lies within `range`; else one warning, naming `setter`
/// and, for a finite value, the value and the range, and false. A channel's literal is tested for finiteness
/// whatever its kind, and against the range only when the channel is a literal: a map or a fragment gives
/// values of its own.
bool AcceptsInRange(const wchar_t* setter, float value, const ValueRange& range);
bool AcceptsInRange(const wchar_t* setter, unsigned value, const ValueRange& range);
bool AcceptsInRange(const wchar_t* setter, const vec3<float>& value, const ValueRange& range);
bool AcceptsInRange(const wchar_t* setter, const ColorSource& source, const ValueRange& range);
bool AcceptsInRange(const wchar_t* setter, const FloatSource& source, const ValueRange& range);

/// Whether all the values are finite, without a word; for setters that take whole records.
template <class... Values>
bool AreAllFinite(const Values&... values) {
    return (IsAllFinite(values) && ...);
}

} // namespace Vyr::Devices
