/*
 * Holds an outline on the screen, closed or open, and answers whether points, edges and triangles
 * in NDC meet it. Points come in as pixels or as world positions; the kind used first holds until
 * Clear. The pixel and NDC lists, and the world list for world input, run in step, index by index.
 * Editing keeps both boxes current, and Update derives the lists again from the source once a
 * query has set its matrices. The shape tests read the NDC points, so their answers belong to the
 * last update.
 */
#include "vyr/selection/PolygonRegion.h"

#include "selection/screen/Outline.h"
#include "selection/screen/Projection.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/objects/math/Locale.h"

namespace Vyr::Devices {

namespace {

/// Positive on the right of the line from a to b, in proportion to the line's length.
float SideOf(const vec2<float>& point, const vec2<float>& a, const vec2<float>& b) {
    // For a = (0, 0), b = (0, 1) and the point (1, 0) this gives 1 * 1 + 0 = 1: the point is on
    // the right, at distance 1 times length 1.
    return (b.y - a.y) * (point.x - a.x) + (a.x - b.x) * (point.y - a.y);
}

/// The centroid of the closed polygon's area; its first point when it has none.
vec2<float> Centroid(const Point2DList& points) {
    double doubledArea = 0;
    vec2<double> moment;
    // Returning false keeps the walk going, so every edge adds its share. The unit square from (0,
    // 0) gives a doubled area of 2 and a moment of (3, 3), hence (3, 3) / 6 = (0.5, 0.5).
    // Clockwise order negates both sums and leaves the quotient alone.
    Outline{points}.FindEdge([&](int, const vec2<float>& from, const vec2<float>& to) {
        const vec2<double> a(from), b(to);
        const double cross = a.x * b.y - b.x * a.y;
        doubledArea += cross;
        moment += (a + b) * cross;
        return false;
    });
    if (doubledArea == 0) {
        return points.IsEmpty() ? vec2<float>() : points[0];
    }
    return vec2<float>(moment / (3 * doubledArea));
}

Box3 FlatBoxAround(const Point2DList& points) {
    Box3 box;
    for (const vec2<float>& point : points) {
        box.Extend(vec3<float>(point, 0));
    }
    return box;
}

} // namespace

// Editing

void PolygonRegion::Insert(int index, vec2<float> window) {
    // An index equal to the count appends.
    if (AcceptSource(ESource::Screen) && index >= 0 && index <= mPoints.Count()) {
        InsertProjected(index, window, ConvertToNDC(window));
    }
}

void PolygonRegion::Insert(int index, const vec3<double>& world) {
    if (AcceptSource(ESource::World) && index >= 0 && index <= mWorldPoints.Count()) {
        // Projected with the matrix held now; Update does it again with the query's own.
        const vec2<float> ndc = CalculateNDC(world);
        mWorldPoints.Insert(index, world);
        InsertProjected(index, ConvertFromNDC(ndc), ndc);
    }
}

void PolygonRegion::InsertProjected(int index, vec2<float> window, vec2<float> ndc) {
    mPoints.Insert(index, window);
    mPointsNDC.Insert(index, ndc);
    // A new point can only enlarge the boxes, so extending them is enough here. Moving or removing
    // a point can shrink them and needs RebuildBoxes.
    mBoundingBox.Extend(vec3<float>(window, 0));
    mBoundingBoxNDC.Extend(vec3<float>(ndc, 0));
}

void PolygonRegion::SetAt(int index, vec2<float> window) {
    // Compares the source without claiming it, so a call on an empty region changes nothing.
    if (mSource == ESource::Screen && index >= 0 && index < mPoints.Count()) {
        mPoints[index] = window;
        mPointsNDC[index] = ConvertToNDC(window);
        RebuildBoxes();
    }
}

void PolygonRegion::SetAt(int index, const vec3<double>& world) {
    if (mSource == ESource::World && index >= 0 && index < mWorldPoints.Count()) {
        mWorldPoints[index] = world;
        mPointsNDC[index] = CalculateNDC(world);
        mPoints[index] = ConvertFromNDC(mPointsNDC[index]);
        RebuildBoxes();
    }
}

void PolygonRegion::RemoveAt(int index) {
    if (index < 0 || index >= mPoints.Count()) {
        return;
    }
    // The world list is filled for world input alone; for screen input it is empty and the index
    // would not exist in it.
    if (mSource == ESource::World) {
        mWorldPoints.RemoveAt(index);
    }
    mPoints.RemoveAt(index);
    mPointsNDC.RemoveAt(index);
    RebuildBoxes();
}

void PolygonRegion::Clear() {
    mSource = ESource::None;
    mPoints.Clear();
    mPointsNDC.Clear();
    mWorldPoints.Clear();
    RebuildBoxes();
}

void PolygonRegion::RebuildBoxes() {
    mBoundingBox = FlatBoxAround(mPoints);
    mBoundingBoxNDC = FlatBoxAround(mPointsNDC);
}

// Setting up a query

void PolygonRegion::Initialize(ADrawContext& context, const SelectionContext& selection) {
    // Goes first because it sets the view locale that the eye's position is converted to below.
    ISelectionRegion2D::Initialize(context, selection);
    if (IsParallelProjection(*context.ProjMatrix())) {
        // With w = 0 the eye is a direction, with w = 1 a position. CompareToModelBox needs it to
        // find a box's silhouette.
        mEye = {context.ViewDirection(), 0};
    } else {
        const vec3<double> position(context.ViewPosition());
        mEye = {vec3<float>(ALocaleStrategy::TransformPoint(position, context.WorldLocale(), ViewLocale())),
                1};
    }
}

void PolygonRegion::Update() {
    for (int k = 0; k < mPoints.Count(); ++k) {
        if (mSource == ESource::World) {
            mPointsNDC[k] = CalculateNDC(mWorldPoints[k]);
            mPoints[k] = ConvertFromNDC(mPointsNDC[k]);
        } else {
            // Pixels stay as they were given, but their NDC depend on the window size, which may
            // have changed since the point was added.
            mPointsNDC[k] = ConvertToNDC(mPoints[k]);
        }
    }
    RebuildBoxes();
    mCenterNDC = Centroid(mPointsNDC);
}

// The shape

bool PolygonRegion::PointIn(vec2<float> ndc) const {
    const Outline outline{mPointsNDC, mIsClosed};
    if (mIsClosed) {
        return outline.IsCrossedOddly([&](const vec2<float>& a, const vec2<float>& b) {
            // Counts the edges that a ray from the point towards positive x crosses. An end at
            // exactly the ray's height counts as above, so a corner shared by two edges is not
            // counted twice as the ray passes through.
            const bool startsAbove = a.y >= ndc.y;
            return startsAbove != (b.y >= ndc.y) && startsAbove == (SideOf(ndc, a, b) >= 0);
        });
    }
    return outline.FindEdge([&](int, const vec2<float>& a, const vec2<float>& b) {
        // An open outline has no interior, so the point must lie on an edge. SideOf measures from
        // the endless line; the box confines the match to the edge's own extent.
        const _Box2 reach(Min(a, b) - EPSILON, Max(a, b) + EPSILON);
        return reach.Contains(ndc) && std::abs(SideOf(ndc, a, b)) < EPSILON;
    });
}

bool PolygonRegion::TestEdgeIn(int i0, int i1, const SelectionContext&, NodeState& state, float&) {
    const SelectionTempData& data = state.SelectionData();
    // Tells only that the outline does not cross the edge. One that lies wholly outside passes
    // too, so the answer means "inside" just for ends already found inside.
    return !Outline{mPointsNDC, mIsClosed}.LineSegmentIntersects(data.Vertex(i0).xy(), data.Vertex(i1).xy());
}

bool PolygonRegion::TestEdgeIntersect(const vec4<float>& a, const vec4<float>& b, const SelectionContext&,
                                      NodeState&, float&, float&) {
    return Outline{mPointsNDC, mIsClosed}.LineSegmentIntersects(a.xy(), b.xy());
}

bool PolygonRegion::TestTriangleIntersect(const vec4<float>& a, const vec4<float>& b, const vec4<float>& c,
                                          const SelectionContext&, NodeState& state, float&, vec2<float>&) {
    const Outline outline{mPointsNDC, mIsClosed, state.IsTestAll() ? nullptr : &state.EdgeList()};
    const vec2<float> p = a.xy(), q = b.xy(), r = c.xy();
    // Catches an outline that lies wholly in the triangle and so crosses none of its sides. The
    // opposite case, a triangle wholly inside the polygon, gives false here, so its corners have
    // to be tested separately.
    if (outline.StartsInTriangle(p, q, r)) {
        return true;
    }
    return outline.BoxIntersects({Min(Min(p, q), r), Max(Max(p, q), r)}) &&
           (outline.LineSegmentIntersects(p, q) || outline.LineSegmentIntersects(q, r) ||
            outline.LineSegmentIntersects(r, p));
}

} // namespace Vyr::Devices
