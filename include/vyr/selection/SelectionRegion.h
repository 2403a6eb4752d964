#pragma once

#include "vyr/objects/math/Box.h"
#include "vyr/selection/IntersectionList.h"
#include "vyr/selection/NodeState.h"

namespace Vyr::Devices {

class AccGrid;
class ADrawContext;

/// All regions share one walk over a geometry's elements. These are the ways in which they differ in it.
struct WalkRules {
    enum class EScope { Nowhere, FacetCollection, Everywhere };

    /// What becomes, under `ESelectionType::Inside`, of a contained triangle that belongs to a mapped line.
    enum class EContainedLineFacet { Ignored, CountsAsFound, RecordedAsFacet };

    /// The region is its own box: a vertex without an out-code is inside, and `TestVertexIn` is not asked.
    bool boxIsExact = false;

    /// The region is a probe, a point or a ray. It collects for `ESelectionType::Touch` alone, leaves every
    /// edge and triangle to its crossing tests, and ranks hits by the depth that those give.
    bool ranksHits = false;
    /// The depth that the first hit must beat.
    float farthestDepth = 1.001f;
    /// Where `SelectionContext::IsFirstHit` ends a collection.
    EScope stopsAtFirstHit = EScope::Nowhere;

    /// Where `SelectionContext::IsCullBackFace` applies.
    EScope cullsBackFaces = EScope::Nowhere;
    /// Whether anything but vertices is collected for `ESelectionType::Crossing`.
    bool collectsCrossingTriangles = false;
    bool collectsCrossingLines = true;
    /// Whether facets and edges of a node that is all inside are collected without a test.
    bool trustsAllInside = false;

    /// Which walks keep to `NodeState::FaceIndexArray`.
    bool faceListLimitsItemTests = false;
    bool faceListLimitsTriangles = false;
    bool faceListLimitsLines = true;

    /// Whether triangles stand for their mapped lines, and vertices heed the line caches.
    bool tracksLines = false;
    /// Whether a vertex finds its line by its number rather than by its position in the index stream.
    bool mapsVerticesByNumber = false;
    /// Whether a vertex inside makes the answer true even when its line keeps it from being recorded.
    bool countsUnrecordedVertices = false;
    EContainedLineFacet containedLineFacet = EContainedLineFacet::Ignored;
};

/// The shape against which a selection query tests geometry. After `Initialize` it is only read, so threads
/// may share it as long as each has its own node state.
///
/// A geometry first has its vertices brought into the region's space, by `TestVerticesToBox` or
/// `TransformVertices`; every later test finds them in the node state, by number. Strides count floats. Index
/// streams hold 16-bit or 32-bit numbers, and null stands for 0, 1, 2 and so on. An element that names a
/// vertex which does not exist is passed over.
class VYR_DEVICES_API ISelectionRegion : public IBaseInterface {
public:
    VYR_INTERFACE(ISelectionRegion, IBaseInterface, L"Vyr.Devices.ISelectionRegion")

    static constexpr float EPSILON = 1e-5f;
    /// A depth just beyond the far plane, which any visible hit beats.
    static constexpr float BEYOND_FAR_PLANE = WalkRules{}.farthestDepth;
    /// The edge parameter and the triangle coordinates of a hit that is at no one place.
    static constexpr float NO_LAMBDA = -1;
    static constexpr vec2<float> NO_UV{-1, -1};

    /// Call it before each query, once the shape is set.
    virtual void Initialize(ADrawContext& context, const SelectionContext& selection) = 0;
    virtual ERegionType RegionType() const = 0;
    virtual bool IsConvex() const = 0;

    /// In window pixels for a screen-space region, in its own space for any other.
    virtual Box3 BoundingBox() const { return mBoundingBox; }
    virtual Box3 BoundingBoxNDC() const { return mBoundingBoxNDC; }

    /// @name Boxes
    /// `EISect::Intersect` is always a safe answer.
    /// @{
    /// For a node's box in the world, in the coordinates of the region's locale.
    virtual EISect CompareToBoundingBox(const SelectionContext& selection, NodeState& state,
                                        const SBox3& box) = 0;
    /// For a geometry's box in model space. It may mark the node as all inside.
    virtual EISect CompareToModelBox(const Box3& box, const ADevMatrix& world, const ALocale* locale,
                                     const SelectionContext& selection, NodeState& state);
    /// Appends a new state, which the caller deletes, for each cell of the grid that needs testing.
    virtual EGridTestStatus TestToAccGrid(const Box3& box, EPrimitiveType type, const ADevMatrix& world,
                                          const ALocale* locale, AccGrid* grid,
                                          const SelectionContext& selection, NodeState& state,
                                          _ArrayList<NodeState*>& cells);
    /// @}

    /// @name Vertices
    /// @{
    /// Transforms the vertices, or those whose bit of `mask` is set, into the node state and gives each its
    /// out-code. At item level it stops as soon as the answer is known. `index` may receive a vertex that is
    /// hit.
    virtual EVertexClip TestVerticesToBox(int count, int stride, const float* vertices, EPrimitiveType type,
                                          const ADevMatrix& world, const ALocale* locale,
                                          const SelectionContext& selection, NodeState& state,
                                          float& distance, int& index, const BitArray* mask) = 0;
    /// At item level under `ESelectionType::Inside`: whether all the vertices are inside.
    virtual bool TestVerticesIn(int count, int stride, const float* vertices, const ADevMatrix& world,
                                const ALocale* locale, const SelectionContext& selection, NodeState& state,
                                float& distance, int& index);
    /// Only transforms, and writes no out-codes. With `out` the results go not to the node state but to a new
    /// array, which the caller frees with `VyrDelete`; it is null when memory has run out.
    virtual void TransformVertices(int count, int stride, const float* vertices, const ADevMatrix& world,
                                   const ALocale* locale, NodeState& state, vec4<float>** out) = 0;
    /// @}

    /// @name Whether an item is hit
    /// Each takes a list or a strip and answers false for any other topology. The crossing tests report the
    /// first element that is hit; a probe reports the nearest one within `distance`, which it lowers. The
    /// containment tests presume that the vertices are inside, and report the last element.
    /// @{
    virtual bool TestTrianglesCrossing(int count, const void* indices, bool indices16, EPrimitiveType type,
                                       const SelectionContext& selection, NodeState& state, float& distance,
                                       TriangleIndices& triangle, vec2<float>& uv);
    virtual bool TestLinesCrossing(int count, const void* indices, bool indices16, EPrimitiveType type,
                                   const SelectionContext& selection, NodeState& state, float& distance,
                                   LineIndices& line, float& lambda);
    /// False when there is no triangle, or all are culled.
    virtual bool TestTrianglesIn(int count, const void* indices, bool indices16, EPrimitiveType type,
                                 const SelectionContext& selection, NodeState& state, float& distance,
                                 TriangleIndices& triangle, vec2<float>& uv);
    virtual bool TestLinesIn(int count, const void* indices, bool indices16, EPrimitiveType type,
                             const SelectionContext& selection, NodeState& state, float& distance,
                             LineIndices& line, float& lambda);
    /// @}

    /// @name Collecting hits
    /// Each adds a hit for every element selected, in the order of the stream, and answers whether there was
    /// any. Nothing occludes. Item and geometry may be null; without a list the answer is false.
    /// @{
    /// Each vertex once, however often it is indexed.
    virtual bool CollectVertices(int count, const void* indices, bool indices16, EPrimitiveType type,
                                 IRenderItem* item, IRenderGeom* geometry, const SelectionContext& selection,
                                 NodeState& state, IIntersectionList* hits);
    virtual bool CollectFacets(int count, const void* indices, bool indices16, EPrimitiveType type,
                               IRenderItem* item, IRenderGeom* geometry, const SelectionContext& selection,
                               NodeState& state, IIntersectionList* hits);
    /// The edges of triangles. One that two triangles share comes twice.
    virtual bool CollectEdges(int count, const void* indices, bool indices16, EPrimitiveType type,
                              IRenderItem* item, IRenderGeom* geometry, const SelectionContext& selection,
                              NodeState& state, IIntersectionList* hits);
    virtual bool CollectLines(int count, const void* indices, bool indices16, EPrimitiveType type,
                              IRenderItem* item, IRenderGeom* geometry, const SelectionContext& selection,
                              NodeState& state, IIntersectionList* hits);
    /// @}

    /// @name Single elements, by vertex number
    /// A crossing test must refuse an element whose vertices share an out-code bit, and the walks do not ask
    /// about those. A probe accepts only what is nearer than `distance`, and lowers it.
    /// @{
    virtual bool TestTriangleCrossing(int i0, int i1, int i2, const SelectionContext& selection,
                                      NodeState& state, float& distance, vec2<float>& uv) = 0;
    virtual bool TestEdgeCrossing(int i0, int i1, const SelectionContext& selection, NodeState& state,
                                  float& distance, float& lambda) = 0;
    /// These two are asked only once the vertices have been found inside.
    virtual bool TestTriangleIn(int i0, int i1, int i2, const SelectionContext& selection, NodeState& state,
                                float& distance);
    virtual bool TestEdgeIn(int i0, int i1, const SelectionContext& selection, NodeState& state,
                            float& distance);
    /// @}

    /// @name The shape itself, for transformed vertices
    /// @{
    /// Asked only about points inside the region's box.
    virtual bool TestVertexIn(const vec4<float>& vertex) = 0;
    virtual bool TestTriangleIntersect(const vec4<float>& a, const vec4<float>& b, const vec4<float>& c,
                                       const SelectionContext& selection, NodeState& state, float& distance,
                                       vec2<float>& uv) = 0;
    virtual bool TestEdgeIntersect(const vec4<float>& a, const vec4<float>& b,
                                   const SelectionContext& selection, NodeState& state, float& distance,
                                   float& lambda) = 0;
    /// @}

    /// @name Where to report an element that is hit through its vertices
    /// Nowhere, unless a host's region knows better.
    /// @{
    virtual float GetIntersectionPoint(int i0, int i1, EVertexState state0, EVertexState state1,
                                       NodeState& state);
    virtual vec2<float> GetIntersectionPoint(int i0, int i1, int i2, EVertexState state0, EVertexState state1,
                                             EVertexState state2, NodeState& state);
    virtual vec3<float> GetIntersectionPoint(IRenderGeom* geometry, NodeState& state);
    /// @}

    /// @name The points of hits
    /// @{
    /// From object space to the query's output space; null when there is nothing to transform. Without
    /// `world` the draw context's world matrix applies.
    static ReturnPtr<SharedMatrix> ComputeTransformMatrix(const SelectionContext& selection,
                                                          ADrawContext& context, const ADevMatrix* world);
    /// Gives the hit its place on an edge. False, leaving the hit alone, without vertices or off the edge.
    static bool ComputeIntersectionPoint(const float* vertices, int stride, int i0, int i1, float lambda,
                                         const SharedMatrix* transform, bool projective, IIntersection& hit);
    /// The same on a triangle; a facet hit also gets its normal.
    static bool ComputeIntersectionPoint(const float* vertices, int stride, int i0, int i1, int i2,
                                         const vec2<float>& uv, const SharedMatrix* transform,
                                         bool projective, IIntersection& hit);
    /// @}

    /// `world`, which leads into `locale`, and then `viewProj`, which takes points of `viewLocale`.
    static void SetWorldViewProj(ADevMatrix& out, const ADevMatrix& world, const ALocale* locale,
                                 const ALocale* viewLocale, const ADevMatrix& viewProj);

protected:
    ISelectionRegion() = default;
    ISelectionRegion(const ISelectionRegion&) = default;
    ISelectionRegion& operator=(const ISelectionRegion&) = default;

    virtual const WalkRules& Rules() const;
    /// The out-code of a vertex in the node state, worked out afresh: `TransformVertices` leaves none.
    virtual EClipFlag CodeStoredVertex(int vertex, NodeState& state) const = 0;

    /// Whether a coded vertex is inside the shape, which is asked once for each.
    bool IsVertexInside(int vertex, NodeState& state);
    /// Whether a corner of the triangle is inside the shape; `uv` then says where to report it.
    bool TestCornersIn(int i0, int i1, int i2, NodeState& state, vec2<float>& uv);

    /// The line that the geometry's `LineMappings` has at a position, and its ends; false when there is none.
    static bool GetLineIndices(IRenderGeom* geometry, int position, int& line, unsigned& first,
                               unsigned& last);

    Box3 mBoundingBox;
    Box3 mBoundingBoxNDC;

private:
    friend class Collector;
};

} // namespace Vyr::Devices
