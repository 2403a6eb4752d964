/*
 * Checks how a large image is split into tiles that are rendered one after another into shared
 * targets, with a camera narrowed to its part of the view. A grid is set up by Initialize and then
 * read by index or walked with Next until Done; the other iterator takes rectangles as the caller
 * asks for them. Both borrow a colour and a depth target and give them back on a new Initialize,
 * which the tests follow through IsFree.
 */
#include "textures/TextureFixture.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/RenderCamera.h"
#include "vyr/draw/TileIterator.h"
#include "vyr/objects/MemoryMonitor.h"
#include "vyr/objects/math/Locale.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using enum EMultiSampleType;

constexpr EFormat kRGBA = EFORMAT_R8G8B8A8_UNORM;

// x1 and y1 are exclusive, as neighbouring tiles share the value where one ends and the next
// begins.
std::array<int, 4> Corners(const TileContext& tile) {
    return {tile.x0, tile.y0, tile.x1, tile.y1};
}

/// Where a point of view space lands in an image of that size, in pixels from its top left.
vec2<float> ToPixels(const ARenderCamera& camera, const vec3<float>& point, const vec2<int>& size) {
    // After the division by w, clip space runs from -1 to 1 with y upwards. Turning y over, adding
    // 1 and halving gives 0 to 1 from the top left; (0, 0) in an image of 100 by 60 becomes (50,
    // 30).
    const vec4<float> clip = camera.ProjectionMatrix()->Transform(vec4<float>(point, 1.0f));
    return (vec2<float>(clip.x, -clip.y) / clip.w + 1.0f) * 0.5f * vec2<float>(size);
}

class Tiles : public TextureFixture {
protected:
    AutoPtr<ARenderCamera> mCamera = new ARenderCamera(nullptr, nullptr);
};

TEST_F(Tiles, AGridCoversTheImageAndKeepsItsTargets) {
    AutoPtr<ATarget> color;
    {
        UniformTileIterator tiles(*mDevice);
        // A border of 8 on both sides uses up the whole tile height of 16, so no room is left for
        // the image and the set-up is refused.
        EXPECT_FALSE(tiles.Initialize(*mCamera, {50, 30}, kRGBA, SampleNone, 0, 8, {32, 16}, true));
        EXPECT_FALSE(
            tiles.Initialize(*mCamera, {50, 30}, kRGBA, SampleNone, 0, 0, tiles.MaxTileSize() + 1, true));
        ASSERT_TRUE(tiles.Initialize(*mCamera, {5000, 3000}, kRGBA, SampleNone, 0, 16));
        color = tiles.GetTile(0, 0).colorTarget;
        EXPECT_EQ(std::tuple(color->Width(), color->Height(), color->ArraySize(), color->Format()),
                  std::tuple(2048, 2048, 1, kRGBA));
        TileContext kept;
        kept = tiles.GetTile(1, 2);
        // The borders of 16 leave 2048 - 2 * 16 = 2016 pixels of image in a tile. Row 1, column 2
        // thus starts at (4032, 2016) and is cut at the image's edge. Reading it by index does not
        // move the walk below.
        EXPECT_EQ(Corners(kept), (std::array{4032, 2016, 5000, 3000}));
        EXPECT_EQ(kept.colorTarget, color);
        EXPECT_FALSE(tiles.GetTile(2, 0).camera);
        int rows = 0, columns = 0;
        tiles.GetTileNumber(rows, columns);
        EXPECT_EQ(std::pair(rows, columns), std::pair(2, 3));

        std::vector<std::array<int, 4>> walked;
        while (!tiles.Done()) {
            walked.push_back(Corners(tiles.Next()));
        }
        EXPECT_EQ(walked, (std::vector<std::array<int, 4>>{{0, 0, 2016, 2016},
                                                           {2016, 0, 4032, 2016},
                                                           {4032, 0, 5000, 2016},
                                                           {0, 2016, 2016, 3000},
                                                           {2016, 2016, 4032, 3000},
                                                           {4032, 2016, 5000, 3000}}));
        EXPECT_FALSE(tiles.Next().colorTarget);
        EXPECT_FALSE(color->IsFree());

        // Set up afresh, the iterator gives its targets back and holds nothing of the tile it showed last.
        const int held = color->RefCount();
        // The returned tile is dropped at once, so the extra reference is the iterator's hold on
        // the tile it showed last. The refused Initialize gives up that one and the one it had
        // before, which ends at held - 1.
        tiles.GetTile(0, 0);
        EXPECT_EQ(color->RefCount(), held + 1);
        EXPECT_FALSE(tiles.Initialize(*mCamera, {50, 30}, kRGBA, SampleNone, 0, 8, {32, 16}, true));
        EXPECT_TRUE(color->IsFree());
        EXPECT_EQ(color->RefCount(), held - 1);
    }
    EXPECT_TRUE(color->IsFree());

    Diag(mDevice).FailCalls("CreateDepthStencilTarget");
    UniformTileIterator failing(*mDevice);
    EXPECT_FALSE(failing.Initialize(*mCamera, {50, 30}, kRGBA, SampleNone, 0, 0, {40, 24}, true));
    // A failed set-up is done from the start, so a loop over its tiles ends at once.
    EXPECT_TRUE(failing.Done());
    EXPECT_THAT(Messages(), ElementsAre("fail to acquire depthstencil buffer"));
}

TEST_F(Tiles, ADoublePrecisionCameraIsNarrowedToo) {
    const AutoPtr<ADrawContext> context = new ADrawContext(mDevice);
    Objects::GridLocaleStrategy strategy;
    mCamera = new ARenderCamera(mat4<double>(), &strategy, mat4<double>());
    int host = 0;
    ASSERT_TRUE(mCamera->AddAttachment(Intern(L"host"), &host));
    UniformTileIterator halves(*mDevice);
    ASSERT_TRUE(halves.Initialize(*mCamera, {64, 32}, kRGBA, SampleNone, 0, 0, {32, 32}, false));

    ARenderCamera& tile = *halves.Next().camera;
    EXPECT_EQ(tile.GetAttachmentData(Intern(L"host")), &host) << "the host's attachments go with each tile";
    tile.Activate(*context);
    // The left half runs from x = -1 to 0, so its middle at -0.5 must become 0 in the tile's
    // camera.
    EXPECT_EQ(context->ViewProjMatrix()->TransformPoint(vec3<float>(-0.5f, 0, 0)), vec3<float>(0));
}

TEST_F(Tiles, EachCameraPutsAPointWhereTheFullCameraDoes) {
    // The volume is lopsided, so a tile camera that assumed a centred view would miss.
    const Objects::SProjectionBounds volume{-1.0f, 2.0f, -0.5f, 1.5f, 2.0f, 50.0f};
    const vec2<int> full(100, 60);
    for (bool leftHanded : {true, false}) {
        for (const ADevMatrix& projection : {ADevMatrix::ComputeOrthoProjection(volume, leftHanded),
                                             ADevMatrix::ComputePerspectiveProjection(volume, leftHanded)}) {
            mCamera->ProjectionMatrix(new SharedMatrix(projection));
            const vec3<float> point(1.2f, -0.3f, leftHanded ? 5.0f : -5.0f);
            const auto expectSamePlace = [&](const TileContext& tile, int margin) {
                const vec2<int> size(tile.colorTarget->Width(), tile.colorTarget->Height());
                // The target starts margin pixels before the tile's corner, for the first grid
                // tile at (-3, -3). The point need not lie inside the tile, because the projection
                // goes on evenly beyond its edges.
                const vec2<float> corner(vec2<int>(tile.x0, tile.y0) - margin);
                EXPECT_LT(
                    Length(corner + ToPixels(*tile.camera, point, size) - ToPixels(*mCamera, point, full)),
                    1e-3f);
            };

            UniformTileIterator grid(*mDevice);
            ASSERT_TRUE(grid.Initialize(*mCamera, full, kRGBA, SampleNone, 0, 3, {40, 32}, false));
            while (!grid.Done()) {
                expectSamePlace(grid.Next(), 3);
            }

            NonUniformTileIterator named(*mDevice);
            named.Initialize(*mCamera, full, kRGBA, SampleNone, 0);
            expectSamePlace(named.GetTileContext({70, 10, 20, 30}), 0);
        }
    }
}

TEST_F(Tiles, NamedTilesAreClippedAndGiveTheirTargetsBack) {
    NonUniformTileIterator tiles(*mDevice);
    tiles.Initialize(*mCamera, {100, 60}, kRGBA, SampleNone, 0);
    // The rectangle is given as corner and size. It runs from -10 to 20 and from 50 to 80, and is
    // cut to the image of 100 by 60.
    const TileContext first = tiles.GetTileContext({-10, 50, 30, 30});
    EXPECT_THAT(Corners(first), ElementsAre(0, 50, 20, 60));
    // A rectangle outside the image yields an empty tile, yet the request still gives back the
    // targets of the tile before it.
    EXPECT_FALSE(tiles.GetTileContext({101, 0, 10, 10}).camera);
    EXPECT_TRUE(first.colorTarget->IsFree() && first.depthTarget->IsFree());
    const TileContext second = tiles.GetTileContext({0, 0, 10, 10});
    ASSERT_TRUE(second.colorTarget);
    EXPECT_FALSE(second.colorTarget->IsFree());
    EXPECT_FALSE(tiles.Next().camera);
    EXPECT_TRUE(second.colorTarget->IsFree()) << "the next tile gives the targets back";
    const TileContext third = tiles.GetTileContext({0, 0, 10, 10});
    ASSERT_FALSE(third.colorTarget->IsFree());
    tiles.Initialize(*mCamera, {100, 60}, kRGBA, SampleNone, 0);
    EXPECT_TRUE(third.colorTarget->IsFree() && third.depthTarget->IsFree()) << "so does a new start";

    Diag(mDevice).FailCalls("CreateDepthStencilTarget");
    EXPECT_FALSE(tiles.GetTileContext({0, 0, 10, 10}).colorTarget);
    EXPECT_THAT(Messages(), ElementsAre("fail to acquire depthstencil buffer"));
}

TEST_F(Tiles, RecommendedSizeFollowsTheDeviceAndItsMemory) {
    DiagnosticSetup setup;
    setup.caps.features = ADeviceCaps::MinimalFeatures(EFeatureLevel::Level2_0);
    EXPECT_EQ(TileIterator::RecommendedTileSize(*CreateDiagDevice(setup)), vec2<int>(2048));

    AMemoryMonitor& monitor = *ObjModel::mMemoryMonitor;
    monitor.SetDeviceMemory(monitor.DeviceMemoryLimit());
    EXPECT_EQ(TileIterator::RecommendedTileSize(*mDevice), vec2<int>(1024));
    // The monitor is shared beyond this test, so the reported use has to go back to 0 for the
    // tests that follow.
    monitor.SetDeviceMemory(0);
}

} // namespace
} // namespace Vyr::Test
