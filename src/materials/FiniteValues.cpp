/*
 * Checks the numbers that material setters are given and answers whether they may be stored. The
 * overloads for scalars, vectors and matrices reduce their value to a run of floats and a count,
 * which shared helpers test for finiteness and, in the ranged form, against the limits. A failed
 * check gives one warning and answers false; keeping the old value is left to the caller. Channel
 * sources pass on their literal.
 */
#include "materials/FiniteValues.h"

#include "vyr/materials/ChannelSources.h"
#include "vyr/objects/KString.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/Text.h"

#include <cmath>
#include <string>

namespace Vyr::Devices {
namespace {

bool IsFinite(const float* components, int count) {
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(components[i])) {
            return false;
        }
    }
    return true;
}

// The refusal answers false, so `||` runs it, and its warning, only for a bad value and hands its
// answer on.
bool Accepts(const wchar_t* setter, const float* components, int count) {
    return IsFinite(components, count) || RefuseNotFinite(setter);
}

bool InRange(const float* components, int count, const ValueRange& range) {
    for (int i = 0; i < count; ++i) {
        if (!range.Contains(components[i])) {
            return false;
        }
    }
    return true;
}

std::wstring TextOf(float number) {
    return ToWide(NumberText(number));
}

/// "3", or "(1, 2, 0.5)" for a colour.
std::wstring ValueText(const float* components, int count) {
    // The first component is read before the count is looked at, so `count` must be at least 1.
    std::wstring text = TextOf(components[0]);
    for (int i = 1; i < count; ++i) {
        text.append(L", ").append(TextOf(components[i]));
    }
    return count > 1 ? L"(" + text + L")" : text;
}

/// "(it must lie in [0, 1])", "(it must be above 0)".
std::wstring RangeText(const ValueRange& range) {
    // Without an upper limit only the low end is named. Otherwise the brackets show which ends are
    // open: above 0 and up to 1 reads "(it must lie in (0, 1])".
    if (std::isinf(range.high)) {
        return (range.lowOpen ? L"(it must be above " : L"(it must be at least ") + TextOf(range.low) + L")";
    }
    return std::wstring(L"(it must lie in ") + (range.lowOpen ? L"(" : L"[") + TextOf(range.low) + L", " +
           TextOf(range.high) + (range.highOpen ? L")" : L"]") + L")";
}

[[gnu::cold]] bool RefuseOutOfRange(const wchar_t* setter, const std::wstring& value,
                                    const ValueRange& range) {
    ObjModel::Warning(L"A material value is out of its range, and the old value is kept:", setter,
                      value.c_str(), RangeText(range).c_str());
    return false;
}

bool AcceptsComponents(const wchar_t* setter, const float* components, int count, const ValueRange& range) {
    // Finiteness goes first because a range such as `kAtLeastZero` contains infinity, and because
    // a NaN would otherwise be reported as out of range. One bad component refuses the whole
    // value, and the texts are built only on refusal.
    if (!IsFinite(components, count)) {
        return RefuseNotFinite(setter);
    }
    return InRange(components, count, range) || RefuseOutOfRange(setter, ValueText(components, count), range);
}

} // namespace

bool AcceptsInRange(const wchar_t* setter, float value, const ValueRange& range) {
    return AcceptsComponents(setter, &value, 1, range);
}

bool AcceptsInRange(const wchar_t* setter, unsigned value, const ValueRange& range) {
    // An unsigned number is finite, so only the range is asked. It is compared as a float, which
    // is exact for whole numbers up to 16777216, while the warning prints the integer itself.
    return range.Contains(static_cast<float>(value)) ||
           RefuseOutOfRange(setter, ToWide(NumberText(value)), range);
}

bool AcceptsInRange(const wchar_t* setter, const vec3<float>& value, const ValueRange& range) {
    const float components[] = {value.x, value.y, value.z};
    return AcceptsComponents(setter, components, 3, range);
}

bool AcceptsInRange(const wchar_t* setter, const ColorSource& source, const ValueRange& range) {
    // A mapped channel whose literal is 5 passes a unit range, since that literal is not what the
    // channel shows; a NaN there is still refused.
    if (source.Source() != ColorSource::SourceLiteral) {
        return AcceptsFinite(setter, source);
    }
    return AcceptsInRange(setter, source.Literal(), range);
}

bool AcceptsInRange(const wchar_t* setter, const FloatSource& source, const ValueRange& range) {
    if (source.Source() != FloatSource::SourceLiteral) {
        return AcceptsFinite(setter, source);
    }
    return AcceptsInRange(setter, source.Literal(), range);
}

bool RefuseNotFinite(const wchar_t* setter) {
    ObjModel::Warning(L"A material value is not finite, and the old value is kept:", setter);
    return false;
}

// The silent tests take no setter name, so a caller can combine several values and warn once
// through `RefuseNotFinite`.
bool IsAllFinite(float value) {
    return std::isfinite(value);
}

bool IsAllFinite(const vec2<float>& value) {
    return std::isfinite(value.x) && std::isfinite(value.y);
}

bool IsAllFinite(const vec3<float>& value) {
    return IsAllFinite(value.xy()) && std::isfinite(value.z);
}

bool IsAllFinite(const vec4<float>& value) {
    return IsAllFinite(value.xyz()) && std::isfinite(value.w);
}

bool IsAllFinite(const mat4<float>& value) {
    return IsFinite(value.m, 16);
}

bool AcceptsFinite(const wchar_t* setter, float value) {
    return Accepts(setter, &value, 1);
}

bool AcceptsFinite(const wchar_t* setter, const vec2<float>& value) {
    const float components[] = {value.x, value.y};
    return Accepts(setter, components, 2);
}

bool AcceptsFinite(const wchar_t* setter, const vec3<float>& value) {
    const float components[] = {value.x, value.y, value.z};
    return Accepts(setter, components, 3);
}

bool AcceptsFinite(const wchar_t* setter, const vec4<float>& value) {
    const float components[] = {value.x, value.y, value.z, value.w};
    return Accepts(setter, components, 4);
}

bool AcceptsFinite(const wchar_t* setter, const mat4<float>& value) {
    return Accepts(setter, value.m, 16);
}

// Goes on to the overload for the literal's own type, so the warning names the channel's setter.
bool AcceptsFinite(const wchar_t* setter, const ColorSource& source) {
    return AcceptsFinite(setter, source.Literal());
}

bool AcceptsFinite(const wchar_t* setter, const FloatSource& source) {
    return AcceptsFinite(setter, source.Literal());
}

} // namespace Vyr::Devices
