/*
 * Tests boxes, edges, triangles and vertices against a ball that can be moved and scaled evenly.
 * The setters rebuild the world matrix through PlaceAt, and the scale and translation are read
 * back from that matrix when needed. Geometry is compared with center and radius in the ball's own
 * space, while boxes arrive in world space and are converted first.
 */
#include "vyr/selection/SphereRegion.h"

#include "vyr/objects/math/Locale.h"
#include "vyr/selection/HitTest.h"

namespace Vyr::Devices {

void SphereRegion::Radius(float radius) {
    if (radius >= 0) {
        mRadius = radius;
    }
}

void SphereRegion::Scale(float scale) {
    // CompareToBoundingBox divides by the scale, so zero must not get in, and a negative one would
    // swap the ends of the box.
    if (scale > 0) {
        PlaceAt(scale, WorldMatrix()->Row(3).xyz(), WorldLocale());
    }
}

void SphereRegion::Translation(const vec3<float>& translation) {
    // Keeps the scale but drops any locale set before.
    PlaceAt(WorldMatrix()->M11, translation, nullptr);
}

void SphereRegion::Translation(const vec3<double>& translation, ALocaleStrategy* strategy) {
    ALocale* const locale = strategy ? strategy->LocaleForPoint(translation) : nullptr;
    // The point is converted to the locale in double precision and only then narrowed to float,
    // which preserves digits when the coordinates are large.
    PlaceAt(WorldMatrix()->M11, vec3<float>(ALocaleStrategy::TransformPoint(translation, nullptr, locale)),
            locale);
}

// The scale is the same on all three axes, which is why M11 alone is enough to read it back.
void SphereRegion::PlaceAt(float scale, const vec3<float>& translation, ALocale* locale) {
    Place(
        new SharedMatrix(mat4<float>({scale, 0, 0, 0}, {0, scale, 0, 0}, {0, 0, scale, 0}, {translation, 1})),
        locale);
}

void SphereRegion::Update() {
    mBoundingBox.Clear();
    mBoundingBox.Extend(mCenter - mRadius);
    mBoundingBox.Extend(mCenter + mRadius);
}

EISect SphereRegion::CompareToBoundingBox(const SelectionContext&, NodeState&, const SBox3& box) {
    if (box.IsEmpty()) {
        return EISect::Outside;
    }
    // In the ball's own space, so that boxes get the same tolerance as vertices whatever the scale.
    const vec3<double> translation(WorldMatrix()->Row(3).xyz());
    const double scale = WorldMatrix()->M11;
    // With translation 6 and scale 2, a box from 8 to 12 becomes 1 to 3.
    return HitTest::SphereCubeIntersectAABB(
        mCenter, mRadius, {(box.min - translation) / scale, (box.max - translation) / scale});
}

bool SphereRegion::IsWithinRadius(float distanceSquared) const {
    // Compares squares and so needs no root; the tolerance applies to the squared distance as
    // well.
    return distanceSquared - mRadius * mRadius < HitTest::EPSILON;
}

bool SphereRegion::TestVertexIn(const vec4<float>& vertex) {
    return IsWithinRadius(LengthSquared(vertex.xyz() - mCenter));
}

// An edge that comes nearest to the centre at one of its ends is left to the vertex test.
bool SphereRegion::TestEdgeIntersect(const vec4<float>& a, const vec4<float>& b, const SelectionContext&,
                                     NodeState&, float&, float&) {
    vec3<float> foot;
    float distanceSquared = 0;
    return HitTest::DistancePointSegment(mCenter, a.xyz(), b.xyz(), foot, distanceSquared, false) &&
           IsWithinRadius(distanceSquared);
}

bool SphereRegion::TestTriangleIntersect(const vec4<float>& a, const vec4<float>& b, const vec4<float>& c,
                                         const SelectionContext& selection, NodeState& state, float& distance,
                                         vec2<float>&) {
    vec3<float> foot;
    float distanceSquared = 0;
    HitTest::ProjectionPointInPlane(mCenter, a.xyz(), b.xyz(), c.xyz(), foot, distanceSquared, false);
    // A triangle without area has no plane to miss by, and goes on to its edges.
    if (distanceSquared - mRadius * mRadius > HitTest::EPSILON) {
        return false;
    }
    float lambda = NO_LAMBDA;
    // If the foot of the perpendicular falls outside the triangle, only its rim can still be in
    // reach. A triangle touched just at a corner is not reported here, because the edge test
    // leaves out the ends.
    return HitTest::PointInTriangle(foot, a.xyz(), b.xyz(), c.xyz()) ||
           TestEdgeIntersect(a, b, selection, state, distance, lambda) ||
           TestEdgeIntersect(a, c, selection, state, distance, lambda) ||
           TestEdgeIntersect(b, c, selection, state, distance, lambda);
}

} // namespace Vyr::Devices
