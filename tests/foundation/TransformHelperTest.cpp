/*
 * Checks TransformHelper against the same work done by GLM in double precision. Each test builds
 * its matrices with GLM, hands them over through FromGlm and compares the float results within a
 * tolerance, or by sign alone for windings. Covered are the depth range of a projection, the
 * transforms of arrays, single points, vectors and planes, and the turn of a polygon on the
 * screen.
 */
#include "draw/GlmMatrices.h"
#include "vyr/foundation/TransformHelper.h"
#include "vyr/objects/math/Plane.h"

#include <cmath>
#include <random>
#include <vector>

namespace Vyr::Test {
namespace {

using namespace Objects;
using glm::dmat4;
using glm::dvec3;
using Utilities::TransformHelper;

// A point is scaled first, then rotated, then moved. The unequal scale changes lengths and angles,
// so a missing normalization, or a plane normal moved like an ordinary vector, gives a visibly
// different result.
const dmat4 kSkewed =
    glm::scale(glm::rotate(glm::translate(dmat4(1), {1, 2, 3}), 0.7, {1, 2, 0}), {2, 0.5, 1});

TEST(Transforms, NearAndFarAreReadBackFromAProjectionOfEitherKind) {
    const struct {
        dmat4 projection;
        double near, far;
    } rows[] = {
        {glm::perspectiveLH_ZO(1.0, 1.3, 0.5, 40.0), 0.5, 40},
        {glm::perspectiveRH_ZO(0.8, 1.0, 2.0, 300.0), 2, 300},
        {glm::orthoLH_ZO(-2.0, 2.0, -1.0, 1.0, 1.5, 9.0), 1.5, 9},
        {glm::orthoRH_ZO(-2.0, 2.0, -1.0, 1.0, 0.25, 7.0), 0.25, 7},
        {dmat4(1), 0, 1},
    };
    for (const auto& [projection, near, far] : rows) {
        const ADevMatrix matrix(FromGlm(projection));
        const vec2<float> nearFar = TransformHelper::GetNearFarFromProjection(&matrix);
        // The tolerance grows with the far distance, for the near value too: 0.003 for the range 2
        // to 300.
        EXPECT_NEAR(nearFar.x, near, 1e-5 * far) << near << " to " << far;
        EXPECT_NEAR(nearFar.y, far, 1e-5 * far) << near << " to " << far;
    }
    // Without a matrix the answer is the same range as for the identity, 0 to 1.
    EXPECT_EQ(TransformHelper::GetNearFarFromProjection(nullptr), vec2<float>(0, 1));
    // Here z' = z - 0.5 and w' = z, so the depth is 1 - 0.5 / z: 0 at z = 0.5, and 1 only at
    // infinity. The far distance is then reported as the constant limit.
    const ADevMatrix endless(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, -0.5f, 0);
    EXPECT_EQ(TransformHelper::GetNearFarFromProjection(&endless),
              vec2<float>(0.5f, TransformHelper::MAXIMUM_NEARPLANE));
}

TEST(Transforms, ArraysMoveOnlyTheirOwnFields) {
    const mat4<float> matrix(FromGlm(kSkewed));
    // Two records of four floats, read from offset 1: the points (1, 2, 3) and (0, 0, 0). The
    // nines lie outside the fields and must not enter a result.
    const float in[] = {9, 1, 2, 3, 9, 0, 0, 0};
    std::array<float, 14> out;
    out.fill(7);
    // Both calls write into the same output records of seven floats: the point at offset 0, the
    // vector at offset 4. Float 3 of each record belongs to neither and keeps its 7.
    TransformHelper::TransformPoints(out.data(), in, matrix, 2, 4, 1, 7, 0);
    TransformHelper::TransformVectors(out.data(), true, in, matrix, 2, 4, 1, 7, 4);

    EXPECT_THAT(vec3<float>::Load(&out[0]), IsVector(kSkewed * glm::dvec4(1, 2, 3, 1)));
    EXPECT_THAT(vec3<float>::Load(&out[4]), IsVector(glm::normalize(kSkewed * glm::dvec4(1, 2, 3, 0))));
    EXPECT_THAT(vec3<float>::Load(&out[7]), IsVector(kSkewed[3]));
    // A zero vector stays zero when normalized, where a plain division by its length would give
    // NaN.
    EXPECT_THAT(vec3<float>::Load(&out[11]), IsVector(dvec3(0)));
    EXPECT_EQ(out[3], 7);
    EXPECT_EQ(out[10], 7);
}

TEST(Transforms, ASinglePointOrVectorFillsAsManyCoordinatesAsAsked) {
    // The projection makes the fourth coordinate differ from the plain 1 or 0 of an affine matrix;
    // the results are expected with no division by it.
    const dmat4 projective = glm::perspectiveLH_ZO(1.0, 1.3, 1.0, 9.0) * kSkewed;
    const mat4<float> matrix(FromGlm(projective));
    const auto near = [](const std::array<float, 5>& out, const glm::dvec4& expected, int count) {
        for (int i = 0; i < 5; ++i) {
            // Elements from count on must still hold the filler 7.
            EXPECT_NEAR(out[i], i < count ? expected[i] : 7, 1e-5) << i;
        }
    };
    std::array<float, 5> out;
    // Asked for more coordinates than there are, it fills the four.
    for (const int count : {4, 5}) {
        out.fill(7);
        TransformHelper::TransformPoint(out.data(), count, {1, 2, 3}, matrix);
        near(out, projective * glm::dvec4(1, 2, 3, 1), 4);
        out.fill(7);
        TransformHelper::TransformVector(out.data(), count, false, {1, 2, 3}, matrix);
        near(out, projective * glm::dvec4(1, 2, 3, 0), 4);
    }
    // Normalizing uses the length of x, y and z alone, and a fourth coordinate, if asked for, is 0
    // whatever the matrix would give.
    const glm::dvec4 unit(glm::normalize(dvec3(projective * glm::dvec4(1, 2, 3, 0))), 0);
    for (const int count : {3, 4}) {
        out.fill(7);
        TransformHelper::TransformVector(out.data(), count, true, {1, 2, 3}, matrix);
        near(out, unit, count);
    }
}

TEST(Transforms, APlaneKeepsItsPointsAndItsInside) {
    const ADevMatrix matrix(FromGlm(kSkewed));
    // This is the plane x + y + z = 2. The three points below lie on it, and (3, 3, 3) lies on its
    // positive side, as 9 - 2 = 7.
    const XPlane<float> plane = TransformHelper::TransformPlane({1, 1, 1, -2}, matrix);
    for (const vec3<float>& point : {vec3<float>(2, 0, 0), vec3<float>(0, 2, 0), vec3<float>(0, 0, 2)}) {
        EXPECT_NEAR(plane.SignedDistance(matrix.TransformPoint(point)), 0, 1e-5);
    }
    EXPECT_GT(plane.SignedDistance(matrix.TransformPoint(vec3<float>(3))), 0);
    // The normal passed in has length √3, so the unit length comes from TransformPlane.
    EXPECT_NEAR(Length(plane.PlaneNormal()), 1, 1e-6);
}

// A convex polygon turns as any three of its corners do on the screen.
TEST(Transforms, WindingIsThatOfTheProjectedPolygon) {
    const dmat4 left = glm::lookAtLH(dvec3(1, 2, -9), dvec3(0), dvec3(0, 1, 0));
    const dmat4 right = glm::lookAtRH(dvec3(1, 2, -9), dvec3(0), dvec3(0, 1, 0));
    const std::pair<dmat4, dmat4> cameras[] = {
        {left, glm::perspectiveLH_ZO(1.0, 1.0, 1.0, 20.0)},
        {right, glm::perspectiveRH_ZO(1.0, 1.0, 1.0, 20.0)},
        {right, glm::orthoRH_ZO(-5.0, 5.0, -5.0, 5.0, 1.0, 20.0)},
        {glm::scale(dmat4(1), {-1, 2, 1}) * left, glm::perspectiveLH_ZO(1.0, 1.0, 1.0, 20.0)}};
    // The default seed gives the same engine sequence on every run, so a failure can be repeated.
    std::mt19937 random;
    std::uniform_real_distribution<double> coordinate(-3, 3);
    const auto any = [&] { return dvec3(coordinate(random), coordinate(random), coordinate(random)); };
    constexpr int kStride = 4;
    for (const auto& [view, projection] : cameras) {
        for (int i = 0; i < 200; ++i) {
            const int count = 3 + i % 4;
            const dvec3 centre = any(), u = glm::normalize(any()), v = glm::normalize(glm::cross(u, any()));
            // Besides the extra point, the fourth float of each corner stays 99, so ignoring the
            // stride or reading beyond count brings in a far-off coordinate.
            std::vector<float> corners((count + 1) * kStride, 99); // and a point past the last
            dvec3 seen[3];
            for (int k = 0; k < count; ++k) {
                // The jitter is at most 0.3 of a step either way, so neighbours stay at least 0.4
                // of a step apart and in order. The corners lie on a circle of radius 2, which
                // keeps the polygon convex.
                const double angle = 6.283185307 * (k + 0.3 * coordinate(random) / 3) / count;
                // Any triangle, and polygons about a centre.
                const dvec3 corner =
                    count == 3 ? any() : centre + 2.0 * (std::cos(angle) * u + std::sin(angle) * v);
                for (int c = 0; c < 3; ++c) {
                    corners[k * kStride + c] = float(corner[c]);
                }
                // Corners lie at most about 7.2 from the origin and the camera about 9.3, so w is
                // positive for each corner and the division below cannot flip the turn.
                const glm::dvec4 clip = projection * view * glm::dvec4(corner, 1);
                if (k < 3) {
                    seen[k] = clip / clip.w;
                }
            }
            // With y up, a positive z means counter-clockwise: (0, 0), (1, 0), (0, 1) gives 1.
            // Clockwise is therefore turn < 0.
            const double turn = glm::cross(seen[1] - seen[0], seen[2] - seen[0]).z;
            // So close to zero, float rounding may decide the sign, so such a view proves nothing.
            if (std::abs(turn) < 1e-4) {
                continue; // seen edge-on
            }
            ASSERT_EQ(TransformHelper::IsClockwisePolygon(mat4<float>(FromGlm(view)),
                                                          mat4<float>(FromGlm(projection)), corners.data(),
                                                          kStride, count),
                      turn < 0)
                << count << " corners";
            // The overload for packed points must agree with the one that takes a stride.
            if (count == 3) {
                const vec3<float> triangle[] = {vec3<float>::Load(&corners[0]),
                                                vec3<float>::Load(&corners[4]),
                                                vec3<float>::Load(&corners[8])};
                ASSERT_EQ(TransformHelper::IsClockwisePolygon(mat4<float>(FromGlm(view)),
                                                              mat4<float>(FromGlm(projection)), triangle, 3),
                          turn < 0);
            }
            // Two corners enclose no area, so the answer is false although the buffer holds more.
            ASSERT_FALSE(TransformHelper::IsClockwisePolygon(
                mat4<float>(FromGlm(view)), mat4<float>(FromGlm(projection)), corners.data(), kStride, 2));
            // A view or a projection that flattens the scene to a plane leaves no polygon any turn.
            dmat4 flatView = view, flatProjection = projection;
            // GLM indexes by column first, so this clears the row that yields x. Every point then
            // gets x = 0, and the polygon shrinks to a line on the screen.
            for (int column = 0; column < 4; ++column) {
                flatView[column][0] = flatProjection[column][0] = 0;
            }
            ASSERT_FALSE(TransformHelper::IsClockwisePolygon(mat4<float>(FromGlm(flatView)),
                                                             mat4<float>(FromGlm(projection)), corners.data(),
                                                             kStride, count));
            ASSERT_FALSE(TransformHelper::IsClockwisePolygon(mat4<float>(FromGlm(view)),
                                                             mat4<float>(FromGlm(flatProjection)),
                                                             corners.data(), kStride, count));
        }
        // A polygon without area turns neither way.
        const vec3<float> point[] = {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}};
        EXPECT_FALSE(TransformHelper::IsClockwisePolygon(mat4<float>(FromGlm(view)),
                                                         mat4<float>(FromGlm(projection)), point, 3));
    }
}

} // namespace
} // namespace Vyr::Test
