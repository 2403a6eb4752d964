#include "materials/FiniteValues.h"

#include "vyr/materials/ChannelSources.h"
#include "vyr/objects/ObjModel.h"

#include <cmath>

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

bool Accepts(const wchar_t* setter, const float* components, int count) {
    return IsFinite(components, count) || RefuseNotFinite(setter);
}

} // namespace

bool RefuseNotFinite(const wchar_t* setter) {
    ObjModel::Warning(L"A material value is not finite, and the old value is kept:", setter);
    return false;
}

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

bool AcceptsFinite(const wchar_t* setter, const ColorSource& source) {
    return AcceptsFinite(setter, source.Literal());
}

bool AcceptsFinite(const wchar_t* setter, const FloatSource& source) {
    return AcceptsFinite(setter, source.Literal());
}

} // namespace Vyr::Devices
