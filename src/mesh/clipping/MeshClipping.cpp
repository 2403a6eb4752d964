// Decides what remains of each primitive. MeshClippingOutput.cpp turns that into buffers.

#include "vyr/mesh/MeshClipping.h"

#include "mesh/clipping/TrianglePiece.h"
#include "vyr/mesh/FaceWrapper.h"
#include "vyr/objects/ObjModel.h"

#include <algorithm>

namespace Vyr::Devices {
namespace {

using Plane = vec4<float>;

// Positive above the plane, negative below. The value is scaled by the length of the plane's
// normal, which cancels out where a ratio of two distances is taken.
float Distance(const Plane& plane, const vec3<float>& p) {
    return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

/// The planes that cut the box; nothing when one of them has the whole box below it.
std::optional<ScratchVector<Plane>> ClipBox(const Box3& box, std::span<const Plane> planes) {
    ScratchVector<Plane> active;
    for (const Plane& plane : planes) {
        bool above = false;
        bool below = false;
        for (int corner = 0; corner < 8; ++corner) {
            above = above || Distance(plane, box[corner]) > 0;
            below = below || Distance(plane, box[corner]) < 0;
        }
        // A box that only touches the plane from below counts as gone. For the plane x = 1 facing
        // +x, a box from 0 to 1 gives -1 and 0 and nothing remains; one from 1 to 2 gives 0 and 1
        // and the plane is dropped; one from 0 to 2 is cut.
        if (below && !above) {
            return std::nullopt;
        }
        if (below) {
            active.push_back(plane);
        }
    }
    return active;
}

} // namespace

/// The state of one `ClipGeometry`.
class MeshClipping::Cutter {
public:
    // Members are initialised in the order of their declaration, so mPositions and mFaces must
    // stay ahead of mElementCount, which reads them. Without an index buffer the elements are the
    // vertices themselves.
    Cutter(MeshClipping& output, ScratchVector<Plane> activePlanes)
        : mOutput(output),
          mType(output.mPrimitiveType),
          mPositions(output.mVertexInput, EVertexFieldUsage::Position),
          mFaces(output.mIndexInput),
          mElementCount(output.mIndexInput ? mFaces.IndexCount() : mPositions.Count()),
          mPlanes(std::move(activePlanes)) {}

    bool Run() {
        if (!mPositions || !mFaces.Covers(mElementCount, mPositions.Count())) {
            return false;
        }
        // The output may already hold the results of earlier cuts, so these counts mark where this
        // one begins. Vertices and their kinds always have the same count.
        const int vertexCount = mOutput.mSourceVertex.Count();
        const int indexCount = mOutput.mIndexBuilder.Count();
        mOutput.mOutOfMemory = false;
        bool remains = false;
        try {
            // Memory can run out in two ways: scratch vectors throw, while tables and bit arrays
            // report failure and set mOutOfMemory. Both end in the same rollback below.
            remains = Cut(vertexCount);
        } catch (const std::bad_alloc&) {
            mOutput.mOutOfMemory = true;
        }
        if (!mOutput.mOutOfMemory) {
            return remains;
        }
        // Drops what this cut added, so that no output is made from it.
        mOutput.mSourceVertex.Count(vertexCount);
        mOutput.mVertexKind.Count(vertexCount);
        mOutput.mIndexBuilder.Count(indexCount);
        ObjModel::HandleOutOfMemory();
        return false;
    }

private:
    bool Cut(int vertexCount) {
        const BitArray unused = FindUnusedVertices();
        if (!ClassifyVertices(unused)) {
            return false;
        }
        // No vertex in use lies below a plane, and so no primitive is cut. Comparing with `unused`
        // rather than with an empty set keeps stray vertices from hiding this case.
        if (mRemovedVertices == unused) {
            return mOutput.mUnchanged = true;
        }

        // An unindexed triangle list stays unindexed: its vertices are written triangle by
        // triangle and mRemap stays empty. Lines, strips and indexed triangles copy their kept
        // vertices first and then refer to them by index.
        if (mType == EPrimitiveType::TriangleList && !mOutput.mIndexInput) {
            ClipTriangles();
            return mOutput.mSourceVertex.Count() > vertexCount;
        }
        CopyKeptVertices();
        if (mType == EPrimitiveType::PointList || mOutput.mOutOfMemory) {
            return mOutput.mSourceVertex.Count() > vertexCount;
        }
        const int indexCount = mOutput.mIndexBuilder.Count();
        mType == EPrimitiveType::LineList || mType == EPrimitiveType::LineStrip ? ClipLines()
                                                                                : ClipTriangles();
        if (mOutput.mIndexBuilder.Count() == indexCount) {
            // The mesh only touches the region. Vertices without indices would be read as primitives.
            mOutput.mSourceVertex.Count(vertexCount);
            mOutput.mVertexKind.Count(vertexCount);
            return false;
        }
        return true;
    }

    /// A triangle's vertices, and the position of its first index.
    struct Triangle {
        std::array<int, 3> vertices;
        int face;
    };

    BitArray FindUnusedVertices() const {
        BitArray used(mPositions.Count());
        mOutput.mOutOfMemory = mOutput.mOutOfMemory || used.Length() != mPositions.Count();
        for (int element = 0; element < mElementCount && !mOutput.mOutOfMemory; ++element) {
            used.Set(mFaces[element]);
        }
        // Unused vertices start out as removed, so that they are neither copied nor counted as
        // remaining above a plane.
        used.Invert();
        return used;
    }

    /// False when some plane has every vertex below it.
    bool ClassifyVertices(const BitArray& unused) {
        mRemovedVertices = unused;
        for (const Plane& plane : mPlanes) {
            BitArray& outside = mPlaneOutside.emplace_back(mPositions.Count());
            if (mRemovedVertices.Length() != unused.Length() || outside.Length() != unused.Length()) {
                mOutput.mOutOfMemory = true;
                return false;
            }
            bool keepsAny = false;
            for (int vertex = 0; vertex < mPositions.Count(); ++vertex) {
                if (unused[vertex]) {
                    continue;
                }
                // A vertex exactly on the plane is kept. ClipSegment and CutPiece read these bits
                // instead of testing again, so that all primitives at a vertex agree about its
                // side.
                if (Distance(plane, mPositions[vertex]) < 0) {
                    outside.Set(vertex);
                    mRemovedVertices.Set(vertex);
                } else {
                    keepsAny = true;
                }
            }
            if (!keepsAny) {
                return false;
            }
        }
        return true;
    }

    void CopyKeptVertices() {
        const int room = mOutput.mSourceVertex.Count() + mPositions.Count() - mRemovedVertices.NumberSet();
        // Reserving only saves repeated growth. AddVertex reserves for itself and reports a
        // failure there.
        mOutput.mSourceVertex.Reserve(room);
        mOutput.mVertexKind.Reserve(room);
        if (!mRemap.Count(mPositions.Count())) {
            mOutput.mOutOfMemory = true;
            return;
        }
        for (int vertex = 0; vertex < mPositions.Count(); ++vertex) {
            // Numbers are positions in the whole output, including earlier cuts. With an empty
            // output and vertex 1 of four removed, the table becomes 0, -1, 1, 2.
            mRemap[vertex] = mRemovedVertices[vertex] ? -1 : mOutput.AddCopy(vertex);
        }
    }

    bool IsIndexed() const { return mRemap.Count() > 0; }
    void AddIndex(int index) {
        if (!mOutput.mIndexBuilder.Append(static_cast<std::uint32_t>(index))) {
            mOutput.mOutOfMemory = true;
        }
    }

    void ClipLines() {
        // Each segment of a strip gets its own two indices, which is why the output becomes a
        // plain list. An element without a successor starts no segment.
        for (int element = 0; element + 1 < mElementCount; element += LayoutOf(mType).step) {
            ClipSegment(mFaces[element], mFaces[element + 1]);
        }
    }

    void ClipSegment(int a, int b) {
        // The part that remains runs from `entry` to `exit`, both measured from a to b, and each
        // plane can only narrow it.
        float entry = 0;
        float exit = 1;
        for (std::size_t plane = 0; plane < mPlanes.size(); ++plane) {
            const BitArray& outside = mPlaneOutside[plane];
            if (outside[a] && outside[b]) {
                return;
            }
            if (outside[a] || outside[b]) {
                const float atStart = Distance(mPlanes[plane], mPositions[a]);
                // Exactly one end is below the plane, so the two distances differ and the divisor
                // is not zero. With -1 at a and 3 at b, t is -1 / (-1 - 3) = 0.25 and the segment
                // enters there.
                const float t = atStart / (atStart - Distance(mPlanes[plane], mPositions[b]));
                (outside[a] ? entry : exit) = outside[a] ? std::max(entry, t) : std::min(exit, t);
            }
        }
        // Planes that cut opposite ends may leave nothing between them: entering at 0.6 and
        // leaving at 0.4 means that the segment passes the region by. A removed end had its
        // parameter set by a plane, so it needs a new point; both points keep the order a, b to
        // match t.
        if (entry < exit) {
            AddIndex(mRemovedVertices[a] ? mOutput.AddEdgePoint(a, b, entry) : mRemap[a]);
            AddIndex(mRemovedVertices[b] ? mOutput.AddEdgePoint(a, b, exit) : mRemap[b]);
        }
    }

    void ClipTriangles() {
        // `face` is the position of the triangle's first index, not a running triangle number.
        // Face points store it as their source, and WriteStream passes it to CornersOf again.
        for (int face = 0; face + 2 < mElementCount; face += LayoutOf(mType).step) {
            const Triangle triangle{CornersOf(mFaces, mType, face), face};
            if (std::ranges::none_of(triangle.vertices,
                                     [&](int vertex) { return mRemovedVertices[vertex]; })) {
                for (const int vertex : triangle.vertices) {
                    IsIndexed() ? AddIndex(mRemap[vertex]) : void(mOutput.AddCopy(vertex));
                }
            } else if (CutPiece(triangle)) {
                EmitPiece(triangle);
            }
        }
    }

    /// False when nothing of the triangle remains.
    bool CutPiece(const Triangle& triangle) {
        const auto cornersIn = [&](const BitArray& set) {
            return std::ranges::count_if(triangle.vertices, [&](int vertex) { return set[vertex]; });
        };
        // The test is made per plane. Three corners below three different planes can still leave
        // the middle of the triangle, so having all of them in mRemovedVertices proves nothing.
        if (std::ranges::any_of(mPlaneOutside,
                                [&](const BitArray& outside) { return cornersIn(outside) == 3; })) {
            return false;
        }
        mPiece.Reset();
        for (std::size_t plane = 0; plane < mPlanes.size(); ++plane) {
            // A plane with no corner below it cannot cut the triangle.
            if (cornersIn(mPlaneOutside[plane]) > 0) {
                const auto distance = [&](int corner) {
                    return Distance(mPlanes[plane], mPositions[triangle.vertices[corner]]);
                };
                mPiece.Clip({distance(0), distance(1), distance(2)});
            }
        }
        constexpr int kIndexedSliverUlps = 2;
        mPiece.DropShortSides(IsIndexed() ? kIndexedSliverUlps : 0);
        return mPiece.Outline().size() >= 3;
    }

    int AddPoint(const Triangle& triangle, const TrianglePiece::Point& point) {
        if (point.side == TrianglePiece::kWithin) {
            // A point inside the triangle depends on all three corners. Two weights are stored;
            // the third is derived from them when the vertex is written.
            return mOutput.AddFacePoint(
                triangle.face, {static_cast<float>(point.weights.x), static_cast<float>(point.weights.y)});
        }
        const int start = triangle.vertices[point.side];
        if (point.IsCorner()) {
            return IsIndexed() ? mRemap[start] : mOutput.AddCopy(start);
        }
        // Side n starts at corner n and ends at the next one. Each call adds a new vertex, so two
        // triangles that share a cut side get separate points there.
        return mOutput.AddEdgePoint(start, triangle.vertices[NextEdge(point.side)], point.Along(point.side));
    }

    /// Joins the points at which the remains of the triangle's sides start, and fans out the rest from them.
    void EmitPiece(const Triangle& triangle) {
        const ScratchVector<TrianglePiece::Point>& outline = mPiece.Outline();
        const int count = static_cast<int>(outline.size());
        const auto after = [&](int point) { return (point + 1) % count; };
        const auto startOf = [&](int side) {
            const auto found = std::ranges::find(outline, side, &TrianglePiece::Point::follows);
            return found != outline.end() ? static_cast<int>(found - outline.begin()) : -1;
        };
        const std::array starts = {startOf(0), startOf(1), startOf(2)};
        // The search covers sides 0 and 1 only; if both are lost it stops at the element for side
        // 2, which can be read safely. With starts -1, -1, 2 the result is 2. If all three are -1,
        // the maximum makes it 0.
        const int first = std::max(
            *std::ranges::find_if(starts.begin(), starts.end() - 1, [](int start) { return start >= 0; }), 0);

        // Indexed triangles share the points; others each get their own.
        mPieceIndices.resize(outline.size());
        for (int i = 0, point = first; IsIndexed() && i < count; ++i, point = after(point)) {
            mPieceIndices[point] = AddPoint(triangle, outline[point]);
        }
        const auto emit = [&](int a, int b, int c) {
            for (const int point : {a, b, c}) {
                IsIndexed() ? AddIndex(mPieceIndices[point]) : void(AddPoint(triangle, outline[point]));
            }
        };
        const auto fill = [&](int from, int hub) {
            // Makes a fan around `hub` over the points from `from` up to it. With from 1 and hub 4
            // it emits 1, 2, 4 and 2, 3, 4; with `from` at the hub or just before it, nothing.
            // Corners follow the outline, so each triangle turns the same way.
            for (int point = from; point != hub && after(point) != hub; point = after(point)) {
                emit(point, after(point), hub);
            }
        };

        const auto lostSides = std::ranges::count(starts, -1);
        if (lostSides == 0) {
            // One triangle joins the three starts, and the fans fill what lies between them. If a
            // cut takes off corner 0 and the outline is 0 to 3 with starts 0, 1, 2, the result is
            // 0, 1, 2 and then 2, 3, 0.
            emit(starts[0], starts[1], starts[2]);
            for (int side = 0; side < 3; ++side) {
                fill(starts[side], starts[NextEdge(side)]);
            }
        } else if (lostSides == 1) {
            const int lost = static_cast<int>(std::ranges::find(starts, -1) - starts.begin());
            const int a = starts[NextEdge(lost)];
            const int b = starts[PreviousEdge(lost)];
            // The end of the last remaining side serves as the third point. If it is already `a`,
            // that triangle would have no area, and the fan around b covers the whole outline.
            if (after(b) != a) {
                emit(a, b, after(b));
                fill(after(b), a);
            }
            fill(a, b);
        } else {
            // With at most one side left, a fan around a single point covers the outline: n points
            // give n - 2 triangles.
            fill(after(first), first);
        }
    }

    MeshClipping& mOutput;
    const EPrimitiveType mType;
    const MappedField<const vec3<float>> mPositions;
    const FaceWrapper mFaces;
    const int mElementCount;
    const ScratchVector<Plane> mPlanes;

    ScratchVector<BitArray> mPlaneOutside; ///< Per plane, the vertices below it.
    BitArray mRemovedVertices;             ///< Unused, or below some plane.
    IntTable mRemap; ///< The output index of each kept vertex; empty for unindexed output.
    TrianglePiece mPiece;
    ScratchVector<int> mPieceIndices;
};

void AMeshAlgorithm::Initialize(AVertexBuffer* vertices, AIndexBuffer* indices, EPrimitiveType type) {
    mVertexInput = vertices;
    mIndexInput = indices;
    mPrimitiveType = type;
}

// Only stored here. Finish hands these on when it requests the output buffers.
void AMeshAlgorithm::BufferCreationParameters(EResourceUsage usage, EAccessFlags access, EBufferState state) {
    mUsage = usage;
    mAccess = access;
    mState = state;
}

void MeshClipping::Initialize(AVertexBuffer* vertices, AIndexBuffer* indices, EPrimitiveType type) {
    // The comparison relies on the order of the enumerators. Any other type leaves the previous
    // input and results untouched.
    if (type < EPrimitiveType::PointList || type > EPrimitiveType::TriangleStrip) {
        return;
    }
    AMeshAlgorithm::Initialize(vertices, indices, type);
    mUnchanged = false;
    // An empty box makes the next ClipGeometry compute it from the new vertices; later calls reuse
    // it.
    mBoundingBox.Clear();
    mIndexBuilder.Count(0);
    mSourceVertex.Count(0);
    mVertexKind.Count(0);
    mEdgeParameter.Count(0);
    mEdgeEndVertex.Count(0);
    mFaceCoordinates.Count(0);
}

// Each call adds what remains within its planes to the results since Initialize, so several
// regions can be collected before Finish. Once the whole mesh remains, further calls change
// nothing and return true.
bool MeshClipping::ClipGeometry(int planeCount, const Plane* planes) {
    const AVertexFormat* format = mVertexInput ? mVertexInput->VertexFormat() : nullptr;
    if (!format || !format->Contains(EVertexFieldUsage::Position)) {
        return false;
    }
    if (mUnchanged || planeCount < 1 || mVertexInput->VertexCount() < 1) {
        return mUnchanged = true;
    }
    if (!planes) {
        return false;
    }
    if (mBoundingBox.IsEmpty()) {
        mVertexInput->ComputeBoundingBox(mBoundingBox);
    }
    // ClipBox and the creation of the Cutter allocate before the handler inside Run is in place.
    return OrOutOfMemory([&] {
        std::optional active = ClipBox(mBoundingBox, {planes, static_cast<std::size_t>(planeCount)});
        if (!active) {
            return false;
        }
        if (active->empty()) {
            return mUnchanged = true;
        }
        return Cutter(*this, std::move(*active)).Run();
    });
}

std::array<int, 3> MeshClipping::CornersOf(const FaceWrapper& faces, EPrimitiveType type, int face) {
    // Every second triangle of a strip runs the other way round, so its last two corners are
    // swapped: face 3 reads elements 3, 5, 4. The cut and WriteStream both use this order, which
    // keeps the stored weights with their corners.
    const int swap = type == EPrimitiveType::TriangleStrip ? face % 2 : 0;
    return {faces[face], faces[face + 1 + swap], faces[face + 2 - swap]};
}

// The sign of `kind` tells what `source` is. 0 is a copy of that vertex; a positive kind is an
// edge point starting there, with its data at kind - 1; a negative one is a point in the face at
// that index, with its weights at ~kind.
int MeshClipping::AddVertex(int source, int kind) {
    // Room is made in both tables before either grows, so they cannot differ in length. The 0
    // returned on failure is a placeholder; Run discards the cut once mOutOfMemory is set.
    if (!mSourceVertex.Reserve(mSourceVertex.Count() + 1) ||
        !mVertexKind.Reserve(mSourceVertex.Count() + 1)) {
        mOutOfMemory = true;
        return 0;
    }
    mSourceVertex.Append(source);
    mVertexKind.Append(kind);
    return mSourceVertex.Count() - 1;
}

int MeshClipping::AddCopy(int vertex) {
    return AddVertex(vertex, 0);
}

int MeshClipping::AddEdgePoint(int start, int end, float t) {
    if (!mEdgeParameter.Append(t) || !mEdgeEndVertex.Append(end)) {
        mOutOfMemory = true;
        return 0;
    }
    // The count after appending is the position plus one, so the first edge point has kind 1 and 0
    // stays free for copies.
    return AddVertex(start, mEdgeParameter.Count());
}

int MeshClipping::AddFacePoint(int face, const Objects::BaryPoint& point) {
    // Taken before the weights are appended. Each point uses two floats, so the kinds run ~0 = -1,
    // ~2 = -3 and so on.
    const int kind = ~mFaceCoordinates.Count();
    if (!mFaceCoordinates.Append(point.w0) || !mFaceCoordinates.Append(point.w1)) {
        mOutOfMemory = true;
        return 0;
    }
    return AddVertex(face, kind);
}

} // namespace Vyr::Devices
