// The scene of the demo that changes from frame to frame, drawn here from the example's own source: after the
// host moves the light through its instance and writes the materials' instance values, each frame is the
// picture that a scene made afresh with those values gives.

#define MOVING_LIGHT_WITHOUT_MAIN
#include "moving_light.cpp"
#include "support/PictureTest.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
namespace Moving = Examples::MovingLight;

class MovingLightPicture : public PictureTest {
protected:
    MovingLightPicture() : PictureTest(Moving::kWidth / 2, Moving::kHeight / 2) {}

    Image Picture(Moving::Scene& scene) {
        return Render([&] {
            UseState("FillCullBack");
            scene.Draw(*mContext);
        });
    }
};

TEST_F(MovingLightPicture, EachFrameIsWhatAFreshSceneWithItsValuesDraws) {
    Moving::Scene running(*mDevice, 0);
    Image first;
    for (int frame = 0; frame < Moving::kFrames; ++frame) {
        running.Change(frame);
        const Image drawn = Picture(running);
        if (frame == 0) {
            first = drawn;
        }
        if (frame == 0 || frame == Moving::kFrames / 2 || frame == Moving::kFrames - 1) {
            SCOPED_TRACE(frame);
            Moving::Scene fresh(*mDevice, frame);
            EXPECT_THAT(drawn, SamePixels(Picture(fresh)));
        }
    }
    Moving::Scene last(*mDevice, Moving::kFrames - 1);
    EXPECT_GT(Picture(last).CountOtherThan(kClear), 0);
    EXPECT_THAT(Picture(last), testing::Not(SamePixels(first, 0.05f, Moving::kWidth * Moving::kHeight / 20)))
        << "the changes show";
}

} // namespace
} // namespace Vyr::Test
