#include "vyr/mesh/channels/PolygonChannels.h"

#include "mesh/channels/ChannelSupport.h"
#include "vyr/mesh/channels/VertexChannels.h"
#include "vyr/objects/ObjModel.h"

namespace Vyr::Devices {
namespace {

/// Gives `id` to every triangle that diagonals connect with `seed`; false when `pending` cannot grow.
bool FloodPolygon(int seed, int id, const FaceWrapper& faces, const MeshVertexFaceChannel& vertexFaces,
                  const MeshPolygonEdgeChannel& polygonEdges, IntTable& ids, IntTable& pending) {
    ids[seed] = id;
    if (!pending.Append(seed)) {
        return false;
    }
    while (pending.Count() > 0) {
        const int face = pending[pending.Count() - 1];
        pending.Count(pending.Count() - 1);
        for (int edge = 3 * face; edge < 3 * face + 3; ++edge) {
            const int other = polygonEdges[edge] ? -1 : vertexFaces.SimpleEdgeMatch(faces, edge);
            if (other >= 0 && !polygonEdges[other] && ids[other / 3] < 0) {
                ids[other / 3] = id;
                if (!pending.Append(other / 3)) {
                    return false;
                }
            }
        }
    }
    return true;
}

/// The polygon edge that follows one, found by turning around its end across diagonals; -1 if there is none.
int NextPolygonEdge(int edge, const MeshPolygonEdgeChannel& polygonEdges,
                    const MeshEdgeMatchChannel& matches) {
    int next = NextEdge(edge);
    for (int turns = 0; turns <= matches.NumEdges(); ++turns) {
        if (polygonEdges.DoubleCheck(next, &matches)) {
            return next;
        }
        next = NextEdge(matches[next]);
    }
    return -1;
}

} // namespace

std::uint64_t MeshPolygonEdgeChannel::ChannelSize() const {
    constexpr std::uint64_t kFixedSize = 40;
    return kFixedSize + static_cast<std::uint64_t>(mFlags.Length() / 8);
}

void MeshPolygonEdgeChannel::NumEdges(int count) {
    mNumEdges = std::max(count, 0);
    if (!Full()) {
        mFlags.Length(mNumEdges);
    }
}

void MeshPolygonEdgeChannel::Set(int edge, bool polygonEdge) {
    if (edge < 0 || edge >= mNumEdges || (Full() && polygonEdge)) {
        return;
    }
    if (Full()) {
        if (!mFlags.Length(mNumEdges)) {
            ObjModel::HandleOutOfMemory();
            return;
        }
        mFlags.SetAll();
    }
    mFlags.Set(edge, polygonEdge);
}

bool MeshPolygonEdgeChannel::DoubleCheck(int edge, const MeshEdgeMatchChannel* matches) const {
    if ((*this)[edge] || !matches) {
        return (*this)[edge];
    }
    const int partner = edge < matches->NumEdges() ? (*matches)[edge] : -1;
    return partner < 0 || (*this)[partner];
}

bool MeshPolygonEdgeChannel::MakeSeamsPolygonEdges(const MeshEdgeMatchChannel* matches,
                                                   AIndexBuffer* indices) {
    if (Full() || !IfBuilt(matches) || !indices) {
        return false;
    }
    const FaceWrapper faces(indices);
    if (!faces || faces.IndexCount() < matches->NumEdges()) {
        return false;
    }
    bool changed = false;
    for (int edge = 0; edge < mNumEdges; ++edge) {
        if (!mFlags[edge] && (DoubleCheck(edge, matches) || matches->HasSeam(edge, faces))) {
            mFlags.Set(edge);
            changed = true;
        }
    }
    return changed;
}

void MeshPolygonIDChannel::ChannelDependencies(ListOfPUStrings& names) const {
    ListNames<MeshVertexFaceChannel, MeshPolygonEdgeChannel>(names);
}

bool MeshPolygonIDChannel::ConstructData(MeshData* mesh) {
    Clear();
    const MeshVertexFaceChannel* vertexFaces = mesh ? IfBuilt(mesh->VertexFace()) : nullptr;
    if (!vertexFaces || !mesh->FaceBuffer()) {
        return false;
    }
    const FaceWrapper faces(mesh->FaceBuffer());
    if (vertexFaces->NumFaces() != faces.FaceCount() ||
        !faces.Covers(3 * faces.FaceCount(), vertexFaces->NumVertices())) {
        return false;
    }
    mNumFaces = faces.FaceCount();
    const MeshPolygonEdgeChannel* polygonEdges = mesh->PolygonEdge();
    if (!polygonEdges || polygonEdges->Full()) {
        mNumPolygons = mNumFaces;
        return mBuilt = true;
    }

    if (!mIDs.Count(mNumFaces)) {
        Clear();
        return false;
    }
    mIDs.SetAll(-1);
    IntTable pending;
    for (int face = 0; face < mNumFaces; ++face) {
        if (mIDs[face] < 0 &&
            !FloodPolygon(face, mNumPolygons++, faces, *vertexFaces, *polygonEdges, mIDs, pending)) {
            Clear();
            return false;
        }
    }
    return mBuilt = true;
}

std::uint64_t MeshPolygonIDChannel::ChannelSize() const {
    constexpr std::uint64_t kFixedSize = 32;
    return kFixedSize + BytesOfInts(mIDs.Count());
}

void MeshPolygonEdgeSeamIDChannel::ChannelDependencies(ListOfPUStrings& names) const {
    ListNames<MeshEdgeMatchChannel, MeshPolygonEdgeChannel>(names);
}

bool MeshPolygonEdgeSeamIDChannel::ConstructData(MeshData* mesh) {
    Clear();
    const MeshEdgeMatchChannel* matches = CurrentEdgeMatches(mesh);
    if (!matches || !mesh->PolygonEdge()) {
        return false;
    }
    const MeshPolygonEdgeChannel& polygonEdges = *mesh->PolygonEdge();
    const FaceWrapper faces(mesh->FaceBuffer());
    if (!CoversMesh(faces, *mesh)) {
        return false;
    }
    if (!mIDs.Count(matches->NumEdges())) {
        return false;
    }
    for (int edge = 0; edge < NumEdges(); ++edge) {
        if (!polygonEdges.DoubleCheck(edge, matches)) {
            mIDs[edge] = -1;
        } else if (const int partner = (*matches)[edge]; partner < edge && !matches->HasSeam(edge, faces)) {
            mIDs[edge] = mIDs[partner];
        } else {
            mIDs[edge] = mNumIDs++;
        }
    }
    return mBuilt = true;
}

std::uint64_t MeshPolygonEdgeSeamIDChannel::ChannelSize() const {
    constexpr std::uint64_t kFixedSize = 32;
    return kFixedSize + BytesOfInts(mIDs.Count());
}

void MeshPolygonPerimeterChannel::ChannelDependencies(ListOfPUStrings& names) const {
    ListNames<MeshEdgeMatchChannel, MeshPolygonEdgeChannel, MeshPolygonIDChannel>(names);
}

bool MeshPolygonPerimeterChannel::ConstructData(MeshData* mesh) {
    Clear();
    const MeshEdgeMatchChannel* matches = CurrentEdgeMatches(mesh);
    const MeshPolygonIDChannel* ids = matches ? IfBuilt(mesh->PolygonID()) : nullptr;
    if (!ids || !mesh->PolygonEdge() || 3 * ids->NumFaces() > matches->NumEdges()) {
        return false;
    }
    const MeshPolygonEdgeChannel& polygonEdges = *mesh->PolygonEdge();
    const bool grouped = GroupIntoSets(ids->NumPolygons(), mEdges, [&](auto place) {
        BitArray walked(3 * ids->NumFaces());
        if (walked.Length() != 3 * ids->NumFaces()) {
            return false;
        }
        for (int start = 0; start < walked.Length(); ++start) {
            if (!polygonEdges.DoubleCheck(start, matches)) {
                continue;
            }
            for (int edge = start; edge >= 0 && edge < walked.Length() && !walked[edge];
                 edge = NextPolygonEdge(edge, polygonEdges, *matches)) {
                walked.Set(edge);
                place((*ids)[start / 3], edge);
            }
        }
        return true;
    });
    return mBuilt = grouped;
}

std::uint64_t MeshPolygonPerimeterChannel::ChannelSize() const {
    constexpr std::uint64_t kFixedSize = 40;
    return kFixedSize + (mBuilt ? BytesOfInts(NumPolygons() + 1 + std::int64_t{mEdges.SetsSize()}) : 0);
}

} // namespace Vyr::Devices
