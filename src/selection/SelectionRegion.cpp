/*
 * Supplies the base behaviour of selection regions: vertex, line and triangle tests, the entry
 * points for collecting, and the computation of hit points. The element tests read vertex states
 * and transformed vertices from the node state, so a vertex step such as TestVerticesToBox must
 * have filled these first. Crossing tests look for one element that touches the region, or the
 * nearest one if the region ranks hits, while containment tests look for one that reaches outside.
 * The Collect methods each pass their arguments to a Collector that lives for that call.
 */
#include "vyr/selection/SelectionRegion.h"

#include "selection/Collector.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/objects/math/Locale.h"

namespace Vyr::Devices {

namespace {

using Utilities::ETransformSpace;
using Utilities::TransformHelper;

constexpr EVertexState kInside = EVertexState::Inside;

/// The unit normal of a triangle in the output space.
vec3<float> NormalOf(const Positions& positions, const TriangleIndices& triangle,
                     const SharedMatrix* transform, bool projective) {
    // In double precision, because the products of several small lengths soon leave the range of a float.
    const vec3<double> origin(positions[triangle.i0]);
    vec3<double> normal =
        Cross(vec3<double>(positions[triangle.i1]) - origin, vec3<double>(positions[triangle.i2]) - origin);
    if (transform) {
        const vec3<double> x(transform->Row(0).xyz()), y(transform->Row(1).xyz()), z(transform->Row(2).xyz());
        const double determinant = Dot(x, Cross(y, z));
        const mat3<double> cofactors(Cross(y, z), Cross(z, x), Cross(x, y));
        // Normals need the inverse transpose, which is the cofactor matrix over the determinant,
        // to stay perpendicular under uneven scaling. Scaling x by 2 gives cofactors 1, 2, 2 and
        // determinant 2, so the normal (1, 1, 0) becomes (0.5, 1, 0). Its length is normalized
        // away below, but the sign of the determinant matters, as it is negative for a mirroring
        // transform. A determinant of zero cannot be divided by, so the plain vector transform
        // stands in.
        normal = projective || determinant == 0 ? transform->TransformVector(normal)
                                                : cofactors * normal / determinant;
    }
    return vec3<float>(Normalize(normal));
}

/// Offers the triangles that an item test considers to `visit`, until that answers true.
template <class Visit>
bool FindItemTriangle(const ElementStream& stream, const WalkRules& rules, const SelectionContext& selection,
                      const NodeState& state, Visit visit) {
    const SelectionTempData& data = state.SelectionData();
    // Rules that cull in a narrower scope than Everywhere do not affect item tests, even if the
    // selection asks for culling.
    const bool culls = rules.cullsBackFaces == WalkRules::EScope::Everywhere && selection.IsCullBackFace();
    const ListOfInts* const chosen = rules.faceListLimitsItemTests ? state.FaceIndexArray() : nullptr;
    return stream.Find<3>(chosen, data.Count(), [&](const Triangle& triangle) {
        const auto [a, b, c] = triangle.vertices;
        // Answering false moves the walk on, so a culled triangle never reaches the visitor.
        return !(culls && FacesAway(triangle, data)) && visit(a, b, c);
    });
}

} // namespace

const WalkRules& ISelectionRegion::Rules() const {
    static constexpr WalkRules kRules;
    return kRules;
}

EISect ISelectionRegion::CompareToModelBox(const Box3&, const ADevMatrix&, const ALocale*,
                                           const SelectionContext&, NodeState&) {
    // Intersect claims neither that the box is inside nor that it is outside, so it commits a
    // region that makes no comparison to nothing.
    return EISect::Intersect;
}

EGridTestStatus ISelectionRegion::TestToAccGrid(const Box3&, EPrimitiveType, const ADevMatrix&,
                                                const ALocale*, AccGrid*, const SelectionContext&, NodeState&,
                                                _ArrayList<NodeState*>&) {
    return EGridTestStatus::NotTested;
}

bool ISelectionRegion::IsVertexInside(int vertex, NodeState& state) {
    SelectionTempData& data = state.SelectionData();
    // The clip code comes first because it settles outside vertices without the exact test.
    if (data.OutCode(vertex) != EClipFlag::None) {
        return false;
    }
    if (!data.IsClassified(vertex)) {
        // The result is stored in the node state, so triangles that share a vertex do not repeat
        // the exact test. If the box is the region's exact shape, having no clip flags is proof
        // enough.
        data.Classify(vertex, Rules().boxIsExact || TestVertexIn(data.Vertex(vertex)));
    }
    return data.IsClassifiedInside(vertex);
}

bool ISelectionRegion::TestCornersIn(int i0, int i1, int i2, NodeState& state, vec2<float>& uv) {
    const int corners[] = {i0, i1, i2};
    // None marks a corner that was not looked at. If the first corner is outside and the second
    // inside, GetIntersectionPoint receives Outside, Inside, None and must not take the third for
    // outside. When no corner is inside, uv is left untouched.
    EVertexState found[] = {EVertexState::None, EVertexState::None, EVertexState::None};
    for (int k = 0; k < 3; ++k) {
        if (IsVertexInside(corners[k], state)) {
            found[k] = EVertexState::Inside;
            uv = GetIntersectionPoint(i0, i1, i2, found[0], found[1], found[2], state);
            return true;
        }
        found[k] = EVertexState::Outside;
    }
    return false;
}

bool ISelectionRegion::TestVerticesIn(int count, int stride, const float* vertices, const ADevMatrix& world,
                                      const ALocale* locale, const SelectionContext& selection,
                                      NodeState& state, float& distance, int& index) {
    // Besides rejecting early, this call provides the transformed vertices that the loop below
    // reads, so it cannot be moved or dropped.
    if (TestVerticesToBox(count, stride, vertices, EPrimitiveType::None, world, locale, selection, state,
                          distance, index, nullptr) == EVertexClip::Rejected) {
        return false;
    }
    if (Rules().boxIsExact) {
        return true;
    }
    const SelectionTempData& data = state.SelectionData();
    const ListOfInts* const chosen = state.VertexIndexArray();
    // A vertex list in the node state limits the test to its entries; with an empty list the loop
    // does not run and the answer is true.
    for (int entry = 0; entry < (chosen ? chosen->Count() : count); ++entry) {
        const int vertex = chosen ? (*chosen)[entry] : entry;
        // The list may name vertices that this geometry does not have, and reading their states
        // would run past the arrays.
        if (vertex < 0 || vertex >= count) {
            continue;
        }
        if (data.States()[vertex] == 0 && !TestVertexIn(data.Vertex(vertex))) {
            return false;
        }
        if (entry == 0) {
            index = vertex;
        }
    }
    return true;
}

bool ISelectionRegion::TestTrianglesCrossing(int count, const void* indices, bool indices16,
                                             EPrimitiveType type, const SelectionContext& selection,
                                             NodeState& state, float& distance, TriangleIndices& triangle,
                                             vec2<float>& uv) {
    const SelectionTempData& data = state.SelectionData();
    const bool allInside = state.IsAllInside();
    // Walking on after a hit pays off only if a later one could be nearer. That cannot matter to a
    // region that does not rank hits or to a first-hit query, and a node that is all inside is
    // settled by its first triangle.
    const bool seeksNearest = Rules().ranksHits && !selection.IsFirstHit() && !allInside;
    bool found = false;
    FindItemTriangle({count, indices, indices16, type}, Rules(), selection, state, [&](int a, int b, int c) {
        // A local place keeps a failed test from overwriting the uv of an earlier hit.
        vec2<float> place = NO_UV;
        if (allInside) {
            // Nothing is tested for a node that is all inside; the first triangle the walk offers
            // is the hit, and the distance stays as it came in.
            place = GetIntersectionPoint(a, b, c, kInside, kInside, kInside, state);
        } else if (data.ShareASide(a, b, c) ||
                   !TestTriangleCrossing(a, b, c, selection, state, distance, place)) {
            return false;
        }
        triangle = {a, b, c};
        uv = place;
        found = true;
        // False keeps the walk going after a hit, and a later hit then replaces this one. The last
        // accepted triangle is the nearest only if TestTriangleCrossing refuses those beyond the
        // current distance: with depths 9, 4 and 6, the results are 9, then 4, and 6 has to fail.
        return !seeksNearest;
    });
    return found;
}

bool ISelectionRegion::TestLinesCrossing(int count, const void* indices, bool indices16, EPrimitiveType type,
                                         const SelectionContext& selection, NodeState& state, float& distance,
                                         LineIndices& line, float& lambda) {
    const SelectionTempData& data = state.SelectionData();
    // There is no shortcut here for a node that is all inside, so its segments go through the edge
    // test like others.
    const bool seeksNearest = Rules().ranksHits && !selection.IsFirstHit();
    bool found = false;
    ElementStream{count, indices, indices16, type}.Find<2>(
        nullptr, data.Count(), [&](const Segment& segment) {
            const auto [a, b] = segment.vertices;
            float place = NO_LAMBDA;
            if (data.ShareASide(a, b) || !TestEdgeCrossing(a, b, selection, state, distance, place)) {
                return false;
            }
            line = {a, b};
            lambda = place;
            found = true;
            // As with triangles, a ranking region goes on, and the last segment that passes
            // TestEdgeCrossing is the one reported.
            return !seeksNearest;
        });
    return found;
}

bool ISelectionRegion::TestTrianglesIn(int count, const void* indices, bool indices16, EPrimitiveType type,
                                       const SelectionContext& selection, NodeState& state, float& distance,
                                       TriangleIndices& triangle, vec2<float>& uv) {
    const bool allInside = state.IsAllInside();
    // Starting from false means that a run with no triangles, or with none left after culling,
    // does not count as contained.
    bool contained = false;
    FindItemTriangle({count, indices, indices16, type}, Rules(), selection, state, [&](int a, int b, int c) {
        contained = allInside || TestTriangleIn(a, b, c, selection, state, distance);
        if (contained) {
            triangle = {a, b, c};
            uv = GetIntersectionPoint(a, b, c, kInside, kInside, kInside, state);
        }
        // The walk ends at the first triangle that reaches outside, which leaves contained false:
        // for inside, outside, inside, the third is not visited. If none does, the outputs
        // describe the last triangle. For a node that is all inside, one triangle is enough.
        return allInside || !contained;
    });
    return contained;
}

bool ISelectionRegion::TestLinesIn(int count, const void* indices, bool indices16, EPrimitiveType type,
                                   const SelectionContext& selection, NodeState& state, float& distance,
                                   LineIndices& line, float& lambda) {
    // The question is turned round so that the walk can stop at the first segment that is not
    // inside. The outputs are set along the way, so they mean something only if the whole test
    // answers true.
    const auto reachesOutside = [&](const Segment& segment) {
        const auto [a, b] = segment.vertices;
        if (!TestEdgeIn(a, b, selection, state, distance)) {
            return true;
        }
        line = {a, b};
        lambda = GetIntersectionPoint(a, b, kInside, kInside, state);
        return false;
    };
    const ElementStream stream{count, indices, indices16, type};
    // Containment is the failure to find a segment that reaches outside, so a line topology
    // without segments passes, unlike an empty run of triangles. Other topologies are turned down
    // before the walk.
    return IsLines(type) && !stream.Find<2>(nullptr, state.SelectionData().Count(), reachesOutside);
}

bool ISelectionRegion::CollectVertices(int count, const void* indices, bool indices16, EPrimitiveType type,
                                       IRenderItem* item, IRenderGeom* geometry,
                                       const SelectionContext& selection, NodeState& state,
                                       IIntersectionList* hits) {
    return Collector(*this, {{count, indices, indices16, type}, item, geometry, selection, state, hits})
        .Vertices();
}

bool ISelectionRegion::CollectFacets(int count, const void* indices, bool indices16, EPrimitiveType type,
                                     IRenderItem* item, IRenderGeom* geometry,
                                     const SelectionContext& selection, NodeState& state,
                                     IIntersectionList* hits) {
    return Collector(*this, {{count, indices, indices16, type}, item, geometry, selection, state, hits})
        .Facets();
}

bool ISelectionRegion::CollectEdges(int count, const void* indices, bool indices16, EPrimitiveType type,
                                    IRenderItem* item, IRenderGeom* geometry,
                                    const SelectionContext& selection, NodeState& state,
                                    IIntersectionList* hits) {
    return Collector(*this, {{count, indices, indices16, type}, item, geometry, selection, state, hits})
        .Edges();
}

bool ISelectionRegion::CollectLines(int count, const void* indices, bool indices16, EPrimitiveType type,
                                    IRenderItem* item, IRenderGeom* geometry,
                                    const SelectionContext& selection, NodeState& state,
                                    IIntersectionList* hits) {
    return Collector(*this, {{count, indices, indices16, type}, item, geometry, selection, state, hits})
        .Lines();
}

bool ISelectionRegion::TestTriangleIn(int i0, int i1, int i2, const SelectionContext& selection,
                                      NodeState& state, float& distance) {
    // The three edges stand for the whole triangle, whose interior is not examined. The first edge
    // that fails ends the test.
    return TestEdgeIn(i0, i1, selection, state, distance) && TestEdgeIn(i1, i2, selection, state, distance) &&
           TestEdgeIn(i2, i0, selection, state, distance);
}

bool ISelectionRegion::TestEdgeIn(int, int, const SelectionContext&, NodeState&, float&) {
    // In a convex region, a segment between two inside points is inside throughout. The ends are
    // not looked at here, so the caller must already know that they are inside. A region that is
    // not convex gets false, since its boundary may cut the segment between them.
    return IsConvex();
}

float ISelectionRegion::GetIntersectionPoint(int, int, EVertexState, EVertexState, NodeState&) {
    // This names no place on the line, and an item test then falls back on a vertex for its point.
    return NO_LAMBDA;
}

vec2<float> ISelectionRegion::GetIntersectionPoint(int, int, int, EVertexState, EVertexState, EVertexState,
                                                   NodeState&) {
    return NO_UV;
}

vec3<float> ISelectionRegion::GetIntersectionPoint(IRenderGeom*, NodeState&) {
    return {};
}

ReturnPtr<SharedMatrix> ISelectionRegion::ComputeTransformMatrix(const SelectionContext& selection,
                                                                 ADrawContext& context,
                                                                 const ADevMatrix* world) {
    if (!selection.WantsTransformedPoints()) {
        return nullptr;
    }
    // A given world matrix is wrapped in a new shared matrix, so the caller's own is neither kept
    // nor changed.
    const AutoPtr<SharedMatrix> object = world ? new SharedMatrix(*world) : context.WorldMatrix();
    const ADevMatrix transform = TransformHelper::GetTransform(context, object, ETransformSpace::Object,
                                                               selection.IntersectionPointSpace());
    // An identity is reported as null, the same answer as for points that stay in object space, so
    // callers need one check to skip the transform.
    return transform.IsIdentity() ? nullptr : new SharedMatrix(transform);
}

bool ISelectionRegion::ComputeIntersectionPoint(const float* vertices, int stride, int i0, int i1,
                                                float lambda, const SharedMatrix* transform, bool projective,
                                                IIntersection& hit) {
    // Positions are missing from the node state unless the query wants points. In that case, or
    // when the place is off the line, the hit is left untouched.
    if (!vertices || !IsOnElement(lambda)) {
        return false;
    }
    // With lambda 0.25 between x = 0 and x = 8, the point lies at x = 2. The count stays 0 in this
    // temporary because At checks no indices; they must be valid already.
    const vec3<float> point = Positions{vertices, stride}.At(LineIndices{i0, i1}, lambda);
    hit.Lambda(lambda);
    hit.IntersectionPoint(ToOutputSpace({point, 1}, transform, projective));
    return true;
}

bool ISelectionRegion::ComputeIntersectionPoint(const float* vertices, int stride, int i0, int i1, int i2,
                                                const vec2<float>& uv, const SharedMatrix* transform,
                                                bool projective, IIntersection& hit) {
    if (!vertices || !IsOnElement(uv)) {
        return false;
    }
    const Positions positions{vertices, stride};
    const TriangleIndices triangle{i0, i1, i2};
    // The first corner gets the weight that uv leaves over: for (0.25, 0.5) the corners count
    // 0.25, 0.25 and 0.5.
    hit.UV(uv);
    hit.IntersectionPoint(ToOutputSpace({positions.At(triangle, uv), 1}, transform, projective));
    // A normal is computed for facet hits alone; other kinds of hit keep just the uv and the
    // point.
    if (auto* facet = InterfaceCast<FacetIntersection>(&hit)) {
        facet->IntersectionNormal(NormalOf(positions, triangle, transform, projective));
    }
    return true;
}

void ISelectionRegion::SetWorldViewProj(ADevMatrix& out, const ADevMatrix& world, const ALocale* locale,
                                        const ALocale* viewLocale, const ADevMatrix& viewProj) {
    // The two locales affect the view side of the product alone, and the world matrix goes in as
    // given.
    out.SetMultiply(world, ALocaleStrategy::CalculateViewTransform(locale, viewProj, viewLocale));
}

bool ISelectionRegion::GetLineIndices(IRenderGeom* geometry, int position, int& line, unsigned& first,
                                      unsigned& last) {
    const LineMappings* const mappings = LineMappingsOf(geometry);
    // Without mappings, first and last are not written, so they may be read only after a true
    // answer.
    line = mappings ? mappings->GetLineIndices(position, first, last) : -1;
    return line >= 0;
}

} // namespace Vyr::Devices
