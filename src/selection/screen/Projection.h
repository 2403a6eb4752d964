#pragma once

// Projected vertices, (x / |w|, y / |w|, z / |w|, w): making them, coding them, and cutting what they span at
// the near plane.

#include "selection/ElementStream.h"
#include "selection/VertexPass.h"
#include "vyr/selection/SelectionRegion2D.h"

#include <array>
#include <limits>

namespace Vyr::Devices {

inline vec4<float> Project(const vec4<float>& clip) {
    const float scale = clip.w == 0 ? 1 : 1 / std::abs(clip.w);
    return clip * vec4<float>(scale, scale, scale, 1);
}

inline vec4<float> ToClipSpace(const vec4<float>& projected) {
    return projected.w == 0 ? projected : vec4<float>(projected.xyz() * std::abs(projected.w), projected.w);
}

template <class... Vertices>
bool ReachesBehindEye(const Vertices&... projected) {
    return ((projected.w <= 0) || ...);
}

inline bool IsParallelProjection(const ADevMatrix& projection) {
    return projection.M14 == 0 && projection.M24 == 0 && projection.M34 == 0;
}

inline EClipFlag SideCode(const _Box2& box, const vec4<float>& vertex) {
    const auto code = [&](const vec2<float>& min, const vec2<float>& max) {
        constexpr float kSlack = ISelectionRegion::EPSILON;
        return static_cast<EClipFlag>((min.x - vertex.x > kSlack) * ToBits(EClipFlag::Left) |
                                      (vertex.x - max.x > kSlack) * ToBits(EClipFlag::Right) |
                                      (min.y - vertex.y > kSlack) * ToBits(EClipFlag::Bottom) |
                                      (vertex.y - max.y > kSlack) * ToBits(EClipFlag::Top));
    };
    if (vertex.w > 0) [[likely]] {
        return code(box.min, box.max);
    }
    // The sides are planes of clip space, x = min.x w and so on, and the vertex has been divided by |w|.
    return code(box.min * Sign(vertex.w), box.max * Sign(vertex.w));
}

inline EClipFlag DepthCode(const vec4<float>& vertex) {
    const float farDepth = vertex.w != 0 ? 1 : 0;
    return vertex.z < 0 ? EClipFlag::Near : vertex.z > farDepth ? EClipFlag::Far : EClipFlag::None;
}

/// From a geometry's object space to clip space.
inline ADevMatrix ProjectionOf(const ISelectionRegion2D& region, const ADevMatrix& world,
                               const ALocale* locale) {
    ADevMatrix matrix;
    ISelectionRegion::SetWorldViewProj(matrix, world, locale, region.ViewLocale(), *region.ViewProjMatrix());
    return matrix;
}

/// `CodeVertices` for a screen-space region.
template <class Accepts>
EVertexClip ProjectAndCode(const ISelectionRegion2D& region, const VertexRun& run, const ADevMatrix& world,
                           const ALocale* locale, NodeState& state, Accepts accepts) {
    SelectionTempData& data = state.SelectionData();
    if (!data.Reserve(run.positions.count)) {
        return EVertexClip::Rejected;
    }
    data.Matrix() = ProjectionOf(region, world, locale);
    const Box3 bounds = region.BoundingBoxNDC();
    const _Box2 box(bounds.min.xy(), bounds.max.xy());
    const bool is2D = state.Is2D();
    constexpr float kAnyDepth = std::numeric_limits<float>::infinity();
    const BoxCoder inFront({{box.min, is2D ? -kAnyDepth : 0}, {box.max, is2D ? kAnyDepth : 1}},
                           {vec2<float>(ISelectionRegion::EPSILON), 0});
    const auto code = [=](Lanes& point) {
        // What the general form below comes to for a vertex in front of the eye.
        if (const float w = point[3]; w > 0) [[likely]] {
            point *= 1 / w;
            point[3] = w;
            return inFront(point);
        }
        const vec4<float> projected = Project(FromLanes(point));
        point = ToLanes(projected);
        return SideCode(box, projected) | (is2D ? EClipFlag::None : DepthCode(projected));
    };
    return CodeVertices(run, data, code, accepts);
}

/// Whether a vertex inside the shape settles an item test. With culling a front face must still be found.
inline bool VertexSettlesItem(EPrimitiveType type, const SelectionContext& selection,
                              const NodeState& state) {
    return IsItemTouchTest(selection, state) && !(selection.IsCullBackFace() && IsTriangles(type));
}

/// Where an edge meets the near plane.
struct NearCut {
    vec4<float> point; ///< Projected.
    float lambda;      ///< Along the edge in clip space, and so in object space.
};

/// For two projected vertices on opposite sides of the near plane. The cut is made before the division, since
/// an edge that passes the eye is no segment on the screen.
inline NearCut CutAtNearPlane(const vec4<float>& a, const vec4<float>& b) {
    const vec4<double> from(ToClipSpace(a)), to(ToClipSpace(b));
    const double lambda = from.z / (from.z - to.z);
    vec4<float> cut(Lerp(from, to, lambda));
    cut.z = 0;
    return {Project(cut), static_cast<float>(lambda)};
}

/// The part of a triangle that lies behind the near plane as the eye sees it: up to four corners, in order.
struct VisiblePart {
    static constexpr int kCut = -1;

    struct Corner {
        vec4<float> point; ///< Projected.
        vec2<float> uv;    ///< In the whole triangle.
        int source;        ///< Which of the triangle's corners this is, or `kCut`.
    };

    VisiblePart(const vec4<float>& a, const vec4<float>& b, const vec4<float>& c) {
        const Corner triangle[] = {{a, {0, 0}, 0}, {b, {1, 0}, 1}, {c, {0, 1}, 2}};
        for (int k = 0; k < 3; ++k) {
            const Corner &from = triangle[k], &to = triangle[(k + 1) % 3];
            if (from.point.z >= 0) {
                corners[count++] = from;
            }
            if (Sign(from.point.z) * Sign(to.point.z) < 0) {
                const NearCut cut = CutAtNearPlane(from.point, to.point);
                corners[count++] = {cut.point, Lerp(from.uv, to.uv, cut.lambda), kCut};
            }
        }
    }

    std::array<Corner, 4> corners;
    int count = 0;
};

} // namespace Vyr::Devices
