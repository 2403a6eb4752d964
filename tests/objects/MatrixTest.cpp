/*
 * Checks the math library against GLM, which serves as the independent reference. Random inputs
 * come from a seeded fixture, go once through the library and once through the Glm converters into
 * GLM, and the two results meet in an element-wise matcher. Plain vector and matrix functions
 * follow GLM's column-vector order, while ADevMatrix multiplies row vectors over the same sixteen
 * floats, so its products are compared with GLM products in reverse order. Tests outside the
 * fixture use fixed inputs instead, for degenerate cases, shared ownership and rounding steps.
 */
#include "vyr/objects/AutoPtr.h"
#include "vyr/objects/math/DevMatrix.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/euler_angles.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <span>

namespace Vyr::Objects {
namespace {

/// Matches anything with Data() against a GLM vector or matrix, which has the same memory layout.
MATCHER_P2(AgreesWithin, reference, tolerance, "") {
    // The pointer's element type follows the reference, float or double, and so decides the
    // precision in which the comparison is made.
    const auto* expected = glm::value_ptr(reference);
    // Counts scalars from the sizes: a glm::mat4 of 64 bytes with 4-byte floats gives 16, a
    // glm::vec3 gives 3.
    for (std::size_t k = 0; k < sizeof reference / sizeof *expected; ++k) {
        // The bound is absolute near zero and relative for large values: with 2e-5, an expected 0
        // allows 2e-5 and an expected 9 allows 2e-4. The test is a negated <= so that a NaN on
        // either side, which makes the comparison false, counts as a mismatch.
        if (!(std::abs(arg.Data()[k] - expected[k]) <= tolerance * (1 + std::abs(expected[k])))) {
            *result_listener << "element " << k << " is " << arg.Data()[k] << ", not " << expected[k];
            return false;
        }
    }
    return true;
}

// The tolerance suits results computed in float; a comparison in double passes its own, tighter
// one to AgreesWithin.
auto Agrees(const auto& reference) {
    return AgreesWithin(reference, 2e-5);
}

// GoogleTest builds a new fixture for each test, so each one starts the engine again from the same
// seed. Adding a draw to one test therefore leaves the inputs of the others unchanged, but shifts
// the later draws within that test.
class MatrixTest : public testing::Test {
protected:
    static constexpr int kRounds = 50;

    float Number() { return std::uniform_real_distribution(-1.0f, 1.0f)(mEngine); }
    // Braces evaluate their elements from left to right, so the draws go to x, y and z in a fixed
    // order. A call with parentheses would leave that order to the compiler.
    vec3<float> Vector3() { return {Number(), Number(), Number()}; }
    vec4<float> Vector4() { return {Vector3(), Number()}; }

    /// Every element is in play, and a strong diagonal keeps the matrix well away from singular.
    mat4<float> Matrix() {
        mat4<float> matrix;
        // Relies on a new mat4 being the identity: a diagonal 1 becomes 4 plus a draw, from 3 to
        // 5, and a 0 elsewhere becomes the draw alone, at most 1 in size.
        for (float& element : matrix.m) {
            element = element * 4 + Number();
        }
        return matrix;
    }

private:
    std::mt19937 mEngine{1};
};

// These overloads copy the elements in memory order without transposing. That is what lets a test
// say which multiplication order a type follows.
glm::vec3 Glm(const vec3<float>& v) {
    return glm::make_vec3(v.Data());
}
glm::vec4 Glm(const vec4<float>& v) {
    return glm::make_vec4(v.Data());
}
glm::mat4 Glm(const mat4<float>& m) {
    return glm::make_mat4(m.Data());
}

TEST_F(MatrixTest, VectorOperationsAgreeWithGlm) {
    for (int round = 0; round < kRounds; ++round) {
        const vec3<float> a = Vector3(), b = Vector3();
        const vec4<float> p = Vector4(), q = Vector4();
        // Covers scalar-with-vector forms too. The components of a lie between -1 and 1, so 2 - a
        // lies between 1 and 3 and the division stays far from zero.
        EXPECT_THAT((a + b) * a - b / (2 - a), Agrees((Glm(a) + Glm(b)) * Glm(a) - Glm(b) / (2.0f - Glm(a))));
        EXPECT_THAT(Cross(a, b), Agrees(glm::cross(Glm(a), Glm(b))));
        // Exact equality is meant here: the swizzled form performs the same products and
        // differences per component, such as a.y * b.z - a.z * b.y for x, so no rounding
        // difference is tolerated.
        EXPECT_EQ(Cross(a, b), a.yzx() * b.zxy() - a.zxy() * b.yzx());
        // The four-component product ignores both w values and answers 0 in w.
        EXPECT_EQ(Cross(p, q), vec4<float>(Cross(p.xyz(), q.xyz()), 0));
        EXPECT_THAT(Normalize(p), Agrees(glm::normalize(Glm(p))));
        EXPECT_THAT(Lerp(a, b, 0.3f), Agrees(glm::mix(Glm(a), Glm(b), 0.3f)));
        // The bounds are vectors here, while GLM takes scalars: a component of -0.8 becomes -0.5
        // and one of 0.9 becomes 0.25.
        EXPECT_THAT(Clamp(p, vec4(-0.5f), vec4(0.25f)), Agrees(glm::clamp(Glm(p), -0.5f, 0.25f)));
        EXPECT_NEAR(Dot(p, q), glm::dot(Glm(p), Glm(q)), 1e-6);
    }
}

TEST_F(MatrixTest, ProductsAndInversesAgreeWithGlm) {
    for (int round = 0; round < kRounds; ++round) {
        const mat4<float> a = Matrix(), b = Matrix();
        const vec4<float> v = Vector4();
        // Multiply keeps GLM's order: applied to a column vector, b acts first and a second.
        EXPECT_THAT(Multiply(a, b), Agrees(Glm(a) * Glm(b)));
        EXPECT_THAT(a * v, Agrees(Glm(a) * Glm(v)));
        // A vector on the left is a row, so each result component is the dot product of v with one
        // column of a.
        EXPECT_THAT(v * a, Agrees(Glm(v) * Glm(a)));
        EXPECT_THAT(Inverse(a), Agrees(glm::inverse(Glm(a))));
        EXPECT_THAT(InverseTranspose(a), Agrees(glm::transpose(glm::inverse(Glm(a)))));
        // Widening happens before inverting on both sides, so the float rounding of the inputs is
        // shared and only double rounding remains. That is why 1e-13 is enough.
        EXPECT_THAT(Inverse(mat4<double>(a)), AgreesWithin(glm::inverse(glm::dmat4(Glm(a))), 1e-13));
        // The tolerance is absolute, and the determinant is large: a diagonal of about 4 gives
        // roughly 4 * 4 * 4 * 4 = 256, so 1e-3 is a few millionths of it.
        EXPECT_NEAR(Determinant(a), glm::determinant(Glm(a)), 1e-3);

        // Takes the upper left block column by column, the same part that glm::mat3 keeps of a
        // mat4.
        const mat3<float> a3(a.Column(0).xyz(), a.Column(1).xyz(), a.Column(2).xyz());
        EXPECT_THAT(Inverse(a3), Agrees(glm::inverse(glm::mat3(Glm(a)))));
        EXPECT_THAT(v.xyz() * a3, Agrees(Glm(v.xyz()) * glm::mat3(Glm(a))));

        // The 2x2 block stays invertible as well: its diagonal product is at least 3 * 3 = 9 and
        // the other product at most 1, which leaves a determinant of 8 or more.
        const mat2<float> a2(a.Column(0).xy(), a.Column(1).xy());
        EXPECT_THAT(Inverse(a2) * v.xy(), Agrees(glm::inverse(glm::mat2(Glm(a))) * glm::vec2(Glm(v))));
    }
}

TEST_F(MatrixTest, TransformBuildersAgreeWithGlm) {
    const glm::mat4 one(1);
    // Serves as three angles in radians, each within 3 of zero, and then as scale factors and
    // offsets.
    const vec3<float> v = Vector3() * 3;
    EXPECT_THAT(RotationX(v.x), Agrees(glm::rotate(one, v.x, {1, 0, 0})));
    EXPECT_THAT(RotationY(v.y), Agrees(glm::rotate(one, v.y, {0, 1, 0})));
    EXPECT_THAT(RotationZ(v.z), Agrees(glm::rotate(one, v.z, {0, 0, 1})));
    // The angles are stored as x, y, z, but GLM's function takes them in the order of its factors,
    // z first. The matrix is Z * Y * X, so a column vector is turned about x first.
    EXPECT_THAT(EulerRotation(v), Agrees(glm::eulerAngleZYX(v.z, v.y, v.x)));
    EXPECT_THAT(Scale(v), Agrees(glm::scale(one, Glm(v))));
    EXPECT_THAT(Translation({v, 0}), Agrees(glm::translate(one, Glm(v))));
    // The w of the offset is added to the identity's last element instead of replacing it: 0
    // leaves the usual 1, and 1 makes it 2.
    EXPECT_EQ(Translation({v, 1})[15], 2);
}

TEST_F(MatrixTest, DevMatrixAppliesRowVectorsToTheSameMemory) {
    const mat4<float> a = Matrix(), b = Matrix();
    const vec4<float> v = Vector4();

    ADevMatrix product = a;
    // The destination is also the left operand, so the product must not overwrite elements it has
    // yet to read.
    product.SetMultiply(product, b);
    // A row vector times a and then b gives the same sixteen floats as the column-vector product
    // of b and a, hence the reversed order.
    const glm::mat4 expected = Glm(b) * Glm(a);
    EXPECT_THAT(product, Agrees(expected));
    EXPECT_EQ(product, ADevMatrix(a) * b);
    // Member names count rows and columns from 1, so M43 lies at index (4 - 1) * 4 + (3 - 1) = 14.
    EXPECT_EQ(product.M43, product[14]);

    const glm::vec4 moved = expected * Glm(v);
    EXPECT_THAT(product.Transform(v), Agrees(moved));
    // The division applies to x, y and z only; w comes back undivided, so a caller can still see
    // what it was.
    EXPECT_THAT(product.TransformProjected(v), Agrees(glm::vec4(glm::vec3(moved) / moved.w, moved.w)));
    // A point counts as having w = 1 and so picks up the translation, but the result is not
    // divided by its w. A vector, in the next check, uses the upper left 3x3 block alone.
    EXPECT_THAT(product.TransformPoint(v.xyz()), Agrees(glm::vec3(expected * glm::vec4(Glm(v.xyz()), 1))));
    EXPECT_THAT(product.TransformVector(v.xyz()), Agrees(glm::mat3(expected) * Glm(v.xyz())));

    // Both steps work in place, again with source and destination being one matrix.
    product.SetInverse(product);
    product.SetTranspose(product);
    EXPECT_THAT(product, Agrees(glm::transpose(glm::inverse(expected))));
    // The clone belongs to the caller, so the unique_ptr deletes it even when the comparison
    // fails.
    const std::unique_ptr<ADevMatrix> clone(product.Clone());
    EXPECT_EQ(*clone, product);
}

TEST_F(MatrixTest, ViewsAndProjectionsAgreeWithGlm) {
    // The up vector is neither of unit length nor perpendicular to the view, so the builders have
    // to normalise and straighten it themselves.
    const vec3<float> eye = Vector3() * 10, target = Vector3(), up = Vector3() * 5;
    const glm::mat4 view = glm::lookAtLH(Glm(eye), Glm(target), Glm(up));
    EXPECT_THAT(ADevMatrix::LookAtMatrix(eye, target, up), Agrees(view));
    // This variant takes a direction instead of a target, of whatever length, and computes from
    // doubles. It must still arrive at the same view.
    EXPECT_THAT(
        ADevMatrix::ComputeViewMatrix(vec3<double>(eye), vec3<double>(target - eye), vec3<double>(up)),
        Agrees(view));

    EXPECT_THAT(ADevMatrix::ComputeFOVProjection(1.1f, 1.5f, 0.5f, 80, true),
                Agrees(glm::perspectiveLH_ZO(1.1f, 1.5f, 0.5f, 80.0f)));
    EXPECT_THAT(ADevMatrix::ComputeFOVProjection(1.1f, 1.5f, 0.5f, 80, false),
                Agrees(glm::perspectiveRH_ZO(1.1f, 1.5f, 0.5f, 80.0f)));
    // A width of 8 and a height of 6 are centred on the axis, which gives -4 to 4 and -3 to 3.
    EXPECT_THAT(ADevMatrix::ComputeOrthoProjection(8, 6, 2, 30, true),
                Agrees(glm::orthoLH_ZO(-4.0f, 4.0f, -3.0f, 3.0f, 2.0f, 30.0f)));

    // The centre lies at x = 1 and y = 1.25, so the off-centre terms of both projections are not
    // zero and a wrong sign would show.
    const SProjectionBounds offCentre{-1, 3, 0.5f, 2, 2, 30};
    EXPECT_THAT(ADevMatrix::ComputeOrthoProjection(offCentre, false),
                Agrees(glm::orthoRH_ZO(-1.0f, 3.0f, 0.5f, 2.0f, 2.0f, 30.0f)));
    EXPECT_THAT(ADevMatrix::ComputePerspectiveProjection(offCentre, false),
                Agrees(glm::frustumRH_ZO(-1.0f, 3.0f, 0.5f, 2.0f, 2.0f, 30.0f)));
}

TEST(DevMatrix, ProjectionBoundsRecoverTheVolume) {
    // Flattens the bounds into a vector so that Pointwise can compare them field by field with one
    // tolerance.
    const auto values = [](const SProjectionBounds& b) {
        return std::vector{b.left, b.right, b.bottom, b.top, b.nearDistance, b.farDistance};
    };
    const SProjectionBounds volume{-1, 3, 0.5f, 2, 2, 30};
    // ComputeProjectionBounds takes no arguments, so it has to tell from the matrix alone which
    // handedness it has and whether it is a perspective.
    for (const bool leftHanded : {true, false}) {
        for (const ADevMatrix& projection : {ADevMatrix::ComputeOrthoProjection(volume, leftHanded),
                                             ADevMatrix::ComputePerspectiveProjection(volume, leftHanded)}) {
            EXPECT_THAT(values(projection.ComputeProjectionBounds()),
                        testing::Pointwise(testing::FloatNear(1e-4f), values(volume)));
        }
    }
}

TEST(DevMatrix, ViewAlongTheUpVectorIsStillARotation) {
    // The eye looks straight down along -y while up is +y, so their cross product is zero and
    // gives no screen axis. The builder must choose one, or the determinant would be 0.
    const ADevMatrix view = ADevMatrix::LookAtMatrix({0, 5, 0}, {}, {0, 1, 0});
    EXPECT_FLOAT_EQ(view.Determinant(), 1);
    // The world origin lies 5 in front of the eye, and in front is +z, as the view is left-handed.
    EXPECT_EQ(view.TransformPoint(vec3<float>()), vec3<float>(0, 0, 5));

    // Along an up that leans mostly to +y the screen's x is that of the world crossed with the direction.
    const ADevMatrix leaning = ADevMatrix::LookAtMatrix({}, {0, 1, 0.3f}, {0, 2, 0.6f});
    // The world's x axis crossed with the direction (0, 1, 0.3) is (0, -0.3, 1). Normalised, that
    // is the vector which the view must turn into (1, 0, 0).
    const vec3<float> x = leaning.TransformVector(Normalize(vec3<float>(0, -0.3f, 1)));
    EXPECT_NEAR(x.x, 1, 1e-6);
    EXPECT_NEAR(std::hypot(x.y, x.z), 0, 1e-6);
}

TEST(DevMatrix, SharedIdentityOutlivesItsHolders) {
    AutoPtr<SharedMatrix> holder = SharedMatrix::Identity();
    const AutoPtr<SharedMatrix> clone = holder->Clone();
    holder = nullptr;
    // Changing the clone would show up in the shared identity if the two had the same storage.
    clone->M41 = 1;
    EXPECT_TRUE(SharedMatrix::Identity()->IsIdentity());
    EXPECT_FALSE(clone->IsIdentity());
    EXPECT_EQ(clone->RefCount(), 1);
}

TEST(Vector, DegenerateInputsFollowTheConventions) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    // A zero vector has no direction and stays zero, instead of turning into NaN through 0 / 0.
    EXPECT_EQ(Normalize(vec3<float>()), vec3<float>());
    // A singular matrix is not reported: its inverse simply has elements that are not finite,
    // which a caller can test.
    EXPECT_FALSE(std::isfinite(Inverse(Identity() * 0)[0]));
    EXPECT_EQ(Sign(-0.0f), 0);
    EXPECT_EQ(Sign(kNaN), 0);
    // Comparisons with NaN are false, so the order of the comparisons inside Clamp decides what
    // comes out. The convention is the lower bound.
    EXPECT_EQ(Clamp(kNaN, 2, 3), 2);

    // NaN differs even from itself, so the second component alone tells the component-wise results
    // apart.
    const vec4<float> v(1, kNaN, 3, 4);
    EXPECT_EQ(Equal(v, v), vec4<bool>(true, false, true, true));
    EXPECT_FALSE(All(Equal(v, v)));
    EXPECT_TRUE(Any(NotEqual(v, v)));

    // A new matrix is the identity. With M44 at 0 the point's w becomes 1 * 0 = 0, and x, y and z
    // then come back undivided instead of infinite.
    ADevMatrix dropsW;
    dropsW.M44 = 0;
    EXPECT_EQ(dropsW.TransformProjected(vec4<double>(1, 2, 3, 1)), vec4<double>(1, 2, 3, 0));
}

TEST(Vector, AlmostEqualCountsEightSteps) {
    // From 1 up to 2, neighbouring floats are exactly one epsilon apart, so 1 + 8 * kStep is eight
    // steps away.
    constexpr float kStep = std::numeric_limits<float>::epsilon();
    constexpr float kTiny = std::numeric_limits<float>::denorm_min();
    EXPECT_TRUE(AlmostEqual(0.0f, -0.0f));
    EXPECT_TRUE(AlmostEqual(1, 1 + 8 * kStep));
    EXPECT_FALSE(AlmostEqual(1, 1 + 9 * kStep));
    // The count runs through zero: four steps up to it and four beyond make 8, while the next
    // line's 4 + 5 make 9.
    EXPECT_TRUE(AlmostEqual(-4 * kTiny, 4 * kTiny));
    EXPECT_FALSE(AlmostEqual(-4 * kTiny, 5 * kTiny));
    EXPECT_FALSE(AlmostEqual(2, -2)); // Exactly 2^31 steps apart, whose absolute value overflows.
}

} // namespace
} // namespace Vyr::Objects
