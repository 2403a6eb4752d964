#pragma once

#include "vyr/buffers/MappedBuffer.h"
#include "vyr/objects/Tables.h"
#include "vyr/objects/math/Box.h"

#include <vector>

namespace Vyr::Devices {

class BufferCache;
class FaceWrapper;

/// Base of algorithms that make new buffers from those of a mesh.
class VYR_DEVICES_API AMeshAlgorithm {
public:
    virtual ~AMeshAlgorithm() = default;

    /// `indices` may be null.
    virtual void Initialize(AVertexBuffer* vertices, AIndexBuffer* indices, EPrimitiveType type);
    /// How the outputs are to be made; at first: default usage, read and write, in system memory.
    virtual void BufferCreationParameters(EResourceUsage usage, EAccessFlags access, EBufferState state);

    AVertexBuffer* VertexOutput() const { return mVertexOutput; }
    /// Null when the result is not indexed.
    AIndexBuffer* IndexOutput() const { return mIndexOutput; }
    EPrimitiveType OutputType() const { return mOutputType; }

protected:
    AutoPtr<AVertexBuffer> mVertexInput;
    AutoPtr<AIndexBuffer> mIndexInput;
    EPrimitiveType mPrimitiveType = EPrimitiveType::TriangleList;
    EResourceUsage mUsage = EResourceUsage::Default;
    EAccessFlags mAccess = EAccessFlags::ReadWrite;
    EBufferState mState = EBufferState::System;
    AutoPtr<AVertexBuffer> mVertexOutput;
    AutoPtr<AIndexBuffer> mIndexOutput;
    EPrimitiveType mOutputType = EPrimitiveType::None;
};

/// Keeps the part of a mesh's points, lines or triangles where ax + by + cz + d >= 0 for every plane. Call
/// `Initialize`, then `ClipGeometry` once, then `Finish`.
class VYR_DEVICES_API MeshClipping : public AMeshAlgorithm {
public:
    /// Ignores any type but points, and lists and strips of lines and triangles.
    void Initialize(AVertexBuffer* vertices, AIndexBuffer* indices, EPrimitiveType type) override;
    /// Saves computing the bounds of the vertices. Call it after `Initialize`.
    void SetBoundingBox(const Box3& box) { mBoundingBox = box; }

    /// False when nothing remains, or when the input has no positions or an index beyond them.
    bool ClipGeometry(int planeCount, const vec4<float>* planes);

    /// Makes the outputs; strips become lists. True without a vertex output means that the input needs no
    /// change. False when nothing remains or a buffer cannot be made.
    bool Finish();

private:
    class Cutter;

    /// The vertices of the triangle whose first index lies at `face`, wound as a list would have them.
    static std::array<int, 3> CornersOf(const FaceWrapper& faces, EPrimitiveType type, int face);

    // Each describes one more output vertex and answers its index.
    int AddCopy(int vertex);
    /// (1 - t) start + t end.
    int AddEdgePoint(int start, int end, float t);
    /// `face` is the position of the triangle's first index.
    int AddFacePoint(int face, const Objects::BaryPoint& point);
    int AddVertex(int source, int kind);

    bool WriteVertices(BufferCache& cache);
    bool WriteStream(int stream);
    bool WriteIndices(BufferCache& cache);

    Box3 mBoundingBox;
    bool mUnchanged = false;
    bool mOutOfMemory = false; ///< Some output table could not grow.
    Objects::NumberTable<std::uint32_t> mIndexBuilder;

    // Per output vertex. Kind 0 is a copy of the source vertex; k > 0 an edge point, entry k - 1 of the edge
    // tables; k < 0 a point of the source face, whose weights start at ~k of the face coordinates.
    IntTable mSourceVertex;
    IntTable mVertexKind;
    FloatTable mEdgeParameter;
    IntTable mEdgeEndVertex;
    FloatTable mFaceCoordinates;
};

} // namespace Vyr::Devices
