#pragma once

#include <span>
#include <string>
#include <string_view>

namespace Vyr::Devices::EffectText {

/// One overload of a function that effect texts call without defining it and that core GLSL lacks.
struct SuppliedFunction {
    std::string_view name;
    std::string signature; ///< The name and the parameter types, without blanks: "lerp(vec3,vec3,float)".
    std::string definition;
    bool pixelStageOnly = false;
};

std::span<const SuppliedFunction> SuppliedFunctions();

} // namespace Vyr::Devices::EffectText
