#include "shaders/MultiDrawSorbelMaterialTexts.h"
#include "support/ShaderTextCheck.h"
#include "support/StockEffects.h"
#include "support/SystemFixture.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/materials/MultiDrawMaterialEffects.h"
#include "vyr/system/caches/CacheAccess.h"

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
