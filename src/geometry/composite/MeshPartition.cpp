#include "vyr/geometry/MeshPartition.h"

#include "foundation/NewOrNull.h"
#include "foundation/Scratch.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/buffers/VertexBufferBuilder.h"
#include "vyr/foundation/Primitives.h"
#include "vyr/objects/Scope.h"
#include "vyr/objects/Tables.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/BufferCache.h"

#include <algorithm>
#include <span>

namespace Vyr::Devices {

namespace {

constexpr int kMaxVerticesWithShortIndices = 0x10000;

// The scratch below throws `std::bad_alloc` when memory runs out, which `Partition` stops.

/// The vertices from `first` up to, not including, `last`.
struct VertexRun {
    struct Iterator {
        int vertex;
        int operator*() const { return vertex; }
        Iterator& operator++() {
            ++vertex;
            return *this;
        }
        bool operator==(const Iterator&) const = default;
    };

    int first;
    int last;

    std::size_t size() const { return static_cast<std::size_t>(last - first); }
    Iterator begin() const { return {first}; }
    Iterator end() const { return {last}; }
};

/// Keeps all streams of a vertex buffer mapped, and copies vertices out of them.
class VertexSource {
public:
    explicit VertexSource(AVertexBuffer& buffer) : mFormat(buffer.VertexFormat()) {
        const int streamCount = mFormat ? mFormat->StreamCount() : 0;
        mCount = streamCount > 0 ? buffer.VertexCount() : 0;
        for (int stream = 0; stream < streamCount; ++stream) {
            const MappedStream& mapped = mStreams.emplace_back(buffer, stream);
            mCount = mapped.Stride() >= mFormat->Stride(stream) ? std::min(mCount, mapped.VertexCount()) : 0;
        }
    }

    /// The vertices that can be read.
    int Count() const { return mCount; }

    /// A new buffer of these vertices, made by the cache of `device`, which may be null.
    template <class Vertices>
    AVertexBuffer* Copy(const Vertices& vertices, AVirtualDevice* device) const {
        const int count = static_cast<int>(vertices.size());
        VertexBufferBuilder copy(count, mFormat);
        if (!copy.SetVertexCount(count)) {
            return nullptr;
        }
        for (int stream = 0; stream < copy.StreamCount(); ++stream) {
            const int stride = copy.Stride(stream);
            float* target = copy.Stream(stream);
            for (const int vertex : vertices) {
                target = std::copy_n(mStreams[stream].Vertex(vertex), stride, target);
            }
        }
        return copy.ToVertexBuffer(device, EResourceUsage::Default, EAccessFlags::ReadWrite,
                                   EBufferState::System, true);
    }

private:
    AVertexFormat* mFormat;
    ScratchVector<MappedStream> mStreams;
    int mCount;
};

/// The first so many primitives of an index buffer, which stays mapped.
class IndexedPrimitives {
public:
    IndexedPrimitives(AIndexBuffer& indices, EPrimitiveType type, int count)
        : mIndices(indices),
          mType(type),
          mCornerCount(ElementsInPrimitives(type, 1)),
          mCount(std::min(count, PrimitivesInElements(type, mIndices.Count()))) {}

    int Count() const { return mCount; }
    int CornerCount() const { return mCornerCount; }

    /// In the order of the elements.
    template <class Visit>
    void ForEachVertex(int primitive, Visit visit) const {
        const int first = FirstElementOf(mType, primitive);
        for (int element = first; element < first + mCornerCount; ++element) {
            visit(mIndices[element]);
        }
    }

    /// In the order of the winding.
    std::uint32_t VertexAt(int primitive, int corner) const {
        return mIndices[ElementOfCorner(mType, primitive, corner)];
    }

private:
    MappedIndices mIndices;
    EPrimitiveType mType;
    int mCornerCount;
    int mCount;
};

/// For each vertex, the primitives that use it, in ascending order; and which primitives are still free.
class VertexPrimitiveSets {
public:
    static constexpr int kNone = -1;

    /// A counting sort. A primitive with a vertex that does not exist is never free.
    VertexPrimitiveSets(const IndexedPrimitives& primitives, int vertexCount)
        : mSets(vertexCount), mCursors(vertexCount), mTaken(primitives.Count()) {
        MustGrow(mSets.Count() == vertexCount && mTaken.Length() == primitives.Count());
        for (int primitive = 0; primitive < primitives.Count(); ++primitive) {
            primitives.ForEachVertex(primitive, [&](std::uint32_t vertex) {
                if (vertex < mCursors.size()) {
                    ++mCursors[vertex];
                } else {
                    Take(primitive);
                }
            });
        }
        int total = 0;
        for (int vertex = 0; vertex < vertexCount; ++vertex) {
            mSets.Start(vertex) = total;
            total += mCursors[vertex];
        }
        MustGrow(mSets.SetSetsSize(total));

        // Filling each set from its end brings the cursors back to 0.
        for (int primitive = primitives.Count() - 1; primitive >= 0; --primitive) {
            primitives.ForEachVertex(primitive, [&](std::uint32_t vertex) {
                if (vertex < mCursors.size()) {
                    mSets.Member(mSets.Start(vertex) + --mCursors[vertex]) = primitive;
                }
            });
        }
    }

    void Take(int primitive) { mTaken.Set(primitive); }

    // A primitive never becomes free again, so both searches go on where they last stopped.
    int FirstFreeAround(int vertex) {
        const std::span<const int> set = mSets[vertex];
        int& cursor = mCursors[vertex];
        while (cursor < std::ssize(set) && mTaken[set[cursor]]) {
            ++cursor;
        }
        return cursor < std::ssize(set) ? set[cursor] : kNone;
    }

    int FirstFree() {
        while (mScanCursor < mTaken.Length() && mTaken[mScanCursor]) {
            ++mScanCursor;
        }
        return mScanCursor < mTaken.Length() ? mScanCursor : kNone;
    }

private:
    ArrayOfSets mSets;
    ScratchVector<int> mCursors; ///< Into each vertex's set.
    BitArray mTaken;
    int mScanCursor = 0;
};

/// The vertices that each run adds. It is even for a triangle strip, so that every run starts wound alike.
std::int64_t RunLength(EPrimitiveType type, int maxVertices) {
    switch (Topology(type)) {
        case EPrimitiveType::TriangleList: return std::max(maxVertices / 3 * 3, 3);
        case EPrimitiveType::TriangleStrip:
        case EPrimitiveType::LineList: return std::int64_t{maxVertices} + maxVertices % 2;
        default: return maxVertices;
    }
}

} // namespace

/// The mapped source, and what has been made of it so far.
class MeshPartition::PartitionState {
public:
    PartitionState(AVertexBuffer& vertices, AIndexBuffer& indices, EPrimitiveType type, int primitiveCount)
        : mVertices(vertices),
          mPrimitives(indices, type, primitiveCount),
          mSets(mPrimitives, mVertices.Count()),
          mInPiece(mVertices.Count()),
          mLocalIndices(mVertices.Count()) {
        MustGrow(mInPiece.Length() == mVertices.Count());
    }

    std::unique_ptr<MeshSubSet> GrowPiece(int maxVertices) {
        mPieceVertices.clear();
        mPiecePrimitives.clear();
        mFrontier = 0;
        while (std::ssize(mPieceVertices) < maxVertices) {
            const int primitive = NextPrimitive();
            if (primitive == VertexPrimitiveSets::kNone) {
                break;
            }
            AddToPiece(primitive);
        }
        for (const int vertex : mPieceVertices) {
            mInPiece.Clear(vertex);
        }
        if (mPieceVertices.empty()) {
            return nullptr;
        }
        auto piece = MakeUnique<MeshSubSet>(std::ssize(mPieceVertices), mPieceVertices.data(),
                                            std::ssize(mPiecePrimitives), mPiecePrimitives.data());
        MustGrow(piece && piece->GetNumVertices() == std::ssize(mPieceVertices));
        return piece;
    }

    AVertexBuffer* CopyVertices(const MeshSubSet& piece, AVirtualDevice* device) const {
        return mVertices.Copy(std::span(piece.GetVertexRefs(), piece.GetNumVertices()), device);
    }

    /// A list over the piece's own vertices.
    AIndexBuffer* CopyIndices(const MeshSubSet& piece, EElementFormat format) {
        for (int local = 0; local < piece.GetNumVertices(); ++local) {
            mLocalIndices[piece.GetVertexRefs()[local]] = local;
        }
        ScratchVector<std::uint32_t> indices;
        indices.reserve(std::size_t(piece.GetNumPrimitives()) * mPrimitives.CornerCount());
        for (const int primitive : std::span(piece.GetPrimitiveRefs(), piece.GetNumPrimitives())) {
            for (int corner = 0; corner < mPrimitives.CornerCount(); ++corner) {
                indices.push_back(mLocalIndices[mPrimitives.VertexAt(primitive, corner)]);
            }
        }
        BufferCache* cache = BufferCache::Of(nullptr);
        return cache ? cache->Acquire(static_cast<int>(indices.size()), format, false, indices.data(),
                                      EResourceUsage::Default, EAccessFlags::ReadWrite, EBufferState::System)
                     : nullptr;
    }

private:
    /// One around the earliest vertex of the piece that still has any, or else the first of the mesh.
    int NextPrimitive() {
        for (; mFrontier < mPieceVertices.size(); ++mFrontier) {
            const int primitive = mSets.FirstFreeAround(mPieceVertices[mFrontier]);
            if (primitive != VertexPrimitiveSets::kNone) {
                return primitive;
            }
        }
        return mSets.FirstFree();
    }

    void AddToPiece(int primitive) {
        mSets.Take(primitive);
        mPiecePrimitives.push_back(primitive);
        mPrimitives.ForEachVertex(primitive, [&](int vertex) {
            if (!mInPiece[vertex]) {
                mInPiece.Set(vertex);
                mPieceVertices.push_back(vertex);
            }
        });
    }

    const VertexSource mVertices;
    const IndexedPrimitives mPrimitives;
    VertexPrimitiveSets mSets;

    ScratchVector<int> mPieceVertices;
    ScratchVector<int> mPiecePrimitives;
    BitArray mInPiece;         ///< By vertex.
    std::size_t mFrontier = 0; ///< The piece's vertices before it have no free primitives.
    /// By vertex. Those of earlier pieces are stale, and never read.
    ScratchVector<std::uint32_t> mLocalIndices;
};

/// The caller's two lists, which stay in step.
struct MeshPartition::PieceLists {
    /// Destroys the buffers of a piece that is incomplete, or for which there is no room, and throws
    /// `std::bad_alloc`: its buffers or its place could not be made.
    void Add(AVertexBuffer* vertices, AIndexBuffer* indices) const {
        const bool isComplete = vertices && (indices || !indexed);
        if (isComplete && vertexBuffers.Add(vertices)) {
            if (indexBuffers.Add(indices)) {
                return;
            }
            vertexBuffers.RemoveAt(vertexBuffers.Count() - 1);
        }
        const AutoPtr<AVertexBuffer> lastOfVertices = vertices;
        const AutoPtr<AIndexBuffer> lastOfIndices = indices;
        throw std::bad_alloc();
    }

    /// Destroys the pieces after the first `count`.
    void DropFrom(int count) const {
        while (vertexBuffers.Count() > count) {
            const AutoPtr<AVertexBuffer> vertices = vertexBuffers[vertexBuffers.Count() - 1];
            const AutoPtr<AIndexBuffer> indices = indexBuffers[indexBuffers.Count() - 1];
            vertexBuffers.RemoveAt(vertexBuffers.Count() - 1);
            indexBuffers.RemoveAt(indexBuffers.Count() - 1);
        }
    }

    _ArrayList<AVertexBuffer*>& vertexBuffers;
    _ArrayList<AIndexBuffer*>& indexBuffers;
    bool indexed;
};

MeshPartition::MeshPartition(AVertexBuffer* vertices, AIndexBuffer* indices, int primitiveCount,
                             EPrimitiveType type, int maxVertices)
    : mDevice(vertices ? vertices->VirtualDevice() : nullptr),
      mVertexBuffer(vertices),
      mIndexBuffer(indices),
      mPrimitiveType(type),
      mMaxVertices(maxVertices),
      mRemainingPrimitives(primitiveCount) {}

MeshPartition::MeshPartition(const MeshPartition& other) = default;

MeshPartition& MeshPartition::operator=(const MeshPartition& other) = default;

MeshPartition::~MeshPartition() = default;

EPrimitiveType MeshPartition::PrimitiveType() const {
    return mIndexBuffer ? UnrolledType(mPrimitiveType) : mPrimitiveType;
}

void MeshPartition::Partition(_ArrayList<AVertexBuffer*>& vertexBuffers,
                              _ArrayList<AIndexBuffer*>& indexBuffers) {
    if (!mVertexBuffer || mMaxVertices < 1) {
        return;
    }
    const PieceLists pieces{vertexBuffers, indexBuffers, mIndexBuffer != nullptr};
    const int before = vertexBuffers.Count();
    const int remaining = mRemainingPrimitives;
    const bool cut = OrOutOfMemory([&] {
        if (!mIndexBuffer) {
            CutIntoRuns(pieces);
        } else if (mRemainingPrimitives > 0 && IsPlainTopology(mPrimitiveType) &&
                   Topology(mPrimitiveType) != EPrimitiveType::PointList) {
            CutIntoConnectedPieces(pieces);
        }
        return true;
    });
    if (!cut) {
        pieces.DropFrom(before);
        mRemainingPrimitives = remaining;
    }
}

void MeshPartition::CutIntoConnectedPieces(const PieceLists& pieces) {
    PartitionState state(*mVertexBuffer, *mIndexBuffer, mPrimitiveType,
                         std::exchange(mRemainingPrimitives, 0));
    const ScopedValue running(mState, &state);
    while (const std::unique_ptr<MeshSubSet> piece = NextSubMesh()) {
        AVertexBuffer* vertices = nullptr;
        AIndexBuffer* indices = nullptr;
        ExtractMesh(vertices, indices, *piece);
        pieces.Add(vertices, indices);
    }
}

std::unique_ptr<MeshSubSet> MeshPartition::NextSubMesh() {
    return mState ? mState->GrowPiece(mMaxVertices) : nullptr;
}

void MeshPartition::ExtractMesh(AVertexBuffer*& vertices, AIndexBuffer*& indices, const MeshSubSet& piece) {
    const bool isShort =
        (!mDevice || mDevice->Caps()->ShortIndex()) && piece.GetNumVertices() <= kMaxVerticesWithShortIndices;
    vertices = mState ? mState->CopyVertices(piece, mDevice) : nullptr;
    try {
        indices =
            mState ? mState->CopyIndices(piece, isShort ? EElementFormat::Index16 : EElementFormat::Index32)
                   : nullptr;
    } catch (const std::bad_alloc&) {
        const AutoPtr<AVertexBuffer> unwanted = std::exchange(vertices, nullptr);
        throw;
    }
}

void MeshPartition::CutIntoRuns(const PieceLists& pieces) const {
    const VertexSource source(*mVertexBuffer);
    const std::int64_t length = RunLength(mPrimitiveType, mMaxVertices);
    const int overlap = IsPlainTopology(mPrimitiveType) ? LayoutOf(mPrimitiveType).overlap : 0;
    for (int start = 0; start < source.Count();) {
        const int end = static_cast<int>(std::min<std::int64_t>(start + length, source.Count()));
        pieces.Add(source.Copy(VertexRun{std::max(start - overlap, 0), end}, nullptr), nullptr);
        start = end;
    }
}

} // namespace Vyr::Devices
