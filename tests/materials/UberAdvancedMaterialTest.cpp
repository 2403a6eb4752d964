/*
 * Checks how a material's settings, the draw context, the scheme and its lights become a 64-bit
 * specialization key, and how a draw picks the shader variant for that key and sends it values.
 * The fixture holds a recording device, one material instance and one context. Tests set values
 * and then compare either the key with bits spelled out by number or the recorded calls with their
 * expected text. What was sent in one draw affects what the next one sends, so the order of steps
 * inside a test matters. Later tests cover copies and assignment, sharing of the shader text,
 * vertex formats and other device classes.
 */
#include "fragments/Builders.h"
#include "shaders/SorbelTexts.h"
#include "support/StockEffects.h"
#include "support/SystemFixture.h"
#include "support/TestAllocator.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/lights/IBLInstance.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/lights/VoxelConeTracingSetting.h"
#include "vyr/materials/AssetInstance.h"
#include "vyr/materials/UberAdvancedMaterialEffect.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/math/Plane.h"
#include "vyr/system/caches/CacheAccess.h"

#include <functional>

namespace Vyr::Test {
namespace {

using namespace Devices;
using Uber = UberAdvancedMaterialEffectInstance;
using testing::Contains;
using testing::ContainsRegex;
using testing::ElementsAre;
using testing::IsEmpty;

// The key with the numbered bits set; naming a bit twice changes nothing. Bits({9, 12}) is 0x200 +
// 0x1000 = 0x1200, the default key.
constexpr std::int64_t Bits(std::initializer_list<int> bits) {
    std::int64_t key = 0;
    for (const int bit : bits) {
        // The one has to be 64 bits wide before the shift, since bits up to 59 are used.
        key |= std::int64_t{1} << bit;
    }
    return key;
}

constexpr std::int64_t kDefaultKey = 0x1200; // FACE_FORWARD and COMPUTE_SPECULAR

class UberMaterial : public DeviceTest {
protected:
    UberMaterial() : DeviceTest(DiagnosticSetup{.className = DeviceNames::Dx11()}) { Reset(); }

    // Puts the device back to its default state and replaces the instance and the context, so that
    // lights, clipping planes and material values of an earlier case are gone. The device itself
    // stays, and mStamp goes on counting.
    void Reset() {
        mDevice->SetDefaultState();
        mUber = NewStockInstance<Uber>(mDevice, L"Stock_UberAdvancedMaterial");
        mContext = new ADrawContext(mDevice);
        mContext->ViewMatrix(nullptr);
        mContext->ProjMatrix(nullptr);
        const _Box2 viewport(0, 0, 8, 8);
        mDevice->SetViewport(&viewport);
    }

    std::vector<std::string> Draw(std::string_view prefix) {
        // Throws away what was recorded before, so that the result holds only the calls of this
        // draw. An empty prefix returns all of them.
        TakeCalls(mDevice);
        // An empty mesh is enough, as the tests look at the variant and the values sent and not at
        // geometry.
        DrawManager::DrawEffectPasses(*mContext, *mUber, AutoPtr<SimpleMesh>(new SimpleMesh));
        return TakeCalls(mDevice, prefix);
    }

    AutoPtr<LightInstance> AddLight(ELightType type, bool shadow = false) {
        AutoPtr<LightInstance> light = new LightInstance(type, shadow);
        // The light needs a colour: one whose diffuse, specular and ambient colours are all black
        // is not counted in the key.
        light->LightProperties().Color({1, 1, 1});
        mContext->ActiveGraphicScheme().AddInstance(light);
        return light;
    }

    /// As a draw computes it, with the scheme's key brought up to date.
    std::int64_t Key() {
        mContext->ActiveGraphicScheme().UpdateCompositeKey(++mStamp);
        return mUber->ComputeSpecializationKey(mContext);
    }

    // Raised before each use, so the first scheme update gets 1 and no two calls of Key pass the
    // same stamp.
    int mStamp = 0;

    AutoPtr<Uber> mUber;
    AutoPtr<ADrawContext> mContext;
};

TEST_F(UberMaterial, TheEffectDeclaresItsParametersInTheirOrder) {
    const AParameterSet& parameters = mUber->Effect()->Parameters();
    // The count and the indices below pin the order: a parameter inserted before one of them
    // shifts it and fails the test.
    ASSERT_EQ(parameters.Count(), 90);
    EXPECT_EQ(parameters.IndexOfName(N("LightInfoArray")), 87);
    EXPECT_EQ(parameters.IndexOfName(N("TintColor")), 79);
    EXPECT_EQ(parameters.IndexOfName(N("BumpMap2IsNormal")), 61);
    EXPECT_FLOAT_EQ(mUber->IndexOfRefraction(), 1.4f);
    EXPECT_FLOAT_EQ(mUber->BumpAmount().Literal(), 0.3f);
    EXPECT_TRUE(mUber->ReflectEnvironment() && mUber->EnergyConservation() && mUber->AlphaTestEnabled());
    // Semantics are numbered apart from the parameters: these indices lie beyond the 90
    // parameters.
    EXPECT_EQ(UberAdvancedMaterialEffect::Semantics()[97], N("BumpMap"));
    EXPECT_EQ(UberAdvancedMaterialEffect::Semantics()[100], N("BumpMapOffset"));
    EXPECT_EQ(UberAdvancedMaterialEffect::Semantics()[124], N("CutoutOpacityMapInvert"));
    EXPECT_EQ(UberAdvancedMaterialEffect::Semantics()[137], N("IESSampler"));
    // A macro's index is its bit in the key: bit 59 is the one that a cut-out by vertex alpha sets
    // in MaterialBitsFollowTheChannels.
    EXPECT_EQ(UberAdvancedMaterialEffect::MacroNames()[59].View(), "CUTOUT_OPACITY_VERTEX_ALPHA");
}

TEST_F(UberMaterial, ChannelsTakeOnlyTheirKinds) {
    const AutoPtr<TextureInstance> map = new TextureInstance;
    const AutoPtr<ShadeFragment> fragment = new ShadeFragment;
    // A fragment is refused here and the channel stays a literal, while the vertex source below is
    // accepted and leaves the literal white.
    mUber->DiffuseColor(ColorSource(fragment.Get(), N("key")));
    EXPECT_EQ(mUber->DiffuseColor().Source(), ColorSource::SourceLiteral);
    mUber->DiffuseColor(ColorSource(ColorSource::SourceVertex));
    EXPECT_EQ(mUber->DiffuseColor().Source(), ColorSource::SourceVertex);
    EXPECT_EQ(mUber->DiffuseColor().Literal(), vec3<float>(1, 1, 1));

    // The specular level refuses the vertex source and keeps its 1; the cut-out opacity at the end
    // of the test accepts it.
    mUber->SpecularLevel(FloatSource(FloatSource::SourceVertex));
    EXPECT_EQ(mUber->SpecularLevel(), FloatSource(1.0f));

    // A literal set after a map has to switch the map off again, or the channel would still read
    // as mapped.
    mUber->DiffuseLevel(FloatSource(map.Get()));
    mUber->DiffuseLevel(FloatSource(0.4f));
    EXPECT_EQ(mUber->DiffuseLevel(), FloatSource(0.4f));

    mUber->SpecularColor(ColorSource(map.Get()));
    // Removes the map through the value block, past the channel's setter, so the switch that says
    // "mapped" stays on.
    mUber->Values().AsTexture(RowIndex(UberAdvancedMaterialEffect::kParameters, L"SpecularColorMap"),
                              nullptr);
    EXPECT_EQ(mUber->SpecularColor(), ColorSource()) << "a map switch without a map reads white";

    mUber->CutoutOpacity(FloatSource(FloatSource::SourceVertex));
    EXPECT_EQ(mUber->CutoutOpacity().Source(), FloatSource::SourceVertex);
}

TEST_F(UberMaterial, TransparencyFollowsTheLevelTheCutoutAndTheAlpha) {
    // With no colour passed in, the context's alpha of 0.5 decides; the opaque colour passed below
    // takes its place.
    mContext->ExtraColorAndAlpha({1, 1, 1, 0.5f});
    EXPECT_TRUE(mUber->IsTransparent(*mContext, nullptr));
    const vec4<float> opaque(1, 1, 1, 1);
    EXPECT_FALSE(mUber->IsTransparent(*mContext, &opaque));
    mUber->CutoutOpacity(FloatSource(0.5f));
    EXPECT_TRUE(mUber->IsTransparent(*mContext, &opaque));
    mUber->CutoutIsTransparent(false);
    EXPECT_FALSE(mUber->IsTransparent(*mContext, &opaque));
    // The cut-out still does not count here, so the level alone makes the instance transparent.
    mUber->TransparencyLevel(FloatSource(0.1f));
    EXPECT_TRUE(mUber->IsTransparent(*mContext, &opaque));
}

TEST_F(UberMaterial, MaterialBitsFollowTheChannels) {
    const AutoPtr<TextureInstance> map = new TextureInstance;
    // The cases capture this plain pointer; `map` above keeps the texture alive until the loop has
    // run. An empty texture will do, since the key depends only on whether a map is set.
    TextureInstance* m = map.Get();
    const struct {
        const char* name;
        std::function<void(Uber&)> arrange;
        std::int64_t key;
    } cases[] = {
        {"defaults", [](Uber&) {}, kDefaultKey},
        {"no specular, whatever its maps",
         [m](Uber& u) {
             // A specular level of 0 drops bit 12 and, with it, every bit that the maps, the
             // anisotropy and the custom reflectivity below would set. Only FACE_FORWARD, bit 9,
             // remains.
             u.SpecularLevel(FloatSource(0.0f));
             u.SpecularColor(ColorSource(m));
             u.SpecularGlossiness(FloatSource(m));
             u.Anisotropy(0.5f);
             u.CustomReflectivity(true);
             u.CustomReflectivityAtNormalAngle(FloatSource(m));
         },
         Bits({9})},
        {"a second bump that excludes the only lobe",
         [m](Uber& u) {
             // Without specular the diffuse lobe is the only one left, and the second bump is kept
             // out of it, so none of its bits are set. The next case keeps specular and gets bits
             // 6, 7 and 10.
             u.SpecularLevel(FloatSource(0.0f));
             u.BumpMap2(m);
             u.BumpExcludesDiffuse(true);
         },
         Bits({9})},
        {"a second bump",
         [m](Uber& u) { u.BumpMap2(m), u.BumpMapIsNormal2(true), u.BumpExcludesDiffuse(true); },
         kDefaultKey | Bits({6, 7, 10})},
        {"a bump map with a mapped amount", [m](Uber& u) { u.BumpMap(m), u.BumpAmount(FloatSource(m)); },
         kDefaultKey | Bits({3, 5})},
        {"normals ignored", [m](Uber& u) { u.BumpMap(m), u.IgnoreNormals(true); }, Bits({12})},
        {"diffuse as transparent", [](Uber& u) { u.UseDiffuseAsTransparent(true); },
         kDefaultKey | Bits({41})},
        {"vertex diffuse", [](Uber& u) { u.DiffuseColor(ColorSource(ColorSource::SourceVertex)); },
         kDefaultKey | Bits({1})},
        {"cut-out below 1", [](Uber& u) { u.CutoutOpacity(FloatSource(0.5f)); }, kDefaultKey | Bits({47})},
        {"cut-out by vertex alpha", [](Uber& u) { u.CutoutOpacity(FloatSource(FloatSource::SourceVertex)); },
         kDefaultKey | Bits({47, 59})},
        {"mapped cut-out", [m](Uber& u) { u.CutoutOpacity(FloatSource(m)); }, kDefaultKey | Bits({26, 47})},
        {"darkening tint",
         [](Uber& u) {
             // One component below 1 is enough for the tint's bit, here the alpha. The next case
             // has 2, 1, 1, 1 and gets no bit.
             u.TintColor({1, 1, 1, 0.5f});
         },
         kDefaultKey | Bits({27})},
        {"a tint that only brightens is ignored",
         [](Uber& u) {
             u.TintColor({2, 1, 1, 1});
         },
         kDefaultKey},
        {"anisotropic Ward", [](Uber& u) { u.Anisotropy(0.5f); }, kDefaultKey | Bits({14})},
        {"Blinn-Phong is never anisotropic",
         [](Uber& u) { u.Anisotropy(0.5f), u.HighlightType(Uber::BlinnPhong); }, kDefaultKey | Bits({13})},
        {"mapped transparency colour needs transparency",
         [m](Uber& u) { u.TransparencyColor(ColorSource(m)), u.TransparencyColor2(ColorSource(m)); },
         kDefaultKey},
        {"mapped transparency colours",
         [m](Uber& u) {
             // The colour maps count only once the level makes the material transparent. A literal
             // level sets no bit of its own, as the case after this one shows.
             u.TransparencyLevel(FloatSource(0.5f));
             u.TransparencyColor(ColorSource(m));
             u.TransparencyColor2(ColorSource(m));
             u.TransparencyColorBlendMethod(Uber::MultiplyColors);
         },
         kDefaultKey | Bits({19, 21})},
        {"a second transparency colour map without a blend",
         [m](Uber& u) {
             u.TransparencyLevel(FloatSource(0.5f));
             u.TransparencyColor2(ColorSource(m));
         },
         kDefaultKey},
        {"extra transparency colour without transparency",
         [](Uber& u) { u.TransparencyColor(ColorSource(ColorSource::SourceExtra)); }, kDefaultKey},
        {"extra transparency colour",
         [](Uber& u) {
             u.TransparencyLevel(FloatSource(0.5f));
             u.TransparencyColor(ColorSource(ColorSource::SourceExtra));
         },
         kDefaultKey | Bits({24})},
        {"mapped reflectivity at grazing incidence alone",
         [m](Uber& u) {
             // Bit 18 stands for the grazing map. The second map for the normal angle adds nothing
             // here, because no blend method is set; the next case sets one and gets bit 44 as
             // well.
             u.CustomReflectivity(true);
             u.CustomReflectivityAtGrazingAngle(FloatSource(m));
             u.CustomReflectivityAtNormalAngle2(FloatSource(m));
         },
         kDefaultKey | Bits({16, 18})},
        {"custom reflectivity maps",
         [m](Uber& u) {
             u.CustomReflectivity(true);
             u.CustomReflectivityAtNormalAngle(FloatSource(m));
             u.CustomReflectivityAtNormalAngle2(FloatSource(m));
             u.ReflectivityAtNormalAngleBlendMethod(Uber::LerpFloatToMap);
             u.CustomReflectivityAtGrazingAngle(FloatSource(m));
         },
         kDefaultKey | Bits({16, 17, 18, 44})},
        {"instanced, UV clip, second colours",
         [m](Uber& u) {
             // Each of the four settings adds one bit, and the literal diffuse colour that the
             // second one blends with adds none.
             u.InstancedFlag(true), u.UVClipFlag(true), u.DiffuseColor2(ColorSource(m)),
                 u.LerpFactor(FloatSource(m));
         },
         kDefaultKey | Bits({29, 40, 42, 45})},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh instance, as the settings would otherwise pile up from one
        // case to the next.
        Reset();
        c.arrange(*mUber);
        // Without a context the key holds the material's own bits and nothing from lights, tests
        // or outputs.
        EXPECT_EQ(mUber->ComputeSpecializationKey(nullptr), c.key) << c.name;
    }
}

TEST_F(UberMaterial, TheDrawAddsItsLightsTestsAndOutputs) {
    EXPECT_EQ(Key(), kDefaultKey);
    mContext->AlphaTestEnabled(true);
    mContext->AlphaTestFunction(ECompare::Greater);
    EXPECT_EQ(Key(), kDefaultKey | Bits({28}));
    // The alpha test needs the consent of both sides: the context still has it on, and the
    // material alone takes the bit away.
    mUber->AlphaTestEnabled(false);
    EXPECT_EQ(Key(), kDefaultKey);

    mContext->ClippingPlanes(new XPlaneSet<float>(1));
    EXPECT_EQ(Key(), kDefaultKey | Bits({46}));
    mContext->ClippingPlanes(nullptr);

    mContext->ActiveGraphicScheme().OITMode(EOITMode::WeightedProduct16Bit);
    EXPECT_EQ(Key(), kDefaultKey | Bits({49, 50}));
    mContext->ActiveGraphicScheme().OITMode(EOITMode::DepthPeelingInit);
    EXPECT_EQ(Key(), kDefaultKey);
    // Exactly one message, from the unsupported mode, which adds no bits; every earlier key in
    // this test must therefore have been computed without one.
    EXPECT_THAT(Messages(), ElementsAre(ContainsRegex("Unsupported OIT mode in UberAdvancedEffect")));
}

TEST_F(UberMaterial, LightsAreCountedUpToEight) {
    // Eight lights, points and spots in turn, fill all the places before the two directional ones
    // are added.
    for (int i = 0; i < 4; ++i) {
        AddLight(ELightType::Point);
        AddLight(ELightType::Spot);
    }
    AddLight(ELightType::Directional);
    AddLight(ELightType::Directional, true);
    // Were the last light counted, its shadow would set bit 25, as the single shadowed spot does
    // at the end of the test.
    EXPECT_EQ(Key(), kDefaultKey | Bits({38, 39})) << "the shadowed light lies beyond the eighth";

    Reset();
    const AutoPtr<LightInstance> dark = AddLight(ELightType::Point);
    dark->LightProperties().Color({0, 0, 0});
    dark->LightProperties().SpecularColor({0, 0, 0});
    dark->LightProperties().AmbientColor({0, 0, 0});
    EXPECT_EQ(Key(), kDefaultKey) << "a degenerate light is not counted";
    AddLight(ELightType::Spot, true);
    EXPECT_EQ(Key(), kDefaultKey | Bits({25, 38}));
}

TEST_F(UberMaterial, ConeTracingLeavesOutWhatItsPassesCannotUse) {
    const AutoPtr<TextureInstance> map = new TextureInstance;
    mUber->BumpMap(map);
    mUber->Anisotropy(0.5f);
    mUber->TintColor({1, 1, 1, 0.5f});
    mUber->TransparencyLevel(FloatSource(0.5f));
    mContext->ClippingPlanes(new XPlaneSet<float>(1));
    const AutoPtr<LightInstance> shadowed = AddLight(ELightType::Point, true);
    // The key before cone tracing, against which the modes below are read: bump 3, anisotropy 14,
    // shadow 25, tint 27, lights 38 and clipping 46.
    const std::int64_t lit = Key();
    EXPECT_EQ(lit, kDefaultKey | Bits({3, 14, 25, 27, 38, 46}));

    const AutoPtr<VoxelConeTracingSetting> setting = new VoxelConeTracingSetting;
    mContext->ActiveGraphicScheme().VoxelConeTracing(setting);
    setting->Mode(EVoxelConeTracingMode(1));
    // Repeats the stamp that the first call of Key passed. The next call passes 2 and has to see
    // the mode set in between.
    mContext->ActiveGraphicScheme().UpdateCompositeKey(1);
    // The shadowed light's shadow-map technique takes the place of UBER_SHADOW.
    EXPECT_EQ(Key(), Bits({9, 27, 51, 55})) << "voxelization";
    // Asked after the key of the same mode each time, so that key and feature level are checked
    // together; the third mode has to bring the level down again.
    EXPECT_EQ(mUber->RequiredFeatureLevel(), EFeatureLevel::Level5_0);
    setting->Mode(EVoxelConeTracingMode(2));
    // Bump, specular and lights are back, which voxelization had dropped; anisotropy, the plain
    // shadow bit and clipping stay out in all three modes.
    EXPECT_EQ(Key(), Bits({3, 9, 12, 27, 38, 52, 53, 55})) << "cone tracing";
    EXPECT_EQ(mUber->RequiredFeatureLevel(), EFeatureLevel::Level5_0);
    setting->Mode(EVoxelConeTracingMode(3));
    EXPECT_EQ(Key(), Bits({3, 9, 12, 27, 38, 53, 55, 58})) << "the cone tracing G-pass";
    EXPECT_EQ(mUber->RequiredFeatureLevel(), EFeatureLevel::Level2_0) << "the G-pass draws on any device";

    // The cascades and the exponential variance map have techniques of their own; other shadowers, none.
    setting->Mode(EVoxelConeTracingMode(2));
    for (const auto& [fragment, technique] :
         {std::pair("shadowerCSM4", Bits({56})), std::pair("shadowerExpVar4WrapDepth", Bits({57})),
          std::pair("shadowerPCF1", std::int64_t{0})}) {
        const AutoPtr<AFragment> shader = ObjModel::Factory().CreateAs<AFragment>(N(fragment));
        ASSERT_TRUE(shader) << fragment;
        // Replaces the fragment on the same light, so the three rows differ in the technique bit
        // alone: 56, 57 or none in place of 55.
        shadowed->Shadower()->ShaderFragment(shader);
        EXPECT_EQ(Key(), Bits({3, 9, 12, 27, 38, 52, 53}) | technique) << fragment;
    }
}

TEST_F(UberMaterial, ReflectingTheEnvironmentChangesTheKeyUnderTheSameScheme) {
    const AutoPtr<TextureInstance> radiance = new TextureInstance;
    AutoPtr<ShadeFragment> specular = MakeFragment("shine", {}, {});
    // The environment's contribution is a fragment with a radiance texture as input; no ordinary
    // light is in the scheme, so no light bits appear below.
    AddInput(*specular, "radiance_tex", EType::Texture2)->AsTexture(radiance);
    const AutoPtr ibl = new IBLInstance;
    ibl->SpecularShader(specular);
    mContext->ActiveGraphicScheme().AddInstance(ibl);

    EXPECT_EQ(Key(), kDefaultKey | Bits({33}));
    mUber->ReflectEnvironment(false);
    EXPECT_EQ(Key(), kDefaultKey);
    mUber->ReflectEnvironment(true);
    mUber->SpecularLevel(FloatSource(0.0f));
    // Reflection is switched on again, but a specular level of 0 takes bit 33 away together with
    // bit 12.
    EXPECT_EQ(Key(), Bits({9}));
}

TEST_F(UberMaterial, AVariantReceivesTheValuesThatItsMacrosRead) {
    const AutoPtr<TextureInstance> bump = new TextureInstance;
    bump->Invert(true);
    mUber->BumpMap(bump);
    // An amount is sent as a hundredth of its value, negated when the map is inverted: 0.5 arrives
    // as -0.005, and the second bump's 0.25 further down as -0.0025.
    mUber->BumpAmount(FloatSource(0.5f));
    mUber->EmissiveColor({0.25f, 0, 0});
    mUber->SpecularLevel(FloatSource(0.0f));
    const std::vector<std::string> calls = Draw("");
    // With specular off the variant is built from two macros only, the bump map and FACE_FORWARD.
    EXPECT_THAT(calls, Contains(ContainsRegex("^NewFXEffect\\(\\w+, BUMPMAP, FACE_FORWARD\\)")));
    EXPECT_THAT(calls, Contains("ActivateFloat(gBumpAmount, -0.005)"));
    EXPECT_THAT(calls, Contains("ActivateFloat3(gEmissiveColor, 0.25, 0, 0)"));

    // Only a new map changes the sign of a literal amount.
    const AutoPtr<TextureInstance> upright = new TextureInstance;
    mUber->BumpMap(upright);
    EXPECT_THAT(Draw("ActivateFloat"), Contains("ActivateFloat(gBumpAmount, 0.005)"));

    // Reflectivities are sent as they are, not scaled as a bump amount is.
    mUber->SpecularLevel(FloatSource(1.0f));
    mUber->CustomReflectivity(true);
    mUber->CustomReflectivityAtNormalAngle(FloatSource(0.125f));
    mUber->CustomReflectivityAtNormalAngle2(FloatSource(0.25f));
    mUber->CustomReflectivityAtGrazingAngle(FloatSource(0.75f));
    mUber->ReflectivityAtNormalAngleBlendMethod(Uber::LerpFloatToMap);
    EXPECT_THAT(Draw("ActivateFloat"),
                testing::IsSupersetOf(
                    {"ActivateFloat(gF0, 0.125)", "ActivateFloat(gF02, 0.25)", "ActivateFloat(gF1, 0.75)"}));

    // So are the second bump's amount, by its own map's sign, the roughness, the anisotropy, the tint and the
    // clip transform, once a variant reads them.
    const AutoPtr<TextureInstance> second = new TextureInstance;
    second->Invert(true);
    mUber->BumpMap2(second);
    mUber->BumpAmount2(FloatSource(0.25f));
    mUber->DiffuseRoughness(0.5f);
    // The anisotropy is read only by a variant with the Ward highlight; with Blinn-Phong its bit
    // is not set.
    mUber->HighlightType(Uber::Ward);
    mUber->Anisotropy(2.0f);
    mUber->TintColor({0.5f, 0.25f, 1.0f, 1.0f});
    mUber->UVClipFlag(true);
    mUber->UVClipTransform(mat4<float>(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1));
    EXPECT_THAT(Draw("Activate"),
                testing::IsSupersetOf(
                    {"ActivateFloat(gBumpAmount2, -0.0025)", "ActivateFloat(gDiffuseRoughness, 0.5)",
                     "ActivateFloat(gAnisotropy, 2)", "ActivateFloat4(gTintColor, 0.5, 0.25, 1, 1)",
                     "ActivateMatrix(gUVClipTransform, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0.5, 0, "
                     "0, 1)"}));
}

TEST_F(UberMaterial, TransparencyThatTurnsOffLeavesNoLevelBehind) {
    mUber->TransparencyLevel(FloatSource(0.5f));
    EXPECT_THAT(Draw("ActivateFloat"), Contains("ActivateFloat(gTransparencyLevel, 0.5)"));
    // The variant that drew with 0.5 has to be sent the 0 as well, or it would go on using the old
    // level.
    mUber->TransparencyLevel(FloatSource(0.0f));
    EXPECT_THAT(Draw("ActivateFloat"), Contains("ActivateFloat(gTransparencyLevel, 0)"));

    // A colour and a fade set while transparency is off arrive when it turns on; a fade changed while it is
    // on arrives at the next draw.
    mUber->TransparencyColor(ColorSource(vec3<float>(0.5f, 0.25f, 0)));
    mUber->TransparencyLevelFade(0.25f);
    // This draw sends the changed values while transparency is off. The colour and the fade must
    // not be lost by it, since the next draw is expected to deliver both.
    Draw("");
    mUber->TransparencyLevel(FloatSource(0.5f));
    EXPECT_THAT(Draw("ActivateFloat"),
                testing::IsSupersetOf({"ActivateFloat3(gTransparencyColor, 0.5, 0.25, 0)",
                                       "ActivateFloat(gTransparencyLevelFade, 0.25)"}));
    mUber->TransparencyLevelFade(0.75f);
    EXPECT_THAT(Draw("ActivateFloat"), Contains("ActivateFloat(gTransparencyLevelFade, 0.75)"));
}

TEST_F(UberMaterial, ACleanInstanceSendsOnlyTheAmbientLevelAgain) {
    mUber->LerpFactor(FloatSource(0.75f));
    Draw("");
    EXPECT_FALSE(mUber->Values().IsDirty());
    // The same key finds the variant that the first draw created, so no second one is made.
    EXPECT_THAT(Draw("NewFXEffect"), IsEmpty());
    mUber->LerpFactor(FloatSource(0.5f));
    // Besides the values of every draw, only the lerp factor: the ambient level is written again, but as
    // the same value.
    EXPECT_THAT(Draw("ActivateFloat"), ElementsAre("ActivateFloat(gDepthPriority, 0)",
                                                   "ActivateFloat4(gExtraColorAndAlpha, 1, 1, 1, 1)",
                                                   "ActivateFloat(gLerpFactor, 0.5)"));
}

TEST_F(UberMaterial, ACleanUpdateAllocatesNothing) {
    AddLight(ELightType::Directional);
    mUber->DiffuseColor(ColorSource(vec3<float>(0.25f, 0.5f, 1)));
    IRenderEffect& effect = *mUber->Effect();
    // The first update may create the variant and fill its caches, so it runs before the counting
    // starts.
    effect.Update(*mContext, *mUber);
    const TestAllocator allocator;
    for (int i = 0; i < 100; ++i) {
        effect.Update(*mContext, *mUber);
    }
    EXPECT_EQ(allocator.Allocations(), 0);
}

TEST_F(UberMaterial, ACutoutMapCountsEvenAfterTheValuesWereSent) {
    const AutoPtr<TextureInstance> map = new TextureInstance;
    mUber->CutoutOpacity(FloatSource(map.Get()));
    Draw("");
    // Confirms that the draw has used up the changes. The question that follows must be answered
    // from the map that is set, not from a mark for pending changes.
    EXPECT_FALSE(mUber->Values().IsDirty());
    EXPECT_TRUE(mUber->HasCutoutMap());
    mUber->CutoutOpacity(FloatSource(1.0f));
    Draw("");
    EXPECT_FALSE(mUber->HasCutoutMap());
}

TEST_F(UberMaterial, ACopyHoldsItsOwnValuesAndKey) {
    mUber->TintColor({0.5f, 1, 1, 1});
    // The copy is made while the tint still darkens. Setting the original to white afterwards
    // removes bit 27 from the original and not from the copy.
    const AutoPtr<Uber> copy = static_cast<Uber*>(mUber->Clone());
    mUber->TintColor({1, 1, 1, 1});
    EXPECT_EQ(copy->ComputeSpecializationKey(nullptr), kDefaultKey | Bits({27}));
    EXPECT_EQ(mUber->ComputeSpecializationKey(nullptr), kDefaultKey);
}

/// Counts the references that instances hold on it.
class CountedAsset final : public halvex::platform::assets::IAssetInstance {
public:
    // Only counts and deletes nothing, so the asset can live on the stack. The test itself holds
    // no reference, and the count starts at 0.
    void AddRef() override { ++references; }
    void Release() override { --references; }
    int references = 0;
};

TEST_F(UberMaterial, ACopyKeepsItsOwnReferenceOnTheAsset) {
    CountedAsset asset;
    mUber->Asset(&asset);
    // Setting the same asset again must leave one reference, not two.
    mUber->Asset(&asset);
    EXPECT_EQ(asset.references, 1);
    {
        const AutoPtr<Uber> copy = static_cast<Uber*>(mUber->Clone());
        EXPECT_EQ(asset.references, 2);
        // Releases the original at once because nothing was drawn with it; the device would hold
        // on to a drawn instance and with it the second reference.
        mUber = nullptr;
        EXPECT_EQ(asset.references, 1);
        EXPECT_EQ(copy->Asset(), &asset);
    }
    EXPECT_EQ(asset.references, 0);
}

// An instance assigned another takes its values, its key as the other last computed it, and a reference on
// its asset.
TEST_F(UberMaterial, AnAssignedInstanceTakesTheKeyAndTheAsset) {
    CountedAsset asset;
    AddLight(ELightType::Directional);
    mUber->TintColor({0.5f, 1, 1, 1});
    mUber->Asset(&asset);
    Draw("");
    const std::int64_t key = Key();
    EXPECT_EQ(key, kDefaultKey | Bits({27, 38}));
    AutoPtr<Uber> other = NewStockInstance<Uber>(mDevice, L"Stock_UberAdvancedMaterial");
    // Gives the target a key that differs in the material bits, 1 and 9 against 9, 12 and 27, so
    // that the assignment shows.
    other->DiffuseColor(ColorSource(ColorSource::SourceVertex));
    other->SpecularLevel(FloatSource(0.0f));
    EXPECT_EQ(other->ComputeSpecializationKey(mContext), Bits({1, 9, 38}));
    *other = *mUber;
    // Both contexts are checked: with the scheme the key includes light bit 38, without it only
    // the material's bits, so the two must not be mixed up after the assignment.
    EXPECT_EQ(other->ComputeSpecializationKey(mContext), key);
    EXPECT_EQ(other->ComputeSpecializationKey(nullptr), kDefaultKey | Bits({27}));
    EXPECT_EQ(other->Asset(), &asset);
    EXPECT_EQ(asset.references, 2);
    other = nullptr;
    EXPECT_EQ(asset.references, 1);
    // The asset is a local of this test, so the instance has to let go of it before it is
    // destroyed.
    mUber->Asset(nullptr); // the device keeps the drawn instance past the test
}

TEST_F(UberMaterial, EffectsOfOneDeviceClassShareTheirText) {
    // Clones onto a second device of the same class, so that the two effects belong to different
    // devices.
    const AutoPtr<IRenderEffect> other =
        mUber->Effect()->CloneEffect(*CreateDiagDevice({.className = DeviceNames::Dx11()}));
    const char* first = nullptr;
    const char* second = nullptr;
    unsigned length = 0;
    static_cast<UberAdvancedMaterialEffect*>(mUber->Effect())
        ->InitalizeShaderSource(mDevice->VyrDevice()->CreationParameters(), &first, length);
    static_cast<UberAdvancedMaterialEffect*>(other.Get())
        ->InitalizeShaderSource(other->VirtualDevice()->VyrDevice()->CreationParameters(), &second, length);
    // Compares addresses and not characters: both effects must hand out the same copy of the text.
    EXPECT_EQ(first, second);
}

TEST_F(UberMaterial, ACloneOfTheEffectStartsFresh) {
    IRenderEffect& effect = *mUber->Effect();
    mUber->Values().Parameters();
    const AutoPtr<IRenderEffect> clone = effect.CloneEffect(*mDevice);
    EXPECT_NE(clone.Get(), &effect);
    // Asking the clone for the effect's interface must lead to the clone itself and not to the
    // effect it was made from.
    EXPECT_EQ(clone->GetInterface(UberAdvancedMaterialEffect::InterfaceID()), clone.Get());
    EXPECT_EQ(clone->Parameters().Count(), 90);
}

TEST_F(UberMaterial, WithoutAVariantTheVertexFormatIsThatOfTheDefaultInstance) {
    // Clears the record so that the variant created by the question below is the only one listed.
    TakeCalls(mDevice);
    const AVertexFormat& format = mUber->Effect()->RequiredVertexFormat(nullptr, nullptr);
    // With no instance given and nothing drawn, the effect has to create the variant of the
    // default key, 0x1200, to learn which vertex data it needs.
    EXPECT_THAT(TakeCalls(mDevice, "NewFXEffect"),
                ElementsAre(ContainsRegex("\\(\\w+, FACE_FORWARD, COMPUTE_SPECULAR\\)")));
    EXPECT_EQ(format.FormatBits(), EVertexFormat::Position | EVertexFormat::Normal);

    // An instance passed in is answered from its own settings, before any draw: a diffuse colour
    // from the vertices adds the colour element.
    mUber->DiffuseColor(ColorSource(ColorSource::SourceVertex));
    EXPECT_TRUE(HasAny(mUber->Effect()->RequiredVertexFormat(mUber, nullptr).FormatBits(),
                       EVertexFormat::FloatColor));
    // Once a variant has drawn, the effect asks it.
    Draw("");
    EXPECT_TRUE(HasAny(mUber->Effect()->RequiredVertexFormat(nullptr, nullptr).FormatBits(),
                       EVertexFormat::FloatColor));
}

TEST_F(UberMaterial, Direct3D12CompilesTheVertexAndPixelStagesOfItsOwnText) {
    const AutoPtr<AVirtualDevice> device = CreateDiagDevice({.className = N("VirtualDeviceDx12")});
    auto* effect =
        InterfaceCast<UberAdvancedMaterialEffect>(AcquireEffect(device, N("Stock_UberAdvancedMaterial")));
    ASSERT_TRUE(effect);
    const char* text = nullptr;
    unsigned length = 0;
    effect->InitalizeShaderSource(device->VyrDevice()->CreationParameters(), &text, length);
    // The length is part of the check, as the view is built from it and not from a terminating
    // zero.
    EXPECT_EQ(std::string_view(text, length), kSorbelTexts.direct3D12);
    EXPECT_NE(std::string_view(text, length).find("PS_AdvanceMaterial"), std::string_view::npos);

    mUber->Effect()->Parameters();
    auto* dx11 = static_cast<UberAdvancedMaterialEffect*>(mUber->Effect());
    // Reuses `text` and `length`, which still describe the Direct3D 12 text, so the call has to
    // overwrite both.
    dx11->InitalizeShaderSource(mDevice->VyrDevice()->CreationParameters(), &text, length);
    EXPECT_EQ(std::string_view(text, length), kSorbelTexts.direct3D11);
}

TEST(UberMaterialOnOpenGL, DrawsEndInAFailedUpdate) {
    // The uber material has only HLSL; the OpenGL device does not compile it.
    class OnOpenGL : public DeviceTest {
    public:
        OnOpenGL() : DeviceTest(DeviceNames::GLCore()) {}
        // Has to be defined because the test base class declares it pure virtual. The object is
        // made by hand and the framework does not run it, so only its constructors prepare the
        // device.
        void TestBody() override {}
        std::vector<std::string> Draw() {
            const AutoPtr<Uber> uber = NewStockInstance<Uber>(mDevice, L"Stock_UberAdvancedMaterial");
            const AutoPtr<ADrawContext> context = new ADrawContext(mDevice);
            // Called directly and not through a draw; the failure is looked for in the device's
            // messages.
            uber->Effect()->Update(*context, *uber);
            return Messages();
        }
    } test;
    EXPECT_THAT(test.Draw(), Contains(ContainsRegex("Failed to update effect.")));
}

} // namespace
} // namespace Vyr::Test
