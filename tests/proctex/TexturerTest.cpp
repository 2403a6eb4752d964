/*
 * Runs the plane, box, cylinder and sphere texturers on small meshes and compares the coordinates
 * they write with formulas. The fixture's Load puts a shape into system buffers and hands them to
 * a texturer; Apply then runs it, reads the output back triangle by triangle and checks that
 * positions and normals came through, even where vertices were copied or strips turned into lists.
 * The buffers last loaded stay in the fixture, so a test can tell whether the output is the input
 * itself. Tests without the fixture need no mesh and call the projection and orientation functions
 * directly.
 */
#include "proctex/Functions.h"
#include "support/SystemFixture.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/proctex/texturers/MeshTextureBox.h"
#include "vyr/proctex/texturers/MeshTextureCylinder.h"
#include "vyr/proctex/texturers/MeshTexturePlane.h"
#include "vyr/proctex/texturers/MeshTextureSphere.h"
#include "vyr/system/caches/BufferCache.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/FormatCache.h"

#include <algorithm>
#include <numbers>

namespace Vyr::Devices {
namespace {

using Test::IsNear;
using Point = vec3<float>;
using enum EVertexFieldUsage;
using enum EVertexFieldType;
using enum AxisDirection;

constexpr float kPi = std::numbers::pi_v<float>;

// Without indices, the positions are the corners in order, and Load passes no index buffer.
struct Shape {
    std::vector<Point> positions;
    std::vector<std::uint32_t> indices;
};

// Bits 0, 1 and 2 of a corner's number are its x, y and z, so corner 5 is (1, 0, 1). The twelve
// triangles go side by side in pairs, wound counterclockwise as seen from outside: 0, 2, 3 has the
// normal -Z. Three sides share each of the eight corners.
Shape Cube() {
    Shape cube{{}, {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                    2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5}};
    for (int corner = 0; corner < 8; ++corner) {
        cube.positions.emplace_back(vec3(corner & 1, corner >> 1 & 1, corner >> 2));
    }
    return cube;
}

/// A surface of revolution about z, welded all round, from a rising profile of (radius, height).
Shape Lathe(const std::vector<vec2<float>>& profile, unsigned segments, float startAngle = 0.1f) {
    // Vertices go ring by ring from the bottom, so each band between two rings yields 2 * segments
    // triangles in a row, and tests find the band of a triangle by division.
    Shape shape;
    for (unsigned i = 0; i < profile.size() * segments; ++i) {
        const auto [radius, height] = profile[i / segments];
        const float angle = startAngle + 2 * kPi * (i % segments) / segments;
        // The angle starts at +Y and turns towards -X, the same sense in which the tests measure
        // u. The default start of 0.1 keeps vertices off the seam, so that a face lies across it.
        shape.positions.emplace_back(-radius * std::sin(angle), radius * std::cos(angle), height);
        // The last vertex of a ring joins up with the first of the same ring: with 12 segments, 23
        // is followed by 12. Triangles start with the second ring, as each quad reaches down to
        // the ring below.
        if (const unsigned next = i - i % segments + (i + 1) % segments; i >= segments) {
            shape.indices.insert(shape.indices.end(),
                                 {i - segments, next - segments, next, i - segments, next, i});
        }
    }
    return shape;
}

struct Corner {
    Point position, uvw;
};
using Triangle = std::array<Corner, 3>;

VertexField InStream(int stream, VertexField field) {
    field.StreamIndex(stream);
    return field;
}

class TexturerTest : public Test::DeviceTest {
protected:
    /// Gives the texturer a mesh whose normals mark each vertex with its doubled position.
    void Load(AMeshTexturer& texturer, const Shape& shape,
              const std::vector<VertexField>& fields = {{Position, Float3, 0}, {Normal, Float3, 3}},
              EPrimitiveType type = EPrimitiveType::TriangleList) {
        VertexFormat format;
        for (const VertexField& field : fields) {
            // Offsets count floats, not bytes: a normal after a Float3 position starts at 3.
            // Whatever the layout, it has to hold Position and Normal as Float3, since both are
            // filled below.
            format.AddField(field);
        }
        BufferCache& buffers = mDevice->Caches().Buffers();
        mVertices =
            buffers.Acquire(mDevice->Caches().VertexFormats().Acquire(&format), std::ssize(shape.positions),
                            EResourceUsage::Default, EAccessFlags::ReadWrite, EBufferState::System);
        // The mapped field is a temporary, gone at the end of its statement, so the buffer is no
        // longer mapped for writing when the texturer gets to read it.
        std::ranges::copy(shape.positions, MappedField<Point>(mVertices, Position).begin());
        std::ranges::transform(shape.positions, MappedField<Point>(mVertices, Normal).begin(),
                               [](const Point& p) { return p * 2; });
        mIndices = shape.indices.empty()
                       ? nullptr
                       : buffers.Acquire(std::ssize(shape.indices), EElementFormat::Index16, false,
                                         shape.indices.data(), EResourceUsage::Default,
                                         EAccessFlags::ReadWrite, EBufferState::System);
        texturer.Initialize(mVertices, mIndices, type);
    }

    /// Applies the texturer and checks that the triangles of `shape`, with their other fields, are still
    /// there.
    static std::vector<Triangle> Apply(AMeshTexturer& texturer, const Shape& shape) {
        // The shape given here is the expected triangle list, which for strips is not the shape
        // that was loaded.
        texturer.ApplyTexture();
        MappedVertices output(texturer.VertexOutput());
        const MappedIndices indices(texturer.IndexOutput());
        const auto positions = output.Field<const Point>(Position),
                   normals = output.Field<const Point>(Normal);
        const auto coordinates = output.Field<const float>(TexCoordUsage(texturer.TextureChannel()));

        std::vector<Triangle> triangles((indices ? indices.Count() : positions.Count()) / 3);
        EXPECT_EQ(3 * triangles.size(),
                  shape.indices.empty() ? shape.positions.size() : shape.indices.size());
        for (std::size_t i = 0; i < 3 * triangles.size(); ++i) {
            const std::size_t vertex = indices ? indices[i] : i;
            Corner& corner = triangles[i / 3][i % 3];
            // The output may number its vertices anew, so the expected position comes from the
            // shape's own indices while the actual one is read through the output's.
            corner.position = shape.positions[indices ? shape.indices[i] : i];
            // The field is mapped as plain floats because its size varies. With two components, z
            // keeps its initial 0.
            std::copy_n(&coordinates[vertex], texturer.TextureDimension(), corner.uvw.Data());
            EXPECT_EQ(positions[vertex], corner.position);
            EXPECT_EQ(normals[vertex], corner.position * 2);
        }
        return triangles;
    }

    /// u must be the angle from +Y, up to whole turns, and go no further across the triangle than `span`.
    static void ExpectUnsmearedLongitudes(const Triangle& triangle, float span) {
        for (const auto& [p, uvw] : triangle) {
            // The remainder by 1 ignores whole turns, so 1.02 is as good as 0.02. The next check
            // catches the smear: corners at 0.95 and 1.03 are 0.08 apart, whereas 0.95 and 0.03
            // would run back across nearly the whole texture.
            EXPECT_NEAR(std::remainder(uvw.x - std::atan2(-p.x, p.y) / (2 * kPi), 1), 0, 1e-6);
            EXPECT_LE(std::abs(uvw.x - triangle[0].uvw.x), span + 1e-6);
        }
    }

    AutoPtr<AVertexBuffer> mVertices;
    AutoPtr<AIndexBuffer> mIndices;
};

TEST_F(TexturerTest, PlaneWritesInPlaceUnlessAskedNotTo) {
    // Both layouts already have a two-component TexCoord field, so nothing about the format forces
    // a new buffer: once between other fields, once in a stream of its own.
    const std::vector<VertexField> kLayouts[] = {
        {{Position, Float3, 0}, {TexCoord, Float2, 3}, {Normal, Float3, 5}},
        {{TexCoord, Float2, 0}, InStream(1, {Position, Float3, 0}), InStream(1, {Normal, Float3, 3})},
    };
    for (const std::vector<VertexField>& layout : kLayouts) {
        MeshTexturePlane plane;
        Load(plane, Cube(), layout);
        plane.MappingTransform(Multiply(Translation({4, 0, 0, 1}), RotationZ(1, 0))); // w = 2
        // The domain has no height in y, and v is then only shifted, not divided by 0. The corner
        // (1, 1, 0) maps to (1.5, 0.5), which gives u = 0.5 / 10 = 0.05 and v = 0.5 - 3 = -2.5.
        plane.SetDomain({1, 3, 0}, {11, 3, 1});
        for (const bool allocate : {true, false}) {
            plane.AllocateOnChanges(allocate);
            for (const Triangle& triangle : Apply(plane, Cube())) {
                const auto& [p, uvw] = triangle[2];
                EXPECT_THAT(uvw, IsNear(Point(((4 - p.y) / 2 - 1) / 10, p.x / 2 - 3, 0), 1e-6));
            }
            EXPECT_EQ(plane.VertexOutput() != mVertices, allocate);
            // A plane needs no copies of vertices, so even with a new vertex buffer the indices
            // stay the input's own.
            EXPECT_EQ(plane.IndexOutput(), mIndices.Get());
        }
    }
}

TEST_F(TexturerTest, ResizingTheFieldMovesOnlyItsOwnStream) {
    MeshTexturePlane plane;
    Load(plane, Cube(),
         {{TexCoord, Float2, 0},
          {Normal, Float3, 2},
          InStream(1, {ObjectID, Float1, 0}),
          InStream(1, {Position, Float3, 1}),
          InStream(1, {Color, Float4, 4})});
    plane.TextureDimension(3);
    EXPECT_EQ(Apply(plane, Cube())[2][2].uvw, Point(1));
    // In floats: stream 0 grows from 2 + 3 to 3 + 3, while stream 1 keeps its 1 + 3 + 4.
    EXPECT_EQ(plane.VertexOutput()->Stride(0), 6);
    EXPECT_EQ(plane.VertexOutput()->Stride(1), 8);

    plane.TextureChannel(3);
    // A channel of 16 is not taken, so 3 remains in force, as the checks below show.
    plane.TextureChannel(16);
    Apply(plane, Cube());
    // The mesh has no field for channel 3. It is added as a new stream after 0 and 1, three floats
    // wide.
    EXPECT_EQ(plane.VertexOutput()->StreamIndex(TexCoordUsage(3)), 2);
    const AutoPtr<AVertexFormat> format = plane.VertexOutput()->VertexFormat();
    EXPECT_EQ((*format)[format->IndexOf(TexCoordUsage(3))].Offset(), 0) << "a stream of its own";
    EXPECT_EQ(plane.VertexOutput()->Stride(2), 3);
}

// A format that has no room for another field leaves the mesh without coordinates, rather than without
// some other field.
TEST_F(TexturerTest, AFullFormatGetsNoCoordinates) {
    std::vector<VertexField> fields = {{Position, Float3, 0}, {Normal, Float3, 3}};
    // Set 0 is left out, so the format is full but has no field for the channel that the texturer
    // writes by default. With two fields present the next offset is 2 + 4 = 6, right after the
    // normal, and each one-float field moves it on by one.
    for (int set = 1; set < kMaxUsageSets; ++set) {
        fields.push_back({TexCoordUsage(set), Float1, static_cast<int>(fields.size()) + 4});
    }
    for (int set = 0; fields.size() < AVertexFormat::kMaxFields; ++set) {
        fields.push_back({UsageOfSet(Color, set), Float1, static_cast<int>(fields.size()) + 4});
    }
    MeshTexturePlane plane;
    Load(plane, Cube(), fields);
    plane.ApplyTexture();
    EXPECT_EQ(plane.VertexOutput(), nullptr);
}

TEST_F(TexturerTest, BoxGivesEachSideItsOwnVerticesAlsoWhenAppliedAgain) {
    MeshTextureBox box;
    Load(box, Cube());
    box.TextureDimension(3);
    for (const float mirror : {1.0f, -1.0f}) {
        box.MappingTransform(Scale({mirror, 2, 4}));
        // The bounding box is measured after the mapping transform, so the transform has to be set
        // first.
        box.InitializeDomainToBoundingBox(false);
        for (const auto& [a, b, c] : Apply(box, Cube())) {
            // Each half of a side covers half the unit square, at the box's surface, and is seen from
            // outside.
            EXPECT_EQ(Cross(b.uvw - a.uvw, c.uvw - a.uvw), Point(0, 0, mirror));
            EXPECT_EQ(a.uvw.z, 1);
            EXPECT_EQ(box.ProjectPoint(a.position, Cross(b.position - a.position, c.position - a.position)),
                      a.uvw);
        }
        // Eight corners with a copy for each of their three sides make 24. The second round starts
        // from the loaded mesh again, not from the first output, so the count does not grow.
        EXPECT_EQ(box.VertexOutput()->VertexCount(), 24);
    }
}

TEST_F(TexturerTest, BoxDomainsAndDirections) {
    MeshTextureBox box;
    // The maximum x lies below the minimum, so the whole domain is refused and the unit box stays:
    // with a domain of 5 the u below would be -0.05, not -0.25.
    box.SetDomain({}, {-1, 5, 5});
    EXPECT_EQ(box.ProjectPoint(NegativeX, {0, 0.25f, 0.75f}), Point(-0.25f, 0.75f, 0));
    EXPECT_EQ(box.ProjectPoint(NegativeZ, {0.5f, 0.25f, 0}), Point(0.5f, 0.75f, 0));
    EXPECT_EQ(box.GetSide({0.5f, -0.5f, 0}), PositiveX);
    // Of the axes that tie, the lowest wins.
    EXPECT_EQ(box.GetSide({-0.5f, 0.25f, 0.5f}), NegativeX);
    EXPECT_EQ(box.GetSide({0, -0.5f, 0.5f}), NegativeY);
    box.SetDomain({0, 0, 0}, {2, 4, 8});
    box.SetDirections(PositiveY, NegativeZ, PositiveX);
    // Within the domain the point is (0.5, 0.25, 0.25). Along -Z and +X this gives u = -0.25 and v
    // = 0.5.
    EXPECT_EQ(box.ProjectPoint(PositiveY, {1, 1, 2}), Point(-0.25f, 0.5f, 0));
    AxisDirection u, v;
    box.GetDirections(PositiveY, u, v);
    EXPECT_EQ(std::pair(u, v), std::pair(NegativeZ, PositiveX));
    box.SetDomain({0, 0, 1}, {2, 4, 1});
    Point minimum, maximum;
    box.GetDomain(minimum, maximum);
    EXPECT_EQ(std::pair(minimum, maximum), std::pair(Point(0, 0, 1), Point(2, 4, 1))) << "flat is a box";

    Load(box, Cube());
    box.MappingTransform(Scale({2, 1, 4}));
    box.InitializeDomainToBoundingBox(true);
    box.GetDomain(minimum, maximum);
    // The mapped cube measures 2 by 1 by 4. With true, every side grows to the longest, 4, about
    // its own centre: x from 1 - 2 to 1 + 2, and y from 0.5 - 2 to 0.5 + 2.
    EXPECT_EQ(minimum, Point(-1, -1.5f, 0));
    EXPECT_EQ(maximum, Point(3, 2.5f, 4));
}

TEST_F(TexturerTest, CylinderHasAnUnsmearedSideAndFlatCaps) {
    constexpr unsigned kSegments = 12;
    // Three bands: a flat bottom cap, the upright side and a slightly sloping top cap.
    const Shape can = Lathe({{0.5f, 0}, {2, 0}, {2, 4}, {0.5f, 4.5f}}, kSegments);
    MeshTextureCylinder cylinder;
    cylinder.Cap(true);
    cylinder.TextureDimension(3);
    cylinder.SetDomain({-2, -2, 0}, {2, 2, 8});
    for (const bool square : {false, true}) {
        cylinder.CapSquare(square);
        Load(cylinder, can);
        const std::vector<Triangle> triangles = Apply(cylinder, can);
        for (std::size_t i = 0; i < triangles.size(); ++i) {
            const std::size_t band = i / (2 * kSegments);
            if (band == 1) {
                ExpectUnsmearedLongitudes(triangles[i], 1.0f / kSegments);
            }
            for (const auto& [p, uvw] : triangles[i]) {
                const Point unit = (p + Point(2, 2, 0)) / Point(4, 4, 8);
                // The bottom cap mirrors y and measures depth downwards. On the side, u is
                // compared with itself because the longitude check covers it, and the third
                // coordinate is the plain radius of 2, not scaled by the domain.
                const Point kByBand[] = {{unit.x, -unit.y, 1 - unit.z}, {uvw.x, unit.z, 2}, unit};
                EXPECT_THAT(uvw, IsNear(kByBand[band], 1e-6)) << i;
            }
        }
        // A copy of each vertex of the side's two rings for the caps, and one more of each seam vertex.
        EXPECT_EQ(cylinder.VertexOutput()->VertexCount(), 4 * kSegments + 2 * kSegments + 2);
    }
}

// A face whose centre lies where the half away from the seam ends is away from it: no corner is continued
// past the seam.
TEST_F(TexturerTest, AFaceCentredOnTheEdgeOfTheFarHalfIsAwayFromTheSeam) {
    Shape wide;
    // The centre is (1, 0, 0), exactly a quarter turn from +Y. The corners get u = 0.676, 0.25 and
    // 0.824; continuing the middle one past the seam would make it 1.25.
    wide.positions = {{2, -1, 0}, {-1, 0, 1}, {2, 1, 0}};
    MeshTextureCylinder cylinder;
    Load(cylinder, wide);
    const std::vector<Triangle> triangles = Apply(cylinder, wide);
    ASSERT_EQ(triangles.size(), 1u);
    for (const auto& [p, uvw] : triangles[0]) {
        EXPECT_NEAR(uvw.x, std::atan2(-p.x, p.y) / (2 * kPi) + (p.x > 0 ? 1 : 0), 1e-6) << p.x << ", " << p.y;
    }
}

TEST_F(TexturerTest, SphereIsUnsmearedWithAndWithoutIndices) {
    // Every ring lies at distance 5 from the origin, as in 3² + 4² = 25, so the third coordinate
    // is 5 throughout. Ten segments make each face 0.1 of a turn wide.
    const Shape welded = Lathe({{3, -4}, {5, 0}, {4, 3}}, 10);
    Shape loose;
    for (const std::uint32_t index : welded.indices) {
        loose.positions.push_back(welded.positions[index]);
    }

    // Turned so that the faces across the seam have their centres on the side where u begins.
    const Shape turned = Lathe({{3, -4}, {5, 0}, {4, 3}}, 10, 2 * kPi / 10 - 0.1f);

    MeshTextureSphere sphere;
    sphere.TextureDimension(3);
    for (const Shape& shape : {welded, loose, turned}) {
        Load(sphere, shape);
        for (const Triangle& triangle : Apply(sphere, shape)) {
            ExpectUnsmearedLongitudes(triangle, 0.1f);
            const auto& [p, uvw] = triangle[1];
            EXPECT_THAT(uvw, IsNear(Point(uvw.x, 1 - std::acos(p.z / 5) / kPi, 5), 1e-5));
        }
        // A welded ring shares one vertex between the faces on either side of the seam, so three
        // rings need three copies. Loose triangles share nothing and need none.
        EXPECT_EQ(sphere.VertexOutput()->VertexCount(),
                  std::ssize(shape.positions) + (shape.indices.empty() ? 0 : 3));
    }
    // A lone point has no face to continue across the seam.
    EXPECT_EQ(sphere.ProjectPoint({0, 0, 2}), Point(0.5f, 1, 2));
    EXPECT_EQ(sphere.ProjectPoint({1, 0, 0}), Point(0.75f, 0.5f, 1));
    EXPECT_EQ(sphere.ProjectPoint({-1, 0, 0}), Point(0.25f, 0.5f, 1));
}

TEST_F(TexturerTest, CopiesPast65535NeedANewIndexBuffer) {
    Shape tube = Lathe({{1, 0}, {1, 1}}, 8);
    // The faces use only the first 16 vertices. The padding takes up every number that 16 bits can
    // hold, so the first copy made at the seam becomes vertex 65536.
    tube.positions.resize(65536);
    MeshTextureCylinder cylinder;
    Load(cylinder, tube);
    const auto inputIsUntouched = [&] {
        return MappedIndices(mIndices).Visit(
            [&](auto indices) { return std::ranges::equal(indices, tube.indices); });
    };

    cylinder.AllocateOnChanges(true);
    for (const Triangle& triangle : Apply(cylinder, tube)) {
        ExpectUnsmearedLongitudes(triangle, 1 / 8.0f);
    }
    EXPECT_FALSE(cylinder.IndexOutput()->HasShortIndex());
    EXPECT_TRUE(inputIsUntouched());

    // Even when writing in place is allowed, the wider indices do not fit the input's buffer,
    // which has to stay as it was.
    cylinder.AllocateOnChanges(false);
    Apply(cylinder, tube);
    EXPECT_TRUE(inputIsUntouched());
}

TEST_F(TexturerTest, StripsBecomeListsOfTheSameWinding) {
    const std::vector<Point> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const auto fields = {VertexField(Position, Float3, 0), VertexField(Normal, Float3, 3)};
    MeshTextureBox box;
    Load(box, {positions, {}}, fields, EPrimitiveType::TriangleStrip);
    // Every second triangle of a strip swaps its first two corners to keep the winding: 0, 1, 2 is
    // followed by 2, 1, 3. The list passed here is that expectation.
    Apply(box, {positions, {0, 1, 2, 2, 1, 3}});
    Load(box, {positions, {3, 2, 1, 0}}, fields, EPrimitiveType::TriangleStrip);
    Apply(box, {positions, {3, 2, 1, 1, 2, 0}});

    std::vector<Point> longer = positions;
    longer.insert(longer.end(), {{0, 2, 0}, {1, 2, 0}, {0, 3, 0}});
    // Seven vertices make five triangles, so this strip ends on an unswapped one, where the strips
    // of four end on a swapped one.
    Load(box, {longer, {}}, fields, EPrimitiveType::TriangleStrip);
    Apply(box, {longer, {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5, 4, 5, 6}});
}

TEST_F(TexturerTest, UnusableInputIsLeftAlone) {
    MeshTextureBox box;
    // No mesh has been given yet, and applying has to return without one.
    box.ApplyTexture();
    Load(box, Cube());
    box.TextureDimension(5);
    box.ApplyTexture();
    EXPECT_EQ(box.VertexOutput(), nullptr);

    box.TextureDimension(2);
    box.Initialize(mVertices, mIndices, EPrimitiveType::LineList);
    box.ApplyTexture();
    EXPECT_EQ(box.VertexOutput(), nullptr);

    Shape broken = Cube();
    // The cube has eight vertices, so 5000 points at none of them. Such an index passes into the
    // output unchanged.
    broken.indices[0] = 5000;
    Load(box, broken);
    box.ApplyTexture();
    EXPECT_EQ(MappedIndices(box.IndexOutput())[0], 5000u);

    // The input cannot be read while a host writes it, so no output is half made.
    MeshTexturePlane plane;
    Load(plane, Cube());
    plane.AllocateOnChanges(true);
    {
        // Held for the whole block, so the buffer is still mapped for writing when the plane is
        // applied. The block's end releases it, and the same call then succeeds.
        const MappedField<Point> writing(mVertices, Position, EAccessFlags::Write);
        plane.ApplyTexture();
    }
    EXPECT_EQ(plane.VertexOutput(), nullptr);
    plane.ApplyTexture();
    EXPECT_NE(plane.VertexOutput(), nullptr);
    EXPECT_FALSE(plane.VertexOutput()->IsHwBuffer());
    // The outputs are made as the host asks.
    plane.BufferCreationParameters(EResourceUsage::Dynamic, EAccessFlags::ReadWrite, EBufferState::Device);
    plane.ApplyTexture();
    EXPECT_TRUE(plane.VertexOutput()->IsHwBuffer());
}

// As a host's own texturer sees them.
TEST(Texturer, EachDirectionIsAUnitVectorAndAnUnknownOneIsPlusZ) {
    // The using declaration makes the function public here. It is called as a static member, so no
    // texturer is built.
    struct Exposed : MeshTextureBox {
        using AMeshTexturer::AxisToVector;
    };
    const std::pair<AxisDirection, Point> directions[] = {
        {PositiveX, {1, 0, 0}},        {NegativeX, {-1, 0, 0}},       {PositiveY, {0, 1, 0}},
        {NegativeY, {0, -1, 0}},       {PositiveZ, {0, 0, 1}},        {NegativeZ, {0, 0, -1}},
        {AxisDirection(6), {0, 0, 1}}, {AxisDirection(-1), {0, 0, 1}}};
    for (const auto& [direction, vector] : directions) {
        EXPECT_EQ(Exposed::AxisToVector(direction), vector) << static_cast<int>(direction);
    }
}

TEST(Texturer, OrientationPutsTheAxisAndTheSeamWhereAsked) {
    mat4<float> orientation;
    MeshTextureSphere::CreateOrientationTransform(PositiveX, PositiveZ, false, orientation);
    // The requested axis, X, is tied to the z axis of the mapping, and the requested seam, Z, to
    // +Y, where u begins.
    EXPECT_EQ(orientation, mat4<float>({0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}));
    MeshTextureCylinder::CreateOrientationTransform(PositiveZ, PositiveY, true, orientation);
    // Z and Y are already the axis and the seam, so what remains is the mirroring that the flag
    // asks for: x changes sign.
    EXPECT_EQ(orientation, Scale({-1, 1, 1}));
}

TEST(Texturer, EachCapHasDirectionsOfItsOwn) {
    MeshTextureCylinder cylinder;
    cylinder.SetDomain({0, 0, 0}, {2, 4, 8});
    constexpr Point kPoint{1, 1, 2};
    // Within the domain the point is (0.5, 0.25, 0.25). By default the caps differ only in the
    // sign of v, and setting one leaves the other as it was.
    EXPECT_EQ(cylinder.ProjectPoint(PositiveZ, kPoint), Point(0.5f, 0.25f, 0));
    EXPECT_EQ(cylinder.ProjectPoint(NegativeZ, kPoint), Point(0.5f, -0.25f, 0));
    cylinder.SetCapDirections(NegativeZ, NegativeY, PositiveX);
    EXPECT_EQ(cylinder.ProjectPoint(NegativeZ, kPoint), Point(-0.25f, 0.5f, 0));
    EXPECT_EQ(cylinder.ProjectPoint(PositiveZ, kPoint), Point(0.5f, 0.25f, 0));
    cylinder.SetCapDirections(PositiveZ, PositiveZ, NegativeX);
    EXPECT_EQ(cylinder.ProjectPoint(PositiveZ, kPoint), Point(0.25f, -0.5f, 0));

    AxisDirection u, v;
    cylinder.GetCapDirections(NegativeZ, u, v);
    EXPECT_EQ(std::pair(u, v), std::pair(NegativeY, PositiveX));
    cylinder.GetCapDirections(PositiveZ, u, v);
    EXPECT_EQ(std::pair(u, v), std::pair(PositiveZ, NegativeX));
    Point minimum, maximum;
    cylinder.GetDomain(minimum, maximum);
    EXPECT_EQ(std::pair(minimum, maximum), std::pair(Point(0, 0, 0), Point(2, 4, 8)));
    MeshTexturePlane plane;
    plane.SetDomain({1, 2, 3}, {4, 5, 6});
    plane.GetDomain(minimum, maximum);
    EXPECT_EQ(std::pair(minimum, maximum), std::pair(Point(1, 2, 3), Point(4, 5, 6)));
}

TEST(Texturer, ACapIsChosenByTheNormalInMappingSpace) {
    MeshTextureCylinder cylinder;
    // With caps on, PositiveX stands for the side. A normal belongs to a cap when its z outweighs
    // the rest once mapped: (0.5, -1, 0) becomes (1.5, 0, -1) and goes to the side, while (0.3,
    // -1, 0) becomes (0.9, 0, -1) and goes to the bottom cap.
    cylinder.Cap(true);
    // Turns y into z and stretches x, so that a slanted normal only reaches a cap once mapped.
    cylinder.MappingTransform(Multiply(Scale({3, 1, 1}), RotationX(kPi / 2)));
    EXPECT_EQ(cylinder.GetCap({0, 1, 0}), PositiveZ);
    EXPECT_EQ(cylinder.GetCap({0, 0, 1}), PositiveX);
    EXPECT_EQ(cylinder.GetCap({0, -1, 0.9f}), NegativeZ);
    EXPECT_EQ(cylinder.GetCap({0.5f, -1, 0}), PositiveX);
    cylinder.CapSquare(true);
    EXPECT_EQ(cylinder.GetCap({0.5f, -1, 0}), PositiveX);
    EXPECT_EQ(cylinder.GetCap({0.3f, -1, 0}), NegativeZ);
}

} // namespace
} // namespace Vyr::Devices
