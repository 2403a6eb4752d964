#pragma once

// Numbers and vectors written as HLSL literals, for the probes that run a text's functions on values worked
// out in the test.

#include <array>
#include <cstdio>
#include <string>

namespace Vyr::Test {

/// A double as a float literal to nine digits, always with a point or an exponent.
inline std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    std::string number = text;
    return number.find_first_of(".e") == std::string::npos ? number + ".0" : number;
}

inline std::string Float3(const std::array<double, 3>& v) {
    return "float3(" + Number(v[0]) + ", " + Number(v[1]) + ", " + Number(v[2]) + ")";
}

inline std::string Float4(const std::array<double, 4>& v) {
    return "float4(" + Number(v[0]) + ", " + Number(v[1]) + ", " + Number(v[2]) + ", " + Number(v[3]) + ")";
}

} // namespace Vyr::Test
