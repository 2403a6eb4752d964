#pragma once

// Three-component vectors in double, for the formulas that the tests work out beside the device.

#include <algorithm>
#include <array>
#include <cmath>

namespace Vyr::Test {

using V3 = std::array<double, 3>;

inline double Dot(const V3& a, const V3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline V3 Cross(const V3& a, const V3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline V3 Scale(const V3& a, double s) {
    return {a[0] * s, a[1] * s, a[2] * s};
}
inline V3 Add(const V3& a, const V3& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
inline V3 Sub(const V3& a, const V3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
/// Scales by the reciprocal of the length.
inline V3 Normalize(const V3& a) {
    return Scale(a, 1.0 / std::sqrt(Dot(a, a)));
}
/// `v` mirrored about the unit normal `n`.
inline V3 Reflected(const V3& v, const V3& n) {
    return Sub(Scale(n, 2 * Dot(v, n)), v);
}
inline double Sat(double x) {
    return std::clamp(x, 0.0, 1.0);
}

/// The row vector (v, w) times a matrix of 16 values, row by row.
template <class Matrix16>
std::array<double, 4> Transform(const V3& v, double w, const Matrix16& m) {
    std::array<double, 4> out{};
    const double in[4] = {v[0], v[1], v[2], w};
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            out[c] += in[r] * m[r * 4 + c];
        }
    }
    return out;
}

/// The clamped cosines that shading terms read, of the unit normal `n`, the unit direction `l` towards the
/// light and the unit direction `v` towards the eye, with the half vector between `l` and `v`.
struct Cosines {
    Cosines(const V3& n, const V3& l, const V3& v)
        : h(Normalize(Add(l, v))),
          nl(Sat(Dot(n, l))),
          nv(Sat(Dot(n, v))),
          nh(Sat(Dot(n, h))),
          vh(Sat(Dot(v, h))) {}

    V3 h;
    double nl, nv, nh, vh;
};

} // namespace Vyr::Test
