#include "draw/GlmMatrices.h"
#include "support/SystemFixture.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/foundation/TransformHelper.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using glm::dmat4;
using glm::dvec3;
using Utilities::ETransformSpace;
using Utilities::TransformHelper;

const dmat4 kSkewed =
    glm::scale(glm::rotate(glm::translate(dmat4(1), {1, 2, 3}), 0.7, {1, 2, 0}), {2, 0.5, 1});

using Transforms = DeviceTest;

TEST_F(Transforms, LeadBetweenAnyTwoSpacesByTheStepsInBetween) {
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
            upwards = high > low ? steps[high - 1] * upwards : upwards;
            const auto a = static_cast<ETransformSpace>(low), b = static_cast<ETransformSpace>(high);
            EXPECT_TRUE(SameMatrix(TransformHelper::GetTransform(*context, a, b), upwards));
            EXPECT_TRUE(
                SameMatrix(TransformHelper::GetTransform(*context, b, a), glm::inverse(upwards), 1e-3));
        }
    }
}

} // namespace
} // namespace Vyr::Test
