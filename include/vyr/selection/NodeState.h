#pragma once

#include "vyr/objects/List.h"
#include "vyr/objects/math/DevMatrix.h"
#include "vyr/selection/SelectionContext.h"
#include "vyr/selection/SelectionTypes.h"

#include <cstdint>
#include <memory>

namespace Vyr::Graphics {
class ARenderNode;
class Occurrence;
} // namespace Vyr::Graphics

namespace Vyr::Devices {

/// The vertices of the node in hand as a region sees them, by vertex number, and a state word for each: its
/// out-code against the region's box and, above that, what the test against the shape itself has found.
class VYR_DEVICES_API SelectionTempData {
public:
    static constexpr std::uint32_t OUT_CODE_MASK = 0xFF;
    static constexpr std::uint32_t OUTSIDE = 0x1000;
    static constexpr std::uint32_t INSIDE = 0x2000;
    static constexpr std::uint32_t CLASSIFIED = 0x4000;

    SelectionTempData() = default;
    SelectionTempData(const SelectionTempData& other) { *this = other; }
    SelectionTempData& operator=(const SelectionTempData& other);

    /// Sets the count. The contents last only if the capacity suffices; otherwise it becomes a quarter more
    /// than is asked. False, leaving no vertices, when memory has run out.
    bool Reserve(int count);
    /// Frees the arrays.
    void Clear();

    int Count() const { return mCount; }
    int Capacity() const { return mCapacity; }

    /// From the node's object space to the space of `Vertices`.
    ADevMatrix& Matrix() { return mMatrix; }
    const ADevMatrix& Matrix() const { return mMatrix; }
    vec4<float>* Vertices() const { return mVertices.get(); }
    std::uint32_t* States() const { return mStates.get(); }

    const vec4<float>& Vertex(int vertex) const { return Vertices()[vertex]; }
    EClipFlag OutCode(int vertex) const { return static_cast<EClipFlag>(States()[vertex] & OUT_CODE_MASK); }
    /// Whether these vertices all lie beyond one side of the box, and with them whatever they span.
    template <class... Numbers>
    bool ShareASide(Numbers... vertices) const {
        return ((States()[vertices] & ...) & OUT_CODE_MASK) != 0;
    }

    bool IsClassified(int vertex) const { return (States()[vertex] & CLASSIFIED) != 0; }
    bool IsClassifiedInside(int vertex) const { return (States()[vertex] & INSIDE) != 0; }
    void Classify(int vertex, bool inside) {
        States()[vertex] = ToBits(OutCode(vertex)) | CLASSIFIED | (inside ? INSIDE : OUTSIDE);
    }

private:
    std::unique_ptr<std::uint32_t[], VyrDeleter> mStates;
    std::unique_ptr<vec4<float>[], VyrDeleter> mVertices;
    int mCapacity = 0;
    int mCount = 0;
    ADevMatrix mMatrix;
};

/// The scene node that a selection query is visiting, and what its tests have found so far. It belongs to one
/// thread. Keep one for a whole query and `Reset` it between nodes, so that its scratch is allocated once.
///
/// It holds its two matrices and owns nothing else that it points to.
class VYR_DEVICES_API NodeState {
public:
    NodeState() = default;
    /// For a part of the same node: the copy has no hit id, no world matrix and empty scratch.
    NodeState(const NodeState& other);
    NodeState& operator=(const NodeState& other) = default;
    virtual ~NodeState();

    /// Takes over another state's node and flags and empties the edge list. The world matrix, the scratch and
    /// the line caches stay.
    void Reset(const NodeState& other);
    /// Frees the scratch.
    void Clear() { mSelectionData.Clear(); }

    /// @name What hits are told of the node
    /// @{
    /// A region's hits carry the id, when there is one, in place of item, geometry, node, path and matrix.
    virtual void* HitID() const { return mHitID; }
    /// Null is ignored.
    virtual void HitID(void* id);
    int InstanceID() const { return mNode.instanceID; }
    void InstanceID(int id) { mNode.instanceID = id; }
    Graphics::ARenderNode* RenderNode() const { return mNode.renderNode; }
    void RenderNode(Graphics::ARenderNode* node) { mNode.renderNode = node; }
    Graphics::Occurrence* Path() const { return mNode.path; }
    void Path(Graphics::Occurrence* path) { mNode.path = path; }
    SharedMatrix* WorldMatrix() const { return mWorldMatrix; }
    void WorldMatrix(SharedMatrix* world) { mWorldMatrix = world; }
    /// @}

    ESelectionLevel SelectionLevel() const { return mNode.level; }
    void SelectionLevel(ESelectionLevel level) { mNode.level = level; }

    /// @name Flags
    /// @{
    /// The node lies wholly inside the region, so that its elements need no test.
    bool IsAllInside() const { return Has(kAllInside); }
    void IsAllInside(bool on) { Set(kAllInside, on); }
    /// The node lies between the near and far planes, so that a screen-space region can ignore depth.
    bool Is2D() const { return Has(k2D); }
    void Is2D(bool on) { Set(k2D, on); }
    /// Any edge of a polygon region may cross the node, not only those of `EdgeList`.
    bool IsTestAll() const { return Has(kTestAll); }
    void IsTestAll(bool on) { Set(kTestAll, on); }
    /// A hit callback has asked to stop.
    bool IsAborted() const { return Has(kAborted); }
    void IsAborted(bool on) { Set(kAborted, on); }
    /// Elements are reported as the lines that the geometry's `LineMappings` assigns them to.
    bool IsLineProcessed() const { return Has(kLineProcessed); }
    void IsLineProcessed(bool on) { Set(kLineProcessed, on); }
    /// For the host.
    bool IsPickable() const { return Has(kPickable); }
    void IsPickable(bool on) { Set(kPickable, on); }
    /// @}

    /// @name A part of the node, such as a cell of an acceleration grid
    /// Null stands for all.
    /// @{
    /// The vertices to transform and code.
    ListOfInts* VertexIndexArray() const { return mNode.vertexIndices; }
    void VertexIndexArray(ListOfInts* vertices) { mNode.vertexIndices = vertices; }
    /// The lines or triangles to test.
    ListOfInts* FaceIndexArray() const { return mNode.faceIndices; }
    void FaceIndexArray(ListOfInts* faces) { mNode.faceIndices = faces; }
    /// What vertex collection walks in place of the geometry's indices.
    ListOfInts* IndexArray() const { return mNode.indices; }
    void IndexArray(ListOfInts* indices) { mNode.indices = indices; }
    EISect CellStatus() const { return mNode.cellStatus; }
    void CellStatus(EISect status) { mNode.cellStatus = status; }
    /// @}

    /// @name Where the points of hits come from
    /// The geometry sets these for as long as a region collects.
    /// @{
    const float* Vertices() const { return mNode.vertices; }
    void Vertices(const float* positions) { mNode.vertices = positions; }
    /// In floats.
    int Stride() const { return mNode.stride; }
    void Stride(int stride) { mNode.stride = stride; }
    /// From object space to the space in which points are reported.
    SharedMatrix* TransformMatrix() const { return mNode.transform; }
    void TransformMatrix(SharedMatrix* transform) { mNode.transform = transform; }
    /// @}

    /// @name The host's lists of mapped lines
    /// @{
    /// The lines already reported, which are not reported again.
    ListOfInts* LineIndexCacheIntsection() const { return mReportedLines; }
    void LineIndexCacheIntsection(ListOfInts* lines) { mReportedLines = lines; }
    /// Under `ESelectionType::Inside`, the lines that were found to reach outside the region.
    ListOfInts* LineIndexCacheContain() const { return mUncontainedLines; }
    void LineIndexCacheContain(ListOfInts* lines) { mUncontainedLines = lines; }
    /// @}

    /// The edges of a polygon region that come near the node.
    ListOfInts& EdgeList() { return mEdgeList; }
    const ListOfInts& EdgeList() const { return mEdgeList; }
    SelectionTempData& SelectionData() { return mSelectionData; }
    const SelectionTempData& SelectionData() const { return mSelectionData; }

private:
    enum EFlag : std::uint8_t {
        kAllInside = 1,
        k2D = 2,
        kTestAll = 4,
        kAborted = 8,
        kLineProcessed = 16,
        kPickable = 32,
    };

    /// What both a copy and `Reset` take over.
    struct Node {
        EFlag flags = static_cast<EFlag>(kTestAll | kPickable);
        ESelectionLevel level = ESelectionLevel::None;
        EISect cellStatus = EISect::Intersect;
        int instanceID = -1;
        int stride = -1;
        const float* vertices = nullptr;
        ListOfInts* vertexIndices = nullptr;
        ListOfInts* faceIndices = nullptr;
        ListOfInts* indices = nullptr;
        Graphics::ARenderNode* renderNode = nullptr;
        Graphics::Occurrence* path = nullptr;
        AutoPtr<SharedMatrix, Atomic> transform;
    };

    bool Has(EFlag flag) const { return HasAny(mNode.flags, flag); }
    void Set(EFlag flag, bool on) { SetBits(mNode.flags, flag, on); }

    ListOfInts mEdgeList;
    Node mNode;
    void* mHitID = nullptr;
    AutoPtr<SharedMatrix, Atomic> mWorldMatrix;
    ListOfInts* mReportedLines = nullptr;
    ListOfInts* mUncontainedLines = nullptr;
    SelectionTempData mSelectionData;
};

} // namespace Vyr::Devices
