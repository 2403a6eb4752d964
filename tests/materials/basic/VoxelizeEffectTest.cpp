// The voxelize effect on the recording Direct3D 11 device: its keys, the values that reach its variant, and
// the standard draw that voxelizes a material through it.

#include "support/StockEffects.h"
#include "support/SystemFixture.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/lights/VoxelConeTracingSetting.h"
#include "vyr/materials/MarvaneMaterial.h"
#include "vyr/materials/MarvaneMaterialEffect.h"
#include "vyr/materials/UberAdvancedMaterialEffect.h"
#include "vyr/materials/VoxelizeEffect.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/Texture.h"
#include "vyr/textures/TextureInstance.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::Contains;
using testing::HasSubstr;
using testing::IsSupersetOf;
using testing::Not;
using testing::StartsWith;

/// Key bits, in the effect's order of macros.
enum Bit : std::int64_t {
    // Each value is one shifted by the macro's position, so inserting or moving a macro in the
    // effect shifts the values after it. Positions 6, 8 and 12 have no name here because no
    // expected key uses them. The enum is unscoped with a 64-bit base, so flags combine with |
    // into a plain integer that compares with Key(): FaceForward | Cutout is 8 + 2048 = 2056.
    ColorMap = 1 << 0,
    ColorVertex = 1 << 1,
    ColorExtra = 1 << 2,
    FaceForward = 1 << 3,
    LevelMap = 1 << 4,
    CutoutMap = 1 << 5,
    Color2Map = 1 << 7,
    LerpMap = 1 << 9,
    Instanced = 1 << 10,
    Cutout = 1 << 11,
    SharpShadow = 1 << 13,
};

// Holds one voxelize instance together with a context and a scheme the tests can alter. A test
// changes the instance or the scheme, then looks either at the key, which needs no draw, or at the
// calls that the device recorded during a draw.
class VoxelizeEffectTest : public SystemTest {
protected:
    // The device has to be the Direct3D 11 one, the only class of the four tested below for which
    // the effect has a text. The context is given the scheme once; tests later change mScheme
    // itself, and keys computed with the context follow.
    VoxelizeEffectTest() {
        mDevice = CreateDiagDevice({.className = DeviceNames::Dx11()});
        mContext = new ADrawContext(mDevice);
        mContext->ViewMatrix(nullptr);
        mContext->ProjMatrix(nullptr);
        mContext->LocalGraphicScheme(mScheme);
        mVoxelize = NewStockInstance<VoxelizeEffectInstance>(mDevice, L"Stock_Voxelize");
    }

    // The first TakeCalls throws away what was recorded earlier, such as calls from creating
    // textures, so the result holds this draw's calls alone. The temporary mesh lives until the
    // draw statement ends.
    std::vector<std::string> Draw(const EffectInstance& instance) {
        TakeCalls(mDevice);
        DrawManager::DrawEffectPasses(*mContext, instance, AutoPtr<SimpleMesh>(new SimpleMesh));
        return TakeCalls(mDevice);
    }

    // The caller gets a plain pointer, while mTextures keeps the owning one until the test ends.
    // Growth of the vector moves the owning pointers but not the texture instances, so pointers
    // handed out earlier stay valid.
    TextureInstance* NewTexture() {
        AutoPtr<ASimpleTexture> texture;
        mDevice->Caches().Textures().Acquire({.width = 4, .height = 4, .format = EFORMAT_R8G8B8A8_UNORM},
                                             nullptr, EResizeMethod::Default, texture);
        mTextures.emplace_back(TextureInstance::CreateFromRaster(*mContext, texture, ETextureFilter::Point,
                                                                 ETextureAddress::Wrap));
        return mTextures.back();
    }

    // Without a context the key comes from the instance's own channels; with one, the scheme can
    // add to it, as the shadow test shows. Only the macro bits are returned, so other parts of the
    // key are not compared.
    std::int64_t Key(const ADrawContext* context = nullptr) const {
        return mVoxelize->ComputeSpecializationKey(context).macros;
    }

    AVirtualDevice* mDevice = nullptr;
    AutoPtr<ADrawContext> mContext;
    // Set by its initializer, so it exists before the constructor body hands it to the context.
    const AutoPtr<GraphicScheme> mScheme = new GraphicScheme;
    AutoPtr<VoxelizeEffectInstance> mVoxelize;
    std::vector<AutoPtr<TextureInstance>> mTextures;
};

// Asks the effect for its source directly, without making a device of each class. Both outputs
// start empty, so a class for which the effect writes nothing counts as having no text. The
// expectation compares string pointers, not characters, and so relies on DeviceNames giving the
// same object at each call.
TEST_F(VoxelizeEffectTest, OnlyDirect3D11HasAText) {
    const auto* effect = dynamic_cast<const ABuiltInEffect*>(mVoxelize->Effect());
    ASSERT_NE(effect, nullptr);
    for (UString* deviceClass :
         {DeviceNames::Dx9(), DeviceNames::Dx10(), DeviceNames::Dx11(), DeviceNames::Dx12()}) {
        const AutoPtr<ACreationParameters> parameters = new ACreationParameters;
        parameters->API(deviceClass);
        const char* text = nullptr;
        unsigned length = 0;
        effect->InitalizeShaderSource(parameters, &text, length);
        EXPECT_EQ(length > 0, deviceClass == DeviceNames::Dx11()) << ToUtf8(deviceClass->View());
    }
}

TEST_F(VoxelizeEffectTest, TheKeyFollowsEachChannel) {
    EXPECT_EQ(Key(), FaceForward) << "the defaults";
    const struct {
        std::function<void()> change;
        std::int64_t key;
    } cases[] = {
        {[&] { mVoxelize->CutoutOpacity(FloatSource(1.0f)); }, FaceForward},
        {[&] { mVoxelize->CutoutOpacity(FloatSource(0.99f)); }, FaceForward | Cutout},
        {[&] { mVoxelize->CutoutOpacity(FloatSource(NewTexture())); }, FaceForward | Cutout | CutoutMap},
        {[&] { mVoxelize->IgnoreNormals(true); }, Cutout | CutoutMap},
        {[&] { mVoxelize->DiffuseColor(ColorSource(NewTexture())); }, ColorMap | Cutout | CutoutMap},
        {[&] { mVoxelize->DiffuseColor(ColorSource(ColorSource::SourceVertex)); },
         ColorVertex | Cutout | CutoutMap},
        {[&] { mVoxelize->DiffuseColor(ColorSource(ColorSource::SourceExtra)); },
         ColorExtra | Cutout | CutoutMap},
        // A fragment cannot be voxelized, and changes nothing.
        {[&] { mVoxelize->DiffuseColor(ColorSource(reinterpret_cast<AFragment*>(8), nullptr)); },
         ColorExtra | Cutout | CutoutMap},
        {[&] {
             // Going back to a literal 1 clears both cut-out bits at once. ColorExtra is still
             // there from the earlier rows, and the four other changes each add one bit: 4 + 128 +
             // 512 + 16 + 1024 = 1684.
             mVoxelize->CutoutOpacity(FloatSource(1.0f));
             mVoxelize->DiffuseColor2(ColorSource(NewTexture()));
             mVoxelize->LerpFactor(FloatSource(NewTexture()));
             mVoxelize->DiffuseLevel(FloatSource(NewTexture()));
             mVoxelize->InstancedFlag(true);
         },
         ColorExtra | Color2Map | LerpMap | LevelMap | Instanced},
        // Neither tint nor blend method is a key bit.
        {[&] {
             // Both travel as shader constants, gTintColor and gDiffuseBlendMethod, so changing
             // them needs no other variant and the key stays as in the row before.
             mVoxelize->TintColor({0.5f, 1, 1, 1});
             mVoxelize->DiffuseBlendMethod(VoxelizeEffectInstance::BlendTintMix);
         },
         ColorExtra | Color2Map | LerpMap | LevelMap | Instanced},
    };
    for (const auto& each : cases) {
        each.change();
        // The pointer difference prints the row's index, counted from 0. As the rows are
        // cumulative, look at the first failing index; those after it may fail only as a result.
        EXPECT_EQ(Key(), each.key) << &each - cases;
    }
}

TEST_F(VoxelizeEffectTest, ChannelsReadBackAsTheyWereSet) {
    mVoxelize->DiffuseColor(ColorSource(vec3<float>(0.1f, 0.2f, 0.3f)));
    EXPECT_EQ(mVoxelize->DiffuseColor(), ColorSource(vec3<float>(0.1f, 0.2f, 0.3f)));
    TextureInstance* map = NewTexture();
    mVoxelize->DiffuseLevel(FloatSource(map));
    // Read back by identity: the channel returns the very texture instance it was given.
    EXPECT_EQ(mVoxelize->DiffuseLevel().Map(), map);
    // A map on the diffuse level has no say in transparency; the same map on the cut-out, set
    // next, makes the material transparent.
    EXPECT_FALSE(mVoxelize->IsTransparent(*mContext, nullptr));
    mVoxelize->CutoutOpacity(FloatSource(map));
    EXPECT_TRUE(mVoxelize->HasCutoutMap());
    EXPECT_TRUE(mVoxelize->IsTransparent(*mContext, nullptr));
    // A colour map whose texture is gone reads back as white, a float map as 0.
    constexpr auto& kRows = VoxelizeEffect::kParameters;
    // Writes the source row past the setter, so the channel claims a map while none was ever set.
    // The literal stored earlier, 0.1 0.2 0.3, must not show through: the result is white.
    mVoxelize->Values().AsInt(RowIndex(kRows, L"DiffuseColorSource"), 3);
    EXPECT_EQ(mVoxelize->DiffuseColor(), ColorSource(vec3<float>(1, 1, 1)));
    mVoxelize->DiffuseColor2(ColorSource(map));
    // Here the setter has stored both source and map, and only the map is taken away again, which
    // reaches the same state from the other side.
    mVoxelize->Values().AsTexture(RowIndex(kRows, L"DiffuseColor2Map"), nullptr);
    EXPECT_EQ(mVoxelize->DiffuseColor2(), ColorSource(vec3<float>(1, 1, 1)));
    mVoxelize->Values().AsTexture(RowIndex(kRows, L"DiffuseLevelMap"), nullptr);
    EXPECT_EQ(mVoxelize->DiffuseLevel(), FloatSource(0.0f));
}

// A voxelized material is transparent when the host marks it so, when its literal cut-out lies below 1, or
// when the extra alpha, the given colour's before the context's, lies below 1.
TEST_F(VoxelizeEffectTest, TransparencyComesFromTheMarkTheCutOutOrTheExtraAlpha) {
    // The two colours differ only in alpha, so any change in the answer between them comes from
    // it.
    const vec4<float> opaque(1, 1, 1, 1), faint(1, 1, 1, 0.5f);
    EXPECT_FALSE(mVoxelize->IsTransparent(*mContext, nullptr));
    mVoxelize->IsTransparent(true);
    // The mark wins even over an opaque colour. It is taken back before the next step, so that the
    // cut-out of 0.5 alone has to give the answer there.
    EXPECT_TRUE(mVoxelize->IsTransparent(*mContext, &opaque));
    mVoxelize->IsTransparent(false);
    mVoxelize->CutoutOpacity(FloatSource(0.5f));
    EXPECT_TRUE(mVoxelize->IsTransparent(*mContext, &opaque));
    mVoxelize->CutoutOpacity(FloatSource(1.0f));
    EXPECT_FALSE(mVoxelize->IsTransparent(*mContext, &opaque));
    EXPECT_TRUE(mVoxelize->IsTransparent(*mContext, &faint));
    // The context now carries an alpha of 0.5. With no colour given that alpha decides; a given
    // opaque colour hides it, so the last check is false again.
    mContext->ExtraColorAndAlpha(faint);
    EXPECT_TRUE(mVoxelize->IsTransparent(*mContext, nullptr));
    EXPECT_FALSE(mVoxelize->IsTransparent(*mContext, &opaque));
}

// All channels are literals here, so the values appear as constants and the only macros at the end
// of the list are those for facing and cut-out. The closing bracket in the expected text pins that
// end: a macro added after CUTOUT_OPACITY would fail the match. IsSupersetOf allows further calls
// and does not check order.
TEST_F(VoxelizeEffectTest, ItsValuesReachItsVariant) {
    mVoxelize->DiffuseColor(ColorSource(vec3<float>(0.25f, 0.5f, 0.75f)));
    mVoxelize->DiffuseColor2(ColorSource(vec3<float>(0.125f, 0.25f, 1)));
    mVoxelize->LerpFactor(FloatSource(0.375f));
    mVoxelize->DiffuseLevel(FloatSource(2.0f));
    mVoxelize->DiffuseBlendMethod(VoxelizeEffectInstance::BlendLerpByAlphaAndFactor);
    mVoxelize->UsePhysicallyBasedDiffuse(true);
    mVoxelize->CutoutOpacity(FloatSource(0.5f));
    mVoxelize->TintColor({1, 0.5f, 1, 1});
    EXPECT_THAT(
        Draw(*mVoxelize),
        IsSupersetOf(std::vector<testing::Matcher<std::string>>{
            HasSubstr("FACE_FORWARD, CUTOUT_OPACITY)"), "ActivateFloat3(gDiffuseColor, 0.25, 0.5, 0.75)",
            "ActivateFloat3(gDiffuseColor2, 0.125, 0.25, 1)", "ActivateFloat(gLerpFactor, 0.375)",
            "ActivateFloat(gDiffuseLevel, 2)", "ActivateInt(gDiffuseBlendMethod, 3)",
            "ActivateBool(gUsePhysicallyBasedDiffuse, 1)", "ActivateFloat(gCutoutOpacity, 0.5)",
            "ActivateFloat4(gTintColor, 1, 0.5, 1, 1)"}));

    // A cut-out map sends -10 as the constant, so the variant has to read the map.
    TextureInstance* map = NewTexture();
    // A scale of 3 along the first axis makes the matrix begin with 3, which tells the map's own
    // transform from an identity. The texture's address differs between runs, so that call is
    // matched by its start only.
    map->Transform(Scale({3, 1, 1}));
    mVoxelize->CutoutOpacity(FloatSource(map));
    EXPECT_THAT(Draw(*mVoxelize),
                IsSupersetOf(std::vector<testing::Matcher<std::string>>{
                    HasSubstr("CUTOUT_OPACITY_MAP, CUTOUT_OPACITY)"), "ActivateFloat(gCutoutOpacity, -10)",
                    StartsWith("ActivateTexture(gCutoutOpacityMap, ptr"),
                    StartsWith("ActivateMatrix(gCutoutOpacityMapTransform, 3")}));
}

// A copy, a clone and an instance assigned from another key and send what the one they were made from does,
// once it has been drawn; each has the cut-out map, also when asked only after a draw.
TEST_F(VoxelizeEffectTest, CopiesKeyAndSendAsTheOneTheyCopy) {
    // Covers three kinds of state a copy could lose: a texture, a plain constant and a flag that
    // shows only in the key. Together with the default facing bit the key is 8 + 2048 + 32 + 1024
    // = 3112.
    mVoxelize->CutoutOpacity(FloatSource(NewTexture()));
    mVoxelize->TintColor({1, 0.5f, 1, 1});
    mVoxelize->InstancedFlag(true);
    const std::int64_t key = Key();
    ASSERT_EQ(key, FaceForward | Cutout | CutoutMap | Instanced);
    // Drawn before copying, so the copies are made from an instance that has already sent its
    // values.
    Draw(*mVoxelize);
    EXPECT_TRUE(mVoxelize->HasCutoutMap());

    // The three ways of copying are checked alike. The assigned instance starts with the stock
    // defaults, so what it sends afterwards can only have come through the assignment.
    const AutoPtr<VoxelizeEffectInstance> copy = new VoxelizeEffectInstance(*mVoxelize);
    const AutoPtr<VoxelizeEffectInstance> clone = InterfaceCast<VoxelizeEffectInstance>(mVoxelize->Clone());
    const AutoPtr<VoxelizeEffectInstance> assigned =
        NewStockInstance<VoxelizeEffectInstance>(mDevice, L"Stock_Voxelize");
    *assigned = *mVoxelize;
    for (VoxelizeEffectInstance* made : {copy.Get(), clone.Get(), assigned.Get()}) {
        // Stops at a null pointer, which a clone of another type would leave after the cast.
        ASSERT_TRUE(made);
        EXPECT_EQ(made->ComputeSpecializationKey(nullptr).macros, key);
        EXPECT_TRUE(made->HasCutoutMap());
        EXPECT_THAT(Draw(*made),
                    IsSupersetOf(std::vector<testing::Matcher<std::string>>{
                        "ActivateFloat(gCutoutOpacity, -10)", "ActivateFloat4(gTintColor, 1, 0.5, 1, 1)"}));
    }
}

// The shadow bit needs the light, the scheme's consent and a context through which to reach them.
// Without the context it is missing; with it the key is 8 + 8192 = 8200.
TEST_F(VoxelizeEffectTest, TheFirstLightsShadowerChoosesTheShadow) {
    BasicLightValues light;
    light.castsShadow = true;
    mScheme->AddInstance(AutoPtr<LightInstance>(new LightInstance(light)));
    mScheme->ReceiveShadow(true);
    EXPECT_EQ(Key(nullptr) & SharpShadow, 0);
    EXPECT_EQ(Key(mContext), FaceForward | SharpShadow);
    // RequiredFeatureLevel takes no context, so it is asked after Key(mContext), the call that
    // shows the instance the scheme's present state. Keep that order in both halves of the test.
    EXPECT_EQ(mVoxelize->RequiredFeatureLevel(), EFeatureLevel::Level2_0);

    // The light still casts a shadow, but a scheme that receives none clears the bit. The
    // voxelization mode in turn adds no bit; it shows only in the feature level, which rises to
    // 5.0.
    mScheme->ReceiveShadow(false);
    const AutoPtr<VoxelConeTracingSetting> tracing = new VoxelConeTracingSetting;
    tracing->Mode(EVoxelConeTracingMode::Voxelization);
    mScheme->VoxelConeTracing(tracing);
    EXPECT_EQ(Key(mContext), FaceForward);
    EXPECT_EQ(mVoxelize->RequiredFeatureLevel(), EFeatureLevel::Level5_0);
}

/// The standard draw of a scheme in its voxelizing mode.
class VoxelizingDraw : public VoxelizeEffectTest, protected DrawManager {
protected:
    // Runs after the base fixture has given the context its scheme, so setting the tracing on
    // mScheme is enough. Tests keep mTracing and can switch the mode later without setting it
    // again.
    VoxelizingDraw() {
        mTracing->Mode(EVoxelConeTracingMode::DrawVoxelize);
        mScheme->VoxelConeTracing(mTracing);
        mContext->ActiveGeometry(mMesh);
    }

    // The context is given the instance by address, so it has to live through the draw. A
    // temporary passed in the call does, as it lasts to the end of the whole expression.
    std::vector<std::string> StdDrawOf(const EffectInstance& instance) {
        mContext->ActiveEffectInstance(&instance);
        TakeCalls(mDevice);
        StdDraw(*mContext);
        return TakeCalls(mDevice);
    }

    // Sets the diffuse colour alone; the other values are those a default MarvaneMaterial converts
    // to.
    AutoPtr<MarvaneMaterialEffectInstance> NewMarvane(const vec3<float>& diffuse) {
        MarvaneMaterial material;
        AutoPtr<EffectInstance> instance = material.ToEffectInstance(*mDevice);
        AutoPtr<MarvaneMaterialEffectInstance> marvane(
            dynamic_cast<MarvaneMaterialEffectInstance*>(instance.Get()));
        marvane->DiffuseSource(ColorSource(diffuse));
        return marvane;
    }

    const AutoPtr<VoxelConeTracingSetting> mTracing = new VoxelConeTracingSetting;
    const AutoPtr<SimpleMesh> mMesh = new SimpleMesh;
};

TEST_F(VoxelizingDraw, AMarvaneMaterialIsDrawnThroughTheContextsVoxelizeInstance) {
    const auto marvane = NewMarvane({0.5f, 0.25f, 0.125f});
    ASSERT_TRUE(marvane);
    // The context has no voxelize instance until a voxelizing draw needs one.
    EXPECT_EQ(mContext->VoxelizeEffectInstance(), nullptr);
    const std::vector<std::string> calls = StdDrawOf(*marvane);
    auto* voxelize = dynamic_cast<VoxelizeEffectInstance*>(mContext->VoxelizeEffectInstance());
    ASSERT_NE(voxelize, nullptr);
    // The context's instance is a separate object from the fixture's, but both must share one
    // effect.
    EXPECT_EQ(voxelize->Effect(), mVoxelize->Effect()) << "the stock effect of the device's cache";
    EXPECT_EQ(voxelize->DiffuseColor(), ColorSource(vec3<float>(0.5f, 0.25f, 0.125f)));
    EXPECT_THAT(calls, Contains("ActivateFloat3(gDiffuseColor, 0.5, 0.25, 0.125)"));

    // The instance stays, and a second material fills it afresh.
    StdDrawOf(*NewMarvane({1, 0, 0}));
    // Same pointer as before: the instance is refilled, not replaced, so values from an earlier
    // material could linger in it. The next test looks for just that.
    EXPECT_EQ(mContext->VoxelizeEffectInstance(), voxelize);
    EXPECT_EQ(voxelize->DiffuseColor(), ColorSource(vec3<float>(1, 0, 0)));

    // Outside the voxelizing mode the material draws itself.
    mTracing->Mode(EVoxelConeTracingMode::Voxelization);
    EXPECT_THAT(StdDrawOf(*marvane), Not(Contains(StartsWith("ActivateFloat3(gDiffuseColor,"))));
}

TEST_F(VoxelizingDraw, AnUberMaterialHandsOverEveryChannelAndAMarvaneMaterialInheritsNone) {
    const auto uber =
        NewStockInstance<UberAdvancedMaterialEffectInstance>(mDevice, L"Stock_UberAdvancedMaterial");
    ASSERT_TRUE(uber);
    TextureInstance* map = NewTexture();
    uber->DiffuseColor(ColorSource(map));
    uber->DiffuseColor2(ColorSource(vec3<float>(1, 0, 0)));
    uber->LerpFactor(FloatSource(0.75f));
    uber->DiffuseLevel(FloatSource(0.5f));
    uber->TintColor({0.5f, 0.5f, 0.5f, 1});
    // The two effects have their own enums for blend methods, so the value has to be translated:
    // MultiplyColors here must arrive as BlendMultiply, which is sent as 6.
    uber->DiffuseBlendMethod(UberAdvancedMaterialEffectInstance::MultiplyColors);
    uber->CutoutOpacity(FloatSource(0.25f));
    uber->IgnoreNormals(true);
    uber->UsePhysicallyBasedDiffuse(true);
    uber->InstancedFlag(true);
    // The uber material's key becomes the voxelize key: with normals ignored there is no facing
    // macro, and the colour map, instancing and cut-out give 1 + 1024 + 2048 = 3073.
    const std::vector<std::string> calls = StdDrawOf(*uber);
    auto* voxelize = dynamic_cast<VoxelizeEffectInstance*>(mContext->VoxelizeEffectInstance());
    ASSERT_NE(voxelize, nullptr);
    EXPECT_EQ(voxelize->DiffuseColor().Map(), map);
    EXPECT_EQ(voxelize->DiffuseColor2(), ColorSource(vec3<float>(1, 0, 0)));
    EXPECT_EQ(voxelize->LerpFactor(), FloatSource(0.75f));
    EXPECT_EQ(voxelize->DiffuseLevel(), FloatSource(0.5f));
    EXPECT_EQ(voxelize->TintColor(), vec4<float>(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(voxelize->DiffuseBlendMethod(), VoxelizeEffectInstance::BlendMultiply);
    EXPECT_EQ(voxelize->CutoutOpacity(), FloatSource(0.25f));
    EXPECT_TRUE(voxelize->IgnoreNormals());
    EXPECT_TRUE(voxelize->UsePhysicallyBasedDiffuse());
    EXPECT_TRUE(voxelize->InstancedFlag());
    EXPECT_THAT(calls, IsSupersetOf(std::vector<testing::Matcher<std::string>>{
                           HasSubstr("DIFFUSE_COLOR_MAP, INSTANCED, CUTOUT_OPACITY)"),
                           "ActivateFloat(gLerpFactor, 0.75)", "ActivateInt(gDiffuseBlendMethod, 6)",
                           "ActivateFloat4(gTintColor, 0.5, 0.5, 0.5, 1)"}));

    // Drawn after it, a Marvane material finds the voxelize defaults, whatever the uber material left.
    const AutoPtr<VoxelizeEffectInstance> fresh =
        NewStockInstance<VoxelizeEffectInstance>(mDevice, L"Stock_Voxelize");
    StdDrawOf(*NewMarvane({0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(voxelize->DiffuseColor(), ColorSource(vec3<float>(0.5f, 0.5f, 0.5f)));
    EXPECT_EQ(voxelize->DiffuseColor2(), fresh->DiffuseColor2());
    EXPECT_EQ(voxelize->LerpFactor(), fresh->LerpFactor());
    EXPECT_EQ(voxelize->DiffuseLevel(), fresh->DiffuseLevel());
    EXPECT_EQ(voxelize->TintColor(), fresh->TintColor());
    EXPECT_EQ(voxelize->DiffuseBlendMethod(), fresh->DiffuseBlendMethod());
    EXPECT_EQ(voxelize->CutoutOpacity(), fresh->CutoutOpacity());
    EXPECT_EQ(voxelize->IgnoreNormals(), fresh->IgnoreNormals());
    EXPECT_FALSE(voxelize->UsePhysicallyBasedDiffuse());
    EXPECT_FALSE(voxelize->InstancedFlag()) << "the mesh is not instanced";
    // Back to 8, the default key: no bit for the map, instancing or cut-out is left over from the
    // uber material.
    EXPECT_EQ(voxelize->ComputeSpecializationKey(nullptr).macros, FaceForward);
}

// On OpenGL the effect is had, as on every back-end, but it has no text there: a draw with it draws nothing
// and says why, as the README has it.
class VoxelizeOnOpenGL : public SystemTest {};

// Making the instance succeeds; the failure comes only when the draw asks for a variant.
// ElementsAre wants exactly these two messages in this order, compile before update, so an
// additional one fails the test too. The first is matched by its beginning because more text may
// follow.
TEST_F(VoxelizeOnOpenGL, DrawsNothingAndSaysSo) {
    AVirtualDevice* device = CreateDevice(DeviceNames::GLCore());
    const AutoPtr<ADrawContext> context = new ADrawContext(device);
    const AutoPtr<VoxelizeEffectInstance> voxelize =
        NewStockInstance<VoxelizeEffectInstance>(device, L"Stock_Voxelize");
    ASSERT_TRUE(voxelize);
    DrawManager::DrawEffectPasses(*context, *voxelize, AutoPtr<SimpleMesh>(new SimpleMesh));
    EXPECT_THAT(Messages(), testing::ElementsAre(testing::StartsWith("Failed to compile effect."),
                                                 "Failed to update effect."));
}

} // namespace
} // namespace Vyr::Test
