#include "shaders/MultiDrawSorbelMaterialTexts.h"
#include "support/ShaderTextCheck.h"
#include "support/StockEffects.h"
#include "support/SystemFixture.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/effects/parameters/Parameter.h"
#include "vyr/effects/parameters/ParameterActivation.h"
#include "vyr/effects/parameters/SystemShaderParameters.h"
#include "vyr/materials/MultiDrawMaterialEffects.h"
#include "vyr/materials/UberAdvancedMaterialEffect.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/Texture.h"
#include "vyr/textures/TextureInstance.h"

namespace Vyr::Test {
namespace {

using namespace Devices;

class MultiDrawSorbel : public DeviceTest {
protected:
    MultiDrawSorbel() : DeviceTest(DiagnosticSetup{.className = DeviceNames::Dx11()}) {}

    const AutoPtr<MultiDrawSorbelMaterialEffectInstance> mBatch =
        NewStockInstance<MultiDrawSorbelMaterialEffectInstance>(mDevice, L"Stock_MultiDrawSorbelMaterial");
};

TEST_F(MultiDrawSorbel, ADefaultRecordIsRedAndComplete) {
    EXPECT_FALSE(mBatch->TableChanged());
    mBatch->AddDefaultEffect();
    EXPECT_TRUE(mBatch->TableChanged()) << "the record must reach the device's buffer by itself";
    ASSERT_EQ(mBatch->MaterialSize(), 336);
    const MultiDrawSorbelMaterial& record = mBatch->Materials().front();
    EXPECT_EQ(record.DiffuseColor, vec3<float>(1, 0, 0));
    EXPECT_EQ(record.TransparencyLevelFade, 1);
    EXPECT_EQ(record.UVClipTransform, mat4<float>());
    EXPECT_EQ(record.BumpMapIndex, -1);
    EXPECT_EQ(record.RenderConfig, 0u);
    // The program reads the indices and bits as they lie in memory.
    const auto* bytes = reinterpret_cast<const std::int32_t*>(mBatch->MaterialsPointer());
    EXPECT_EQ(bytes[20 / 4], -1);
    EXPECT_EQ(bytes[44 / 4], -1);
    const auto* floats = reinterpret_cast<const float*>(mBatch->MaterialsPointer());
    EXPECT_EQ(floats[16 / 4], 1.4f);
    EXPECT_EQ(floats[224 / 4], 1);
    EXPECT_EQ(floats[304 / 4 + 3], 1) << "tint alpha";

    const AutoPtr<MultiDrawSorbelMaterialEffectInstance> copy = mBatch->Clone();
    EXPECT_EQ(copy->MaterialSize(), 336);
    EXPECT_EQ(copy->ComputeSpecializationKey(nullptr), SpecializationKey{});
    EXPECT_FALSE(copy->IsTransparent(ADrawContext(mDevice), nullptr));
}

TEST_F(MultiDrawSorbel, RecordsTakeTheMaterialsValuesAndShareEqualMaps) {
    const auto uber = [&] {
        return NewStockInstance<UberAdvancedMaterialEffectInstance>(mDevice, L"Stock_UberAdvancedMaterial");
    };
    const TextureAttribute attribute{
        .width = 4, .height = 2, .format = EFORMAT_R8G8B8A8_UNORM, .access = EAccessFlags::ReadWrite};
    AutoPtr<ASimpleTexture> raster;
    mDevice->Caches().Textures().Acquire(attribute, nullptr, EResizeMethod::Default, raster);
    const AutoPtr<TextureInstance> map = new TextureInstance(raster), same = new TextureInstance(raster);

    const auto plain = uber(), first = uber(), second = uber();
    first->DiffuseColor(ColorSource(map.Get()));
    second->DiffuseColor(ColorSource(same.Get()));
    second->SpecularColor(ColorSource(vec3<float>(0.25f, 0.5f, 0.75f)));
    EXPECT_EQ(MultiDrawSorbelMaterialEffectInstance::ColorMapCount(*first), 1);
    EXPECT_TRUE(mBatch->CanAdd(first));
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
    EXPECT_EQ(defaults.DiffuseColorMapIndex, -1);
    EXPECT_EQ(mBatch->Materials()[1].DiffuseColorMapIndex, 0);
    EXPECT_EQ(mBatch->Materials()[2].DiffuseColorMapIndex, 0) << "maps equal by value share their copy";
    EXPECT_EQ(mBatch->Materials()[2].SpecularColor, vec3<float>(0.25f, 0.5f, 0.75f));
    ASSERT_EQ(mBatch->ColorTextureArray().size(), 1u);
    EXPECT_EQ(mBatch->ColorTextureArray()[0], raster.Get());
    EXPECT_EQ(mBatch->ColorInvertArray(), std::vector<int>{0});
    EXPECT_TRUE(mBatch->BumpTextureArray().empty());

    // What the system parameters send of the lists: how many calls, and the count of the last.
    struct Counts : IParameterActivationTarget {
        using P = const AParameter&;
        void Count(int n) { ++calls, last = n; }
        void ActivateBool(P, bool) override { Count(1); }
        void ActivateBoolArray(P, const bool*, int n) override { Count(n); }
        void ActivateInt(P, int) override { Count(1); }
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
        void ActivateTextureArray(P, IBaseRaster* const*, const bool*, const bool*, int n) override {
            Count(n);
        }
        void ActivateSampler(P, ASamplerState*) override { Count(1); }
        void ActivateStruct(P, const void*, int, int size) override { Count(size); }
        void ActivateStructArray(P, const void*, int n) override { Count(n); }
        int calls = 0, last = 0;
    };
    const auto activate = [&](const EffectInstance* active, const wchar_t* semantic) {
        const AutoPtr<ADrawContext> context = new ADrawContext(mDevice);
        context->ActiveEffectInstance(active);
        const AutoPtr<AParameter> parameter = new AParameter(Intern(semantic), EParameterType::Int);
        parameter->Semantic(Intern(semantic));
        EXPECT_TRUE(Sys::ShaderParameters().UpdateParameter(*parameter));
        Counts target;
        const AParameter* sent = parameter;
        parameter->ActivationFunction()(*context, sent, nullptr, 0, &target);
        return std::pair(target.calls, target.last);
    };
    for (const wchar_t* semantic :
         {L"MultiDrawSorbelColorTextureArray", L"multidrawsorbelcolortransformarray",
          L"multidrawsorbelcolorbrightnessarray", L"multidrawsorbelcolorinvertarray"}) {
        EXPECT_EQ(activate(mBatch, semantic), std::pair(1, 1));
        EXPECT_EQ(activate(plain, semantic), std::pair(0, 0)) << "not a multi-draw instance";
    }
    for (const wchar_t* semantic :
         {L"multidrawsorbelbumptexturearray", L"multidrawsorbelbumptransformarray",
          L"multidrawsorbelbumpmapoffsetarray", L"multidrawsorbelbumpmapinvertarray"}) {
        EXPECT_EQ(activate(mBatch, semantic), std::pair(0, 0)) << "no bump maps, no call";
    }
}

TEST_F(MultiDrawSorbel, OnlyDirect3D11HasAProgram) {
    for (UString* className : {DeviceNames::Dx9(), DeviceNames::Dx11(), DeviceNames::GLCore()}) {
        AVirtualDevice* device = CreateDiagDevice({.className = className});
        const auto* effect = InterfaceCast<MultiDrawSorbelMaterialEffect>(
            AcquireEffect(device, VYR_NAME(L"Stock_MultiDrawSorbelMaterial")));
        ASSERT_NE(effect, nullptr);
        const char* text = nullptr;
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
        const std::string text = sizes + std::string(kMultiDrawSorbelMaterialTexts.direct3D11);
        EXPECT_TRUE(GlslangAccepts(Preprocessed(text, {}), false)) << sizes;
    }
}

} // namespace
} // namespace Vyr::Test
