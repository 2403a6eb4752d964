#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/List.h"

#include <array>

namespace Vyr::Devices {

enum class EVertexFieldUsage : std::uint32_t;
class AIndexBuffer;
class AMeshChannel;
class AVertexBuffer;
class MeshDualVerticesChannel;
class MeshEdgeDetectionChannel;
class MeshEdgeMatchChannel;
class MeshPolygonEdgeChannel;
class MeshPolygonEdgeSeamIDChannel;
class MeshPolygonIDChannel;
class MeshPolygonPerimeterChannel;
class MeshSupplement;
class MeshVertexFaceChannel;
class MeshVertexIDChannel;
class MeshVertexIDPolygonChannel;
class SimpleMesh;

/// The analysis record of a triangle mesh: its buffers, its vertex bindings, and channels of derived data
/// that are built on request. Changing the buffers leaves the channels as they are.
///
/// Pointers are exchanged atomically, but getters add no reference: do not replace what another thread reads.
class VYR_DEVICES_API MeshData : public ARefCounted, public NetObjectCountImpl<MeshData> {
public:
    VYR_OBJECT(MeshData, ARefCounted, L"MeshData")

    MeshData();
    /// A copy shares the buffers and channels and gets bindings of its own.
    MeshData(const MeshData& other);
    MeshData& operator=(const MeshData& other);
    MeshData(MeshData&& other) noexcept;
    MeshData& operator=(MeshData&& other) noexcept;
    ~MeshData() override;

    /// Ignores anything but a triangle list or strip with vertices. `indices` may be null.
    void Initialize(AIndexBuffer* indices, AVertexBuffer* vertices, EPrimitiveType type);

    int NumVertices() const { return mNumVertices; }
    /// Half-edges: one per corner.
    int NumEdges() const { return mNumEdges; }
    int NumFaces() const { return mNumFaces; }
    EPrimitiveType PrimitiveType() const { return mPrimitiveType; }

    AIndexBuffer* FaceBuffer() const { return mFaceBuffer; }
    AIndexBuffer* IndexBuffer() const { return mFaceBuffer; }
    AVertexBuffer* VertexBuffer() const { return mVertexBuffer; }
    void VertexBuffer(AVertexBuffer* vertices);

    /// Null until bindings are made.
    MeshSupplement* Supplement() const { return mSupplement; }
    /// Detects the position bindings afresh.
    void InitializeBindings(float tolerance);
    /// Detects one field's bindings, and first those of the positions if there are none.
    void BuildBinding(EVertexFieldUsage usage, float tolerance);

    /// Builds the channel of that class name unless it is built already. Only edge matching builds what it
    /// depends on; another channel answers false until its `ChannelDependencies` are built. On a strip, only
    /// dual vertices can be derived.
    bool BuildChannel(UString* name);
    AMeshChannel* GetChannel(UString* name) const;
    /// Stores a channel in the slot of its class name; ignores any other object.
    void SetChannel(AMeshChannel* channel);

    MeshDualVerticesChannel* DualVertices() const;
    MeshEdgeMatchChannel* EdgeMatch() const;
    MeshEdgeDetectionChannel* EdgeDetection() const;
    MeshPolygonEdgeChannel* PolygonEdge() const;
    MeshPolygonEdgeSeamIDChannel* PolygonEdgeSeamID() const;
    MeshPolygonIDChannel* PolygonID() const;
    MeshPolygonPerimeterChannel* PolygonPerimeter() const;
    MeshVertexFaceChannel* VertexFace() const;
    MeshVertexIDChannel* VertexID() const;
    MeshVertexIDPolygonChannel* VertexIDPolygon() const;

    /// Also drops the four channels that derive from the polygon edges.
    void PolygonEdge(MeshPolygonEdgeChannel* channel);

    /// Copies the n vertices of `source` into the larger `target`, whose vertex n + k repeats the source's
    /// vertex `indexMap[k]`. Fields and components that only the target has become 0. False when the
    /// target is smaller, the map is needed and null, or a buffer cannot be mapped.
    static bool CloneVertices(AVertexBuffer* source, AVertexBuffer* target, const int* indexMap);

private:
    static constexpr std::size_t kChannelCount = 10;

    template <class Channel>
    Channel* ChannelOf() const;

    int mNumVertices = 0;
    int mNumEdges = 0;
    int mNumFaces = 0;
    EPrimitiveType mPrimitiveType = EPrimitiveType::TriangleList;
    AutoPtr<AIndexBuffer, Atomic> mFaceBuffer;
    AutoPtr<AVertexBuffer, Atomic> mVertexBuffer;
    AutoPtr<MeshSupplement, Atomic> mSupplement;
    std::array<AutoPtr<AMeshChannel, Atomic>, kChannelCount> mChannels;
};

/// Finds the `MeshData` of a mesh, and holds a reference on both. It does not lock.
class VYR_DEVICES_API MeshDataContainer : public ARefCounted, public NetObjectCountImpl<MeshDataContainer> {
public:
    VYR_OBJECT(MeshDataContainer, ARefCounted, L"MeshDataContainer")

    MeshDataContainer();
    MeshDataContainer(const MeshDataContainer& other);
    MeshDataContainer& operator=(const MeshDataContainer& other);
    ~MeshDataContainer() override;

    /// The data that was added first for the mesh, or null.
    MeshData* GetMeshData(const SimpleMesh* mesh) const;
    void AddMeshData(SimpleMesh* mesh, MeshData* data);
    void RemoveMeshData(const SimpleMesh* mesh);

private:
    struct MeshToDataPair;

    int IndexOf(const SimpleMesh* mesh) const;

    _ArrayList<MeshToDataPair> mPairs;
};

} // namespace Vyr::Devices
