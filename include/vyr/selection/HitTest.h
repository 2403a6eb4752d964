#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/math/Box.h"
#include "vyr/selection/SelectionTypes.h"

namespace Vyr::Devices {

/// The geometric predicates that the selection regions share. All are pure functions of points that are
/// already in the space of the test.
///
/// Unless a test says otherwise its tolerance is `EPSILON`, taken as an absolute value even where it is
/// compared with a product of lengths: triangles with edges below about a thousandth count as degenerate.
class VYR_DEVICES_API HitTest {
public:
    static constexpr float EPSILON = 1e-6f;
    static constexpr float INFINITE_VALUE = 1e30f;
    /// The most corners that the outline of a box can have.
    static constexpr int MAX_SILHOUETTE_CORNERS = 6;

    /// The sides of the box beyond which the point lies by more than the tolerance.
    static EClipFlag CodeVertex(const _Box2& box, const vec2<float>& p);
    /// The axis of the largest magnitude; the lower one on a tie.
    static int MaximumComponent(const vec3<float>& v);
    /// Puts the smaller value in `a`.
    static void MinMax(float& a, float& b);

    /// @name Convex polygons
    /// A polygon is closed from its last point back to its first, and may wind either way.
    /// @{
    static bool PointInPolygon(const vec2<float>& p, const vec2<float>* polygon, int count);
    static bool BoxInPolygon(const _Box2& box, const vec2<float>* polygon, int count);
    /// The first segment, from a to b, is given by its bounds, by `p` = a and by `normal` =
    /// (b.y - a.y, a.x - b.x), so that it can be tested against many others.
    static bool SegmentSegmentOverlap(const _Box2& segmentBox, const vec2<float>& p,
                                      const vec2<float>& normal, const vec2<float>& q0,
                                      const vec2<float>& q1);
    /// Whether the segment meets the polygon's outline.
    static bool SegmentPolygonOverlap(const vec2<float>& a, const vec2<float>& b, const vec2<float>* polygon,
                                      int count);
    /// Whether the segment meets the polygon's area; `box` bounds the polygon.
    static bool SegmentPolygonOverlap(const vec2<float>& a, const vec2<float>& b, const vec2<float>* polygon,
                                      int count, const _Box2& box);
    /// @}

    /// @name Rectangles
    /// The forms with `halfSize` take a rectangle centred on the origin.
    /// @{
    /// Also gives where the segment's line enters and leaves, with a at 0 and b at 1. These are not limited
    /// to the segment, and are -/+`INFINITE_VALUE` for a segment without length.
    static bool SegmentRectangleIntersection(vec2<float> a, vec2<float> b, const _Box2& box, float& tEnter,
                                             float& tExit);
    /// A segment that only touches a side does not overlap.
    static bool SegmentRectangleOverlap(const vec2<float>& a, const vec2<float>& b, const _Box2& box);
    static bool SegmentRectangleOverlap(const vec2<float>& halfSize, const vec2<float>& a,
                                        const vec2<float>& b);
    static bool TriangleRectangleOverlap(const vec2<float>& a, const vec2<float>& b, const vec2<float>& c,
                                         const _Box2& box);
    static bool TriangleRectangleOverlap(const vec2<float>& halfSize, const vec2<float>& a,
                                         const vec2<float>& b, const vec2<float>& c);
    /// @}

    /// @name Triangles in the plane
    /// Either winding will do. A triangle without area contains nothing.
    /// @{
    static bool PointInTriangle(vec2<float> p, vec2<float> a, vec2<float> b, vec2<float> c);
    /// Includes the edges, and gives the weights of b and c.
    static bool PointInTriangle(vec2<float> p, const vec2<float>& a, const vec2<float>& b,
                                const vec2<float>& c, float& u, float& v);
    /// By counting crossings, which needs no tolerance.
    static bool PointInTriangle_crossings(vec2<float> p, vec2<float> a, vec2<float> b, vec2<float> c);
    /// A pick point against a projected triangle whose z is the depth. A hit must be nearer than `depth`,
    /// which it replaces; `wa` and `wb` are the weights of a and b, or 0 on a miss.
    static bool RayTriangleIntersect(vec2<float> p, const vec4<float>& a, const vec4<float>& b,
                                     const vec4<float>& c, float& depth, float& wa, float& wb);
    static bool RayTriangleIntersect(vec2<float> p, const vec4<float>& a, const vec4<float>& b,
                                     const vec4<float>& c, float& depth);
    /// @}

    /// @name Distances
    /// Those with `root` give the squared distance unless it is true.
    /// @{
    /// To the nearest point of the segment.
    static float DistanceToLine(const vec2<float>& p, const vec2<float>& a, const vec2<float>& b);
    static float DistanceToTriangleCenter(const vec2<float>& p, const vec2<float>& a, const vec2<float>& b,
                                          const vec2<float>& c);
    /// To the foot of the perpendicular; false when that falls on `a` or outside the segment.
    static bool DistancePointSegment(const vec3<float>& p, const vec3<float>& a, const vec3<float>& b,
                                     vec3<float>& closest, float& distance, bool root);
    static bool DistancePointSegment(vec2<float> p, vec2<float> a, vec2<float> b, vec2<float>& closest,
                                     float& distance, bool root);
    /// Onto the plane through a, b and c. The results are not finite when those lie on a line.
    static void ProjectionPointInPlane(const vec3<float>& p, const vec3<float>& a, const vec3<float>& b,
                                       const vec3<float>& c, vec3<float>& projected, float& distance,
                                       bool root);
    /// Looks only at the foot of the perpendicular from the centre: the ends are for the caller to test.
    static bool CircleSegmentIntersect(vec2<float> center, float radius, const vec2<float>& a,
                                       const vec2<float>& b);
    /// @}

    /// @name Boxes
    /// `Inside` means that the box lies wholly in the circle or the ball.
    /// @{
    static EISect CircleRectangleIntersectAABB(vec2<float> center, float radius, const _Box2& box);
    static EISect SphereCubeIntersectAABB(const vec3<float>& center, float radius, const SBox3& box);
    static bool RayBoxIntersectAABB(const vec3<float>& origin, const vec3<float>& direction, const Box3& box);
    /// @}

    /// @name Triangles and segments in space
    /// @{
    /// For a point in the triangle's plane. The edges are outside; the tolerance is relative to the area.
    static bool PointInTriangle(const vec3<float>& p, const vec3<float>& a, const vec3<float>& b,
                                const vec3<float>& c);
    static bool SegmentTriangleIntersect(const vec3<float>& p0, const vec3<float>& p1, const vec3<float>& a,
                                         const vec3<float>& b, const vec3<float>& c);
    /// False for triangles in one plane.
    static bool TriangleTriangleOverlap(const vec3<float>& a0, const vec3<float>& a1, const vec3<float>& a2,
                                        const vec3<float>& b0, const vec3<float>& b1, const vec3<float>& b2);
    /// The stretch of a line that a triangle covers, from a + b / x0 to a + c / x1, given the projections p
    /// of its corners on the line and their distances d from a plane through it. False when all d are 0.
    static bool TriangleProjectionIntervals(float p0, float p1, float p2, float d0, float d1, float d2,
                                            float d0d1, float d0d2, float& a, float& b, float& c, float& x0,
                                            float& x1);
    /// These two test against a box centred on the origin, and touching counts. They leave out the box's own
    /// axes: the caller must have rejected what lies wholly beyond one face.
    static bool CubeTriangleOverlap(const vec3<float>& halfSize, const vec3<float>& a, const vec3<float>& b,
                                    const vec3<float>& c);
    static bool CubeLineSegmentOverlap(const vec3<float>& halfSize, const vec3<float>& a,
                                       const vec3<float>& b);
    /// @}

    /// The outline of a model box in normalised device coordinates, as seen from `eye`: a point of the view
    /// locale or, with w = 0, the direction towards an eye at infinity. `silhouette` needs room for
    /// `MAX_SILHOUETTE_CORNERS`, and `bounds` is extended, not reset. False, with a count of 0, when the eye
    /// is in the box.
    static bool Get2DProjectionOfBox(const Box3& box, const vec4<float>& eye, const ADevMatrix* objectMatrix,
                                     const ALocale* objectLocale, const ALocale* viewLocale,
                                     const ADevMatrix* viewProj, vec2<float>* silhouette, int& count,
                                     _Box2& bounds);
};

} // namespace Vyr::Devices
