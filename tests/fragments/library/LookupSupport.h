#pragma once

// What the tests of the texture lookups share: the matrices that the lookups take, and lat-long coordinates.

#include "fragments/library/GlslLiterals.h"
#include "support/Vectors.h"

#include <array>
#include <cmath>

namespace Vyr::Test {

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

} // namespace Vyr::Test
