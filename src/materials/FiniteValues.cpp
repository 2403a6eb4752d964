#include "materials/FiniteValues.h"

#include "vyr/materials/ChannelSources.h"
#include "vyr/objects/ObjModel.h"

#include <cmath>

namespace Vyr::Devices {
namespace {

bool Accepts(const wchar_t* setter, const float* components, int count) {
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(components[i])) {
            ObjModel::Warning(L"A material value is not finite, and the old value is kept:", setter);
            return false;
        }
    }
    return true;
}

} // namespace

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
