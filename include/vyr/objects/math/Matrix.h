#pragma once

#include "vyr/objects/Export.h"
#include "vyr/objects/math/Vector.h"

// The matrices of this header are described by columns and applied to column vectors: element n * c + r is
// row r of column c. That is the same memory as an ADevMatrix, which is described by rows and applied to row
// vectors, so converting between the two never transposes. All of them start as the identity.

namespace Vyr {

template <class T>
struct mat2 {
    T m[4] = {1, 0, 0, 1};

    constexpr mat2() = default;
    /// The elements in storage order.
    constexpr mat2(T m0, T m1, T m2, T m3) : m{m0, m1, m2, m3} {}
    constexpr mat2(const vec2<T>& c0, const vec2<T>& c1) : m{c0.x, c0.y, c1.x, c1.y} {}

    constexpr T& operator[](int k) { return m[k]; }
    constexpr const T& operator[](int k) const { return m[k]; }
    constexpr vec2<T> Column(int c) const { return {m[2 * c], m[2 * c + 1]}; }

    constexpr bool operator==(const mat2&) const = default;
};

template <class T>
struct mat3 {
    T m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    constexpr mat3() = default;
    /// The elements in storage order.
    constexpr mat3(T m0, T m1, T m2, T m3, T m4, T m5, T m6, T m7, T m8)
        : m{m0, m1, m2, m3, m4, m5, m6, m7, m8} {}
    constexpr mat3(const vec3<T>& c0, const vec3<T>& c1, const vec3<T>& c2)
        : m{c0.x, c0.y, c0.z, c1.x, c1.y, c1.z, c2.x, c2.y, c2.z} {}

    constexpr T& operator[](int k) { return m[k]; }
    constexpr const T& operator[](int k) const { return m[k]; }
    constexpr T* Data() { return m; }
    constexpr const T* Data() const { return m; }
    constexpr vec3<T> Column(int c) const { return vec3<T>::Load(m + 3 * c); }

    constexpr bool operator==(const mat3&) const = default;
};

/// A transform keeps its translation in elements 12 to 14.
template <class T>
struct mat4 {
    T m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    constexpr mat4() = default;
    /// The elements in storage order.
    constexpr mat4(T m0, T m1, T m2, T m3, T m4, T m5, T m6, T m7, T m8, T m9, T m10, T m11, T m12, T m13,
                   T m14, T m15)
        : m{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15} {}
    constexpr mat4(const vec4<T>& c0, const vec4<T>& c1, const vec4<T>& c2, const vec4<T>& c3)
        : m{c0.x, c0.y, c0.z, c0.w, c1.x, c1.y, c1.z, c1.w, c2.x, c2.y, c2.z, c2.w, c3.x, c3.y, c3.z, c3.w} {}
    /// Reads sixteen consecutive values.
    template <class U>
    constexpr explicit mat4(const U* values) {
        for (int k = 0; k < 16; ++k) {
            m[k] = static_cast<T>(values[k]);
        }
    }
    template <class U>
    constexpr explicit mat4(const mat4<U>& other) : mat4(other.m) {}

    constexpr T& operator[](int k) { return m[k]; }
    constexpr const T& operator[](int k) const { return m[k]; }
    constexpr T* Data() { return m; }
    constexpr const T* Data() const { return m; }
    constexpr vec4<T> Column(int c) const { return vec4<T>::Load(m + 4 * c); }
    constexpr vec4<T> Row(int r) const { return {m[r], m[4 + r], m[8 + r], m[12 + r]}; }

    constexpr bool operator==(const mat4&) const = default;
};

static_assert(sizeof(mat4<float>) == 64, "matrices are copied as they are into shader constants");

// Matrix times column vector.
template <class T>
constexpr vec2<T> operator*(const mat2<T>& a, const vec2<T>& v) {
    return a.Column(0) * v.x + a.Column(1) * v.y;
}
template <class T>
constexpr vec3<T> operator*(const mat3<T>& a, const vec3<T>& v) {
    return a.Column(0) * v.x + a.Column(1) * v.y + a.Column(2) * v.z;
}
template <class T>
constexpr vec4<T> operator*(const mat4<T>& a, const vec4<T>& v) {
    return a.Column(0) * v.x + a.Column(1) * v.y + a.Column(2) * v.z + a.Column(3) * v.w;
}

// Row vector times matrix. Mind that applying a transform as an ADevMatrix does is `matrix * v`, not this.
template <class T>
constexpr vec2<T> operator*(const vec2<T>& v, const mat2<T>& a) {
    return {Dot(v, a.Column(0)), Dot(v, a.Column(1))};
}
template <class T>
constexpr vec3<T> operator*(const vec3<T>& v, const mat3<T>& a) {
    return {Dot(v, a.Column(0)), Dot(v, a.Column(1)), Dot(v, a.Column(2))};
}
template <class T>
constexpr vec4<T> operator*(const vec4<T>& v, const mat4<T>& a) {
    return {Dot(v, a.Column(0)), Dot(v, a.Column(1)), Dot(v, a.Column(2)), Dot(v, a.Column(3))};
}

template <class T>
constexpr mat3<T> operator*(const mat3<T>& a, std::type_identity_t<T> s) {
    return {a.Column(0) * s, a.Column(1) * s, a.Column(2) * s};
}
template <class T>
constexpr mat4<T> operator*(const mat4<T>& a, std::type_identity_t<T> s) {
    return {a.Column(0) * s, a.Column(1) * s, a.Column(2) * s, a.Column(3) * s};
}
template <class T>
constexpr mat4<T> operator/(const mat4<T>& a, std::type_identity_t<T> s) {
    return {a.Column(0) / s, a.Column(1) / s, a.Column(2) / s, a.Column(3) / s};
}

/// The transform that applies `b` first and then `a`.
template <class T>
[[gnu::flatten]] constexpr mat4<T> Multiply(const mat4<T>& a, const mat4<T>& b) {
    return {a * b.Column(0), a * b.Column(1), a * b.Column(2), a * b.Column(3)};
}

template <class T>
constexpr mat4<T> Transpose(const mat4<T>& a) {
    return {a.Row(0), a.Row(1), a.Row(2), a.Row(3)};
}

template <class T>
constexpr T Determinant(const mat2<T>& a) {
    return a[0] * a[3] - a[2] * a[1];
}

/// The transposed matrix of cofactors: the inverse times the determinant.
template <class T>
constexpr mat4<T> Adjugate(const mat4<T>& a) {
    // The 2x2 sub-determinants of the left (l) and right (r) pairs of columns, named by their two rows.
    const auto det2 = [&](int first, int i, int j) {
        return a[first + i] * a[first + 4 + j] - a[first + 4 + i] * a[first + j];
    };
    const T l01 = det2(0, 0, 1), l02 = det2(0, 0, 2), l03 = det2(0, 0, 3);
    const T l12 = det2(0, 1, 2), l13 = det2(0, 1, 3), l23 = det2(0, 2, 3);
    const T r01 = det2(8, 0, 1), r02 = det2(8, 0, 2), r03 = det2(8, 0, 3);
    const T r12 = det2(8, 1, 2), r13 = det2(8, 1, 3), r23 = det2(8, 2, 3);
    return {a[5] * r23 - a[6] * r13 + a[7] * r12,    a[2] * r13 - a[1] * r23 - a[3] * r12,
            a[13] * l23 - a[14] * l13 + a[15] * l12, a[10] * l13 - a[9] * l23 - a[11] * l12,
            a[6] * r03 - a[4] * r23 - a[7] * r02,    a[0] * r23 - a[2] * r03 + a[3] * r02,
            a[14] * l03 - a[12] * l23 - a[15] * l02, a[8] * l23 - a[10] * l03 + a[11] * l02,
            a[4] * r13 - a[5] * r03 + a[7] * r01,    a[1] * r03 - a[0] * r13 - a[3] * r01,
            a[12] * l13 - a[13] * l03 + a[15] * l01, a[9] * l03 - a[8] * l13 - a[11] * l01,
            a[5] * r02 - a[4] * r12 - a[6] * r01,    a[0] * r12 - a[1] * r02 + a[2] * r01,
            a[13] * l02 - a[12] * l12 - a[14] * l01, a[8] * l12 - a[9] * l02 + a[10] * l01};
}

template <class T>
constexpr T Determinant(const mat4<T>& a) {
    return Dot(a.Column(3), Adjugate(a).Row(3));
}

// The inverses do not test the determinant: a singular matrix gives infinite or NaN elements.
template <class T>
constexpr mat2<T> Inverse(const mat2<T>& a) {
    const T determinant = Determinant(a);
    return {a[3] / determinant, -a[1] / determinant, -a[2] / determinant, a[0] / determinant};
}

template <class T>
constexpr mat3<T> Inverse(const mat3<T>& a) {
    const vec3<T> row0(a[0], a[3], a[6]), row1(a[1], a[4], a[7]), row2(a[2], a[5], a[8]);
    const mat3<T> adjugate(Cross(row1, row2), Cross(row2, row0), Cross(row0, row1));
    return adjugate * (T(1) / Dot(row0, adjugate.Column(0)));
}

template <class T>
[[gnu::flatten]] constexpr mat4<T> Inverse(const mat4<T>& a) {
    const mat4<T> adjugate = Adjugate(a);
    return adjugate * (T(1) / Dot(a.Column(3), adjugate.Row(3)));
}

/// The matrix that carries normals when `a` carries points.
template <class T>
constexpr mat4<T> InverseTranspose(const mat4<T>& a) {
    return Inverse(Transpose(a));
}

/// The process's one identity matrix.
VYR_OBJECTS_API const mat4<float>& Identity();

constexpr mat4<float> Scale(const vec3<float>& s) {
    return {{s.x, 0, 0, 0}, {0, s.y, 0, 0}, {0, 0, s.z, 0}, {0, 0, 0, 1}};
}

/// The identity with `t` added to its last column; a plain translation has t.w = 0.
constexpr mat4<float> Translation(const vec4<float>& t) {
    return {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {t.x, t.y, t.z, 1 + t.w}};
}

// Rotations are counter-clockwise as seen from the positive axis; angles are in radians.
constexpr mat4<float> RotationX(float sine, float cosine) {
    return {{1, 0, 0, 0}, {0, cosine, sine, 0}, {0, -sine, cosine, 0}, {0, 0, 0, 1}};
}
constexpr mat4<float> RotationY(float sine, float cosine) {
    return {{cosine, 0, -sine, 0}, {0, 1, 0, 0}, {sine, 0, cosine, 0}, {0, 0, 0, 1}};
}
constexpr mat4<float> RotationZ(float sine, float cosine) {
    return {{cosine, sine, 0, 0}, {-sine, cosine, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
}
inline mat4<float> RotationX(float angle) {
    return RotationX(std::sin(angle), std::cos(angle));
}
inline mat4<float> RotationY(float angle) {
    return RotationY(std::sin(angle), std::cos(angle));
}
inline mat4<float> RotationZ(float angle) {
    return RotationZ(std::sin(angle), std::cos(angle));
}

/// The rotation about X by angles.x, then about Y, then about Z.
VYR_OBJECTS_API mat4<float> EulerRotation(const vec3<float>& angles);

} // namespace Vyr
