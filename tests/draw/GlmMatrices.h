/*
 * Converts GLM matrices to the library's own and compares results with them, so that tests can
 * compute expected values with GLM, independently of the code under test.
 */
#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/AutoPtr.h"
#include "vyr/objects/math/DevMatrix.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gmock/gmock.h>

// GLM keeps a matrix in the same memory as the library does, so these copy without transposing.
namespace Vyr::Test {

inline mat4<double> FromGlm(const glm::dmat4& matrix) {
    return mat4<double>(glm::value_ptr(matrix));
}

inline Objects::AutoPtr<Objects::SharedMatrix> Shared(const glm::dmat4& matrix) {
    return new Objects::SharedMatrix(FromGlm(matrix));
}

/// The tolerance is relative to the largest element.
inline testing::AssertionResult SameMatrix(const Objects::ADevMatrix& actual, const glm::dmat4& expected,
                                           double tolerance = 1e-4) {
    const std::span<const double> wanted(glm::value_ptr(expected), 16);
    // The projection only decides which element is largest; max returns the element with its sign,
    // hence the outer abs.
    const double scale = std::abs(std::ranges::max(wanted, {}, [](double x) { return std::abs(x); }));
    for (int i = 0; i < 16; ++i) {
        // Negating the comparison makes a NaN fail. With a largest element of 5, the default
        // tolerance allows 0.0005; if all are zero, only zeros pass.
        if (!(std::abs(actual[i] - wanted[i]) <= tolerance * scale)) {
            return testing::AssertionFailure()
                   << "element " << i << " is " << actual[i] << ", not " << wanted[i];
        }
    }
    return testing::AssertionSuccess();
}

MATCHER_P(IsVector, expected,
          "is near " + testing::PrintToString(std::array{expected.x, expected.y, expected.z})) {
    *result_listener << "(" << arg.x << ", " << arg.y << ", " << arg.z << ")";
    return glm::distance(glm::dvec3(arg.x, arg.y, arg.z), glm::dvec3(expected.x, expected.y, expected.z)) <
           1e-3;
}

} // namespace Vyr::Test
