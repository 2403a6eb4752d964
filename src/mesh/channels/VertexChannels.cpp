/*
 * Builds lookup tables from a mesh's triangles: the faces at each vertex, one shared ID for
 * vertices that are bound together, and the edges at each such ID. Each ConstructData clears its
 * table first and returns true only when it has set mBuilt. The third table is made from the first
 * two plus the mesh's edge matches and polygon edges, so those must be in place before it. Edges
 * are numbered 3 * face + corner throughout, so edge / 3 and edge % 3 give back the triangle and
 * the corner at which the edge starts.
 */
#include "vyr/mesh/channels/VertexChannels.h"

#include "mesh/channels/ChannelSupport.h"
#include "vyr/geometry/MeshSupplement.h"
#include "vyr/mesh/channels/PolygonChannels.h"

#include <algorithm>

namespace Vyr::Devices {

bool MeshVertexFaceChannel::ConstructData(MeshData* mesh) {
    Clear();
    if (!mesh) {
        return false;
    }
    const FaceWrapper faces(mesh->FaceBuffer());
    const int cornerCount = 3 * faces.FaceCount();
    if (!faces.Covers(cornerCount, mesh->NumVertices())) {
        return false;
    }
    if (!GroupIntoSets(mesh->NumVertices(), mFaces, [&](auto place) {
            // Corners are visited in ascending order, so a vertex receives its faces in ascending
            // order, and a triangle that uses a vertex twice is placed there twice in succession.
            // SimpleEdgeMatch relies on the first, GetCorner on the second.
            for (int corner = 0; corner < cornerCount; ++corner) {
                place(faces[corner], corner / 3);
            }
            return true;
        })) {
        return false;
    }
    mNumFaces = mesh->NumFaces();
    return mBuilt = true;
}

std::uint64_t MeshVertexFaceChannel::ChannelSize() const {
    constexpr std::uint64_t kFixedSize = 24;
    // One start per vertex plus a closing one, and three entries per face: 4 vertices and 2 faces
    // take 4 + 1 + 6 = 11 ints. The 64-bit factor keeps the product from overflowing.
    return kFixedSize + (mBuilt ? BytesOfInts(NumVertices() + 1 + 3 * std::int64_t{mNumFaces}) : 0);
}

int MeshVertexFaceChannel::GetFace(int vertex, int index) const {
    const bool exists = vertex >= 0 && vertex < NumVertices() && index >= 0 && index < NumFaces(vertex);
    return exists ? (*this)[StartIndex(vertex) + index] : -1;
}

int MeshVertexFaceChannel::GetCorner(const FaceWrapper& faces, int entry, int vertex) const {
    // A degenerate triangle is listed several times in a row, once for each of its corners at the vertex.
    const int face = (*this)[entry];
    int earlier = 0;
    // The bound on the start keeps the scan inside this vertex's list, since the list before it
    // may end with the same face. If triangle 5 has corners 7, 7, 2, its two entries at vertex 7
    // get `earlier` 0 and 1, and thus corners 0 and 1.
    while (entry - earlier > StartIndex(vertex) && (*this)[entry - earlier - 1] == face) {
        ++earlier;
    }
    for (int corner = 0; corner < 3; ++corner) {
        if (faces[3 * face + corner] == vertex && earlier-- == 0) {
            return corner;
        }
    }
    return -1;
}

int MeshVertexFaceChannel::GetNextEdge(const FaceWrapper& faces, int entry, int vertex) const {
    const int corner = GetCorner(faces, entry, vertex);
    return corner >= 0 ? 3 * (*this)[entry] + corner : -1;
}

int MeshVertexFaceChannel::GetPreviousEdge(const FaceWrapper& faces, int entry, int vertex) const {
    const int leaving = GetNextEdge(faces, entry, vertex);
    return leaving >= 0 ? PreviousEdge(leaving) : -1;
}

int MeshVertexFaceChannel::SimpleEdgeMatch(const FaceWrapper& faces, int edge) const {
    // The triangle is in the ascending lists of both ends, so the shorter list finds the same one sooner.
    const std::span<const int> atStart = mFaces[faces[edge]];
    const std::span<const int> atEnd = mFaces[faces[NextEdge(edge)]];
    for (const int face : atStart.size() < atEnd.size() ? atStart : atEnd) {
        // The edge's own triangle is in the list as well; the test on `face` ends the loop at once
        // for it.
        for (int other = 3 * face; face != edge / 3 && other < 3 * face + 3; ++other) {
            if (faces.AreOpposite(edge, other)) {
                return other;
            }
        }
    }
    return -1;
}

bool MeshVertexIDChannel::ConstructData(MeshData* mesh) {
    Clear();
    const MeshSupplement* supplement = mesh ? mesh->Supplement() : nullptr;
    if (!supplement || !supplement->BoundVertex() || !supplement->PositionBinding()) {
        return false;
    }
    const MeshBoundVertex& bound = *supplement->BoundVertex();
    // Testing the last entry alone relies on the bound vertices being in ascending order, as does
    // the cursor below.
    if (bound[bound.Count() - 1] >= mesh->NumVertices()) {
        return false;
    }
    mNumVertices = mesh->NumVertices();
    // A single bound vertex has no partner to share an ID with. mIDs stays empty, and operator[]
    // then returns the vertex number itself.
    if (bound.Count() < 2) {
        mNumVertexIDs = mNumVertices;
        return mBuilt = true;
    }

    if (!mIDs.Count(mNumVertices)) {
        Clear();
        return false;
    }
    mIDs.SetAll(-1);
    // IDs are dense and follow the first vertex of each chain. With 5 vertices of which 1 and 3
    // are bound together, they become 0, 1, 2, 1, 3. The cursor must also pass a bound vertex that
    // got its ID earlier through a chain, or it would stop matching the vertices after it.
    for (int vertex = 0, cursor = 0; vertex < mNumVertices; ++vertex) {
        const bool isBound = bound[cursor] == vertex;
        if (mIDs[vertex] < 0) {
            mIDs[vertex] = mNumVertexIDs++;
            if (isBound) {
                supplement->PositionBinding()->ForEachInChain(
                    cursor, [&](int member) { mIDs[bound[member]] = mIDs[vertex]; });
            }
        }
        cursor += isBound;
    }
    return mBuilt = true;
}

std::uint64_t MeshVertexIDChannel::ChannelSize() const {
    constexpr std::uint64_t kFixedSize = 16;
    return kFixedSize + BytesOfInts(mIDs.Count());
}

int MeshVertexIDChannel::operator[](int vertex) const {
    if (vertex < 0 || vertex >= mNumVertices) {
        return -1;
    }
    return mIDs.Count() > 0 ? mIDs[vertex] : vertex;
}

void MeshVertexIDPolygonChannel::ChannelDependencies(ListOfPUStrings& names) const {
    ListNames<MeshPolygonEdgeChannel, MeshVertexFaceChannel, MeshVertexIDChannel, MeshEdgeMatchChannel>(
        names);
}

bool MeshVertexIDPolygonChannel::ConstructData(MeshData* mesh) {
    Clear();
    const MeshEdgeMatchChannel* matches = CurrentEdgeMatches(mesh);
    if (!matches) {
        return false;
    }
    const MeshVertexIDChannel* ids = IfBuilt(mesh->VertexID());
    const MeshVertexFaceChannel* vertexFaces = IfBuilt(mesh->VertexFace());
    const MeshPolygonEdgeChannel* polygonEdges = mesh->PolygonEdge();
    const FaceWrapper faces(mesh->FaceBuffer());
    if (!ids || !vertexFaces || !polygonEdges || !faces || vertexFaces->NumFaces() != mesh->NumFaces() ||
        vertexFaces->NumVertices() != ids->NumVertices()) {
        return false;
    }

    IntTable endBorders;
    IntTable incoming;
    IntTable outgoing;
    const auto placeFan = [&](auto place, int id) {
        for (const int edge : incoming) {
            if (polygonEdges->DoubleCheck(edge, matches)) {
                place(id, edge);
            }
        }
        // An open fan has one more edge than triangles: a lone triangle has one incoming and one
        // outgoing edge at the vertex. When the first incoming edge has no match, the last
        // outgoing one is therefore placed too, and its entry is remembered as an end border.
        return (*matches)[incoming[0]] >= 0 || endBorders.Append(place(id, outgoing[outgoing.Count() - 1]));
    };
    const bool grouped = GroupIntoSets(ids->NumVertexIDs(), mEdges, [&](auto place) {
        // Emptied on entry, so that a repeated run of this callback does not collect the same
        // borders twice.
        endBorders.Count(0);
        BitArray handled(mesh->NumEdges());
        if (handled.Length() != mesh->NumEdges()) {
            return false;
        }
        for (int vertex = 0; vertex < ids->NumVertices(); ++vertex) {
            for (int entry = vertexFaces->StartIndex(vertex); entry < vertexFaces->StartIndex(vertex + 1);
                 ++entry) {
                const int edge = vertexFaces->GetNextEdge(faces, entry, vertex);
                if (edge < 0 || handled[edge]) {
                    continue;
                }
                const int fan = matches->GetEdgesAroundVertex(edge / 3, edge % 3, incoming, outgoing);
                if (fan < 0) {
                    return false;
                }
                // An outgoing edge stands for one triangle corner. Marking the whole fan keeps the
                // loop from placing it again from its other triangles, while a second, separate
                // fan at the vertex is still found.
                std::ranges::for_each(outgoing, [&](int leaving) { handled.Set(leaving); });
                if (fan > 0 && !placeFan(place, (*ids)[vertex])) {
                    return false;
                }
            }
        }
        return true;
    });
    // The border bits are per entry of mEdges, so they can be sized and set only after the
    // grouping is done.
    if (!grouped || !mEndBorder.Length(mEdges.SetsSize())) {
        Clear();
        return false;
    }
    std::ranges::for_each(endBorders, [&](int entry) { mEndBorder.Set(entry); });
    return mBuilt = true;
}

std::uint64_t MeshVertexIDPolygonChannel::ChannelSize() const {
    constexpr std::uint64_t kFixedSize = 56;
    return kFixedSize + (mBuilt ? BytesOfInts(NumVertexIDs() + 1 + std::int64_t{mEdges.SetsSize()}) : 0);
}

} // namespace Vyr::Devices
