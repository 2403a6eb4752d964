#include "support/SystemFixture.h"
#include "vyr/effects/EffectKeys.h"
#include "vyr/effects/FXEffect.h"
#include "vyr/effects/builtin/SolidEffect.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/DeviceContextCache.h"
#include "vyr/system/caches/EffectCache.h"

#include <string_view>
#include <thread>

namespace Vyr::Test {
namespace {

using namespace Devices;

constexpr std::string_view kText = R"(
    float4 VS(float3 position : POSITION) : SV_Position { return float4(position, 1); }
    float4 PS() : SV_Target { return 1; }
    technique Main { pass P0 { VertexShader = compile vs_3_0 VS(); PixelShader = compile ps_3_0 PS(); } }
)";

class EffectPrototypes : public DeviceTest {
protected:
    EffectPrototypes() : DeviceTest(DiagnosticSetup{.nextGeneration = true}) {}

    EffectCache& Cache() { return mDevice->Caches().Effects(); }
    IRenderEffect* Compile() { return mDevice->NewFXEffect(kText.data(), int(kText.size()), nullptr, 0); }
    std::size_t Compiles(AVirtualDevice* device) { return TakeCalls(device, "NewFXEffect").size(); }
};

// An effect made elsewhere and entered under a name is kept as the prototype of that name, which each device
// then answers; dropping the name drops both.
TEST_F(EffectPrototypes, AnEffectEnteredUnderANameIsItsPrototype) {
    UString* name = Intern(L"entered");
    const EffectHashKey key(name);
    IRenderEffect* effect = Compile();
    ASSERT_NE(effect, nullptr);
    ASSERT_TRUE(Cache().Add(effect, key));
    IRenderEffect* prototype = Cache().Find(key);
    ASSERT_NE(prototype, nullptr);
    EXPECT_EQ(AcquireEffect(mDevice, name), effect);

    AVirtualDevice* perThread = nullptr;
    std::thread([&] { perThread = mDevice->Caches().DeviceContexts().Acquire(); }).join();
    ASSERT_NE(perThread, nullptr);
    TakeCalls(perThread);
    IRenderEffect* clone = Cache().Acquire(name, KString(), nullptr, nullptr, 0, perThread);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->VirtualDevice(), perThread);
    EXPECT_EQ(Compiles(perThread), 0u) << "a clone of the prototype";

    EXPECT_TRUE(Cache().RemoveEffect(name, nullptr, nullptr, 0));
    EXPECT_EQ(Cache().Find(key), nullptr);
    EXPECT_FALSE(Cache().RemoveEffect(name, nullptr, nullptr, 0));
}

// An effect that was never named is carried to another device by its own identity: two such effects stay two.
TEST_F(EffectPrototypes, UnnamedEffectsKeepTheirOwnEquivalents) {
    AVirtualDevice* other = CreateDiagDevice();
    const AutoPtr<IRenderEffect> first = new SolidEffect(*mDevice, false);
    const AutoPtr<IRenderEffect> second = new SolidEffect(*mDevice, true);
    IRenderEffect* firstThere = Cache().Acquire(first, other);
    IRenderEffect* secondThere = Cache().Acquire(second, other);
    ASSERT_NE(firstThere, nullptr);
    ASSERT_NE(secondThere, nullptr);
    EXPECT_NE(firstThere, secondThere);
    EXPECT_EQ(firstThere->VirtualDevice(), other);
    EXPECT_EQ(Cache().Acquire(first, other), firstThere);
    EXPECT_EQ(Cache().Acquire(first, mDevice), first.Get());
}

} // namespace
} // namespace Vyr::Test
