#include "materials/DistanceFieldShapes.h"
#include "support/RunThreads.h"

#include <gmock/gmock.h>

namespace Vyr::Test {
namespace {

using namespace Devices::MSDF;

// Rows of a field may be evaluated on many threads over one finished shape, and give what one thread gives.
TEST(DistanceFieldThreads, RowsInParallelMatchOneThread) {
    constexpr int kSize = 96;
    const Shape shape = TileShape({RegularPolygon(7, 1), Reversed(RegularPolygon(4, 0.3f))});
    const auto texel = [](int i, int j) {
        return vec2<float>(-1.5f + 3.0f * i / kSize, -1.5f + 3.0f * j / kSize);
    };
    std::vector<float> serial(kSize * kSize * 3), parallel(kSize * kSize * 3);
    for (int j = 0; j < kSize; ++j) {
        for (int i = 0; i < kSize; ++i) {
            EvaluateMultiDistance(shape, *reinterpret_cast<float(*)[3]>(&serial[(j * kSize + i) * 3]),
                                  texel(i, j));
        }
    }
    // Plain threads rather than oneTBB's, whose uninstrumented pool the thread sanitizer misreads.
    constexpr int kThreads = 6;
    RunThreads(kThreads, [&](int thread) {
        for (int j = thread; j < kSize; j += kThreads) {
            for (int i = 0; i < kSize; ++i) {
                EvaluateMultiDistance(shape, *reinterpret_cast<float(*)[3]>(&parallel[(j * kSize + i) * 3]),
                                      texel(i, j));
            }
        }
    });
    EXPECT_EQ(parallel, serial);
}

} // namespace
} // namespace Vyr::Test
