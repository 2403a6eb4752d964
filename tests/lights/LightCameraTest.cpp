/*
 * Checks the camera that ComputeLightCamera sets up for a light and a box by projecting the box's
 * corners through the camera's matrices and by reading its clip planes, field of view and up
 * vector. Directional lights must take in the whole box, and spot lights must open to their cone.
 * A light placed through a locale must keep its precision in the double view matrix, and a point
 * or disc light must be refused with the camera untouched.
 */
#include "support/SystemFixture.h"
#include "vyr/draw/RenderCamera.h"
#include "vyr/lights/LightProperties.h"
#include "vyr/objects/math/Locale.h"

#include <random>

namespace Vyr::Test {
namespace {

using namespace Devices;

using LightCamera = SystemTest;

/// The corners of the box in the camera's clip space, divided by w.
std::vector<vec3<double>> ClipCorners(const IRenderCamera& camera, const SBox3& box) {
    // The view comes first in the product, so one Transform takes a world corner through view
    // space to clip space.
    const ADevMatrix toClip = *camera.ViewMatrix() * *camera.ProjectionMatrix();
    std::vector<vec3<double>> corners;
    for (int k = 0; k < 8; ++k) {
        // The bits of k pick the corner: bit 0 for x, bit 1 for y, bit 2 for z. So k = 5 is max x,
        // min y, max z.
        const vec3<float> corner(k & 1 ? box.max.x : box.min.x, k & 2 ? box.max.y : box.min.y,
                                 k & 4 ? box.max.z : box.min.z);
        const vec4<float> clip = toClip.Transform(vec4<float>(corner, 1));
        // The divide needs a w other than 0, so with a spot light's camera pass only boxes that
        // lie wholly ahead of it.
        corners.push_back(vec3<double>(clip.xyz()) / double(clip.w));
    }
    return corners;
}

BasicLightValues Light(ELightType type, const vec3<float>& position, const vec3<float>& direction) {
    BasicLightValues light;
    light.type = type;
    light.position = position;
    light.direction = direction;
    light.spotCone = {1.5f, 2.5f};
    return light;
}

TEST_F(LightCamera, ADirectionalLightSeesTheWholeSceneBox) {
    // The fixed seed gives a build the same trials on each run, so a failure can be repeated.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> unit(-1, 1);
    for (int trial = 0; trial < 50; ++trial) {
        const vec3<double> centre(10 * unit(random), 10 * unit(random), 10 * unit(random));
        const vec3<double> half(1 + 3 * std::abs(unit(random)), 1 + 3 * std::abs(unit(random)), 0.5);
        SBox3 box(centre - half, centre + half);
        // Trial 0 is fixed because its up vector is known and checked below. The random directions
        // are not of unit length.
        const vec3<float> direction =
            trial == 0 ? vec3<float>(0, -1, 0) : vec3<float>(unit(random), unit(random), unit(random));
        const BasicLightProperties light(Light(ELightType::Directional, {}, direction));
        const AutoPtr camera = new ARenderCamera;
        ASSERT_TRUE(ARenderCamera::ComputeLightCamera(*camera, light, box));
        EXPECT_FLOAT_EQ(camera->TargetDistance(), static_cast<float>(box.Radius()));
        // The camera stands one radius before the centre, so the box ends by 2 radii and 2.2
        // leaves a margin.
        EXPECT_NEAR(camera->FarClip(), 2.2 * box.Radius(), 1e-4 * box.Radius()) << "a tenth beyond the box";
        for (const vec3<double>& corner : ClipCorners(*camera, box)) {
            EXPECT_LE(std::abs(corner.x), 1 + 1e-5);
            EXPECT_LE(std::abs(corner.y), 1 + 1e-5);
            // Depth runs from 0 at the near plane to 1 at the far plane; the small tolerance
            // absorbs float rounding.
            EXPECT_GE(corner.z, -1e-5);
            EXPECT_LE(corner.z, 1 + 1e-5);
        }
        if (trial == 0) {
            EXPECT_NEAR(camera->Up().x, 1, 1e-6) << "looking straight down, x is up";
        }
    }
}

TEST_F(LightCamera, ASpotLightSeesTheBoxAheadOfItBetweenItsClipPlanes) {
    SBox3 box(vec3<double>(-1, -1, 9), vec3<double>(1, 1, 11));
    const BasicLightProperties spot(Light(ELightType::Spot, {0, 0, 0}, {0, 0, 1}));
    const AutoPtr camera = new ARenderCamera;
    ASSERT_TRUE(ARenderCamera::ComputeLightCamera(*camera, spot, box));
    for (const vec3<double>& corner : ClipCorners(*camera, box)) {
        // No tolerance is needed: a corner at x = 1, z = 9 lands near 1 / (9 * tan(1.25)), about
        // 0.04.
        EXPECT_LE(std::abs(corner.x), 1.0);
        EXPECT_LE(std::abs(corner.y), 1.0);
        EXPECT_GE(corner.z, -1e-5);
        EXPECT_LE(corner.z, 1 + 1e-5);
    }
    // The light is at the origin looking along z, so the clip planes fall on the box's own faces
    // at z = 11 and z = 9.
    EXPECT_NEAR(camera->FarClip(), 11, 1e-3);
    EXPECT_NEAR(camera->NearClip(), 9, 1e-3);
    // The view opens as wide as the outer cone, the up being the longest cross of the direction with an axis.
    EXPECT_NEAR(camera->VerticalFieldOfView(), 2.5f, 1e-5);
    EXPECT_NEAR(camera->HorizontalFieldOfView(), 2.5f, 1e-5);
    EXPECT_NEAR(Length(camera->Up() - vec3<float>(0, 1, 0)), 0, 1e-6);
    // Along x the crosses with y and z are as long: the first of them is the up.
    const BasicLightProperties across(Light(ELightType::Spot, {-10, 0, 10}, {1, 0, 0}));
    ASSERT_TRUE(ARenderCamera::ComputeLightCamera(*camera, across, box));
    EXPECT_NEAR(Length(camera->Up() - vec3<float>(0, 0, 1)), 0, 1e-6);

    // This box reaches behind the light, so its nearest face at z = -5 cannot give a near plane.
    // The far distance is 20, and the near plane becomes 20 / 100 = 0.2.
    SBox3 behind(vec3<double>(-1, -1, -5), vec3<double>(1, 1, 20));
    ASSERT_TRUE(ARenderCamera::ComputeLightCamera(*camera, spot, behind));
    EXPECT_NEAR(camera->NearClip(), 0.2, 1e-4) << "a hundredth of the far distance";
}

// A light kept in a locale far from the origin views the world from its place in double precision.
TEST_F(LightCamera, ALightInALocaleViewsTheWorldFromItsPlace) {
    Objects::GridLocaleStrategy strategy(4);
    // Floats near 1e6 lie 0.0625 apart, much too coarse for the 1e-6 tolerances below.
    const vec3<double> far(1e6, 0, 0), ahead = far + vec3<double>(0, 0, 10);
    const SBox3 world(ahead - vec3<double>(1, 1, 1), ahead + vec3<double>(1, 1, 1));
    for (const ELightType type : {ELightType::Spot, ELightType::Directional}) {
        BasicLightValues values = Light(type, {}, {0, 0, 1});
        values.Position(far, &strategy);
        const BasicLightProperties light(values);
        ASSERT_NE(light.Locale(), nullptr);
        const AutoPtr camera = new ARenderCamera;
        // Each light gets its own copy, and the expected radius is read from the constant world
        // box.
        SBox3 box = world;
        ASSERT_TRUE(ARenderCamera::ComputeLightCamera(*camera, light, box));
        const mat4<double>* view = camera->ViewMatrixDouble();
        ASSERT_NE(view, nullptr);
        // The spot light looks from its place, the directional light from the box's radius before its centre.
        const vec4<double> centre = *view * vec4<double>(ahead, 1);
        EXPECT_NEAR(centre.x, 0, 1e-6);
        EXPECT_NEAR(centre.y, 0, 1e-6);
        // The box's centre is 10 ahead of the spot light's place.
        EXPECT_NEAR(centre.z, type == ELightType::Spot ? 10 : world.Radius(), 1e-6);
    }
}

TEST_F(LightCamera, OtherLightsLeaveTheCameraAsItWas) {
    SBox3 box(vec3<double>(-1, -1, -1), vec3<double>(1, 1, 1));
    const AutoPtr camera = new ARenderCamera;
    const SharedMatrix* view = camera->ViewMatrix();
    EXPECT_FALSE(ARenderCamera::ComputeLightCamera(*camera, BasicLightProperties(ELightType::Point), box));
    EXPECT_FALSE(ARenderCamera::ComputeLightCamera(*camera, BasicLightProperties(ELightType::Disc), box));
    // The messages come in call order: the first for the point light, the second for the disc.
    EXPECT_THAT(Messages(), testing::ElementsAre(testing::HasSubstr("Unknown light type!"),
                                                 testing::HasSubstr("Not supported yet!")));
    // This compares the matrix object itself, not its values, so even an equal new matrix would
    // fail.
    EXPECT_EQ(camera->ViewMatrix(), view);
}

} // namespace
} // namespace Vyr::Test
