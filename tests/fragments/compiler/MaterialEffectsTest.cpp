// A material instance asks the effect cache for its compiled effect and binds it to its fragments.

#include "fragments/Builders.h"
#include "support/PictureTest.h"
#include "support/TestAllocator.h"
#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/fragments/EffectEx.h"
#include "vyr/fragments/FragmentEffect.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/MaterialInstance.h"
#include "vyr/fragments/ShaderStageSet.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/objects/ClassFactory.h"

namespace Vyr::Test {
namespace {

using namespace Devices;

class MaterialEffects : public PictureTest {
protected:
    MaterialEffects() {
        mEffect->Initialize(ObjModel::Factory().CreateAs<AFragment>(N("blinnSurface")));
        mInstance = mEffect->NewInstance();
    }

    MaterialInstance& Material() const { return *mEffect->Material(); }
    const AFragmentEffectInstance& Instance() const {
        return dynamic_cast<const AFragmentEffectInstance&>(*mInstance);
    }

    static bool HasParameter(IRenderEffect* effect, std::string_view name) {
        return effect && effect->Parameters().Contains(N(name));
    }

    AutoPtr<AFragmentEffect> mEffect = new AFragmentEffect(*mDevice);
    AutoPtr<EffectInstance> mInstance;
};

// Without a scheme the material is compiled for one without any instance, which is made once and goes at
// shutdown, as the leak check sees.
TEST_F(MaterialEffects, WithoutASchemeHaveNoInstancesNotEvenAnAmbientShader) {
    const AutoPtr<GraphicScheme> scheme = new GraphicScheme;
    scheme->UpdateActivateCompositeKey(mDevice->SceneStamp());
    IRenderEffect* ambient = Material().CreateEffect(*mDevice, scheme, nullptr, Instance());
    ASSERT_NE(ambient, nullptr);
    EXPECT_TRUE(HasParameter(ambient, "ambientShader_0_fiu_ambientIn"));

    IRenderEffect* bare = Material().CreateEffect(*mDevice, nullptr, nullptr, Instance());
    ASSERT_NE(bare, nullptr);
    EXPECT_NE(bare, ambient);
    EXPECT_FALSE(HasParameter(bare, "ambientShader_0_fiu_ambientIn"));
    EXPECT_EQ(Material().CreateEffect(*mDevice, nullptr, nullptr, Instance()), bare);
    MaterialInstance::ClearEmptyGraphicScheme();
    EXPECT_EQ(Material().CreateEffect(*mDevice, nullptr, nullptr, Instance()), bare);
}

TEST_F(MaterialEffects, AreMadeAgainOnlyWhenTheSchemeOrTheKeyChanges) {
    AutoPtr<EffectEx> effect;
    ASSERT_TRUE(Material().CreateEffectAndMaps(*mContext, effect, Instance()));
    ASSERT_TRUE(effect);
    // Held, so that the instance a new effect replaces is still there to compare with.
    const AutoPtr<EffectInstance> compiled = effect->RenderEffect();
    ASSERT_NE(compiled.Get(), nullptr);
    EXPECT_EQ(effect->SchemeKey(), mContext->ActiveGraphicScheme().ActivateCompositeKey());
    EXPECT_FALSE(Material().CreateEffectAndMaps(*mContext, effect, Instance()));
    EXPECT_EQ(effect->RenderEffect(), compiled.Get());

    // Another key of the instance under the same scheme is another effect.
    EXPECT_TRUE(mInstance->InstancedFlag(true));
    EXPECT_TRUE(Material().CreateEffectAndMaps(*mContext, effect, Instance()));
    ASSERT_NE(effect->RenderEffect(), nullptr);
    EXPECT_NE(effect->RenderEffect()->Effect(), compiled->Effect());
    EXPECT_FALSE(Material().CreateEffectAndMaps(*mContext, effect, Instance()));
    EXPECT_TRUE(mInstance->InstancedFlag(false));

    const AutoPtr<GraphicScheme> lit = new GraphicScheme;
    lit->AddInstance(AutoPtr(new LightInstance(ELightType::Directional, false)));
    mContext->LocalGraphicScheme(lit);
    EXPECT_TRUE(Material().CreateEffectAndMaps(*mContext, effect, Instance()));
    ASSERT_NE(effect->RenderEffect(), nullptr);
    EXPECT_NE(effect->RenderEffect(), compiled.Get());
    EXPECT_TRUE(HasParameter(effect->RenderEffect()->Effect(), "distantLight_0_fiu_direction"));
    mContext->LocalGraphicScheme(nullptr);
}

// A steady draw asks again with a stage set, whose key joins the scheme's: that is made once, not per draw.
TEST_F(MaterialEffects, AskingAgainAllocatesNothing) {
    AutoPtr<ShaderStageSet> stages = new ShaderStageSet;
    stages->Flags(static_cast<std::uint32_t>(EStageFlags::UseVertexShader));
    stages->SetupDefaultInstances();
    mContext->LocalShaderStageSet(stages);
    AutoPtr<EffectEx> effect;
    ASSERT_TRUE(Material().CreateEffectAndMaps(*mContext, effect, Instance()));
    EXPECT_EQ(TextOf(effect->SchemeKey()), "ambientShader_UseVertexShader_tangentBitangent");
    const TestAllocator allocator;
    for (int draw = 0; draw < 3; ++draw) {
        EXPECT_FALSE(Material().CreateEffectAndMaps(*mContext, effect, Instance()));
    }
    EXPECT_EQ(allocator.Allocations(), 0);
    mContext->LocalShaderStageSet(nullptr);
}

// The joined key is kept for one pair: another stage set under the same scheme joins its own key.
TEST_F(MaterialEffects, AnotherStageSetUnderTheSameSchemeJoinsItsOwnKey) {
    const auto draw = [&](EStageFlags flags) {
        AutoPtr<ShaderStageSet> stages = new ShaderStageSet;
        stages->Flags(static_cast<std::uint32_t>(flags));
        stages->SetupDefaultInstances();
        mContext->LocalShaderStageSet(stages);
        AutoPtr<EffectEx> effect;
        EXPECT_TRUE(Material().CreateEffectAndMaps(*mContext, effect, Instance()));
        mContext->LocalShaderStageSet(nullptr);
        stages->UpdateCompositeKey(mDevice->SceneStamp());
        return std::pair{TextOf(effect->SchemeKey()), "ambientShader_" + TextOf(stages->CompositeKey())};
    };
    const auto [vertex, vertexExpected] = draw(EStageFlags::UseVertexShader);
    EXPECT_EQ(vertex, vertexExpected);
    const auto [position, positionExpected] =
        draw(EStageFlags::UseVertexShader | EStageFlags::UseTessellationShader);
    EXPECT_EQ(position, positionExpected);
    EXPECT_NE(position, vertex);
}

} // namespace
} // namespace Vyr::Test
