/*
 * These tests run the state caches and a shared override from several threads at once. Workers
 * request equal values in parallel and store the pointers they receive, and after all threads have
 * joined, the rows are compared to show that each value has a single instance. Meanwhile frames
 * end, new states are entered or names are looked up, so that reading and changing a cache
 * overlap.
 */
#include "support/RunThreads.h"
#include "support/SystemFixture.h"
#include "vyr/states/OverrideDeviceState.h"
#include "vyr/states/StateCaches.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"

namespace Vyr::Test {
namespace {

using namespace Devices;

using StateCachesThreads = DeviceTest;

TEST_F(StateCachesThreads, EightThreadsGetOneInstancePerValueWhileFramesEnd) {
    constexpr int kThreads = 8;
    constexpr int kValues = 40;
    using Instances = std::array<std::pair<IDeviceState*, ASamplerState*>, kValues>;
    // Each thread writes only to its own row, so the table needs no lock.
    std::array<Instances, kThreads> acquired{};
    // Counts the workers still busy; the extra thread keeps ending frames until it reaches zero.
    std::atomic<int> running = kThreads;

    RunThreads(kThreads + 1, [&](int thread) {
        if (thread == kThreads) {
            while (running > 0) {
                RunFrames(1);
            }
            return;
        }
        for (int i = 0; i < kValues; ++i) {
            // Thread 0 starts at 0, thread 1 at 5 and thread 7 at 35, and all wrap at 40, so every
            // worker visits each value once but in a shifted order.
            const int value = (i + thread * 5) % kValues;
            ADepthStencilState state(mDevice);
            ASamplerState sampler;
            state.ReferenceStencil(value);
            sampler.MaxAnisotropy(value);
            acquired[thread][value] = {AcquireRenderState(mDevice, &state),
                                       AcquireSamplerState(mDevice, &sampler)};
        }
        --running;
    });

    EXPECT_THAT(acquired, testing::Each(acquired[0]));
    for (int value = 0; value < kValues; ++value) {
        EXPECT_EQ(static_cast<ADepthStencilState*>(acquired[0][value].first)->ReferenceStencil(), value);
        EXPECT_EQ(acquired[0][value].second->MaxAnisotropy(), value);
    }
}

// Threads that ask for the same samplers at once share them, and a state is found by name while others
// enter new ones.
TEST_F(StateCachesThreads, EightThreadsShareSamplersAndFindNamesWhileOthersEnterStates) {
    constexpr int kThreads = 8;
    constexpr int kValues = 300;
    SamplerStateCache& samplers = mDevice->Caches().SamplerStates();
    RenderStateCache& states = mDevice->Caches().RenderStates();
    UString* const name = VYR_NAME(L"WireCullBack");
    IDeviceState* const named = states.Acquire(name);
    const int before = samplers.Count();
    std::array<std::array<ASamplerState*, kValues>, kThreads> acquired{};
    std::atomic<int> misnamed = 0;

    RunThreads(kThreads, [&](int thread) {
        for (int value = 0; value < kValues; ++value) {
            // All threads ask for the same 300 filters in the same order, which makes them compete
            // for each new entry.
            acquired[thread][value] =
                samplers.Acquire(static_cast<ETextureFilter>(1000 + value), ETextureAddress::Wrap);
            ADepthStencilState state(mDevice);
            // Distinct across threads: thread 0 uses 1000 to 1299, thread 1 uses 1300 to 1599, so
            // the render state cache keeps growing during the lookups.
            state.ReferenceStencil(1000 + thread * kValues + value);
            AcquireRenderState(mDevice, &state);
            misnamed += states.Acquire(name) == named ? 0 : 1;
        }
    });

    EXPECT_THAT(acquired, testing::Each(acquired[0]));
    // 2400 requests may add only 300 entries.
    EXPECT_EQ(samplers.Count(), before + kValues);
    EXPECT_EQ(misnamed, 0);
}

TEST_F(StateCachesThreads, ASharedOverrideGivesEachDeviceTheMergeOfItsOwnState) {
    const AutoPtr noCull = new ARasterizerState;
    // Only the cull mode is overridden, so the fill mode comes from the bound state: WireCullBack
    // becomes WireNoCull and FillCullFront becomes FillNoCull.
    noCull->CullMode(ECull::None, true);
    OverrideDeviceState overrides;
    overrides.RasterizerState(noCull);
    AVirtualDevice* const devices[] = {mDevice, CreateDevice(DeviceNames::Null())};
    UString* const bases[] = {VYR_NAME(L"WireCullBack"), VYR_NAME(L"FillCullFront")};
    UString* const merges[] = {VYR_NAME(L"WireNoCull"), VYR_NAME(L"FillNoCull")};

    RunThreads(2, [&](int thread) {
        AVirtualDevice& device = *devices[thread];
        device.SetRasterizerState(static_cast<ARasterizerState*>(AcquireRenderState(&device, bases[thread])));
        for (int i = 0; i < 500; ++i) {
            // Resolve binds the merged state and Restore brings back the earlier one, so the calls
            // must come in pairs; a merge mixed up between the devices would show in the name.
            overrides.Resolve(device);
            ASSERT_EQ(device.RasterizerState()->Name(), merges[thread]);
            overrides.Restore(device);
        }
        EXPECT_EQ(device.RasterizerState()->Name(), bases[thread]);
    });
}

} // namespace
} // namespace Vyr::Test
