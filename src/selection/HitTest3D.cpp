// The predicates of HitTest that work in space.

#include "vyr/objects/math/Locale.h"
#include "vyr/selection/HitTest.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace Vyr::Devices {
namespace {

using Point = vec3<float>;
using Triangle = std::array<Point, 3>;

constexpr float kEpsilon = HitTest::EPSILON;
constexpr Point kAxes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// The normal is not made a unit vector. Its length is twice the triangle's area, which scales the
// distances measured with it.
Point NormalOf(const Triangle& t) {
    return Cross(t[1] - t[0], t[2] - t[0]);
}

/// How far a box centred on the origin reaches along an axis, in units of the axis's length.
float ReachAlong(const Point& axis, const Point& halfSize) {
    // The larger of the axis and its negative is the absolute value of each component, which picks
    // the corner farthest along the axis. For the axis (1, -2, 0) and a half size of (3, 1, 5) the
    // reach is 3 + 2 = 5.
    return Dot(Max(axis, -axis), halfSize);
}

/// The scaled distances of a triangle's corners from a plane, or nothing when all lie on one side of it.
std::optional<Point> DistancesAcrossPlane(const Triangle& triangle, const Point& origin,
                                          const Point& normal) {
    Point d;
    for (int corner = 0; corner < 3; ++corner) {
        const float distance = Dot(normal, triangle[corner] - origin);
        // Corners that all but touch the plane are put on it, so that rounding does not give them
        // a side.
        d[corner] = std::abs(distance) < kEpsilon ? 0 : distance;
    }
    // A zero makes a product zero, so a triangle that touches the plane or lies in it is not
    // rejected here.
    if (d.x * d.y > 0 && d.x * d.z > 0) {
        return std::nullopt;
    }
    return d;
}

/// The stretch from a + b / x0 to a + c / x1.
struct Interval {
    // `a` is the coordinate of the pivot corner. Each quotient leads from there to the point where
    // one of the pivot's two edges meets the other triangle's plane.
    float a = 0, b = 0, c = 0, x0 = 0, x1 = 0;

    // `d` holds the corners' distances from the other triangle's plane. The answer is false, and
    // the fields are not set, when all three are zero.
    bool Find(const Triangle& t, int axis, const Point& d) {
        return HitTest::TriangleProjectionIntervals(t[0][axis], t[1][axis], t[2][axis], d.x, d.y, d.z,
                                                    d.x * d.y, d.x * d.z, a, b, c, x0, x1);
    }

    /// Both ends in order, multiplied by the denominators of both intervals so that nothing is divided. The
    /// products are of the thirteenth degree in the coordinates, which is too much for a float's exponent.
    std::pair<double, double> ScaledEnds(const Interval& other) const {
        // Both intervals are multiplied by the same four denominators, so the ends from
        // a.ScaledEnds(b) and b.ScaledEnds(a) can be compared with each other.
        const double otherScale = double(other.x0) * other.x1;
        const double pivot = a * (double(x0) * x1) * otherScale;
        return std::minmax({pivot + double(b) * x1 * otherScale, pivot + double(c) * x0 * otherScale});
    }
};

/// The corners of a box that form its outline, in order, for each place of the eye (Schmalstieg and Tobler,
/// "Fast projected area computation for three-dimensional bounding boxes", 1999).
struct Silhouette {
    // A count of 0 marks a place without an outline. Corners are numbered with a bit an axis: 1
    // for the upper x, 2 for the upper y and 4 for the upper z.
    int count = 0;
    int corners[HitTest::MAX_SILHOUETTE_CORNERS] = {};
};

// The index is the code from PlaceOfEye. One visible face gives its four corners, two or three
// faces give six. Code 21, an eye below the box on all axes, leaves out corner 0, the nearest, and
// corner 7, the farthest. The entries not set here keep a count of 0: code 0, for an eye within
// the box, and codes with both bits of an axis, which cannot arise.
constexpr std::array<Silhouette, 64> kSilhouettes = [] {
    std::array<Silhouette, 64> table;
    table[1] = {4, {0, 4, 6, 2}};
    table[2] = {4, {1, 3, 7, 5}};
    table[4] = {4, {0, 1, 5, 4}};
    table[5] = {6, {0, 1, 5, 4, 6, 2}};
    table[6] = {6, {0, 1, 3, 7, 5, 4}};
    table[8] = {4, {3, 2, 6, 7}};
    table[9] = {6, {0, 4, 6, 7, 3, 2}};
    table[10] = {6, {1, 3, 2, 6, 7, 5}};
    table[16] = {4, {0, 2, 3, 1}};
    table[17] = {6, {0, 4, 6, 2, 3, 1}};
    table[18] = {6, {0, 2, 3, 7, 5, 1}};
    table[20] = {6, {0, 2, 3, 1, 5, 4}};
    table[21] = {6, {1, 5, 4, 6, 2, 3}};
    table[22] = {6, {0, 2, 3, 7, 5, 4}};
    table[24] = {6, {0, 2, 6, 7, 3, 1}};
    table[25] = {6, {0, 4, 6, 7, 3, 1}};
    table[26] = {6, {0, 2, 6, 7, 5, 1}};
    table[32] = {4, {4, 5, 7, 6}};
    table[33] = {6, {0, 4, 5, 7, 6, 2}};
    table[34] = {6, {1, 3, 7, 6, 4, 5}};
    table[36] = {6, {0, 1, 5, 7, 6, 4}};
    table[37] = {6, {0, 1, 5, 7, 6, 2}};
    table[38] = {6, {0, 1, 3, 7, 6, 4}};
    table[40] = {6, {3, 2, 6, 4, 5, 7}};
    table[41] = {6, {0, 4, 5, 7, 3, 2}};
    table[42] = {6, {1, 3, 2, 6, 4, 5}};
    return table;
}();

/// Two bits an axis: whether the eye is below the box, and whether it is above. From infinitely far away
/// the box is a point at the origin.
int PlaceOfEye(const vec4<double>& eye, const Box3& box) {
    const bool atInfinity = eye.w == 0;
    int code = 0;
    for (int axis = 0; axis < 3; ++axis) {
        // An eye with w = 0 is a direction, so only the signs of its components matter. Otherwise
        // it has to be divided by w before it can be compared with the box.
        const double position = atInfinity ? eye[axis] : eye[axis] / eye.w;
        // An eye level with a face does not see it and sets no bit. For a box from 0 to 1 on each
        // axis and an eye at (-3, 0.5, 4), x adds 1, y nothing and z 2 << 4 = 32, which makes 33.
        if (position < (atInfinity ? 0 : box.min[axis])) {
            code |= 1 << 2 * axis;
        } else if (position > (atInfinity ? 0 : box.max[axis])) {
            code |= 2 << 2 * axis;
        }
    }
    return code;
}

} // namespace

// Gives the axis of the largest magnitude, whatever its sign: 1 for (1, -5, 3). Of equal ones the
// lower axis wins.
int HitTest::MaximumComponent(const vec3<float>& v) {
    const int axis = std::abs(v.y) > std::abs(v.x) ? 1 : 0;
    return std::abs(v.z) > std::abs(v[axis]) ? 2 : axis;
}

bool HitTest::DistancePointSegment(const vec3<float>& p, const vec3<float>& a, const vec3<float>& b,
                                   vec3<float>& closest, float& distance, bool root) {
    // The fraction of the way from a to b at which the perpendicular from p meets the line.
    const float t = Dot(p - a, b - a) / LengthSquared(b - a);
    if (!(t >= EPSILON && t - 1 <= EPSILON)) { // Not a number, too, for a segment without length.
        // The outputs are left as they were.
        return false;
    }
    closest = Lerp(a, b, t);
    distance = root ? Length(p - closest) : LengthSquared(p - closest);
    return true;
}

void HitTest::ProjectionPointInPlane(const vec3<float>& p, const vec3<float>& a, const vec3<float>& b,
                                     const vec3<float>& c, vec3<float>& projected, float& distance,
                                     bool root) {
    const Point normal = NormalOf({a, b, c});
    // Dividing by the squared length makes up for a normal that is not a unit vector, so the
    // corners must not lie on one line. For the corners (0, 0, 0), (2, 0, 0), (0, 2, 0) and p =
    // (1, 1, 3) the normal is (0, 0, 4), the factor -12 / 16, and z drops by 3 to 0.
    projected = p + normal * (Dot(a - p, normal) / LengthSquared(normal));
    distance = root ? Length(p - projected) : LengthSquared(p - projected);
}

// Arvo, "A simple method for box-sphere intersection testing", Graphics Gems, 1990.
EISect HitTest::SphereCubeIntersectAABB(const vec3<float>& center, float radius, const SBox3& box) {
    const vec3<double> c(center);
    // Clamping the centre to the box gives the box's nearest point. A sphere that just touches it
    // goes on and is not outside.
    if (LengthSquared(Clamp(c, box.min, box.max) - c) > radius * radius) {
        return EISect::Outside;
    }
    // The corner farthest from the sphere's centre lies on the way to the box's centre and beyond.
    // If it is within the radius, so is the whole box.
    const Point farthest(box[SBox3::FarthestCorner(box.Center() - c)]);
    return LengthSquared(center - farthest) - radius * radius < EPSILON ? EISect::Inside : EISect::Intersect;
}

bool HitTest::RayBoxIntersectAABB(const vec3<float>& origin, const vec3<float>& direction, const Box3& box) {
    float enter = std::numeric_limits<float>::lowest(), exit = std::numeric_limits<float>::max();
    for (int axis = 0; axis < 3; ++axis) {
        // A ray along this slab never enters or leaves it, so it only has to start within.
        // Skipping the rest avoids a division by almost nothing.
        if (std::abs(direction[axis]) < EPSILON) {
            if (origin[axis] < box.min[axis] || origin[axis] > box.max[axis]) {
                return false;
            }
            continue;
        }
        const float first = (box.min[axis] - origin[axis]) / direction[axis];
        const float second = (box.max[axis] - origin[axis]) / direction[axis];
        enter = Max(enter, Min(first, second));
        exit = Min(exit, Max(first, second));
    }
    // A box wholly behind the origin has a negative exit. An origin inside the box has a negative
    // enter and still counts.
    return exit >= enter && exit >= 0;
}

bool HitTest::PointInTriangle(const vec3<float>& p, const vec3<float>& a, const vec3<float>& b,
                              const vec3<float>& c) {
    // Each product is the weight of one corner times the squared normal.
    const Point normal = NormalOf({a, b, c});
    // Scaling the limit by the squared normal turns EPSILON into a least weight, whatever the
    // triangle's size. Points on an edge fail, and so does any point for a triangle without area,
    // where both sides are 0.
    const float limit = EPSILON * LengthSquared(normal);
    return Dot(Cross(p - a, c - a), normal) > limit && Dot(Cross(b - a, p - a), normal) > limit &&
           Dot(Cross(c - b, p - b), normal) > limit;
}

// Moeller and Trumbore, "Fast, minimum storage ray-triangle intersection", 1997.
bool HitTest::SegmentTriangleIntersect(const vec3<float>& p0, const vec3<float>& p1, const vec3<float>& a,
                                       const vec3<float>& b, const vec3<float>& c) {
    const Point direction = p1 - p0, ab = b - a, ac = c - a, offset = p0 - a;
    const Point across = Cross(direction, ac);
    const float determinant = Dot(across, ab);
    const float volume = std::abs(determinant);
    const float u = Sign(determinant) * Dot(offset, across);
    // A segment parallel to the plane and a triangle without area both have no volume. The weights
    // stay multiplied by the volume, so that a miss costs no division.
    if (volume <= EPSILON || u < 0 || u > volume) {
        return false;
    }
    const Point up = Cross(offset, ab);
    const float v = Sign(determinant) * Dot(direction, up);
    if (v < 0 || u + v > volume) {
        return false;
    }
    // The place along the segment, with 0 at p0 and 1 at p1. For p0 = (1, 1, 1), p1 = (1, 1, -1)
    // and the corners (0, 0, 0), (4, 0, 0), (0, 4, 0) the determinant is 32, u and v are 8 and t
    // is 16 / 32.
    const float t = Dot(ac, up) / determinant;
    return t >= 0 && t <= 1;
}

// Moeller, "A fast triangle-triangle intersection test", 1997.
bool HitTest::TriangleTriangleOverlap(const vec3<float>& a0, const vec3<float>& a1, const vec3<float>& a2,
                                      const vec3<float>& b0, const vec3<float>& b1, const vec3<float>& b2) {
    const Triangle a{a0, a1, a2}, b{b0, b1, b2};
    const Point normalA = NormalOf(a);
    // Each triangle is measured against the plane of the other. Most of the work is spared if one
    // lies wholly on one side.
    const std::optional<Point> distancesB = DistancesAcrossPlane(b, a0, normalA);
    if (!distancesB) {
        return false;
    }
    const Point normalB = NormalOf(b);
    const std::optional<Point> distancesA = DistancesAcrossPlane(a, b0, normalB);
    if (!distancesA) {
        return false;
    }

    // Both triangles now reach the line where the planes meet. Coordinates on the axis along which
    // that line runs most keep the order of points on it, so they can stand in for positions on
    // the line.
    const int axis = MaximumComponent(Cross(normalA, normalB));
    Interval onA, onB;
    // Triangles in a common plane have only zero distances, hence no interval, and give false.
    if (!onA.Find(a, axis, *distancesA) || !onB.Find(b, axis, *distancesB)) {
        return false;
    }
    const auto [startA, endA] = onA.ScaledEnds(onB);
    const auto [startB, endB] = onB.ScaledEnds(onA);
    return startA <= endB && startB <= endA;
}

bool HitTest::TriangleProjectionIntervals(float p0, float p1, float p2, float d0, float d1, float d2,
                                          float d0d1, float d0d2, float& a, float& b, float& c, float& x0,
                                          float& x1) {
    // The pivot is the corner that is alone on its side of the plane.
    const auto pivotOn = [&](float p, float d, float firstP, float firstD, float secondP, float secondD) {
        a = p;
        // With p = 0, d = 2, firstP = 4 and firstD = -2 this gives b = 8 and x0 = 4, so the edge
        // meets the plane at 0 + 8 / 4 = 2.
        b = (firstP - p) * d;
        c = (secondP - p) * d;
        x0 = d - firstD;
        x1 = d - secondD;
        return true;
    };
    // Corners 0 and 1 share a side, which leaves corner 2 alone. The cases are ordered so that the
    // chosen pivot never has the same distance as another corner, and x0 and x1 are never zero.
    if (d0d1 > 0) {
        return pivotOn(p2, d2, p0, d0, p1, d1);
    }
    if (d0d2 > 0) {
        return pivotOn(p1, d1, p0, d0, p2, d2);
    }
    if (d1 * d2 > 0 || d0 != 0) {
        return pivotOn(p0, d0, p1, d1, p2, d2);
    }
    if (d1 != 0) {
        return pivotOn(p1, d1, p0, d0, p2, d2);
    }
    // Three zero distances leave no pivot, and the outputs stay unset.
    return d2 != 0 && pivotOn(p2, d2, p0, d0, p1, d1);
}

// Akenine-Moeller, "Fast 3D triangle-box overlap testing", 2001.
bool HitTest::CubeTriangleOverlap(const vec3<float>& halfSize, const vec3<float>& a, const vec3<float>& b,
                                  const vec3<float>& c) {
    const auto separates = [&](const Point& axis) {
        // The box is centred on the origin, so it covers -reach to reach on the axis. An edge
        // parallel to a box axis gives a zero axis, on which nothing separates.
        const auto [low, high] = std::minmax({Dot(axis, a), Dot(axis, b), Dot(axis, c)});
        const float reach = ReachAlong(axis, halfSize);
        return low > reach || high < -reach;
    };
    for (const Point& edge : {b - a, c - b, a - c}) {
        for (const Point& axis : kAxes) {
            if (separates(Cross(edge, axis))) {
                return false;
            }
        }
    }
    const Point normal = Cross(b - a, c - b);
    // The plane's distance from the centre against the box's reach, both scaled by the length of
    // the normal.
    return std::abs(Dot(normal, a)) <= ReachAlong(normal, halfSize);
}

bool HitTest::CubeLineSegmentOverlap(const vec3<float>& halfSize, const vec3<float>& a,
                                     const vec3<float>& b) {
    return std::ranges::none_of(kAxes, [&](const Point& boxAxis) {
        const Point axis = Cross(b - a, boxAxis);
        // The axis is perpendicular to the segment, so both ends project to the same value and one
        // of them is enough.
        return std::abs(Dot(axis, a)) > ReachAlong(axis, halfSize);
    });
}

// `silhouette` needs room for MAX_SILHOUETTE_CORNERS points. `bounds` is extended and not reset,
// so what it holds at the call stays in the result. A null matrix stands for the identity.
bool HitTest::Get2DProjectionOfBox(const Box3& box, const vec4<float>& eye, const ADevMatrix* objectMatrix,
                                   const ALocale* objectLocale, const ALocale* viewLocale,
                                   const ADevMatrix* viewProj, vec2<float>* silhouette, int& count,
                                   _Box2& bounds) {
    const ADevMatrix& toLocale = objectMatrix ? *objectMatrix : ADevMatrix::Identity();
    const vec4<double> localeShift(ALocaleStrategy::TransformPoint({}, viewLocale, objectLocale), 0);
    // The eye is brought to the box instead of the box to the eye, so that PlaceOfEye can compare
    // along the box's own axes. The shift is multiplied by w, so it does not move an eye that is a
    // direction.
    const vec4<double> eyeInModel =
        Inverse(toLocale.ToMat4<double>()) * (vec4<double>(eye) + localeShift * double(eye.w));

    const Silhouette& outline = kSilhouettes[PlaceOfEye(eyeInModel, box)];
    count = outline.count;
    // An eye within the box sees no outline. `count` is then 0, and the points and the bounds are
    // not touched.
    if (count == 0) {
        return false;
    }

    const ADevMatrix toClip =
        toLocale * ALocaleStrategy::CalculateViewTransform(
                       objectLocale, viewProj ? *viewProj : ADevMatrix::Identity(), viewLocale);
    for (int k = 0; k < count; ++k) {
        const vec4<double> corner =
            toClip.TransformProjected(vec4<double>(vec3<double>(box[outline.corners[k]]), 1));
        silhouette[k] = vec2<float>(corner.w < 0 ? -corner.xy() : corner.xy());
        bounds.Extend(silhouette[k]);
    }
    return true;
}

} // namespace Vyr::Devices
