#include "lights/IESFiles.h"
#include "support/RunThreads.h"
#include "support/ScratchFolder.h"
#include "support/SystemFixture.h"
#include "vyr/lights/LightingMode.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/IESCache.h"
#include "vyr/textures/Texture.h"
#include "vyr/textures/TextureInstance.h"

#include <gmock/gmock.h>

#include <atomic>

namespace Vyr::Test {
namespace {

using namespace Objects;
using namespace Devices;

class IESCacheThreads : public DeviceTest {};

constexpr int kThreads = 4;

// Threads that ask for one file at once all get the profile that was cached; those that lost the race say so.
// Several files, so that some race is lost even where the threads tend to come one after another.
TEST_F(IESCacheThreads, ShareAFile) {
    ScratchFolder folder;
    IESFile file;
    file.horizontal = Angles(0, 90, 10);
    constexpr int kFiles = 6;
    for (int round = 0; round < kFiles; ++round) {
        const KString name = folder.Write("lamp" + std::to_string(round) + ".ies", file.Text());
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

// Threads that ask at once for the atlases of different sets each get one that holds the set it asked for.
TEST_F(IESCacheThreads, EachGetsTheAtlasOfItsOwnSet) {
    ScratchFolder folder;
    IESCache& cache = mDevice->Caches().IESLightingModes();
    const auto profile = [&](int step) {
        IESFile file;
        file.vertical = file.horizontal = Angles(0, 90, step);
        AutoPtr<IESLightingMode> mode;
        EXPECT_TRUE(cache.Acquire(folder.Write("p" + std::to_string(step) + ".ies", file.Text()), mode));
        return mode;
    };
    const AutoPtr<IESLightingMode> coarse = profile(30), fine = profile(5);
    const IESModeSet sets[] = {{coarse}, {coarse, fine}};
    const auto side = [](const TextureInstance* atlas) {
        auto* texture = atlas ? InterfaceCast<ASimpleTexture>(atlas->TheTexture()) : nullptr;
        return texture ? texture->Width() : 0;
    };
    int sides[2] = {};
    for (const int which : {0, 1}) {
        AutoPtr<TextureInstance> atlas;
        ASSERT_TRUE(cache.Acquire(sets[which], atlas));
        sides[which] = side(atlas);
    }
    ASSERT_LT(sides[0], sides[1]);

    std::atomic<int> wrong = 0;
    RunThreads(kThreads, [&](int thread) {
        for (int round = 0; round < 100; ++round) {
            const int which = (thread + round) % 2;
            AutoPtr<TextureInstance> atlas;
            wrong += !cache.Acquire(sets[which], atlas) || side(atlas) != sides[which];
        }
    });
    EXPECT_EQ(wrong, 0);
}

} // namespace
} // namespace Vyr::Test
