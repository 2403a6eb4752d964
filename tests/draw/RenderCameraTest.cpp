/*
 * Builds view and projection matrices with GLM and checks that a camera made from them reports the
 * measures they came from, in both handednesses, for perspective and orthographic projections.
 * Matrices go in either as shared single-precision ones or as double-precision ones with a locale
 * strategy, and the later tests follow how setting one form replaces or clears the other. Cloning,
 * copying a view and activating a camera on a context are checked for which matrices are shared
 * and which end up in force.
 */
#include "draw/GlmMatrices.h"
#include "support/SystemFixture.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/RenderCamera.h"
#include "vyr/objects/math/Locale.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using glm::dmat4;
using glm::dvec3;

using RenderCamera = SystemTest;

// The eye lies sqrt(41), about 6.4, from the target. The tests set a target distance of 4 or 5
// instead, so a camera that handed back kTarget itself would not pass for one that measures along
// its direction.
const dvec3 kEye(1, 2, -6), kTarget(3, 1, 0), kUp(0, 1, 0);

// Extents are measured at the target distance: with angle 0.8 and distance 4 the height is 8 *
// tan(0.4), about 3.38, and the width 1.5 times that, about 5.07. The horizontal angle follows
// from the same tangent, 2 * atan(1.5 * tan(0.4)), about 1.13, and is not 1.5 times the vertical
// one.
TEST_F(RenderCamera, APerspectiveCameraGivesBackWhatGlmBuiltItFrom) {
    constexpr double kAngle = 0.8, kAspect = 1.5, kDistance = 4;
    for (const bool leftHanded : {true, false}) {
        const dmat4 view = leftHanded ? glm::lookAtLH(kEye, kTarget, kUp) : glm::lookAtRH(kEye, kTarget, kUp);
        const dmat4 projection = leftHanded ? glm::perspectiveLH_ZO(kAngle, kAspect, 0.5, 40.0)
                                            : glm::perspectiveRH_ZO(kAngle, kAspect, 0.5, 40.0);
        const AutoPtr<ARenderCamera> camera = new ARenderCamera(Shared(view), Shared(projection));
        camera->TargetDistance(kDistance);

        // The direction is the camera's z axis, which a right-handed one looks against.
        const dvec3 zAxis = glm::normalize(leftHanded ? kTarget - kEye : kEye - kTarget);
        // Right changes sign with the z axis, while up, the product of the two, comes out the same
        // for both handednesses.
        const dvec3 right = glm::normalize(glm::cross(kUp, zAxis));
        EXPECT_THAT(camera->Position(), IsVector(kEye));
        EXPECT_THAT(camera->Target(), IsVector(kEye + kDistance * zAxis));
        EXPECT_THAT(camera->Right(), IsVector(right));
        EXPECT_THAT(camera->Up(), IsVector(glm::cross(zAxis, right)));

        const double height = 2 * kDistance * std::tan(kAngle / 2);
        EXPECT_TRUE(camera->IsPerspective());
        EXPECT_EQ(camera->IsLeftHanded(), leftHanded);
        EXPECT_THAT(vec3<float>(camera->Extents(), camera->AspectRatio()),
                    IsVector(dvec3(kAspect * height, height, kAspect)));
        EXPECT_NEAR(camera->FieldOfView().y, kAngle, 1e-5);
        EXPECT_NEAR(camera->FieldOfView().x, 2 * std::atan(kAspect * std::tan(kAngle / 2)), 1e-5);
        EXPECT_NEAR(camera->NearClip(), 0.5, 1e-5);
        // The depth scale of this projection is 40 / 39.5, about 1.0127. The far plane depends on
        // how far that lies from 1, which a float holds with few digits, hence the looser
        // tolerance.
        EXPECT_NEAR(camera->FarClip(), 40, 1e-2);
    }
}

// The volume is off centre, from -1 to 5 across, so the width must be the full 5 - (-1) = 6 and
// not twice one side. With a height of 2 the aspect is 3. The handednesses differ in the sign of
// the depth scale, 1/7 against -1/7, yet must give the same clip distances.
TEST_F(RenderCamera, AnOrthographicCameraHasExtentsButNoAngles) {
    for (const dmat4& projection :
         {glm::orthoLH_ZO(-1.0, 5.0, -1.0, 1.0, 2.0, 9.0), glm::orthoRH_ZO(-1.0, 5.0, -1.0, 1.0, 2.0, 9.0)}) {
        const AutoPtr<ARenderCamera> camera = new ARenderCamera(nullptr, Shared(projection));
        EXPECT_FALSE(camera->IsPerspective());
        EXPECT_EQ(camera->FieldOfView(), vec2<float>());
        EXPECT_THAT(vec3<float>(camera->Extents(), camera->AspectRatio()), IsVector(dvec3(6, 2, 3)));
        EXPECT_NEAR(camera->NearClip(), 2, 1e-5);
        EXPECT_NEAR(camera->FarClip(), 9, 1e-5);
    }
}

// The dump names each measure of the camera on a line of its own.
TEST_F(RenderCamera, ADumpListsTheCamerasMeasures) {
    const AutoPtr<ARenderCamera> camera = new ARenderCamera(
        Shared(glm::lookAtLH(kEye, kTarget, kUp)), Shared(glm::orthoLH_ZO(-1.0, 5.0, -1.0, 1.0, 2.0, 9.0)));
    camera->TargetDistance(4);
    // Capturing has to start before the dump and ends where the text is fetched. ElementsAre then
    // demands exactly these lines in this order, so a measure added to the dump needs a line here
    // too.
    testing::internal::CaptureStderr();
    camera->Dump();
    std::vector<std::string> lines;
    std::istringstream text(testing::internal::GetCapturedStderr());
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    // The direction is (2, -1, 6) / sqrt(41), and right (6, 0, -2) / sqrt(40).
    EXPECT_THAT(lines, testing::ElementsAre(
                           "Camera", "  type: orthographic", "  handed: left-handed",
                           "  eye: 1.000000 2.000000 -6.000000", "  target: 2.249390 1.375305 -2.251829",
                           "  target distance: 4.000000", "  direction: 0.312348 -0.156174 0.937043",
                           "  up: 0.049386 0.987730 0.148159", "  right: 0.948683 0.000000 -0.316228",
                           "  field of view (vertical): 0.000000, in degrees: 0.000000",
                           "  width: 6.000000, height: 2.000000 aspect: 3.000000",
                           testing::MatchesRegex("  near clip: 2.00000., far clip: (8.99999.|9.00000.)")));
}

// Near 1e9 neighbouring floats are 64 apart, so an eye offset of 1 would be lost in single
// precision. With the locale's origin taken out first, the floats hold just kEye. The locale is
// found from a view in one camera and from a world in the other, and both must agree.
TEST_F(RenderCamera, FarFromTheOriginItsFloatsAreRelativeToALocale) {
    Objects::GridLocaleStrategy strategy(100);
    const dvec3 far(1e9, -2e9, 0);
    const dmat4 view = glm::lookAtLH(far + kEye, far + kTarget, kUp);
    const AutoPtr<ARenderCamera> byView = new ARenderCamera(FromGlm(view), &strategy, {});
    const AutoPtr<ARenderCamera> byWorld = new ARenderCamera;
    byWorld->WorldMatrix(FromGlm(glm::inverse(view)), &strategy);

    for (ARenderCamera* camera : {byView, byWorld}) {
        ASSERT_NE(camera->Locale(), nullptr);
        EXPECT_THAT(camera->Locale()->Origin(), IsVector(far));
        EXPECT_THAT(camera->Position(), IsVector(kEye));
        EXPECT_TRUE(SameMatrix(*camera->ViewMatrix(), glm::lookAtLH(kEye, kTarget, kUp)));
    }

    // A world in single precision has no locale and outdates the precise view. The precise
    // projection does not depend on where the camera stands, so it stays.
    byView->WorldMatrix(Shared(dmat4(1)));
    EXPECT_EQ(byView->Locale(), nullptr);
    EXPECT_EQ(byView->ViewMatrixDouble(), nullptr);
    EXPECT_NE(byView->ProjectionMatrixDouble(), nullptr);
}

// A clone shares the matrices, and keeps its own double-precision ones; a world given without a strategy is
// kept in single precision, without a locale.
TEST_F(RenderCamera, AClonesMatricesAreSharedAndItsPreciseOnesItsOwn) {
    Objects::GridLocaleStrategy strategy;
    const dmat4 view = glm::lookAtLH(kEye, kTarget, kUp);
    const AutoPtr<ARenderCamera> camera = new ARenderCamera(FromGlm(view), &strategy, FromGlm(dmat4(2)));
    camera->TargetDistance(5);
    const AutoPtr<ARenderCamera> clone = camera->Clone();
    EXPECT_EQ(clone->ViewMatrix(), camera->ViewMatrix());
    EXPECT_EQ(clone->ProjectionMatrix(), camera->ProjectionMatrix());
    EXPECT_EQ(clone->Locale(), camera->Locale());
    EXPECT_EQ(clone->TargetDistance(), 5);
    ASSERT_NE(clone->ViewMatrixDouble(), nullptr);
    EXPECT_NE(clone->ViewMatrixDouble(), camera->ViewMatrixDouble());
    EXPECT_EQ(*clone->ViewMatrixDouble(), *camera->ViewMatrixDouble());

    clone->WorldMatrix(FromGlm(glm::inverse(view)), nullptr);
    EXPECT_EQ(clone->Locale(), nullptr);
    EXPECT_EQ(clone->WorldMatrixDouble(), nullptr);
    EXPECT_TRUE(SameMatrix(*clone->ViewMatrix(), view));
    // The clone must now hold another view matrix: writing into the shared one would have moved
    // the original camera as well.
    EXPECT_NE(clone->ViewMatrix(), camera->ViewMatrix());

    // A view given in single precision brings its world along.
    const dmat4 back = glm::lookAtLH(kTarget, kEye, kUp);
    const AutoPtr<SharedMatrix> given = Shared(back);
    clone->ViewMatrix(given);
    // The camera keeps the very matrix it was given, not a copy, and derives the world from it.
    EXPECT_EQ(clone->ViewMatrix(), given.Get());
    EXPECT_TRUE(SameMatrix(*clone->WorldMatrix(), glm::inverse(back)));
    EXPECT_THAT(clone->Position(), IsVector(kTarget));

    const CameraList cameras(3);
    EXPECT_EQ(cameras.Count(), 3);
    EXPECT_EQ(cameras[2], nullptr);
}

// The context prefers double-precision matrices, so any that outlived CopyView would be drawn with.
TEST_F(RenderCamera, ACopiedViewIsTheOneThatIsActivated) {
    Objects::GridLocaleStrategy strategy;
    const dmat4 view = glm::lookAtRH(kEye, kTarget, kUp);
    const dmat4 projection = glm::perspectiveRH_ZO(1.0, 1.0, 1.0, 9.0);
    const AutoPtr<ADrawContext> context = new ADrawContext(nullptr);
    const AutoPtr<ARenderCamera> sources[] = {
        new ARenderCamera(Shared(view), Shared(projection)),
        new ARenderCamera(FromGlm(view), &strategy, FromGlm(projection))};
    for (ARenderCamera* source : sources) {
        // The destination starts out with a strategy and double-precision matrices of its own, the
        // leftovers that the copy has to clear or replace for either kind of source.
        const AutoPtr<ARenderCamera> camera = new ARenderCamera(mat4<double>(), &strategy, mat4<double>());
        camera->CopyView(*source);
        // Overwriting the source's view after the copy shows that CopyView, unlike Clone, does not
        // leave the two cameras sharing that matrix.
        source->ViewMatrix()->SetIdentity();
        camera->Activate(*context);
        EXPECT_TRUE(SameMatrix(*context->ViewProjMatrix(), projection * view));
        EXPECT_TRUE(SameMatrix(*context->ViewMatrix(), view));
        EXPECT_FALSE(context->IsLeftHanded());
    }
}

} // namespace
} // namespace Vyr::Test
