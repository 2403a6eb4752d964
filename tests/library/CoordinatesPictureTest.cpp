// The axes of the demo, drawn from the example's own source: each bar, the tile and the front triangle lie
// where a left-handed camera, worked out here from its eye, target and field of view, shows them, and the
// triangle wound the other way is culled.

#define COORDINATES_WITHOUT_MAIN
#include "coordinates.cpp"
#include "support/PictureTest.h"

#include <cmath>

namespace Vyr::Test {
namespace {

using namespace Devices;
namespace Axes = Examples::Coordinates;

class CoordinatesPicture : public PictureTest {
protected:
    CoordinatesPicture() : PictureTest(Axes::kWidth, Axes::kHeight) { mBackground = Axes::kBackground; }

    Image Picture() {
        Axes::Scene scene(*mDevice);
        return Render([&] {
            UseState("FillCullBack");
            scene.Draw(*mContext);
        });
    }

    /// Where the camera shows a point, in pixels from the top left: x to the right of the line of sight, y
    /// up, and the line of sight (+z) going away from the viewer.
    static vec2<int> OnScreen(const vec3<float>& p) {
        const vec3<float> forward = Normalize(Axes::kTarget - Axes::kEye);
        const vec3<float> right = Normalize(Cross(vec3<float>(0, 1, 0), forward));
        const vec3<float> up = Cross(forward, right);
        const vec3<float> d = p - Axes::kEye;
        const float t = std::tan(Axes::kFov / 2), aspect = float(Axes::kWidth) / Axes::kHeight;
        const float depth = Dot(d, forward);
        const float nx = Dot(d, right) / depth / (t * aspect), ny = Dot(d, up) / depth / t;
        return {int(std::floor((nx + 1) * Axes::kWidth / 2)), int(std::floor((1 - ny) * Axes::kHeight / 2))};
    }

    static Color Opaque(const vec3<float>& c) { return {c.x, c.y, c.z, 1}; }
};

TEST_F(CoordinatesPicture, TheAxesTheTileAndTheFrontTriangleLieWhereALeftHandedCameraShowsThem) {
    const Image picture = Picture();
    struct Probe {
        const char* what;
        vec3<float> at;
        Color color;
    };
    std::vector<Probe> probes;
    for (int axis = 0; axis < 3; ++axis) {
        for (const float along : {0.3f, 0.6f, 0.9f}) {
            probes.push_back({"an axis", Axes::kAxes[axis] * along, Opaque(Axes::kAxisColors[axis])});
        }
    }
    probes.push_back({"the tile", {0.9f, -0.04f, 0.9f}, Opaque(Axes::kTileColor)});
    probes.push_back({"the tile", {-0.4f, -0.04f, 1.1f}, Opaque(Axes::kTileColor)});
    const auto middle = [](float left) {
        return vec3<float>(left + Axes::kTriangleSide / 2, Axes::kTriangleSide / 3, Axes::kTrianglesZ);
    };
    probes.push_back({"the front triangle", middle(Axes::kFrontLeft), Opaque(Axes::kTriangleColor)});
    probes.push_back({"the culled triangle", middle(Axes::kBackLeft), Axes::kBackground});
    // Past the bars' ends and the tile's edges: nothing.
    for (const vec3<float>& axis : Axes::kAxes) {
        probes.push_back({"beyond an axis", axis * 1.55f, Axes::kBackground});
    }
    for (const Probe& probe : probes) {
        const vec2<int> pixel = OnScreen(probe.at);
        ASSERT_TRUE(pixel.x >= 0 && pixel.y >= 0 && pixel.x < Axes::kWidth && pixel.y < Axes::kHeight)
            << probe.what;
        EXPECT_TRUE(IsNear(picture.At(pixel.x, pixel.y), probe.color, 2 * kOneStep))
            << probe.what << " at " << probe.at.x << ", " << probe.at.y << ", " << probe.at.z << ": pixel "
            << pixel.x << ", " << pixel.y;
    }
}

} // namespace
} // namespace Vyr::Test
