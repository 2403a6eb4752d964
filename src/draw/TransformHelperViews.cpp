// The conversions that read a draw context or a camera; the plain ones are in the foundation.

#include "vyr/draw/DrawContext.h"
#include "vyr/draw/RenderCamera.h"
#include "vyr/foundation/TransformHelper.h"

#include <algorithm>

namespace Vyr::Utilities {

using Devices::ADrawContext;
using Devices::IRenderCamera;

namespace {

// Counted in floats, not bytes: the distance between points that follow each other without a gap.
constexpr int kPackedStride = 3;

mat4<float> OrIdentity(const SharedMatrix* matrix) {
    return matrix ? matrix->ToMat4() : mat4<float>();
}

/// The part of the way from `low` up to `high` that lies before clip space.
mat4<float> TowardsClip(const ADrawContext& context, const SharedMatrix* object, ETransformSpace low,
                        ETransformSpace high) {
    // Points are columns multiplied from the right, so the step applied first stands last in the
    // product: object to clip is view-projection times world.
    if (low == ETransformSpace::Object) {
        const mat4<float> toWorld = OrIdentity(object);
        return high == ETransformSpace::World
                   ? toWorld
                   : Multiply(TowardsClip(context, object, ETransformSpace::World, high), toWorld);
    }
    if (low == ETransformSpace::World) {
        // Any space beyond view gets the combined matrix here; GetTransform adds the steps after
        // clip space itself.
        return (high == ETransformSpace::View ? context.ViewMatrix() : context.ViewProjMatrix())->ToMat4();
    }
    return low == ETransformSpace::View ? context.ProjMatrix()->ToMat4() : mat4<float>();
}

mat4<float> ClipToViewport(const vec2<float>& size) {
    // The move comes first, then the scaling, which also turns y downwards. For 800 by 600, the
    // clip corner (-1, 1) goes to (0, 0), and (1, -1) goes to (2, -2) and then to (800, 600).
    // Depth stays as it is.
    return Multiply(Scale({0.5f * size.x, -0.5f * size.y, 1}), Translation({1, -1, 0, 0}));
}

vec3<float> Project(const mat4<float>& matrix, const vec3<float>& point) {
    const vec4<float> projected = matrix * vec4<float>(point, 1);
    return projected.xyz() / projected.w;
}

} // namespace

mat4<float> TransformHelper::GetTransform(const ADrawContext& context, const SharedMatrix* object,
                                          ETransformSpace from, ETransformSpace to) {
    if (from == to) {
        return {};
    }
    // The matrix is always built from the lower space to the higher and inverted at the end if the
    // way leads down, so each step is written for one direction only.
    const ETransformSpace low = std::min(from, to);
    const ETransformSpace high = std::max(from, to);
    if (low < ETransformSpace::Object || low > ETransformSpace::Viewport) {
        return mat4<float>() * 0.0f;
    }

    mat4<float> upwards = TowardsClip(context, object, low, high);
    // On the way from viewport to window this step is already behind, and only the origin below is
    // added to the identity.
    if (low < ETransformSpace::Viewport &&
        (high == ETransformSpace::Viewport || high == ETransformSpace::Window)) {
        upwards = Multiply(ClipToViewport(vec2<float>(context.ViewportSize())), upwards);
    }
    if (high == ETransformSpace::Window) {
        const vec2<float> origin(context.ViewportOrigin());
        upwards = Multiply(Translation({origin.x, origin.y, 0, 0}), upwards);
    }
    return from < to ? upwards : Inverse(upwards);
}

mat4<float> TransformHelper::GetTransform(const ADrawContext& context, ETransformSpace from,
                                          ETransformSpace to) {
    return GetTransform(context, context.WorldMatrix(), from, to);
}

vec3<float> TransformHelper::TargetToWorld(const ADrawContext& context, const vec3<float>& point) {
    // The point's z is its depth after projection, which the viewport step leaves unchanged.
    // Project divides by w, without which the inverse of a perspective would give a wrong
    // position.
    return Project(GetTransform(context, ETransformSpace::Window, ETransformSpace::World), point);
}

vec2<float> TransformHelper::WorldToTarget(const ADrawContext& context, const vec3<float>& point) {
    return Project(GetTransform(context, ETransformSpace::World, ETransformSpace::Window), point).xy();
}

bool TransformHelper::IsClockwisePolygon(const IRenderCamera& camera, const float* points, int stride,
                                         int count) {
    return IsClockwisePolygon(OrIdentity(camera.ViewMatrix()), OrIdentity(camera.ProjectionMatrix()), points,
                              stride, count);
}

bool TransformHelper::IsClockwisePolygon(const IRenderCamera& camera, const vec3<float>* points, int count) {
    // Relies on vec3<float> being three floats without padding.
    return IsClockwisePolygon(camera, reinterpret_cast<const float*>(points), kPackedStride, count);
}

bool TransformHelper::IsClockwiseTriangle(const mat4<float>& view, const mat4<float>& projection,
                                          const vec3<float>& a, const vec3<float>& b, const vec3<float>& c) {
    const vec3<float> corners[] = {a, b, c};
    return IsClockwisePolygon(view, projection, corners, 3);
}

bool TransformHelper::IsClockwiseTriangle(const IRenderCamera& camera, const vec3<float>& a,
                                          const vec3<float>& b, const vec3<float>& c) {
    const vec3<float> corners[] = {a, b, c};
    return IsClockwisePolygon(camera, corners, 3);
}

} // namespace Vyr::Utilities
