#pragma once

// The test's values written as GLSL literals.

#include "support/Vectors.h"

#include <array>
#include <charconv>
#include <string>

namespace Vyr::Test {

using Matrix = std::array<double, 16>; ///< Row by row, applied to row vectors.

/// The value as a float literal, which GLSL reads back to the same float.
inline std::string Number(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, static_cast<float>(value)).ptr;
    std::string out(text, end);
    return out.find_first_of(".e") == std::string::npos ? out + ".0" : out;
}
inline std::string Vec(const V3& v) {
    return "vec3(" + Number(v[0]) + ", " + Number(v[1]) + ", " + Number(v[2]) + ")";
}
inline std::string Vec2(double x, double y) {
    return "vec2(" + Number(x) + ", " + Number(y) + ")";
}
inline std::string Mat(const Matrix& m) {
    std::string out = "mat4(";
    for (std::size_t i = 0; i < m.size(); ++i) {
        out += (i ? ", " : "") + Number(m[i]);
    }
    return out + ")";
}

} // namespace Vyr::Test
