#pragma once

#include "vyr/effects/parameters/Parameter.h"

#include <array>

namespace Vyr::Devices {

/// A value type seen as a row of numbers.
template <class ValueType, class ComponentType>
struct NumericType {
    using Value = ValueType;
    using Component = ComponentType;
    using Components = std::array<Component, sizeof(Value) / sizeof(Component)>;
};

/// Calls `visit` with the `NumericType` of a parameter type that documents can give a numeric value. False
/// for any other type.
template <class Visitor>
bool VisitNumericType(EParameterType type, Visitor visit) {
    switch (type) {
        using enum EParameterType;
        case Bool: visit(NumericType<bool, bool>()); break;
        case Uint: visit(NumericType<unsigned, unsigned>()); break;
        case Enum:
        case Int: visit(NumericType<int, int>()); break;
        case Int2: visit(NumericType<vec2<int>, int>()); break;
        case Int3: visit(NumericType<vec3<int>, int>()); break;
        case Int4: visit(NumericType<vec4<int>, int>()); break;
        case Float: visit(NumericType<float, float>()); break;
        case Float2: visit(NumericType<vec2<float>, float>()); break;
        case Color:
        case Float3: visit(NumericType<vec3<float>, float>()); break;
        case ColorAlpha:
        case Float4: visit(NumericType<vec4<float>, float>()); break;
        case Float4x4: visit(NumericType<mat4<float>, float>()); break;
        case Double: visit(NumericType<double, double>()); break;
        case Double2: visit(NumericType<vec2<double>, double>()); break;
        case Double3: visit(NumericType<vec3<double>, double>()); break;
        case Double4: visit(NumericType<vec4<double>, double>()); break;
        default: return false;
    }
    return true;
}

/// The choice that a selector's first input holds; 0 when it holds no whole number.
inline int SelectorValue(const AParameter* selector) {
    if (!selector || !selector->Storage()) {
        return 0;
    }
    switch (AParameter::RealType(selector->Type())) {
        case EParameterType::Int: return selector->AsInt();
        case EParameterType::Uint: return static_cast<int>(selector->AsUint());
        case EParameterType::Bool: return selector->AsBool() ? 1 : 0;
        default: return 0;
    }
}

} // namespace Vyr::Devices
