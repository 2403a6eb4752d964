#pragma once

// What the tests of the texture lookups share: the matrices that the lookups take, lat-long coordinates, and
// the test's values written as GLSL literals.

#include "support/Vectors.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace Vyr::Test {

using Matrix = std::array<double, 16>; ///< Row by row, applied to row vectors.

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// A quarter turn about y, then a translation that directions ignore.
inline constexpr Matrix kTurn = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 3, -2, 5, 1};

/// The lat-long coordinate of a unit direction; `pi` is the value that the shader divides by.
inline std::array<double, 2> LatLong(const V3& d, double pi = kPi) {
    return {std::atan2(d[0], -d[2]) / pi * 0.5 + 0.5, -std::asin(d[1]) / pi + 0.5};
}

/// The unit direction whose lat-long coordinate is (u, v).
inline V3 FromLatLong(double u, double v) {
    const double longitude = (u - 0.5) * 2 * kPi, latitude = (0.5 - v) * kPi;
    return {std::sin(longitude) * std::cos(latitude), std::sin(latitude),
            -std::cos(longitude) * std::cos(latitude)};
}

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
