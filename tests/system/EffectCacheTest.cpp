#include "fragments/Builders.h"
#include "support/SystemFixture.h"
#include "vyr/effects/EffectKeys.h"
#include "vyr/effects/FXEffect.h"
#include "vyr/effects/ShaderSource.h"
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
    EXPECT_TRUE(clone->GetHashKey() == key) << "the clone knows the key it is kept under";
    EXPECT_EQ(Compiles(perThread), 0u) << "a clone of the prototype";

    EXPECT_TRUE(Cache().RemoveEffect(name, nullptr, nullptr, 0));
    EXPECT_EQ(Cache().Find(key), nullptr);
    EXPECT_FALSE(Cache().RemoveEffect(name, nullptr, nullptr, 0));
}

// An effect made from a fragment is kept as the prototype of the fragment's name, which each device then
// clones.
TEST_F(EffectPrototypes, AFragmentsEffectIsThePrototypeOfItsName) {
    const auto fragment = MakeFragment("tinted", {});
    IRenderEffect* effect = Cache().Acquire(fragment, nullptr, mDevice);
    ASSERT_NE(effect, nullptr);
    IRenderEffect* prototype = Cache().Find(EffectHashKey(N("tinted")));
    ASSERT_NE(prototype, nullptr);
    EXPECT_EQ(Cache().Acquire(fragment, nullptr, mDevice), effect);
    EXPECT_EQ(Cache().Acquire(fragment, N("tinted"), mDevice), effect);
    EXPECT_EQ(Cache().Acquire(MakeFragment("", {}), nullptr, mDevice), nullptr) << "an effect without a name";
    EXPECT_EQ(Cache().Acquire(static_cast<AFragment*>(nullptr), N("tinted"), mDevice), nullptr);
}

// Source in memory is kept under its text: the same text is compiled once, and an effect entered under a
// text's key is what that text then gives.
TEST_F(EffectPrototypes, SourceInMemoryIsKeptUnderItsText) {
    const int size = static_cast<int>(kText.size());
    IRenderEffect* first = Cache().Acquire(kText.data(), size, nullptr, nullptr, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Compiles(mDevice), 1u);
    EXPECT_EQ(Cache().Acquire(kText.data(), size, nullptr, nullptr, 0), first);
    EXPECT_EQ(Compiles(mDevice), 0u);
    EXPECT_NE(Cache().Find(EffectBufferHashKey(kText.data(), size, nullptr, nullptr, 0)), nullptr);

    const std::string other = std::string(kText) + "// Another text.\n";
    const EffectBufferHashKey key(other.data(), static_cast<int>(other.size()), nullptr, nullptr, 0);
    EXPECT_EQ(Cache().Find(key), nullptr);
    IRenderEffect* entered = Compile();
    ASSERT_NE(entered, nullptr);
    Compiles(mDevice);
    ASSERT_TRUE(Cache().Add(entered, key));
    EXPECT_NE(Cache().Find(key), nullptr);
    EXPECT_EQ(Cache().Acquire(other.data(), static_cast<int>(other.size()), nullptr, nullptr, 0), entered);
    EXPECT_EQ(Compiles(mDevice), 0u);

    // Records of stages are kept under records and time stamp.
    ShaderSource record;
    record.Text = kText.data();
    record.Length = size;
    record.Name = InternA("Stages");
    record.Kind = EShaderSourceKind::Stage;
    record.Stage = EShaderType::Vertex;
    record.EntryNames.Add(InternA("VS"));
    const ShaderMacro* noMacros = nullptr;
    IRenderEffect* staged = Cache().Acquire(&record, 1, noMacros, 0, std::int64_t{7});
    ASSERT_NE(staged, nullptr);
    EXPECT_NE(Cache().Find(EffectSourceHashKey(&record, 1, noMacros, 0, 7)), nullptr);
    EXPECT_EQ(Cache().Find(EffectSourceHashKey(&record, 1, noMacros, 0, 8)), nullptr);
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
