/*
 * Picks what lies under a point on the screen, within a tolerance in pixels, and favours what is
 * nearest. The `distance` passed through the tests is a depth bound: edges and triangles count as
 * hits only if they lower it, so later geometry has to be nearer than earlier hits. `Update` must
 * run after the point or tolerance changes, and a vertex pass must fill the scratch before the
 * crossing tests read it. Geometry that reaches behind the eye is cut first, and edge and triangle
 * parameters are converted from screen to space at the end.
 */
#include "vyr/selection/PointRegion.h"

#include "selection/screen/Projection.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/selection/HitTest.h"

namespace Vyr::Devices {

namespace {

/// A length or a doubled area on the screen, or a w, below which there is taken to be none.
constexpr float kNegligible = 1e-6f;

/// Turns an edge parameter on the screen into the one in space, given the w of the two ends.
void AdjustBarycentric(float w0, float w1, float& lambda) {
    // With w of 1 and 3, the middle of the edge on the screen, 0.5, becomes 0.5 / (1.5 + 0.5) =
    // 0.25: it lies nearer to the near end in space. Equal w would change nothing, and the formula
    // does not hold for a w that is not positive.
    if (w0 > 0 && w1 > 0 && w0 != w1) {
        lambda = lambda * w0 / ((1 - lambda) * w1 + lambda * w0);
    }
}

/// The same for the coordinates in a triangle.
void AdjustBarycentric(float w0, float w1, float w2, vec2<float>& uv) {
    if (w0 > 0 && w1 > 0 && w2 > 0 && (w0 != w1 || w1 != w2)) {
        // Each weight is divided by the w of its corner, and the sum brings the total back to 1.
        // For uv (0.5, 0) and w of 1, 3 and 3 this gives u = 0.25, as on an edge.
        const vec3<float> weights((1 - uv.x - uv.y) / w0, uv.x / w1, uv.y / w2);
        uv = vec2<float>(weights.y, weights.z) / Sum(weights);
    }
}

/// Brings coordinates that rounding has left just outside the triangle back into it.
void ClampBarycentric(vec2<float>& uv) {
    uv = Max(uv, vec2<float>(0));
    if (uv.x + uv.y > 1) {
        const int larger = uv.x > uv.y ? 0 : 1;
        // The smaller coordinate is kept and the larger gives way, ending just short of the edge:
        // (0.75, 0.5) becomes about (0.5, 0.5).
        uv[larger] = 1 - uv[1 - larger] - kNegligible;
    }
}

/// Takes a depth as the new bound if it is visible and beats the old one.
bool Lowers(float& bound, float depth) {
    // The bound itself does not beat the bound, so of two hits at equal depth the first stays. A
    // NaN depth fails as well.
    const bool isNearer = depth >= 0 && depth < bound;
    if (isNearer) {
        bound = depth;
    }
    return isNearer;
}

} // namespace

PointRegion::PointRegion(vec2<float> point, int tolerance) : mTolerance(static_cast<float>(tolerance)) {
    mCenter = point;
}

const WalkRules& PointRegion::Rules() const {
    // Static, because the function returns a reference to it.
    static constexpr WalkRules kRules{
        .boxIsExact = true,
        .ranksHits = true,
        .stopsAtFirstHit = WalkRules::EScope::Everywhere,
        .cullsBackFaces = WalkRules::EScope::Everywhere,
        .faceListLimitsLines = false,
        .tracksLines = true,
    };
    return kRules;
}

void PointRegion::Point(vec2<float> point) {
    mCenter = point;
    mCenterNDC = ConvertToNDC(point);
}

// Zero and negative values are ignored and the old tolerance stays.
void PointRegion::Tolerance(int pixels) {
    if (pixels > 0) {
        mTolerance = vec2<float>(static_cast<float>(pixels));
    }
}

void PointRegion::Update() {
    // The pixel corners come first, since the NDC values are derived from them. A centre of (100,
    // 50) with a tolerance of 3 gives 97 to 103 by 47 to 53.
    mMin = mCenter - mTolerance;
    mMax = mCenter + mTolerance;
    DeriveNDCCorners();
    DeriveBoxesAndCenterNDC();
}

// For the host

Ray<float> PointRegion::GetRay(ADrawContext& context) const {
    const ADevMatrix& projection = *context.ProjMatrix();
    // Depth 0 is the near plane, so this takes the picked point back from the screen to view
    // space. The result is homogeneous and has to be divided by its w.
    const vec4<double> onNearPlane =
        Inverse(projection.ToMat4<double>()) * vec4<double>(mCenterNDC.x, mCenterNDC.y, 0, 1);
    const vec3<double> origin = onNearPlane.xyz() / onNearPlane.w;
    // In perspective the eye is the origin of view space, so the point on the near plane is also
    // the direction from the eye through it. Parallel rays all run along z, and the sign of M33
    // tells which way. The direction is not normalized.
    const vec3<double> direction =
        IsParallelProjection(projection) ? vec3<double>(0, 0, Sign(projection.M33)) : origin;

    const mat4<double> fromView = Inverse(context.ViewLocaleMatrix()->ToMat4<double>());
    // A w of 1 lets the view's translation act on the origin, and a w of 0 keeps it off the
    // direction.
    return {vec3<float>((fromView * vec4<double>(origin, 1)).xyz()),
            vec3<float>((fromView * vec4<double>(direction, 0)).xyz())};
}

bool PointRegion::IntersectPoint(const vec3<float>& point, ADrawContext& context,
                                 const SelectionContext& selection, vec3<float>& projected,
                                 float maximumDepth) const {
    // Without a window size every point would map to the top left.
    if (!HasWindowSize()) {
        ObjModel::Error(L"PointRegion::IntersectPoint: the region has no window size (WindowSize)");
        return false;
    }
    const vec3<float> ndc = context.ViewProjMatrix()->TransformProjected(vec4<float>(point, 1)).xyz();
    // The depth is handed out even when the limits below turn the point down; x and y follow only
    // once it has passed them. All the limits are inclusive.
    projected.z = ndc.z;
    if (ndc.z > maximumDepth || ndc.z < selection.NearFarClips().x || ndc.z > selection.NearFarClips().y) {
        return false;
    }
    projected = ndc;
    const vec2<float> offset = ConvertFromNDC(ndc.xy()) - mCenter;
    // Each axis is tested on its own, so the tolerance is a rectangle and not a disc.
    return std::abs(offset.x) <= mTolerance.x && std::abs(offset.y) <= mTolerance.y;
}

// Boxes and vertices

EISect PointRegion::CompareToBoundingBox(const SelectionContext& selection, NodeState& state,
                                         const SBox3& box) {
    // Lying within the pick rectangle does not settle which geometry is nearest, so Inside is
    // lowered to Intersect.
    return std::min(RectangleRegion::CompareToBoundingBox(selection, state, box), EISect::Intersect);
}

EVertexClip PointRegion::TestVerticesToBox(int count, int stride, const float* vertices, EPrimitiveType,
                                           const ADevMatrix& world, const ALocale* locale,
                                           const SelectionContext&, NodeState& state, float& distance,
                                           int& index, const BitArray* mask) {
    const SelectionTempData& data = state.SelectionData();
    bool found = false;
    const EVertexClip clip =
        ProjectAndCode(*this, {{vertices, stride, count}, mask}, world, locale, state, [&](int vertex) {
            // `index` gets the first vertex in the rectangle, while `distance` gets the least
            // depth among them all. The answer is therefore false throughout, so that the pass
            // goes on past the first one.
            if (!std::exchange(found, true)) {
                index = vertex;
            }
            distance = Vyr::Min(data.Vertex(vertex).z, distance);
            return false;
        });
    if (clip != EVertexClip::NoneInside) {
        return clip;
    }
    for (int vertex = 0; vertex < count; ++vertex) {
        // No vertex is in the rectangle, but an edge or a face may still cross it. That is worth
        // testing only if some vertex is nearer than the bound; otherwise nothing between the
        // vertices is taken to beat it.
        if ((!mask || (*mask)[vertex]) && data.Vertex(vertex).z < distance) {
            return EVertexClip::NoneInside;
        }
    }
    return EVertexClip::Rejected;
}

// Edges

bool PointRegion::TestEdgeCrossing(int i0, int i1, const SelectionContext& selection, NodeState& state,
                                   float& distance, float& lambda) {
    const SelectionTempData& data = state.SelectionData();
    if (data.ShareASide(i0, i1)) {
        return false;
    }
    // Copies, because the cut below replaces an end, and other edges may use the same stored
    // vertex.
    vec4<float> ends[] = {data.Vertex(i0), data.Vertex(i1)};
    float span[] = {0, 1};
    if (ReachesBehindEye(ends[0], ends[1])) {
        // The end with the smaller z is the one to cut off. `span` remembers which stretch of the
        // whole edge remains.
        const int hidden = ends[0].z < ends[1].z ? 0 : 1;
        const NearCut cut = CutAtNearPlane(ends[0], ends[1]);
        ends[hidden] = cut.point;
        span[hidden] = cut.lambda;
    }
    if (!TestEdgeIntersect(ends[0], ends[1], selection, state, distance, lambda)) {
        return false;
    }
    // Maps the parameter on the remaining stretch back to the whole edge. If the cut left 0.25 to
    // 1, a hit halfway along it is at 0.625.
    lambda = Lerp(span[0], span[1], lambda);
    return true;
}

bool PointRegion::TestEdgeIntersect(const vec4<float>& a, const vec4<float>& b, const SelectionContext&,
                                    NodeState&, float& distance, float& lambda) {
    float enters = NO_LAMBDA, leaves = NO_LAMBDA;
    if (!HitTest::SegmentRectangleIntersection(a.xy(), b.xy(), ClipBox(), enters, leaves)) {
        return false;
    }
    // The rectangle holds the whole segment, as with -0.5 and 1.5, so neither crossing lies on it.
    // Its own ends take their place.
    if (enters < 0 && leaves > 1) {
        enters = 0;
        leaves = 1;
    }
    bool isHit = false;
    // Depth is interpolated linearly on the screen, so between two crossings it is least at one of
    // them. The second replaces the first only if it is nearer.
    for (const float t : {enters, leaves}) {
        if (t >= 0 && t <= 1 && Lowers(distance, (1 - t) * a.z + t * b.z)) {
            lambda = t;
            // Comes after the depth, which needs the parameter on the screen.
            AdjustBarycentric(a.w, b.w, lambda);
            isHit = true;
        }
    }
    return isHit;
}

// Triangles

bool PointRegion::TestTriangleCrossing(int i0, int i1, int i2, const SelectionContext& selection,
                                       NodeState& state, float& distance, vec2<float>& uv) {
    const SelectionTempData& data = state.SelectionData();
    if (data.ShareASide(i0, i1, i2)) {
        return false;
    }
    const vec4<float>&a = data.Vertex(i0), &b = data.Vertex(i1), &c = data.Vertex(i2);
    // Screen coordinates are of use only where w is positive, so a corner with w of 1e-6 or less
    // sends the triangle to be cut first.
    const bool isHit = std::min({a.w, b.w, c.w}) > kNegligible
                           ? TestTriangleInFront(a, b, c, selection, state, distance, uv)
                           : TestTriangleReachingBehind(a, b, c, selection, state, distance, uv);
    if (isHit) {
        ClampBarycentric(uv);
    }
    return isHit;
}

bool PointRegion::TestTriangleInFront(const vec4<float>& a, const vec4<float>& b, const vec4<float>& c,
                                      const SelectionContext& selection, NodeState& state, float& distance,
                                      vec2<float>& uv) {
    // The cross product of two sides. Its sign gives the winding, which the absolute value below
    // disregards; a triangle seen edge-on gives about 0.
    const float doubledArea = (c.y - a.y) * (b.x - a.x) - (b.y - a.y) * (c.x - a.x);
    if (std::abs(doubledArea) > kNegligible) {
        return TestTriangleIntersect(a, b, c, selection, state, distance, uv);
    }
    // Seen edge-on, a triangle has no interior on the screen to hold the point. It can then be hit
    // only through its edges, and only when touching is enough.
    return selection.SelectionType() == ESelectionType::Touch &&
           TestWithDegenerateTriangle(a, b, c, selection, state, distance, uv);
}

bool PointRegion::TestTriangleReachingBehind(const vec4<float>& a, const vec4<float>& b, const vec4<float>& c,
                                             const SelectionContext& selection, NodeState& state,
                                             float& distance, vec2<float>& uv) {
    const VisiblePart part(a, b, c);
    // Splits the visible part into a fan around its first corner: four corners give 0, 1, 2 and 0,
    // 2, 3. Fewer than three corners leave nothing to test, and the answer is false.
    for (int k = 1; k + 1 < part.count; ++k) {
        const VisiblePart::Corner &p = part.corners[0], &q = part.corners[k], &r = part.corners[k + 1];
        if (vec2<float> inPart;
            TestTriangleInFront(p.point, q.point, r.point, selection, state, distance, inPart)) {
            // Each corner of the part carries its coordinates in the whole triangle, so weighting
            // those gives the hit's place in the whole triangle and not in the piece.
            uv = p.uv * (1 - inPart.x - inPart.y) + q.uv * inPart.x + r.uv * inPart.y;
            return true;
        }
    }
    return false;
}

bool PointRegion::TestTriangleIntersect(const vec4<float>& a, const vec4<float>& b, const vec4<float>& c,
                                        const SelectionContext&, NodeState&, float& distance,
                                        vec2<float>& uv) {
    float u = 0, v = 0;
    // Only the centre is tested here, and the tolerance plays no part.
    if (!HitTest::PointInTriangle(mCenterNDC, a.xy(), b.xy(), c.xy(), u, v)) {
        return false;
    }
    uv = {u, v};
    // Depth uses the weights on the screen, so it is taken before they are converted to space. As
    // `uv` is already written, it has a meaning only when the answer is true.
    if (!Lowers(distance, (1 - u - v) * a.z + u * b.z + v * c.z)) {
        return false;
    }
    AdjustBarycentric(a.w, b.w, c.w, uv);
    return true;
}

bool PointRegion::TestWithDegenerateTriangle(const vec4<float>& a, const vec4<float>& b, const vec4<float>& c,
                                             const SelectionContext& selection, NodeState& state,
                                             float& distance, vec2<float>& uv) {
    const vec4<float> corners[] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
        const vec4<float>&from = corners[k], &to = corners[(k + 1) % 3];
        float lambda = 0;
        // An edge this short on the screen is a single point, as when it runs straight away from
        // the eye. It is then tested as a point by its first end, and `lambda` stays 0.
        const bool isHit = Length(to.xy() - from.xy()) < kNegligible
                               ? ClipBox().Contains(from.xy()) && Lowers(distance, from.z)
                               : TestEdgeIntersect(from, to, selection, state, distance, lambda);
        if (isHit) {
            uv = OnTriangleEdge(k, lambda);
            return true;
        }
    }
    return false;
}

} // namespace Vyr::Devices
