/*
 * Asks a region about one run of primitives and turns its answers into hits. The vertices have to
 * go first, through TransformVertices or one of the vertex tests, because the primitive tests and
 * the collectors work from the vertex data in the node state. An item test then narrows the
 * distance and sets the point as it goes, and NewItemHit copies both into a hit. Collect takes the
 * other path, where the region itself fills the list.
 */
#include "selection/PrimitivePick.h"

#include "vyr/draw/DrawContext.h"
#include "vyr/draw/RenderItem.h"

namespace Vyr::Devices {

ESelectionLevel ResolveLevel(ESelectionLevel level, EPrimitiveType type) {
    if (level != ESelectionLevel::ByPrimitive) {
        return level;
    }
    if (IsPoints(type)) {
        return ESelectionLevel::Vertex;
    }
    if (IsLines(type)) {
        return ESelectionLevel::Edge;
    }
    if (IsTriangles(type)) {
        return ESelectionLevel::Facet;
    }
    // An unknown topology is reported, and the level comes back as ByPrimitive still.
    RefusePrimitiveType();
    return level;
}

bool RefusePrimitiveType() {
    ObjModel::Error(L"Invalid primitive type");
    return false;
}

const ADevMatrix& WorldOf(const ADrawContext& context, const ADevMatrix* given, const IRenderItem* item) {
    if (given) {
        return *given;
    }
    // An item's own matrix counts even when it is null, which then means identity; the context is
    // asked only when there is no item. The result is a reference and no copy, so the matrix must
    // outlive a pick that holds it.
    const ADevMatrix* const drawn = item ? item->WorldMatrix() : context.WorldMatrix();
    return drawn ? *drawn : ADevMatrix::Identity();
}

void PrimitivePick::TransformVertices() {
    region.TransformVertices(positions.count, positions.stride, positions.data, world, locale, request.state,
                             nullptr);
}

EVertexClip PrimitivePick::TestVerticesToBox(const BitArray* mask) {
    int vertex = -1;
    // The region lowers this copy, so the distance itself stays open for the primitives unless the
    // vertices alone settle the test with Accepted.
    vertexDistance = distance;
    const EVertexClip clip = region.TestVerticesToBox(positions.count, positions.stride, positions.data,
                                                      request.elements.type, world, locale, request.selection,
                                                      request.state, vertexDistance, vertex, mask);
    PlaceAtVertex(vertex);
    if (clip == EVertexClip::Accepted) {
        distance = vertexDistance;
    }
    return clip;
}

bool PrimitivePick::HitsAPoint(EVertexClip clip) {
    // Only a probe lowers the distance, and only for a vertex that it hits.
    if (clip == EVertexClip::SomeInside && vertexDistance < distance) {
        // With the distance still at its initial maximum, a probe that meets a vertex at depth 4
        // makes 4 the distance here. A region that leaves vertexDistance alone has two equal
        // values and gets no hit from SomeInside.
        distance = vertexDistance;
        return true;
    }
    return clip == EVertexClip::Accepted;
}

bool PrimitivePick::TestVerticesIn() {
    int vertex = -1;
    const bool inside = region.TestVerticesIn(positions.count, positions.stride, positions.data, world,
                                              locale, request.selection, request.state, distance, vertex);
    PlaceAtVertex(vertex);
    return inside;
}

void PrimitivePick::PlaceAtVertex(int vertex) {
    // A negative vertex means that the region named none, and the point then stays as it was.
    if (vertex >= 0 && request.selection.WantsPoints()) {
        point = positions[vertex];
    }
}

template <class TestLines, class TestTriangles>
bool PrimitivePick::TestPrimitives(TestLines testLines, TestTriangles testTriangles) {
    // This has to be read before the test runs, because the test may lower the distance. Say a
    // probe met a vertex at 5: a triangle hit at 3 without a place moves the point to its first
    // vertex, while one at 7 leaves the point on the vertex that was met.
    const bool probeMetVertex = vertexDistance < distance;
    const auto run = [&](auto test, auto element, auto place) {
        const auto& [count, indices, indices16, type] = request.elements;
        if (!(region.*test)(count, indices, indices16, type, request.selection, request.state, distance,
                            element, place)) {
            return false;
        }
        // Where the region names no place on the element, its first vertex stands in; but a ray that found
        // nothing nearer than the vertex it met keeps that one.
        if (IsOnElement(place) && request.selection.WantsPoints()) {
            point = positions.At(element, place);
        } else if (!probeMetVertex || distance < vertexDistance) {
            PlaceAtVertex(element.i0);
        }
        return true;
    };
    if (IsLines(request.elements.type)) {
        // The empty element and the place are slots for the region to fill, and their types select
        // the matching overloads of IsOnElement and Positions::At.
        return run(testLines, LineIndices(), ISelectionRegion::NO_LAMBDA);
    }
    if (IsTriangles(request.elements.type)) {
        return run(testTriangles, TriangleIndices(), ISelectionRegion::NO_UV);
    }
    return RefusePrimitiveType();
}

bool PrimitivePick::TestPrimitivesCrossing() {
    return TestPrimitives(&ISelectionRegion::TestLinesCrossing, &ISelectionRegion::TestTrianglesCrossing);
}

bool PrimitivePick::TestPrimitivesIn() {
    return TestPrimitives(&ISelectionRegion::TestLinesIn, &ISelectionRegion::TestTrianglesIn);
}

bool PrimitivePick::Collect(ESelectionLevel level) {
    const auto& [count, indices, indices16, type] = request.elements;
    if (level == ESelectionLevel::Edge && !IsLines(type) && !IsTriangles(type)) {
        return RefusePrimitiveType();
    }
    // A level other than Vertex or Facet ends at the line or edge collector, so ByPrimitive has to
    // pass through ResolveLevel first, or triangles would be collected by their edges.
    const auto collect = level == ESelectionLevel::Vertex  ? &ISelectionRegion::CollectVertices
                         : level == ESelectionLevel::Facet ? &ISelectionRegion::CollectFacets
                         : IsLines(type)                   ? &ISelectionRegion::CollectLines
                                                           : &ISelectionRegion::CollectEdges;
    // This needs a name to live until the collector has returned; a temporary would take the
    // positions out of the node state before the call.
    const ScopedPointSource source(request.state, positions, request.selection, context, &world);
    return (region.*collect)(count, indices, indices16, type, request.item, request.geometry,
                             request.selection, request.state, request.hits);
}

AutoPtr<IIntersection> PrimitivePick::NewItemHit() const {
    const AutoPtr<IIntersection> hit = request.hits ? request.hits->NewItemIntersection() : nullptr;
    if (hit) {
        const SelectionContext& selection = request.selection;
        // Null when points stay in object space or the transform is the identity; ToOutputSpace
        // then hands the point through unchanged.
        const AutoPtr<SharedMatrix> transform =
            ISelectionRegion::ComputeTransformMatrix(selection, context, &world);
        hit->InstanceID(request.state.InstanceID());
        hit->HitDistance(distance);
        hit->IntersectionPoint(ToOutputSpace({point, 1}, transform, selection.WantsProjectedPoints()));
    }
    return hit;
}

void PrimitivePick::AddItemHit(IIntersection& hit) const {
    // The list must exist here. A hit from NewItemHit proves that it does, since that returns null
    // without one.
    if (request.selection.HasHint(ESelectionHint::NearestOnly)) {
        request.hits->AddIfShortestDistance(&hit, context.MultiThread());
    } else {
        request.hits->Add(&hit);
    }
    // This call is made whether or not the list kept the hit, as the answer of
    // AddIfShortestDistance is not consulted.
    hit.CheckOnHitCB(request.selection, request.state);
}

void PrimitivePick::RecordItemHit() const {
    if (const AutoPtr<IIntersection> hit = NewItemHit()) {
        // Naming comes before adding, because once the hit is in the list, other threads and the
        // callback can see it.
        NameHit(*hit, request.item, request.geometry, request.state);
        AddItemHit(*hit);
    }
}

} // namespace Vyr::Devices
