#include "lights/IESFiles.h"
#include "support/RunThreads.h"
#include "support/ScratchFolder.h"
#include "support/SystemFixture.h"
#include "vyr/lights/LightingMode.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/IESCache.h"

#include <gmock/gmock.h>

namespace Vyr::Test {
namespace {

using namespace Objects;
using namespace Devices;

class IESCacheThreads : public DeviceTest {};

// Threads that ask for one file at once all get the profile that was cached; those that lost the race say so.
// Several files, so that some race is lost even where the threads tend to come one after another.
TEST_F(IESCacheThreads, ShareAFile) {
    ScratchFolder folder;
    IESFile file;
    file.horizontal = Angles(0, 90, 10);
    constexpr int kFiles = 6;
    for (int round = 0; round < kFiles; ++round) {
        const KString name = folder.Write("lamp" + std::to_string(round) + ".ies", file.Text());
        constexpr int kThreads = 4;
        AutoPtr<IESLightingMode> modes[kThreads];
        RunThreads(kThreads, [&](int thread) {
            EXPECT_TRUE(mDevice->Caches().IESLightingModes().Acquire(name, modes[thread]));
        });
        ASSERT_NE(modes[0], nullptr);
        for (const auto& mode : modes) {
            EXPECT_EQ(mode.Get(), modes[0].Get()) << "file " << round;
        }
    }
    EXPECT_EQ(mDevice->Caches().IESLightingModes().Count(), kFiles);
    EXPECT_THAT(Messages(),
                testing::Each(std::string("Attempting to load same texture twice on different threads.")));
}

} // namespace
} // namespace Vyr::Test
