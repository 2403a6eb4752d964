/*
 * Tests edges and triangles against an axis-aligned box spanned by two corners. Update turns the
 * corners into the bounding box, which the overlap tests then read, so it has to run after a
 * corner changes.
 */
#include "vyr/selection/CubeRegion.h"

#include "vyr/selection/HitTest.h"

namespace Vyr::Devices {

const WalkRules& CubeRegion::Rules() const {
    static constexpr WalkRules kRules{
        .boxIsExact = true,
        .collectsCrossingLines = false,
        .faceListLimitsLines = false,
        .tracksLines = true,
        .countsUnrecordedVertices = true,
        .containedLineFacet = WalkRules::EContainedLineFacet::RecordedAsFacet,
    };
    return kRules;
}

void CubeRegion::Update() {
    // Extending an empty box by both corners puts them in order on each axis: 3 and 1 give the
    // range 1 to 3.
    mBoundingBox.Clear();
    mBoundingBox.Extend(mMin);
    mBoundingBox.Extend(mMax);
}

bool CubeRegion::TestVertexIn(const vec4<float>&) {
    return false;
}

bool CubeRegion::TestTriangleIntersect(const vec4<float>& a, const vec4<float>& b, const vec4<float>& c,
                                       const SelectionContext&, NodeState&, float&, vec2<float>&) {
    // The overlap test works around the origin with half sizes. For a box from 2 to 6 the center
    // is 4, the half size 2, and a corner at 5 becomes 1.
    const vec3<float> center = mBoundingBox.Center();
    return HitTest::CubeTriangleOverlap(mBoundingBox.max - center, a.xyz() - center, b.xyz() - center,
                                        c.xyz() - center);
}

bool CubeRegion::TestEdgeIntersect(const vec4<float>& a, const vec4<float>& b, const SelectionContext&,
                                   NodeState&, float&, float&) {
    const vec3<float> center = mBoundingBox.Center();
    return HitTest::CubeLineSegmentOverlap(mBoundingBox.max - center, a.xyz() - center, b.xyz() - center);
}

} // namespace Vyr::Devices
