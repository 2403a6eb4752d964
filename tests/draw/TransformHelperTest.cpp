#include "draw/GlmMatrices.h"
#include "support/SystemFixture.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/foundation/TransformHelper.h"
#include "vyr/objects/math/Plane.h"

#include <random>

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

TEST_F(Transforms, AProjectionWithoutAFarPlaneGivesTheDefault) {
    const ADevMatrix endless(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, -0.5f, 0);
    EXPECT_EQ(TransformHelper::GetNearFarFromProjection(&endless),
              vec2<float>(0.5f, TransformHelper::MAXIMUM_NEARPLANE));
}

TEST_F(Transforms, ArraysMoveOnlyTheirOwnFields) {
    const mat4<float> matrix(FromGlm(kSkewed));
    const float in[] = {9, 1, 2, 3, 9, 0, 0, 0};
    std::array<float, 14> out;
    out.fill(7);
    TransformHelper::TransformPoints(out.data(), in, matrix, 2, 4, 1, 7, 0);
    TransformHelper::TransformVectors(out.data(), true, in, matrix, 2, 4, 1, 7, 4);

    EXPECT_THAT(vec3<float>::Load(&out[0]), IsVector(kSkewed * glm::dvec4(1, 2, 3, 1)));
    EXPECT_THAT(vec3<float>::Load(&out[4]), IsVector(glm::normalize(kSkewed * glm::dvec4(1, 2, 3, 0))));
    EXPECT_THAT(vec3<float>::Load(&out[7]), IsVector(kSkewed[3]));
    EXPECT_THAT(vec3<float>::Load(&out[11]), IsVector(dvec3(0)));
    EXPECT_EQ(out[3], 7);
    EXPECT_EQ(out[10], 7);
}

TEST_F(Transforms, ASinglePointOrVectorFillsAsManyCoordinatesAsAsked) {
    const dmat4 projective = glm::perspectiveLH_ZO(1.0, 1.3, 1.0, 9.0) * kSkewed;
    const mat4<float> matrix(FromGlm(projective));
    const auto near = [](const std::array<float, 5>& out, const glm::dvec4& expected, int count) {
        for (int i = 0; i < 5; ++i) {
            EXPECT_NEAR(out[i], i < count ? expected[i] : 7, 1e-5) << i;
        }
    };
    std::array<float, 5> out;
    out.fill(7);
    TransformHelper::TransformPoint(out.data(), 4, {1, 2, 3}, matrix);
    near(out, projective * glm::dvec4(1, 2, 3, 1), 4);
    out.fill(7);
    TransformHelper::TransformVector(out.data(), 4, false, {1, 2, 3}, matrix);
    near(out, projective * glm::dvec4(1, 2, 3, 0), 4);
    out.fill(7);
    TransformHelper::TransformVector(out.data(), 3, true, {1, 2, 3}, matrix);
    near(out, glm::dvec4(glm::normalize(dvec3(projective * glm::dvec4(1, 2, 3, 0))), 0), 3);
}

TEST_F(Transforms, APlaneKeepsItsPointsAndItsInside) {
    const ADevMatrix matrix(FromGlm(kSkewed));
    const XPlane<float> plane = TransformHelper::TransformPlane({1, 1, 1, -2}, matrix);
    for (const vec3<float>& point : {vec3<float>(2, 0, 0), vec3<float>(0, 2, 0), vec3<float>(0, 0, 2)}) {
        EXPECT_NEAR(plane.SignedDistance(matrix.TransformPoint(point)), 0, 1e-5);
    }
    EXPECT_GT(plane.SignedDistance(matrix.TransformPoint(vec3<float>(3))), 0);
    EXPECT_NEAR(Length(plane.PlaneNormal()), 1, 1e-6);
}

TEST_F(Transforms, WindingIsThatOfTheProjectedTriangle) {
    const dmat4 left = glm::lookAtLH(dvec3(1, 2, -9), dvec3(0), dvec3(0, 1, 0));
    const dmat4 right = glm::lookAtRH(dvec3(1, 2, -9), dvec3(0), dvec3(0, 1, 0));
    const std::pair<dmat4, dmat4> cameras[] = {
        {left, glm::perspectiveLH_ZO(1.0, 1.0, 1.0, 20.0)},
        {right, glm::perspectiveRH_ZO(1.0, 1.0, 1.0, 20.0)},
        {right, glm::orthoRH_ZO(-5.0, 5.0, -5.0, 5.0, 1.0, 20.0)},
        {glm::scale(dmat4(1), {-1, 2, 1}) * left, glm::perspectiveLH_ZO(1.0, 1.0, 1.0, 20.0)}};
    std::mt19937 random;
    std::uniform_real_distribution<float> coordinate(-3, 3);
    for (const auto& [view, projection] : cameras) {
        for (int i = 0; i < 50; ++i) {
            vec3<float> corners[3];
            dvec3 seen[3];
            for (int k = 0; k < 3; ++k) {
                corners[k] = {coordinate(random), coordinate(random), coordinate(random)};
                const glm::dvec4 clip =
                    projection * view * glm::dvec4(corners[k].x, corners[k].y, corners[k].z, 1);
                seen[k] = clip / clip.w;
            }
            ASSERT_EQ(TransformHelper::IsClockwisePolygon(mat4<float>(FromGlm(view)),
                                                          mat4<float>(FromGlm(projection)), corners, 3),
                      glm::cross(seen[1] - seen[0], seen[2] - seen[0]).z < 0);
        }
    }
}

} // namespace
} // namespace Vyr::Test
