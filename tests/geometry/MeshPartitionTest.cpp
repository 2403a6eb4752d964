/*
 * Cuts meshes into pieces that stay near a limit of vertices and checks what the pieces hold. The
 * x of a zigzag vertex is its number, so a piece can be traced back: Cut gathers the buffers, and
 * Piece turns them into vertex numbers of the source mesh. The tests compare these with the
 * source's primitives and with growth orders worked out by hand, and also try unusable input, wide
 * indices and failing allocations.
 */
#include "geometry/MeshFixture.h"
#include "support/TestAllocator.h"
#include "vyr/geometry/MeshPartition.h"

#include <numeric>
#include <random>
#include <set>

namespace Vyr::Test {
namespace {

using namespace Devices;
using enum EPrimitiveType;
using testing::ElementsAre;
using testing::IsEmpty;

Indices Sequence(int count) {
    Indices numbers(count);
    std::iota(numbers.begin(), numbers.end(), 0);
    return numbers;
}

/// Adds the primitives of a sequence of vertices. Each triangle is turned to its least rotation, which keeps
/// its winding.
void AddPrimitives(EPrimitiveType type, const Indices& elements, std::multiset<Indices>& primitives) {
    for (int primitive = 0; primitive < PrimitivesInElements(type, std::ssize(elements)); ++primitive) {
        const auto first = elements.begin() + FirstElementOf(type, primitive);
        Indices corners(first, first + ElementsInPrimitives(type, 1));
        // The odd triangles of a strip run backwards: elements 1, 2, 3 stand for the triangle 2,
        // 1, 3, which the least rotation below makes 1, 3, 2. A piece that lost the orientation
        // would give 1, 2, 3 and not match.
        if (type == TriangleStrip && primitive % 2 != 0) {
            std::swap(corners[0], corners[1]);
        }
        if (corners.size() == 3) {
            const auto [a, b, c] = std::tuple(corners[0], corners[1], corners[2]);
            corners = std::min({Indices{a, b, c}, Indices{b, c, a}, Indices{c, a, b}});
        }
        primitives.insert(corners);
    }
}

struct Piece {
    /// The numbers that its vertices have in the zigzag.
    Indices SourceVertices() const {
        const MappedField<const vec3<float>> positions(vertices, EVertexFieldUsage::Position);
        Indices numbers;
        for (const vec3<float>& position : positions) {
            numbers.push_back(position.x);
        }
        return numbers;
    }

    Indices SourceElements() const {
        const Indices numbers = SourceVertices();
        // A piece without indices uses its vertices in order. Below, at() throws if a local index
        // lies beyond the piece's own vertices.
        Indices elements = indices ? IndicesIn(indices) : Sequence(numbers.size());
        std::ranges::transform(elements, elements.begin(),
                               [&](std::uint32_t local) { return numbers.at(local); });
        return elements;
    }

    AutoPtr<AVertexBuffer> vertices;
    AutoPtr<AIndexBuffer> indices;
};

class MeshPartitions : public MeshTest {
protected:
    // The two lists run in parallel, and each Piece takes one pair into its AutoPtrs. The
    // partition comes by value, so the work is done on a copy.
    static std::vector<Piece> Cut(MeshPartition partition) {
        _ArrayList<AVertexBuffer*> vertices;
        _ArrayList<AIndexBuffer*> indices;
        partition.Partition(vertices, indices);
        std::vector<Piece> pieces;
        for (int i = 0; i < vertices.Count(); ++i) {
            pieces.push_back({vertices[i], indices[i]});
        }
        return pieces;
    }

    MeshPartition PartitionOf(EPrimitiveType type, int vertexCount, const Indices& indices, int limit) {
        // Odd limits give an indexed source 16-bit indices and even ones 32-bit, so a test that
        // varies the limit covers both. The local mesh reference ends on return, which leaves the
        // partition to keep the buffers.
        const AutoPtr<SimpleMesh> mesh = MakeMesh(
            type, vertexCount, indices, limit % 2 ? EElementFormat::Index16 : EElementFormat::Index32);
        return {mesh->VertexBuffer(), mesh->IndexBuffer(), mesh->PrimitiveCount(), type, limit};
    }

    std::vector<Indices> VerticesOfPieces(EPrimitiveType type, int vertexCount, const Indices& indices,
                                          int limit) {
        std::vector<Indices> all;
        for (const Piece& piece : Cut(PartitionOf(type, vertexCount, indices, limit))) {
            all.push_back(piece.SourceVertices());
        }
        return all;
    }
};

TEST_F(MeshPartitions, PiecesHoldExactlyTheOrientedPrimitivesWithinTheLimit) {
    constexpr int kVertices = 60;
    std::mt19937 random(3);
    Indices tangle(150);
    std::ranges::generate(tangle, [&] { return random() % kVertices; });

    const struct {
        EPrimitiveType type;
        // How far a piece may go past the limit, since primitives stay whole: at limit 1 a
        // triangle still needs three vertices, two too many. Runs of a strip are granted one more.
        int excessIndexed, excessOfRuns;
    } cases[] = {{TriangleList, 2, 2}, {TriangleStrip, 2, 3}, {LineList, 1, 1}, {LineStrip, 1, 1}};
    for (const auto& [type, excessIndexed, excessOfRuns] : cases) {
        for (const bool indexed : {false, true}) {
            std::multiset<Indices> expected;
            AddPrimitives(type, indexed ? tangle : Sequence(kVertices), expected);
            for (const int limit : {1, 2, 7, 16, std::numeric_limits<int>::max()}) {
                SCOPED_TRACE(testing::Message()
                             << ToBits(type) << (indexed ? " indexed, " : " in runs, ") << limit);
                const MeshPartition partition =
                    PartitionOf(type, kVertices, indexed ? tangle : Indices(), limit);
                std::multiset<Indices> found;
                for (const Piece& piece : Cut(partition)) {
                    // Read with the type that the partition reports, which need not be the one it
                    // was given.
                    AddPrimitives(partition.PrimitiveType(), piece.SourceElements(), found);
                    // The limit is subtracted because adding the excess to the largest int would
                    // overflow.
                    EXPECT_LE(piece.vertices->VertexCount() - limit, indexed ? excessIndexed : excessOfRuns);
                }
                EXPECT_EQ(found, expected);
            }
        }
    }
}

TEST_F(MeshPartitions, GrowBreadthFirstAndThenTakeTheFirstFreePrimitive) {
    // The first triangle fills the limit of 3 by itself. In the next case three of four vertices
    // leave room, so the piece takes the unconnected triangle 3, 4, 5 and ends with six.
    EXPECT_THAT(VerticesOfPieces(TriangleList, 4, {0, 1, 2, 2, 1, 3}, 3),
                ElementsAre(Indices{0, 1, 2}, Indices{2, 1, 3}));
    EXPECT_THAT(VerticesOfPieces(TriangleList, 6, Sequence(6), 4), ElementsAre(Sequence(6)));
    // Vertex 0 brings in 3, vertex 1 brings in 2, and 3 brings in 4. That makes five of six, so
    // the piece takes the first free line, 7 to 8, and stops at seven vertices.
    EXPECT_THAT(VerticesOfPieces(LineList, 9, {0, 1, 7, 8, 3, 4, 1, 2, 0, 3, 5, 6}, 6),
                ElementsAre(Indices{0, 1, 3, 2, 4, 7, 8}, Indices{5, 6}));
    // Each piece grows from its own first vertex, wherever the last one stopped.
    EXPECT_THAT(VerticesOfPieces(LineList, 10, {0, 1, 1, 2, 3, 4, 5, 6, 7, 8, 6, 9}, 4),
                ElementsAre(Indices{0, 1, 2, 3, 4}, Indices{5, 6, 9, 7, 8}));
}

TEST_F(MeshPartitions, RunsOfAStripOverlap) {
    // Neighbouring runs share two vertices so that no triangle is lost at a seam: 2, 4 and 2
    // triangles make the 8 of the strip. Each run starts at an even vertex, which keeps the
    // winding.
    EXPECT_THAT(VerticesOfPieces(TriangleStrip, 10, {}, 4),
                ElementsAre(Indices{0, 1, 2, 3}, Indices{2, 3, 4, 5, 6, 7}, Indices{6, 7, 8, 9}));
    EXPECT_THAT(VerticesOfPieces(TriangleList, 7, {}, 4),
                ElementsAre(Indices{0, 1, 2}, Indices{3, 4, 5}, Indices{6}));
    // Other topologies are cut into runs as long as the limit, which do not overlap.
    EXPECT_THAT(VerticesOfPieces(PatchList(3), 7, {}, 4), ElementsAre(Indices{0, 1, 2, 3}, Indices{4, 5, 6}));
}

TEST_F(MeshPartitions, LeaveOutWhatCannotBeCut) {
    EXPECT_THAT(VerticesOfPieces(TriangleList, 6, {}, 0), IsEmpty());
    EXPECT_THAT(VerticesOfPieces(TriangleList, 6, Sequence(6), -1), IsEmpty());
    EXPECT_THAT(VerticesOfPieces(PointList, 6, Sequence(6), 4), IsEmpty());
    // Index 4 is past the four vertices, so the triangle that names it is dropped and the other is
    // kept.
    EXPECT_THAT(VerticesOfPieces(TriangleList, 4, {0, 1, 4, 1, 2, 3}, 8), ElementsAre(Indices{1, 2, 3}));
    const AutoPtr<AVertexBuffer> formless = mDevice->Caches().Buffers().Acquire(
        nullptr, 4, 0, nullptr, EResourceUsage::Default, EAccessFlags::ReadWrite, EBufferState::System);
    ASSERT_TRUE(formless);
    EXPECT_THAT(Cut({formless, nullptr, 4, PointList, 8}), IsEmpty());
}

TEST_F(MeshPartitions, CopyEveryStream) {
    const AutoPtr<AVertexBuffer> positions = MakeZigzag(3);
    const AutoPtr<AVertexBuffer> uvs = MakeVertices(TexCoordBit(0), {10, 11, 20, 21, 30, 31});
    AVertexBuffer* const streams[] = {positions, uvs};
    // The line names vertex 2 before vertex 0, so the piece numbers them in that order and both
    // streams must follow it.
    const std::vector<Piece> pieces =
        Cut({mDevice->Caches().Buffers().Acquire(streams, 2), NewIndices(mDevice, {2, 0}), 1, LineList, 2});
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_THAT(pieces[0].SourceVertices(), ElementsAre(2, 0));
    EXPECT_THAT(WordsIn(pieces[0].vertices, 1), ElementsAre(30, 31, 10, 11));
}

TEST_F(MeshPartitions, WithoutADeviceIndicesAreShortUnlessTheyWouldWrap) {
    constexpr int kVertices = 0x10000 + 10;
    const AutoPtr<AVertexFormat> format = new VertexFormat(EVertexFormat::Position);
    const AutoPtr<AVertexBuffer> vertices = Sys::Caches().Buffers().Acquire(
        format, kVertices, 0, nullptr, {}, EAccessFlags::ReadWrite, EBufferState::System);
    // The first piece takes 0x10002 vertices, whose last index, 0x10001, would wrap to 1 in
    // sixteen bits. The eight left for the second piece fit short indices.
    const std::vector<Piece> pieces =
        Cut({vertices, NewIndices(mDevice, Sequence(kVertices)), kVertices / 2, LineList, 0x10002});
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(IndicesIn(pieces[0].indices).back(), 0x10001u);
    EXPECT_TRUE(pieces[1].indices->HasShortIndex());

    // A piece of exactly 65536 vertices still numbers them all in sixteen bits.
    const std::vector<Piece> fitting =
        Cut({vertices, NewIndices(mDevice, Sequence(kVertices)), kVertices / 2, LineList, 0x10000});
    ASSERT_EQ(fitting.size(), 2u);
    EXPECT_EQ(fitting[0].vertices->VertexCount(), 0x10000);
    EXPECT_TRUE(fitting[0].indices->HasShortIndex());
    EXPECT_EQ(IndicesIn(fitting[0].indices).back(), 0xFFFFu);
}

TEST_F(MeshPartitions, WithoutMemoryGiveNoPiecesAndThenTheSameAgain) {
    std::mt19937 random(7);
    Indices tangle(120);
    std::ranges::generate(tangle, [&] { return static_cast<int>(random() % 40); });
    // On the partition itself, which must not count as partitioned after a failure.
    const auto pieces = [](MeshPartition& partition, int& made) {
        _ArrayList<AVertexBuffer*> vertices;
        _ArrayList<AIndexBuffer*> indices;
        partition.Partition(vertices, indices);
        std::vector<Indices> all;
        for (int i = 0; i < vertices.Count(); ++i) {
            all.push_back(Piece{vertices[i], indices[i]}.SourceElements());
        }
        made = vertices.Count();
        return all;
    };
    for (const EPrimitiveType type : {TriangleList, LineStrip}) {
        MeshPartition model = PartitionOf(type, 40, tangle, 9);
        TestAllocator allocator;
        const int before = allocator.Allocations();
        int made = 0;
        const std::vector<Indices> expected = pieces(model, made);
        // Counts the requests of an undisturbed run. The loop then grants 0, 1, 2 and so on before
        // memory fails.
        const int requests = allocator.Allocations() - before;
        ASSERT_GT(made, 2);
        for (int granted = 0; granted < requests; ++granted) {
            MeshPartition partition = PartitionOf(type, 40, tangle, 9);
            allocator.FailAfter(granted);
            _ArrayList<AVertexBuffer*> vertices;
            _ArrayList<AIndexBuffer*> indices;
            partition.Partition(vertices, indices);
            allocator.Fail(false);
            for (int i = 0; i < vertices.Count(); ++i) {
                // Takes over the buffers, so that they are released at the end of each turn.
                const Piece release{vertices[i], indices[i]};
                EXPECT_TRUE(vertices[i] && indices[i]) << "a piece given whole, " << granted;
            }
            // Either all the pieces come out or none: a partial result would leave out primitives
            // unnoticed.
            if (vertices.Count() > 0) {
                ASSERT_EQ(vertices.Count(), made) << granted;
                continue;
            }
            EXPECT_EQ(indices.Count(), 0) << granted;
            EXPECT_EQ(pieces(partition, made), expected) << granted;
        }
    }
    // Takes the messages that the failures left, which this test does not compare.
    Messages();
}

} // namespace
} // namespace Vyr::Test
