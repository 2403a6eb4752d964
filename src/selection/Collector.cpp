/*
 * Walks the vertices, triangles or segments of one geometry and turns those that a selection
 * region accepts into entries of the caller's hit list. A public walk first calls Begin, which
 * settles how hits are ranked and when to stop, then runs ForEachVertex or ForEachCandidate with a
 * visitor for one element. The visitor obtains a contact, ranks it, creates and places the hit,
 * and passes it to Submit. Submit acts back on the walk through mFound, which can end it, and
 * mNearest, which tightens what later elements must beat. mLines carries the state of mapped lines
 * between elements.
 */
#include "selection/Collector.h"

#include "vyr/objects/ObjModel.h"
#include "vyr/objects/Tables.h"
#include "vyr/selection/HitTest.h"
#include "vyr/selection/SelectionRegion2D.h"

#include <limits>

namespace Vyr::Devices {

namespace {

using EScope = WalkRules::EScope;
using EContainedLineFacet = WalkRules::EContainedLineFacet;

// Marks a hit that was recorded without being measured; being negative, it cannot be mistaken for
// a length from the centre.
constexpr float kNoDistance = -1;

// The address of this object matters as well as its values: the constructor compares it with the
// rules it receives to set mTakesAll. A copy with equal fields would not switch the tests off.
constexpr WalkRules kUntestedRules{
    .trustsAllInside = true,
    .faceListLimitsTriangles = true,
    .faceListLimitsLines = true,
    .tracksLines = true,
};

} // namespace

// Path and matrix are read from the state as it stands at the call, so the state must still
// describe the node that was hit.
void NameHit(IIntersection& hit, IRenderItem* item, IRenderGeom* geometry, const NodeState& state) {
    hit.HitItem(item);
    hit.HitGeom(geometry);
    hit.HitNode(state.RenderNode());
    hit.HitPath(state.Path());
    hit.WorldMatrix(state.WorldMatrix());
}

// The rules are kept by reference, so the object that supplies them has to outlive the collector.
// The request is copied, but the selection, state and hit list that it refers to are not.
Collector::Collector(ISelectionRegion& region, const Request& request, const WalkRules& rules,
                     int vertexCount)
    : mRegion(region),
      mRules(rules),
      mRequest(request),
      mSelection(request.selection),
      mState(request.state),
      mData(request.state.SelectionData()),
      mType(request.selection.SelectionType()),
      mVertexCount(vertexCount),
      mLines(request.geometry, request.state),
      mTakesAll(&rules == &kUntestedRules) {}

Collector::Collector(ISelectionRegion& region, const Request& request)
    : Collector(region, request, region.Rules(), request.state.SelectionData().Count()) {}

// The vertex count comes from the caller because the selection data need not have been filled for
// a node whose vertices were not transformed.
Collector Collector::Untested(ISelectionRegion& region, const Request& request, int vertexCount) {
    return {region, request, kUntestedRules, vertexCount};
}

// The walks

/// False when nothing can be collected.
bool Collector::Begin(bool measuresFromCenter, bool stopsAtFirstHit) {
    // Regions that rank hits answer Touch alone; Inside and Crossing end here for them, before the
    // walk starts.
    if (!mRequest.hits || (mRules.ranksHits && mType != ESelectionType::Touch)) {
        return false;
    }
    if (measuresFromCenter && mSelection.HasHint(ESelectionHint::DistanceToCenter)) {
        if (const auto* onScreen = InterfaceCast<ISelectionRegion2D>(&mRegion)) {
            mCenter = onScreen->CenterNDC();
        }
    }
    mStopsAtFirstHit = stopsAtFirstHit && mSelection.IsFirstHit();
    mKeepsNearest = mRules.ranksHits && mSelection.HasHint(ESelectionHint::NearestOnly);
    // The starting bound has the unit that will be compared: a length on screen, which has no
    // upper limit, or a depth. It is set before the list is asked, since the result of that call
    // is ignored and mNearest must be usable either way.
    mNearest = mCenter ? std::numeric_limits<float>::infinity() : mRules.farthestDepth;
    if (mKeepsNearest) {
        mRequest.hits->TryGetMinimumDistance(mNearest, true);
    }
    return true;
}

/// Visits each vertex once, with the first position at which the list, or else the stream, names it.
template <class Visit>
void Collector::ForEachVertex(const ListOfInts* listed, int entries, Visit visit) {
    const ElementStream& stream = mRequest.elements;
    // The number of entries may come from the state's vertex list while the vertices are read from
    // the stream, so it is cut to the stream's count. With 10 entries in the list and 6 indices in
    // the stream, 6 positions are read.
    if (!listed && stream.indices) {
        entries = std::min(entries, stream.count);
    }
    BitArray visited(mVertexCount);
    // A length other than the one asked for means that the bits could not be allocated, so nothing
    // is visited.
    if (visited.Length() != mVertexCount) {
        ObjModel::HandleOutOfMemory();
        return;
    }
    for (int position = 0; position < entries && !(mFound && mStopsAtFirstHit); ++position) {
        const int vertex = listed ? (*listed)[position] : stream[position];
        // Indices out of range are skipped and the bit drops repeats: indices 4, 7, 4 give the
        // visits (0, 4) and (1, 7). The position is passed along because a vertex hit records it
        // as its index.
        if (vertex >= 0 && vertex < mVertexCount && !visited[vertex]) {
            visited.Set(vertex);
            visit(position, vertex);
        }
    }
}

/// Visits the lines or triangles, but for those whose out-codes show that nothing would come of it.
template <int N, class Visit>
void Collector::ForEachCandidate(bool keepsToFaceList, Visit visit) {
    // An element outside the region can still have an effect. With Inside it must mark its mapped
    // line as uncontained, and with an unknown type it must reach HasValidType so that the error
    // is raised. In both cases the search gets no out-codes to skip it by.
    const bool outsidersMatter = mType == ESelectionType::Inside
                                     ? mLines.IsActive()
                                     : mType != ESelectionType::Touch && mType != ESelectionType::Crossing;
    const std::uint32_t* const states = mTakesAll || outsidersMatter ? nullptr : mData.States();
    const ListOfInts* const chosen = keepsToFaceList ? mState.FaceIndexArray() : nullptr;

    // Returning true ends the search. This is checked after the visit, so a visitor that can
    // record several hits from one element has to watch for the first hit itself, as CollectEdges
    // does.
    const auto visitUntilDone = [&](const Element<N>& element) {
        visit(element);
        return mFound && mStopsAtFirstHit;
    };
    mRequest.elements.Find<N>(chosen, mVertexCount, visitUntilDone, states);
}

bool Collector::Vertices() {
    if (Begin(true, mRules.stopsAtFirstHit == EScope::Everywhere)) {
        const ListOfInts* const listed = mState.IndexArray();
        const ListOfInts* const counted = listed ? listed : mState.VertexIndexArray();
        ForEachVertex(listed, counted ? counted->Count() : mRequest.elements.count,
                      [&](int position, int vertex) { CollectVertex(position, vertex); });
    }
    return mFound;
}

// Points are read from the raw positions instead of the selection data, and the walk runs to its
// end even if the selection asks for the first hit, because Begin is told not to stop.
bool Collector::AllVertices(const Positions& positions, const ADevMatrix& toNDC) {
    if (!Begin(true, false)) {
        return false;
    }
    const ListOfInts* const listed = mState.VertexIndexArray();
    ForEachVertex(listed, listed ? listed->Count() : mRequest.elements.count, [&](int position, int vertex) {
        const MappedLine line = mLines.At(vertex);
        // With Inside, a vertex on a mapped line gives no hit of its own, as containment is
        // decided for the line as a whole. With other types the line is recorded once and its
        // remaining vertices are skipped.
        if ((line && mType == ESelectionType::Inside) || mLines.WasReported(line)) {
            return;
        }
        if (const AutoPtr<IIntersection> hit = NewVertexHit(position, line)) {
            const vec4<float> point = positions.Homogeneous(vertex);
            if (mSelection.WantsPoints() || mCenter) {
                PlaceOnVertex(*hit, point);
            }
            // The point has to be projected to NDC first, because the centre was taken in that
            // space.
            Submit(*hit, mCenter ? Length(toNDC.TransformProjected(point).xy() - *mCenter) : kNoDistance);
        }
    });
    return mFound;
}

bool Collector::Facets() {
    // Facets stop at the first hit under every scope but Nowhere, whereas Vertices, Edges and
    // Lines require Everywhere.
    if (Begin(true, mRules.stopsAtFirstHit != EScope::Nowhere)) {
        mTakesAll |= mRules.trustsAllInside && mState.IsAllInside();
        if (mRules.ranksHits && !mState.LineIndexCacheIntsection()) {
            // This has to precede the walk, since CollectFacet consults the tracker from the first
            // triangle on.
            mLines.ReportPrivately();
        }
        ForEachCandidate<3>(mRules.faceListLimitsTriangles,
                            [&](const Triangle& triangle) { CollectFacet(triangle); });
    }
    return mFound;
}

bool Collector::Edges() {
    if (Begin(true, mRules.stopsAtFirstHit == EScope::Everywhere)) {
        mTakesAll |= mRules.trustsAllInside && mState.IsAllInside();
        ForEachCandidate<3>(mRules.faceListLimitsTriangles,
                            [&](const Triangle& triangle) { CollectEdges(triangle); });
    }
    return mFound;
}

bool Collector::Lines() {
    if (!mTakesAll && mType == ESelectionType::Crossing) {
        if (!mRules.collectsCrossingLines) {
            return false;
        }
        mLines.ReportPrivately();
    }
    // Lines are not measured from the centre, so mCenter stays empty and CollectLine can store the
    // contact's depth without calling Rank.
    if (Begin(false, mRules.stopsAtFirstHit == EScope::Everywhere)) {
        ForEachCandidate<2>(mRules.faceListLimitsLines,
                            [&](const Segment& segment) { CollectLine(segment); });
    }
    return mFound;
}

// One element at a time

void Collector::CollectVertex(int position, int vertex) {
    // An empty out-code puts the vertex within the box; where the box is not the exact shape, the
    // region has to confirm it.
    const bool inside = mRegion.CodeStoredVertex(vertex, mState) == EClipFlag::None &&
                        (mRules.boxIsExact || mRegion.TestVertexIn(mData.Vertex(vertex)));
    // Whether a line is contained is for the host to say, once all of its pieces have been seen.
    const bool weighsLines = mRules.tracksLines && mType == ESelectionType::Inside;
    if (!inside && !weighsLines) {
        return;
    }
    // The rules decide which number the tracker is asked about. For indices 9, 5 the second visit
    // asks for entry 5 by vertex number, or entry 1 by position.
    const MappedLine line = mLines.At(mRules.mapsVerticesByNumber ? vertex : position);
    if (!inside) {
        return mLines.NoteUncontained(line);
    }
    // When one hit settles the answer, it is recorded without a place or a rank. If no hit object
    // is created, mFound stays false and the walk goes on to the next vertex.
    if (mStopsAtFirstHit) {
        if (const AutoPtr<IIntersection> hit = NewVertexHit(position, line)) {
            Submit(*hit, kNoDistance);
        }
        return;
    }
    // Under this rule an inside vertex counts as found even when the checks below keep it from
    // being recorded, so the walk can return true without adding a hit.
    mFound |= mRules.countsUnrecordedVertices;
    if ((line && weighsLines) || (mRules.tracksLines && mLines.WasReported(line))) {
        return;
    }

    const vec4<float> placed = mData.Vertex(vertex);
    // The vertex must be strictly nearer: with a bound of 0.4, a depth of 0.4 is dropped and 0.3
    // goes on. Written as a negation, the test drops NaN as well.
    if (mRules.ranksHits && !(placed.z < DepthBound())) {
        return;
    }
    const auto distance = Rank(placed.z, [&] { return Length(placed.xy() - *mCenter); });
    if (const AutoPtr<IIntersection> hit = distance ? NewVertexHit(position, line) : nullptr) {
        const Positions positions{mState.Vertices(), mState.Stride()};
        PlaceOnVertex(*hit, positions.data ? positions.Homogeneous(vertex) : vec4<float>(0, 0, 0, 1));
        Submit(*hit, *distance);
    }
}

void Collector::CollectFacet(const Triangle& triangle) {
    const bool culls = mRules.cullsBackFaces != EScope::Nowhere && mSelection.IsCullBackFace();
    // A culled triangle leaves before its line is looked up, so it cannot mark that line as
    // uncontained.
    if ((culls && FacesAway(triangle, mData)) || !HasValidType()) {
        return;
    }
    MappedLine line = mRules.tracksLines ? mLines.At(triangle.position) : MappedLine();

    FacetContact contact;
    if (mTakesAll) {
        if (!(line && mType == ESelectionType::Inside) && !mLines.WasReported(line)) {
            contact = WholeFacet(triangle);
        }
    } else if (mType != ESelectionType::Inside) {
        if ((mType == ESelectionType::Touch || mRules.collectsCrossingTriangles) &&
            !mLines.WasReported(line)) {
            contact = CrossFacet(triangle);
        }
    } else if (!Contains(triangle)) {
        mLines.NoteUncontained(line);
    } else if (!line || mRules.containedLineFacet == EContainedLineFacet::RecordedAsFacet) {
        // Clearing the line makes the code below create a facet hit and keeps the line from being
        // marked as reported.
        line = {};
        contact = WholeFacet(triangle);
    } else {
        mFound |= mRules.containedLineFacet == EContainedLineFacet::CountsAsFound;
    }
    if (!contact) {
        return;
    }

    const auto distance = Rank(contact->depth, [&] {
        const auto [a, b, c] = triangle.vertices;
        return HitTest::DistanceToTriangleCenter(*mCenter, mData.Vertex(a).xy(), mData.Vertex(b).xy(),
                                                 mData.Vertex(c).xy());
    });
    // Leaving before NewLineHit matters, because that call marks the line as reported. A triangle
    // that loses here would otherwise hide a nearer one of the same line.
    if (!distance) {
        return;
    }
    const AutoPtr<IIntersection> hit =
        line ? NewLineHit(line) : AutoPtr<IIntersection>(mRequest.hits->NewFacetIntersection());
    if (hit) {
        if (!line) {
            hit->FacetIndex(triangle.number);
        }
        PlaceOnFacet(*hit, triangle, contact->place);
        Submit(*hit, *distance);
    }
}

void Collector::CollectEdges(const Triangle& triangle) {
    // Edges are numbered along the winding that the whole strip has.
    std::array<int, 3> corners = triangle.vertices;
    // Swapping two corners restores the strip's order: vertices 4, 6, 5 of a reversed triangle
    // become 4, 5, 6, so edge 0 is 4-5, edge 1 is 5-6 and edge 2 is 6-4.
    if (triangle.isReversed) {
        std::swap(corners[1], corners[2]);
    }
    if (mRules.cullsBackFaces == EScope::Everywhere && mSelection.IsCullBackFace() &&
        FacesAway(mData.Vertex(corners[0]), mData.Vertex(corners[1]), mData.Vertex(corners[2]))) {
        return;
    }
    if (!HasValidType() ||
        (!mTakesAll && mType == ESelectionType::Crossing && !mRules.collectsCrossingTriangles)) {
        return;
    }

    for (int edge = 0; edge < 3 && !(mFound && mStopsAtFirstHit); ++edge) {
        const int a = corners[edge], b = corners[(edge + 1) % 3];
        const EdgeContact contact = SelectEdge(a, b);
        if (!contact) {
            continue;
        }
        const auto distance = Rank(contact->depth, [&] {
            return HitTest::DistanceToLine(*mCenter, mData.Vertex(a).xy(), mData.Vertex(b).xy());
        });
        if (const AutoPtr<IIntersection> hit = distance ? NewEdgeHit(edge, a, b) : nullptr) {
            // The edge index runs from 0 to 2 within a triangle, so the facet index is needed to
            // tell which triangle is meant.
            hit->FacetIndex(triangle.number);
            PlaceOnEdge(*hit, a, b, contact->place);
            Submit(*hit, *distance);
        }
    }
}

void Collector::CollectLine(const Segment& segment) {
    const MappedLine line = mLines.At(segment.position);
    // With Inside, a reported line is still examined, since a later piece may show that it is not
    // contained.
    if (!HasValidType() || (mType != ESelectionType::Inside && mLines.WasReported(line))) {
        return;
    }
    const auto [a, b] = segment.vertices;
    const EdgeContact contact = SelectEdge(a, b);
    // A contained piece proves nothing about the whole line, so only a failure is noted and no hit
    // is made.
    if (line && mType == ESelectionType::Inside) {
        if (!contact) {
            mLines.NoteUncontained(line);
        }
        return;
    }
    if (!contact) {
        return;
    }
    // A hit id stands for the segments as they are, whatever lines they came from.
    const bool asMappedLine = line && (mTakesAll || !mState.HitID());
    if (const AutoPtr<IIntersection> hit =
            asMappedLine ? NewLineHit(line) : NewEdgeHit(segment.number, a, b)) {
        PlaceOnEdge(*hit, a, b, contact->place);
        Submit(*hit, mRules.ranksHits ? contact->depth : kNoDistance);
    }
}

// Deciding

bool Collector::HasValidType() const {
    if (mTakesAll || mType == ESelectionType::Inside || mType == ESelectionType::Crossing ||
        mType == ESelectionType::Touch) {
        return true;
    }
    ObjModel::Error(L"Invalid Selection Type");
    return false;
}

bool Collector::Contains(const Triangle& triangle) {
    const auto [a, b, c] = triangle.vertices;
    float depth = DepthBound();
    // The cheap out-codes come first. Three inside corners settle the matter for a convex region,
    // but in a concave one the triangle may still leave the region between them, so the region
    // tests it whole.
    return (mData.OutCode(a) | mData.OutCode(b) | mData.OutCode(c)) == EClipFlag::None &&
           mRegion.IsVertexInside(a, mState) && mRegion.IsVertexInside(b, mState) &&
           mRegion.IsVertexInside(c, mState) &&
           (mRegion.IsConvex() || mRegion.TestTriangleIn(a, b, c, mSelection, mState, depth));
}

Collector::FacetContact Collector::WholeFacet(const Triangle& triangle) {
    constexpr EVertexState kInside = EVertexState::Inside;
    const auto [a, b, c] = triangle.vertices;
    // Nothing measures a depth here, so the bound itself stands in for it.
    return {{mRegion.GetIntersectionPoint(a, b, c, kInside, kInside, kInside, mState), DepthBound()}};
}

Collector::FacetContact Collector::CrossFacet(const Triangle& triangle) {
    const auto [a, b, c] = triangle.vertices;
    Contact<vec2<float>> contact{ISelectionRegion::NO_UV, DepthBound()};
    if (mRegion.TestTriangleCrossing(a, b, c, mSelection, mState, contact.depth, contact.place)) {
        return contact;
    }
    return {};
}

Collector::EdgeContact Collector::SelectEdge(int a, int b) {
    // Ranked walks need the depth that the crossing test supplies, so they take it even when an
    // end lies inside.
    if (!mTakesAll && (mRules.ranksHits || mType == ESelectionType::Crossing)) {
        return CrossEdge(a, b);
    }
    const bool aInside = mTakesAll || mRegion.IsVertexInside(a, mState);
    const bool bInside = mTakesAll || mRegion.IsVertexInside(b, mState);
    float depth = DepthBound();
    if (!mTakesAll && mType == ESelectionType::Inside) {
        if (!aInside || !bInside ||
            !(mRegion.IsConvex() || mRegion.TestEdgeIn(a, b, mSelection, mState, depth))) {
            return {};
        }
    } else if (!aInside && !bInside) {
        // With Touch, one inside end is enough and the crossing test is saved; it runs when both
        // ends are outside, where the middle of the edge may still pass through.
        return CrossEdge(a, b);
    }
    return {{mRegion.GetIntersectionPoint(a, b, StateOf(aInside), StateOf(bInside), mState), depth}};
}

Collector::EdgeContact Collector::CrossEdge(int a, int b) {
    Contact<float> contact{ISelectionRegion::NO_LAMBDA, DepthBound()};
    if (mRegion.TestEdgeCrossing(a, b, mSelection, mState, contact.depth, contact.place)) {
        return contact;
    }
    return {};
}

/// The depth that the next element must beat.
float Collector::DepthBound() const {
    // While hits are measured from the centre, mNearest is a length on screen and cannot bound a
    // depth, so the fixed limit is used.
    return mCenter ? mRules.farthestDepth : mNearest;
}

/// The distance of an element that is hit; none when it loses to the nearest so far.
template <class Measure>
std::optional<float> Collector::Rank(float depth, Measure distanceFromCenter) const {
    if (!mCenter) {
        return mRules.ranksHits ? depth : kNoDistance;
    }
    const float distance = distanceFromCenter();
    // Ties pass: with 0.25 as the nearest so far, 0.25 is kept and 0.3 is dropped. Without a
    // centre this check is not needed, because DepthBound already gave mNearest to the tests.
    if (mKeepsNearest && !mStopsAtFirstHit && distance > mNearest) {
        return std::nullopt;
    }
    return distance;
}

// Recording

AutoPtr<IIntersection> Collector::NewVertexHit(int position, const MappedLine& line) {
    if (line) {
        // Without line tracking nothing is marked as reported, so several vertices of one line can
        // each yield an edge hit.
        return mRules.tracksLines ? NewLineHit(line) : NewEdgeHit(line.number, line.first, line.last);
    }
    const AutoPtr<IIntersection> hit = mRequest.hits->NewVertexIntersection();
    if (hit) {
        hit->Index(position);
    }
    return hit;
}

AutoPtr<IIntersection> Collector::NewLineHit(const MappedLine& line) {
    // The line is marked before the hit exists, so callers must have decided to record it. If
    // creation then fails, the line stays marked.
    mLines.NoteReported(line);
    return NewEdgeHit(line.number, line.first, line.last);
}

AutoPtr<IIntersection> Collector::NewEdgeHit(int index, int a, int b) {
    EdgeIntersection* const hit = mRequest.hits->NewEdgeIntersection();
    if (hit) {
        hit->Index(index);
        hit->SetMinMax(a, b);
    }
    return hit;
}

void Collector::PlaceOnVertex(IIntersection& hit, const vec4<float>& position) const {
    const SharedMatrix* const transform =
        mSelection.WantsTransformedPoints() ? mState.TransformMatrix() : nullptr;
    hit.IntersectionPoint(ToOutputSpace(position, transform, mSelection.WantsProjectedPoints()));
}

void Collector::PlaceOnEdge(IIntersection& hit, int a, int b, float lambda) const {
    if (mSelection.WantsPoints()) {
        ISelectionRegion::ComputeIntersectionPoint(mState.Vertices(), mState.Stride(), a, b, lambda,
                                                   mState.TransformMatrix(),
                                                   mSelection.WantsProjectedPoints(), hit);
    }
}

void Collector::PlaceOnFacet(IIntersection& hit, const Triangle& triangle, const vec2<float>& uv) const {
    const auto [a, b, c] = triangle.vertices;
    const bool placed = mSelection.WantsPoints() &&
                        ISelectionRegion::ComputeIntersectionPoint(mState.Vertices(), mState.Stride(), a, b,
                                                                   c, uv, mState.TransformMatrix(),
                                                                   mSelection.WantsProjectedPoints(), hit);
    // The normal is turned only if a point was computed, for a triangle whose corners were
    // swapped. A line hit is not a FacetIntersection, so the cast yields null and it is left
    // alone.
    if (auto* facet = placed && triangle.isReversed ? InterfaceCast<FacetIntersection>(&hit) : nullptr) {
        facet->IntersectionNormal(-facet->IntersectionNormal());
    }
}

void Collector::Submit(IIntersection& hit, float distance) {
    // What is taken without a test always names its item.
    if (void* const id = mTakesAll ? nullptr : mState.HitID()) {
        hit.HitID(id);
    } else {
        NameHit(hit, mRequest.item, mRequest.geometry, mState);
    }
    hit.InstanceID(mState.InstanceID());
    hit.HitDistance(distance);

    // The distance is set above because the list compares by it. Callers have ranked the element
    // already, so mNearest is overwritten without another comparison.
    if (mKeepsNearest && !mStopsAtFirstHit) {
        mRequest.hits->AddIfShortestDistance(&hit, true);
        mNearest = distance;
    } else {
        mRequest.hits->Add(&hit);
    }
    // Set whether or not the list kept the hit, as its answer is not looked at.
    mFound = true;
    hit.CheckOnHitCB(mSelection, mState);
}

} // namespace Vyr::Devices
