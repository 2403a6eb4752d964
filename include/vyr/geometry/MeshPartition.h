#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/List.h"
#include "vyr/objects/Tables.h"

#include <algorithm>
#include <memory>

namespace Vyr::Devices {

class AIndexBuffer;
class AVertexBuffer;
class AVirtualDevice;

/// One piece of an indexed mesh: the numbers of its vertices and primitives, in the order in which they
/// joined.
class VYR_DEVICES_API MeshSubSet : public NetObjectCountImpl<MeshSubSet> {
public:
    VYR_COUNTED(MeshSubSet)

    /// Copies both arrays; without memory both are empty.
    MeshSubSet(int vertexCount, const int* vertices, int primitiveCount, const int* primitives) {
        if (mVertices.Count(vertexCount) && mPrimitives.Count(primitiveCount)) {
            std::copy_n(vertices, vertexCount, mVertices.Data());
            std::copy_n(primitives, primitiveCount, mPrimitives.Data());
        } else {
            mVertices.Count(0);
        }
    }

    int GetNumVertices() const { return mVertices.Count(); }
    const int* GetVertexRefs() const { return mVertices.Data(); }
    int GetNumPrimitives() const { return mPrimitives.Count(); }
    const int* GetPrimitiveRefs() const { return mPrimitives.Data(); }

private:
    IntTable mVertices;
    IntTable mPrimitives;
};

/// Cuts a mesh into self-contained pieces of about a given number of vertices, in time linear in its size.
///
/// An indexed mesh of lines or triangles is cut into lists that grow breadth-first through shared vertices. A
/// piece takes primitives until it has reached the limit, so it may pass that by one vertex less than a
/// primitive has. A mesh without indices is cut into runs of vertices, which keep its topology; those of a
/// strip overlap. Every triangle keeps its winding. One thread at a time uses a partition.
class VYR_DEVICES_API MeshPartition : public NetObjectCountImpl<MeshPartition> {
public:
    VYR_COUNTED(MeshPartition)

    /// Holds the buffers; that of the indices may be null.
    MeshPartition(AVertexBuffer* vertices, AIndexBuffer* indices, int primitiveCount, EPrimitiveType type,
                  int maxVertices);
    MeshPartition(const MeshPartition& other);
    MeshPartition& operator=(const MeshPartition& other);
    ~MeshPartition();

    /// The topology of the pieces.
    EPrimitiveType PrimitiveType() const;

    /// Appends each piece's new buffers, on which the caller takes the first reference; the index buffer of a
    /// run is null. Primitives with an index beyond the vertices are left out. There are no pieces for a
    /// limit below 1, for other indexed topologies, or when an indexed mesh is partitioned a second time.
    /// When a piece cannot be made for want of memory, none of this call's pieces are appended.
    void Partition(_ArrayList<AVertexBuffer*>& vertexBuffers, _ArrayList<AIndexBuffer*>& indexBuffers);

protected:
    /// @name The two steps for an indexed mesh
    /// Both give null outside `Partition`.
    /// @{
    /// Null when no primitive remains.
    std::unique_ptr<MeshSubSet> NextSubMesh();
    void ExtractMesh(AVertexBuffer*& vertices, AIndexBuffer*& indices, const MeshSubSet& piece);
    /// @}

private:
    class PartitionState;
    struct PieceLists;

    // Both throw `std::bad_alloc` when memory runs out.
    void CutIntoConnectedPieces(const PieceLists& pieces);
    void CutIntoRuns(const PieceLists& pieces) const;

    AutoPtr<AVirtualDevice> mDevice;
    AutoPtr<AVertexBuffer> mVertexBuffer;
    AutoPtr<AIndexBuffer> mIndexBuffer;
    EPrimitiveType mPrimitiveType;
    int mMaxVertices;
    int mRemainingPrimitives;
    PartitionState* mState = nullptr; ///< Only while `Partition` runs.
};

} // namespace Vyr::Devices
