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
TEST_F(IESCacheThreads, ShareAFile) {
    ScratchFolder folder;
    IESFile file;
    file.horizontal = Angles(0, 90, 10);
    const KString name = folder.Write("lamp.ies", file.Text());
    constexpr int kThreads = 4;
    AutoPtr<IESLightingMode> modes[kThreads];
    RunThreads(kThreads, [&](int thread) {
        EXPECT_TRUE(mDevice->Caches().IESLightingModes().Acquire(name, modes[thread]));
    });
    for (const auto& mode : modes) {
        EXPECT_EQ(mode.Get(), modes[0].Get());
    }
    EXPECT_EQ(mDevice->Caches().IESLightingModes().Count(), 1);
    EXPECT_THAT(Messages(),
                testing::Each(std::string("Attempting to load same texture twice on different threads.")));
}

} // namespace
} // namespace Vyr::Test
