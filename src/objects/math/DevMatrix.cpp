#include "vyr/objects/math/DevMatrix.h"

#include <algorithm>
#include <limits>

namespace Vyr::Objects {
namespace {

template <class T>
mat4<T> ViewMatrix(const vec3<T>& eye, const vec3<T>& direction, const vec3<T>& up) {
    const vec3<T> z = Normalize(direction);
    vec3<T> side = Cross(up, z);
    if (LengthSquared(side) == 0) { // Looking along `up`, where any roll is as good as another.
        side = Cross(std::abs(z.y) < T(0.9) ? vec3<T>(0, 1, 0) : vec3<T>(1, 0, 0), z);
    }
    const vec3<T> x = Normalize(side);
    const vec3<T> y = Cross(z, x);
    return {{x.x, y.x, z.x, 0},
            {x.y, y.y, z.y, 0},
            {x.z, y.z, z.z, 0},
            {-Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1}};
}

/// Turns a left-handed projection into the one asked for: the other hand looks down the other half of z.
ADevMatrix WithHandedness(ADevMatrix projection, bool leftHanded) {
    if (!leftHanded) {
        (vec4<float>() - projection.Row(2)).Store(projection.m + 8);
    }
    return projection;
}

/// The shared identity. It holds a reference to itself and is never destroyed, so that holders with static
/// storage may release it at any point of the exit.
union ImmortalIdentity {
    SharedMatrix matrix;

    ImmortalIdentity() : matrix() {
        matrix.AddRef();
        SharedMatrix::DecreaseNetObjectCount(); // It is nobody's leak.
    }
    ~ImmortalIdentity() {}
};

} // namespace

ADevMatrix* ADevMatrix::Clone() const {
    return new ADevMatrix(*this);
}

const ADevMatrix& ADevMatrix::Identity() {
    static const ADevMatrix identity;
    return identity;
}

void ADevMatrix::ClearStaticMatrices() {
    SharedMatrix::Identity()->SetIdentity();
}

bool ADevMatrix::operator==(const ADevMatrix& other) const {
    return std::ranges::equal(m, other.m);
}

bool ADevMatrix::IsIdentity() const {
    return std::ranges::equal(m, Vyr::Identity().m);
}

float ADevMatrix::Determinant() const {
    return Vyr::Determinant(ToMat4());
}

void ADevMatrix::SetIdentity() {
    Set(Vyr::Identity().m);
}

void ADevMatrix::SetMultiply(const ADevMatrix& a, const ADevMatrix& b) {
    Set(Multiply(b.ToMat4(), a.ToMat4()).m);
}

void ADevMatrix::SetInverse(const ADevMatrix& matrix) {
    // In double: the cofactors of a view times a projection cancel badly, and picking unprojects through
    // them.
    Set(mat4<float>(Inverse(matrix.ToMat4<double>())).m);
}

void ADevMatrix::SetTranspose(const ADevMatrix& matrix) {
    Set(Transpose(matrix.ToMat4()).m);
}

ADevMatrix ADevMatrix::operator*(const ADevMatrix& next) const {
    return Multiply(next.ToMat4(), ToMat4());
}

ADevMatrix ADevMatrix::ComputeViewMatrix(const vec3<float>& eye, const vec3<float>& direction,
                                         const vec3<float>& up) {
    return ViewMatrix(eye, direction, up);
}

mat4<double> ADevMatrix::ComputeViewMatrix(const vec3<double>& eye, const vec3<double>& direction,
                                           const vec3<double>& up) {
    return ViewMatrix(eye, direction, up);
}

ADevMatrix ADevMatrix::LookAtMatrix(const vec3<float>& eye, const vec3<float>& target,
                                    const vec3<float>& up) {
    return ViewMatrix(eye, target - eye, up);
}

ADevMatrix ADevMatrix::ComputeOrthoProjection(float width, float height, float nearDistance,
                                              float farDistance, bool leftHanded) {
    return ComputeOrthoProjection({-width / 2, width / 2, -height / 2, height / 2, nearDistance, farDistance},
                                  leftHanded);
}

ADevMatrix ADevMatrix::ComputeOrthoProjection(const SProjectionBounds& bounds, bool leftHanded) {
    const auto [left, right, bottom, top, front, back] = bounds;
    const float width = right - left, height = top - bottom, depth = back - front;
    return WithHandedness(mat4<float>({2 / width, 0, 0, 0}, {0, 2 / height, 0, 0}, {0, 0, 1 / depth, 0},
                                      {(-left - right) / width, (-bottom - top) / height, -front / depth, 1}),
                          leftHanded);
}

ADevMatrix ADevMatrix::ComputeFOVProjection(float fieldOfView, float aspect, float nearDistance,
                                            float farDistance, bool leftHanded) {
    const float zoom = 1 / std::tan(fieldOfView / 2);
    const float depthScale = farDistance / (farDistance - nearDistance);
    return WithHandedness(mat4<float>({zoom / aspect, 0, 0, 0}, {0, zoom, 0, 0}, {0, 0, depthScale, 1},
                                      {0, 0, -nearDistance * depthScale, 0}),
                          leftHanded);
}

ADevMatrix ADevMatrix::ComputePerspectiveProjection(const SProjectionBounds& bounds, bool leftHanded) {
    const auto [left, right, bottom, top, front, back] = bounds;
    const float width = right - left, height = top - bottom, depthScale = back / (back - front);
    return WithHandedness(mat4<float>({2 * front / width, 0, 0, 0}, {0, 2 * front / height, 0, 0},
                                      {(-left - right) / width, (-bottom - top) / height, depthScale, 1},
                                      {0, 0, -front * depthScale, 0}),
                          leftHanded);
}

SProjectionBounds ADevMatrix::ComputeProjectionBounds() const {
    // Clip depth is 0 on the near plane and w on the far one; it grows along +z only for a left-handed
    // matrix.
    const float forward = M44 * M33 - M34 * M43 > 0 ? 1.0f : -1.0f;
    const float nearZ = -M43 / M33;
    const float farDistance =
        M33 == M34 ? std::numeric_limits<float>::max() : forward * (M44 - M43) / (M33 - M34);

    // On the near plane the sides are where clip x and y reach -w and w.
    const float w = nearZ * M34 + M44;
    const vec2<float> shift(nearZ * M31 + M41, nearZ * M32 + M42);
    const vec2<float> scale(M11, M22);
    const vec2<float> low = (-w - shift) / scale, high = (w - shift) / scale;
    return {low.x, high.x, low.y, high.y, forward * nearZ, farDistance};
}

SharedMatrix* SharedMatrix::Clone() const {
    return new SharedMatrix(*this);
}

SharedMatrix* SharedMatrix::Identity() {
    static ImmortalIdentity identity;
    return &identity.matrix;
}

} // namespace Vyr::Objects
