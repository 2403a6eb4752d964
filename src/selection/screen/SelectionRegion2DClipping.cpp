// Projected positions mean something only between the near and far planes, so edges and triangles are cut to
// that range before the shape sees them.

#include "selection/screen/Projection.h"

namespace Vyr::Devices {

namespace {

/// A depth this close to a plane is on it.
constexpr float kOnPlane = 1e-6f;

// A corner kept from the triangle arrives with the out code stored for its vertex. One made by a
// cut has only isNew set, and its code stays None until ClipTriangle works it out, so that code
// must not be read before then.
struct Corner {
    vec4<float> point;
    EClipFlag code = EClipFlag::None;
    bool isNew = false;
};

/// A triangle that up to two planes have cut.
struct ConvexPolygon {
    // Add does not check for room. One plane raises the corner count of a convex outline by at
    // most one, so a triangle cut by two planes ends with at most five corners.
    void Add(const Corner& corner) { corners[count++] = corner; }
    Corner* begin() { return corners.data(); }
    Corner* end() { return corners.data() + count; }

    std::array<Corner, 6> corners;
    int count = 0;
};

/// Where the segment between two points in front of the eye has that depth.
vec4<float> AtDepth(const vec4<float>& from, const vec4<float>& to, float depth) {
    // The two depths must differ, or this divides by zero. From depth -0.5 to 1.5, depth 0 lies at
    // 0.5 / 2 = 0.25 of the way.
    vec4<float> point = Lerp(from, to, (depth - from.z) / (to.z - from.z));
    // Interpolation can round to just off the plane, and the range test that follows would then
    // drop the corner.
    point.z = depth;
    return point;
}

// Sorts the corners from nearest to farthest, which may reverse the winding. Depths 0.5, 0.2 and
// 0.9 come back as b, a, c. The nearest corner thus becomes the one that the fan spreads from.
std::array<Corner, 3> ByDepth(const Corner& a, const Corner& b, const Corner& c) {
    const float za = a.point.z, zb = b.point.z, zc = c.point.z;
    if (za <= zb) {
        return zc >= zb ? std::array{a, b, c} : zc <= za ? std::array{c, a, b} : std::array{a, c, b};
    }
    return zb > zc ? std::array{c, b, a} : zc < za ? std::array{b, c, a} : std::array{b, a, c};
}

/// The triangle or, if it reaches behind the eye, what the near plane leaves of it.
ConvexPolygon InFrontOfEye(const std::array<Corner, 3>& triangle) {
    const auto& [a, b, c] = triangle;
    ConvexPolygon polygon;
    if (!ReachesBehindEye(a.point, b.point, c.point)) {
        for (const Corner& corner : ByDepth(a, b, c)) {
            polygon.Add(corner);
        }
        return polygon;
    }
    const VisiblePart part(a.point, b.point, c.point);
    for (int k = 0; k < part.count; ++k) {
        const VisiblePart::Corner& corner = part.corners[k];
        // The source of an uncut corner is used as an index into the triangle, so the corners must
        // be handed to VisiblePart in the triangle's own order.
        polygon.Add(corner.source == VisiblePart::kCut ? Corner{.point = corner.point, .isNew = true}
                                                       : triangle[corner.source]);
    }
    return polygon;
}

// Walks the outline edge by edge, adding the cuts of each edge in the direction of travel and then
// its end if that is in range. Sorted depths -1, 0.5, 2 give corners at 1, 0, 0, 0.5, 1.
ConvexPolygon WithinDepthRange(ConvexPolygon polygon) {
    for (Corner& corner : polygon) {
        float& z = corner.point.z;
        // Snapping keeps a corner that is a hair off a plane from being replaced by a cut right
        // beside it: -0.0000005 becomes 0, and the corner stays with its stored code.
        z = std::abs(z) <= kOnPlane ? 0 : std::abs(1 - z) <= kOnPlane ? 1 : z;
    }
    ConvexPolygon kept;
    bool startsWithTwoCuts = false;
    for (int k = 0; k < polygon.count; ++k) {
        const vec4<float>& from = polygon.corners[(k > 0 ? k : polygon.count) - 1].point;
        const vec4<float>& to = polygon.corners[k].point;
        for (const float depth : from.z < to.z ? std::array{0.0f, 1.0f} : std::array{1.0f, 0.0f}) {
            // Strict on both sides: an end that lies on the plane is no cut, because the range
            // test below keeps that corner itself. Otherwise it would appear twice.
            if (Min(from.z, to.z) < depth && depth < Max(from.z, to.z)) {
                kept.Add({.point = AtDepth(from, to, depth), .isNew = true});
            }
        }
        // Counted before the corner itself is added, so two entries here can only be two cuts of
        // the closing edge. With sorted corners that edge runs from far to near and its first cut
        // lies on the far plane; rotating by one puts the near cut first.
        startsWithTwoCuts |= k == 0 && kept.count == 2;
        if (to.z >= 0 && to.z <= 1) {
            kept.Add(polygon.corners[k]);
        }
    }
    // The fan spreads from the near plane when there is a choice.
    if (startsWithTwoCuts) {
        std::rotate(kept.begin(), kept.begin() + 1, kept.end());
    }
    return kept;
}

/// Appends the polygon less those triangles of its fan that lie wholly beyond one side of the box.
void AppendUndecidedFan(const ConvexPolygon& polygon, _ArrayList<vec4<float>>& out) {
    const auto& corners = polygon.corners;
    // Two corners remain when only an edge of the triangle touches the range, as with depths 1, 1
    // and 2. A single remaining corner adds nothing.
    if (polygon.count == 2 && (corners[0].code & corners[1].code) == EClipFlag::None) {
        out.Add(corners[0].point);
        out.Add(corners[1].point);
    }
    // Corner 0 is written again only after a gap. Five corners with all triangles kept give the
    // five points 0 1 2 3 4; without the middle triangle they give the six points 0 1 2 0 3 4.
    bool continuesFan = false;
    for (int k = 1; k + 1 < polygon.count; ++k) {
        const bool keeps = (corners[0].code & corners[k].code & corners[k + 1].code) == EClipFlag::None;
        if (keeps && !continuesFan) {
            out.Add(corners[0].point);
            out.Add(corners[k].point);
        }
        if (keeps) {
            out.Add(corners[k + 1].point);
        }
        continuesFan = keeps;
    }
}

} // namespace

bool ISelectionRegion2D::AcceptsNewCorner(const vec4<float>& corner, EClipFlag code) {
    return code == EClipFlag::None && (Rules().boxIsExact || TestVertexIn(corner));
}

// Only corners made by a cut are tested for being inside, and the first one accepted ends the work
// with an empty polygon. NoneInside means that the caller still has to test what polygon holds.
EVertexClip ISelectionRegion2D::ClipTriangle(int i0, int i1, int i2, const SelectionContext&,
                                             NodeState& state, _ArrayList<vec4<float>>& polygon) {
    polygon.Clear();
    const SelectionTempData& data = state.SelectionData();
    const auto stored = [&](int vertex) { return Corner{data.Vertex(vertex), data.OutCode(vertex)}; };

    ConvexPolygon clipped = WithinDepthRange(InFrontOfEye({stored(i0), stored(i1), stored(i2)}));
    for (Corner& corner : clipped) {
        if (corner.isNew) {
            // AppendUndecidedFan compares the codes of all corners, so the new ones must have
            // theirs by the end of this loop.
            corner.code = CodeVertex2D(ClipBox(), corner.point);
            if (AcceptsNewCorner(corner.point, corner.code)) {
                return EVertexClip::Accepted;
            }
        }
    }
    AppendUndecidedFan(clipped, polygon);
    return polygon.IsEmpty() ? EVertexClip::Rejected : EVertexClip::NoneInside;
}

bool ISelectionRegion2D::TestTriangleCrossing(int i0, int i1, int i2, const SelectionContext& selection,
                                              NodeState& state, float& distance, vec2<float>& uv) {
    const SelectionTempData& data = state.SelectionData();
    if (data.ShareASide(i0, i1, i2)) {
        return false;
    }
    if (selection.SelectionType() != ESelectionType::Crossing && TestCornersIn(i0, i1, i2, state, uv)) {
        return true;
    }
    const auto intersects = [&](const vec4<float>& a, const vec4<float>& b, const vec4<float>& c) {
        return TestTriangleIntersect(a, b, c, selection, state, distance, uv);
    };
    if (state.Is2D()) {
        return intersects(data.Vertex(i0), data.Vertex(i1), data.Vertex(i2));
    }

    constexpr int kTwoTriangles = 6;
    _ArrayList<vec4<float>> part(kTwoTriangles);
    if (const EVertexClip clip = ClipTriangle(i0, i1, i2, selection, state, part);
        clip != EVertexClip::NoneInside) {
        return clip == EVertexClip::Accepted;
    }
    // Six points can only be two separate triangles, since an unbroken fan has at most five. Read
    // as one fan, they would bring back the triangle that was dropped.
    if (part.Count() == kTwoTriangles) {
        return intersects(part[0], part[1], part[2]) || intersects(part[3], part[4], part[5]);
    }
    // Two points, an edge left on a plane, form no triangle here and end in false.
    for (int k = 1; k + 1 < part.Count(); ++k) {
        if (intersects(part[0], part[k], part[k + 1])) {
            return true;
        }
    }
    return false;
}

bool ISelectionRegion2D::TestEdgeCrossing(int i0, int i1, const SelectionContext& selection, NodeState& state,
                                          float& distance, float& lambda) {
    const SelectionTempData& data = state.SelectionData();
    if (data.ShareASide(i0, i1)) {
        return false;
    }
    Corner first{data.Vertex(i0), data.OutCode(i0)}, second{data.Vertex(i1), data.OutCode(i1)};
    const bool recedes = first.point.z <= second.point.z;
    // References into the two copies: the cuts can work from near to far, while the final test
    // still gets the ends in the caller's order.
    Corner& nearEnd = recedes ? first : second;
    Corner& farEnd = recedes ? second : first;
    // Replaces the end and its code even when the answer is no, so the steps after it work on the
    // shortened edge.
    const auto movesInside = [&](Corner& end, const vec4<float>& point) {
        end = {point, CodeVertex2D(ClipBox(), point)};
        return AcceptsNewCorner(end.point, end.code);
    };

    const bool reachesBehind = ReachesBehindEye(nearEnd.point, farEnd.point);
    // An edge of almost constant depth skips the cuts, as AtDepth would divide by next to nothing.
    if (reachesBehind || farEnd.point.z - nearEnd.point.z > kOnPlane) {
        EVertexState nearState = EVertexState::None;
        if (nearEnd.point.z < 0) {
            if (movesInside(nearEnd, reachesBehind ? CutAtNearPlane(nearEnd.point, farEnd.point).point
                                                   : AtDepth(nearEnd.point, farEnd.point, 0))) {
                lambda = GetIntersectionPoint(i0, i1, EVertexState::Inside, EVertexState::None, state);
                return true;
            }
            // Here a code of None means that the cut lies in the box but was refused by the
            // shape's own test.
            nearState = nearEnd.code == EClipFlag::None ? EVertexState::Outside : EVertexState::None;
        }
        // Must follow the near cut: an end behind the eye is no use for interpolation until it has
        // been replaced.
        if (farEnd.point.z > 1 && movesInside(farEnd, AtDepth(nearEnd.point, farEnd.point, 1))) {
            lambda = GetIntersectionPoint(i0, i1, nearState, EVertexState::Inside, state);
            return true;
        }
    }
    // The cuts have changed the codes, so ends that shared no side at first may share one now.
    return (first.code & second.code) == EClipFlag::None &&
           TestEdgeIntersect(first.point, second.point, selection, state, distance, lambda);
}

} // namespace Vyr::Devices
