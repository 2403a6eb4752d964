#include "effects/SwitchedEffect.h"
#include "support/RunThreads.h"
#include "vyr/system/caches/DeviceContextCache.h"
#include "vyr/system/caches/EffectInstanceCache.h"

#include <barrier>

namespace Vyr::Devices {
namespace {

using testing::ElementsAre;
using Vyr::Test::RunThreads;

constexpr int kThreadCount = 8;

class EffectThreadsTest : public EffectTest {
protected:
    EffectThreadsTest() : EffectTest({.nextGeneration = true}) {}
};

TEST_F(EffectThreadsTest, EachKeyIsCompiledOnceAndComesWithItsIndices) {
    const AutoPtr<SwitchedEffect> effect = new SwitchedEffect(*mDevice);
    RunThreads(kThreadCount, [&](int thread) {
        for (int i = 0; i < 4; ++i) {
            const int key = (thread / 4 + i) % 4;
            const SpecializedEffect* variant = effect->Table().GetSpecializedEffect(key, 0, nullptr);
            EXPECT_EQ(variant->ParameterIndices()[0], std::popcount(static_cast<unsigned>(key)));
        }
    });
    EXPECT_THAT(
        Vyr::Test::TakeCalls(mDevice, "NewFX"),
        testing::UnorderedElementsAre("NewFXEffect(buffer)", "NewFXEffect(buffer, TINTED)",
                                      "NewFXEffect(buffer, COUNT)", "NewFXEffect(buffer, TINTED, COUNT)"));
}

TEST_F(EffectThreadsTest, AChangedValueReachesEveryThreadThatDrawsTheInstance) {
    const AutoPtr<IRenderEffect> effect = new SwitchedEffect(*mDevice);
    const AutoPtr<EffectInstance> instance = effect->NewInstance();
    int opacity = 0;
    std::barrier betweenFrames(kThreadCount, [&]() noexcept { instance->Values().AsFloat(1, ++opacity); });

    RunThreads(kThreadCount, [&](int) {
        const AutoPtr<ADrawContext> context = new ADrawContext(mDevice->Caches().DeviceContexts().Acquire());
        context->MultiThread(true);
        for (int frame = 1; frame <= 10; ++frame) {
            betweenFrames.arrive_and_wait();
            EXPECT_THAT(TextsOf(RunDraw(*context, *instance)),
                        ElementsAre("ActivateFloat(opacity, " + std::to_string(frame) + ")"));
            EXPECT_THAT(RunDraw(*context, *instance), testing::IsEmpty());
        }
        context->VirtualDevice().ActiveEffect()->Terminate();
    });
}

TEST_F(EffectThreadsTest, RacingRequestsShareOneEffectAndOneInstance) {
    const std::string text = EffectWith("float value;");
    IRenderEffect* effects[kThreadCount] = {};
    AutoPtr<EffectInstance> instances[kThreadCount];
    RunThreads(kThreadCount, [&](int thread) {
        effects[thread] = &Compile(text);
        for (int i = 0; i < 20; ++i) {
            instances[thread].Reset();
            instances[thread] = mDevice->Caches().EffectInsts().Acquire(
                AutoPtr<EffectInstance>(effects[thread]->NewInstance()));
        }
    });
    EXPECT_THAT(effects, testing::Each(effects[0]));
    EXPECT_EQ(AFXEffect::NetObjectCount(), 1);
    EXPECT_EQ(instances[0]->RefCount(), kThreadCount);
}

} // namespace
} // namespace Vyr::Devices
