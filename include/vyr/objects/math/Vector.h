#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace Vyr {

/// Two tightly packed components. Like the other vectors it starts at zero, and converts from another
/// component type only explicitly.
template <class T>
struct vec2 {
    using Scalar = T;

    T x{}, y{};

    constexpr vec2() = default;
    constexpr explicit vec2(T all) : x(all), y(all) {}
    constexpr vec2(T x, T y) : x(x), y(y) {}
    template <class U>
    constexpr explicit vec2(const vec2<U>& v) : x(static_cast<T>(v.x)), y(static_cast<T>(v.y)) {}

    constexpr T& operator[](int i) { return i == 0 ? x : y; }
    constexpr const T& operator[](int i) const { return i == 0 ? x : y; }
    T* Data() { return &x; }
    const T* Data() const { return &x; }

    constexpr vec2 yx() const { return {y, x}; }

    constexpr vec2 operator-() const { return {-x, -y}; }
    constexpr bool operator==(const vec2&) const = default;
};

/// Three tightly packed components.
template <class T>
struct vec3 {
    using Scalar = T;

    T x{}, y{}, z{};

    constexpr vec3() = default;
    constexpr explicit vec3(T all) : x(all), y(all), z(all) {}
    constexpr vec3(T x, T y, T z) : x(x), y(y), z(z) {}
    constexpr vec3(const vec2<T>& v, T z) : x(v.x), y(v.y), z(z) {}
    template <class U>
    constexpr explicit vec3(const vec3<U>& v)
        : x(static_cast<T>(v.x)), y(static_cast<T>(v.y)), z(static_cast<T>(v.z)) {}

    /// Reads three consecutive values, such as a field of a vertex.
    static constexpr vec3 Load(const T* values) { return {values[0], values[1], values[2]}; }
    constexpr void Store(T* values) const {
        values[0] = x;
        values[1] = y;
        values[2] = z;
    }

    constexpr T& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }
    constexpr const T& operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
    T* Data() { return &x; }
    const T* Data() const { return &x; }

    constexpr vec2<T> xy() const { return {x, y}; }
    constexpr vec3 yzx() const { return {y, z, x}; }
    constexpr vec3 zxy() const { return {z, x, y}; }

    constexpr vec3 operator-() const { return {-x, -y, -z}; }
    constexpr bool operator==(const vec3&) const = default;
};

/// Four tightly packed components: a homogeneous point, a plane equation or an RGBA colour.
template <class T>
struct vec4 {
    using Scalar = T;

    T x{}, y{}, z{}, w{};

    constexpr vec4() = default;
    constexpr explicit vec4(T all) : x(all), y(all), z(all), w(all) {}
    constexpr vec4(T x, T y, T z, T w) : x(x), y(y), z(z), w(w) {}
    constexpr vec4(const vec3<T>& v, T w) : x(v.x), y(v.y), z(v.z), w(w) {}
    template <class U>
    constexpr explicit vec4(const vec4<U>& v)
        : x(static_cast<T>(v.x)), y(static_cast<T>(v.y)), z(static_cast<T>(v.z)), w(static_cast<T>(v.w)) {}

    /// Reads four consecutive values.
    static constexpr vec4 Load(const T* values) { return {values[0], values[1], values[2], values[3]}; }
    constexpr void Store(T* values) const {
        values[0] = x;
        values[1] = y;
        values[2] = z;
        values[3] = w;
    }

    constexpr T& operator[](int i) { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
    constexpr const T& operator[](int i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
    T* Data() { return &x; }
    const T* Data() const { return &x; }

    constexpr vec2<T> xy() const { return {x, y}; }
    constexpr vec3<T> xyz() const { return {x, y, z}; }
    constexpr vec4 yzwx() const { return {y, z, w, x}; }
    constexpr vec4 zwxy() const { return {z, w, x, y}; }
    constexpr vec4 wxyz() const { return {w, x, y, z}; }

    constexpr vec4 operator-() const { return {-x, -y, -z, -w}; }
    constexpr bool operator==(const vec4&) const = default;
};

static_assert(sizeof(vec2<float>) == 8 && sizeof(vec3<float>) == 12 && sizeof(vec4<float>) == 16,
              "vectors are copied as they are into vertex buffers and shader constants");

template <class V>
concept AnyVector =
    std::is_same_v<V, vec2<typename V::Scalar>> || std::is_same_v<V, vec3<typename V::Scalar>> ||
    std::is_same_v<V, vec4<typename V::Scalar>>;

// Componentwise arithmetic. A scalar on either side stands for a vector with that value in every component.
// clang-format off
#define VYR_VECTOR_OPERATOR(op)                                                                              \
    template <class T> constexpr vec2<T> operator op(const vec2<T>& a, const vec2<T>& b) {                   \
        return {a.x op b.x, a.y op b.y};                                                                     \
    }                                                                                                        \
    template <class T> constexpr vec3<T> operator op(const vec3<T>& a, const vec3<T>& b) {                   \
        return {a.x op b.x, a.y op b.y, a.z op b.z};                                                         \
    }                                                                                                        \
    template <class T> constexpr vec4<T> operator op(const vec4<T>& a, const vec4<T>& b) {                   \
        return {a.x op b.x, a.y op b.y, a.z op b.z, a.w op b.w};                                             \
    }                                                                                                        \
    template <AnyVector V> constexpr V operator op(const V& a, typename V::Scalar b) { return a op V(b); }   \
    template <AnyVector V> constexpr V operator op(typename V::Scalar a, const V& b) { return V(a) op b; }   \
    template <AnyVector V> constexpr V& operator op##=(V& a, const V& b) { return a = a op b; }              \
    template <AnyVector V> constexpr V& operator op##=(V& a, typename V::Scalar b) { return a = a op V(b); }
VYR_VECTOR_OPERATOR(+)
VYR_VECTOR_OPERATOR(-)
VYR_VECTOR_OPERATOR(*)
VYR_VECTOR_OPERATOR(/)
#undef VYR_VECTOR_OPERATOR
// clang-format on

/// The vector of `function(a.c, b.c)` for each component c.
template <class T, class Function>
constexpr auto Componentwise(const vec2<T>& a, const vec2<T>& b, Function function) {
    return vec2(function(a.x, b.x), function(a.y, b.y));
}
template <class T, class Function>
constexpr auto Componentwise(const vec3<T>& a, const vec3<T>& b, Function function) {
    return vec3(function(a.x, b.x), function(a.y, b.y), function(a.z, b.z));
}
template <class T, class Function>
constexpr auto Componentwise(const vec4<T>& a, const vec4<T>& b, Function function) {
    return vec4(function(a.x, b.x), function(a.y, b.y), function(a.z, b.z), function(a.w, b.w));
}

template <class T>
constexpr T Sum(const vec2<T>& v) {
    return v.x + v.y;
}
template <class T>
constexpr T Sum(const vec3<T>& v) {
    return v.x + v.y + v.z;
}
template <class T>
constexpr T Sum(const vec4<T>& v) {
    return v.x + v.y + v.z + v.w;
}

template <AnyVector V>
constexpr typename V::Scalar Dot(const V& a, const V& b) {
    return Sum(a * b);
}

template <AnyVector V>
constexpr typename V::Scalar LengthSquared(const V& v) {
    return Dot(v, v);
}

template <AnyVector V>
typename V::Scalar Length(const V& v) {
    return std::sqrt(LengthSquared(v));
}

template <class T>
constexpr vec3<T> Cross(const vec3<T>& a, const vec3<T>& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

/// The cross product of the xyz parts, with w = 0.
template <class T>
constexpr vec4<T> Cross(const vec4<T>& a, const vec4<T>& b) {
    return {Cross(a.xyz(), b.xyz()), T(0)};
}

template <class T>
    requires std::is_floating_point_v<T>
T InverseSqrt(T x) {
    return T(1) / std::sqrt(x);
}

/// The unit vector along `v`; a zero vector is answered unchanged.
template <AnyVector V>
V Normalize(const V& v) {
    const auto lengthSquared = LengthSquared(v);
    return lengthSquared == 0 ? v : v * InverseSqrt(lengthSquared);
}

inline void SinCos(float angle, float& sine, float& cosine) {
    sine = std::sin(angle);
    cosine = std::cos(angle);
}

inline void SinCos(const vec3<float>& angles, vec3<float>& sines, vec3<float>& cosines) {
    for (int i = 0; i < 3; ++i) {
        SinCos(angles[i], sines[i], cosines[i]);
    }
}

/// 1, -1, or 0 for either zero and for NaN.
constexpr float Sign(float x) {
    return x > 0 ? 1.0f : x < 0 ? -1.0f : 0.0f;
}

/// The smaller argument; `b` when either is NaN.
template <class T>
    requires std::is_arithmetic_v<T>
constexpr T Min(T a, T b) {
    return a < b ? a : b;
}

/// The larger argument; `b` when either is NaN.
template <class T>
    requires std::is_arithmetic_v<T>
constexpr T Max(T a, T b) {
    return a > b ? a : b;
}

template <AnyVector V>
constexpr V Min(const V& a, const V& b) {
    return Componentwise(a, b, [](auto p, auto q) { return Min(p, q); });
}

template <AnyVector V>
constexpr V Max(const V& a, const V& b) {
    return Componentwise(a, b, [](auto p, auto q) { return Max(p, q); });
}

/// `x`, a number or a vector, limited to [low, high]. NaN gives `low`.
template <class T>
constexpr T Clamp(T x, std::type_identity_t<T> low, std::type_identity_t<T> high) {
    return Min(Max(x, low), high);
}

template <AnyVector V>
constexpr V Lerp(const V& a, const V& b, typename V::Scalar t) {
    return a + (b - a) * t;
}

template <class T>
    requires std::is_floating_point_v<T>
constexpr T Lerp(T a, std::type_identity_t<T> b, std::type_identity_t<T> t) {
    return a + (b - a) * t;
}

/// A vector of bool, one exact comparison per component.
template <AnyVector V>
constexpr auto Equal(const V& a, const V& b) {
    return Componentwise(a, b, [](auto p, auto q) { return p == q; });
}

template <AnyVector V>
constexpr auto NotEqual(const V& a, const V& b) {
    return Componentwise(a, b, [](auto p, auto q) { return p != q; });
}

template <AnyVector V>
    requires std::is_same_v<typename V::Scalar, bool>
constexpr bool All(const V& v) {
    return v == V(true);
}

template <AnyVector V>
    requires std::is_same_v<typename V::Scalar, bool>
constexpr bool Any(const V& v) {
    return v != V(false);
}

/// Whether two floats are at most eight representable values apart. The two zeros are equal.
constexpr bool AlmostEqual(float a, float b) {
    constexpr std::uint32_t kSignBit = 0x80000000u;
    constexpr std::int32_t kMaxSteps = 8;
    const auto ordinal = [](float value) {
        const auto bits = std::bit_cast<std::uint32_t>(value);
        return (bits & kSignBit) ? kSignBit - bits : bits;
    };
    const auto steps = static_cast<std::int32_t>(ordinal(a) - ordinal(b));
    return steps >= -kMaxSteps && steps <= kMaxSteps;
}

namespace Objects {

/// A normal packed into three signed 16-bit numbers.
struct _short3 {
    std::int16_t x = 0, y = 0, z = 0;
};

/// A point of a triangle, as the weights of its first two corners.
struct BaryPoint {
    float w0 = 0, w1 = 0;

    constexpr BaryPoint() = default;
    constexpr BaryPoint(float w0, float w1) : w0(w0), w1(w1) {}

    /// The weight of the third corner.
    constexpr float W2() const { return 1.0f - w0 - w1; }

    /// The value at this point of a quantity given at the three corners.
    template <class Value>
    constexpr Value Interpolate(const Value& p0, const Value& p1, const Value& p2) const {
        return p0 * w0 + p1 * w1 + p2 * W2();
    }

    constexpr bool operator==(const BaryPoint&) const = default;
};

} // namespace Objects
} // namespace Vyr
