/*
 * Draws a scene once as a whole picture and once as tiles put together, and expects the same
 * pixels from both. For left- and right-handed orthographic and perspective projections, the test
 * renders through mProjection, then walks a UniformTileIterator over the same camera, puts each
 * tile's projection into mProjection and copies the tile's inner pixels into one image. The scene
 * takes no projection of its own, so mProjection has to be set before each render.
 */
#include "opengl/OpenGLTest.h"
#include "vyr/draw/RenderCamera.h"
#include "vyr/draw/TileIterator.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using Objects::SProjectionBounds;

class TiledPicture : public OpenGLTest {
protected:
    TiledPicture() : OpenGLTest(50, 30) {}

    /// Two quads at different depths, off centre, whose colours tell every pixel apart.
    void DrawScene(float forward) {
        UseState("FillNoCull");
        // With forward at 1 or -1, the quads lie at depths 3 and 4 in front of the viewer in
        // either handedness, between the volume's depths 2 and 10.
        Draw(MakeQuad(-0.93f, -0.41f, 0.67f, 0.87f, 3.0f * forward), mGradient);
        Draw(MakeQuad(0.11f, -0.77f, 2.9f, 1.31f, 4.0f * forward), mGradient);
    }

    AutoPtr<EffectInstance> mGradient = MakeInstance(PixelEffect("", "vec4(uv, 0, 1)"));
};

TEST_F(TiledPicture, EqualsTheSingleOne) {
    constexpr int kMargin = 2;
    const SProjectionBounds volume{-1.0f, 1.5f, -0.5f, 1.0f, 2.0f, 10.0f};
    for (bool leftHanded : {true, false}) {
        for (const ADevMatrix& projection : {ADevMatrix::ComputeOrthoProjection(volume, leftHanded),
                                             ADevMatrix::ComputePerspectiveProjection(volume, leftHanded)}) {
            SCOPED_TRACE(testing::Message() << "left-handed " << leftHanded << ", M34 " << projection.M34);
            const Drawing scene = [&] { DrawScene(leftHanded ? 1.0f : -1.0f); };
            mProjection = mat4<float>(projection.m);
            const Image single = Render(scene);
            // Two empty pictures would also be equal, so more than 400 of the 1500 pixels have to
            // show the scene.
            ASSERT_GT(single.CountOtherThan(kClear), 400);

            const AutoPtr<ARenderCamera> camera = new ARenderCamera(nullptr, new SharedMatrix(projection));
            UniformTileIterator tiles(*mDevice);
            ASSERT_TRUE(tiles.Initialize(*camera, {mWidth, mHeight}, EFORMAT_R8G8B8A8_UNORM,
                                         EMultiSampleType::SampleNone, 0, kMargin, {24, 16}, true));
            Image assembled(mWidth, mHeight, kBlue);
            while (!tiles.Done()) {
                const TileContext& tile = tiles.Next();
                mProjection = mat4<float>(tile.camera->ProjectionMatrix()->m);
                RenderInto({tile.colorTarget}, tile.depthTarget, scene);
                const Image part = ReadBack(tile.colorTarget);
                for (int y = tile.y0; y < tile.y1; ++y) {
                    for (int x = tile.x0; x < tile.x1; ++x) {
                        // Each tile's picture has a border of kMargin pixels, so the tile's corner
                        // (x0, y0) is read at (2, 2).
                        assembled.Fill(x, y, x + 1, y + 1,
                                       part.At(x - tile.x0 + kMargin, y - tile.y0 + kMargin));
                    }
                }
            }
            EXPECT_THAT(assembled, SamePixels(single));
        }
    }
}

} // namespace
} // namespace Vyr::Test
