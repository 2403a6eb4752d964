/*
 * Times inverting the product of two 4x4 transforms, with our matrix functions and with GLM. Both
 * sides go through one template that builds the same inputs and converts them to the side's own
 * matrix type before the clock starts, so only the multiplication and the inversion are measured.
 */
#include "Row.h"
#include "vyr/objects/math/Matrix.h"

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <vector>

namespace Vyr::Bench {
namespace {

/// Inverts the product of each of a thousand transforms with its neighbour.
template <class Convert, class InvertProduct>
void InvertProducts(benchmark::State& state, Convert convert, InvertProduct invertProduct) {
    constexpr int kCount = 1000;
    std::vector<decltype(convert(Identity()))> matrices;
    // One matrix more than kCount is made, because round i also reads matrices[i + 1]: the last
    // round, 999, needs element 1000.
    for (float i = 0; i <= kCount; ++i) {
        matrices.push_back(convert(Multiply(Translation({i, 1, 2, 0}), EulerRotation({i, 2 * i, 3 * i}))));
    }
    auto results = matrices;
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) {
            results[i] = invertProduct(matrices[i], matrices[i + 1]);
        }
        benchmark::DoNotOptimize(results.data());
        // Makes the compiler treat the results as read, so it cannot drop the writes of a round
        // that the next one overwrites.
        benchmark::ClobberMemory();
    }
}

void OurMatrices(benchmark::State& state) {
    InvertProducts(
        state, [](const mat4<float>& m) { return m; },
        [](const mat4<float>& a, const mat4<float>& b) { return Inverse(Multiply(a, b)); });
}

void GlmMatrices(benchmark::State& state) {
    InvertProducts(
        state, [](const mat4<float>& m) { return glm::make_mat4(m.Data()); },
        [](const glm::mat4& a, const glm::mat4& b) { return glm::inverse(a * b); });
}

const Row kMatrix("foundation.matrix", 1.1, OurMatrices, GlmMatrices);

} // namespace
} // namespace Vyr::Bench
