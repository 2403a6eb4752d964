// The predicates of HitTest that work in the plane.

#include "vyr/selection/HitTest.h"

#include <optional>
#include <utility>

namespace Vyr::Devices {
namespace {

using Point = vec2<float>;

// The tolerance is absolute and not scaled to the input: it is compared with lengths, doubled
// areas and squared distances alike.
constexpr float kEpsilon = HitTest::EPSILON;

/// Twice the signed area of the triangle that two vectors span.
float Cross2D(const Point& a, const Point& b) {
    return a.x * b.y - a.y * b.x;
}

/// The direction from a to b, turned a quarter.
Point NormalOf(const Point& a, const Point& b) {
    // With y pointing up, the result points to the right of the way from a to b and is as long as
    // the edge: from (0, 0) to (3, 0) it is (0, -3). Dot products with it are distances from the
    // line times the edge's length.
    return {b.y - a.y, a.x - b.x};
}

_Box2 BoundsOf(const Point& a, const Point& b) {
    return {Min(a, b), Max(a, b)};
}

// An end exactly at the point's height counts as above it. So a level edge never straddles, and an
// outline that passes through that height at a corner is counted there once, not twice.
bool StraddlesHeight(const Point& p, const Point& from, const Point& to) {
    return (from.y >= p.y) != (to.y >= p.y);
}

/// Whether an edge that straddles the point's height crosses the ray from the point along +x.
bool PassesOnTheRight(const Point& p, const Point& from, const Point& to) {
    // The sign of the dot product tells the side but turns with the edge's direction, so it is
    // compared with that direction. For p = (0, 0) and an edge from (2, 1) down to (2, -1) it is 4
    // and `from` is above; for the same edge upwards it is -4 and `from` is below. Both pass.
    return (Dot(p - from, NormalOf(from, to)) >= 0) == (from.y >= p.y);
}

// Tells whether value / bound lies from 0 to 1 without dividing, for a bound of either sign. A
// bound of 0 admits only 0.
bool LiesBetweenZeroAnd(float value, float bound) {
    return bound > 0 ? value >= 0 && value <= bound : value <= 0 && value >= bound;
}

/// The weights of b and c at `p`, if it is in the triangle. `slack` widens the edge opposite a.
std::optional<Point> Barycentric(const Point& p, const Point& a, const Point& b, const Point& c,
                                 float slack) {
    const Point ab = b - a, ac = c - a, ap = p - a;
    const float signedArea = Cross2D(ab, ac);
    const float area = std::abs(signedArea);
    // The sign of the whole area makes the parts positive for either winding. With a = (0, 0), b =
    // (4, 0), c = (0, 4) and p = (1, 1) the whole is 16 and u and v are 4 each, so b and c weigh
    // 0.25 and a is left with 0.5.
    const float u = Sign(signedArea) * Cross2D(ap, ac);
    const float v = Sign(signedArea) * Cross2D(ab, ap);
    // A triangle without area must fail here, before the division. `slack` is in units of the
    // doubled area, not of distance.
    if (area > kEpsilon && u >= 0 && u <= area && v >= 0 && u + v - area <= slack) {
        return Point(u, v) / area;
    }
    return std::nullopt;
}

/// Narrows [enter, exit] to where the line start + t * delta lies between `low` and `high`. A line that does
/// not move along the axis must start there, give or take `slack`.
bool ClipToSlab(float start, float delta, float low, float high, float slack, float& enter, float& exit) {
    // Such an axis only admits or rejects the line and leaves enter and exit as they are, since
    // dividing by so small a step would give useless values.
    if (std::abs(delta) < kEpsilon) {
        return low - start <= slack && start - high <= slack;
    }
    float first = (low - start) / delta, second = (high - start) / delta;
    // A line that runs towards smaller coordinates meets `high` first.
    HitTest::MinMax(first, second);
    enter = Max(enter, first);
    exit = Min(exit, second);
    // The range must reach into 0 to 1, where the segment is, but it is not cut down to that. Both
    // ends may have changed even when the answer is false.
    return enter - exit <= kEpsilon && exit >= 0 && enter <= 1;
}

} // namespace

// At most one flag is set for each axis, and none for a point in the box or within EPSILON of it.
EClipFlag HitTest::CodeVertex(const _Box2& box, const vec2<float>& p) {
    EClipFlag code{};
    if (box.min.x - p.x > EPSILON) {
        code |= EClipFlag::Left;
    } else if (p.x - box.max.x > EPSILON) {
        code |= EClipFlag::Right;
    }
    if (box.min.y - p.y > EPSILON) {
        code |= EClipFlag::Bottom;
    } else if (p.y - box.max.y > EPSILON) {
        code |= EClipFlag::Top;
    }
    return code;
}

void HitTest::MinMax(float& a, float& b) {
    if (a > b) {
        std::swap(a, b);
    }
}

bool HitTest::PointInPolygon(const vec2<float>& p, const vec2<float>* polygon, int count) {
    // No more than two edges of a convex polygon straddle any height.
    bool inside = false;
    // Edges count here whether or not they pass on the right, so that the loop can stop at the
    // second. The polygon must be convex, because on another outline later crossings would be
    // ignored.
    int straddling = 0;
    // Starting from the last corner brings in the closing edge. With a count of 0 the body never
    // runs and the answer is false.
    for (int from = count - 1, to = 0; to < count && straddling < 2; from = to++) {
        if (StraddlesHeight(p, polygon[from], polygon[to])) {
            inside ^= PassesOnTheRight(p, polygon[from], polygon[to]);
            ++straddling;
        }
    }
    return inside;
}

// The corners suffice because a convex polygon that holds them also holds what lies between them.
bool HitTest::BoxInPolygon(const _Box2& box, const vec2<float>* polygon, int count) {
    for (int corner = 0; corner < 4; ++corner) {
        if (!PointInPolygon(box[corner], polygon, count)) {
            return false;
        }
    }
    return true;
}

// The first segment comes as its bounds, its start `p` and the NormalOf its ends, so that a caller
// with many second segments prepares these once.
bool HitTest::SegmentSegmentOverlap(const _Box2& segmentBox, const vec2<float>& p, const vec2<float>& normal,
                                    const vec2<float>& q0, const vec2<float>& q1) {
    const _Box2 otherBox = BoundsOf(q0, q1);
    const Point gap = Max(segmentBox.min - otherBox.max, otherBox.min - segmentBox.max);
    if (q0 == q1 || gap.x > EPSILON || gap.y > EPSILON) {
        return false;
    }
    const Point direction = q1 - q0, offset = p - q0;
    const float denominator = Dot(normal, direction);
    const float alongFirst = Cross2D(offset, direction);
    if (std::abs(denominator) < EPSILON) {
        // Parallel segments meet if they lie on one line, because their bounds are already known
        // to meet.
        return std::abs(alongFirst) < EPSILON;
    }
    // Over the same denominator these are the places of the crossing on the second and on the
    // first segment. For (0, 0) to (4, 4) and (0, 4) to (4, 0) both are 16 of 32, the middle.
    return LiesBetweenZeroAnd(Dot(normal, offset), denominator) &&
           LiesBetweenZeroAnd(alongFirst, denominator);
}

// Only the outline is tested, so a segment that lies inside without touching an edge gives false.
// The overload with a box adds the test of the ends.
bool HitTest::SegmentPolygonOverlap(const vec2<float>& a, const vec2<float>& b, const vec2<float>* polygon,
                                    int count) {
    const _Box2 bounds = BoundsOf(a, b);
    const Point normal = NormalOf(a, b);
    for (int from = count - 1, to = 0; to < count; from = to++) {
        if (SegmentSegmentOverlap(bounds, a, normal, polygon[from], polygon[to])) {
            return true;
        }
    }
    return false;
}

// The box must enclose the polygon: ends beyond the same side of it then rule out a contact, and
// an end outside it needs no test against the polygon.
bool HitTest::SegmentPolygonOverlap(const vec2<float>& a, const vec2<float>& b, const vec2<float>* polygon,
                                    int count, const _Box2& box) {
    const EClipFlag codeA = CodeVertex(box, a), codeB = CodeVertex(box, b);
    if (HasAny(codeA, codeB)) {
        return false;
    }
    return (codeA == EClipFlag{} && PointInPolygon(a, polygon, count)) ||
           (codeB == EClipFlag{} && PointInPolygon(b, polygon, count)) ||
           SegmentPolygonOverlap(a, b, polygon, count);
}

// The results are fractions of the way from a to b and may lie outside 0 to 1: a = (1, 1), b = (5,
// 1) and a box from (0, 0) to (2, 2) give -0.25 and 0.25. They mean something only if the answer
// is true.
bool HitTest::SegmentRectangleIntersection(vec2<float> a, vec2<float> b, const _Box2& box, float& tEnter,
                                           float& tExit) {
    tEnter = -INFINITE_VALUE;
    tExit = INFINITE_VALUE;
    return ClipToSlab(a.x, b.x - a.x, box.min.x, box.max.x, 0, tEnter, tExit) &&
           ClipToSlab(a.y, b.y - a.y, box.min.y, box.max.y, EPSILON, tEnter, tExit);
}

bool HitTest::SegmentRectangleOverlap(const vec2<float>& a, const vec2<float>& b, const _Box2& box) {
    const _Box2 bounds = BoundsOf(a, b);
    // Bounds that merely touch do not count as overlapping.
    if (box.min.x >= bounds.max.x || bounds.min.x >= box.max.x || box.min.y >= bounds.max.y ||
        bounds.min.y >= box.max.y) {
        return false;
    }
    const Point normal = NormalOf(a, b);
    // Bit 0 of a corner's number chooses x and bit 1 chooses y, so 3 - farthest is the opposite
    // corner. The line cuts the box if these two are not on the same side of it.
    const int farthest = (normal.x >= 0 ? 1 : 0) + (normal.y >= 0 ? 2 : 0);
    return Dot(box[farthest] - a, normal) >= 0 && Dot(box[3 - farthest] - a, normal) <= 0;
}

bool HitTest::SegmentRectangleOverlap(const vec2<float>& halfSize, const vec2<float>& a,
                                      const vec2<float>& b) {
    const Point normal = NormalOf(a, b);
    // The box is centred on the origin. Both sides of the comparison carry the length of the
    // normal, so it need not be a unit vector.
    return BoundsOf(a, b).Intersects(_Box2(-halfSize, halfSize)) &&
           std::abs(Dot(normal, a)) <= std::abs(normal.x) * halfSize.x + std::abs(normal.y) * halfSize.y;
}

bool HitTest::TriangleRectangleOverlap(const vec2<float>& a, const vec2<float>& b, const vec2<float>& c,
                                       const _Box2& box) {
    // When no edge enters the rectangle, it lies wholly inside or wholly outside the triangle, and
    // its centre decides which.
    return PointInTriangle(box.Center(), a, b, c) || SegmentRectangleOverlap(a, b, box) ||
           SegmentRectangleOverlap(b, c, box) || SegmentRectangleOverlap(c, a, box);
}

bool HitTest::TriangleRectangleOverlap(const vec2<float>& halfSize, const vec2<float>& a,
                                       const vec2<float>& b, const vec2<float>& c) {
    return PointInTriangle(Point(), a, b, c) || SegmentRectangleOverlap(halfSize, a, b) ||
           SegmentRectangleOverlap(halfSize, b, c) || SegmentRectangleOverlap(halfSize, c, a);
}

bool HitTest::PointInTriangle(vec2<float> p, vec2<float> a, vec2<float> b, vec2<float> c) {
    const auto isRightOf = [&p](const Point& from, const Point& to) {
        return Dot(p - from, NormalOf(from, to)) > 0;
    };
    const bool side = isRightOf(b, c);
    // Asking for equal sides accepts either winding. A point on the line of a flat triangle is to
    // the right of no edge and would pass without the last test.
    return isRightOf(a, b) == side && isRightOf(c, a) == side && Cross2D(b - a, c - a) != 0;
}

bool HitTest::PointInTriangle(vec2<float> p, const vec2<float>& a, const vec2<float>& b, const vec2<float>& c,
                              float& u, float& v) {
    // On a miss u and v keep their old values.
    const std::optional<Point> weights = Barycentric(p, a, b, c, EPSILON);
    if (weights) {
        u = weights->x;
        v = weights->y;
    }
    return weights.has_value();
}

bool HitTest::PointInTriangle_crossings(vec2<float> p, vec2<float> a, vec2<float> b, vec2<float> c) {
    const auto crosses = [&p](const Point& from, const Point& to) {
        return StraddlesHeight(p, from, to) && PassesOnTheRight(p, from, to);
    };
    return crosses(a, b) ^ crosses(b, c) ^ crosses(c, a);
}

bool HitTest::RayTriangleIntersect(vec2<float> p, const vec4<float>& a, const vec4<float>& b,
                                   const vec4<float>& c, float& depth, float& wa, float& wb) {
    wa = wb = 0;
    const std::optional<Point> weights = Barycentric(p, a.xy(), b.xy(), c.xy(), 0);
    if (!weights) {
        return false;
    }
    const float z = a.z + weights->x * (b.z - a.z) + weights->y * (c.z - a.z);
    // `depth` is the nearest hit so far, so a triangle at the same depth does not replace it. The
    // negated form also turns away a z that is not a number.
    if (!(z < depth)) {
        return false;
    }
    depth = z;
    wa = 1 - weights->x - weights->y;
    wb = weights->x;
    return true;
}

bool HitTest::RayTriangleIntersect(vec2<float> p, const vec4<float>& a, const vec4<float>& b,
                                   const vec4<float>& c, float& depth) {
    float wa = 0, wb = 0;
    return RayTriangleIntersect(p, a, b, c, depth, wa, wb);
}

float HitTest::DistanceToLine(const vec2<float>& p, const vec2<float>& a, const vec2<float>& b) {
    const Point direction = Normalize(b - a);
    const float along = Dot(p - a, direction);
    // Beyond an end the distance is to that end: for a = (0, 0), b = (4, 0) and p = (7, 4),
    // `along` is 7, more than 4, and the result is 5.
    const Point closest = along < 0 ? a : along > Length(b - a) ? b : a + direction * along;
    return Length(p - closest);
}

float HitTest::DistanceToTriangleCenter(const vec2<float>& p, const vec2<float>& a, const vec2<float>& b,
                                        const vec2<float>& c) {
    return Length(p - (a + b + c) / 3.0f);
}

bool HitTest::DistancePointSegment(vec2<float> p, vec2<float> a, vec2<float> b, vec2<float>& closest,
                                   float& distance, bool root) {
    vec3<float> foot;
    // This fails when the foot of the perpendicular falls beyond the segment, and then both
    // outputs stay untouched.
    if (!DistancePointSegment({p, 0}, {a, 0}, {b, 0}, foot, distance, root)) {
        return false;
    }
    closest = foot.xy();
    return true;
}

bool HitTest::CircleSegmentIntersect(vec2<float> center, float radius, const vec2<float>& a,
                                     const vec2<float>& b) {
    Point foot;
    float distanceSquared = 0;
    return DistancePointSegment(center, a, b, foot, distanceSquared, false) &&
           distanceSquared - radius * radius < EPSILON;
}

EISect HitTest::CircleRectangleIntersectAABB(vec2<float> center, float radius, const _Box2& box) {
    if (LengthSquared(Clamp(center, box.min, box.max) - center) > radius * radius) {
        return EISect::Outside;
    }
    // On each axis the larger of the two differences leads to the farther side. If even that
    // corner is within the radius, the whole box is.
    const Point toFarthestCorner = Max(center - box.min, box.max - center);
    return LengthSquared(toFarthestCorner) - radius * radius < EPSILON ? EISect::Inside : EISect::Intersect;
}

} // namespace Vyr::Devices
