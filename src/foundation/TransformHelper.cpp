/*
 * Applies 4x4 matrices to points, directions, normals and planes, reads the near and far distances
 * out of a projection, and tells which way a polygon winds as seen through a view. The array
 * methods run through one strided loop, and the single ones multiply directly. Points enter with a
 * fourth component of 1, so translation moves them; directions enter with 0, so it does not.
 * Nothing is kept between calls.
 */
#include "vyr/foundation/TransformHelper.h"

#include "vyr/objects/math/DevMatrix.h"
#include "vyr/objects/math/Plane.h"

#include <algorithm>

namespace Vyr::Utilities {

namespace {

// In floats, not bytes. Viewing an array of `vec3<float>` as plain floats relies on its elements
// being three floats without padding.
constexpr int kPackedStride = 3;

template <class Transform>
void TransformArray(float* out, int outStride, const float* in, int inStride, int count,
                    Transform transform) {
    // The wide index keeps `i * inStride` from overflowing an int. With a stride of 5, point 1 is
    // read from floats 5 to 7.
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        transform(vec3<float>::Load(in + i * inStride)).Store(out + i * outStride);
    }
}

} // namespace

// Solves z M33 + M43 = 0 and z M33 + M43 = z M34 + M44; the sign turns view depths into distances.
vec2<float> TransformHelper::GetNearFarFromProjection(const ADevMatrix* projection) {
    const ADevMatrix& p = projection ? *projection : ADevMatrix::Identity();
    // With M33 = 1.25, M34 = 1, M43 = -1.25 and M44 = 0 the test value is 1.25, so the sign is -1.
    // Near is then -1 * -1.25 / 1.25 = 1 and far is -1 * 1.25 / -0.25 = 5.
    const float sign = p.M44 * p.M33 - p.M34 * p.M43 > 0 ? -1.0f : 1.0f;
    return {p.M33 != 0 ? sign * p.M43 / p.M33 : MINIMUM_NEARPLANE,
            p.M34 - p.M33 != 0 ? sign * (p.M44 - p.M43) / (p.M34 - p.M33) : MAXIMUM_NEARPLANE};
}

void TransformHelper::TransformPoint(float* out, int outCount, const vec3<float>& in,
                                     const mat4<float>& matrix) {
    // There is no division by the fourth component; a caller asking for four values receives it as
    // computed.
    const vec4<float> point = matrix * vec4<float>(in, 1);
    for (int i = 0; i < std::min(outCount, 4); ++i) {
        out[i] = point[i];
    }
}

void TransformHelper::TransformVector(float* out, int outCount, bool normalize, const vec3<float>& in,
                                      const mat4<float>& matrix) {
    vec4<float> vector = matrix * vec4<float>(in, 0);
    // A zero direction has no length to divide by and stays as it is.
    if (normalize && vector.xyz() != vec3<float>()) {
        vector = {Normalize(vector.xyz()), 0};
    }
    for (int i = 0; i < std::min(outCount, 4); ++i) {
        out[i] = vector[i];
    }
}

void TransformHelper::TransformVector(vec3<float>& out, bool normalize, const vec3<float>& in,
                                      const mat4<float>& matrix) {
    const vec3<float> vector = (matrix * vec4<float>(in, 0)).xyz();
    out = normalize ? Normalize(vector) : vector;
}

vec3<float> TransformHelper::TransformNormal(const mat4<float>& matrix, const vec3<float>& normal,
                                             bool normalize) {
    vec3<float> result;
    // The inverse transpose keeps a normal perpendicular under uneven scaling: scaling x by 2
    // turns (1, 1, 0) into (0.5, 1, 0), still at right angles to the surface direction (1, -1, 0),
    // which became (2, -1, 0).
    TransformVector(result, normalize, normal, InverseTranspose(matrix));
    return result;
}

XPlane<float> TransformHelper::TransformPlane(const XPlane<float>& plane, const ADevMatrix& matrix) {
    return {matrix.TransformPoint(plane.GetPointOnPlane()),
            TransformNormal(matrix.ToMat4(), plane.PlaneNormal(), true)};
}

void TransformHelper::TransformPoints(float* out, const float* in, const mat4<float>& matrix, int count,
                                      int inStride, int inOffset, int outStride, int outOffset) {
    // By value, so that the compiler need not fear that writing a point changes the matrix.
    TransformArray(out + outOffset, outStride, in + inOffset, inStride, count,
                   [matrix](const vec3<float>& point) { return (matrix * vec4<float>(point, 1)).xyz(); });
}

void TransformHelper::TransformVectors(float* out, bool normalize, const float* in, const mat4<float>& matrix,
                                       int count, int inStride, int inOffset, int outStride, int outOffset) {
    TransformArray(out + outOffset, outStride, in + inOffset, inStride, count, [=](vec3<float> vector) {
        // Input and output are the same object here, which works because the overload finishes its
        // product before it writes.
        TransformVector(vector, normalize, vector, matrix);
        return vector;
    });
}

bool TransformHelper::IsClockwisePolygon(const mat4<float>& view, const mat4<float>& projection,
                                         const float* points, int stride, int count) {
    if (count < 3) {
        return false;
    }
    const auto point = [&](std::ptrdiff_t i) { return vec3<float>::Load(points + i * stride); };
    const mat4<float> toClip = Multiply(projection, view);

    // Without perspective, the signed area on the screen tells.
    if (toClip.Row(3) == vec4<float>(0, 0, 0, 1)) {
        const auto onScreen = [&](int i) { return (toClip * vec4<float>(point(i), 1)).xy(); };
        float area = 0;
        // Starting from the last point includes the closing edge.
        vec2<float> previous = onScreen(count - 1);
        for (int i = 0; i < count; ++i) {
            const vec2<float> current = onScreen(i);
            // Sums twice the area, positive for clockwise with y upwards: (0, 0), (0, 1), (1, 0)
            // gives 1. A polygon without area gives 0 and answers false.
            area += previous.y * current.x - previous.x * current.y;
            previous = current;
        }
        return area > 0;
    }

    // With it, the signed volume of the cone from the eye, which holds for points behind the eye too.
    const vec3<float> eye = Inverse(view).Column(3).xyz();
    float volume = 0;
    for (int i = 2; i < count; ++i) {
        volume += Dot(point(i) - eye, Cross(point(i - 1) - eye, point(0) - eye));
    }
    // A mirroring view or projection has a negative determinant and reverses the winding seen, so
    // each sign takes part.
    return volume * Determinant(view) * Determinant(projection) > 0;
}

bool TransformHelper::IsClockwisePolygon(const mat4<float>& view, const mat4<float>& projection,
                                         const vec3<float>* points, int count) {
    return IsClockwisePolygon(view, projection, reinterpret_cast<const float*>(points), kPackedStride, count);
}

} // namespace Vyr::Utilities
