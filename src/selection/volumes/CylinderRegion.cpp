/*
 * Tests vertices, edges and triangles against a cylinder around the z axis, centered on the
 * origin. Edges are cut to the height between the caps and then compared with a circle; triangles
 * try their three edges first and look at their inner area only if those miss. The tests answer
 * yes or no and leave the distance as it was.
 */
#include "vyr/selection/CylinderRegion.h"

#include "vyr/selection/HitTest.h"

namespace Vyr::Devices {

void CylinderRegion::Radius(float radius) {
    // A negative or NaN radius is ignored and the old one stays.
    if (radius >= 0) {
        mRadius = radius;
    }
}

void CylinderRegion::Height(float height) {
    if (height >= 0) {
        mHeight = height;
    }
}

void CylinderRegion::Update() {
    const vec3<float> corner(mRadius, mRadius, HalfHeight());
    mBoundingBox.Clear();
    mBoundingBox.Extend(-corner);
    mBoundingBox.Extend(corner);
}

EISect CylinderRegion::CompareToBoundingBox(const SelectionContext&, NodeState&, const SBox3& box) {
    return CompareToBoxAroundShape(box);
}

bool CylinderRegion::TestVertexIn(const vec4<float>& vertex) {
    return std::abs(vertex.z) < HalfHeight() + HitTest::EPSILON &&
           LengthSquared(vertex.xy()) - mRadius * mRadius < HitTest::EPSILON;
}

bool CylinderRegion::TestEdgeIntersect(const vec4<float>& a, const vec4<float>& b, const SelectionContext&,
                                       NodeState&, float&, float&) {
    const vec4<float>& low = a.z < b.z ? a : b;
    const vec4<float>& high = a.z < b.z ? b : a;
    const float top = HalfHeight();
    if (high.z < -top || low.z > top) {
        return false;
    }

    // What lies between the caps, seen along the axis.
    const float rise = high.z - low.z;
    // Divides by the rise, so it is used only where the rise exceeds the tolerance. From z -3 to 1
    // with the lower cap at -1, the cut lies at 2 / 4 = 0.5.
    const auto atHeight = [&](float z) { return Lerp(low.xy(), high.xy(), (z - low.z) / rise); };
    const vec2<float> start = rise > HitTest::EPSILON && low.z < -top ? atHeight(-top) : low.xy();
    const vec2<float> end = rise > HitTest::EPSILON && high.z > top ? atHeight(top) : high.xy();
    // The end nearer to the axis settles most hits, including a segment that lies wholly within
    // the circle.
    return Min(LengthSquared(start), LengthSquared(end)) <= mRadius * mRadius ||
           HitTest::CircleSegmentIntersect({}, mRadius, start, end);
}

bool CylinderRegion::TestTriangleIntersect(const vec4<float>& a, const vec4<float>& b, const vec4<float>& c,
                                           const SelectionContext& selection, NodeState& state,
                                           float& distance, vec2<float>&) {
    float lambda = NO_LAMBDA;
    if (TestEdgeIntersect(a, b, selection, state, distance, lambda) ||
        TestEdgeIntersect(b, c, selection, state, distance, lambda) ||
        TestEdgeIntersect(c, a, selection, state, distance, lambda)) {
        return true;
    }

    // With no edge in the way, the triangle holds either all of its plane's cut through the cylinder or none
    // of it. One point of that cut settles which: on the axis, or between the two extremes along the normal.
    const vec3<float> normal = Cross(b.xyz() - a.xyz(), c.xyz() - a.xyz());
    // A normal this close to the axis has no usable direction in x and y for the Normalize below.
    if (LengthSquared(normal.xy()) <= HitTest::EPSILON) {
        return HitTest::PointInTriangle_crossings({}, a.xy(), b.xy(), c.xy());
    }
    // The rim point farthest along the normal; its mirror image is the farthest the other way.
    // Radius 2, half height 5 and normal (3, 0, 4) give (2, 0, 5) and (-2, 0, -5).
    const vec3<float> extreme(Normalize(normal.xy()) * mRadius, normal.z >= 0 ? HalfHeight() : -HalfHeight());
    return HitTest::SegmentTriangleIntersect(extreme, -extreme, a.xyz(), b.xyz(), c.xyz());
}

} // namespace Vyr::Devices
