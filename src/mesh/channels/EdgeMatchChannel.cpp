// Two half-edges can pair only if they join the same two positions. So the edges are sorted into such groups,
// and each group is paired off by itself, in triangle order: the cost does not depend on a vertex's valence,
// and the result not on how the groups are shared among threads.

#include "vyr/mesh/channels/EdgeMatchChannel.h"

#include "foundation/Scratch.h"
#include "mesh/channels/ChannelSupport.h"
#include "vyr/geometry/MeshSupplement.h"
#include "vyr/mesh/channels/VertexChannels.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <tuple>

namespace Vyr::Devices {
namespace {

constexpr int kVerticesPerTask = 50000;

/// For each vertex, the lowest vertex at its position and its place in their chain.
class PositionChains {
public:
    explicit PositionChains(const MeshData& mesh) {
        const MeshSupplement* supplement = mesh.Supplement();
        const MeshBoundVertex* bound = supplement ? supplement->BoundVertex() : nullptr;
        if (!bound || bound->Count() == 0 || (*bound)[bound->Count() - 1] >= mesh.NumVertices()) {
            return;
        }
        mLinks.resize(static_cast<std::size_t>(mesh.NumVertices()));
        for (int vertex = 0; vertex < mesh.NumVertices(); ++vertex) {
            mLinks[vertex] = {vertex, 0, -1};
        }
        for (int first = 0; first < bound->Count(); ++first) {
            if (const int lowest = (*bound)[first]; Position(lowest) == lowest) {
                int rank = 0;
                int previous = lowest;
                supplement->PositionBinding()->ForEachInChain(first, [&](int member) {
                    const int vertex = (*bound)[member];
                    mLinks[std::exchange(previous, vertex)].next = vertex;
                    mLinks[vertex] = {lowest, rank++, -1};
                });
            }
        }
    }

    int Position(int vertex) const { return mLinks.empty() ? vertex : mLinks[vertex].position; }
    int Rank(int vertex) const { return mLinks.empty() ? 0 : mLinks[vertex].rank; }
    /// -1 after the chain's last vertex.
    int Next(int vertex) const { return mLinks.empty() ? -1 : mLinks[vertex].next; }

private:
    struct Link {
        int position;
        int rank;
        int next;
    };

    ScratchVector<Link> mLinks; ///< Empty when nothing is bound.
};

/// Pairs the half-edges whose lower position lies in a range.
class ConstructVertexEdgeListsTask {
public:
    ConstructVertexEdgeListsTask(const FaceWrapper& faces, const MeshVertexFaceChannel& vertexFaces,
                                 const PositionChains& chains, IntTable& match)
        : mFaces(faces), mVertexFaces(vertexFaces), mChains(chains), mMatch(match) {}

    void operator()(const tbb::blocked_range<int>& vertices) const {
        ScratchVector<GroupedEdge> edges;
        for (int lower = vertices.begin(); lower != vertices.end(); ++lower) {
            if (mChains.Position(lower) != lower) {
                continue;
            }
            GatherEdges(lower, edges);
            for (auto first = edges.begin(); first != edges.end();) {
                const auto last =
                    std::find_if(first, edges.end(), [&](auto e) { return e.Higher() != first->Higher(); });
                PairGroup({first, last});
                first = last;
            }
        }
    }

private:
    /// A half-edge behind the higher of its two positions, in one word that sorts quickly.
    struct GroupedEdge {
        GroupedEdge(int higher, int edge) : key(std::uint64_t(higher) << 32 | std::uint64_t(edge)) {}

        int Higher() const { return static_cast<int>(key >> 32); }
        int Edge() const { return static_cast<int>(key); }
        bool operator==(const GroupedEdge&) const = default;
        bool operator<(const GroupedEdge& other) const { return key < other.key; }

        std::uint64_t key;
    };

    /// Free half-edges of one direction, by the ranks of their start and end and then by number.
    using Candidate = std::tuple<int, int, int>;
    using Candidates = ScratchSet<Candidate>;

    int StartOf(int edge) const { return mChains.Position(mFaces[edge]); }
    Candidate CandidateOf(int edge) const {
        return {mChains.Rank(mFaces[edge]), mChains.Rank(mFaces[NextEdge(edge)]), edge};
    }

    /// The half-edges between a position and higher ones (or itself), in order.
    void GatherEdges(int lower, ScratchVector<GroupedEdge>& edges) const {
        edges.clear();
        for (int vertex = lower; vertex >= 0; vertex = mChains.Next(vertex)) {
            const int end = mVertexFaces.StartIndex(vertex + 1);
            for (int entry = mVertexFaces.StartIndex(vertex); entry != end; ++entry) {
                const int first = 3 * mVertexFaces[entry];
                const int at[] = {StartOf(first), StartOf(first + 1), StartOf(first + 2), StartOf(first)};
                for (int side = 0; side < 3; ++side) {
                    if (std::min(at[side], at[side + 1]) == lower) {
                        edges.emplace_back(std::max(at[side], at[side + 1]), first + side);
                    }
                }
            }
        }
        // A triangle with two corners at this position was met twice.
        std::sort(edges.begin(), edges.end());
        edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    }

    void Pair(int edge, int other) const {
        mMatch[edge] = other;
        mMatch[other] = edge;
    }

    void PairGroup(std::span<const GroupedEdge> group) const {
        if (group.size() > 2) {
            PairCrowd(group);
        } else if (const int a = group.front().Edge(), b = group.back().Edge();
                   a / 3 != b / 3 && StartOf(a) == StartOf(NextEdge(b))) {
            Pair(a, b);
        }
    }

    /// More than two half-edges along one edge: each in turn takes the best partner that is still free.
    void PairCrowd(std::span<const GroupedEdge> group) const {
        Candidates byDirection[2];
        const auto along = [&](int edge) -> Candidates& {
            return byDirection[StartOf(edge) < StartOf(NextEdge(edge))];
        };
        const auto against = [&](int edge) -> Candidates& {
            return byDirection[StartOf(edge) > StartOf(NextEdge(edge))];
        };
        for (const GroupedEdge& member : group) {
            along(member.Edge()).insert(CandidateOf(member.Edge()));
        }
        for (const GroupedEdge& member : group) {
            if (const int edge = member.Edge(); mMatch[edge] < 0) {
                if (const int other = BestPartner(edge, against(edge)); other >= 0) {
                    Pair(edge, other);
                    along(edge).erase(CandidateOf(edge));
                    along(other).erase(CandidateOf(other));
                }
            }
        }
    }

    /// Prefers the edge's own vertices, and then goes round the chain of its end and, within that, of its
    /// start.
    int BestPartner(int edge, Candidates& candidates) const {
        Candidates::node_type ownTriangle[3];
        for (int side = 0; side < 3; ++side) {
            ownTriangle[side] = candidates.extract(CandidateOf(edge - edge % 3 + side));
        }
        int best = -1;
        if (!candidates.empty()) {
            const auto [startRank, endRank, self] = CandidateOf(edge);
            const auto later = candidates.lower_bound({endRank, 0, 0});
            const auto first = later != candidates.end() ? later : candidates.begin();
            const auto closer = candidates.lower_bound({std::get<0>(*first), startRank, 0});
            const bool sameStart = closer != candidates.end() && std::get<0>(*closer) == std::get<0>(*first);
            best = std::get<2>(sameStart ? *closer : *first);
        }
        for (Candidates::node_type& node : ownTriangle) {
            candidates.insert(std::move(node));
        }
        return best;
    }

    const FaceWrapper& mFaces;
    const MeshVertexFaceChannel& mVertexFaces;
    const PositionChains& mChains;
    IntTable& mMatch;
};

} // namespace

void MeshEdgeMatchChannel::ChannelDependencies(ListOfPUStrings& names) const {
    ListNames<MeshVertexFaceChannel>(names);
}

bool MeshEdgeMatchChannel::ConstructData(MeshData* mesh) {
    Clear();
    const MeshVertexFaceChannel* vertexFaces = mesh ? IfBuilt(mesh->VertexFace()) : nullptr;
    if (!vertexFaces || vertexFaces->NumVertices() != mesh->NumVertices() ||
        vertexFaces->NumFaces() != mesh->NumFaces()) {
        return false;
    }
    const FaceWrapper faces(mesh->FaceBuffer());
    if (3 * mesh->NumFaces() > mesh->NumEdges() || !CoversMesh(faces, *mesh)) {
        return false;
    }

    const bool matched = OrOutOfMemory([&] {
        const PositionChains chains(*mesh);
        if (!mMatch.Count(mesh->NumEdges())) {
            return false;
        }
        mMatch.SetAll(-1);
        tbb::parallel_for(tbb::blocked_range<int>(0, mesh->NumVertices(), kVerticesPerTask),
                          ConstructVertexEdgeListsTask(faces, *vertexFaces, chains, mMatch));
        return true;
    });
    if (!matched) {
        Clear();
        return false;
    }

    for (int edge = 0; edge < NumEdges(); ++edge) {
        mNumUniqueEdges += mMatch[edge] < edge;
    }
    return mBuilt = true;
}

std::uint64_t MeshEdgeMatchChannel::ChannelSize() const {
    constexpr std::uint64_t kFixedSize = 12;
    return kFixedSize + BytesOfInts(NumEdges());
}

void MeshEdgeMatchChannel::Match(int edge, int other) {
    // Indices that trail the last whole triangle have no next edge to walk on to.
    const bool covered = std::min(edge, other) >= 0 && std::max(edge, other) < NumEdges() / 3 * 3;
    if (covered && mMatch[edge] != other) {
        mMatch[edge] = other;
        mMatch[other] = edge;
    }
}

bool MeshEdgeMatchChannel::HasSeam(int edge, const FaceWrapper& faces) const {
    return edge >= NumEdges() || mMatch[edge] < 0 || !faces.AreOpposite(edge, mMatch[edge]);
}

int MeshEdgeMatchChannel::GetEdgesAroundVertex(int face, int corner, IntTable& incoming,
                                               IntTable& outgoing) const {
    incoming.Count(0);
    outgoing.Count(0);
    if (face < 0 || face >= NumEdges() / 3) {
        return 0;
    }

    // The limit only guards against pairs that `Match` has left one-sided.
    const int limit = NumEdges();
    const int own = PreviousEdge(3 * face + corner);
    int first = own;
    for (int steps = 0; mMatch[first] >= 0 && steps < limit; ++steps) {
        first = PreviousEdge(mMatch[first]);
        if (first == own) {
            break;
        }
    }
    int edge = first;
    do {
        if (!incoming.Append(edge) || !outgoing.Append(NextEdge(edge))) {
            incoming.Count(0);
            outgoing.Count(0);
            return -1;
        }
        edge = mMatch[NextEdge(edge)];
    } while (edge >= 0 && edge != first && incoming.Count() < limit);
    return incoming.Count();
}

} // namespace Vyr::Devices
