/*
 * Checks a batch that copies material values into one table of records and collects textures in
 * one list, both read by a Direct3D 11 program. Adding a material or a texture returns its index,
 * and adding it again returns the same one. At draw time the system parameters look at the
 * instance that is active in the draw context and send its table, its textures and a sampler. The
 * last tests hold the program's text to what the effects promise: the default light counts, eight
 * lights a pass and changeable table sizes.
 */
#include "materials/DeclaredDefaults.h"
#include "shaders/MultiDrawBasicMaterialTexts.h"
#include "shaders/MultiDrawSorbelMaterialTexts.h"
#include "support/ShaderTextCheck.h"
#include "support/StockEffects.h"
#include "support/SystemFixture.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/effects/parameters/Parameter.h"
#include "vyr/effects/parameters/ParameterActivation.h"
#include "vyr/effects/parameters/SystemShaderParameters.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/lights/LightSet.h"
#include "vyr/materials/BasicMaterialEffect.h"
#include "vyr/materials/MultiDrawMaterialEffects.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/Texture.h"
#include "vyr/textures/TextureInstance.h"

#include <cstring>

namespace Vyr::Test {
namespace {

using namespace Devices;

// GoogleTest constructs the fixture anew for each test, so a test starts with its own empty batch
// and the indices it expects count from 0.
class MultiDrawBasic : public DeviceTest {
protected:
    // The device class matters: of the classes tried below, Direct3D 11 is the one for which the
    // effect has a program, and the draw test needs that program's parameters.
    MultiDrawBasic() : DeviceTest(DiagnosticSetup{.className = DeviceNames::Dx11()}) {}

    // The caller must keep the returned pointer for as long as the batch may meet the material
    // again, because the batch recognises a material without holding a reference on it.
    AutoPtr<BasicMaterialEffectInstance> Basic(const vec3<float>& diffuse) {
        auto material = NewStockInstance<BasicMaterialEffectInstance>(mDevice, L"Stock_BasicMaterial");
        material->DiffuseColor(diffuse);
        return material;
    }

    // Makes a new instance on a small raster. Tests compare indices and raster pointers, so the
    // size and format serve just to get a valid raster.
    AutoPtr<TextureInstance> Texture() {
        const TextureAttribute attribute{
            .width = 2, .height = 2, .format = EFORMAT_R8G8B8A8_UNORM, .access = EAccessFlags::ReadWrite};
        AutoPtr<ASimpleTexture> raster;
        mDevice->Caches().Textures().Acquire(attribute, nullptr, EResizeMethod::Default, raster);
        return AutoPtr<TextureInstance>(new TextureInstance(raster));
    }

    // Members are initialised after the base class, so the device is ready when this initialiser
    // uses it.
    const AutoPtr<MultiDrawBasicMaterialEffectInstance> mBatch =
        NewStockInstance<MultiDrawBasicMaterialEffectInstance>(mDevice, L"Stock_MultiDrawBasicMaterial");
};

TEST_F(MultiDrawBasic, RecordsAreMadeOnceFromTheMaterialsValues) {
    const auto red = Basic({1, 0, 0}), green = Basic({0, 1, 0});
    red->TintColor({0.5f, 0.25f, 1, 0.75f});
    red->SpecularColor({0.2f, 0.3f, 0.4f});
    red->Glossiness(12);
    EXPECT_EQ(mBatch->AddSourceEffect(red), 0);
    EXPECT_EQ(mBatch->AddSourceEffect(green), 1);
    // The material is changed between two adds to show that a record is a snapshot: the second add
    // finds the material by identity, returns 0 and leaves the stored red as it was.
    red->DiffuseColor({0, 0, 1});
    EXPECT_EQ(mBatch->AddSourceEffect(red), 0) << "a known material keeps its record";
    // A null material is refused with -1 and takes no place in the table, which is why blue gets
    // index 2 next.
    EXPECT_EQ(mBatch->AddSourceEffect(nullptr), -1);
    const auto blue = Basic({0, 0, 1});
    EXPECT_EQ(mBatch->AddSourceEffect(blue), 2);
    // Three records of 48 bytes each: 3 * 48 = 144.
    EXPECT_EQ(mBatch->MaterialSize(), 144);

    ASSERT_EQ(mBatch->Materials().size(), 3u);
    const MultiDrawBasicMaterial& first = mBatch->Materials()[0];
    EXPECT_EQ(first.TintColor, vec4<float>(0.5f, 0.25f, 1, 0.75f));
    EXPECT_EQ(first.DiffuseColor, vec3<float>(1, 0, 0)) << "the change after adding is not picked up";
    EXPECT_EQ(first.SpecularColor, vec3<float>(0.2f, 0.3f, 0.4f));
    EXPECT_EQ(first.Glossiness, 12);
    EXPECT_EQ(first.Pad, 0);
    // The program reads the records as they lie in memory.
    float raw[12];
    // Twelve floats are 48 bytes, exactly the first record. The tint fills elements 0 to 3, so the
    // red of the diffuse colour is element 4 (byte 16), and the glossiness closes the record as
    // element 11 (byte 44).
    std::memcpy(raw, mBatch->MaterialsPointer(), sizeof raw);
    EXPECT_EQ(raw[4], 1);
    EXPECT_EQ(raw[11], 12);

    // A host's own records replace the table as they are.
    MultiDrawBasicMaterial own;
    own.DiffuseColor = {0.25f, 0.5f, 0.75f};
    own.Glossiness = 7;
    // The reference first points into the table that is being replaced. The braced list copies it
    // before the setter runs, and from here on the records are read through Materials() again.
    mBatch->Materials({own, first});
    ASSERT_EQ(mBatch->Materials().size(), 2u);
    EXPECT_EQ(mBatch->Materials()[0].DiffuseColor, own.DiffuseColor);
    EXPECT_EQ(mBatch->Materials()[0].Glossiness, 7);
    EXPECT_EQ(mBatch->Materials()[1].TintColor, vec4<float>(0.5f, 0.25f, 1, 0.75f));
    // The size follows the new table, not the three materials added before: 2 * 48 = 96.
    EXPECT_EQ(mBatch->MaterialSize(), 96);
}

TEST_F(MultiDrawBasic, TexturesAreListedOnceAndCopiesShareThem) {
    const auto a = Texture(), b = Texture();
    EXPECT_EQ(mBatch->AddSourceTexture(a), 0);
    EXPECT_EQ(mBatch->AddSourceTexture(b), 1);
    EXPECT_EQ(mBatch->AddSourceTexture(a), 0);
    // As with materials, null gives -1 and leaves the list alone, so the size stays 2 after four
    // calls.
    EXPECT_EQ(mBatch->AddSourceTexture(nullptr), -1);
    EXPECT_EQ(mBatch->TexturesSize(), 2);
    // Held in a variable up to the end of the test, since the assigned batch is asked about this
    // same material in the last line.
    const auto white = Basic({1, 1, 1});
    mBatch->AddSourceEffect(white);

    const AutoPtr<MultiDrawBasicMaterialEffectInstance> copy = mBatch->Clone();
    EXPECT_EQ(copy->Textures(), mBatch->Textures());
    EXPECT_EQ(copy->MaterialSize(), 48);
    EXPECT_NE(copy->MaterialsPointer(), mBatch->MaterialsPointer()) << "records are copied";
    // The key stays empty although the batch has a record and textures, so batches with different
    // contents share one variant of the program.
    EXPECT_EQ(copy->ComputeSpecializationKey(nullptr), SpecializationKey{});
    EXPECT_FALSE(copy->IsTransparent(ADrawContext(mDevice), nullptr));

    // An assignment takes the records and the textures too.
    const AutoPtr<MultiDrawBasicMaterialEffectInstance> assigned =
        NewStockInstance<MultiDrawBasicMaterialEffectInstance>(mDevice, L"Stock_MultiDrawBasicMaterial");
    *assigned = *mBatch;
    EXPECT_EQ(assigned->Textures(), mBatch->Textures());
    EXPECT_EQ(assigned->MaterialSize(), 48);
    // Index 0 instead of 1 shows that the assignment also carries over which material belongs to
    // which record; copying the records alone would add white a second time.
    EXPECT_EQ(assigned->AddSourceEffect(white), 0) << "the assigned batch knows the material";
}

TEST_F(MultiDrawBasic, OnlyDirect3D11HasAProgram) {
    for (UString* className : {DeviceNames::Dx9(), DeviceNames::Dx10(), DeviceNames::Dx11(),
                               DeviceNames::Dx12(), DeviceNames::GLCore()}) {
        AVirtualDevice* device = CreateDiagDevice({.className = className});
        const auto* effect = InterfaceCast<MultiDrawBasicMaterialEffect>(
            AcquireEffect(device, VYR_NAME(L"Stock_MultiDrawBasicMaterial")));
        // The effect itself must exist on each device class; what differs is whether it has a
        // program to offer.
        ASSERT_NE(effect, nullptr);
        const char* text = nullptr;
        // Starts at zero, so an effect that writes nothing here counts as one without a program.
        unsigned length = 0;
        effect->InitalizeShaderSource(device->VyrDevice()->CreationParameters(), &text, length);
        // The class names are compared as pointers, which works because the accessor hands out the
        // same string object on each call.
        EXPECT_EQ(length > 0, className == DeviceNames::Dx11()) << ToUtf8(className->View());
    }
}

/// Counts what the system parameters send.
class TableTarget : public IParameterActivationTarget {
public:
    using P = const AParameter&;
    // The kinds of call that no test expects are counted as well, so that a count of 0 means
    // nothing was sent in whatever form.
    void ActivateBool(P, bool) override { ++calls; }
    void ActivateBoolArray(P, const bool*, int) override { ++calls; }
    void ActivateInt(P, int) override { ++calls; }
    void ActivateIntArray(P, const int*, int) override { ++calls; }
    void ActivateFloat(P, float) override { ++calls; }
    void ActivateFloatArray(P, const float*, int) override { ++calls; }
    void ActivateFloat2(P, const vec2<float>&) override { ++calls; }
    void ActivateFloat2Array(P, const vec2<float>*, int) override { ++calls; }
    void ActivateFloat3(P, const vec3<float>&) override { ++calls; }
    void ActivateFloat3Array(P, const vec3<float>*, int) override { ++calls; }
    void ActivateFloat4(P, const vec4<float>&) override { ++calls; }
    void ActivateFloat4Array(P, const vec4<float>*, int) override { ++calls; }
    void ActivateMatrix(P, const mat4<float>&) override { ++calls; }
    void ActivateMatrixArray(P, const mat4<float>*, int) override { ++calls; }
    void ActivateTexture(P, IBaseRaster*, bool, bool) override { ++calls; }
    void ActivateTextureArray(P, IBaseRaster* const* rasters, const bool* linearize, const bool* multiSampled,
                              int count) override {
        ++calls;
        // Keeps the rasters of the latest call alone, while flags adds up over calls.
        slots.clear();
        for (int i = 0; i < count; ++i) {
            slots.push_back(rasters[i]);
            // Each bool adds 0 or 1, so a sum of 0 proves that no slot was marked in either array.
            flags += linearize[i] + multiSampled[i];
        }
    }
    void ActivateSampler(P, ASamplerState* state) override {
        ++calls;
        sampler = state;
    }
    void ActivateStruct(P, const void* data, int offset, int size) override {
        ++calls;
        bytes = data;
        // The end of the written range, which equals the size of the data when the offset is 0.
        // Only the address of the data is kept, to be compared with the batch's own pointer.
        structSize = offset + size;
    }
    void ActivateStructArray(P, const void*, int) override { ++calls; }

    int calls = 0;
    int flags = 0;
    std::vector<IBaseRaster*> slots;
    ASamplerState* sampler = nullptr;
    const void* bytes = nullptr;
    int structSize = 0;
};

TEST_F(MultiDrawBasic, TheTablesReachTheirSemanticsFromTheActiveInstance) {
    // Takes the path of a real parameter: the semantic is looked up among the system parameters,
    // which give the parameter its activation function, and that function reads the active
    // instance from the context. The target is returned by value; the pointers in it belong to the
    // batch and its textures, which outlive the call.
    const auto activate = [&](const EffectInstance* active, const char* semantic) {
        const AutoPtr<ADrawContext> context = new ADrawContext(mDevice);
        context->ActiveEffectInstance(active);
        const AutoPtr<AParameter> parameter = new AParameter(Intern(ToWide(semantic)), EParameterType::Int);
        parameter->Semantic(Intern(ToWide(semantic)));
        // Must come before the activation function is fetched, as this is the step that binds the
        // semantic to it.
        EXPECT_TRUE(Sys::ShaderParameters().UpdateParameter(*parameter)) << semantic;
        TableTarget target;
        const AParameter* sent = parameter;
        parameter->ActivationFunction()(*context, sent, nullptr, 0, &target);
        return target;
    };
    std::vector<AutoPtr<TextureInstance>> textures = {Texture(), Texture(), Texture()};
    for (const auto& texture : textures) {
        mBatch->AddSourceTexture(texture);
    }
    // The batch holds no reference on its materials.
    const auto red = Basic({1, 0, 0}), green = Basic({0, 1, 0});
    mBatch->AddSourceEffect(red);
    mBatch->AddSourceEffect(green);

    // Written in mixed case here and in lower case below; both spellings must find the same
    // semantic.
    const TableTarget array = activate(mBatch, "MultiDrawBaseTextureArray");
    // The array goes out at its full length of 20 whatever the batch holds. With three textures
    // the remaining 20 - 3 = 17 slots are null.
    ASSERT_EQ(array.slots.size(), 20u);
    EXPECT_EQ(std::ranges::count(array.slots, nullptr), 17);
    EXPECT_EQ(array.slots[2], textures[2]->TheTextureByLOD(0));
    EXPECT_EQ(array.flags, 0);
    const TableTarget records = activate(mBatch, "multidrawbasicmaterialarray");
    // The same address means that the table is sent straight from the batch's memory, without a
    // copy in between.
    EXPECT_EQ(records.bytes, mBatch->MaterialsPointer());
    EXPECT_EQ(records.structSize, 96);
    EXPECT_EQ(activate(mBatch, "multidrawbasicbasetexturesampler").sampler, textures[0]->SamplerState());

    // An instance of another kind, and no instance at all, must send nothing; the activation
    // functions have to check what is active before they read a table from it.
    const auto solid = NewSolid(mDevice);
    for (const char* semantic :
         {"multidrawbasetexturearray", "multidrawbasicmaterialarray", "multidrawbasicbasetexturesampler"}) {
        EXPECT_EQ(activate(solid, semantic).calls, 0) << semantic;
        EXPECT_EQ(activate(nullptr, semantic).calls, 0) << semantic;
    }
}

// Two batches drawn in one scene share the one variant; each must bring its own records and textures.
TEST_F(MultiDrawBasic, EachBatchOfASceneSendsItsOwnTables) {
    const AutoPtr<ADrawContext> context = new ADrawContext(mDevice);
    context->ViewMatrix(nullptr);
    context->ProjMatrix(nullptr);
    const AutoPtr<GraphicScheme> scheme = new GraphicScheme;
    context->LocalGraphicScheme(scheme);
    const auto red = Basic({1, 0, 0}), green = Basic({0, 1, 0});
    const AutoPtr<TextureInstance> texture = Texture();
    mBatch->AddSourceEffect(red);
    const auto second =
        NewStockInstance<MultiDrawBasicMaterialEffectInstance>(mDevice, L"Stock_MultiDrawBasicMaterial");
    // The second batch gets two records and the first has one, so the sizes 96 and 48 tell whose
    // table a draw sent.
    second->AddSourceEffect(red);
    second->AddSourceEffect(green);
    second->AddSourceTexture(texture);

    const auto draw = [&](const EffectInstance& batch) {
        // Drops what was logged before, so that the calls returned below come from this draw
        // alone.
        TakeCalls(mDevice);
        // Set before the draw, because the activation functions take the tables from the active
        // instance.
        context->ActiveEffectInstance(&batch);
        DrawManager::DrawEffectPasses(*context, batch, AutoPtr<SimpleMesh>(new SimpleMesh));
        return TakeCalls(mDevice);
    };
    using testing::AllOf;
    using testing::Contains;
    using testing::HasSubstr;
    // The logged numbers are offset and size: the table starts at 0 and holds one record of 48
    // bytes.
    EXPECT_THAT(draw(*mBatch),
                Contains(AllOf(HasSubstr("ActivateStruct(gMaterials"), HasSubstr(", 0, 48)"))));
    const std::vector<std::string> calls = draw(*second);
    EXPECT_THAT(calls, Contains(AllOf(HasSubstr("ActivateStruct(gMaterials"), HasSubstr(", 0, 96)"))));
    EXPECT_THAT(calls, Contains(HasSubstr("ActivateSampler(gBaseTextureSampler")));
    EXPECT_THAT(calls, Contains(HasSubstr("ActivateTextureArray(gBaseTextures")));
}

// Each pass takes eight lights, as the key of the effect's light sets says; the text's array holds them all.
// A batch drawn where the scene sends no light counts has one directional light.
TEST(MultiDrawTexts, DeclareTheLightCountsWithTheirDefaults) {
    for (const std::string_view text : {Devices::kMultiDrawBasicMaterialTexts.direct3D11,
                                        Devices::kMultiDrawSorbelMaterialTexts.direct3D11}) {
        ExpectDeclaredDefaults(
            text,
            {{"DirLightCount", "int", "1"}, {"PointLightCount", "int", "0"}, {"SpotLightCount", "int", "0"}});
    }
}

TEST_F(MultiDrawBasic, TheTextsLightArrayHoldsEveryLightOfAPass) {
    const Tokens tokens = Preprocessed(kMultiDrawBasicMaterialTexts.direct3D11, {});
    const auto array = std::find(tokens.begin(), tokens.end(), "gLightList");
    // Guards the two reads below. If the name is not found, the distance is 0 and the test stops
    // here instead of reading past the tokens.
    ASSERT_GT(std::distance(array, tokens.end()), 2);
    ASSERT_EQ(array[1], "[");
    // Compared as the text of one token, so the size has to stand there as a plain 8; 4 * 2 would
    // leave "4" in this place.
    EXPECT_EQ(array[2], "8");
}

// Both batch effects draw a scene in passes of at most eight lights, each effect under its own list.
TEST_F(MultiDrawBasic, EachBatchEffectDrawsEightLightsAPass) {
    const AutoPtr<GraphicScheme> scheme = new GraphicScheme;
    scheme->UnlimitedLightEnable(true);
    const AutoPtr<MultiDrawSorbelMaterialEffectInstance> sorbel =
        NewStockInstance<MultiDrawSorbelMaterialEffectInstance>(mDevice, L"Stock_MultiDrawSorbelMaterial");
    const AutoPtr<IRenderEffect> effects[] = {mBatch->Effect(), sorbel->Effect()};
    // The counts must rise, since one scheme serves all rounds and the loop below just adds what
    // is lacking: none, then eight, then one more.
    for (const int lights : {0, 8, 9}) {
        while (scheme->LightCount() < lights) {
            BasicLightValues values;
            values.type = ELightType::Directional;
            scheme->AddInstance(AutoPtr<LightInstance>(new LightInstance(values)));
        }
        // Runs after the lights were added and before the sets are made, with a new stamp each
        // round, so that the sets are made for the current lights.
        scheme->UpdateCompositeKey(mDevice->NextSceneStamp());
        SCOPED_TRACE(lights);
        LightSetList* sets[2] = {};
        for (int i = 0; i < 2; ++i) {
            sets[i] = effects[i]->CreateLightSets(scheme);
            if (lights == 0) {
                EXPECT_EQ(sets[i], nullptr);
                continue;
            }
            ASSERT_NE(sets[i], nullptr);
            // Eight lights fill one set; the ninth opens a second.
            ASSERT_EQ(sets[i]->Count(), lights == 8 ? 1 : 2);
            EXPECT_EQ((*sets[i])[0]->mNativeCount, 8);
        }
        if (lights > 0) {
            // The two effects must not be handed one shared list, even though both split the scene
            // in the same way.
            EXPECT_NE(sets[0], sets[1]);
        }
    }
}

TEST_F(MultiDrawBasic, TheProgramCompilesWithEveryTableSize) {
    // The empty string leaves the sizes as the text declares them; the other puts smaller ones in
    // front of it, where they take effect before the tables are declared.
    for (const std::string sizes : {"", "#define MATERIAL_COUNT 1\n#define TEXTURE_COUNT 1\n"}) {
        const std::string text = sizes + std::string(kMultiDrawBasicMaterialTexts.direct3D11);
        EXPECT_TRUE(GlslangAccepts(Preprocessed(text, {}), false)) << sizes;
    }
}

} // namespace
} // namespace Vyr::Test
