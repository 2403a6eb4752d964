/*
 * Runs the texture library's shared operations from several threads at once and checks the state
 * left behind. Each test starts its threads through RunThreads and repeats the contest over many
 * rounds, since a single round may miss a bad interleaving. Checks on the combined result come
 * after RunThreads, while values shared between threads are gathered in atomics or in one array
 * slot per thread.
 */
#include "support/RunThreads.h"
#include "textures/HostRasters.h"
#include "textures/TextureFixture.h"
#include "vyr/textures/images/EXRHandler.h"

#include <ImfThreading.h>

namespace Vyr::Test {
namespace {

using namespace Devices;

constexpr int kThreads = 6;
constexpr EFormat kRGBA = EFORMAT_R8G8B8A8_UNORM;

using TexturesThreads = TextureFixture;

TEST_F(TexturesThreads, OneNameGivesOneTexture) {
    for (int round = 0; round < 20; ++round) {
        std::array<AutoPtr<ASimpleTexture>, kThreads> textures;
        RunThreads(kThreads, [&](int i) {
            Textures().Acquire(L"shared", {.format = kRGBA}, nullptr, EResizeMethod::Default, textures[i]);
        });
        EXPECT_THAT(textures, testing::Each(textures[0].Get()));
        EXPECT_EQ(Textures().Count(), 1);
    }
    // Each also accepts an empty list, so rounds in which no threads collide pass, but any other
    // message fails.
    EXPECT_THAT(Messages(), testing::Each("Attempting to load same texture twice on different threads."));
}

TEST_F(TexturesThreads, NoTargetIsHandedToTwoCallers) {
    RunThreads(kThreads, [&](int) {
        for (int round = 0; round < 100; ++round) {
            // The address of this local is unique among running threads, so a second holder of the
            // target would show up as a foreign client after the yield.
            int mark = 0;
            ATarget* target = PageableTarget(kRGBA);
            EXPECT_EQ(target->Client(), nullptr);
            target->Client(&mark);
            std::this_thread::yield();
            EXPECT_EQ(target->Client(), &mark);
            // Must precede the release, because the next taker expects a null client.
            target->Client(nullptr);
            target->ReleaseToCache();
        }
    });
    // A thread holds one target at a time, so 600 acquisitions need at most six targets.
    EXPECT_LE(Targets().Count(), kThreads);
}

TEST_F(TexturesThreads, APagedRasterIsRestoredOnce) {
    const AutoPtr<ASimpleTexture> texture = NewTexture({.format = kRGBA});
    for (IBaseRaster* raster : std::array<IBaseRaster*, 2>{texture, PageableTarget(kRGBA)}) {
        for (int round = 0; round < 10; ++round) {
            RunThreads(kThreads, [&](int) { Squeeze(raster); });
            // Drops the calls recorded so far, so that the count below covers the restore alone.
            Diag(mDevice).TakeCalls();
            RunThreads(kThreads, [&](int) { EXPECT_TRUE(raster->DeviceObject(true, false, false)); });
            EXPECT_EQ(TakeCalls(mDevice, "WriteSubTexture").size(), 1u);
        }
    }
}

TEST_F(TexturesThreads, ATextureIsLentFromManyThreadsAtOnce) {
    const AutoPtr<ASimpleTexture> texture = NewTexture({.format = kRGBA});
    std::atomic<int> strays = 0;
    RunThreads(kThreads, [&](int) {
        for (int round = 0; round < 5000; ++round) {
            const int depth = 1 + round % 4; // So that the queue grows and moves.
            for (int push = 0; push < depth; ++push) {
                texture->PushDevice(mDevice);
            }
            for (int pop = 0; pop < depth; ++pop) {
                // A thread may pop what another pushed; as all push the same device, any other
                // value is a stray.
                strays += texture->PopDevice() != mDevice;
            }
        }
    });
    EXPECT_EQ(strays, 0);
    EXPECT_EQ(texture->VirtualDevice(), mDevice);
}

// Whatever order the threads set it in, the count that the library keeps is the one that OpenEXR has.
TEST_F(TexturesThreads, OpenEXRHasTheThreadCountLastSet) {
    for (int round = 0; round < 30; ++round) {
        RunThreads(kThreads, [&](int i) { EXRHandler::maxThreads(1 + i); });
        // Stays within the 1 to 6 the threads use, so it may equal the count already set; round 7
        // gives 2.
        const int guess = 1 + round % kThreads;
        EXRHandler::maxThreads(guess);
        EXPECT_EQ(Imf::globalThreadCount(), guess) << round;
    }
    EXRHandler::maxThreads(2);
}

// Whoever waits while another thread pages the texture finds it paged, which is what it asked for.
TEST_F(TexturesThreads, EveryThreadThatPagesATextureAtOnceSucceeds) {
    const AutoPtr<HostTexture> texture = new HostTexture(mDevice);
    texture->mContents = std::string(1 << 16, 't');
    for (int round = 0; round < 10; ++round) {
        // Brings the contents back, so that every round has something to page out.
        ASSERT_TRUE(texture->DeviceObject(true, false, false));
        std::atomic<int> paged = 0;
        RunThreads(kThreads, [&](int) { paged += texture->PageToDisk() ? 1 : 0; });
        EXPECT_EQ(paged, kThreads);
    }
}

} // namespace
} // namespace Vyr::Test
