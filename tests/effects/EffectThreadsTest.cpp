#include "effects/SwitchedEffect.h"
#include "support/RunThreads.h"
#include "vyr/buffers/VertexFormat.h"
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

// Each thread draws through a clone of the effect, with a table of its own.
TEST_F(EffectThreadsTest, AVariantIsCompiledOnceForAllPerThreadDevices) {
    const AutoPtr<IRenderEffect> effect = new SwitchedEffect(*mDevice);
    const AutoPtr<EffectInstance> instance = effect->NewInstance();
    std::barrier ready(kThreadCount);
    std::atomic<std::size_t> compilations = 0;
    RunThreads(kThreadCount, [&](int) {
        AVirtualDevice* device = mDevice->Caches().DeviceContexts().Acquire();
        IRenderEffect* clone = instance->Effect(*device);
        ready.arrive_and_wait();
        EXPECT_EQ(clone->RequiredVertexFormat(instance, nullptr).FieldCount(), 1);
        compilations += Vyr::Test::TakeCalls(device, "NewFX").size();
    });
    EXPECT_EQ(compilations, 1u);
}

// The fixture finds the leak if the effects stay active.
TEST_F(EffectThreadsTest, TheTearDownTerminatesWhatIsActiveOnAPerThreadDevice) {
    const std::string text = EffectWith("");
    RunThreads(2, [&](int) {
        AVirtualDevice* device = mDevice->Caches().DeviceContexts().Acquire();
        IRenderEffect* effect =
            Effects().Acquire(text.data(), static_cast<int>(text.size()), nullptr, nullptr, 0, device);
        RunDraw(*AutoPtr<ADrawContext>(new ADrawContext(device)),
                *AutoPtr<EffectInstance>(effect->NewInstance()));
        EXPECT_EQ(device->ActiveEffect(), effect);
    });
}

TEST_F(EffectThreadsTest, AChangedValueReachesEveryThreadThatDrawsTheInstance) {
    const AutoPtr<IRenderEffect> specialized = new SwitchedEffect(*mDevice);
    const AutoPtr<EffectInstance> instances[] = {specialized->NewInstance(), InstanceWith("float opacity;")};
    int opacity = 0;
    std::barrier betweenFrames(kThreadCount, [&]() noexcept {
        const auto value = static_cast<float>(++opacity);
        instances[0]->Values().AsFloat(1, value);
        instances[1]->Values().AsFloat(0, value);
    });

    RunThreads(kThreadCount, [&](int) {
        const AutoPtr<ADrawContext> context = new ADrawContext(mDevice->Caches().DeviceContexts().Acquire());
        context->MultiThread(true);
        for (int frame = 1; frame <= 10; ++frame) {
            betweenFrames.arrive_and_wait();
            for (const EffectInstance* instance : instances) {
                EXPECT_THAT(TextsOf(RunDraw(*context, *instance)),
                            ElementsAre("ActivateFloat(opacity, " + std::to_string(frame) + ")"));
                EXPECT_THAT(RunDraw(*context, *instance), testing::IsEmpty());
            }
        }
    });
}

// The values that an instance takes from another are new to each device's effect that drew the old ones,
// though they may have come to the revision that the old ones had there, and the draw on the instance's own
// device left them clean.
TEST_F(EffectThreadsTest, AnInstanceThatTakesAnothersContentsIsNewOnEveryDevice) {
    const AutoPtr<EffectInstance> instance = InstanceWith("float opacity = 0.5;  float item : LineWeight;");
    const AutoPtr<EffectInstance> other = instance->Effect()->NewInstance();
    other->Values().AsFloat(0, 0.25f);
    // The instance's values come to the revision that those that it takes will have.
    const AutoPtr<EffectInstance> probe = instance->Effect()->NewInstance();
    *probe = *other;
    for (int i = 0; instance->Values().Revision() < probe->Values().Revision(); ++i) {
        instance->Values().AsFloat(0, i % 2 == 0 ? 0.75f : 1.0f);
    }
    ASSERT_EQ(instance->Values().Revision(), probe->Values().Revision());
    // The fixture's draws go to the instance's own device, and those through `context` to another: the one of
    // the thread that makes them.
    RunThreads(1, [&](int) {
        const AutoPtr<ADrawContext> context = new ADrawContext(mDevice->Caches().DeviceContexts().Acquire());
        EXPECT_THAT(RunDraw(*context, *instance), testing::SizeIs(2));

        *instance = *other;
        Draw(*instance);
        EXPECT_THAT(TextsOf(RunDraw(*context, *instance)),
                    ElementsAre("ActivateFloat(item, 1)", "ActivateFloat(opacity, 0.25)"));
        EXPECT_THAT(TextsOf(RunDraw(*context, *instance)), ElementsAre("ActivateFloat(item, 1)"));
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
