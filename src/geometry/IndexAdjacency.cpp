// Finds the triangle across each edge of a mesh, for geometry shaders that need a triangle's neighbours.
//
// Corner c belongs to triangle c / 3, and also stands for the edge that runs from it to the triangle's next
// corner.

#include "foundation/RadixSort.h"
#include "foundation/Scratch.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/foundation/Primitives.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/BufferCache.h"
#include "vyr/system/caches/CacheManager.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <numeric>
#include <optional>
#include <span>
#include <vector>

namespace Vyr::Devices {

namespace {

using Number = std::uint32_t; // Of a vertex or a corner.
using Positions = FieldView<const vec3<float>>;

constexpr Number kNone = std::numeric_limits<Number>::max();

/// An index with all bits set marks an empty corner, whose triangle takes no part.
template <class Index>
constexpr bool IsEmpty(Index index) {
    return index == std::numeric_limits<Index>::max();
}

constexpr Number TriangleOf(Number corner) {
    return corner / 3;
}

constexpr Number NextCorner(Number corner) {
    return corner % 3 == 2 ? corner - 2 : corner + 1;
}

constexpr Number PreviousCorner(Number corner) {
    return corner % 3 == 0 ? corner + 2 : corner - 1;
}

/// Files each of the numbers below a bound under at most one key. Keys share a list when their low bits are
/// equal, and a list starts with what was filed last.
class ChainTable {
public:
    ChainTable(std::size_t keyCount, std::size_t numberCount)
        : mHeads(std::bit_ceil(keyCount), kNone), mLinks(numberCount) {}

    void File(std::size_t key, Number number) {
        mLinks[number].next = std::exchange(mHeads[key & (mHeads.size() - 1)], number);
    }

    /// Both answer `kNone` at the end of the list.
    Number First(std::size_t key) const { return mHeads[key & (mHeads.size() - 1)]; }
    Number After(Number number) const { return mLinks[number].next; }

private:
    struct Link {
        Link() {} // Left unset: only what was filed is read.
        Number next;
    };

    LargeScratchVector<Number> mHeads;
    LargeScratchVector<Link> mLinks;
};

std::size_t HashOf(const vec3<float>& position) {
    constexpr std::uint64_t kGoldenRatio = 0x9E3779B97F4A7C15;
    std::uint64_t hash = 0;
    for (const float coordinate : {position.x, position.y, position.z}) {
        // Adding 0 turns -0, which equals +0, into it.
        hash = (hash ^ std::bit_cast<std::uint32_t>(coordinate + 0.0f)) * kGoldenRatio;
        hash ^= hash >> 32;
    }
    return hash;
}

/// Chooses for each vertex the one that stands for its position. Two vertices of one triangle are never
/// merged with each other.
template <class Index>
class PointFinder {
public:
    PointFinder(Positions positions, std::span<const Index> corners)
        : mPositions(positions), mCorners(corners) {}

    LargeScratchVector<Number> Representatives() {
        LargeScratchVector<Number> representatives(mPositions.Count());
        std::iota(representatives.begin(), representatives.end(), Number{0});
        // Equal positions have equal hashes, so a stable sort by hash lines up the vertices of each position
        // in order, and only those of a shared hash need a look. A position with a NaN equals none.
        struct Record {
            Record() {} // Left unset, for the sort to fill.
            Record(std::uint32_t hash, Number vertex) : hash(hash), vertex(vertex) {}
            std::uint32_t hash;
            Number vertex;
        };
        LargeScratchVector<Record> records;
        records.reserve(representatives.size());
        for (Number vertex = 0; vertex < representatives.size(); ++vertex) {
            if (const vec3<float>& position = mPositions[vertex]; position == position) {
                records.emplace_back(static_cast<std::uint32_t>(HashOf(position)), vertex);
            }
        }
        StableRadixSort(records, [](const Record& r) { return r.hash; });
        std::vector<Number> points; // Of one hash, in the order in which they were found.
        for (auto first = records.begin(); first != records.end();) {
            const auto end = std::find_if(first + 1, records.end(),
                                          [&](const Record& r) { return r.hash != first->hash; });
            points.clear();
            for (auto record = first; end - first > 1 && record != end; ++record) {
                const Number vertex = record->vertex;
                // The latest point that can stand for the vertex.
                const auto point = std::find_if(points.rbegin(), points.rend(), [&](Number point) {
                    return mPositions[point] == mPositions[vertex] && !ShareATriangle(vertex, point);
                });
                if (point != points.rend()) {
                    representatives[vertex] = *point;
                } else {
                    points.push_back(vertex);
                }
            }
            first = end;
        }
        return representatives;
    }

private:
    bool ShareATriangle(Number vertex, Number other) {
        const ChainTable& uses = CornersByVertex();
        for (Number corner = uses.First(vertex); corner != kNone; corner = uses.After(corner)) {
            if (mCorners[NextCorner(corner)] == other || mCorners[PreviousCorner(corner)] == other) {
                return true;
            }
        }
        return false;
    }

    /// Made on demand, since a mesh without seams never needs it.
    const ChainTable& CornersByVertex() {
        if (!mCornersByVertex) {
            mCornersByVertex.emplace(mPositions.Count(), mCorners.size());
            for (Number corner = 0; corner < mCorners.size(); ++corner) {
                if (!IsEmpty(mCorners[corner])) {
                    mCornersByVertex->File(mCorners[corner], corner);
                }
            }
        }
        return *mCornersByVertex;
    }

    Positions mPositions;
    std::span<const Index> mCorners;
    std::optional<ChainTable> mCornersByVertex;
};

/// Pairs each edge with one that runs the other way between the same two points.
template <class Index>
class EdgeMatcher {
public:
    EdgeMatcher(Positions positions, std::span<const Index> corners)
        : mPositions(positions),
          mCorners(corners),
          mPoints(PointFinder(positions, corners).Representatives()),
          mEdges(corners.size() / 2, corners.size()),
          mPartners(corners.size(), kFree) {
        ForEachEdge([&](Number edge, Number from, Number to) { mEdges.File(KeyOf(from, to), edge); });
        ForEachEdge([&](Number edge, Number from, Number to) {
            if (!HasPartner(edge)) {
                Pair(edge, BestFreeEdge(to, from, edge));
            }
        });
    }

    /// The far vertex of the triangle across an edge, or else that of the edge's own triangle.
    Index FarVertex(Number edge) const {
        return mCorners[PreviousCorner(HasPartner(edge) ? mPartners[edge] : edge)];
    }

private:
    // In place of a partner: the edge can still be chosen; or it has been, in vain.
    static constexpr Number kFree = kNone;
    static constexpr Number kSpent = kNone - 1;

    /// Keeps the edges of near vertices near in the table, and still spreads those of a fan or a ladder.
    static std::size_t KeyOf(Number from, Number to) { return 3 * std::size_t{from} + to; }

    bool HasPartner(Number edge) const { return mPartners[edge] < kSpent; }
    Number PointAt(Number corner) const { return mPoints[mCorners[corner]]; }

    /// Visits the edges, with their points, of the triangles that have three different points.
    template <class Visit>
    void ForEachEdge(Visit visit) const {
        for (Number first = 0; first < mCorners.size(); first += 3) {
            if (IsEmpty(mCorners[first]) || IsEmpty(mCorners[first + 1]) || IsEmpty(mCorners[first + 2])) {
                continue;
            }
            const Number a = PointAt(first), b = PointAt(first + 1), c = PointAt(first + 2);
            if (a != b && b != c && c != a) {
                visit(first, a, b);
                visit(first + 1, b, c);
                visit(first + 2, c, a);
            }
        }
    }

    vec3<float> NormalAt(Number corner) const {
        const vec3<float>& origin = mPositions[PointAt(corner)];
        return Normalize(Cross(origin - mPositions[PointAt(NextCorner(corner))],
                               origin - mPositions[PointAt(PreviousCorner(corner))]));
    }

    float Alignment(Number a, Number b) const { return Dot(NormalAt(a), NormalAt(b)); }

    /// Of several, the one whose triangle faces most like that of `rival`, and then the latest; or `kNone`.
    Number BestFreeEdge(Number from, Number to, Number rival) const {
        Number best = kNone;
        for (Number edge = mEdges.First(KeyOf(from, to)); edge != kNone; edge = mEdges.After(edge)) {
            if (mPartners[edge] == kFree && PointAt(edge) == from && PointAt(NextCorner(edge)) == to &&
                (best == kNone || Alignment(edge, rival) > Alignment(best, rival))) {
                best = edge;
            }
        }
        return best;
    }

    /// Two edges of one triangle never name the same neighbour.
    void Pair(Number edge, Number partner) {
        if (partner == kNone) {
            return;
        }
        for (Number earlier = 3 * TriangleOf(edge); earlier < edge; ++earlier) {
            if (HasPartner(earlier) && TriangleOf(mPartners[earlier]) == TriangleOf(partner)) {
                mPartners[edge] = mPartners[partner] = kSpent;
                return;
            }
        }
        mPartners[edge] = partner;
        mPartners[partner] = edge;
    }

    Positions mPositions;
    std::span<const Index> mCorners;
    LargeScratchVector<Number> mPoints; ///< By vertex.
    ChainTable mEdges;
    LargeScratchVector<Number> mPartners; ///< By edge.
};

template <class Index>
ReturnPtr<AIndexBuffer> NewAdjacency(BufferCache& cache, Positions positions,
                                     std::span<const Index> corners) {
    if (!std::ranges::all_of(corners,
                             [&](Index index) { return positions.InRange(index) || IsEmpty(index); })) {
        return nullptr;
    }
    const EdgeMatcher<Index> edges(positions, corners);

    constexpr bool kIsShort = sizeof(Index) == sizeof(std::uint16_t);
    const AutoPtr<AIndexBuffer> result = cache.Acquire(
        2 * static_cast<int>(corners.size()), kIsShort ? EElementFormat::Index16 : EElementFormat::Index32,
        kIsShort, nullptr, EResourceUsage::Default, EAccessFlags::ReadWrite, EBufferState::System, true);
    const MappedIndices mapped(result, EAccessFlags::Write);
    if (!mapped) {
        return nullptr;
    }
    auto* output = static_cast<Index*>(mapped.Data());
    for (Number corner = 0; corner < corners.size(); ++corner) {
        *output++ = corners[corner];
        *output++ = edges.FarVertex(corner);
    }
    return result;
}

/// The corners of a strip, or of a list without indices.
std::vector<Number> UnrolledCorners(EPrimitiveType type, int triangleCount, const MappedIndices& indices) {
    std::vector<Number> corners;
    corners.reserve(3 * std::size_t(triangleCount));
    for (int triangle = 0; triangle < triangleCount; ++triangle) {
        for (int corner = 0; corner < 3; ++corner) {
            const int element = ElementOfCorner(type, triangle, corner);
            corners.push_back(indices ? indices[element] : element);
        }
    }
    return corners;
}

} // namespace

ReturnPtr<AIndexBuffer> SimpleMesh::GenerateIndexAdjacency(ADrawContext& context) const {
    const EPrimitiveType type = mPrimitiveType;
    if (!context.HasVirtualDevice() ||
        (type != EPrimitiveType::TriangleList && type != EPrimitiveType::TriangleStrip)) {
        return nullptr;
    }
    const Buffers buffers = CurrentBuffers(context);
    const MappedStream vertices(buffers.vertices);
    const MappedIndices indices(buffers.indices);
    const Positions positions = vertices.FieldAt<const vec3<float>>(0);

    constexpr int kMaxTriangles = std::numeric_limits<int>::max() / 6;
    const int triangleCount =
        PrimitivesInElements(type, buffers.indices ? indices.Count() : positions.Count());
    if (positions.Count() == 0 || triangleCount == 0 || triangleCount > kMaxTriangles) {
        return nullptr;
    }

    BufferCache& cache = context.VirtualDevice().Caches().Buffers();
    return OrOutOfMemory([&]() -> ReturnPtr<AIndexBuffer> {
        if (indices && type == EPrimitiveType::TriangleList) {
            return indices.Visit([&]<class Index>(std::span<Index> all) {
                return NewAdjacency<Index>(cache, positions, all.first(3 * std::size_t(triangleCount)));
            });
        }
        return NewAdjacency<Number>(cache, positions, UnrolledCorners(type, triangleCount, indices));
    });
}

} // namespace Vyr::Devices
