#pragma once

#include "selection/Collector.h"

#include <limits>

namespace Vyr::Devices {

/// The level that `ESelectionLevel::ByPrimitive` stands for with this topology; any other level as it is.
ESelectionLevel ResolveLevel(ESelectionLevel level, EPrimitiveType type);

/// Reports that a test cannot handle a topology, and answers false for the test to pass on.
bool RefusePrimitiveType();

/// The world matrix of a selection test: the one given, or else the one that the geometry would be drawn
/// with.
const ADevMatrix& WorldOf(const ADrawContext& context, const ADevMatrix* given, const IRenderItem* item);

/// The steps in which a region is asked about one run of primitives in memory, be it a mesh's or a client's.
/// The steps of an item test leave what they find in `distance` and `point`.
struct PrimitivePick {
    /// For a node that is all inside, in place of any test of its vertices.
    void TransformVertices();

    /// Codes the vertices. A vertex that is hit becomes the point.
    EVertexClip TestVerticesToBox(const BitArray* mask = nullptr);
    /// Whether that answer is a hit when the vertices are all there is.
    bool HitsAPoint(EVertexClip clip);
    bool TestVerticesIn();
    /// Whether any line or triangle touches the region, and whether all lie within it.
    bool TestPrimitivesCrossing();
    bool TestPrimitivesIn();

    /// Has the region collect at facet, edge or vertex level; the vertices are in the node state.
    bool Collect(ESelectionLevel level);

    /// A hit with the instance, the distance and the point; null without a list, or when its creator has
    /// none.
    AutoPtr<IIntersection> NewItemHit() const;
    void AddItemHit(IIntersection& hit) const;
    /// Both of these, for a hit that names its item and its geometry.
    void RecordItemHit() const;

    ADrawContext& context;
    ISelectionRegion& region;
    Collector::Request request;
    Positions positions;
    const ADevMatrix& world;
    const ALocale* locale;

    float distance = region.RegionType() == ERegionType::Ray ? std::numeric_limits<float>::max()
                                                             : ISelectionRegion::BEYOND_FAR_PLANE;
    /// The depth of a probe's nearest vertex. It is no bound for the primitives, which it would hide.
    float vertexDistance = std::numeric_limits<float>::max();
    vec3<float> point = {}; ///< In object space.

private:
    template <class TestLines, class TestTriangles>
    bool TestPrimitives(TestLines testLines, TestTriangles testTriangles);
    void PlaceAtVertex(int vertex);
};

} // namespace Vyr::Devices
