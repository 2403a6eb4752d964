#pragma once

// A value that a host gives a material and that is not finite would make whatever the material covers black.
// Every setter of a float value asks here first: such a value is refused, with one warning that names the
// setter, and the setter keeps its old value.

#include "vyr/objects/math/Matrix.h"
#include "vyr/objects/math/Vector.h"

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

/// Whether all the values are finite, without a word; for setters that take whole records.
template <class... Values>
bool AreAllFinite(const Values&... values) {
    return (IsAllFinite(values) && ...);
}

} // namespace Vyr::Devices
