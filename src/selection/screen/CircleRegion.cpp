/*
 * Selects by a disc on the screen, given in pixels. `Update` derives the enclosing square in
 * pixels and in NDC, and bounding boxes meet that square before the circle itself. Vertices arrive
 * in NDC and are converted to pixels for each exact test, because the disc would be an ellipse in
 * the NDC of a window that is not square. While there is no window size, coordinates stay
 * unconverted.
 */
#include "vyr/selection/CircleRegion.h"

#include "vyr/selection/HitTest.h"

namespace Vyr::Devices {

// A negative or NaN radius is ignored and the old one kept. The boxes follow only at the next
// `Update`.
void CircleRegion::Radius(float radius) {
    if (radius >= 0) {
        mRadius = radius;
    }
}

void CircleRegion::Center(vec2<float> center) {
    mCenter = center;
    mCenterNDC = ConvertToNDC(center);
}

void CircleRegion::Update() {
    mBoundingBox.Clear();
    mBoundingBoxNDC.Clear();
    // The corners are converted one by one and fed to `Extend`, which sorts out the minimum and
    // maximum again after the y axis has flipped.
    for (const vec2<float>& corner : {mCenter - mRadius, mCenter + mRadius}) {
        mBoundingBox.Extend(vec3<float>(corner, 0));
        mBoundingBoxNDC.Extend(vec3<float>(ConvertToNDC(corner), 0));
    }
    mCenterNDC = ConvertToNDC(mCenter);
}

void CircleRegion::NDCToScreenSpace(vec2<float>& point) const {
    if (HasWindowSize()) {
        point = ConvertFromNDC(point);
    }
}

void CircleRegion::NDCToScreenSpace(_Box2& box) const {
    if (HasWindowSize()) {
        // NDC y grows upwards and pixel y downwards, so max.y supplies the smaller pixel y and
        // min.y the larger.
        box = {ConvertFromNDC({box.min.x, box.max.y}), ConvertFromNDC({box.max.x, box.min.y})};
    }
}

vec2<float> CircleRegion::InPixels(const vec4<float>& vertex) const {
    vec2<float> point = vertex.xy();
    NDCToScreenSpace(point);
    return point;
}

EISect CircleRegion::CompareToBoundingBox(const SelectionContext& selection, NodeState& state,
                                          const SBox3& box) {
    const EISect toSquare = ISelectionRegion2D::CompareToBoundingBox(selection, state, box);
    // A box that leaves the depth range has no rectangle on the screen to go by.
    if (toSquare == EISect::Outside || !state.Is2D()) {
        return toSquare;
    }
    _Box2 onScreen = ProjectBox(box);
    NDCToScreenSpace(onScreen);
    return HitTest::CircleRectangleIntersectAABB(mCenter, mRadius, onScreen);
}

bool CircleRegion::TestVertexIn(const vec4<float>& vertex) {
    // Compares squares and so needs no root. With radius 5, an offset of (3, 4) gives 25 - 25 = 0,
    // and `EPSILON` lets such a point on the rim count.
    return LengthSquared(InPixels(vertex) - mCenter) - mRadius * mRadius < HitTest::EPSILON;
}

bool CircleRegion::TestEdgeIntersect(const vec4<float>& a, const vec4<float>& b, const SelectionContext&,
                                     NodeState&, float&, float&) {
    return HitTest::CircleSegmentIntersect(mCenter, mRadius, InPixels(a), InPixels(b));
}

bool CircleRegion::TestTriangleIntersect(const vec4<float>& a, const vec4<float>& b, const vec4<float>& c,
                                         const SelectionContext&, NodeState&, float&, vec2<float>&) {
    const vec2<float> p = InPixels(a), q = InPixels(b), r = InPixels(c);
    const auto crosses = [&](const vec2<float>& from, const vec2<float>& to) {
        return HitTest::CircleSegmentIntersect(mCenter, mRadius, from, to);
    };
    // The first test catches a disc that lies wholly within the triangle and touches none of its
    // edges.
    return HitTest::PointInTriangle(mCenter, p, q, r) || crosses(p, q) || crosses(q, r) || crosses(r, p);
}

} // namespace Vyr::Devices
