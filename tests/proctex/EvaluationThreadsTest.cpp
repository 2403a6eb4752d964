#include "proctex/Functions.h"
#include "support/RunThreads.h"
#include "vyr/proctex/functions/CellularTexture.h"
#include "vyr/proctex/functions/SmokeTexture.h"
#include "vyr/proctex/functions/WaveTexture.h"

#include <array>

namespace Vyr::Devices {
namespace {

using Test::Make, Test::RunThreads;

// In a process of its own, the threads also race to be the first to need the noise tables.
TEST(TextureFunction, ThreadsThatShareASubTextureGetTheSameColours) {
    const auto shared = Make<WaveTexture>();
    std::array<vec4<float>, 8> sums;
    RunThreads(sums.size(), [&](int thread) {
        const auto smoke = Make<SmokeTexture>([&](auto& t) { t.Color1(shared); });
        const auto cells = Make<CellularTexture>([&](auto& t) { t.CellTexture(smoke); });
        for (float x = 0; x < 10; x += 0.1f) {
            sums[thread] += cells->Evaluate({x, 0.3f, 0.7f});
        }
    });
    EXPECT_THAT(sums, testing::Each(sums[0]));
    EXPECT_EQ(shared->RefCount(), 1);
}

} // namespace
} // namespace Vyr::Devices
