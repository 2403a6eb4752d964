/*
 * Draws a basic material through a device that records its calls, and checks the shader variant
 * that each setting leads to, along with the rules of the setters, keys, vertex formats and light
 * sets. A test changes the material instance, the scheme or the draw context, and the next draw
 * turns these into a specialization key. The fixture then reads the outcome in two ways: from the
 * key stored in the instance, and from the recorded calls that compile an effect. Taking the
 * recorded calls empties the record, so calls made by the setup must be taken before the draw that
 * is measured. Much of what is checked depends on the scene stamp, which the fixture's helpers
 * advance before they draw.
 */
#include "fragments/Builders.h"
#include "support/StockEffects.h"
#include "support/SystemFixture.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/lights/IBLInstance.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/lights/LightSet.h"
#include "vyr/lights/VoxelConeTracingSetting.h"
#include "vyr/materials/BasicMaterialEffect.h"
#include "vyr/objects/math/Plane.h"
#include "vyr/states/StateSetter.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/Texture.h"

#include <functional>

namespace Vyr::Test {
namespace {

using namespace Devices;
using Effect = BasicMaterialEffect;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;

/// The basic material with the light counts as macro values.
class CountingEffect : public BasicMaterialEffect {
public:
    CountingEffect(AVirtualDevice& device, bool extraLights) : BasicMaterialEffect(device, extraLights) {
        // In this mode the number of lights becomes part of the variant: nine directional lights
        // give NUM_DIRECTIONAL_LIGHTS=8 or =9, where the plain effect has
        // LIGHT_DIRECTIONAL_MULTIPLE for both.
        CompileWithDefinitionLists(true);
    }
};

// Holds one material with the scheme and context it is drawn with. The context keeps the scheme as
// its local one, so whatever a test adds to the scheme counts at the next draw.
class BasicMaterial : public DeviceTest {
protected:
    BasicMaterial() : DeviceTest(DiagnosticSetup{.className = DeviceNames::Dx11()}) { Reset(); }

    // Puts the fixture back to its start. Tests that loop over cases call it before each one, so
    // that no setting, light or compiled variant of one case reaches the next.
    void Reset() {
        // The device is kept while the objects below are replaced, so its states have to be set
        // back by hand.
        mDevice->SetDefaultState();
        // An effect of its own, which has compiled no variant yet.
        mEffect = new BasicMaterialEffect(*mDevice, false);
        mMaterial = InterfaceCast<BasicMaterialEffectInstance>(mEffect->NewInstance());
        mScheme = new GraphicScheme;
        mContext = new ADrawContext(mDevice);
        mContext->LocalGraphicScheme(mScheme);
        mContext->ViewMatrix(new SharedMatrix);
        mContext->ProjMatrix(new SharedMatrix);
        const _Box2 viewport(0, 0, 8, 8);
        mDevice->SetViewport(&viewport);
    }

    /// The macros of the variant that draws the instance, in the order of their bits.
    std::string Drawn(BasicMaterialEffectInstance& instance) {
        // The draw has to come first: it brings the stored key up to date with the material, the
        // scheme and the context. The list of compiled variants is not needed here, and it may be
        // empty if the variant exists already.
        Compiled(instance);
        std::string names;
        for (std::size_t i = 0; i < Effect::MacroNames().size(); ++i) {
            // Bit i of the key stands for the name at index i. The shift binds tighter than the
            // mask, so this tests (macros >> i) & 1. The names come out in the order of the list,
            // whatever the order in which the settings were made.
            if (instance.StoredKey().macros >> i & 1) {
                names += (names.empty() ? "" : ", ") + std::string(Effect::MacroNames()[i].View());
            }
        }
        return names;
    }

    /// The macros of the variants that one draw compiles, as "name, MACRO, ...".
    std::vector<std::string> Compiled(const EffectInstance& instance) {
        // Drops the calls recorded so far, so that variants compiled by earlier draws are not
        // reported again.
        TakeCalls(mDevice);
        // With a new stamp the draw belongs to a new scene. Tests that need a second draw within
        // the same scene call DrawEffectPasses themselves.
        mDevice->NextSceneStamp();
        DrawManager::DrawEffectPasses(*mContext, instance, AutoPtr<SimpleMesh>(new SimpleMesh));
        std::vector<std::string> compiled;
        for (std::string call : TakeCalls(mDevice, "NewFXEffect")) {
            // Strips the call's name and its closing bracket. The prefix has 12 characters and the
            // bracket is one more, hence 13: "NewFXEffect(buffer, SPECULAR)" has 29 characters,
            // and the 16 of "buffer, SPECULAR" remain. A call shorter than 13 characters would
            // make the unsigned length wrap around.
            compiled.push_back(call.substr(std::string("NewFXEffect(").size(), call.size() - 13));
        }
        return compiled;
    }

    // Leaves the colors at their defaults, with which the light is counted. A test that needs a
    // black light sets the colors to 0 itself.
    AutoPtr<LightInstance> Light(ELightType type, bool shadow = false) {
        BasicLightValues values;
        values.type = type;
        values.castsShadow = shadow;
        return new LightInstance(values);
    }

    // Adds the lights to the current scheme, so it must follow a Reset and not precede it. A count
    // of 0 adds none, and the material is then drawn with its one default directional light.
    void AddLights(ELightType type, int count) {
        for (int i = 0; i < count; ++i) {
            mScheme->AddInstance(Light(type));
        }
    }

    // The cache hands the texture out through the last argument. Size and type matter to the
    // callers, since they decide whether an environment texture is read as a latitude-longitude
    // map.
    AutoPtr<TextureInstance> Texture(int width, int height, ETextureType type = ETextureType::Texture2D) {
        AutoPtr<ASimpleTexture> texture;
        mDevice->Caches().Textures().Acquire(
            {.width = width, .height = height, .format = EFORMAT_R8G8B8A8_UNORM, .type = type}, nullptr,
            EResizeMethod::Default, texture);
        return new TextureInstance(texture);
    }

    AutoPtr<IRenderEffect> mEffect;
    AutoPtr<BasicMaterialEffectInstance> mMaterial;
    AutoPtr<GraphicScheme> mScheme;
    AutoPtr<ADrawContext> mContext;
};

TEST_F(BasicMaterial, SettersDropValuesOutOfRange) {
    BasicMaterialEffectInstance& m = *mMaterial;
    for (float refused : {1.5f, -0.1f}) {
        // The valid value is stored anew before each refusal, so the expectation shows that a
        // refused value leaves the old one in place and is not clamped to 1 or 0.
        m.Opacity(0.5f), m.Opacity(refused);
        EXPECT_EQ(m.Opacity(), 0.5f);
        m.ReflectionBlend(0.5f), m.ReflectionBlend(refused);
        EXPECT_EQ(m.ReflectionBlend(), 0.5f);
    }
    for (float stored : {0.0f, 1.0f}) {
        m.Opacity(stored);
        EXPECT_EQ(m.Opacity(), stored);
    }
    m.EmissiveColor({2, 3, 4});
    EXPECT_EQ(m.EmissiveColor(), vec3<float>(2, 3, 4)) << "no upper bound";
    // One component out of range refuses the whole color. The emissive color stays (2, 3, 4), and
    // the three below keep their initial white, although two of the components of each are valid.
    m.EmissiveColor({-1, 0, 0});
    m.DiffuseColor({1.2f, 0, 0});
    m.AmbientColor({0, -0.5f, 0});
    m.SpecularColor({0.5f, 0.5f, 1.01f});
    EXPECT_EQ(m.EmissiveColor(), vec3<float>(2, 3, 4));
    EXPECT_EQ(m.DiffuseColor(), vec3<float>(1, 1, 1));
    EXPECT_EQ(m.AmbientColor(), vec3<float>(1, 1, 1));
    EXPECT_EQ(m.SpecularColor(), vec3<float>(1, 1, 1));
    // Neither value has been set yet, so the refusals leave the initial 32 and 0.
    m.Glossiness(-1), m.CutoutOpacity(-1);
    EXPECT_EQ(m.Glossiness(), 32.0f);
    EXPECT_EQ(m.CutoutOpacity(), 0.0f);
    for (float stored : {0.5f, 0.0f}) {
        m.Glossiness(stored), m.CutoutOpacity(stored);
        EXPECT_EQ(m.Glossiness(), stored) << "down to 0";
        EXPECT_EQ(m.CutoutOpacity(), stored);
    }
    // One message for each refused value, in the order of the calls: the loop above tells of 1.5
    // for both properties before it comes to -0.1. Values that are stored tell nothing.
    const std::vector<testing::Matcher<std::string>> told = {
        EndsWith("kept: Opacity 1.5 (it must lie in [0, 1])"),
        EndsWith("kept: ReflectionBlend 1.5 (it must lie in [0, 1])"),
        EndsWith("kept: Opacity -0.1 (it must lie in [0, 1])"),
        EndsWith("kept: ReflectionBlend -0.1 (it must lie in [0, 1])"),
        EndsWith("kept: EmissiveColor (-1, 0, 0) (it must be at least 0)"),
        EndsWith("kept: DiffuseColor (1.2, 0, 0) (it must lie in [0, 1])"),
        EndsWith("kept: AmbientColor (0, -0.5, 0) (it must lie in [0, 1])"),
        EndsWith("kept: SpecularColor (0.5, 0.5, 1.01) (it must lie in [0, 1])"),
        EndsWith("kept: Glossiness -1 (it must be at least 0)"),
        EndsWith("kept: CutoutOpacity -1 (it must be at least 0)"),
    };
    // Reading the messages also takes them away, which is why the check further down finds a
    // single one.
    EXPECT_THAT(Messages(), testing::ElementsAreArray(told));

    // The vertex color is stored first, so that the refused source has something other than the
    // initial value to leave in place.
    m.AmbientColorSource(Effect::ColorSourceVertex);
    m.AmbientColorSource(Effect::ColorSourceExtra);
    EXPECT_EQ(m.AmbientColorSource(), Effect::ColorSourceVertex);
    EXPECT_THAT(Messages(), ElementsAre(HasSubstr("does not support the extra color as a source")));
}

// Whichever of the two switches is set first wins, and the second is ignored until the first is
// switched off.
TEST_F(BasicMaterial, TessellationSwitchesExcludeEachOtherAndNeedLevel5) {
    BasicMaterialEffectInstance& m = *mMaterial;
    m.BezierPatchEnabled(Effect::BezierPatchCubic);
    m.PNTriangleEnabled(true);
    EXPECT_FALSE(m.PNTriangleEnabled());
    // A cubic patch has 4 x 4 control points, hence 16, and a quadratic one 3 x 3, hence 9. PN
    // triangles take the three corners of a triangle.
    EXPECT_EQ(m.RequiredPrimitiveType(EPrimitiveType::TriangleList, nullptr), PatchList(16));
    m.BezierPatchEnabled(Effect::BezierPatchNone);
    m.PNTriangleEnabled(true);
    m.BezierPatchEnabled(Effect::BezierPatchQuadratic);
    EXPECT_EQ(m.BezierPatchEnabled(), Effect::BezierPatchNone);
    m.BezierPatchEnabled(Effect::BezierPatchNone);
    EXPECT_TRUE(m.PNTriangleEnabled()) << "setting no patch while PN triangles are on is stored";
    EXPECT_EQ(m.RequiredPrimitiveType(EPrimitiveType::TriangleList, nullptr), PatchList(3));

    // Each kind of patch draws patches of its control points; without one the primitives stay as they are.
    m.PNTriangleEnabled(false);
    // Asking with a line list shows that a patch replaces whatever primitive is passed in, while
    // no patch hands it back unchanged. PN triangles must be off here, or the patches would be
    // refused.
    for (const auto& [patch, primitive] : {std::pair{Effect::BezierPatchQuadratic, PatchList(9)},
                                           {Effect::BezierPatchRationalQuadratic, PatchList(9)},
                                           {Effect::BezierPatchCubic, PatchList(16)},
                                           {Effect::BezierPatchRationalCubic, PatchList(16)},
                                           {Effect::BezierPatchNone, EPrimitiveType::LineList}}) {
        m.BezierPatchEnabled(patch);
        EXPECT_EQ(m.RequiredPrimitiveType(EPrimitiveType::LineList, nullptr), primitive) << patch;
    }

    SimulatedCaps caps;
    caps.features = ADeviceCaps::MinimalFeatures(EFeatureLevel::Level4_0);
    AVirtualDevice* older = CreateDiagDevice({.caps = caps});
    const auto low = NewStockInstance<BasicMaterialEffectInstance>(older, L"Stock_BasicMaterial");
    // The patch comes last on purpose of the check: as PN triangles were not stored, it is the
    // feature level that refuses the patch, not the exclusion tested above.
    low->PNTriangleEnabled(true), low->StreamOutEnabled(true),
        low->BezierPatchEnabled(Effect::BezierPatchCubic);
    EXPECT_FALSE(low->PNTriangleEnabled() || low->StreamOutEnabled());
    EXPECT_EQ(low->BezierPatchEnabled(), Effect::BezierPatchNone);
}

// A copy, a clone and a material assigned from another hold its values and the variant it was drawn with,
// before they are drawn themselves.
TEST_F(BasicMaterial, CopiesKeepTheValuesAndTheDrawnVariant) {
    mMaterial->DiffuseColor({0.25f, 0.5f, 0.75f});
    mMaterial->UVClipFlag(true);
    // The draw must come before the copies are made, since it is what stores the key they are
    // expected to take over.
    const std::string drawn = Drawn(*mMaterial);
    // Without the macro of a changed setting in the key, equal keys below would say nothing about
    // copying.
    ASSERT_THAT(drawn, HasSubstr("UV_CLIP"));
    const SpecializationKey key = mMaterial->StoredKey();

    const AutoPtr<BasicMaterialEffectInstance> copy = new BasicMaterialEffectInstance(*mMaterial);
    const AutoPtr<BasicMaterialEffectInstance> clone =
        InterfaceCast<BasicMaterialEffectInstance>(mMaterial->Clone());
    // This instance starts with the initial values and a key of its own, so all that it is found
    // to hold afterwards came with the assignment.
    const AutoPtr<BasicMaterialEffectInstance> assigned =
        InterfaceCast<BasicMaterialEffectInstance>(mEffect->NewInstance());
    *assigned = *mMaterial;
    for (const BasicMaterialEffectInstance* made : {copy.Get(), clone.Get(), assigned.Get()}) {
        ASSERT_TRUE(made);
        EXPECT_EQ(made->StoredKey(), key);
        EXPECT_EQ(made->DiffuseColor(), vec3<float>(0.25f, 0.5f, 0.75f));
        EXPECT_TRUE(made->UVClipFlag());
    }
    EXPECT_EQ(Drawn(*assigned), drawn);
}

// A cutout opacity above 0 makes the material opaque whatever its opacity. Without a cutout, each
// source of alpha is then tried while the others are out of play.
TEST_F(BasicMaterial, ACutOutMaterialIsNeverTransparent) {
    BasicMaterialEffectInstance& m = *mMaterial;
    m.Opacity(0.5f);
    m.CutoutOpacity(0.5f);
    EXPECT_FALSE(m.IsTransparent(*mContext, nullptr));
    m.CutoutOpacity(0);
    EXPECT_TRUE(m.IsTransparent(*mContext, nullptr));
    m.Opacity(1);
    EXPECT_FALSE(m.IsTransparent(*mContext, nullptr));
    // The color passed in with the draw counts too: its alpha of 0.5 is enough although the
    // material's own opacity is 1.
    const vec4<float> faint(1, 1, 1, 0.5f);
    EXPECT_TRUE(m.IsTransparent(*mContext, &faint));
    m.DiffuseColorSource(Effect::ColorSourceVertex), m.VertexColorAlphaFlag(true);
    EXPECT_TRUE(m.IsTransparent(*mContext, nullptr));
    // Takes the vertex alpha out of play again, so that the base texture is the one cause left.
    // Its alpha flag decides, and an instance that holds no texture is enough.
    m.DiffuseColorSource(Effect::ColorSourceParameter);
    m.BaseTexture(AutoPtr<TextureInstance>(new TextureInstance)), m.BaseTextureAlphaFlag(true);
    EXPECT_TRUE(m.IsTransparent(*mContext, nullptr));
}

TEST_F(BasicMaterial, AKeyWithoutAContextHasTheMaterialAndOneDirectionalLight) {
    const SpecializationKey key = mMaterial->ComputeSpecializationKey(nullptr);
    const auto& names = Effect::MacroNames();
    const auto bit = [&](std::string_view name) {
        // Turns a name into its bit by its place in the list. The 64-bit 1 lets the shift pass bit
        // 31. A name that is not in the list would yield the bit just past the last one, so the
        // spelling has to match.
        return std::int64_t{1} << (std::ranges::find(names, name, &KStringA::View) - names.begin());
    };
    EXPECT_EQ(key.macros, bit("SPECULAR") | bit("LIGHT_DIRECTIONAL_SINGLE"));
    EXPECT_EQ(key.sources, 5);
    EXPECT_EQ(mMaterial->RequiredFeatureLevel(), EFeatureLevel::Level2_0);

    mMaterial->PNTriangleEnabled(true);
    // The sources are bit flags: tessellation adds 8 and 16 to the 5 from above, which makes 29.
    EXPECT_EQ(mMaterial->ComputeSpecializationKey(nullptr).sources, 29);
    EXPECT_EQ(mMaterial->RequiredFeatureLevel(), EFeatureLevel::Level2_0) << "PN triangles alone";
    mMaterial->StreamOutEnabled(true);
    const SpecializationKey streamed = mMaterial->ComputeSpecializationKey(nullptr);
    // Masks the key down to the three macros in question, so that the lighting macros do not
    // matter here.
    EXPECT_EQ(streamed.macros & (bit("TESSELLATION") | bit("PNTRIANGLES") | bit("STREAMOUT")),
              bit("TESSELLATION") | bit("PNTRIANGLES") | bit("STREAMOUT"));
    // Streaming out takes the flag 4 away again: 29 - 4 = 25.
    EXPECT_EQ(streamed.sources, 25);
    EXPECT_EQ(mMaterial->RequiredFeatureLevel(), EFeatureLevel::Level5_0);
    // Computing a key also stores it in the instance, which the steps below rely on.
    EXPECT_EQ(mMaterial->StoredKey(), streamed);

    // Once a variant has seen the values, the key is taken from the stored one, and so is the level.
    mMaterial->Values().ClearDirty();
    EXPECT_EQ(mMaterial->ComputeSpecializationKey(nullptr), streamed);
    EXPECT_EQ(mMaterial->RequiredFeatureLevel(), EFeatureLevel::Level5_0) << "with clean values";
    // The setter marks the values as changed, so the next call computes a new key instead of
    // returning the stored one. That call is made for the storing alone. Once the values are clean
    // again, the key read back shows 29, which is 25 with the flag 4 restored.
    mMaterial->StreamOutEnabled(false);
    mMaterial->ComputeSpecializationKey(nullptr);
    mMaterial->Values().ClearDirty();
    EXPECT_EQ(mMaterial->ComputeSpecializationKey(nullptr).sources, 29);
    EXPECT_EQ(mMaterial->RequiredFeatureLevel(), EFeatureLevel::Level2_0) << "with clean values";
}

// Each case's variant compiles with exactly these macros.
TEST_F(BasicMaterial, EachSettingCompilesTheVariantWithItsMacros) {
    const std::string lit = "SPECULAR, LIGHT_DIRECTIONAL_SINGLE";
    // These helpers return the arranging step instead of running it, because the loop resets the
    // fixture first. Capturing this rather than the scheme makes the step reach the scheme that is
    // current when it runs, and the mode is copied because the helper's parameter is gone by then.
    const auto oit = [&](EOITMode mode) { return [this, mode] { mScheme->OITMode(mode); }; };
    const auto tracing = [&](EVoxelConeTracingMode mode) {
        return [this, mode] {
            const AutoPtr setting = new VoxelConeTracingSetting;
            setting->Mode(mode);
            mScheme->VoxelConeTracing(setting);
        };
    };
    // A 2D texture twice as wide as high, such as 64 x 32, adds LATLONG_ENVMAP. A cube texture or
    // a 2D one of 96 x 128 reflects without it.
    const auto reflecting = [&](int width, int height, ETextureType type) {
        return [=, this] {
            mMaterial->ReflectionBlend(0.5f);
            mMaterial->EnvironmentTexture(Texture(width, height, type));
        };
    };
    // The scheme's image-based light, whose radiance map has the layout.
    const auto imageBased = [&](EEnvMapType layout) {
        return [=, this] {
            mMaterial->UseIBLFlag(true), mMaterial->ReflectionBlend(0.5f);
            const AutoPtr<TextureInstance> map = Texture(32, 16);
            // The layout is set on the texture itself and outweighs its shape: the map is 32 x 16
            // in both cases, yet with the cube layout the variant has no LATLONG_ENVMAP.
            InterfaceCast<ASimpleTexture>(map->TheTexture())->EnvMapType(layout);
            const AutoPtr<ShadeFragment> specular = MakeFragment("specular", {}, {});
            // The material finds the layout by way of this input of the specular fragment, so the
            // light needs both the shader and its texture.
            AddInput(*specular, "radiance_tex", EType::Texture2)->AsTexture(map);
            const AutoPtr ibl = new IBLInstance;
            ibl->SpecularShader(specular);
            mScheme->AddInstance(ibl);
        };
    };
    // The expected names must stand in the order of their bits, which is how Drawn lists them, and
    // not in the order in which a case makes its settings.
    const struct {
        std::function<void()> arrange;
        std::string macros;
    } cases[] = {
        {[] {}, lit},
        {imageBased(EEnvMapType::LatitudeLongitude),
         "SPECULAR, REFLECTION, LIGHT_DIRECTIONAL_SINGLE, USE_IBL, LATLONG_ENVMAP"},
        {imageBased(EEnvMapType::Cube), "SPECULAR, REFLECTION, LIGHT_DIRECTIONAL_SINGLE, USE_IBL"},
        {[&] {
             // A black specular color removes the reflection as well as the highlight, even with a
             // blend of 0.5 and a texture. The trailing brackets run the step that the helper
             // returns.
             mMaterial->SpecularColor({0, 0, 0}), reflecting(64, 32, ETextureType::Texture2D)();
         },
         "LIGHT_DIRECTIONAL_SINGLE"},
        {reflecting(64, 32, ETextureType::Texture2D),
         "SPECULAR, REFLECTION, LIGHT_DIRECTIONAL_SINGLE, LATLONG_ENVMAP"},
        {reflecting(32, 32, ETextureType::Cube), "SPECULAR, REFLECTION, LIGHT_DIRECTIONAL_SINGLE"},
        {reflecting(96, 128, ETextureType::Texture2D), "SPECULAR, REFLECTION, LIGHT_DIRECTIONAL_SINGLE"},
        {[&] {
             mMaterial->TintColor({1, 1, 1, 0.5f}), mMaterial->CutoutOpacity(0.25f);
         },
         "TINT, " + lit + ", CUTOUT"},
        {[&] {
             mMaterial->DiffuseColorSource(Effect::ColorSourceVertex), mMaterial->VertexColorAlphaFlag(true);
             mMaterial->AmbientColorSource(Effect::ColorSourceVertex);
         },
         "SPECULAR, AMBIENT_VERTEX_COLORS, DIFFUSE_VERTEX_COLORS, DIFFUSE_VERTEX_COLORS_ALPHA, "
         "LIGHT_DIRECTIONAL_SINGLE"},
        {[&] {
             const AutoPtr texture = Texture(4, 4);
             texture->Invert(true);
             mMaterial->BaseTexture(texture), mMaterial->BaseTextureBlendMode(Effect::TextureBlendDecal);
         },
         "SPECULAR, BASE_TEXTURE, BASE_TEXTURE_INVERT, DECAL_TEXTURE_MODE, LIGHT_DIRECTIONAL_SINGLE"},
        {[&] {
             // These settings belong to the context and not to the material, and they end up in
             // the same key.
             mContext->LocalViewerEnabled(true), mContext->FlipBackFacingNormals(true);
             mContext->DepthPriority(2), mContext->AlphaTestEnabled(true);
         },
         "SPECULAR, LOCAL_VIEWER, FLIP_BACKFACING_NORMALS, ALPHA_TEST, LIGHT_DIRECTIONAL_SINGLE, "
         "DEPTH_PRIORITY"},
        {[&] { mContext->ClippingPlanes(new XPlaneSet<float>(1)); },
         "SPECULAR, CLIPPING, LIGHT_DIRECTIONAL_SINGLE"},
        {oit(EOITMode::DepthPeelingInitSupportLayeredEffect), lit + ", DEPTH_PEELING_INIT, LAYERED_EFFECT"},
        {oit(EOITMode::WeightedProduct16Bit), lit + ", WEIGHTED_PRODUCT, TARGET_16BIT"},
        {[&] { mScheme->SSAOTargets(true); }, lit + ", OUTPUT_SSAO_TARGETS"},
        {tracing(EVoxelConeTracingMode::ConeTracingGPass), lit + ", VCT_CONETRACING_G_PASS"},
        {[&] { AddLights(ELightType::Directional, 2), AddLights(ELightType::Spot, 1); },
         "SPECULAR, LIGHT_DIRECTIONAL_MULTIPLE, LIGHT_SPOT_SINGLE"},
        {[&] { AddLights(ELightType::Point, 3); }, "SPECULAR, LIGHT_POINT_MULTIPLE"},
        {[&] {
             // SHADOW takes both a light that casts shadows and a scheme that receives them. The
             // next case has the same light and loses the macro by the scheme alone.
             mScheme->AddInstance(Light(ELightType::Point, true));
             mScheme->ReceiveShadow(true);
         },
         "SPECULAR, SHADOW, LIGHT_POINT_SINGLE"},
        {[&] {
             mScheme->AddInstance(Light(ELightType::Point, true));
             mScheme->ReceiveShadow(false);
         },
         "SPECULAR, LIGHT_POINT_SINGLE"},
        {[&] { mScheme->ManyLightEnable(true); }, "SPECULAR, MANY_LIGHT"},
        {[&] { mMaterial->BezierPatchEnabled(Effect::BezierPatchRationalQuadratic); },
         lit + ", TESSELLATION, BEZIER, RATIONALPATCHES, QUADRICBEZIER"},
        {[&] {
             mMaterial->InstancedFlag(true), mMaterial->UseSimpleInstancedDraw(true);
             mMaterial->UVClipFlag(true), mMaterial->UseDrawOrderZ(true);
         },
         lit + ", INSTANCED, SIMPLE_INSTANCED_DRAW, UV_CLIP, DRAW_ORDER_Z"},
        // Told to reflect the scheme's image-based light, of which there is none, it reflects nothing.
        {[&] { mMaterial->UseIBLFlag(true), reflecting(32, 32, ETextureType::Cube)(); }, lit},
    };
    for (const auto& [arrange, macros] : cases) {
        // The reset must come before the arranging step, as it replaces the very objects that the
        // step changes.
        Reset();
        arrange();
        EXPECT_EQ(Drawn(*mMaterial), macros);
    }
}

// With the light counts as macro values, each instance still reads the format of its own variant, and after a
// draw the effect answers for the variant that it drew; the formats are those of the plain effect.
TEST_F(BasicMaterial, CountingLightsChangesNoVertexOrStreamOutFormat) {
    const AutoPtr<IRenderEffect> counting = new CountingEffect(*mDevice, false);
    // Makes instances that differ in the base texture alone, which is what changes the vertex
    // format.
    const auto make = [&](IRenderEffect& effect, bool textured) {
        AutoPtr<BasicMaterialEffectInstance> made =
            InterfaceCast<BasicMaterialEffectInstance>(effect.NewInstance());
        if (textured) {
            made->BaseTexture(Texture(4, 4));
        }
        return made;
    };
    const auto plain = make(*counting, false), textured = make(*counting, true);
    const auto plainOwn = make(*mEffect, false), texturedOwn = make(*mEffect, true);
    // The formats are compared by address, so the expectations below ask for the same shared
    // object and not just for an equal layout.
    AVertexFormat* const bare = &mEffect->RequiredVertexFormat(plainOwn, nullptr);
    AVertexFormat* const withUV = &mEffect->RequiredVertexFormat(texturedOwn, nullptr);
    // If both instances had one format, none of the comparisons below could tell the variants
    // apart.
    ASSERT_NE(bare, withUV);
    EXPECT_EQ(&counting->RequiredVertexFormat(plain, nullptr), bare);
    EXPECT_EQ(&counting->RequiredVertexFormat(textured, nullptr), withUV);
    EXPECT_EQ(&counting->RequiredVertexFormat(nullptr, nullptr), bare) << "the default instance's";
    EXPECT_EQ(&counting->StreamOutFormat(textured), &mEffect->StreamOutFormat(texturedOwn));
    // The draw changes the answer for a null instance: before it, the effect answers for its
    // default instance, afterwards for the textured variant. An instance that is passed in still
    // gets its own format, as the last line checks.
    Compiled(*textured);
    EXPECT_EQ(&counting->RequiredVertexFormat(nullptr, nullptr), withUV) << "the variant drawn";
    EXPECT_EQ(&counting->StreamOutFormat(nullptr), &mEffect->StreamOutFormat(texturedOwn));
    EXPECT_EQ(&counting->RequiredVertexFormat(plain, nullptr), bare);
}

TEST_F(BasicMaterial, APointSizeAddsTheGeometryStage) {
    StateSetter states(mDevice);
    states.PointSize(2);
    // The point size reaches the key through the device's states, so it has to be committed before
    // the key is computed.
    states.CommitNewStates();
    // The geometry stage adds 2 to the usual 5. The context must be passed here, since the
    // material itself knows nothing of the point size.
    EXPECT_EQ(mMaterial->ComputeSpecializationKey(mContext).sources, 7);
    EXPECT_EQ(Drawn(*mMaterial), "SPECULAR, POINT_SPRITE, LIGHT_DIRECTIONAL_SINGLE");
}

TEST_F(BasicMaterial, LightsAreCountedUpToAPassAndDegenerateOnesSkipped) {
    struct Case {
        bool extraLights;
        int directional;
        std::string expected;
    };
    // A pass takes 8 lights, or 32 with extra lights. Nine lights are therefore cut to 8 in the
    // first case and kept in the second, 33 are cut to 32, and a scene without lights is drawn
    // with one directional light.
    for (const Case& c :
         {Case{false, 9, "NUM_DIRECTIONAL_LIGHTS=8"}, Case{true, 9, "NUM_DIRECTIONAL_LIGHTS=9"},
          Case{true, 33, "NUM_DIRECTIONAL_LIGHTS=32"}, Case{false, 0, "NUM_DIRECTIONAL_LIGHTS=1"}}) {
        Reset();
        const AutoPtr<IRenderEffect> effect = new CountingEffect(*mDevice, c.extraLights);
        const AutoPtr<EffectInstance> instance = effect->NewInstance();
        // Neither a black light nor another kind of instance ends the count.
        const AutoPtr dark = Light(ELightType::Spot);
        // All three colors go to 0 to make the light black. It is a spot light placed ahead of the
        // directional ones: if it were counted, a macro of its kind would show up, and if it ended
        // the count, the lights after it would be missing.
        dark->LightProperties().Color({0, 0, 0});
        dark->LightProperties().AmbientColor({0, 0, 0});
        dark->LightProperties().SpecularColor({0, 0, 0});
        mScheme->AddInstance(dark);
        AddLights(ELightType::Directional, c.directional);
        const std::string extra = c.extraLights ? "EXTRA_LIGHTS, " : "";
        EXPECT_THAT(Compiled(*instance), ElementsAre("buffer, " + extra + "SPECULAR, " + c.expected))
            << c.directional;
        // The lights beyond those of a pass are left out, and said to be.
        const bool dropped = c.directional > (c.extraLights ? 32 : 8);
        // Taking the messages in every round also keeps the warning of one case out of the next.
        const std::vector<std::string> messages = Messages();
        if (dropped) {
            EXPECT_THAT(messages, ElementsAre(HasSubstr("The material takes no more lights")))
                << c.directional;
        } else {
            EXPECT_THAT(messages, testing::IsEmpty()) << c.directional;
        }
    }
}

TEST_F(BasicMaterial, ATintChangeRecomputesTheMaterialAndKeepsTheLightsOfTheScene) {
    AddLights(ELightType::Point, 2);
    // This first draw compiles the variant without a tint and stores the macros of the two point
    // lights. The tint set afterwards must add its macro and leave those of the lights alone.
    Compiled(*mMaterial);
    mMaterial->TintColor({0.5f, 1, 1, 1});
    EXPECT_EQ(Drawn(*mMaterial), "TINT, SPECULAR, LIGHT_POINT_MULTIPLE");
    // The same scene: nothing is compiled again, and the key is the stored one.
    const SpecializationKey stored = mMaterial->StoredKey();
    // Empties the record, then draws directly instead of through Compiled, which would advance the
    // scene stamp.
    TakeCalls(mDevice);
    DrawManager::DrawEffectPasses(*mContext, *mMaterial, AutoPtr<SimpleMesh>(new SimpleMesh));
    EXPECT_THAT(TakeCalls(mDevice, "NewFXEffect"), testing::IsEmpty());
    EXPECT_EQ(mMaterial->StoredKey(), stored);
}

TEST_F(BasicMaterial, ASceneWithoutLightsKeepsItsKeyUntilALightComes) {
    EXPECT_EQ(Drawn(*mMaterial), "SPECULAR, LIGHT_DIRECTIONAL_SINGLE");
    // Draws without a new stamp, so any change of the key comes from the lights and not from a new
    // scene.
    const auto drawAgain = [&] {
        DrawManager::DrawEffectPasses(*mContext, *mMaterial, AutoPtr<SimpleMesh>(new SimpleMesh));
        return mMaterial->StoredKey();
    };
    const SpecializationKey unlit = mMaterial->StoredKey();
    EXPECT_EQ(drawAgain(), unlit);
    // Lights that come within the same scene are counted all the same.
    AddLights(ELightType::Point, 2);
    EXPECT_NE(drawAgain(), unlit);
    EXPECT_EQ(Drawn(*mMaterial), "SPECULAR, LIGHT_POINT_MULTIPLE");
}

TEST_F(BasicMaterial, LightSetsGiveEachShadowedLightAPassThatAdmitsItsKind) {
    const AutoPtr<IRenderEffect> effect = mMaterial->Effect();
    mScheme->UnlimitedLightEnable(true);
    mScheme->AddInstance(Light(ELightType::Spot, true));
    AddLights(ELightType::Directional, 8);
    // The light sets are looked up by the composite key, so it must be updated after every change
    // to the lights and before the sets are asked for.
    mScheme->UpdateCompositeKey(mDevice->NextSceneStamp());
    LightSetList* sets = effect->CreateLightSets(mScheme);
    ASSERT_NE(sets, nullptr);
    // The shadowed spot light gets a set to itself, and the eight directional lights fill the
    // second one.
    ASSERT_EQ(sets->Count(), 2);
    EXPECT_EQ((*sets)[0]->mShadowedCount, 1);
    EXPECT_EQ((*sets)[0]->mNativeCount, 0) << "a spot light's set admits only spot lights";
    EXPECT_EQ((*sets)[1]->mNativeCount, 8);

    // Another scheme of the same key shares the list.
    const AutoPtr copy = new GraphicScheme(*mScheme);
    copy->UpdateCompositeKey(mDevice->NextSceneStamp());
    ASSERT_EQ(copy->CompositeKey(), mScheme->CompositeKey());
    // The same address is expected, not an equal list, so a caller must not treat the list as its
    // own.
    EXPECT_EQ(effect->CreateLightSets(copy), sets);

    // The second set is full with 8 directional lights and the spot light's set does not admit
    // them, so the ninth makes 1 + 2 = 3 sets.
    AddLights(ELightType::Directional, 1);
    mScheme->UpdateCompositeKey(mDevice->NextSceneStamp());
    EXPECT_EQ(effect->CreateLightSets(mScheme)->Count(), 3) << "a ninth directional light opens a third set";
    // A new scheme with no lights gets null rather than an empty list, so the result has to be
    // checked before use.
    EXPECT_EQ(effect->CreateLightSets(AutoPtr<GraphicScheme>(new GraphicScheme)), nullptr);
}

TEST_F(BasicMaterial, TheStockNamesGiveTheMaterialWithAndWithoutExtraLights) {
    const auto* plain =
        InterfaceCast<BasicMaterialEffect>(AcquireEffect(mDevice, VYR_NAME(L"Stock_BasicMaterial")));
    auto* extra = InterfaceCast<BasicMaterialEffect>(
        AcquireEffect(mDevice, VYR_NAME(L"Stock_BasicMaterialExtraLights")));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(extra, nullptr);
    EXPECT_FALSE(plain->ExtraLights());
    EXPECT_TRUE(extra->ExtraLights());
    // Nine lights are more than a plain pass takes. The macros of this effect name no count, so
    // EXTRA_LIGHTS is what tells its variant from the plain one.
    AddLights(ELightType::Directional, 9);
    const AutoPtr<EffectInstance> instance = extra->NewInstance();
    EXPECT_THAT(Compiled(*instance),
                ElementsAre("buffer, EXTRA_LIGHTS, SPECULAR, LIGHT_DIRECTIONAL_MULTIPLE"));
}

TEST_F(BasicMaterial, ANullDeviceCompilesTheDirect3D9Text) {
    AVirtualDevice* null = CreateDevice(DeviceNames::Null());
    const auto* effect =
        InterfaceCast<BasicMaterialEffect>(AcquireEffect(null, VYR_NAME(L"Stock_BasicMaterial")));
    ASSERT_NE(effect, nullptr);
    const char* text = nullptr;
    unsigned length = 0;
    // The dialect follows from the creation parameters of the device. The text comes back as a
    // pointer with a length, and the string is built from both, so it does not depend on a
    // terminating zero.
    effect->InitalizeShaderSource(null->VyrDevice()->CreationParameters(), &text, length);
    EXPECT_THAT(std::string(text, length), HasSubstr("#define DIALECT_D3D9"));
}

} // namespace
} // namespace Vyr::Test
