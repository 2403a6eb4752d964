/*
 * Checks MeshClipping on points, lines and triangles by the positions, areas and blended vertex
 * fields it leaves. Clip runs Initialize, ClipGeometry and Finish in that order on one shared
 * mClipping; the tests then read the outputs it holds, often through Drawn, which resolves the
 * indices into positions. Areas builds on both to total the pieces of one triangle, and
 * AreaByPolygonClipping works out the same figure independently in doubles.
 */
#include "mesh/MeshFixture.h"
#include "vyr/mesh/FaceWrapper.h"
#include "vyr/mesh/MeshClipping.h"

#include <random>

namespace Vyr::Devices {
namespace {

using testing::ElementsAre;
using Planes = std::vector<vec4<float>>;
using enum EPrimitiveType;

// The region from -1 to 1 in x and y, unbounded in z. A plane (a, b, c, d) keeps the points where
// a*x + b*y + c*z + d is at least 0, so {-1, 0, 0, 1} keeps x <= 1.
const Planes kSquare = {{1, 0, 0, 1}, {0, 1, 0, 1}, {-1, 0, 0, 1}, {0, -1, 0, 1}};

class Clipping : public MeshTest {
protected:
    // Returns whether anything remains, which ClipGeometry and Finish must agree on. True does not
    // promise an output: when nothing had to be cut, VertexOutput is null and the input stands as
    // it is.
    bool Clip(AVertexBuffer* vertices, const std::vector<int>& indices, EPrimitiveType type,
              const Planes& planes) {
        mClipping.Initialize(vertices, Indices(indices), type);
        const bool remains = mClipping.ClipGeometry(static_cast<int>(planes.size()), planes.data());
        EXPECT_EQ(mClipping.Finish(), remains);
        return remains;
    }

    /// The output's positions in drawing order.
    std::vector<Vector> Drawn() const {
        const std::vector<Vector> positions = Read(mClipping.VertexOutput(), EVertexFieldUsage::Position);
        const FaceWrapper faces(mClipping.IndexOutput());
        std::vector<Vector> drawn;
        // Without an index output the vertices are drawn in their stored order, so their number
        // sets the length. The at() below makes an index past the vertex output throw instead of
        // reading stray memory.
        for (int i = 0;
             i < (mClipping.IndexOutput() ? faces.IndexCount() : static_cast<int>(positions.size())); ++i) {
            drawn.push_back(positions.at(faces[i]));
        }
        return drawn;
    }

    /// The area that remains of a triangle, by each of the three roads; every piece must face its way.
    std::vector<double> Areas(const std::vector<Vector>& p, const Planes& planes) {
        const Vector normal = Cross(p[1] - p[0], p[2] - p[0]);
        // The strip's first triangle, 0 0 2, is degenerate. Its second, 0 2 1, is an odd one,
        // whose winding a strip reverses, so it faces the same way as 0 1 2 and one normal serves
        // all three roads.
        const std::pair<std::vector<int>, EPrimitiveType> roads[] = {
            {{}, TriangleList}, {{0, 1, 2}, TriangleList}, {{0, 0, 2, 1}, TriangleStrip}};
        std::vector<double> areas;
        for (const auto& [indices, type] : roads) {
            const bool remains = Clip(Vertices(p), indices, type, planes);
            // An uncut triangle has no output to read, so its own corners stand in for it.
            const std::vector<Vector> drawn = remains && !mClipping.VertexOutput() ? p : Drawn();
            double& area = areas.emplace_back(0);
            for (std::size_t i = 0; i < drawn.size(); i += 3) {
                const float piece =
                    Dot(Cross(drawn[i + 1] - drawn[i], drawn[i + 2] - drawn[i]), Normalize(normal)) / 2;
                // Each piece is measured along the normal of the whole triangle, so one that is
                // turned over counts as negative. The small allowance is for slivers whose sign is
                // only rounding.
                EXPECT_GT(piece, -1e-5f);
                area += std::abs(piece);
            }
        }
        return areas;
    }

    MeshClipping mClipping;
};

// Cuts the polygon by one plane after another, each pass working on what the last one kept. A
// polygon that is lost entirely stays empty through the later passes and has area 0.
double AreaByPolygonClipping(const std::vector<Vector>& triangle, const Planes& planes) {
    std::vector<vec3<double>> polygon(triangle.begin(), triangle.end());
    for (const vec4<float>& plane : planes) {
        const auto distance = [&](const vec3<double>& p) {
            return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
        };
        std::vector<vec3<double>> kept;
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const vec3<double>& a = polygon[i];
            const vec3<double>& b = polygon[(i + 1) % polygon.size()];
            if (distance(a) >= 0) {
                kept.push_back(a);
            }
            // Only ends strictly on opposite sides add a crossing. A corner exactly on the plane
            // has distance 0 and is kept once by the test above, and the divisor cannot be 0.
            // Distances 1 and -3 put the crossing at 1 / 4 of the way from a to b.
            if (distance(a) * distance(b) < 0) {
                kept.push_back(Lerp(a, b, distance(a) / (distance(a) - distance(b))));
            }
        }
        polygon = kept;
    }
    // The cross products of successive corners add up to twice the area vector of a closed flat
    // polygon, wherever the origin lies.
    vec3<double> twice(0.0);
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        twice += Cross(polygon[i], polygon[(i + 1) % polygon.size()]);
    }
    return Length(twice) / 2;
}

TEST_F(Clipping, KeepsTheAreaAndWindingThatPolygonClippingGives) {
    // The fixed seed gives the same triangles on every run, so the round printed on failure is
    // enough to find the case again.
    std::mt19937 random(4);
    for (int round = 0; round < 600; ++round) {
        // Whole numbers, every other time, put corners exactly on planes.
        const auto number = [&](float range) {
            const float value = std::uniform_real_distribution(-range, range)(random);
            return round % 2 ? value : std::round(value);
        };
        std::vector<Vector> triangle(3);
        std::ranges::generate(triangle, [&] { return Vector{number(4), number(4), number(1)}; });
        // One to six planes, each number used for two rounds running: rounds 0 and 1 take one
        // plane, 10 and 11 take six, 12 starts again at one. So each count meets both whole and
        // fractional numbers.
        Planes planes(1 + round / 2 % 6);
        std::ranges::generate(planes, [&] {
            // The last component is never below 0, so the origin lies inside or on every plane and
            // the region is never empty.
            return vec4<float>{number(1), number(1), number(1), 1 + number(1)};
        });
        ASSERT_THAT(Areas(triangle, planes),
                    testing::Each(testing::DoubleNear(AreaByPolygonClipping(triangle, planes), 1e-4)))
            << round;
    }
}

TEST_F(Clipping, FillsTheCornersOfTheRegionExactly) {
    using testing::DoubleNear;
    using testing::Each;
    // The triangle fills the half of the square below y = x, area 2, except the corner that the
    // side from (0, -3) to (2, 2) cuts off between (0.8, -1) and (1, -0.5): 0.2 * 0.5 / 2 = 0.05.
    EXPECT_THAT(Areas({{-3, -3, 0}, {0, -3, 0}, {2, 2, 0}}, kSquare), Each(DoubleNear(1.95, 1e-5)));
    // The long side passes above the square, at y = 1.2 where x is -1, so the whole upper half
    // remains although only one corner touches the region.
    EXPECT_THAT(Areas({{-3, 0, 0}, {1, 0, 0}, {2, 3, 0}}, kSquare), Each(DoubleNear(2, 1e-5)));
    // The square lies wholly inside the triangle, so the piece is made of the region's corners
    // alone.
    EXPECT_THAT(Areas({{-9, -9, 0}, {0, 9, 0}, {9, -9, 0}}, kSquare), Each(DoubleNear(4, 1e-5)));
}

TEST_F(Clipping, CutsOffACornerAsACentralTriangleAndAnEar) {
    ASSERT_TRUE(Clip(Vertices({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}), {0, 1, 2}, TriangleList, {{-1, 0, 0, 1}}));
    // Kept vertices come first in their input order, then the cuts: (1, 0, 0) on the first side
    // and (1, 1, 0) on the second.
    EXPECT_THAT(Read(mClipping.VertexOutput(), EVertexFieldUsage::Position),
                ElementsAre(Vector(0, 0, 0), Vector(0, 2, 0), Vector(1, 0, 0), Vector(1, 1, 0)));
    // The central triangle joins the starts of the three trimmed sides. The ear fills the gap
    // between the end of the first side, (1, 0, 0), and the start of the second, (1, 1, 0).
    EXPECT_THAT(Drawn(), ElementsAre(Vector(0, 0, 0), Vector(1, 1, 0), Vector(0, 2, 0), Vector(0, 0, 0),
                                     Vector(1, 0, 0), Vector(1, 1, 0)));
}

// A plane that passes just inside a corner leaves a stretch of a side two float steps long. Indexed, the
// piece drops it rather than draw a sliver; without indices each triangle keeps what it has.
TEST_F(Clipping, IndexedPiecesDropASideThatRoundingLeavesTwoStepsLong) {
    // The first factor is the next float above 0.5, which puts the corner (2, 0, 0) inside by
    // 2^-23. The bottom side is cut at about 2 - 2^-22, two float steps short of that corner.
    const Planes nearCorner = {{0.5f + 0x1p-24f, 1, 0, -1}};
    for (const auto& [indices, drawn] :
         {std::pair(std::vector<int>{0, 1, 2}, 3u), {std::vector<int>{}, 6u}}) {
        ASSERT_TRUE(Clip(Vertices({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}), indices, TriangleList, nearCorner));
        EXPECT_EQ(Drawn().size(), drawn) << indices.size();
    }
}

TEST_F(Clipping, LaysOutAPieceByTheSidesOfTheTriangleThatRemain) {
    using V = Vector;
    const struct {
        Planes planes;
        std::vector<Vector> drawn;
    } cases[] = {
        // One side lost: a triangle from the two cut sides.
        {{{0, 1, 0, -0.5f}}, {V(1.5f, 0.5f, 0), V(0, 2, 0), V(0, 0.5f, 0)}},
        // Two lost: a fan from the start of the side that is left.
        {{{1, 0, 0, -0.5f}, {-1, 0, 0, 1.5f}, {0, -1, 0, 0.25f}},
         {V(1.5f, 0, 0), V(1.5f, 0.25f, 0), V(0.5f, 0, 0), V(1.5f, 0.25f, 0), V(0.5f, 0.25f, 0),
          V(0.5f, 0, 0)}},
        // All three lost: a fan over the region's cross-section.
        {{{1, 0, 0, -0.25f}, {-1, 0, 0, 0.75f}, {0, 1, 0, -0.25f}, {0, -1, 0, 0.75f}},
         {V(0.75f, 0.75f, 0), V(0.25f, 0.75f, 0), V(0.75f, 0.25f, 0), V(0.25f, 0.75f, 0), V(0.25f, 0.25f, 0),
          V(0.75f, 0.25f, 0)}},
        // Two corners outside two adjacent planes: the planes' corner closes the gap.
        {{{-1, 0, 0, 0.75f}, {0, -1, 0, 0.75f}},
         {V(0, 0.75f, 0), V(0, 0, 0), V(0.75f, 0, 0), V(0.75f, 0, 0), V(0.75f, 0.75f, 0), V(0, 0.75f, 0)}},
    };
    for (const auto& c : cases) {
        // Both roads must give the same triangles in the same order, starting corner included.
        for (const std::vector<int>& indices : {std::vector<int>{0, 1, 2}, std::vector<int>{}}) {
            ASSERT_TRUE(Clip(Vertices({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}), indices, TriangleList, c.planes));
            EXPECT_THAT(Drawn(), testing::ElementsAreArray(c.drawn)) << &c - cases << ", " << indices.size();
        }
    }
}

TEST_F(Clipping, HandlesPointsLinesAndMeshesThatOnlyTouch) {
    const auto vertices = Vertices({{-3, 0, 0}, {3, 0, 0}, {1, 0, 0}, {0, 0, 0}, {3, 1, 0}});
    ASSERT_TRUE(Clip(vertices, {2, 1, 0}, PointList, kSquare));
    // A point exactly on a plane is kept, though a line or triangle that only touches one is not.
    EXPECT_THAT(Drawn(), ElementsAre(Vector(1, 0, 0)));
    ASSERT_TRUE(Clip(vertices, {0, 1, 2}, LineStrip, {{1, 0, 0, 1.5f}, {-1, 0, 0, 1.5f}}));
    // The strip comes out as a list: clipping can break it between segments, and each segment
    // carries its own two ends.
    EXPECT_EQ(mClipping.OutputType(), LineList);
    EXPECT_THAT(Drawn(),
                ElementsAre(Vector(-1.5f, 0, 0), Vector(1.5f, 0, 0), Vector(1.5f, 0, 0), Vector(1, 0, 0)));

    EXPECT_FALSE(Clip(vertices, {2, 1}, LineList, kSquare));
    EXPECT_FALSE(Clip(vertices, {2, 1, 4}, TriangleList, kSquare));
    // The vertices end at 4, so index 5 names none and its segment is dropped.
    EXPECT_FALSE(Clip(vertices, {0, 5}, LineList, kSquare));
    // The end on the plane does not count as a cut: the segment remains whole and no buffers are
    // made.
    EXPECT_TRUE(Clip(vertices, {2, 3}, LineList, kSquare));
    EXPECT_EQ(mClipping.VertexOutput(), nullptr);

    // No planes leave everything; no positions, or planes missing, leave nothing to clip.
    EXPECT_TRUE(Clip(vertices, {0, 1}, LineList, {}));
    EXPECT_EQ(mClipping.VertexOutput(), nullptr);
    mClipping.Initialize(vertices, Indices({0, 1}), LineList);
    EXPECT_FALSE(mClipping.ClipGeometry(4, nullptr));
    EXPECT_FALSE(Clip(Vertices(EVertexFormat::Normal, 2, nullptr), {0, 1}, LineList, kSquare));

    // Another topology is refused, and the outputs are made as asked.
    mClipping.Initialize(vertices, Indices({0, 1}), LineList);
    // The refused call must leave the earlier line list in place. Its segment from -3 to 3 is cut
    // at both ends, which gives the two vertices expected below.
    mClipping.Initialize(vertices, Indices({0, 1, 2, 3}), LineListAdjacency);
    mClipping.BufferCreationParameters(EResourceUsage::Dynamic, EAccessFlags::Write, EBufferState::System);
    ASSERT_TRUE(mClipping.ClipGeometry(4, kSquare.data()) && mClipping.Finish());
    EXPECT_EQ(mClipping.OutputType(), LineList);
    EXPECT_EQ(mClipping.VertexOutput()->VertexCount(), 2);
    EXPECT_EQ(std::pair(mClipping.VertexOutput()->Usage(), mClipping.VertexOutput()->Access()),
              std::pair(EResourceUsage::Dynamic, EAccessFlags::Write));
}

TEST_F(Clipping, BlendsEachFieldByItsKind) {
    struct Vertex {
        Vector position, normal;
        float objectID;
        std::uint32_t color;
    };
    const auto bits = EVertexFormat::Position | EVertexFormat::Normal | EVertexFormat::ObjectID |
                      EVertexFormat::PackedColor;
    const Vertex ends[] = {{{0, 0, 0}, {2, 0, 0}, 7, 0xFF0000C8},
                           {{4, 0, 0}, {0, 8, 0}, 9, 0xFF280000},
                           {{0, 0, 0}, {1, 0, 0}, 7, 0},
                           {{4, 0, 0}, {-3, 0, 0}, 9, 0}};
    ASSERT_TRUE(Clip(Vertices(bits, 4, ends), {}, LineList, kSquare));
    AVertexBuffer* output = mClipping.VertexOutput();
    // The plane x <= 1 cuts a quarter of the way along. The normal points along the plain blend
    // (1.5, 2, 0) but is 4 long, the square root of 2 * 8, not 2.5.
    EXPECT_LT(Length(Read(output, EVertexFieldUsage::Normal)[2] - Vector(2.4f, 3.2f, 0)), 1e-5f);
    // Here the blend is 0.75 * 1 - 0.25 * 3 = 0, which must stay zero and not become NaN through
    // normalizing.
    EXPECT_EQ(Read(output, EVertexFieldUsage::Normal)[3], Vector(0.0f));
    // An ID is taken from one end; a blend would give 7.5, which names neither.
    EXPECT_EQ(Read<float>(output, EVertexFieldUsage::ObjectID)[2], 7);
    // Each byte is blended by itself: 200 falls to 150 (0x96) and 0 rises to 10 (0x0A).
    EXPECT_EQ(Read<std::uint32_t>(output, EVertexFieldUsage::Color)[2], 0xFF0A0096);
}

// Integers are rounded; halves are blended as floats and stored as halves again.
TEST_F(Clipping, BlendsHalvesShortsAndIntegers) {
    struct Vertex {
        Vector position;
        std::array<std::uint16_t, 2> halves;
        std::array<std::int16_t, 2> shorts;
        std::int32_t whole;
    };
    const AutoPtr<VertexFormat> layout = new VertexFormat;
    for (const auto& [usage, type] : {std::pair(EVertexFieldUsage::Position, EVertexFieldType::Float3),
                                      {TexCoordUsage(0), EVertexFieldType::Half2},
                                      {TexCoordUsage(1), EVertexFieldType::Short2},
                                      {TexCoordUsage(2), EVertexFieldType::Int1}}) {
        ASSERT_GE(layout->AddField(VertexField(usage, type)), 0);
    }
    layout->SetStdOffsets();
    AVertexFormat* format = Sys::Caches().VertexFormats().Acquire(layout.Get());
    // The stride counts four-byte units: three for the position and one for each other field. It
    // has to match the 24 bytes of Vertex, since the array below is handed over as raw memory.
    ASSERT_EQ(format->Stride(0), 6);
    // Halves of 0, 8 and 4, 0.
    const Vertex ends[] = {{{0, 0, 0}, {0x0000, 0x4800}, {0, -100}, 7},
                           {{4, 0, 0}, {0x4400, 0x0000}, {10, 100}, 11}};
    const AutoPtr<AVertexBuffer> vertices = Sys::Caches().Buffers().Acquire(
        format, 2, 0, ends, EResourceUsage::Default, EAccessFlags::ReadWrite, EBufferState::System);
    ASSERT_TRUE(Clip(vertices, {}, LineList, kSquare));
    AVertexBuffer* output = mClipping.VertexOutput();
    using Halves = std::array<std::uint16_t, 2>;
    EXPECT_EQ(Read<Halves>(output, TexCoordUsage(0))[1], Halves({0x3C00, 0x4600})) << "1 and 6";
    using Shorts = std::array<std::int16_t, 2>;
    // A quarter of the way from 0 to 10 is 2.5, which rounds up to 3.
    EXPECT_EQ(Read<Shorts>(output, TexCoordUsage(1))[1], Shorts({3, -50}));
    EXPECT_EQ(Read<std::int32_t>(output, TexCoordUsage(2))[1], 8);
}

TEST_F(Clipping, WidensIndicesThatSixteenBitsCannotHold) {
    // Each of the many kept vertices belongs to a segment that only touches the plane.
    std::vector<Vector> positions(70000, Vector(1, 0, 0));
    positions[0] = {3, 0, 0};
    positions.back() = {0, 0, 0};
    std::vector<int> indices;
    for (int i = 1; i < 70000; ++i) {
        indices.insert(indices.end(), {i, 0});
    }
    ASSERT_TRUE(Clip(Vertices(positions), indices, LineList, {{-1, 0, 0, 1}}));
    // Only the last segment crosses the plane. Its start comes after 69998 other kept vertices,
    // and cut down to sixteen bits the index 69998 would become 4462, a vertex at (1, 0, 0).
    EXPECT_THAT(Drawn(), ElementsAre(Vector(0, 0, 0), Vector(1, 0, 0)));
}

} // namespace
} // namespace Vyr::Devices
