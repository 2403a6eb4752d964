/*
 * Checks the richer batch, whose records hold the values of advanced materials together with
 * indices into shared lists of colour and bump maps. Adding a material fills a record, lists its
 * maps once and marks the table as changed. When the material parameter is activated, the table is
 * copied into the buffer the host supplied, if it changed and fits. The lighting configuration
 * takes another way: computing the specialization key derives it from the maps in the context's
 * scheme, and a parameter sends it later. The last test runs all of this through one real draw.
 */
#include "fragments/Builders.h"
#include "shaders/MultiDrawSorbelMaterialTexts.h"
#include "support/ShaderTextCheck.h"
#include "support/StockEffects.h"
#include "support/SystemFixture.h"
#include "vyr/buffers/IndexBuffer.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/effects/parameters/Parameter.h"
#include "vyr/effects/parameters/ParameterActivation.h"
#include "vyr/effects/parameters/SystemShaderParameters.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/lights/IBLInstance.h"
#include "vyr/materials/MultiDrawMaterialEffects.h"
#include "vyr/materials/UberAdvancedMaterialEffect.h"
#include "vyr/states/StateCaches.h"
#include "vyr/system/caches/BufferCache.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/Texture.h"
#include "vyr/textures/TextureInstance.h"

#include <cstring>

namespace Vyr::Test {
namespace {

using namespace Devices;
using Sorbel = MultiDrawSorbelMaterialEffectInstance;
using testing::Contains;

// A test gets a fresh device and an empty batch, so indices count from 0 and the table starts out
// unchanged.
class MultiDrawSorbel : public DeviceTest {
protected:
    MultiDrawSorbel() : DeviceTest(DiagnosticSetup{.className = DeviceNames::Dx11()}) {}

    // A material with default values; tests change single values and compare with an untouched
    // one.
    AutoPtr<UberAdvancedMaterialEffectInstance> NewUber() {
        return NewStockInstance<UberAdvancedMaterialEffectInstance>(mDevice, L"Stock_UberAdvancedMaterial");
    }

    // The size is a parameter because the bump offsets are worked out from it, and the environment
    // tests use it for a square and a wide raster.
    AutoPtr<ASimpleTexture> NewRaster(int width, int height) {
        const TextureAttribute attribute{.width = width,
                                         .height = height,
                                         .format = EFORMAT_R8G8B8A8_UNORM,
                                         .access = EAccessFlags::ReadWrite};
        AutoPtr<ASimpleTexture> raster;
        mDevice->Caches().Textures().Acquire(attribute, nullptr, EResizeMethod::Default, raster);
        return raster;
    }

    /// What a system parameter sends: how many calls, the count of the last, and what it carried.
    struct Sent : IParameterActivationTarget {
        using P = const AParameter&;
        // The number is 1 for a single value, the element count for an array and the size in bytes
        // for a struct, so last has to be read according to the kind of call.
        void Count(int n) { ++calls, last = n; }
        void ActivateBool(P, bool) override { Count(1); }
        void ActivateBoolArray(P, const bool*, int n) override { Count(n); }
        void ActivateInt(P, int value) override { Count(1), integer = value; }
        void ActivateIntArray(P, const int*, int n) override { Count(n); }
        void ActivateFloat(P, float) override { Count(1); }
        void ActivateFloatArray(P, const float*, int n) override { Count(n); }
        void ActivateFloat2(P, const vec2<float>&) override { Count(1); }
        void ActivateFloat2Array(P, const vec2<float>*, int n) override { Count(n); }
        void ActivateFloat3(P, const vec3<float>&) override { Count(1); }
        void ActivateFloat3Array(P, const vec3<float>*, int n) override { Count(n); }
        void ActivateFloat4(P, const vec4<float>&) override { Count(1); }
        void ActivateFloat4Array(P, const vec4<float>*, int n) override { Count(n); }
        void ActivateMatrix(P, const mat4<float>&) override { Count(1); }
        void ActivateMatrixArray(P, const mat4<float>*, int n) override { Count(n); }
        void ActivateTexture(P, IBaseRaster*, bool, bool) override { Count(1); }
        void ActivateTextureArray(P, IBaseRaster* const*, const bool* linear, const bool* multi,
                                  int n) override {
            Count(n);
            // The flags are copied, as the pointers are lent for the duration of the call.
            linearize.assign(linear, linear + n);
            multiSampled.assign(multi, multi + n);
        }
        void ActivateSampler(P, ASamplerState* sampler) override { Count(1), object = sampler; }
        void ActivateStruct(P, const void*, int, int size) override { Count(size); }
        void ActivateStructArray(P, const void*, int n) override { Count(n); }
        void ActivateBufferSRV(P, IBuffer* buffer) override { Count(1), object = buffer; }
        int calls = 0, last = 0, integer = 0;
        // Just an address to compare, of a sampler or of a buffer depending on the call; it stays
        // null when neither was sent.
        const void* object = nullptr;
        std::vector<bool> linearize, multiSampled; ///< The flags of a texture array.
    };

    // Sends one system parameter for the given instance and returns what arrived. Pass a context
    // where its scheme matters; otherwise a new one is made. The context that is passed in has its
    // active instance replaced.
    Sent Activate(const EffectInstance* active, const wchar_t* semantic, ADrawContext* context = nullptr) {
        // Wrapping a context that the caller already holds works because the reference count lives
        // in the object itself.
        const AutoPtr<ADrawContext> own = context ? context : new ADrawContext(mDevice);
        own->ActiveEffectInstance(active);
        const AutoPtr<AParameter> parameter = new AParameter(Intern(semantic), EParameterType::Int);
        parameter->Semantic(Intern(semantic));
        // Finds the semantic and gives the parameter its activation function, so it has to come
        // before the call below.
        EXPECT_TRUE(Sys::ShaderParameters().UpdateParameter(*parameter)) << ToUtf8(semantic);
        Sent target;
        const AParameter* sent = parameter;
        parameter->ActivationFunction()(*own, sent, nullptr, 0, &target);
        return target;
    }

    const AutoPtr<MultiDrawSorbelMaterialEffectInstance> mBatch =
        NewStockInstance<MultiDrawSorbelMaterialEffectInstance>(mDevice, L"Stock_MultiDrawSorbelMaterial");
};

TEST_F(MultiDrawSorbel, ADefaultRecordIsRedAndComplete) {
    // An empty batch has nothing to copy, so it must not start out as changed.
    EXPECT_FALSE(mBatch->TableChanged());
    mBatch->AddDefaultEffect();
    EXPECT_TRUE(mBatch->TableChanged()) << "the record must reach the device's buffer by itself";
    // One record takes 336 bytes, or 84 words of four bytes.
    ASSERT_EQ(mBatch->MaterialSize(), 336);
    const MultiDrawSorbelMaterial& record = mBatch->Materials().front();
    EXPECT_EQ(record.DiffuseColor, vec3<float>(1, 0, 0));
    EXPECT_EQ(record.TransparencyLevelFade, 1);
    EXPECT_EQ(record.UVClipTransform, mat4<float>());
    EXPECT_EQ(record.BumpMapIndex, -1);
    // Without maps or features to apply, no configuration bit is set.
    EXPECT_EQ(record.RenderConfig, 0u);
    // The program reads the indices and bits as they lie in memory.
    const auto* bytes = reinterpret_cast<const std::int32_t*>(mBatch->MaterialsPointer());
    // Despite the name, the pointer steps in 32-bit integers, so a byte offset is divided by 4:
    // byte 20 is element 5 and byte 44 is element 11. Moving a field of the record breaks these
    // reads, as it would break the program's.
    EXPECT_EQ(bytes[20 / 4], -1);
    EXPECT_EQ(bytes[44 / 4], -1);
    const auto* floats = reinterpret_cast<const float*>(mBatch->MaterialsPointer());
    EXPECT_EQ(floats[16 / 4], 1.4f);
    EXPECT_EQ(floats[224 / 4], 1);
    // The tint starts at byte 304, which is element 76; its fourth float, the alpha, is element
    // 79.
    EXPECT_EQ(floats[304 / 4 + 3], 1) << "tint alpha";

    const AutoPtr<MultiDrawSorbelMaterialEffectInstance> copy = mBatch->Clone();
    EXPECT_EQ(copy->MaterialSize(), 336);
    EXPECT_EQ(copy->ComputeSpecializationKey(nullptr), SpecializationKey{});
    EXPECT_FALSE(copy->IsTransparent(ADrawContext(mDevice), nullptr));
}

TEST_F(MultiDrawSorbel, RecordsTakeTheMaterialsValuesAndShareEqualMaps) {
    const AutoPtr<ASimpleTexture> raster = NewRaster(4, 2);
    // Two different instances on one raster. They are equal by value and not by address, which is
    // the case that the sharing of maps has to handle.
    const AutoPtr<TextureInstance> map = new TextureInstance(raster), same = new TextureInstance(raster);

    const auto plain = NewUber(), first = NewUber(), second = NewUber();
    first->DiffuseColor(ColorSource(map.Get()));
    second->DiffuseColor(ColorSource(same.Get()));
    second->SpecularColor(ColorSource(vec3<float>(0.25f, 0.5f, 0.75f)));
    EXPECT_EQ(MultiDrawSorbelMaterialEffectInstance::ColorMapCount(*first), 1);
    EXPECT_TRUE(mBatch->CanAdd(first));
    // CanAdd answers false for null, in step with the -1 that AddSourceEffect returns for it.
    EXPECT_FALSE(mBatch->CanAdd(nullptr));

    EXPECT_EQ(mBatch->AddSourceEffect(plain), 0);
    EXPECT_EQ(mBatch->AddSourceEffect(first), 1);
    EXPECT_EQ(mBatch->AddSourceEffect(second), 2);
    EXPECT_EQ(mBatch->AddSourceEffect(first), 1) << "a known material keeps its record";
    EXPECT_EQ(mBatch->AddSourceEffect(nullptr), -1);
    ASSERT_EQ(mBatch->Materials().size(), 3u);
    EXPECT_TRUE(mBatch->TableChanged());

    const MultiDrawSorbelMaterial& defaults = mBatch->Materials()[0];
    EXPECT_EQ(defaults.RenderConfig & 0x8u, 0x8u) << "the default specular level computes the highlight";
    EXPECT_EQ(defaults.RenderConfig & 0x20u, 0u) << "no cut-out";
    // An index of -1 says that the record has no such map and its plain value counts.
    EXPECT_EQ(defaults.DiffuseColorMapIndex, -1);
    EXPECT_EQ(mBatch->Materials()[1].DiffuseColorMapIndex, 0);
    EXPECT_EQ(mBatch->Materials()[2].DiffuseColorMapIndex, 0) << "maps equal by value share their copy";
    EXPECT_EQ(mBatch->Materials()[2].SpecularColor, vec3<float>(0.25f, 0.5f, 0.75f));
    ASSERT_EQ(mBatch->ColorTextureArray().size(), 1u);
    EXPECT_EQ(mBatch->ColorTextureArray()[0], raster.Get());
    // The lists of map properties run parallel to the texture list, so one shared map leaves one
    // entry in each.
    EXPECT_EQ(mBatch->ColorInvertArray(), std::vector<int>{0});
    EXPECT_TRUE(mBatch->BumpTextureArray().empty());

    for (const wchar_t* semantic :
         {L"MultiDrawSorbelColorTextureArray", L"multidrawsorbelcolortransformarray",
          L"multidrawsorbelcolorbrightnessarray", L"multidrawsorbelcolorinvertarray"}) {
        const Sent sent = Activate(mBatch, semantic);
        // One call with one element: the arrays are sent at the length in use.
        EXPECT_EQ(std::pair(sent.calls, sent.last), std::pair(1, 1));
        EXPECT_EQ(Activate(plain, semantic).calls, 0) << "not a multi-draw instance";
    }
    for (const wchar_t* semantic :
         {L"multidrawsorbelbumptexturearray", L"multidrawsorbelbumptransformarray",
          L"multidrawsorbelbumpmapoffsetarray", L"multidrawsorbelbumpmapinvertarray"}) {
        // An empty list sends nothing at all, not an array of length 0.
        EXPECT_EQ(Activate(mBatch, semantic).calls, 0) << "no bump maps, no call";
    }

    // Float maps count among the colour maps and share their list; a float value is taken as it is.
    const AutoPtr<ASimpleTexture> levels = NewRaster(2, 2);
    const AutoPtr<TextureInstance> levelMap = new TextureInstance(levels);
    const auto third = NewUber();
    third->SpecularLevel(FloatSource(levelMap.Get()));
    third->DiffuseLevel(FloatSource(0.375f));
    third->DiffuseColor(ColorSource(same.Get()));
    // The specular level and the diffuse colour come from maps and make 2; the diffuse level is a
    // plain number and does not count.
    EXPECT_EQ(MultiDrawSorbelMaterialEffectInstance::ColorMapCount(*third), 2);
    EXPECT_EQ(mBatch->AddSourceEffect(third), 3);
    // The diffuse colour finds its map already listed at 0, so the level map is the one new entry
    // and gets index 1.
    EXPECT_EQ(mBatch->Materials()[3].SpecularLevelMapIndex, 1);
    EXPECT_EQ(mBatch->Materials()[3].DiffuseLevel, 0.375f);
    EXPECT_EQ(mBatch->Materials()[3].DiffuseLevelMapIndex, -1);
    ASSERT_EQ(mBatch->ColorTextureArray().size(), 2u);
    EXPECT_EQ(mBatch->ColorTextureArray()[1], levels.Get());
}

// Each switch of the material sets its own bit of the record's render options, and only that one.
TEST_F(MultiDrawSorbel, EachSwitchOfTheMaterialIsItsOwnRenderOption) {
    using Uber = UberAdvancedMaterialEffectInstance;
    using O = ESorbelRenderOption;
    // Setter and getter share a name in the material; the types of these fields pick the right
    // overload for each.
    const struct {
        void (Uber::*set)(bool);
        bool (Uber::*get)() const;
        O bit;
    } cases[] = {
        {&Uber::SpecularIsMetal, &Uber::SpecularIsMetal, O::SpecularIsMetal},
        {&Uber::ReflectEnvironment, &Uber::ReflectEnvironment, O::ReflectEnvironment},
        {&Uber::IsDecalAppearance, &Uber::IsDecalAppearance, O::IsDecalAppearance},
        {&Uber::BumpMapIsNormal, &Uber::BumpMapIsNormal, O::BumpMapIsNormal},
        {&Uber::BumpMapIsNormal2, &Uber::BumpMapIsNormal2, O::BumpMap2IsNormal},
        {&Uber::BumpExcludesDiffuse, &Uber::BumpExcludesDiffuse, O::BumpExcludesDiffuse},
        {&Uber::IgnoreNormals, &Uber::IgnoreNormals, O::IgnoreNormals},
        {&Uber::EnergyConservation, &Uber::EnergyConservation, O::EnergyConservation},
        {&Uber::UVClipFlag, &Uber::UVClipFlag, O::UVClipFlag},
        {&Uber::AlphaTestEnabled, &Uber::AlphaTestEnabled, O::AlphaTestEnabled},
        {&Uber::UsePhysicallyBasedDiffuse, &Uber::UsePhysicallyBasedDiffuse, O::UsePhysicallyBasedDiffuse},
        {&Uber::UseDiffuseAsTransparent, &Uber::UseDiffuseAsTransparent, O::DiffuseAsTransparent},
    };
    const auto plain = NewUber();
    ASSERT_EQ(mBatch->AddSourceEffect(plain), 0);
    // The options of an untouched material, from which each case below must differ in exactly one
    // bit.
    const std::uint32_t base = mBatch->Materials()[0].RenderOption;
    std::vector<AutoPtr<Uber>> made;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& [set, get, bit] = cases[i];
        // The vector keeps each material alive, so a later one cannot come to lie at an earlier
        // one's address and be taken for it. The raw pointer stays good when the vector grows,
        // because the object itself does not move.
        Uber* changed = made.emplace_back(NewUber()).Get();
        const bool before = (changed->*get)();
        // The default must agree between getter and record first, or flipping the switch would
        // prove nothing.
        EXPECT_EQ((base & static_cast<std::uint32_t>(bit)) != 0, before) << "case " << i;
        (changed->*set)(!before);
        // Record 0 belongs to the plain material, so case i gets index i + 1.
        ASSERT_EQ(mBatch->AddSourceEffect(changed), static_cast<int>(i) + 1);
        // The exclusive or fits switches that start on as well as those that start off: with a
        // base of 5, flipping bit 4 gives 1 and flipping bit 2 gives 7. Comparing the whole word
        // also shows that the other bits stayed.
        EXPECT_EQ(mBatch->Materials()[i + 1].RenderOption, base ^ static_cast<std::uint32_t>(bit))
            << "case " << i;
    }
}

// The program reads the buffer as the table lies in memory; the binding copies it only when it changed, and
// never into a buffer that is missing, of another kind or too small.
TEST_F(MultiDrawSorbel, TheTableReachesItsBufferWhenItChangedAndFits) {
    const auto red = NewUber();
    red->DiffuseColor(ColorSource(vec3<float>(0.25f, 0.5f, 0.75f)));
    mBatch->AddDefaultEffect();
    mBatch->AddSourceEffect(red);
    // Two records of 84 words make 168.
    const int words = mBatch->MaterialSize() / 4;
    BufferCache& buffers = mDevice->Caches().Buffers();
    // The buffers start out all zero, so that whatever was copied from the table stands out.
    const auto zeros = [&](int count) {
        const std::vector<float> data(static_cast<std::size_t>(count), 0.0f);
        // Words, without a vertex format.
        return AutoPtr<AVertexBuffer>(buffers.Acquire(nullptr, count, count, data.data(),
                                                      EResourceUsage::Default, EAccessFlags::ReadWrite,
                                                      EBufferState::System));
    };
    // As words: the indices of -1 would be NaN as floats.
    const auto contents = [](AVertexBuffer* buffer, int count) {
        // The words are copied out while the stream is open; it ends with the lambda, before the
        // test writes to the buffer again.
        const MappedStream stream(buffer, 0, EAccessFlags::Read);
        std::vector<std::uint32_t> words(static_cast<std::size_t>(count));
        std::memcpy(words.data(), stream.Data(), words.size() * 4);
        return words;
    };
    const auto* table = reinterpret_cast<const std::uint32_t*>(mBatch->MaterialsPointer());
    // A copy of the table, taken now because the records are set again further down and the
    // pointer may then no longer be good.
    const std::vector<std::uint32_t> expected(table, table + words),
        blank(static_cast<std::size_t>(words), 0);

    EXPECT_EQ(Activate(mBatch, L"MultiDrawSorbelMaterialArray").object, nullptr);
    EXPECT_TRUE(mBatch->TableChanged()) << "no buffer yet";
    // One word short of the table, the closest case that must still be refused.
    const AutoPtr<AVertexBuffer> small = zeros(words - 1);
    // Holds enough words, so its kind is the one thing that makes it unfit.
    const AutoPtr<AIndexBuffer> indices =
        buffers.Acquire(words, EElementFormat::Index32, false, blank.data(), EResourceUsage::Default,
                        EAccessFlags::ReadWrite, EBufferState::System);
    for (IBuffer* unusable : {static_cast<IBuffer*>(small.Get()), static_cast<IBuffer*>(indices.Get())}) {
        mBatch->MaterialBuffer(unusable);
        // An unfit buffer is still sent to the program; just the copying is left out. The table
        // stays marked as changed, so a fitting buffer set later still receives it.
        EXPECT_EQ(Activate(mBatch, L"multidrawsorbelmaterialarray").object, unusable);
        EXPECT_TRUE(mBatch->TableChanged());
    }
    // Nothing was written, not even the part of the table that would have fitted.
    EXPECT_EQ(contents(small, words - 1), std::vector<std::uint32_t>(blank.begin(), blank.end() - 1));

    const AutoPtr<AVertexBuffer> buffer = zeros(words);
    mBatch->MaterialBuffer(buffer);
    // The activation does the copying itself and clears the mark; no separate update is needed
    // before a draw.
    const Sent sent = Activate(mBatch, L"multidrawsorbelmaterialarray");
    EXPECT_EQ(std::pair(sent.calls, sent.object), std::pair(1, static_cast<const void*>(buffer.Get())));
    EXPECT_FALSE(mBatch->TableChanged());
    EXPECT_EQ(contents(buffer, words), expected);

    // An unchanged table is not copied again; a new record is.
    ASSERT_TRUE(buffer->Update(0, 0, words, blank.data()));
    mBatch->updateMaterialBuffer();
    EXPECT_EQ(contents(buffer, words), blank);
    // Setting the records marks the table as changed even when they equal the old ones, so this is
    // a way to force a new copy.
    mBatch->Materials(mBatch->Materials());
    mBatch->updateMaterialBuffer();
    EXPECT_EQ(contents(buffer, words), expected);

    const AutoPtr<MultiDrawSorbelMaterialEffectInstance> copy = mBatch->Clone();
    EXPECT_EQ(copy->MaterialBuffer(), buffer.Get()) << "a copy draws from the same buffer";
    // Each batch has its own reference to the buffer, so clearing one leaves the other's in place.
    mBatch->MaterialBuffer(nullptr);
    EXPECT_EQ(copy->MaterialBuffer(), buffer.Get());
}

TEST_F(MultiDrawSorbel, TheLightingConfigurationFollowsTheSchemesMaps) {
    const AutoPtr<ASimpleTexture> cubeRaster = NewRaster(4, 4);
    const AutoPtr<ASimpleTexture> latLongRaster = NewRaster(4, 2);
    // The kind of environment map is a property of the raster, and the configuration is derived
    // from it through the texture instance.
    cubeRaster->EnvMapType(EEnvMapType::Cube);
    latLongRaster->EnvMapType(EEnvMapType::LatitudeLongitude);
    const AutoPtr<TextureInstance> latLong = new TextureInstance(latLongRaster),
                                   cube = new TextureInstance(cubeRaster);
    // Builds a context whose scheme carries image-based lighting. The maps are attached as inputs
    // of shader fragments under fixed names, which is where the batch looks for them; the gloss
    // map is an extra input of the specular fragment.
    const auto withMaps = [&](TextureInstance* irradianceMap, TextureInstance* radianceMap, bool gloss) {
        const AutoPtr<ADrawContext> context = new ADrawContext(mDevice);
        AutoPtr<ShadeFragment> irradiance = MakeFragment("irradiance", {}, {});
        AddInput(*irradiance, "tex", EType::Texture2)->AsTexture(irradianceMap);
        AutoPtr<ShadeFragment> specular = MakeFragment("specular", {}, {});
        AddInput(*specular, "radiance_tex", EType::Texture2)->AsTexture(radianceMap);
        if (gloss) {
            AddInput(*specular, "glossy_tex", EType::Texture2)->AsTexture(latLong);
        }
        const AutoPtr ibl = new IBLInstance;
        ibl->IrradianceShader(irradiance);
        ibl->SpecularShader(specular);
        context->ActiveGraphicScheme().AddInstance(ibl);
        return context;
    };
    const struct {
        TextureInstance* irradiance;
        TextureInstance* radiance;
        bool gloss;
        // The expected bits. Lat-long irradiance, cube radiance and gloss give 1 + 16 + 4 = 21;
        // cube irradiance with lat-long radiance and no gloss gives 2 + 8 = 10.
        std::uint32_t config;
    } cases[] = {
        {latLong, cube, true, 1 | 16 | 4},
        {cube, latLong, false, 2 | 8},
    };
    for (const auto& c : cases) {
        const AutoPtr<ADrawContext> context = withMaps(c.irradiance, c.radiance, c.gloss);
        // Called for its side effect: besides returning the key, it stores the configuration in
        // the batch.
        mBatch->ComputeSpecializationKey(context);
        EXPECT_EQ(mBatch->IBLConfig(), c.config);
        EXPECT_EQ(Activate(mBatch, L"IBLConfig", context).integer, static_cast<int>(c.config));
    }
    EXPECT_EQ(mBatch->ComputeSpecializationKey(nullptr), SpecializationKey{});
    EXPECT_EQ(mBatch->IBLConfig(), 2u | 8u) << "without a context the configuration stays";
    // Returns the masked bit and not a plain yes or no: 10 & 8 is 8, while 10 & 4 is 0.
    EXPECT_EQ(mBatch->TestIBLFlag(ESorbelIBL::RadianceLatLong), 8u);
    EXPECT_EQ(mBatch->TestIBLFlag(ESorbelIBL::Gloss), 0u);
    // Adds to the bits already there: 10 | 4 = 14.
    mBatch->SetIBLFlag(ESorbelIBL::Gloss);
    EXPECT_EQ(mBatch->IBLConfig(), 2u | 8u | 4u);
    // With a context the configuration is worked out from nothing, so the gloss bit set by hand is
    // lost too.
    mBatch->ComputeSpecializationKey(AutoPtr<ADrawContext>(new ADrawContext(mDevice)));
    EXPECT_EQ(mBatch->IBLConfig(), 0u) << "a scheme without image-based lighting";

    const Sent sampler = Activate(mBatch, L"MultiDrawMapSampler");
    EXPECT_EQ(sampler.calls, 1);
    // The cache returns one object for a name, so comparing addresses is enough to know the
    // sampler.
    EXPECT_EQ(sampler.object, mDevice->Caches().SamplerStates().Acquire(Intern(L"LinearWrap")));
    EXPECT_EQ(Activate(NewUber(), L"MultiDrawMapSampler").calls, 0);
    EXPECT_EQ(Activate(NewUber(), L"IBLConfig").calls, 0);
}

// The bump offset spans one texel, or the whole map where there is no raster to measure; a colour map without
// a sampler state neither linearises nor is multi-sampled.
TEST_F(MultiDrawSorbel, MapsWithoutRasterOrSamplerGetSoundEntries) {
    const AutoPtr<TextureInstance> unsized = new TextureInstance,
                                   sized = new TextureInstance(NewRaster(4, 2));
    const AutoPtr<TextureInstance> plain = new TextureInstance(NewRaster(2, 2)),
                                   linear = new TextureInstance(NewRaster(2, 2));
    // Both flags are turned on here, while the plain map has no sampler state at all; the two
    // colour maps thus differ in both respects.
    const AutoPtr<ASamplerState> sampler = new ASamplerState;
    sampler->LinearizeSRGB(true);
    sampler->MultiSampled(true);
    linear->SamplerState(sampler);

    const auto bumped = NewUber();
    bumped->BumpMap(unsized);
    bumped->BumpMap2(sized);
    bumped->DiffuseColor(ColorSource(plain.Get()));
    bumped->SpecularColor(ColorSource(linear.Get()));
    EXPECT_EQ(mBatch->AddSourceEffect(bumped), 0);
    // The map without a raster gets 1 in both directions; the 4 by 2 raster gets 1/4 = 0.25 and
    // 1/2 = 0.5.
    EXPECT_EQ(mBatch->BumpOffsetArray(), (std::vector<vec2<float>>{{1, 1}, {0.25f, 0.5f}}));
    // The diffuse map is listed before the specular one, so the first entry belongs to the map
    // without a sampler.
    EXPECT_EQ(mBatch->ColorLinearizeSRGBArray(), (std::vector<bool>{false, true}));
    EXPECT_EQ(mBatch->ColorMultiSampledArray(), (std::vector<bool>{false, true}));
    // The arrays go to the device with their flags; bump maps always linearise and are never multi-sampled.
    const Sent bumps = Activate(mBatch, L"MultiDrawSorbelBumpTextureArray");
    EXPECT_EQ(bumps.linearize, (std::vector<bool>{true, true}));
    EXPECT_EQ(bumps.multiSampled, (std::vector<bool>{false, false}));
    const auto reversed = NewUber();
    reversed->DiffuseColor(ColorSource(linear.Get()));
    reversed->SpecularColor(ColorSource(plain.Get()));
    // A second batch is needed because the first already lists both maps in the other order and
    // would reuse those entries. With the order turned round, the flags must move along with their
    // maps.
    const AutoPtr<MultiDrawSorbelMaterialEffectInstance> other =
        NewStockInstance<MultiDrawSorbelMaterialEffectInstance>(mDevice, L"Stock_MultiDrawSorbelMaterial");
    EXPECT_EQ(other->AddSourceEffect(reversed), 0);
    const Sent colours = Activate(other, L"MultiDrawSorbelColorTextureArray");
    EXPECT_EQ(colours.linearize, (std::vector<bool>{true, false}));
    EXPECT_EQ(colours.multiSampled, (std::vector<bool>{true, false}));
    const MultiDrawSorbelMaterial& record = mBatch->Materials()[0];
    EXPECT_EQ(std::pair(record.BumpMapIndex, record.BumpMap2Index), std::pair(0, 1));
    using Config = ESorbelRenderConfig;
    EXPECT_NE(Sorbel::TestRenderConfigFlag(record.RenderConfig, Config::BumpMap), 0u);
    EXPECT_NE(Sorbel::TestRenderConfigFlag(record.RenderConfig, Config::BumpMap2), 0u);
    // These flags belong to the batch, not to a record, and are read here while the material with
    // both bump maps is the latest one added.
    EXPECT_TRUE(mBatch->Flags().valid && mBatch->Flags().bumpMap && mBatch->Flags().bumpMap2);

    // Ignoring normals leaves out both layers, though both maps are there.
    const auto flat = NewUber();
    flat->BumpMap(unsized);
    flat->BumpMap2(sized);
    flat->IgnoreNormals(true);
    EXPECT_EQ(mBatch->AddSourceEffect(flat), 1);
    const MultiDrawSorbelMaterial& ignoring = mBatch->Materials()[1];
    EXPECT_EQ(mBatch->BumpTextureArray().size(), 2u) << "the maps are shared";
    // The option word records the switch as the material has it; the configuration word, checked
    // next, holds what follows from it for the program.
    EXPECT_NE(Sorbel::TestRenderOptionFlag(ignoring.RenderOption, ESorbelRenderOption::IgnoreNormals), 0u);
    EXPECT_EQ(ignoring.RenderConfig & (ToBits(Config::BumpMap) | ToBits(Config::BumpMap2)), 0u);
    // The flags went from set to clear although the first record still uses its bump maps, so they
    // are no union over the records.
    EXPECT_FALSE(mBatch->Flags().bumpMap || mBatch->Flags().bumpMap2);
}

TEST_F(MultiDrawSorbel, OnlyDirect3D11HasAProgram) {
    for (UString* className : {DeviceNames::Dx9(), DeviceNames::Dx11(), DeviceNames::GLCore()}) {
        AVirtualDevice* device = CreateDiagDevice({.className = className});
        const auto* effect = InterfaceCast<MultiDrawSorbelMaterialEffect>(
            AcquireEffect(device, VYR_NAME(L"Stock_MultiDrawSorbelMaterial")));
        // Acquiring the effect has to work on a device without a program for it as well.
        ASSERT_NE(effect, nullptr);
        const char* text = nullptr;
        // Zero beforehand, so that an effect which leaves it untouched reads as having no program.
        unsigned length = 0;
        effect->InitalizeShaderSource(device->VyrDevice()->CreationParameters(), &text, length);
        EXPECT_EQ(length > 0, className == DeviceNames::Dx11()) << ToUtf8(className->View());
    }
}

// Each stage through glslang and spirv-val, with the arrays as declared and as lowered for a device of 32
// texture units.
TEST_F(MultiDrawSorbel, TheProgramCompilesWithEveryTableSize) {
    for (const std::string sizes :
         {"", "#define MAX_COLOR_TEXTURES 4\n#define MAX_BUMP_TEXTURES 2\n#define MAX_SHADOW 2\n"}) {
        // The defines go in front of the text, so the lower limits are known before the arrays are
        // declared.
        const std::string text = sizes + std::string(kMultiDrawSorbelMaterialTexts.direct3D11);
        EXPECT_TRUE(GlslangAccepts(Preprocessed(text, {}), false)) << sizes;
    }
}

// Through a real draw: the effect's update takes the lighting configuration from the scheme, and the
// program's parameters find the batch's table, sampler and configuration by their semantics.
TEST_F(MultiDrawSorbel, ADrawBindsTheTableTheSamplerAndTheConfiguration) {
    mBatch->AddDefaultEffect();
    const int words = mBatch->MaterialSize() / 4;
    // Zeros differ from a default record, which holds a red colour and indices of -1, so the
    // comparison at the end can succeed only after a copy.
    const std::vector<float> zeros(static_cast<std::size_t>(words), 0.0f);
    const AutoPtr<AVertexBuffer> buffer =
        mDevice->Caches().Buffers().Acquire(nullptr, words, words, zeros.data(), EResourceUsage::Default,
                                            EAccessFlags::ReadWrite, EBufferState::System);
    // The host supplies the buffer before the draw; without it the table would stay marked as
    // changed.
    mBatch->MaterialBuffer(buffer);
    const AutoPtr<ASimpleTexture> cubeRaster = NewRaster(4, 4);
    cubeRaster->EnvMapType(EEnvMapType::Cube);
    const AutoPtr<TextureInstance> cube = new TextureInstance(cubeRaster);
    AutoPtr<ShadeFragment> irradiance = MakeFragment("irradiance", {}, {});
    AddInput(*irradiance, "tex", EType::Texture2)->AsTexture(cube);
    const AutoPtr ibl = new IBLInstance;
    // Just the irradiance is given, from a cube map, so the configuration to expect is the single
    // bit 2.
    ibl->IrradianceShader(irradiance);

    const AutoPtr<ADrawContext> context = new ADrawContext(mDevice);
    context->ViewMatrix(nullptr);
    context->ProjMatrix(nullptr);
    context->ActiveGraphicScheme().AddInstance(ibl);
    // The semantics are resolved against the active instance, so the batch must be set here as
    // well as passed to the draw.
    context->ActiveEffectInstance(mBatch);
    // Clears the log of what the setup did.
    TakeCalls(mDevice);
    // The test does not compute the key itself; the configuration has to come from the update
    // within the draw.
    DrawManager::DrawEffectPasses(*context, *mBatch, AutoPtr<SimpleMesh>(new SimpleMesh));
    const std::vector<std::string> calls = TakeCalls(mDevice, "Activate");
    EXPECT_THAT(calls, Contains("ActivateInt(IBL_Config, 2)"));
    // Pointers are logged as a fixed word, so these lines show that something was bound, and the
    // buffer's contents are compared separately below.
    EXPECT_THAT(calls, Contains("ActivateBufferSRV(gMaterials, ptr)"));
    EXPECT_THAT(calls, Contains("ActivateSampler(gMultiDrawMapSamp, ptr)"));
    EXPECT_FALSE(mBatch->TableChanged()) << "the draw copied the table";
    const MappedStream stream(buffer.Get(), 0, EAccessFlags::Read);
    // Stops before the comparison if the buffer could not be mapped, as there would be no data to
    // read.
    ASSERT_TRUE(stream);
    // Compares the whole table byte by byte, 336 bytes for the one record.
    EXPECT_EQ(std::memcmp(stream.Data(), mBatch->MaterialsPointer(), mBatch->MaterialSize()), 0);
}

} // namespace
} // namespace Vyr::Test
