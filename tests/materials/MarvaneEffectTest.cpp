// The road from a Marvane material to an instance: the effect that the device's cache keeps for its key, and
// what the instances answer.

#include "support/SystemFixture.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/effects/EffectInstance.h"
#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/effects/parameters/ParameterValues.h"
#include "vyr/materials/MarvaneMaterial.h"
#include "vyr/materials/MarvaneMaterialEffect.h"
#include "vyr/states/DeviceState.h"
#include "vyr/states/OverrideDeviceState.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"
#include "vyr/textures/TextureInstance.h"

#include <functional>
#include <memory>

namespace Vyr::Test {
namespace {

using namespace Devices;

// The lookups by name take interned wide strings, so each name in these tests passes through here
// first.
UString* N(std::string_view name) {
    return Intern(ToWide(name));
}

class MarvaneEffect : public DeviceTest {
protected:
    // This initialiser runs while the fixture is being constructed, so mDevice must already be set
    // by the constructor of DeviceTest; setting it in SetUp() would be too late.
    const AutoPtr<ADrawContext> mContext = new ADrawContext(mDevice);
};

// Gives null both when the conversion gives none and when the instance is of another class, since
// dynamic_cast passes null on. The returned pointer is built before the local one lets go, so the
// instance is never without a reference in between.
AutoPtr<MarvaneMaterialEffectInstance> InstanceOf(MarvaneMaterial& material, AVirtualDevice& device) {
    AutoPtr<EffectInstance> instance = material.ToEffectInstance(device);
    return AutoPtr<MarvaneMaterialEffectInstance>(
        dynamic_cast<MarvaneMaterialEffectInstance*>(instance.Get()));
}

// The name spells out the configuration that the effect was built for, so comparing it shows which
// effect a material was given: the defaults end in "Opaque_diff", a metal in "Metal_Ref".
std::string EffectName(const EffectInstance& instance) {
    return ToUtf8(instance.Effect()->Name()->View());
}

// Instances are separate objects, but the effect behind them is shared by key: between two
// conversions of one material, between two materials set alike, and with whoever asks the cache by
// name.
TEST_F(MarvaneEffect, OneEffectServesEveryMaterialOfAKey) {
    MarvaneMaterial material, twin;
    const auto first = InstanceOf(material, *mDevice);
    const auto second = InstanceOf(material, *mDevice);
    const auto third = InstanceOf(twin, *mDevice);
    ASSERT_TRUE(first && second && third);
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_EQ(first->Effect(), second->Effect());
    EXPECT_EQ(first->Effect(), third->Effect());
    EXPECT_EQ(EffectName(*first), "MVME_GGX_albedo_anisoZeroLiterial_Opaque_diff");
    EXPECT_EQ(mDevice->Caches().Effects().Acquire(N("MVME_GGX_albedo_anisoZeroLiterial_Opaque_diff")),
              first->Effect());

    // An instance value alone reuses the effect and reaches the next instance.
    material.UsePhysicallyBasedDiffuse(false);
    const auto fourth = InstanceOf(material, *mDevice);
    EXPECT_EQ(fourth->Effect(), first->Effect());
    // The index is negative when the effect has no parameter of that name, so it is checked before
    // it is used to read a value.
    const int index = fourth->Values().Parameters().IndexOfName(N("physicallyBasedDiffuse"));
    ASSERT_GE(index, 0);
    EXPECT_FALSE(fourth->Values().AsBool(index));

    // An effect belongs to the device it was made for. The material has already been converted for
    // mDevice, so this shows that an effect it kept is not handed to another device, and the last
    // check shows that going back yields the first effect again.
    AVirtualDevice* other = CreateDiagDevice();
    const auto elsewhere = InstanceOf(material, *other);
    ASSERT_TRUE(elsewhere);
    EXPECT_NE(elsewhere->Effect(), first->Effect());
    EXPECT_EQ(InstanceOf(material, *mDevice)->Effect(), first->Effect());
}

// After a reset the material converts as the defaults do, not as its configuration before.
TEST_F(MarvaneEffect, ResetForgetsTheEffectOfTheOldConfiguration) {
    MarvaneMaterial material;
    material.MaterialType(MarvaneMaterial::Metal);
    // This conversion has to come before Reset(): it gives the material an effect of the metal
    // configuration to hold on to, which the reset must then drop.
    EXPECT_EQ(EffectName(*InstanceOf(material, *mDevice)), "MVME_GGX_albedo_anisoZeroLiterial_Metal_Ref");
    material.Reset();
    EXPECT_EQ(EffectName(*InstanceOf(material, *mDevice)), "MVME_GGX_albedo_anisoZeroLiterial_Opaque_diff");
}

// The material keeps the effect it reuses, even when the cache lets go of it.
TEST_F(MarvaneEffect, TheReusedEffectOutlivesTheCachesCopy) {
    MarvaneMaterial material;
    const auto first = InstanceOf(material, *mDevice);
    const IRenderEffect* effect = first->Effect();
    // After this the cache no longer has the effect to offer, so an equal pointer below means that
    // the material supplied the one it kept.
    mDevice->Caches().Effects().ClearCacheAndFactory();
    const auto second = InstanceOf(material, *mDevice);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Effect(), effect);
    EXPECT_EQ(EffectName(*second), "MVME_GGX_albedo_anisoZeroLiterial_Opaque_diff");
}

// Both the null result and the log are part of the behaviour. The list must match exactly, so the
// message is expected twice for one conversion, and a change in how often it is reported shows up
// here.
TEST_F(MarvaneEffect, AnUnknownTypeGivesNoInstance) {
    MarvaneMaterial material;
    material.MaterialType(static_cast<MarvaneMaterial::MaterialTypeEnum>(7));
    EXPECT_EQ(material.ToEffectInstance(*mDevice), nullptr);
    EXPECT_THAT(Messages(), testing::ElementsAre("Marvane material: Unknown material type.",
                                                 "Marvane material: Unknown material type."));
}

// Transparent and glazing materials are transparent whatever feeds their channels.
TEST_F(MarvaneEffect, TransparencyOfTheInstances) {
    const AutoPtr<TextureInstance> map = new TextureInstance;
    struct Row {
        // `set` turns a default material into the case to test, `what` labels a failure, and
        // `transparent` is the expected answer.
        const char* what;
        std::function<void(MarvaneMaterial&)> set;
        bool transparent;
    };
    const Row rows[] = {
        {"opaque", [](MarvaneMaterial&) {}, false},
        {"a literal index", [](MarvaneMaterial& m) { m.MaterialType(MarvaneMaterial::Transparent); }, true},
        {"a mapped index",
         [&](MarvaneMaterial& m) {
             m.MaterialType(MarvaneMaterial::Transparent);
             m.TransparentIndexOfRefraction(FloatSource(map.Get()));
         },
         true},
        {"a vertex index",
         [](MarvaneMaterial& m) {
             m.MaterialType(MarvaneMaterial::Transparent);
             m.TransparentIndexOfRefraction(FloatSource(FloatSource::SourceVertex));
         },
         true},
        {"glazing of the extra colour",
         [](MarvaneMaterial& m) {
             m.MaterialType(MarvaneMaterial::Glazing);
             m.GlazingTransmissionColor(ColorSource(ColorSource::SourceExtra));
         },
         true},
        {"a metal with a literal cut-out",
         [](MarvaneMaterial& m) {
             m.MaterialType(MarvaneMaterial::Metal);
             // A metal is not transparent by its type, so in this row the answer comes from the
             // cut-out of 0.5.
             m.SurfaceCutout(FloatSource(0.5f));
         },
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new material for each row, because the setters change only what their case needs and
        // would otherwise inherit the type of the row before.
        MarvaneMaterial material;
        row.set(material);
        const auto instance = InstanceOf(material, *mDevice);
        ASSERT_TRUE(instance);
        // Null stands for no colour, so its alpha has no part in the answer and the row tests the
        // material's own settings.
        EXPECT_EQ(instance->IsTransparent(*mContext, nullptr), row.transparent);
    }
}

// The steps build on each other: each check relies on the state left by those above it, so they
// cannot be reordered.
TEST_F(MarvaneEffect, CutOutsExtraOpacityAndTheColourDecideTheRest) {
    MarvaneMaterial material;
    material.SurfaceCutout(FloatSource(0.5f));
    const auto instance = InstanceOf(material, *mDevice);
    const ADrawContext& context = *mContext;
    const vec4<float> opaque(1, 1, 1, 1), seeThrough(1, 1, 1, 0.5f);
    EXPECT_TRUE(instance->IsTransparent(context, &opaque));
    // Stays off for the rest of the test. While the cut-out counts, it alone makes the instance
    // transparent and would hide what the colour and the extra opacity do. With it off, an alpha
    // of 1 gives false and an alpha of 0.5 gives true.
    instance->CutoutIsTransparent(false);
    EXPECT_FALSE(instance->IsTransparent(context, &opaque));
    EXPECT_TRUE(instance->IsTransparent(context, &seeThrough));
    const int extra = instance->Values().Parameters().IndexOfName(N("ExtraOpacity"));
    ASSERT_GE(extra, 0);
    // An opacity above 1 does not make the instance transparent, whereas 0.25 below does, even
    // with a colour whose alpha is 1.
    instance->ExtraOpacity(1.5f);
    EXPECT_FALSE(instance->IsTransparent(context, &opaque));
    instance->ExtraOpacity(0.25f);
    EXPECT_EQ(instance->Values().AsFloat(extra), 0.25f);
    EXPECT_TRUE(instance->IsTransparent(context, &opaque));
}

// The answer follows the values as they are now, however the values were cleaned before.
TEST_F(MarvaneEffect, ACutOutMapIsSeenWhenItIsWritten) {
    const AutoPtr<TextureInstance> map = new TextureInstance;
    MarvaneMaterial material;
    material.SurfaceCutout(FloatSource(map.Get()));
    const auto instance = InstanceOf(material, *mDevice);
    // Clears the marks of change before the first question. An answer worked out only when the
    // values are marked dirty would miss the map here.
    instance->Values().ClearDirty();
    EXPECT_TRUE(instance->HasCutoutMap()) << "cleaned before it was asked";
    const int index = instance->Values().Parameters().IndexOfName(N("SurfaceCutout_map"));
    ASSERT_GE(index, 0);
    // With a second argument AsTexture writes the value. The marks are cleared again straight
    // after, so an answer remembered from the check above would still be true and fail the last
    // one.
    instance->Values().AsTexture(index, nullptr);
    instance->Values().ClearDirty();
    EXPECT_FALSE(instance->HasCutoutMap());
}

// A channel source borrows its texture, so the host holds it until the conversion; the instance then holds a
// reference of its own and outlives the host's.
TEST_F(MarvaneEffect, AnInstanceKeepsTheTexturesOfItsMaps) {
    AutoPtr<TextureInstance> map = new TextureInstance;
    // A plain pointer that adds no reference, so it can identify the texture below without
    // disturbing the count.
    TextureInstance* const raw = map.Get();
    // On the heap so that the material can be destroyed in the middle of the test, while the
    // instance lives on.
    auto material = std::make_unique<MarvaneMaterial>();
    material->SurfaceAlbedo(ColorSource(raw));
    const auto instance = InstanceOf(*material, *mDevice);
    map.Reset();
    // The material has to go as well as the host's pointer, or a reference held by it would be
    // included in the count below.
    material.reset();
    const int index = instance->Values().Parameters().IndexOfName(N("SurfaceAlbedo_map"));
    ASSERT_GE(index, 0);
    TextureInstance* const held = instance->Values().AsTexture(index);
    ASSERT_EQ(held, raw);
    // Exactly one reference is left, the instance's own: none would mean a dead texture, and a
    // second would mean that something else still holds it.
    EXPECT_EQ(held->RefCount(), 1);
}

// The host may let go of its textures as soon as the material has them, bump maps and channel maps alike.
TEST_F(MarvaneEffect, TexturesTheHostLetsGoOfBeforeTheConversionAreKept) {
    MarvaneMaterial material;
    // The layered type is needed for the bottom bump map, whose texture is looked for below under
    // "Bump2_map".
    material.MaterialType(MarvaneMaterial::Layered);
    // Pairs each texture with the parameter it should end up in. The pointers own nothing, so they
    // do not help to keep the textures alive.
    std::vector<std::pair<std::string, TextureInstance*>> given;
    const int before = TextureInstance::NetObjectCount();
    {
        // Stands for the host's references. The vector ends with this block, and from there on the
        // material has to keep the textures.
        std::vector<AutoPtr<TextureInstance>> host;
        const auto texture = [&](const char* name) {
            // Takes the address of the texture, not of the vector's element, so it stays good when
            // the vector grows and moves its elements.
            TextureInstance* made = host.emplace_back(new TextureInstance).Get();
            given.emplace_back(name, made);
            return made;
        };
        material.SurfaceBumpMap(new BumpMap(texture("Bump_map")));
        material.LayeredBottomBumpMap(new BumpMap(texture("Bump2_map")));
        material.SurfaceAlbedo(ColorSource(texture("SurfaceAlbedo_map")));
        material.SurfaceRoughness(FloatSource(texture("SurfaceRough_map")));
    }
    // Four textures were made, so the count must be four above `before`: a lower number means that
    // one died with the block. It is checked before the conversion, so the instance's references
    // cannot be what keeps them.
    EXPECT_EQ(TextureInstance::NetObjectCount(), before + std::ssize(given));
    const auto instance = InstanceOf(material, *mDevice);
    ASSERT_TRUE(instance);
    for (const auto& [name, texture] : given) {
        const int index = instance->Values().Parameters().IndexOfName(N(name));
        ASSERT_GE(index, 0) << name;
        EXPECT_EQ(instance->Values().AsTexture(index), texture) << name;
    }
}

TEST_F(MarvaneEffect, TranslucencyAndInvisibility) {
    MarvaneMaterial material;
    material.MaterialType(MarvaneMaterial::Transparent);
    material.TransparentIndexOfRefraction(FloatSource(1.0f));
    EXPECT_TRUE(InstanceOf(material, *mDevice)->IsInvisible());
    // A slight tint is enough: with the index still at 1, lowering one channel from 1 to 0.99
    // makes the material visible.
    material.TransparentAbsorptionColor(ColorSource(vec3<float>(1, 1, 0.99f)));
    EXPECT_FALSE(InstanceOf(material, *mDevice)->IsInvisible());
    const ADrawContext& context = *mContext;
    EXPECT_FALSE(InstanceOf(material, *mDevice)->IsTranslucent(context));
    // The type is still Transparent here, so this depth makes the instance translucent whatever
    // its name suggests about opaque materials.
    material.OpaqueTranslucentDepth(0.5f);
    EXPECT_TRUE(InstanceOf(material, *mDevice)->IsTranslucent(context));
}

TEST_F(MarvaneEffect, InstancesCarryTheDiffuseColourAndTheGlazingsCulling) {
    const vec3<float> colour(0.2f, 0.4f, 0.6f);
    MarvaneMaterial material;
    material.OpaqueDiffuseColor(ColorSource(colour));
    // Both colours are set before the first conversion, and one is the other reversed, so taking
    // the wrong one shows. The type then decides which is carried: the opaque one, the layered top
    // one, or plain white for a metal.
    material.LayeredTopDiffuseColor(ColorSource(vec3<float>(0.6f, 0.4f, 0.2f)));
    EXPECT_EQ(InstanceOf(material, *mDevice)->DiffuseSource().Literal(), colour);
    material.MaterialType(MarvaneMaterial::Layered);
    EXPECT_EQ(InstanceOf(material, *mDevice)->DiffuseSource().Literal(), vec3<float>(0.6f, 0.4f, 0.2f));
    material.MaterialType(MarvaneMaterial::Metal);
    EXPECT_EQ(InstanceOf(material, *mDevice)->DiffuseSource().Literal(), vec3<float>(1, 1, 1));

    material.MaterialType(MarvaneMaterial::Glazing);
    for (const bool culling : {true, false}) {
        material.GlazingBackfaceCulling(culling);
        // Converted anew for each setting, since the material was changed after the previous
        // instance was made. The override state must exist in both cases, also when it only turns
        // culling off.
        const auto instance = InstanceOf(material, *mDevice);
        ASSERT_TRUE(instance->HasOverrideState());
        ARasterizerState* state = instance->HasOverrideState()->RasterizerState();
        ASSERT_TRUE(state);
        EXPECT_EQ(state->CullMode(), culling ? ECull::Back : ECull::None);
    }
}

// A clone answers as the instance it copies: its diffuse colour and its choice about cut-outs.
TEST_F(MarvaneEffect, AClonedInstanceKeepsItsDiffuseColourAndItsCutOutChoice) {
    const vec3<float> colour(0.2f, 0.4f, 0.6f);
    MarvaneMaterial material;
    material.OpaqueDiffuseColor(ColorSource(colour));
    material.SurfaceCutout(FloatSource(0.5f));
    const vec4<float> opaque(1, 1, 1, 1);
    // Both choices are tried because counting cut-outs is what a new instance does: a clone that
    // fell back to it would pass with true and fail with false.
    for (const bool cutoutIsTransparent : {false, true}) {
        const auto instance = InstanceOf(material, *mDevice);
        instance->CutoutIsTransparent(cutoutIsTransparent);
        const AutoPtr<MarvaneMaterialEffectInstance> clone = instance->Clone();
        EXPECT_EQ(clone->DiffuseSource().Literal(), colour);
        EXPECT_EQ(clone->CutoutIsTransparent(), cutoutIsTransparent);
        // The colour has an alpha of 1, so the cut-out alone can make the clone transparent and
        // the answer equals the choice.
        EXPECT_EQ(clone->IsTransparent(*mContext, &opaque), cutoutIsTransparent);
        EXPECT_FALSE(clone->IsInvisible()) << "only a transparent material can be invisible";
    }
}

TEST_F(MarvaneEffect, AClonedEffectHasTheSameGraphs) {
    MarvaneMaterial material;
    const auto instance = InstanceOf(material, *mDevice);
    auto* effect = dynamic_cast<MarvaneMaterialEffect*>(instance->Effect());
    ASSERT_TRUE(effect);
    const AutoPtr<IRenderEffect> clone = effect->CloneEffect(*mDevice);
    auto* copy = dynamic_cast<MarvaneMaterialEffect*>(clone.Get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Name(), effect->Name());
    // These compare pointers, so the clone must share the very same graph objects; equal copies of
    // them would fail.
    EXPECT_EQ(copy->PixelShader(), effect->PixelShader());
    EXPECT_EQ(copy->GlossShader(), effect->GlossShader());
    // An effect that was never given graphs must clone without failing and still have none. The
    // temporary is gone after this statement, so the clone is examined without its source.
    const AutoPtr<IRenderEffect> bare = MarvaneMaterialEffect(*mDevice).CloneEffect(*mDevice);
    EXPECT_EQ(dynamic_cast<MarvaneMaterialEffect*>(bare.Get())->PixelShader(), nullptr);
}

} // namespace
} // namespace Vyr::Test
