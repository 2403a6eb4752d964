// Two devices on two threads ask their effect caches for the effects of materials on one shared surface.

#include "fragments/SelectorTurns.h"
#include "fragments/compiler/PathSupport.h"
#include "support/RunThreads.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/fragments/EffectEx.h"
#include "vyr/fragments/FragmentEffect.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/MaterialInstance.h"
#include "vyr/fragments/ShaderStageSet.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/Threads.h"
#include "vyr/system/caches/CacheManager.h"

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace Vyr::Test {
namespace {

using namespace Devices;

using MaterialRoadThreads = SystemTest;

/// A material of its own on a device of its own, lit by lights of its own.
struct Side {
    Side(AVirtualDevice* on, AFragment* surface) : device(on), effect(new AFragmentEffect(*on)) {
        effect->Initialize(surface);
        instance = effect->NewInstance();
        scheme->AddInstance(AutoPtr(new LightInstance(ELightType::Directional, false)));
        scheme->AddInstance(AutoPtr(new LightInstance(ELightType::Point, false)));
        scheme->UpdateActivateCompositeKey(device->SceneStamp());
    }

    /// The texts of the plain and the instanced variant.
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const bool instanced : {false, true}) {
            instance->InstancedFlag(instanced);
            const IRenderEffect* compiled = device->Caches().Effects().Acquire(
                effect->Material(), dynamic_cast<const AFragmentEffectInstance&>(*instance), scheme, nullptr);
            const EffectBufferHashKey* source = compiled ? &compiled->GetBufferHashKey() : nullptr;
            texts.push_back(source ? Renumbered(std::string(static_cast<const char*>(source->Buffer()),
                                                            static_cast<std::size_t>(source->Size())))
                                   : std::string());
        }
        return texts;
    }

    AVirtualDevice* device;
    AutoPtr<AFragmentEffect> effect;
    AutoPtr<EffectInstance> instance;
    AutoPtr<GraphicScheme> scheme = new GraphicScheme;
};

TEST_F(MaterialRoadThreads, TwoDevicesAcquireMaterialsOnOneSurfaceAtOnce) {
    const AutoPtr<AFragment> surface = ObjModel::Factory().CreateAs<AFragment>(N("blinnSurface"));
    const auto device = [](const char* className) { return CreateDiagDevice({.className = N(className)}); };
    std::array<Side, 2> alone{Side(device("VirtualDeviceDx11"), surface),
                              Side(device("VirtualDeviceGLCore"), surface)};
    const std::array<std::vector<std::string>, 2> expected{alone[0].Texts(), alone[1].Texts()};
    ASSERT_FALSE(expected[0][0].empty());
    ASSERT_FALSE(expected[1][1].empty());

    std::array<Side, 2> sides{Side(device("VirtualDeviceDx11"), surface),
                              Side(device("VirtualDeviceGLCore"), surface)};
    std::array<std::vector<std::string>, 2> texts;
    RunThreads(2, [&](int side) { texts[side] = sides[side].Texts(); });
    EXPECT_EQ(texts[0], expected[0]);
    EXPECT_EQ(texts[1], expected[1]);
}

/// Instances of one effect whose keys are made under different entries of the instances' lock pool, which is
/// made like this one.
std::array<AutoPtr<EffectInstance>, 2> InstancesUnderTwoLocks(AFragmentEffect& effect) {
    const Threads::MutexPool<Threads::SpinMutex> pool(3.468721f);
    std::array<AutoPtr<EffectInstance>, 2> pair{effect.NewInstance(), nullptr};
    std::vector<AutoPtr<EffectInstance>> others;
    while (!pair[1]) {
        AutoPtr<EffectInstance> other = effect.NewInstance();
        if (&pool.MutexFor(other.Get()) != &pool.MutexFor(pair[0].Get())) {
            pair[1] = other;
        }
        others.push_back(other);
    }
    return pair;
}

const AFragmentEffectInstance& Keyed(const AutoPtr<EffectInstance>& instance) {
    return dynamic_cast<const AFragmentEffectInstance&>(*instance);
}

// Two devices drawing one effect key two of its instances at once; the material's name is made by the first
// key of each.
TEST_F(MaterialRoadThreads, InstancesOfOneMaterialAreKeyedOnTwoThreadsAtOnce) {
    AVirtualDevice* device = CreateDiagDevice();
    const AutoPtr<AFragmentEffect> effect = new AFragmentEffect(*device);
    effect->Initialize(ObjModel::Factory().CreateAs<AFragment>(N("blinnSurface")));
    const auto instances = InstancesUnderTwoLocks(*effect);
    std::array<UString*, 2> keys{};
    RunThreads(2,
               [&](int side) { keys[side] = Keyed(instances[side]).Key(1, *effect->Material(), nullptr); });
    const AutoPtr<EffectInstance> third = effect->NewInstance();
    EXPECT_EQ(keys[0], Keyed(third).Key(1, *effect->Material(), nullptr));
    EXPECT_EQ(keys[1], keys[0]);
}

// One material drawn on two devices at once, each context with a stage set: the join of the scheme's key
// and the stage set's is cached in the material.
TEST_F(MaterialRoadThreads, OneMaterialDrawsOnTwoDevicesWithStageSetsAtOnce) {
    const AutoPtr<AFragmentEffect> effect = new AFragmentEffect(*CreateDiagDevice());
    effect->Initialize(ObjModel::Factory().CreateAs<AFragment>(N("blinnSurface")));
    MaterialInstance& material = *effect->Material();
    material.Name();
    const auto instances = InstancesUnderTwoLocks(*effect);
    struct Draw {
        AutoPtr<ADrawContext> context;
        AutoPtr<ShaderStageSet> stages = new ShaderStageSet;
        AutoPtr<EffectEx> record;
    };
    std::array<Draw, 2> draws;
    for (Draw& draw : draws) {
        draw.context = new ADrawContext(CreateDiagDevice());
        draw.stages->Flags(static_cast<std::uint32_t>(EStageFlags::UseVertexShader));
        draw.stages->SetupDefaultInstances();
        draw.context->LocalShaderStageSet(draw.stages);
    }
    RunThreads(2, [&](int side) {
        Draw& draw = draws[side];
        material.CreateEffectAndMaps(*draw.context, draw.record, Keyed(instances[side]));
    });
    for (Draw& draw : draws) {
        ASSERT_TRUE(draw.record);
        EXPECT_EQ(TextOf(draw.record->SchemeKey()), "ambientShader_UseVertexShader_tangentBitangent");
        EXPECT_NE(draw.record->RenderEffect(), nullptr);
        draw.context->LocalShaderStageSet(nullptr);
    }
}

// A compile holds the selectors' lock exclusively; an instance whose key is made meanwhile waits for it
// without holding the lock that it shares with other instances, which stay free to use.
TEST_F(MaterialRoadThreads, AKeyWaitingForACompileHoldsNoInstanceLock) {
    AVirtualDevice* device = CreateDiagDevice();
    const AutoPtr<AFragmentEffect> effect = new AFragmentEffect(*device);
    effect->Initialize(ObjModel::Factory().CreateAs<AFragment>(N("blinnSurface")));
    const AutoPtr<EffectInstance> instance = effect->NewInstance();
    std::atomic<bool> keying = false;
    std::atomic<bool> cleared = false;
    {
        std::unique_lock compiling(SelectorTurns());
        std::jthread key([&] {
            keying = true;
            Keyed(instance).Key(1, *effect->Material(), nullptr);
        });
        while (!keying) {
            std::this_thread::yield();
        }
        // Gives the key time to reach the selectors' lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::jthread clear([&] {
            instance->ClearCachedEffect(device);
            cleared = true;
        });
        for (int wait = 0; wait < 1000 && !cleared; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(cleared);
        compiling.unlock();
    }
    const AutoPtr<EffectInstance> other = effect->NewInstance();
    EXPECT_EQ(Keyed(instance).Key(1, *effect->Material(), nullptr),
              Keyed(other).Key(1, *effect->Material(), nullptr));
}

} // namespace
} // namespace Vyr::Test
