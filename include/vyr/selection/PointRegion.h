#pragma once

#include "vyr/objects/math/Ray.h"
#include "vyr/selection/RectangleRegion.h"

namespace Vyr::Devices {

/// Picks what is under the cursor. A triangle is hit when it covers the point itself; vertices, edges and
/// triangles too thin to cover anything are hit anywhere in the square that the tolerance spans around it.
///
/// It collects for `ESelectionType::Touch` alone. Its hits carry their depth, from 0 at the near plane to 1
/// at the far one, and places that are corrected for perspective.
class VYR_DEVICES_API PointRegion : public RectangleRegion {
public:
    VYR_INTERFACE(PointRegion, RectangleRegion, L"Vyr.Devices.PointRegion")

    PointRegion() = default;
    PointRegion(vec2<float> point, int tolerance);

    ERegionType RegionType() const override { return ERegionType::Point; }

    /// In window pixels.
    vec2<float> Point() const { return mCenter; }
    void Point(vec2<float> point);
    /// Half the side of the square, in pixels. The setter ignores anything below 1.
    vec2<float> Tolerance() const { return mTolerance; }
    void Tolerance(int pixels);

    /// The ray through the point, from the near plane on, in the view's locale.
    Ray<float> GetRay(ADrawContext& context) const;
    /// Whether a point of the world locale shows within the square, within the query's depth range and no
    /// deeper than `maximumDepth`. `projected` receives its depth, and its NDC position if that passes.
    bool IntersectPoint(const vec3<float>& point, ADrawContext& context, const SelectionContext& selection,
                        vec3<float>& projected, float maximumDepth) const;

    /// Never `EISect::Inside`.
    EISect CompareToBoundingBox(const SelectionContext& selection, NodeState& state,
                                const SBox3& box) override;
    /// `index` becomes the first vertex in the square, and `distance` the depth of the nearest if that is
    /// less. Without any, a node that lies wholly beyond `distance` is rejected.
    EVertexClip TestVerticesToBox(int count, int stride, const float* vertices, EPrimitiveType type,
                                  const ADevMatrix& world, const ALocale* locale,
                                  const SelectionContext& selection, NodeState& state, float& distance,
                                  int& index, const BitArray* mask) override;

    bool TestTriangleCrossing(int i0, int i1, int i2, const SelectionContext& selection, NodeState& state,
                              float& distance, vec2<float>& uv) override;
    bool TestEdgeCrossing(int i0, int i1, const SelectionContext& selection, NodeState& state,
                          float& distance, float& lambda) override;
    bool TestTriangleIntersect(const vec4<float>& a, const vec4<float>& b, const vec4<float>& c,
                               const SelectionContext& selection, NodeState& state, float& distance,
                               vec2<float>& uv) override;
    /// Reports the nearer of the places where the edge enters and leaves the square; for an edge wholly
    /// within it, the nearer end.
    bool TestEdgeIntersect(const vec4<float>& a, const vec4<float>& b, const SelectionContext& selection,
                           NodeState& state, float& distance, float& lambda) override;

protected:
    void Update() override;
    const WalkRules& Rules() const override;

    /// Tests a triangle without area on the screen by its edges.
    bool TestWithDegenerateTriangle(const vec4<float>& a, const vec4<float>& b, const vec4<float>& c,
                                    const SelectionContext& selection, NodeState& state, float& distance,
                                    vec2<float>& uv);

private:
    // The corners follow from the point and the tolerance.
    using RectangleRegion::Max;
    using RectangleRegion::MaxNDC;
    using RectangleRegion::Min;
    using RectangleRegion::MinNDC;

    bool TestTriangleInFront(const vec4<float>& a, const vec4<float>& b, const vec4<float>& c,
                             const SelectionContext& selection, NodeState& state, float& distance,
                             vec2<float>& uv);
    bool TestTriangleReachingBehind(const vec4<float>& a, const vec4<float>& b, const vec4<float>& c,
                                    const SelectionContext& selection, NodeState& state, float& distance,
                                    vec2<float>& uv);

    vec2<float> mTolerance;
};

} // namespace Vyr::Devices
