#pragma once

#include "selection/ElementStream.h"
#include "selection/LineTracker.h"
#include "selection/Positions.h"

#include <optional>

namespace Vyr::Devices {

/// Tells a hit what was hit and where that is in the scene.
void NameHit(IIntersection& hit, IRenderItem* item, IRenderGeom* geometry, const NodeState& state);

/// The one walk that turns a geometry's elements into hits. The region supplies the tests, and its
/// `WalkRules` the differences. A collector serves a single call of one of its walks, which answers whether
/// it found anything.
class Collector {
public:
    /// What is walked, and where the hits go.
    struct Request {
        ElementStream elements;
        IRenderItem* item;
        IRenderGeom* geometry;
        const SelectionContext& selection;
        NodeState& state;
        IIntersectionList* hits;
    };

    /// For vertices that the region has brought into the node state.
    Collector(ISelectionRegion& region, const Request& request);
    /// For a node that is all inside and has nothing to be culled, so that no vertex need be transformed.
    static Collector Untested(ISelectionRegion& region, const Request& request, int vertexCount);

    bool Vertices();
    /// For an untested collector. `toNDC` serves to measure from the region's centre.
    bool AllVertices(const Positions& positions, const ADevMatrix& toNDC);
    bool Facets();
    bool Edges();
    bool Lines();

private:
    /// How an element is hit: its place, an edge parameter or triangle coordinates, and its depth.
    template <class Place>
    struct Contact {
        Place place;
        float depth;
    };
    using EdgeContact = std::optional<Contact<float>>;
    using FacetContact = std::optional<Contact<vec2<float>>>;

    Collector(ISelectionRegion& region, const Request& request, const WalkRules& rules, int vertexCount);

    bool Begin(bool measuresFromCenter, bool stopsAtFirstHit);
    template <class Visit>
    void ForEachVertex(const ListOfInts* listed, int entries, Visit visit);
    template <int N, class Visit>
    void ForEachCandidate(bool keepsToFaceList, Visit visit);

    void CollectVertex(int position, int vertex);
    void CollectFacet(const Triangle& triangle);
    void CollectEdges(const Triangle& triangle);
    void CollectLine(const Segment& segment);

    bool HasValidType() const;
    bool Contains(const Triangle& triangle);
    FacetContact WholeFacet(const Triangle& triangle);
    FacetContact CrossFacet(const Triangle& triangle);
    EdgeContact SelectEdge(int a, int b);
    EdgeContact CrossEdge(int a, int b);

    float DepthBound() const;
    template <class Measure>
    std::optional<float> Rank(float depth, Measure distanceFromCenter) const;

    AutoPtr<IIntersection> NewVertexHit(int position, const MappedLine& line);
    AutoPtr<IIntersection> NewLineHit(const MappedLine& line);
    AutoPtr<IIntersection> NewEdgeHit(int index, int a, int b);
    void PlaceOnVertex(IIntersection& hit, const vec4<float>& position) const;
    void PlaceOnEdge(IIntersection& hit, int a, int b, float lambda) const;
    void PlaceOnFacet(IIntersection& hit, const Triangle& triangle, const vec2<float>& uv) const;
    void Submit(IIntersection& hit, float distance);

    ISelectionRegion& mRegion;
    const WalkRules& mRules;
    const Request mRequest;
    const SelectionContext& mSelection;
    NodeState& mState;
    const SelectionTempData& mData;
    const ESelectionType mType;
    const int mVertexCount;
    LineTracker mLines;

    bool mTakesAll = false; ///< Every element is a hit without a test.
    bool mKeepsNearest = false;
    bool mStopsAtFirstHit = false;
    std::optional<vec2<float>> mCenter; ///< Set while hits are measured from it.
    float mNearest = 0;                 ///< The distance to beat while only the nearest hit is kept.
    bool mFound = false;
};

} // namespace Vyr::Devices
