/*
 * Finds what a ray hits first, in a space where the ray starts at the origin and runs along
 * positive z. Around it lies a corridor as wide as the tolerance, so that points and lines can be
 * hit as well. Vertices are coded against the corridor first; the edge and triangle tests then use
 * the depth of a corner inside it, or leave the case to the base class if there is none. Hits
 * compete through the caller's distance, which Lower replaces only with a smaller depth.
 */
#include "vyr/selection/RayRegion.h"

#include "selection/ElementStream.h"
#include "selection/VertexPass.h"
#include "vyr/selection/HitTest.h"

#include <limits>

namespace Vyr::Devices {

namespace {

constexpr float kEpsilon = HitTest::EPSILON;

/// Takes the depth for the distance if it is the nearer one.
bool Lower(float& distance, float depth) {
    // Strict, so of two hits at the same depth the first one stays: with distance 5, a depth of 3
    // is taken and a second 3 is refused.
    const bool nearer = depth < distance;
    if (nearer) {
        distance = depth;
    }
    return nearer;
}

BoxCoder CorridorCoder(float tolerance) {
    // The corridor is square, begins one tolerance behind the start of the ray and has no far end.
    const Box3 corridor(vec3<float>(-tolerance),
                        {tolerance, tolerance, std::numeric_limits<float>::infinity()});
    return BoxCoder(corridor, vec3<float>(kEpsilon));
}

float DepthAt(const vec4<float>& a, const vec4<float>& b, float along) {
    return (1 - along) * a.z + along * b.z;
}

/// Where an edge meets the z axis itself.
std::optional<float> DepthOnAxis(const vec4<float>& a, const vec4<float>& b) {
    const vec2<float> span = a.xy() - b.xy();
    // A coordinate that is constant and not 0 never reaches the axis. This has to come before the
    // next test, which would otherwise accept an edge parallel to the axis at any distance from
    // it.
    if ((span.x == 0 && a.x != 0) || (span.y == 0 && a.y != 0)) {
        return std::nullopt;
    }
    if (span == vec2<float>()) {
        return Min(a.z, b.z);
    }
    // The parameters at which x and y are 0 must agree; a coordinate that stays 0 agrees with anything.
    const float whereX = span.x != 0 ? a.x / span.x : a.y / span.y;
    const float whereY = span.y != 0 ? a.y / span.y : whereX;
    const float along = (whereX + whereY) * 0.5f;
    if (std::abs(whereX - whereY) < kEpsilon && along > -kEpsilon && along < 1 + kEpsilon) {
        return DepthAt(a, b, along);
    }
    return std::nullopt;
}

} // namespace

const WalkRules& RayRegion::Rules() const {
    static constexpr WalkRules kRules{
        .ranksHits = true,
        .farthestDepth = std::numeric_limits<float>::max(),
        .stopsAtFirstHit = WalkRules::EScope::FacetCollection,
        .cullsBackFaces = WalkRules::EScope::FacetCollection,
    };
    return kRules;
}

void RayRegion::Tolerance(float tolerance) {
    // Zero, negative and NaN values are ignored and the old tolerance stays.
    if (tolerance > 0) {
        mTolerance = tolerance;
    }
}

EISect RayRegion::CompareToBoundingBox(const SelectionContext&, NodeState&, const SBox3& box) {
    if (box.IsEmpty()) {
        return EISect::Outside;
    }
    // The box grows by as much as the corridor reaches along each axis of the world, turned and scaled as it
    // is.
    const ADevMatrix& frame = *WorldMatrix();
    const vec3<float> right = frame.Row(0).xyz(), up = frame.Row(1).xyz();
    // Max of a vector and its negative is its absolute value. Right (0.7, 0.7, 0) and up (-0.7,
    // 0.7, 0) add up to (1.4, 1.4, 0); the floor of 1 makes that (1.4, 1.4, 1), and a tolerance of
    // 0.5 gives the margin (0.7, 0.7, 0.5).
    const vec3<float> margin = Max(Max(right, -right) + Max(up, -up), vec3<float>(1)) * mTolerance;
    const Box3 grown(vec3<float>(box.min) - margin, vec3<float>(box.max) + margin);
    return HitTest::RayBoxIntersectAABB(frame.Row(3).xyz(), Normalize(frame.Row(2).xyz()), grown)
               ? EISect::Intersect
               : EISect::Outside;
}

// The box passed in is ignored; the corridor depends on the tolerance alone.
EClipFlag RayRegion::CodeVertex(const Box3&, const vec4<float>& vertex) const {
    return CorridorCoder(mTolerance)(ToLanes(vertex));
}

EVertexClip RayRegion::TestVerticesToBox(int count, int stride, const float* vertices, EPrimitiveType type,
                                         const ADevMatrix& world, const ALocale* locale,
                                         const SelectionContext& selection, NodeState& state, float& distance,
                                         int& index, const BitArray* mask) {
    if (!BeginVertexPass(count, world, locale, state)) {
        return EVertexClip::Rejected;
    }
    SelectionTempData& data = state.SelectionData();
    const bool measures = IsItemTouchTest(selection, state);
    bool found = false;
    const EVertexClip clip = CodeVertices(
        {{vertices, stride, count}, mask, nullptr, IsItemContainmentTest(selection, state)}, data,
        CorridorCoder(mTolerance), [&](int vertex) {
            // Lower must come last because it changes the distance. That way index and distance
            // describe the same vertex.
            if (!measures || !IsVertexInside(vertex, state) || !Lower(distance, data.Vertex(vertex).z)) {
                return false;
            }
            index = vertex;
            found = true;
            return selection.IsFirstHit();
        });
    // For points a vertex found is the whole answer. Lines and triangles return the clip result
    // instead, since an edge or face may be hit nearer than its corners.
    return found && !IsLines(type) && !IsTriangles(type) ? EVertexClip::Accepted : clip;
}

std::optional<float> RayRegion::NearestInCorridor(std::initializer_list<int> vertices, NodeState& state) {
    std::optional<float> nearest;
    for (const int vertex : vertices) {
        if (IsVertexInside(vertex, state)) {
            const float depth = state.SelectionData().Vertex(vertex).z;
            // The first depth competes with itself, so no start value is needed. Nothing is
            // returned if no vertex is inside.
            nearest = Min(depth, nearest.value_or(depth));
        }
    }
    return nearest;
}

bool RayRegion::TestTriangleCrossing(int i0, int i1, int i2, const SelectionContext& selection,
                                     NodeState& state, float& distance, vec2<float>& uv) {
    const std::optional<float> depth = NearestInCorridor({i0, i1, i2}, state);
    // A corner in the corridor that is no nearer than the distance ends the test before the base
    // class is asked.
    return (!depth || Lower(distance, *depth)) &&
           ISelectionRegion3D::TestTriangleCrossing(i0, i1, i2, selection, state, distance, uv);
}

bool RayRegion::TestEdgeCrossing(int i0, int i1, const SelectionContext& selection, NodeState& state,
                                 float& distance, float& lambda) {
    const std::optional<float> depth = NearestInCorridor({i0, i1}, state);
    if (!depth) {
        return ISelectionRegion3D::TestEdgeCrossing(i0, i1, selection, state, distance, lambda);
    }
    // Written before the depths are compared, so lambda belongs to a hit only when the result is
    // true.
    lambda = GetIntersectionPoint(i0, i1, StateOf(IsVertexInside(i0, state)),
                                  StateOf(IsVertexInside(i1, state)), state);
    return Lower(distance, *depth);
}

bool RayRegion::TestVertexIn(const vec4<float>& vertex) {
    // Round, whereas the corridor is square: with tolerance 1 the vertex (0.9, 0.9) passes the
    // corridor but fails here, as 1.62 exceeds 1.
    return vertex.z > -kEpsilon && LengthSquared(vertex.xy()) - mTolerance * mTolerance < kEpsilon;
}

bool RayRegion::TestEdgeIntersect(const vec4<float>& a, const vec4<float>& b, const SelectionContext&,
                                  NodeState&, float& distance, float&) {
    if (mTolerance <= kEpsilon) {
        const std::optional<float> depth = DepthOnAxis(a, b);
        return depth && *depth >= 0 && Lower(distance, *depth);
    }

    float enter = NO_LAMBDA, exit = NO_LAMBDA;
    const vec2<float> corner(mTolerance);
    if (!HitTest::SegmentRectangleIntersection(a.xy(), b.xy(), {-corner, corner}, enter, exit)) {
        return false;
    }
    bool hit = false;
    for (const float along : {enter, exit}) {
        const float depth = DepthAt(a, b, along);
        // The |= does not short-circuit, so both crossings are offered to Lower and the nearer one
        // remains. Depths 6 and 2 against a distance of 10 leave 2.
        hit |= along >= 0 && along <= 1 && depth >= 0 && Lower(distance, depth);
    }
    return hit;
}

bool RayRegion::TestTriangleIntersect(const vec4<float>& a, const vec4<float>& b, const vec4<float>& c,
                                      const SelectionContext&, NodeState&, float& distance, vec2<float>& uv) {
    if (!HitTest::PointInTriangle({}, a.xy(), b.xy(), c.xy(), uv.x, uv.y)) {
        return false;
    }
    // Unlike an edge, a face through the very start of the ray is not hit.
    const float depth = (1 - uv.x - uv.y) * a.z + uv.x * b.z + uv.y * c.z;
    return depth > 0 && Lower(distance, depth);
}

} // namespace Vyr::Devices
