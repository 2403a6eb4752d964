/*
 * Builds matrices between the spaces of a draw context, applies matrices to points, vectors,
 * normals and planes, and decides the winding of polygons as seen through a view and projection.
 * Matrices act on column vectors, so in each Multiply the right-hand factor is applied first. A
 * path between two spaces is composed from the lower ETransformSpace value to the higher and
 * inverted for the opposite direction. The winding overloads all end in the one that takes two
 * matrices and strided floats.
 */
#include "vyr/mesh/TransformHelper.h"

#include "vyr/draw/DrawContext.h"
#include "vyr/draw/RenderCamera.h"
#include "vyr/objects/math/Plane.h"

#include <algorithm>

namespace Vyr::Utilities {

using Devices::ADrawContext;
using Devices::IRenderCamera;

namespace {

// Floats per vec3<float> in a plain array; the overloads that reinterpret such arrays rely on
// there being no padding.
constexpr int kPackedStride = 3;

mat4<float> OrIdentity(const SharedMatrix* matrix) {
    return matrix ? matrix->ToMat4() : mat4<float>();
}

/// The part of the way from `low` up to `high` that lies before clip space.
mat4<float> TowardsClip(const ADrawContext& context, const SharedMatrix* object, ETransformSpace low,
                        ETransformSpace high) {
    // Goes by way of world space: the object matrix first, then whatever the same function finds
    // from World up to `high`.
    if (low == ETransformSpace::Object) {
        const mat4<float> toWorld = OrIdentity(object);
        return high == ETransformSpace::World
                   ? toWorld
                   : Multiply(TowardsClip(context, object, ETransformSpace::World, high), toWorld);
    }
    if (low == ETransformSpace::World) {
        // For any target past View, the combined matrix leads to clip space; the rest of the way
        // is the caller's.
        return (high == ETransformSpace::View ? context.ViewMatrix() : context.ViewProjMatrix())->ToMat4();
    }
    // From clip space upwards nothing is left for this part, hence the identity.
    return low == ETransformSpace::View ? context.ProjMatrix()->ToMat4() : mat4<float>();
}

// Shifts first, then scales, and turns y downwards. For a size of 800 x 600, (-1, 1) goes to (0,
// 0) and (1, -1) to (800, 600); z stays as it is.
mat4<float> ClipToViewport(const vec2<float>& size) {
    return Multiply(Scale({0.5f * size.x, -0.5f * size.y, 1}), Translation({1, -1, 0, 0}));
}

vec3<float> Project(const mat4<float>& matrix, const vec3<float>& point) {
    const vec4<float> projected = matrix * vec4<float>(point, 1);
    return projected.xyz() / projected.w;
}

template <class Transform>
void TransformArray(float* out, int outStride, const float* in, int inStride, int count,
                    Transform transform) {
    // Strides count floats, and the wide index keeps i * stride from being computed as an int.
    // Each point is read whole before it is written, so `out` may be `in` if the strides agree.
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        transform(vec3<float>::Load(in + i * inStride)).Store(out + i * outStride);
    }
}

} // namespace

mat4<float> TransformHelper::GetTransform(const ADrawContext& context, const SharedMatrix* object,
                                          ETransformSpace from, ETransformSpace to) {
    if (from == to) {
        return {};
    }
    const ETransformSpace low = std::min(from, to);
    const ETransformSpace high = std::max(from, to);
    // Two different known spaces have a lower one between Object and Viewport. Anything else gives
    // an all-zero matrix, not the identity.
    if (low < ETransformSpace::Object || low > ETransformSpace::Viewport) {
        return mat4<float>() * 0.0f;
    }

    mat4<float> upwards = TowardsClip(context, object, low, high);
    // Starting from Viewport, this scaling is already done and only the origin is added below:
    // with an origin of (10, 20), (5, 5) becomes (15, 25).
    if (low < ETransformSpace::Viewport &&
        (high == ETransformSpace::Viewport || high == ETransformSpace::Window)) {
        upwards = Multiply(ClipToViewport(vec2<float>(context.ViewportSize())), upwards);
    }
    if (high == ETransformSpace::Window) {
        const vec2<float> origin(context.ViewportOrigin());
        upwards = Multiply(Translation({origin.x, origin.y, 0, 0}), upwards);
    }
    // Only the upward matrix is ever composed, so the way down is its inverse.
    return from < to ? upwards : Inverse(upwards);
}

mat4<float> TransformHelper::GetTransform(const ADrawContext& context, ETransformSpace from,
                                          ETransformSpace to) {
    return GetTransform(context, context.WorldMatrix(), from, to);
}

// The z of `point` is the projected depth, since the viewport step leaves z alone.
vec3<float> TransformHelper::TargetToWorld(const ADrawContext& context, const vec3<float>& point) {
    return Project(GetTransform(context, ETransformSpace::Window, ETransformSpace::World), point);
}

vec2<float> TransformHelper::WorldToTarget(const ADrawContext& context, const vec3<float>& point) {
    return Project(GetTransform(context, ETransformSpace::World, ETransformSpace::Window), point).xy();
}

// Solves z M33 + M43 = 0 and z M33 + M43 = z M34 + M44; the sign turns view depths into distances.
vec2<float> TransformHelper::GetNearFarFromProjection(const ADevMatrix* projection) {
    const ADevMatrix& p = projection ? *projection : ADevMatrix::Identity();
    // Take M33 = 2, M34 = 1, M43 = -2 and M44 = 0: the determinant is 2, so the sign is -1, which
    // gives near = 2 / 2 = 1 and far = -2 / -1 = 2. A null projection counts as the identity and
    // gives 0 and 1. The constants step in where a division by zero would occur.
    const float sign = p.M44 * p.M33 - p.M34 * p.M43 > 0 ? -1.0f : 1.0f;
    return {p.M33 != 0 ? sign * p.M43 / p.M33 : MINIMUM_NEARPLANE,
            p.M34 - p.M33 != 0 ? sign * (p.M44 - p.M43) / (p.M34 - p.M33) : MAXIMUM_NEARPLANE};
}

// Does not divide by w; with an outCount of 4 the caller gets w and can do so. Elements past the
// fourth are not written.
void TransformHelper::TransformPoint(float* out, int outCount, const vec3<float>& in,
                                     const mat4<float>& matrix) {
    const vec4<float> point = matrix * vec4<float>(in, 1);
    for (int i = 0; i < std::min(outCount, 4); ++i) {
        out[i] = point[i];
    }
}

void TransformHelper::TransformVector(float* out, int outCount, bool normalize, const vec3<float>& in,
                                      const mat4<float>& matrix) {
    // A w of 0 keeps translation out of the result.
    vec4<float> vector = matrix * vec4<float>(in, 0);
    // A zero vector has no direction and is passed on as it is. Normalizing also sets w to 0,
    // whatever the matrix made of it.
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
    // `out` is written last, so it may be the same object as `in`, as in TransformVectors.
    out = normalize ? Normalize(vector) : vector;
}

// Uses the inverse transpose to keep normals perpendicular under uneven scaling. Doubling x turns
// the normal (1, 1, 0) into (0.5, 1, 0) and the tangent (1, -1, 0) into (2, -1, 0), whose dot
// product is still 0.
vec3<float> TransformHelper::TransformNormal(const mat4<float>& matrix, const vec3<float>& normal,
                                             bool normalize) {
    vec3<float> result;
    TransformVector(result, normalize, normal, InverseTranspose(matrix));
    return result;
}

// Rebuilds the plane from a moved point and a moved normal, since the two transform by different
// rules.
XPlane<float> TransformHelper::TransformPlane(const XPlane<float>& plane, const ADevMatrix& matrix) {
    return {matrix.TransformPoint(plane.GetPointOnPlane()),
            TransformNormal(matrix.ToMat4(), plane.PlaneNormal(), true)};
}

// Strides and offsets count floats. The result's w is dropped without a division.
void TransformHelper::TransformPoints(float* out, const float* in, const mat4<float>& matrix, int count,
                                      int inStride, int inOffset, int outStride, int outOffset) {
    // By value, so that the compiler need not fear that writing a point changes the matrix.
    TransformArray(out + outOffset, outStride, in + inOffset, inStride, count,
                   [matrix](const vec3<float>& point) { return (matrix * vec4<float>(point, 1)).xyz(); });
}

void TransformHelper::TransformVectors(float* out, bool normalize, const float* in, const mat4<float>& matrix,
                                       int count, int inStride, int inOffset, int outStride, int outOffset) {
    TransformArray(out + outOffset, outStride, in + inOffset, inStride, count, [=](vec3<float> vector) {
        TransformVector(vector, normalize, vector, matrix);
        return vector;
    });
}

bool TransformHelper::IsClockwisePolygon(const mat4<float>& view, const mat4<float>& projection,
                                         const float* points, int stride, int count) {
    // False also covers polygons without area, so it does not by itself mean counterclockwise.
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
            // Sums to twice the area, positive for clockwise with y upwards: (0, 0), (0, 1), (1,
            // 0) gives 0 + 0 + 1 = 1.
            area += previous.y * current.x - previous.x * current.y;
            previous = current;
        }
        return area > 0;
    }

    // With it, the signed volume of the cone from the eye, which holds for points behind the eye too.
    const vec3<float> eye = Inverse(view).Column(3).xyz();
    float volume = 0;
    // Splits the polygon into a fan around point 0 and adds up the signed volumes, so single
    // triangles of a concave outline may count negative. The constant factor of 6 doesn't affect
    // the sign.
    for (int i = 2; i < count; ++i) {
        volume += Dot(point(i) - eye, Cross(point(i - 1) - eye, point(0) - eye));
    }
    // A view or projection that mirrors has a negative determinant and reverses the winding seen,
    // so both signs enter the result.
    return volume * Determinant(view) * Determinant(projection) > 0;
}

bool TransformHelper::IsClockwisePolygon(const mat4<float>& view, const mat4<float>& projection,
                                         const vec3<float>* points, int count) {
    return IsClockwisePolygon(view, projection, reinterpret_cast<const float*>(points), kPackedStride, count);
}

// A camera without one of the matrices is treated as having the identity there.
bool TransformHelper::IsClockwisePolygon(const IRenderCamera& camera, const float* points, int stride,
                                         int count) {
    return IsClockwisePolygon(OrIdentity(camera.ViewMatrix()), OrIdentity(camera.ProjectionMatrix()), points,
                              stride, count);
}

bool TransformHelper::IsClockwisePolygon(const IRenderCamera& camera, const vec3<float>* points, int count) {
    return IsClockwisePolygon(camera, reinterpret_cast<const float*>(points), kPackedStride, count);
}

bool TransformHelper::IsClockwiseTriangle(const mat4<float>& view, const mat4<float>& projection,
                                          const vec3<float>& a, const vec3<float>& b, const vec3<float>& c) {
    // Gathers the corners into a contiguous array, as the polygon overload expects.
    const vec3<float> corners[] = {a, b, c};
    return IsClockwisePolygon(view, projection, corners, 3);
}

bool TransformHelper::IsClockwiseTriangle(const IRenderCamera& camera, const vec3<float>& a,
                                          const vec3<float>& b, const vec3<float>& c) {
    const vec3<float> corners[] = {a, b, c};
    return IsClockwisePolygon(camera, corners, 3);
}

} // namespace Vyr::Utilities
