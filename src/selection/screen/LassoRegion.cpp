/*
 * Selects by a freely drawn polygon, closed from its last point to its first. The pixel points are
 * the source, and `Update` derives the NDC points and box from them; the tests then run in NDC.
 * Whether a point is inside follows the even-odd rule, while edges and triangles also need
 * crossings with the outline.
 */
#include "vyr/selection/LassoRegion.h"

#include "selection/Positions.h"
#include "selection/screen/Outline.h"

#include <numeric>

namespace Vyr::Devices {

void LassoRegion::Add(const vec2<float>& point) {
    const vec2<float> ndc = ConvertToNDC(point);
    mBoundingBox.Extend(vec3<float>(point, 0));
    mBoundingBoxNDC.Extend(vec3<float>(ndc, 0));
    mPoints.Add(point);
    mPointsNDC.Add(ndc);
}

void LassoRegion::Clear() {
    mPoints.Clear();
    mPointsNDC.Clear();
    mBoundingBox.Clear();
    mBoundingBoxNDC.Clear();
}

// The pixel box needs no rebuilding, since the window size has no bearing on it.
void LassoRegion::Update() {
    // Converted again for every query, as the polygon's screen points are: the window size may have come
    // after the points, or changed since they were added.
    mPointsNDC.Clear();
    mBoundingBoxNDC.Clear();
    for (const vec2<float>& point : mPoints) {
        const vec2<float> ndc = ConvertToNDC(point);
        mBoundingBoxNDC.Extend(vec3<float>(ndc, 0));
        mPointsNDC.Add(ndc);
    }
    mCenterNDC = ComputeCenterNDC();
}

vec2<float> LassoRegion::ComputeCenterNDC() const {
    const vec2<float> sum = std::accumulate(mPointsNDC.begin(), mPointsNDC.end(), vec2<float>());
    // This is the mean of the points, not the centre of the area. Dividing by at least 1 keeps an
    // empty lasso from dividing by zero.
    return sum / static_cast<float>(std::max(mPointsNDC.Count(), 1));
}

bool LassoRegion::PointInLasso(const vec2<float>& ndc) const {
    return Outline{mPointsNDC}.IsCrossedOddly([&](const vec2<float>& a, const vec2<float>& b) {
        // The ray runs towards larger x. Leaving out the lower end lets a joint between two rising
        // edges count once: at y = 0.5, an edge from 0 to 0.5 counts and one from 0.5 to 1 does
        // not. A horizontal edge never straddles, so the division below cannot be by zero.
        const bool straddles = Min(a.y, b.y) < ndc.y && ndc.y <= Max(a.y, b.y);
        return straddles && ndc.x <= Max(a.x, b.x) &&
               (ndc.y - a.y) * (b.x - a.x) / (b.y - a.y) + a.x >= ndc.x;
    });
}

EISect LassoRegion::CompareToBoundingBox(const SelectionContext& selection, NodeState& state,
                                         const SBox3& box) {
    // A box within the lasso's bounding rectangle may still lie outside the polygon, so Inside is
    // lowered to Intersect. This relies on the order of the `EISect` values.
    return std::min(ISelectionRegion2D::CompareToBoundingBox(selection, state, box), EISect::Intersect);
}

bool LassoRegion::TestEdgeIn(int i0, int i1, const SelectionContext&, NodeState& state, float&) {
    const vec2<float> a = state.SelectionData().Vertex(i0).xy(), b = state.SelectionData().Vertex(i1).xy();
    // Two ends inside are not enough, because an edge may leave a concave lasso and enter it
    // again, as between the arms of a U.
    return PointInLasso(a) && PointInLasso(b) && !Outline{mPointsNDC}.LineSegmentIntersects(a, b);
}

bool LassoRegion::TestEdgeIntersect(const vec4<float>& a, const vec4<float>& b, const SelectionContext&,
                                    NodeState&, float&, float& lambda) {
    if (mPointsNDC.Count() < 2) {
        return false;
    }
    // Where the crossing lies is not worked out, so a hit is reported at the start of the edge.
    // The rectangle test then spares most distant edges the walk along the outline.
    lambda = 0;
    return HitTest::SegmentRectangleOverlap(a.xy(), b.xy(), ClipBox()) &&
           Outline{mPointsNDC}.LineSegmentIntersects(a.xy(), b.xy());
}

bool LassoRegion::TestTriangleIntersect(const vec4<float>& a, const vec4<float>& b, const vec4<float>& c,
                                        const SelectionContext& selection, NodeState& state, float& distance,
                                        vec2<float>& uv) {
    // A hit through a corner keeps these coordinates, whichever corner is inside.
    uv = {0, 0};
    if (PointInLasso(a.xy()) || PointInLasso(b.xy()) || PointInLasso(c.xy())) {
        return true;
    }
    const vec4<float> corners[] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
        if (float lambda = 0;
            TestEdgeIntersect(corners[k], corners[(k + 1) % 3], selection, state, distance, lambda)) {
            uv = OnTriangleEdge(k, lambda);
            return true;
        }
    }
    // With no corner inside and no edge crossed, the lasso can only lie wholly within the triangle
    // or apart from it, so one of its points decides.
    return Outline{mPointsNDC}.StartsInTriangle(a.xy(), b.xy(), c.xy());
}

} // namespace Vyr::Devices
