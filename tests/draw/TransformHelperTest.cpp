/*
 * Checks TransformHelper's matrices against products built with GLM, and its winding answers
 * against each other. The first test gives a context its matrices and the device a viewport, then
 * compares the transform between each pair of six spaces with the product of the steps between
 * them. The second compares the winding functions that take a camera with those that take the two
 * matrices.
 */
#include "draw/GlmMatrices.h"
#include "support/SystemFixture.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/RenderCamera.h"
#include "vyr/foundation/TransformHelper.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using glm::dmat4;
using glm::dvec3;
using Utilities::ETransformSpace;
using Utilities::TransformHelper;

// The uneven scale keeps the inverse from equalling the transpose, so a mix-up of the two would
// show.
const dmat4 kSkewed =
    glm::scale(glm::rotate(glm::translate(dmat4(1), {1, 2, 3}), 0.7, {1, 2, 0}), {2, 0.5, 1});

using Transforms = DeviceTest;

TEST_F(Transforms, LeadBetweenAnyTwoSpacesByTheStepsInBetween) {
    // Entry i leads from space i to space i + 1. The viewport is 80 by 60, so the fourth takes x =
    // -1 to 0 and x = 1 to 80, with y turned over, and the fifth adds the corner (10, 20).
    const dmat4 steps[] = {kSkewed, glm::lookAtLH(dvec3(1, 0, -5), dvec3(0), dvec3(0, 1, 0)),
                           glm::perspectiveLH_ZO(1.0, 1.3, 1.0, 9.0),
                           glm::scale(glm::translate(dmat4(1), {40, 30, 0}), {40, -30, 1}),
                           glm::translate(dmat4(1), {10, 20, 0})};
    const _Box2 viewport(10, 20, 90, 80);
    mDevice->SetViewport(&viewport);
    const AutoPtr<ADrawContext> context = new ADrawContext(mDevice);
    context->WorldMatrix(Shared(steps[0]));
    context->ViewMatrix(Shared(steps[1]));
    context->ProjMatrix(Shared(steps[2]));

    for (int low = 0; low <= 5; ++low) {
        dmat4 upwards(1);
        for (int high = low; high <= 5; ++high) {
            SCOPED_TRACE(testing::Message() << low << " and " << high);
            // Vectors are columns, so a later step multiplies from the left: from 1 to 3 this
            // gives steps[2] * steps[1], and equal spaces keep the identity.
            upwards = high > low ? steps[high - 1] * upwards : upwards;
            const auto a = static_cast<ETransformSpace>(low), b = static_cast<ETransformSpace>(high);
            EXPECT_TRUE(SameMatrix(TransformHelper::GetTransform(*context, a, b), upwards));
            EXPECT_TRUE(
                SameMatrix(TransformHelper::GetTransform(*context, b, a), glm::inverse(upwards), 1e-3));
        }
    }
}

// A camera judges the winding that its viewer sees as its view and projection do; one without them as the
// identity does.
TEST_F(Transforms, ACameraJudgesWindingAsItsMatricesDo) {
    const dmat4 view = glm::lookAtLH(dvec3(2, 1, -5), dvec3(0), dvec3(0, 1, 0));
    const dmat4 projection = glm::perspectiveLH_ZO(1.0, 1.3, 1.0, 9.0);
    const ARenderCamera camera(Shared(view), Shared(projection)), bare(nullptr, nullptr);
    const mat4<float> v(FromGlm(view)), p(FromGlm(projection));
    const vec3<float> a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    std::vector<bool> answers;
    for (const auto& [first, second] : {std::pair(b, c), std::pair(c, b)}) {
        const vec3<float> corners[] = {a, first, second};
        // The corners lie four floats apart; a reader that ignored the stride would take a 9 for a
        // coordinate.
        const float padded[] = {a.x,     a.y, a.z,      9,        first.x,  first.y,
                                first.z, 9,   second.x, second.y, second.z, 9};
        const bool seen = TransformHelper::IsClockwisePolygon(v, p, corners, 3);
        EXPECT_EQ(TransformHelper::IsClockwisePolygon(camera, corners, 3), seen);
        EXPECT_EQ(TransformHelper::IsClockwisePolygon(camera, padded, 4, 3), seen);
        EXPECT_EQ(TransformHelper::IsClockwiseTriangle(camera, a, first, second), seen);
        EXPECT_EQ(TransformHelper::IsClockwiseTriangle(v, p, a, first, second), seen);
        const bool plain = TransformHelper::IsClockwisePolygon(mat4<float>(), mat4<float>(), corners, 3);
        EXPECT_EQ(TransformHelper::IsClockwiseTriangle(bare, a, first, second), plain);
        answers.insert(answers.end(), {seen, plain});
    }
    // answers holds seen and plain for the first order of corners, then both for the second.
    // Swapping two corners must turn either answer round, which a constant answer would fail.
    EXPECT_NE(answers[0], answers[2]);
    EXPECT_NE(answers[1], answers[3]);
}

} // namespace
} // namespace Vyr::Test
