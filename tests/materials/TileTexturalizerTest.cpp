// The tile texturalizer: tile geometry against brute force, lattice bounds and texture sizes worked out by
// hand, and the texels that the recording device holds against the distances, normals and hashes that make
// them.

#include "materials/TileTexturesSupport.h"
#include "support/SystemFixture.h"
#include "vyr/materials/DistanceField.h"
#include "vyr/objects/UString.h"
#include "vyr/states/DeviceState.h"
#include "vyr/states/StateCaches.h"
#include "vyr/system/DiagnosticDevice.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/TextureInstance.h"

#include <cmath>
#include <numbers>

namespace Vyr::Test {
namespace {

using namespace Devices;
using Tile = TileTexturalizer::Tile;

// Copies the list into a vector so that EXPECT_EQ can compare whole outlines, order included, with
// a braced expectation.
std::vector<vec2<float>> Points(const Point2DList& list) {
    std::vector<vec2<float>> points;
    for (int i = 0; i < list.Count(); ++i) {
        points.push_back(list[i]);
    }
    return points;
}

double SegmentDistance(double px, double py, vec2<float> a, vec2<float> b) {
    const double ex = b.x - a.x, ey = b.y - a.y, dx = px - a.x, dy = py - a.y;
    // The foot of the perpendicular as a fraction of the edge, clamped so that a point past either
    // end is measured to that end. The two ends must differ, since the edge's squared length is
    // the divisor.
    const double t = std::clamp((dx * ex + dy * ey) / (ex * ex + ey * ey), 0.0, 1.0);
    return std::hypot(dx - t * ex, dy - t * ey);
}

/// The winding number by summed angles: an independent inside test.
bool InsideByAngles(const std::vector<vec2<float>>& polygon, double px, double py) {
    double total = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const vec2<float> a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        // The signed angle under which the point sees this edge, from the cross and the dot
        // product. Inside, the angles add up to a full turn of either sign; outside, they cancel
        // to about 0. The threshold of pi lies halfway between, and taking the absolute value
        // makes the outline's orientation irrelevant.
        total += std::atan2((a.x - px) * (b.y - py) - (a.y - py) * (b.x - px),
                            (a.x - px) * (b.x - px) + (a.y - py) * (b.y - py));
    }
    return std::abs(total) > std::numbers::pi;
}

/// Negative inside, by brute force.
double SignedDistance(const std::vector<vec2<float>>& polygon, double px, double py) {
    double nearest = 1e300;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        nearest = std::min(nearest, SegmentDistance(px, py, polygon[i], polygon[(i + 1) % polygon.size()]));
    }
    return InsideByAngles(polygon, px, py) ? -nearest : nearest;
}

// An L, counter-clockwise, with a reflex corner at (1, 1): a method that holds only for convex
// outlines gives wrong answers around that corner.
const std::vector<vec2<float>> kEll = {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 2}, {0, 2}};

TEST(TileGeometry, AClockwiseOutlineIsStoredReversed) {
    const Point2DList counterClockwise = Outline({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    const Point2DList clockwise = Outline({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    EXPECT_EQ(Points(Tile(counterClockwise, false).outline), Points(counterClockwise));
    // The flag is not what reverses the outline. The triangle in
    // BuildingGivesAnEmptySlotThenOneRecordPerTile passes true as well, runs counter-clockwise,
    // and is the tile that gets a randomness map. The points are expected in reverse, starting
    // from the last one given.
    EXPECT_EQ(Points(Tile(clockwise, true).outline),
              (std::vector<vec2<float>>{{1, 0}, {1, 1}, {0, 1}, {0, 0}}));
    EXPECT_TRUE(Tile::IsCounterClockwise(counterClockwise));
    EXPECT_FALSE(Tile::IsCounterClockwise(clockwise));
}

TEST(TileGeometry, DistanceAndInsideAgreeWithBruteForce) {
    Point2DList list;
    for (const vec2<float>& p : kEll) {
        list.Add(p);
    }
    const Tile tile(list, false);
    for (int j = -4; j <= 24; ++j) {
        for (int i = -4; i <= 34; ++i) {
            // The offsets keep the samples off the lines x = 0, 1, 3 and y = 0, 1, 2 that carry
            // the edges, where inside and outside are ambiguous. The grid spans about -0.39 to
            // 3.41 by -0.39 to 2.41, so it also covers points beyond each side.
            const vec2<float> p(0.1f * float(i) + 0.013f, 0.1f * float(j) + 0.007f);
            // Neither an edge index nor the -1 reported for a tile without edges, so a result that
            // was not written shows up.
            int edge = -2;
            const float d = tile.DistanceToBoundary(p, edge);
            // The perpendicular distance is a difference of squares in single precision.
            EXPECT_NEAR(d, std::abs(SignedDistance(kEll, p.x, p.y)), 1e-4) << p.x << ", " << p.y;
            ASSERT_GE(edge, 0);
            // Checks the reported edge by its distance and not by its index, because near a corner
            // two edges can be equally close. The 6 is the number of points in kEll.
            EXPECT_NEAR(SegmentDistance(p.x, p.y, tile.outline[edge], tile.outline[(edge + 1) % 6]), d, 1e-4);
            EXPECT_EQ(tile.Contains(p), InsideByAngles(kEll, p.x, p.y)) << p.x << ", " << p.y;
        }
    }
    // A tile without an outline reports a huge distance and edge -1. The variable starts at 0 so
    // that the -1 has to be written.
    int edge = 0;
    EXPECT_FLOAT_EQ(Tile().DistanceToBoundary({0, 0}, edge), 1e11f);
    EXPECT_EQ(edge, -1);
}

TEST(TileGeometry, EdgeNormalsTiltOutwardsAndAreKeptForTheSameAngle) {
    Tile tile(Outline({{0, 0}, {2, 0}, {2, 2}, {0, 2}}), false);
    const float angle = std::numbers::pi_v<float> / 6;
    tile.ComputeEdgeNormals(angle);
    ASSERT_EQ(tile.edgeNormals.Count(), 4);
    // The bottom edge runs along +x: its normal leans to -y.
    EXPECT_NEAR(tile.edgeNormals[0].x, 0, 1e-7);
    // With an angle of 30 degrees the normal is (0, -sin, cos) = (0, -0.5, 0.866). The next edge,
    // at the right, runs along +y and leans to +x by the same 0.5.
    EXPECT_NEAR(tile.edgeNormals[0].y, -0.5, 1e-6);
    EXPECT_NEAR(tile.edgeNormals[0].z, std::sqrt(3.0f) / 2, 1e-6);
    EXPECT_NEAR(tile.edgeNormals[1].x, 0.5, 1e-6);
    // A marker that no computation would give: it survives a second call with the same angle,
    // which shows that the normals were kept, and is replaced once the angle changes to 0, where
    // the normal points straight up.
    tile.edgeNormals[0] = {9, 9, 9};
    tile.ComputeEdgeNormals(angle);
    EXPECT_EQ(tile.edgeNormals[0].x, 9);
    tile.ComputeEdgeNormals(0);
    EXPECT_EQ(tile.edgeNormals[0].z, 1);
}

TEST(TileGeometry, LatticeBounds) {
    struct Row {
        const char* what;
        vec2<float> u, v;
        // Refers to the array that the braces in `rows` create, which lives as long as `rows`
        // does. A list taken from a temporary would be left dangling.
        std::initializer_list<vec2<float>> outline;
        std::array<int, 4> bounds;
    };
    // Bounds are lowest a, lowest b, highest a, highest b. The brick's corners have a from -0.25
    // to 1.25 and b from 0.5 to 1.5; the expected values match the floor less one at the low end,
    // -2 and -1, and the ceiling at the high end, 2 and 2. The unit square fits the same rule: 0
    // gives -1 and 1 gives 1.
    const Row rows[] = {
        {"unit square", {1, 0}, {0, 1}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {-1, -1, 1, 1}},
        // a = (x - y) / 2 and b = y for the running bond.
        {"brick in a running bond",
         {2, 0},
         {1, 1},
         {{1, 0.5f}, {3, 0.5f}, {3, 1.5f}, {1, 1.5f}},
         {-2, -1, 2, 2}},
        {"zero offset vectors", {0, 0}, {0, 0}, {{0, 0}, {1, 0}, {1, 1}}, {0, 0, 0, 0}},
        {"parallel offset vectors", {1, 0}, {2, 0}, {{0, 0}, {1, 0}, {1, 1}}, {0, 0, 0, 0}},
        {"a lattice too fine for an int", {1e-15f, 0}, {0, 1e-15f}, {{0, 0}, {1, 0}, {1, 1}}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TileTexturalizer texturalizer;
        texturalizer.offsetU = row.u;
        texturalizer.offsetV = row.v;
        texturalizer.AddTile(Outline(row.outline), false);
        const std::array<int, 4> bounds = texturalizer.ComputeLatticeBounds(texturalizer.tiles[0]);
        // Picks out the last row by its offset, so this literal must stay the same as the one in
        // the table; the row's own empty bounds are not read. Its highest coordinate is 1 / 1e-15
        // = 1e15, far beyond an int.
        if (row.u.x == 1e-15f) {
            // Beyond an int: clamped, never undefined.
            EXPECT_EQ(bounds[0], -1);
            EXPECT_GT(bounds[2], 1'000'000'000);
        } else {
            EXPECT_EQ(bounds, row.bounds);
        }
    }
}

// ---- textures on the recording device ---------------------------------------------------------------------

class TileTextures : public SystemTest {
protected:
    AVirtualDevice* Device(bool blueFirst) {
        DiagnosticSetup setup;
        if (!blueFirst) {
            // Without this format the textures are expected with red in the first byte, so one
            // flag lets a test cover both byte orders.
            setup.caps.missingFormats.set(EFORMAT_B8G8R8A8);
        }
        return CreateDiagDevice(setup);
    }

    // In these transforms elements 0 and 5 are the scales along x and y, and 12 and 13 the
    // translation.
    static const mat4<float>& Matrix(const TextureInstance& instance) { return instance.Transform(); }

    /// The texturalizer's next tile, of that outline.
    static void AddTile(TileTexturalizer& texturalizer, const std::vector<vec2<float>>& points) {
        // Outline takes only a braced list, so points held in a vector are added one by one.
        Point2DList outline;
        for (const vec2<float>& p : points) {
            outline.Add(p);
        }
        texturalizer.AddTile(outline, false);
    }

    /// The texture has that many texels, and a transform of finite numbers.
    static void ExpectSizeAndFiniteTransform(const AutoPtr<TextureInstance>& texture, int width, int height) {
        const TexelBytes texels = ReadTexels(texture);
        EXPECT_EQ(texels.width, width);
        EXPECT_EQ(texels.height, height);
        for (int k = 0; k < 16; ++k) {
            EXPECT_TRUE(std::isfinite(Matrix(*texture)[k])) << k;
        }
    }
};

/// The texture that the device's cache holds under the name; null when it has none.
IBaseRaster* Cached(AVirtualDevice& device, const wchar_t* name) {
    AutoPtr<ASimpleTexture> texture;
    const TextureAttribute attribute{.width = 512, .height = 512, .format = EFORMAT_B8G8R8A8};
    device.Caches().Textures().Acquire(KString(name), attribute, nullptr, EResizeMethod::KeepSize, texture,
                                       nullptr, &device, ETextureCacheFlags::None);
    // The local reference ends here, so the result serves only for comparing addresses, as the
    // callers do.
    return texture.Get();
}

/// The median of a texel's three distance bytes, as the tiling shader takes it.
int Median(const Texel& t) {
    // For the bytes 10, 200 and 90: the smaller of the first two is 10, the larger is 200, cut to
    // 90 by the third, and the larger of 10 and 90 is 90.
    return std::max(std::min(t[0], t[1]), std::min(std::max(t[0], t[1]), t[2]));
}

TEST_F(TileTextures, ABrickEncodesItsSignedDistanceShrunkByTheInset) {
    AVirtualDevice* device = Device(true);
    TileTexturalizer texturalizer;
    texturalizer.insetSize = 0.1f;
    const std::vector<vec2<float>> brick = {{1, 0.5f}, {3, 0.5f}, {3, 1.5f}, {1, 1.5f}};
    texturalizer.AddTile(Outline({brick[0], brick[1], brick[2], brick[3]}), false);
    const AutoPtr<TextureInstance> shape = texturalizer.CreateShapeTexture(*device, texturalizer.tiles[0]);
    ASSERT_TRUE(shape);
    // Same-coloured edges 2 apart give cells of 0.7071, fewer than 16 texels a side.
    const TexelBytes texels = ReadTexels(shape);
    ASSERT_EQ(texels.width, 16);
    ASSERT_EQ(texels.height, 16);
    // A tile point goes to the centre of its texel, one border texel on each side.
    const mat4<float> expected = {14.0f / 32, 0, 0, 0, 0,       14.0f / 16, 0, 0,
                                  0,          0, 1, 0, -0.375f, -0.375f,    0, 1};
    for (int k = 0; k < 16; ++k) {
        EXPECT_FLOAT_EQ(Matrix(*shape)[k], expected[k]) << k;
    }
    EXPECT_EQ(shape->SamplerState(), device->Caches().SamplerStates().Acquire(Intern(L"LinearBorderWhite")));
    // The 16 texels a side hold 14 inside the border, so a spacing is 2/14 by 1/14. The scale
    // makes a distance of dx + dy, about 0.214, move the encoded value by half its range.
    const double dx = 2.0 / 14, dy = 1.0 / 14, scale = 0.5 / (dx + dy);
    for (int j = 0; j < 16; ++j) {
        for (int i = 0; i < 16; ++i) {
            // The centre of texel i lies half a spacing before its far side, and the box starts
            // after the border texel, hence i - 0.5: texel 0 is sampled outside the brick, texel 1
            // inside.
            const double x = 1 + (i - 0.5) * dx, y = 0.5 + (j - 0.5) * dy;
            // Beyond a corner a channel distance is a pseudo-distance; elsewhere the median is the distance.
            const bool beyondCorner = (x < 1 || x > 3) && (y < 0.5 || y > 1.5);
            if (beyondCorner) {
                continue;
            }
            // Adding the inset moves the middle value 0.1 inside the outline. On the outline
            // itself the value is 0.1 * 2.333 + 0.5 = 0.733, or byte 187; at the brick's centre,
            // 0.5 deep, it is clamped to 0. Larger bytes mean farther outside.
            const double unit = std::clamp((SignedDistance(brick, x, y) + 0.1) * scale + 0.5, 0.0, 1.0);
            EXPECT_NEAR(Median(texels.At(i, j)), unit * 255, 1.01) << i << ", " << j;
            EXPECT_EQ(texels.At(i, j)[3], 0);
        }
    }
}

TEST_F(TileTextures, ShapeTextureSizesAreClampedAndTheirMatricesFinite) {
    AVirtualDevice* device = Device(true);
    struct Row {
        const char* what;
        std::vector<vec2<float>> outline;
        int width, height;
        float xScale, yScale; ///< Of the matrix: the texels inside the border over the box's side.
    };
    std::vector<vec2<float>> polygon;
    for (int i = 0; i < 64; ++i) {
        const double angle = 2 * std::numbers::pi * i / 64;
        polygon.push_back({float(std::cos(angle)), float(std::sin(angle))});
    }
    const Row rows[] = {
        // A smooth white outline compares its first and last edge, which touch: a cell of 0.
        {"smooth outline", polygon, 512, 512, 510.0f / 1024, 510.0f / 1024},
        // Without width every point falls on the first column inside the border.
        {"no width", {{0, 0}, {0, 1}, {0, 2}}, 16, 16, 0, 14.0f / 32},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TileTexturalizer texturalizer;
        AddTile(texturalizer, row.outline);
        const AutoPtr<TextureInstance> texture =
            texturalizer.CreateShapeTexture(*device, texturalizer.tiles[0]);
        ExpectSizeAndFiniteTransform(texture, row.width, row.height);
        ASSERT_TRUE(texture);
        const auto& matrix = Matrix(*texture);
        EXPECT_FLOAT_EQ(matrix[0], row.xScale);
        EXPECT_FLOAT_EQ(matrix[5], row.yScale);
        // The box's lowest x must land one texel in, at 1 / width. For the polygon, with its
        // lowest x at -1, that gives 1/512 + 510/1024 = 0.5; without width the scale is 0 and 1/16
        // remains for every x.
        EXPECT_FLOAT_EQ(matrix[12], 1.0f / float(row.width) - texturalizer.tiles[0].bounds[0] * row.xScale);
    }
}

TEST_F(TileTextures, NormalTexturesRoundTheEdgesWithXInTheRedChannel) {
    constexpr float kAngle = std::numbers::pi_v<float> / 4, kSize = 1;
    for (const bool blueFirst : {true, false}) {
        SCOPED_TRACE(blueFirst ? "blue first" : "red first");
        AVirtualDevice* device = Device(blueFirst);
        TileTexturalizer texturalizer;
        texturalizer.cornerRoundingAngle = kAngle;
        texturalizer.cornerRoundingSize = kSize;
        texturalizer.AddTile(Outline({{0, 0}, {4, 0}, {4, 4}, {0, 4}}), false);
        const AutoPtr<TextureInstance> normals =
            texturalizer.CreateNormalTexture(*device, texturalizer.tiles[0]);
        ASSERT_TRUE(normals);
        EXPECT_EQ(normals->SamplerState()->Name(), Intern(L"MarvaneTilingNormalSampler"));
        EXPECT_EQ(normals->SamplerState()->BorderColor(), vec4<float>(0, 0, 1, 1));
        const TexelBytes texels = ReadTexels(normals);
        // Fewer than 126 texels inside the border become 126.
        ASSERT_EQ(texels.width, 128);
        ASSERT_EQ(texels.height, 128);
        const auto channels = [&](int column, int row) {
            Texel t = texels.At(column, row);
            // Brings the bytes into the order x, y, z whichever format the device stores, so that
            // one expectation serves both passes.
            if (blueFirst) {
                std::swap(t[0], t[2]);
            }
            return t;
        };
        // Farther than the rounding size from every edge: flat.
        EXPECT_EQ(channels(64, 64), (Texel{127, 127, 255, 255}));
        // Near the middle of the bottom edge, at height y: the edge's tilted normal (0, -sin, cos) bent
        // towards (0, 0, 1) by y / size.
        const double dx = 4.0 / 126, y = 4.5 * dx;
        const double s = std::sin(kAngle), c = std::cos(kAngle);
        // Row 5 lies at y = 4.5 * 4 / 126 = 0.143, which gives (0, -0.606, 0.749) before
        // normalizing and the bytes 127, 47 and 226 after.
        double n[3] = {0, -s * (1 - y), c + (1 - c) * y};
        const double length = std::sqrt(n[1] * n[1] + n[2] * n[2]);
        Texel expected{};
        for (int k = 0; k < 3; ++k) {
            // The conversion truncates: a component of 0 becomes 127.5 and is stored as 127, as in
            // the flat texel above.
            expected[k] = std::uint8_t(int(std::clamp((n[k] / length + 1) * 0.5, 0.0, 1.0) * 255));
        }
        expected[3] = 255;
        const Texel got = channels(63, 5);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(got[k], expected[k], 1) << k;
        }
        // A point outside the tile bends further out than the edge's own normal.
        EXPECT_LT(channels(63, 0)[1], got[1]);
    }
}

TEST_F(TileTextures, NormalTextureSizes) {
    AVirtualDevice* device = Device(true);
    struct Row {
        std::vector<vec2<float>> outline;
        float size;
        int width, height;
    };
    // Sizes include one border texel on each side. The second outline is 1 by 3: its width is
    // raised to 126 texels and its height follows to 378, giving 128 by 380. The third has no
    // width, so it gets the least width while its height reaches the limit.
    const Row rows[] = {
        // 21214 by 213 spacings: the width follows the height and is clamped.
        {{{0, 0}, {100, 0}, {100, 1}, {0, 1}}, 0.01f, 1024, 215},
        {{{0, 0}, {1, 0}, {1, 3}, {0, 3}}, 0.5f, 128, 380},
        {{{0, 0}, {0, 1}, {0, 2}}, 0.5f, 128, 1024},
    };
    for (const Row& row : rows) {
        TileTexturalizer texturalizer;
        texturalizer.cornerRoundingAngle = 0.5f;
        texturalizer.cornerRoundingSize = row.size;
        AddTile(texturalizer, row.outline);
        ExpectSizeAndFiniteTransform(texturalizer.CreateNormalTexture(*device, texturalizer.tiles[0]),
                                     row.width, row.height);
    }
}

TEST_F(TileTextures, RandomTexturesAreSharedByNameAndHoldTheHashInBlueAndAlpha) {
    for (const bool blueFirst : {true, false}) {
        SCOPED_TRACE(blueFirst ? "blue first" : "red first");
        AVirtualDevice* device = Device(blueFirst);
        const AutoPtr<TextureInstance> first = TileTexturalizer::CreateRandomTexture(*device, 3);
        const AutoPtr<TextureInstance> second = TileTexturalizer::CreateRandomTexture(*device, 3);
        ASSERT_TRUE(first->TheTexture());
        EXPECT_EQ(first->TheTexture(), second->TheTexture());
        EXPECT_EQ(Cached(*device, L"TilingRandomTexture3"), first->TheTexture());
        EXPECT_EQ(first->SamplerState(), device->Caches().SamplerStates().Acquire(Intern(L"PointWrap")));
        EXPECT_FLOAT_EQ(first->Transform()[0], 1.0f / 512);
        // Together with the scale of 1/512 this puts position 0 in the middle of the texture: -256
        // maps to 0 and 256 to 1.
        EXPECT_FLOAT_EQ(first->Transform()[12], 0.5f);
        const TexelBytes texels = ReadTexels(first);
        ASSERT_EQ(texels.width, 512);
        ASSERT_EQ(texels.height, 512);
        // Worked out separately from the hash's definition: row 5, column 7 of tile 3, and row 511, column 1.
        EXPECT_EQ(texels.At(7, 5), blueFirst ? (Texel{226, 0, 0, 9}) : (Texel{0, 0, 226, 9}));
        // The hash stays in blue and alpha for either format; only the position of the blue byte
        // changes, from 0 to 2.
        EXPECT_EQ(texels.At(1, 511), blueFirst ? (Texel{167, 0, 0, 129}) : (Texel{0, 0, 167, 129}));
    }
}

TEST_F(TileTextures, BuildingGivesAnEmptySlotThenOneRecordPerTile) {
    AVirtualDevice* device = Device(true);
    TileTexturalizer texturalizer;
    texturalizer.offsetU = {2, 0};
    texturalizer.offsetV = {1, 1};
    texturalizer.AddTile(Outline({{1, 0.5f}, {3, 0.5f}, {3, 1.5f}, {1, 1.5f}}), false);
    texturalizer.AddTile(Outline({{0, 0}, {1, 0}, {0, 1}}), true);
    TilePatternList patterns;
    texturalizer.BuildTileTextures(*device, patterns);
    ASSERT_EQ(patterns.Count(), 3);
    // Slot 0 stays empty, so the tile at index i has its record at i + 1.
    EXPECT_EQ(patterns[0].Get(), nullptr);
    const TilePattern& brick = *patterns[1].Get();
    EXPECT_EQ(brick.axisA, vec2<float>(2, 0));
    EXPECT_EQ(brick.axisB, vec2<float>(1, 1));
    EXPECT_EQ(brick.repeatRange, (std::array<int, 4>{-2, -1, 2, 2}));
    // Minus the low corner (1, 0.5) of the brick's box. The stored outline is moved by it and
    // starts at the origin, while the repeat range is still that of the outline as it was added.
    EXPECT_EQ(brick.alignmentOffset, vec2<float>(-1, -0.5f));
    EXPECT_EQ(Points(brick.outline), (std::vector<vec2<float>>{{0, 0}, {2, 0}, {2, 1}, {0, 1}}));
    EXPECT_TRUE(brick.tilingMap && brick.tilingMap->TheTexture());
    EXPECT_EQ(brick.normalDistortMap.Get(), nullptr);
    EXPECT_EQ(brick.randomnessMap.Get(), nullptr);
    const TilePattern& triangle = *patterns[2].Get();
    ASSERT_TRUE(triangle.randomnessMap);
    // The texture's name carries the tile's index, 1, and not its slot in the pattern list, 2.
    EXPECT_EQ(Cached(*device, L"TilingRandomTexture1"), triangle.randomnessMap->TheTexture());
    EXPECT_TRUE(Messages().empty());
}

} // namespace
} // namespace Vyr::Test
