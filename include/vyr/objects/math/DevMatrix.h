#pragma once

#include "vyr/objects/ObjectCount.h"
#include "vyr/objects/RefCounted.h"
#include "vyr/objects/math/Matrix.h"

#include <cstring>

namespace Vyr::Objects {

/// The sides of a view volume in view space: left to top as measured on the near plane, and the distances
/// of the near and far planes.
struct SProjectionBounds {
    float left = 0, right = 0, bottom = 0, top = 0, nearDistance = 0, farDistance = 0;
};

/// Sixteen floats, row by row, applied to row vectors (p x M), with the translation in M41 to M43. A new
/// matrix is the identity.
///
/// The object is larger than its elements (it can be cloned): hand Data(), never its address, to anything
/// that wants the floats. A mat4 holds the same floats in the same order.
class VYR_OBJECTS_API ADevMatrix : public IClone {
public:
    // The element names share the array's floats through an anonymous struct, which ISO C++ does not have and
    // g++ and clang do, as they let a union be read through the member it was not written through:
    // `__extension__` says that this is meant, so that -Wpedantic leaves a host's build alone.
    __extension__ union {
        float m[16];
        __extension__ struct {
            float M11, M12, M13, M14;
            float M21, M22, M23, M24;
            float M31, M32, M33, M34;
            float M41, M42, M43, M44;
        };
    };

    ADevMatrix() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    ADevMatrix(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
               float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44)
        : m{m11, m12, m13, m14, m21, m22, m23, m24, m31, m32, m33, m34, m41, m42, m43, m44} {}
    explicit ADevMatrix(const float* elements) { Set(elements); }
    ADevMatrix(const mat4<float>& matrix) { Set(matrix.m); }
    /// Rounds each element.
    explicit ADevMatrix(const mat4<double>& matrix) : ADevMatrix(mat4<float>(matrix)) {}

    ADevMatrix* Clone() const override;

    static const ADevMatrix& Identity();
    /// Makes the shared identity an identity again, whatever a careless holder did to it. The static
    /// matrices are never freed, so references to them may outlive the system.
    static void ClearStaticMatrices();

    float* Data() { return m; }
    const float* Data() const { return m; }
    float& operator[](int element) { return m[element]; }
    float operator[](int element) const { return m[element]; }
    /// Row 0 to 3.
    vec4<float> Row(int row) const { return vec4<float>::Load(m + 4 * row); }
    /// Column 0 to 3.
    vec4<float> Column(int column) const { return {m[column], m[4 + column], m[8 + column], m[12 + column]}; }

    template <class T = float>
    mat4<T> ToMat4() const {
        return mat4<T>(m);
    }

    /// Exact comparison of the elements.
    bool operator==(const ADevMatrix& other) const;
    bool IsIdentity() const;
    float Determinant() const;

    // The matrix that is set may itself be an argument of any of these.
    void Set(const float* elements) { std::memmove(m, elements, sizeof m); }
    void Set(const ADevMatrix& other) { Set(other.m); }
    void SetIdentity();
    /// The product a x b, which applies `a` first.
    void SetMultiply(const ADevMatrix& a, const ADevMatrix& b);
    /// A singular matrix gives infinite or NaN elements.
    void SetInverse(const ADevMatrix& matrix);
    void SetTranspose(const ADevMatrix& matrix);

    /// The product that applies this matrix first.
    ADevMatrix operator*(const ADevMatrix& next) const;

    /// v x M, in the precision of the vector, without a divide.
    template <class T>
    vec4<T> Transform(const vec4<T>& v) const {
        return {v.x * M11 + v.y * M21 + v.z * M31 + v.w * M41, v.x * M12 + v.y * M22 + v.z * M32 + v.w * M42,
                v.x * M13 + v.y * M23 + v.z * M33 + v.w * M43, v.x * M14 + v.y * M24 + v.z * M34 + v.w * M44};
    }

    /// v x M with x, y and z divided by the resulting w unless that is 0; w is kept.
    template <class T>
    vec4<T> TransformProjected(const vec4<T>& v) const {
        const vec4<T> p = Transform(v);
        return p.w == 0 ? p : vec4<T>(p.xyz() * (T(1) / p.w), p.w);
    }

    /// A point under an affine matrix: the fourth column is ignored.
    template <class T>
    vec3<T> TransformPoint(const vec3<T>& p) const {
        return {p.x * M11 + p.y * M21 + p.z * M31 + M41, p.x * M12 + p.y * M22 + p.z * M32 + M42,
                p.x * M13 + p.y * M23 + p.z * M33 + M43};
    }

    /// A direction: only the upper-left 3x3 part applies.
    template <class T>
    vec3<T> TransformVector(const vec3<T>& v) const {
        return {v.x * M11 + v.y * M21 + v.z * M31, v.x * M12 + v.y * M22 + v.z * M32,
                v.x * M13 + v.y * M23 + v.z * M33};
    }

    /// The left-handed view from `eye`: x right, y up, +z along `direction`. Neither vector need be of unit
    /// length, nor `up` perpendicular to the direction.
    static ADevMatrix ComputeViewMatrix(const vec3<float>& eye, const vec3<float>& direction,
                                        const vec3<float>& up);
    static mat4<double> ComputeViewMatrix(const vec3<double>& eye, const vec3<double>& direction,
                                          const vec3<double>& up);
    /// The same, looking towards a point.
    static ADevMatrix LookAtMatrix(const vec3<float>& eye, const vec3<float>& target, const vec3<float>& up);

    // The projections give clip depth 0..w. A left-handed one looks along +z, a right-handed one along -z.
    static ADevMatrix ComputeOrthoProjection(float width, float height, float nearDistance, float farDistance,
                                             bool leftHanded);
    /// `fieldOfView` is the full vertical angle in radians, `aspect` the width over the height.
    static ADevMatrix ComputeFOVProjection(float fieldOfView, float aspect, float nearDistance,
                                           float farDistance, bool leftHanded);
    /// These two take a volume that need not be centred on the line of sight.
    static ADevMatrix ComputeOrthoProjection(const SProjectionBounds& bounds, bool leftHanded);
    static ADevMatrix ComputePerspectiveProjection(const SProjectionBounds& bounds, bool leftHanded);

    /// The volume of a perspective or orthographic projection of either handedness. A projection without a
    /// far plane gives the largest float.
    SProjectionBounds ComputeProjectionBounds() const;
};

/// A reference-counted matrix, for the transforms that cameras, items and contexts share. Copying and
/// assigning concern the elements only.
class VYR_OBJECTS_API SharedMatrix : public ARefCounted,
                                     public ADevMatrix,
                                     public NetObjectCountImpl<SharedMatrix> {
public:
    VYR_COUNTED_OBJECT(SharedMatrix)

    SharedMatrix() = default;
    explicit SharedMatrix(const ADevMatrix& matrix) : ADevMatrix(matrix) {}
    explicit SharedMatrix(const mat4<float>& matrix) : ADevMatrix(matrix) {}
    explicit SharedMatrix(const mat4<double>& matrix) : ADevMatrix(matrix) {}

    SharedMatrix& operator=(const ADevMatrix& matrix) {
        Set(matrix);
        return *this;
    }

    SharedMatrix* Clone() const override;

    /// The one identity that anybody may hold and nobody may write.
    static SharedMatrix* Identity();
};

} // namespace Vyr::Objects
