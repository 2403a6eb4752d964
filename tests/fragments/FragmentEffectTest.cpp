// The fragment effect and its instance apart from compiling: the material it makes, the keys by which its
// instances name the compiled effect, and the instancing flags.

#include "fragments/Builders.h"
#include "fragments/compiler/StagePair.h"
#include "support/RunThreads.h"
#include "support/TestAllocator.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/RenderCamera.h"
#include "vyr/effects/EffectKeys.h"
#include "vyr/fragments/FragmentEffect.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/MaterialInstance.h"
#include "vyr/fragments/ShaderStageSet.h"
#include "vyr/objects/math/Plane.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"

#include <atomic>

namespace Vyr::Test {
namespace {

using namespace Devices;

std::string Text(const UString* name) {
    return TextOf(name);
}

/// A graph around a four-way selector whose index the graph exposes, so that instances choose it.
AutoPtr<FragmentGraph> Picker() {
    AutoPtr<FragmentGraph> graph = MakeGraph("picker");
    const AutoPtr<AFragment> selector = Prototype("float3Selector4");
    graph->AddFragment(selector);
    graph->SetRoot(selector->Output(0), true, false);
    return graph;
}

class FragmentEffects : public DeviceTest {
protected:
    static const AFragmentEffectInstance& Instance(const AutoPtr<EffectInstance>& instance) {
        return dynamic_cast<const AFragmentEffectInstance&>(*instance);
    }

    AutoPtr<AFragmentEffect> mEffect = new AFragmentEffect(*mDevice);
};

TEST_F(FragmentEffects, MakeTheMaterialOnceFromAPixelFragment) {
    EXPECT_EQ(mEffect->NewInstance(), nullptr);
    EXPECT_EQ(mEffect->PixelShader(), nullptr);
    EXPECT_EQ(mEffect->RequiredPrimitiveType(EPrimitiveType::TriangleList, nullptr), EPrimitiveType::None);
    mEffect->Initialize(nullptr, Prototype("F3ToF4"));
    EXPECT_EQ(mEffect->Material(), nullptr);

    const AutoPtr<AFragment> pixel = Prototype("F3ToF4");
    const AutoPtr<AFragment> normal = Prototype("Nw");
    mEffect->Initialize(pixel, normal);
    MaterialInstance* material = mEffect->Material();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(mEffect->PixelShader(), pixel.Get());
    EXPECT_EQ(mEffect->NormalShader(), normal.Get());
    EXPECT_EQ(mEffect->AnisotropyShader2(), nullptr);
    EXPECT_EQ(mEffect->FragmentName(), pixel->Name());
    // The fragments' inputs, the first of a name only, and the two flags of instancing and multi-draw.
    EXPECT_EQ(NamesOf(mEffect->Parameters()),
              (std::vector<std::string>{"f3", "Nm", "WorldIT", "Instanced", "MultiDraw"}));

    mEffect->Initialize(Prototype("Pw"));
    EXPECT_EQ(mEffect->Material(), material);
    EXPECT_EQ(mEffect->PixelShader(), pixel.Get());

    const AutoPtr<IRenderEffect> clone = mEffect->CloneEffect(*mDevice);
    const auto* copy = dynamic_cast<AFragmentEffect*>(clone.Get());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->Material(), material);
    EXPECT_EQ(copy->PixelShader(), pixel.Get());
    EXPECT_EQ(copy->NormalShader(), normal.Get());
}

TEST_F(FragmentEffects, TheCacheMakesOneEffectPerFragmentName) {
    EffectCache& effects = mDevice->Caches().Effects();
    const AutoPtr<AFragment> pixel = Prototype("F3ToF4");
    EXPECT_EQ(effects.Acquire(static_cast<AFragment*>(nullptr), N("x")), nullptr);
    IRenderEffect* byName = effects.Acquire(pixel.Get(), nullptr);
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->Name(), pixel->Name());
    EXPECT_EQ(effects.Acquire(pixel.Get(), pixel->Name()), byName);
    const auto* effect = dynamic_cast<AFragmentEffect*>(byName);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->PixelShader(), pixel.Get());
    EXPECT_NE(effects.Acquire(pixel.Get(), N("another")), byName);
}

TEST_F(FragmentEffects, AnInstantiableCloneTakesTheGeneratorsThatExist) {
    mEffect->Initialize(Prototype("F3ToF4"));
    IRenderEffect* kept = mEffect->GenerateInstantiableEffect(
        *mDevice, N("instanced look"), N("InstancedPosition"), nullptr, N("NoSuchClass"));
    const auto* clone = dynamic_cast<AFragmentEffect*>(kept);
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, mEffect.Get());
    // Kept under its name, which any request by that name then finds.
    EXPECT_EQ(kept->Name(), N("instanced look"));
    EXPECT_EQ(mDevice->Caches().Effects().Acquire(N("instanced look")), kept);
    EXPECT_NE(mDevice->Caches().Effects().Find(EffectHashKey(N("instanced look"))), nullptr);
    const MaterialInstance& material = *clone->Material();
    ASSERT_NE(material.PositionInsShader(), nullptr);
    EXPECT_EQ(TextOf(material.PositionInsShader()->Name()), "InstancedPosition");
    EXPECT_EQ(material.NormalInsShader(), nullptr);
    EXPECT_EQ(material.VectorInsShader(), nullptr);
    // The generator's inputs are the clone's parameters too.
    EXPECT_GT(clone->Parameters().Count(), mEffect->Parameters().Count());
    EXPECT_EQ(mEffect->Material()->PositionInsShader(), nullptr);

    const AutoPtr<IRenderEffect> held =
        mEffect->GenerateInstantiableEffect(*mDevice, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(held, nullptr);
}

TEST_F(FragmentEffects, KeyNamesTheMaterialAndItsVariants) {
    const AutoPtr<FragmentGraph> picker = Picker();
    mEffect->Initialize(picker);
    MaterialInstance& material = *mEffect->Material();
    const std::string name = Text(material.Name());
    ASSERT_EQ(name, "picker" + std::string(17, '_'));
    const AutoPtr<EffectInstance> instance = mEffect->NewInstance();
    const AFragmentEffectInstance& drawn = Instance(instance);
    const int index = instance->Values().Parameters().IndexOfName(N("selectionIndex"));
    ASSERT_GE(index, 0);

    struct Case {
        int selection;
        bool instanced;
        bool multiDraw;
        std::string suffix;
    };
    const Case cases[] = {
        {0, false, false, "_0"},          {2, false, false, "_2"},
        {3, true, false, "_3_instanced"}, {1, true, true, "_1_instanced_multidraw"},
        {1, false, true, "_1_multidraw"},
    };
    int stamp = 10;
    for (const Case& c : cases) {
        instance->Values().AsInt(index, c.selection);
        EXPECT_TRUE(instance->InstancedFlag(c.instanced));
        EXPECT_TRUE(instance->MultiDrawFlag(c.multiDraw));
        EXPECT_EQ(instance->InstancedFlag(), c.instanced);
        // The name stands twice when the material has selectors.
        EXPECT_EQ(Text(drawn.Key(++stamp, material, nullptr)), name + name + c.suffix);
    }
    EXPECT_TRUE(instance->SupportsMultiDraw());
}

TEST_F(FragmentEffects, KeyIsKeptForItsStampUntilAValueChanges) {
    mEffect->Initialize(Prototype("F3ToF4"));
    MaterialInstance& material = *mEffect->Material();
    const AutoPtr<EffectInstance> instance = mEffect->NewInstance();
    const AFragmentEffectInstance& drawn = Instance(instance);
    UString* key = drawn.Key(5, material, nullptr);
    EXPECT_EQ(Text(key), Text(material.Name()));
    instance->Values().ClearDirty();

    // A new stamp over the same values finds the key without building its text.
    {
        const TestAllocator allocator;
        for (int stamp = 6; stamp < 10; ++stamp) {
            EXPECT_EQ(drawn.Key(stamp, material, nullptr), key);
        }
        EXPECT_EQ(allocator.Allocations(), 0);
    }
    // A change of a value is seen at once, under the same stamp.
    EXPECT_TRUE(instance->InstancedFlag(true));
    EXPECT_EQ(Text(drawn.Key(9, material, nullptr)), Text(key) + "_instanced");
}

// Threads that draw one instance under stamps of their own each find its key, built or kept.
TEST_F(FragmentEffects, KeyIsFoundByThreadsThatShareTheInstance) {
    const AutoPtr<FragmentGraph> picker = Picker();
    mEffect->Initialize(picker);
    MaterialInstance& material = *mEffect->Material();
    const AutoPtr<EffectInstance> instance = mEffect->NewInstance();
    instance->Values().AsInt(instance->Values().Parameters().IndexOfName(N("selectionIndex")), 2);
    const AFragmentEffectInstance& drawn = Instance(instance);
    UString* const key = drawn.Key(0, material, nullptr);
    ASSERT_EQ(Text(key), Text(material.Name()) + Text(material.Name()) + "_2");
    std::atomic<int> wrong = 0;
    RunThreads(4, [&](int thread) {
        for (int i = 1; i <= 20000; ++i) {
            wrong += drawn.Key(thread * 100000 + i, material, nullptr) != key;
        }
    });
    EXPECT_EQ(wrong, 0);
}

// Threads that first compile without a scheme make one scheme without instances between them, which the leak
// check sees go at shutdown.
TEST_F(FragmentEffects, ThreadsCompilingWithoutASchemeShareOneEmptyScheme) {
    mEffect->Initialize(Prototype("F3ToF4"));
    MaterialInstance& material = *mEffect->Material();
    const AutoPtr<EffectInstance> instance = mEffect->NewInstance();
    const AFragmentEffectInstance& drawn = Instance(instance);
    IRenderEffect* const compiled = material.CreateEffect(*mDevice, nullptr, nullptr, drawn);
    ASSERT_NE(compiled, nullptr);
    for (int round = 0; round < 50; ++round) {
        MaterialInstance::ClearEmptyGraphicScheme();
        std::atomic<int> wrong = 0;
        RunThreads(
            8, [&](int) { wrong += material.CreateEffect(*mDevice, nullptr, nullptr, drawn) != compiled; });
        ASSERT_EQ(wrong, 0);
    }
}

// A record is made again for a draw under another stage set, and names the scheme with that set.
TEST_F(FragmentEffects, ARecordNamesTheSchemeWithTheStageSetOfItsDraw) {
    mEffect->Initialize(Prototype("F3ToF4"));
    MaterialInstance& material = *mEffect->Material();
    const AutoPtr<EffectInstance> instance = mEffect->NewInstance();
    const AutoPtr<ADrawContext> context = new ADrawContext(mDevice);
    const auto stagesOf = [](std::string_view fragment) {
        AutoPtr<ShaderStageSet> stages = new ShaderStageSet;
        auto* position = new ShaderStageInstance(EShaderType::Position);
        position->ShaderFragment(MakeFragment(fragment, {"GPUStage"}, {"GPUStage"}));
        stages->AddInstance(position);
        stages->Flags(0xF);
        return stages;
    };
    AutoPtr<EffectEx> record;
    for (const char* fragment : {"nearer", "farther", "nearer"}) {
        const AutoPtr<ShaderStageSet> stages = stagesOf(fragment);
        context->LocalShaderStageSet(stages);
        EXPECT_TRUE(material.CreateEffectAndMaps(*context, record, Instance(instance))) << fragment;
        ASSERT_TRUE(record);
        EXPECT_EQ(Text(record->SchemeKey()), Text(context->ActiveGraphicScheme().ActivateCompositeKey()) +
                                                 "_UsePositionShader_" + fragment);
        // The stage's fragment is none of the library's, which the compile reports.
        EXPECT_THAT(Messages(), testing::Each(testing::HasSubstr("Fragment not found")));
    }
    context->LocalShaderStageSet(nullptr);
}

/// The usages of a format's fields, in order.
std::vector<EVertexFieldUsage> UsagesOf(const AVertexFormat& format) {
    std::vector<EVertexFieldUsage> usages;
    for (const VertexField& field : format.Fields()) {
        usages.push_back(field.FieldUsage());
    }
    return usages;
}

// A mesh is asked for what the material's compiled effect reads: the position, the normal of a lit surface,
// and for an instanced draw the four rows of the instance's matrix at the last texture coordinates. The
// format is kept for the instance until its key or the stage set changes; without an instance it is the
// default instance's.
TEST_F(FragmentEffects, RequireTheVertexFormatOfTheirCompiledEffect) {
    using enum EVertexFieldUsage;
    const std::vector<EVertexFieldUsage> rows = {TexCoordUsage(12), TexCoordUsage(13), TexCoordUsage(14),
                                                 TexCoordUsage(15)};
    mEffect->Initialize(Prototype("blinnSurface"));
    const AutoPtr<EffectInstance> instance = mEffect->NewInstance();
    const AVertexFormat& plain = mEffect->RequiredVertexFormat(instance, nullptr);
    EXPECT_THAT(UsagesOf(plain), testing::ElementsAre(Position, Normal));
    EXPECT_EQ(&mEffect->RequiredVertexFormat(nullptr, nullptr), &plain);

    EXPECT_TRUE(instance->InstancedFlag(true));
    std::vector<EVertexFieldUsage> instanced = {Position, Normal};
    instanced.insert(instanced.end(), rows.begin(), rows.end());
    EXPECT_EQ(UsagesOf(mEffect->RequiredVertexFormat(instance, nullptr)), instanced);
    EXPECT_TRUE(instance->InstancedFlag(false));
    EXPECT_EQ(&mEffect->RequiredVertexFormat(instance, nullptr), &plain);

    // A stage set whose position stage reads a texture coordinate, with the key that a draw brings up to
    // date.
    AutoPtr<ShaderStageSet> stages = new ShaderStageSet;
    stages->Flags(static_cast<std::uint32_t>(EStageFlags::UseVertexShader | EStageFlags::UsePositionShader));
    stages->SetupDefaultInstances();
    AutoPtr<ShaderStageInstance> position = new ShaderStageInstance(EShaderType::Position);
    position->ShaderFragment(MakeShade("reader", {{"uv", EType::Float2, L"texcoord3", true}},
                                       {"Pc", EType::Float4}, "float4 reader(float2 uv) { return uv.xyxy; }",
                                       "vec4 reader(vec2 uv) { return uv.xyxy; }"));
    stages->AddInstance(position);
    stages->UpdateCompositeKey(mDevice->SceneStamp());
    EXPECT_THAT(UsagesOf(mEffect->RequiredVertexFormat(instance, stages)),
                testing::ElementsAre(Position, Normal, TexCoordUsage(3)));
    EXPECT_EQ(&mEffect->RequiredVertexFormat(instance, nullptr), &plain);
}

TEST_F(FragmentEffects, FlagsNeedTheirParameters) {
    // An effect of another kind has no "Instanced" or "MultiDraw".
    IRenderEffect* solid = mDevice->Caches().Effects().Acquire(N("Stock_Solid"));
    ASSERT_NE(solid, nullptr);
    AFragmentEffectInstance instance(*solid, 7);
    EXPECT_FALSE(instance.InstancedFlag(true));
    EXPECT_FALSE(instance.InstancedFlag());
    EXPECT_FALSE(instance.MultiDrawFlag(true));
    EXPECT_FALSE(instance.SupportsMultiDraw());
}

// An update finds no compiled effect for an effect without a material, nor for an instance of another kind.
TEST_F(FragmentEffects, UpdateNothingWithoutAMaterialOrAFragmentInstance) {
    struct Shown : AFragmentEffect {
        using AFragmentEffect::ActiveEffect;
        using AFragmentEffect::AFragmentEffect;
    };
    const AutoPtr<ADrawContext> context = new ADrawContext(mDevice);
    const AutoPtr<ARenderCamera> camera = new ARenderCamera(new SharedMatrix, new SharedMatrix);
    camera->Activate(*context);

    const AutoPtr<Shown> bare = new Shown(*mDevice);
    const AutoPtr<AFragmentEffectInstance> ofBare = new AFragmentEffectInstance(*bare, 1);
    bare->Update(*context, *ofBare);
    EXPECT_EQ(bare->ActiveEffect(), nullptr);

    const AutoPtr<Shown> lit = new Shown(*mDevice);
    lit->Initialize(ObjModel::Factory().CreateAs<AFragment>(N("blinnSurface")));
    IRenderEffect* solid = mDevice->Caches().Effects().Acquire(N("Stock_Solid"));
    ASSERT_NE(solid, nullptr);
    const AutoPtr<EffectInstance> ofSolid = solid->NewInstance();
    ASSERT_NE(ofSolid, nullptr);
    lit->Update(*context, *ofSolid);
    EXPECT_EQ(lit->ActiveEffect(), nullptr);
    // Its own instance does find one.
    const AutoPtr<EffectInstance> own = lit->NewInstance();
    lit->Update(*context, *own);
    EXPECT_NE(lit->ActiveEffect(), nullptr);
}

class ClippingFragmentEffects : public DeviceTest {
protected:
    ClippingFragmentEffects() : DeviceTest(ClipPlaneSetup()) {}

    static DiagnosticSetup ClipPlaneSetup() {
        DiagnosticSetup setup;
        setup.caps.clipPlanesOnDevice = true;
        return setup;
    }
};

TEST_F(ClippingFragmentEffects, KeepTheClippingKeyApart) {
    const AutoPtr<AFragmentEffect> effect = new AFragmentEffect(*mDevice);
    effect->Initialize(Prototype("F3ToF4"));
    MaterialInstance& material = *effect->Material();
    const AutoPtr<EffectInstance> instance = effect->NewInstance();
    const auto& drawn = dynamic_cast<const AFragmentEffectInstance&>(*instance);
    const std::string name = Text(material.Name());

    EXPECT_EQ(Text(drawn.Key(3, material, mDevice)), name);
    const AutoPtr<ADrawContext> context = new ADrawContext(mDevice);
    AutoPtr<XPlaneSet<float>> planes = new XPlaneSet<float>(1);
    mDevice->SetClipPlanes(planes, *context);
    ASSERT_NE(mDevice->ClipPlanes(), nullptr);
    EXPECT_EQ(Text(drawn.Key(3, material, mDevice)), name + "_clippingPlane");
    EXPECT_EQ(Text(drawn.Key(3, material, nullptr)), name);
    mDevice->SetClipPlanes(nullptr, *context);
}

/// A device that clips by itself and compiles, and an effect that shows which compiled effect serves it.
class ClippingDraws : public DeviceTest {
protected:
    ClippingDraws() : DeviceTest(ClippingDx11()) {}

    static DiagnosticSetup ClippingDx11() {
        DiagnosticSetup setup{.className = N("VirtualDeviceDx11")};
        setup.caps.clipPlanesOnDevice = true;
        return setup;
    }

    struct Shown : AFragmentEffect {
        using AFragmentEffect::ActiveEffect;
        using AFragmentEffect::AFragmentEffect;
    };
};

// Planes that the device takes between two draws of a steady instance, in the same scene, have the next draw
// served by the variant that clips, and planes it gives up by the one that does not.
TEST_F(ClippingDraws, PlanesSetWithinASceneReachTheNextDraw) {
    const AutoPtr<Shown> effect = new Shown(*mDevice);
    effect->Initialize(ObjModel::Factory().CreateAs<AFragment>(N("blinnSurface")));
    const AutoPtr<EffectInstance> instance = effect->NewInstance();
    const AutoPtr<ADrawContext> context = new ADrawContext(mDevice);
    const AutoPtr<ARenderCamera> camera = new ARenderCamera(new SharedMatrix, new SharedMatrix);
    camera->Activate(*context);
    // A scheme with a key: only then do the planes join the material's.
    const AutoPtr<GraphicScheme> scheme = new GraphicScheme;
    context->LocalGraphicScheme(scheme);
    const auto drawnBy = [&] {
        effect->Update(*context, *instance);
        const IRenderEffect* compiled = effect->ActiveEffect();
        return compiled ? Text(compiled->GetHashKey().SecondName()) : std::string();
    };
    const std::string bare = drawnBy();
    ASSERT_NE(bare, "");
    EXPECT_EQ(drawnBy(), bare);
    mDevice->SetClipPlanes(AutoPtr<XPlaneSet<float>>(new XPlaneSet<float>(1)), *context);
    ASSERT_EQ(context->ClippingPlanes(), nullptr);
    EXPECT_EQ(drawnBy(), bare + "_clippingPlane");
    EXPECT_EQ(drawnBy(), bare + "_clippingPlane");
    mDevice->SetClipPlanes(nullptr, *context);
    EXPECT_EQ(drawnBy(), bare);
    context->LocalGraphicScheme(nullptr);
}

} // namespace
} // namespace Vyr::Test
