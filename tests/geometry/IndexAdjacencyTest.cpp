/*
 * Checks the generated adjacency of triangle meshes, in which each corner is followed by the
 * vertex across the side that starts there. Random tangles are compared with a slow exhaustive
 * search written here, a regular surface with meshoptimizer, and small meshes with lists worked
 * out by hand. The search first joins vertices at one place into points, then pairs opposite
 * edges, and last writes the result, so each stage reads what the one before stored.
 */
#include "geometry/MeshFixture.h"
#include "vyr/draw/DrawContext.h"

#include <meshoptimizer.h>

#include <limits>
#include <random>

namespace Vyr::Test {
namespace {

using namespace Devices;
using enum EPrimitiveType;
using testing::ElementsAre;

using Points = std::vector<vec3<float>>;

/// The rules of adjacency, by searching everything each time.
class BruteForce {
public:
    BruteForce(const Points& positions, const Indices& corners)
        : mPositions(positions),
          mCorners(corners),
          mNeighbours(corners.size(), -1),
          mRemoved(corners.size()) {
        // Joins a vertex to the nearest earlier one at the same place that stands for itself. Two
        // vertices used by one triangle are kept apart, since joining them would collapse it. Only
        // entries below the current vertex are read, so the list can grow as it goes.
        for (int vertex = 0; vertex < std::ssize(positions); ++vertex) {
            int point = vertex - 1;
            while (point >= 0 && (mPoints[point] != point || positions[point] != positions[vertex] ||
                                  InOneTriangle(vertex, point))) {
                --point;
            }
            mPoints.push_back(point < 0 ? vertex : point);
        }
        for (int edge = 0; edge < std::ssize(corners); ++edge) {
            if (IsProper(edge) && mNeighbours[edge] < 0) {
                Match(edge);
            }
        }
    }

    Indices Result() const {
        Indices result;
        for (int edge = 0; edge < std::ssize(mCorners); ++edge) {
            int far = Corner(edge, 2);
            // The neighbour is stored as a triangle number; its far corner is the one whose point
            // is on neither end of this edge. Without a neighbour, the triangle's own third corner
            // stays.
            for (int k = 0; k < 3 && mNeighbours[edge] >= 0; ++k) {
                const int corner = 3 * mNeighbours[edge] + k;
                far = Point(corner, 0) != Point(edge, 0) && Point(corner, 0) != Point(edge, 1) ? corner : far;
            }
            result.insert(result.end(), {mCorners[edge], mCorners[far]});
        }
        return result;
    }

private:
    static int Corner(int edge, int step) { return edge / 3 * 3 + (edge + step) % 3; }
    int Point(int edge, int step) const { return mPoints[mCorners[Corner(edge, step)]]; }

    bool IsProper(int edge) const {
        return Point(edge, 0) != Point(edge, 1) && Point(edge, 1) != Point(edge, 2) &&
               Point(edge, 2) != Point(edge, 0);
    }

    bool InOneTriangle(std::uint32_t a, std::uint32_t b) const {
        // Steps by three and stops only on exactly the end, so the number of corners must be a
        // multiple of 3.
        for (auto first = mCorners.begin(); first != mCorners.end(); first += 3) {
            if (std::count(first, first + 3, a) > 0 && std::count(first, first + 3, b) > 0) {
                return true;
            }
        }
        return false;
    }

    vec3<float> Normal(int edge) const {
        const auto at = [&](int step) { return mPositions[Point(edge, step)]; };
        return Normalize(Cross(at(0) - at(1), at(0) - at(2)));
    }

    void Match(int edge) {
        int best = -1;
        // Unit normals give at least -1, so even a triangle facing the opposite way beats -2. The
        // search runs from the last edge down and needs a strictly better score, so of equals the
        // last edge wins.
        float bestScore = -2;
        for (int other = std::ssize(mCorners) - 1; other >= 0; --other) {
            if (!mRemoved[other] && IsProper(other) && Point(other, 0) == Point(edge, 1) &&
                Point(other, 1) == Point(edge, 0) && Dot(Normal(other), Normal(edge)) > bestScore) {
                best = other;
                bestScore = Dot(Normal(other), Normal(edge));
            }
        }
        if (best < 0) {
            return;
        }
        // Both edges are used up even if no link follows. Triangles 0 1 2 and 2 1 0 share three
        // sides: the first pair links them, and the other two find that neighbour already noted
        // and leave their edges without one.
        mRemoved[best] = mRemoved[edge] = true;
        if (std::count(mNeighbours.begin() + edge / 3 * 3, mNeighbours.begin() + edge, best / 3) == 0) {
            mNeighbours[edge] = best / 3;
            mNeighbours[best] = edge / 3;
        }
    }

    // The inputs are held by reference and must outlive the object.
    const Points& mPositions;
    const Indices& mCorners;
    std::vector<int> mPoints;
    std::vector<int> mNeighbours;
    std::vector<bool> mRemoved;
};

class IndexAdjacency : public MeshTest {
protected:
    AutoPtr<AIndexBuffer> Generate(const Points& points, const Indices& indices,
                                   EPrimitiveType type = TriangleList,
                                   EElementFormat width = EElementFormat::Index32) {
        // Reads the points as one run of floats, three to a point; there must be at least one
        // point.
        const Floats words(&points[0].x, &points[0].x + 3 * points.size());
        const AutoPtr<SimpleMesh> mesh = new SimpleMesh(type, MakeVertices(EVertexFormat::Position, words),
                                                        NewIndices(mDevice, indices, width));
        return mesh->GenerateIndexAdjacency(*mContext);
    }

    const Points kTriangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    AutoPtr<ADrawContext> mContext = new ADrawContext(mDevice);
};

// With so few places, seams, collapsed and doubled triangles and edges of many triangles all abound.
TEST_F(IndexAdjacency, AgreesWithBruteForceOnTangledMeshes) {
    std::mt19937 random(7);
    for (int round = 0; round < 60; ++round) {
        Points points(4 + random() % 12);
        for (vec3<float>& point : points) {
            point = vec3<float>(random() % 2, random() % 2, random() % 2);
        }
        Indices indices(3 * (1 + random() % 30));
        std::ranges::generate(indices, [&] { return random() % points.size(); });

        const EElementFormat width = round % 2 ? EElementFormat::Index16 : EElementFormat::Index32;
        const AutoPtr<AIndexBuffer> result = Generate(points, indices, TriangleList, width);
        ASSERT_EQ(IndicesIn(result), BruteForce(points, indices).Result()) << "round " << round;
        EXPECT_EQ(result->ElementFormat(), width);
    }
}

// Enough vertices that they are sorted in blocks, on a lattice small enough that most places repeat.
TEST_F(IndexAdjacency, AgreesWithBruteForceOnALargeTangle) {
    std::mt19937 random(11);
    Points points(1000);
    for (vec3<float>& point : points) {
        point = vec3<float>(random() % 6, random() % 6, random() % 6);
    }
    Indices indices(3600);
    std::ranges::generate(indices, [&] { return random() % points.size(); });
    EXPECT_EQ(IndicesIn(Generate(points, indices)), BruteForce(points, indices).Result());
}

TEST_F(IndexAdjacency, AgreesWithMeshoptimizerOnATorusWithSeams) {
    constexpr std::uint32_t kSide = 20;
    Points points;
    Indices indices;
    for (std::uint32_t y = 0; y <= kSide; ++y) {
        for (std::uint32_t x = 0; x <= kSide; ++x) {
            // The remainder gives the last row and column exactly the positions of the first.
            // Computed from the full angle they could differ by rounding, and the seam would not
            // close.
            const float u = x % kSide * 6.2831853f / kSide, v = y % kSide * 6.2831853f / kSide;
            points.emplace_back((3 + std::cos(v)) * std::cos(u), (3 + std::cos(v)) * std::sin(u),
                                std::sin(v));
            if (const std::uint32_t a = y * (kSide + 1) + x, b = a + kSide + 1; x < kSide && y < kSide) {
                indices.insert(indices.end(), {a, a + 1, b + 1, a, b + 1, b});
            }
        }
    }
    Indices expected(2 * indices.size());
    meshopt_generateAdjacencyIndexBuffer(expected.data(), indices.data(), indices.size(), &points[0].x,
                                         points.size(), sizeof points[0]);
    EXPECT_EQ(IndicesIn(Generate(points, indices)), expected);
}

TEST_F(IndexAdjacency, UnrollsStripsAndMeshesWithoutIndicesTo32Bits) {
    const Points quad = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
    // The strip gives 0 1 2 and 1 3 2, which share the side from 1 to 2. So the first has 3 after
    // its corner 1, the second has 0 after its corner 2, and the outer sides name the triangle's
    // own third corner.
    const Indices expected = {0, 2, 1, 3, 2, 1, 1, 2, 3, 1, 2, 0};
    const AutoPtr<AIndexBuffer> indexed =
        Generate(quad, {0, 1, 2, 3}, TriangleStrip, EElementFormat::Index16);
    EXPECT_EQ(IndicesIn(indexed), expected);
    EXPECT_FALSE(indexed->HasShortIndex());
    EXPECT_EQ(IndicesIn(Generate(quad, {}, TriangleStrip)), expected);

    // The two triangles meet although one of them has -0 where the other has +0.
    const Points apart = {quad[0], quad[1], quad[2], {-0.0f, 1, -0.0f}, quad[3], {1, -0.0f, 0}};
    EXPECT_THAT(IndicesIn(Generate(apart, {})), ElementsAre(0, 2, 1, 4, 2, 1, 3, 5, 4, 3, 5, 0));
}

TEST_F(IndexAdjacency, PrefersTheNeighbourThatFacesTheSameWay) {
    // All three triangles share the side from 0 to 1. The one with 3 lies in the plane of the
    // first and faces the same way; the one with 4 stands upright. Vertex 3 must win in either
    // order.
    const Points fins = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}};
    EXPECT_EQ(IndicesIn(Generate(fins, {0, 1, 2, 1, 0, 3, 1, 0, 4}))[1], 3u);
    EXPECT_EQ(IndicesIn(Generate(fins, {0, 1, 2, 1, 0, 4, 1, 0, 3}))[1], 3u);
}

TEST_F(IndexAdjacency, TrianglesThatTakeNoPartRepeatTheirOwnCorners) {
    EXPECT_THAT(IndicesIn(Generate({kTriangle[0], kTriangle[1]}, {0, 1, 1})), ElementsAre(0, 1, 1, 0, 1, 1));
    // The index 0xFFFF is no vertex here, yet in 16 bits its triangle passes through unpaired, and
    // the first triangle does not see its edge from 1 to 0.
    EXPECT_THAT(
        IndicesIn(Generate(kTriangle, {0, 1, 2, 1, 0, 0xFFFF}, TriangleList, EElementFormat::Index16)),
        ElementsAre(0, 2, 1, 0, 2, 1, 1, 0xFFFF, 0, 1, 0xFFFF, 0));

    // One that comes first leaves the adjacency of those after it as it would be without it.
    const Points square = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const Indices pair =
        IndicesIn(Generate(square, {0, 1, 2, 2, 1, 3}, TriangleList, EElementFormat::Index16));
    ASSERT_EQ(pair.size(), 12u);
    EXPECT_EQ(pair[3], 3u) << "the two share a side";
    Indices after =
        IndicesIn(Generate(square, {1, 0, 0xFFFF, 0, 1, 2, 2, 1, 3}, TriangleList, EElementFormat::Index16));
    ASSERT_EQ(after.size(), 18u);
    EXPECT_THAT(Indices(after.begin(), after.begin() + 6), ElementsAre(1, 0xFFFF, 0, 1, 0xFFFF, 0));
    EXPECT_EQ(Indices(after.begin() + 6, after.end()), pair);
}

TEST_F(IndexAdjacency, RefusesWhatIsNoTriangleMesh) {
    EXPECT_FALSE(Generate(kTriangle, {0, 1, 3}));
    // Two indices are no whole triangle, just as the index 3 above is past the three vertices.
    EXPECT_FALSE(Generate(kTriangle, {0, 1}));
    EXPECT_FALSE(Generate(kTriangle, {}, LineStrip));
    EXPECT_FALSE(Generate(kTriangle, {}, TriangleList | static_cast<EPrimitiveType>(0x1000)));
    EXPECT_FALSE(AutoPtr(new SimpleMesh(TriangleList, nullptr))->GenerateIndexAdjacency(*mContext));
}

} // namespace
} // namespace Vyr::Test
