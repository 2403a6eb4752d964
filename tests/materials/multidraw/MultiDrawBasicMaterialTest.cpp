#include "materials/DeclaredDefaults.h"
#include "shaders/MultiDrawBasicMaterialTexts.h"
#include "shaders/MultiDrawSorbelMaterialTexts.h"
#include "support/PictureTest.h"
#include "support/PixelProbe.h"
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
#include "vyr/materials/BasicMaterialEffect.h"
#include "vyr/materials/MultiDrawMaterialEffects.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/Texture.h"
#include "vyr/textures/TextureInstance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace Vyr::Test {
namespace {

using namespace Devices;

class MultiDrawBasic : public DeviceTest {
protected:
    MultiDrawBasic() : DeviceTest(DiagnosticSetup{.className = DeviceNames::Dx11()}) {}

    AutoPtr<BasicMaterialEffectInstance> Basic(const vec3<float>& diffuse) {
        auto material = NewStockInstance<BasicMaterialEffectInstance>(mDevice, L"Stock_BasicMaterial");
        material->DiffuseColor(diffuse);
        return material;
    }

    AutoPtr<TextureInstance> Texture() {
        const TextureAttribute attribute{
            .width = 2, .height = 2, .format = EFORMAT_R8G8B8A8_UNORM, .access = EAccessFlags::ReadWrite};
        AutoPtr<ASimpleTexture> raster;
        mDevice->Caches().Textures().Acquire(attribute, nullptr, EResizeMethod::Default, raster);
        return AutoPtr<TextureInstance>(new TextureInstance(raster));
    }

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
    red->DiffuseColor({0, 0, 1});
    EXPECT_EQ(mBatch->AddSourceEffect(red), 0) << "a known material keeps its record";
    EXPECT_EQ(mBatch->AddSourceEffect(nullptr), -1);
    const auto blue = Basic({0, 0, 1});
    EXPECT_EQ(mBatch->AddSourceEffect(blue), 2);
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
    std::memcpy(raw, mBatch->MaterialsPointer(), sizeof raw);
    EXPECT_EQ(raw[4], 1);
    EXPECT_EQ(raw[11], 12);
}

TEST_F(MultiDrawBasic, TexturesAreListedOnceAndCopiesShareThem) {
    const auto a = Texture(), b = Texture();
    EXPECT_EQ(mBatch->AddSourceTexture(a), 0);
    EXPECT_EQ(mBatch->AddSourceTexture(b), 1);
    EXPECT_EQ(mBatch->AddSourceTexture(a), 0);
    EXPECT_EQ(mBatch->AddSourceTexture(nullptr), -1);
    EXPECT_EQ(mBatch->TexturesSize(), 2);
    const auto white = Basic({1, 1, 1});
    mBatch->AddSourceEffect(white);

    const AutoPtr<MultiDrawBasicMaterialEffectInstance> copy = mBatch->Clone();
    EXPECT_EQ(copy->Textures(), mBatch->Textures());
    EXPECT_EQ(copy->MaterialSize(), 48);
    EXPECT_NE(copy->MaterialsPointer(), mBatch->MaterialsPointer()) << "records are copied";
    EXPECT_EQ(copy->ComputeSpecializationKey(nullptr), SpecializationKey{});
    EXPECT_FALSE(copy->IsTransparent(ADrawContext(mDevice), nullptr));

    // An assignment takes the records and the textures too.
    const AutoPtr<MultiDrawBasicMaterialEffectInstance> assigned =
        NewStockInstance<MultiDrawBasicMaterialEffectInstance>(mDevice, L"Stock_MultiDrawBasicMaterial");
    *assigned = *mBatch;
    EXPECT_EQ(assigned->Textures(), mBatch->Textures());
    EXPECT_EQ(assigned->MaterialSize(), 48);
    EXPECT_EQ(assigned->AddSourceEffect(white), 0) << "the assigned batch knows the material";
}

TEST_F(MultiDrawBasic, OnlyDirect3D11HasAProgram) {
    for (UString* className : {DeviceNames::Dx9(), DeviceNames::Dx10(), DeviceNames::Dx11(),
                               DeviceNames::Dx12(), DeviceNames::GLCore()}) {
        AVirtualDevice* device = CreateDiagDevice({.className = className});
        const auto* effect = InterfaceCast<MultiDrawBasicMaterialEffect>(
            AcquireEffect(device, VYR_NAME(L"Stock_MultiDrawBasicMaterial")));
        ASSERT_NE(effect, nullptr);
        const char* text = nullptr;
        unsigned length = 0;
        effect->InitalizeShaderSource(device->VyrDevice()->CreationParameters(), &text, length);
        EXPECT_EQ(length > 0, className == DeviceNames::Dx11()) << ToUtf8(className->View());
    }
}

/// Counts what the system parameters send.
class TableTarget : public IParameterActivationTarget {
public:
    using P = const AParameter&;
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
        slots.clear();
        for (int i = 0; i < count; ++i) {
            slots.push_back(rasters[i]);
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
    const auto activate = [&](const EffectInstance* active, const char* semantic) {
        const AutoPtr<ADrawContext> context = new ADrawContext(mDevice);
        context->ActiveEffectInstance(active);
        const AutoPtr<AParameter> parameter = new AParameter(Intern(ToWide(semantic)), EParameterType::Int);
        parameter->Semantic(Intern(ToWide(semantic)));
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

    const TableTarget array = activate(mBatch, "MultiDrawBaseTextureArray");
    ASSERT_EQ(array.slots.size(), 20u);
    EXPECT_EQ(std::ranges::count(array.slots, nullptr), 17);
    EXPECT_EQ(array.slots[2], textures[2]->TheTextureByLOD(0));
    EXPECT_EQ(array.flags, 0);
    const TableTarget records = activate(mBatch, "multidrawbasicmaterialarray");
    EXPECT_EQ(records.bytes, mBatch->MaterialsPointer());
    EXPECT_EQ(records.structSize, 96);
    EXPECT_EQ(activate(mBatch, "multidrawbasicbasetexturesampler").sampler, textures[0]->SamplerState());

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
    second->AddSourceEffect(red);
    second->AddSourceEffect(green);
    second->AddSourceTexture(texture);

    const auto draw = [&](const EffectInstance& batch) {
        TakeCalls(mDevice);
        context->ActiveEffectInstance(&batch);
        DrawManager::DrawEffectPasses(*context, batch, AutoPtr<SimpleMesh>(new SimpleMesh));
        return TakeCalls(mDevice);
    };
    using testing::AllOf;
    using testing::Contains;
    using testing::HasSubstr;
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
    ASSERT_GT(std::distance(array, tokens.end()), 2);
    ASSERT_EQ(array[1], "[");
    EXPECT_EQ(array[2], "8");
}

TEST_F(MultiDrawBasic, TheProgramCompilesWithEveryTableSize) {
    for (const std::string sizes : {"", "#define MATERIAL_COUNT 1\n#define TEXTURE_COUNT 1\n"}) {
        const std::string text = sizes + std::string(kMultiDrawBasicMaterialTexts.direct3D11);
        EXPECT_TRUE(GlslangAccepts(Preprocessed(text, {}), false)) << sizes;
    }
}

// ---- the lighting of the program, run by the driver

using D3 = std::array<double, 3>;

struct ProbeLight {
    D3 color, specular, direction, position; ///< direction: towards the light
    std::array<double, 4> attenuation;       ///< constant, linear, quadratic, range
    std::array<double, 2> cone;              ///< cosines of the inner and the outer angle
};

double Dot3(const D3& a, const D3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

D3 Unit(const D3& a) {
    const double length = std::sqrt(Dot3(a, a));
    return {a[0] / length, a[1] / length, a[2] / length};
}

std::string Literal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    std::string number = text;
    return number.find_first_of(".e") == std::string::npos ? number + ".0" : number;
}

std::string Float4(double x, double y, double z, double w) {
    return "float4(" + Literal(x) + ", " + Literal(y) + ", " + Literal(z) + ", " + Literal(w) + ")";
}

/// The text's light record and its functions of the lights, cut from it.
std::string LightingFunctions() {
    const std::string text(kMultiDrawBasicMaterialTexts.direct3D11);
    const std::size_t record = text.find("struct LightRecord {"), recordEnd = text.find("};", record);
    const std::size_t begin = text.find("// The diffuse and specular sums of the lights.");
    const std::size_t end = text.find("PixelInput VS_MultiDrawBasicMaterial", begin);
    EXPECT_NE(record, std::string::npos);
    EXPECT_NE(begin, std::string::npos);
    EXPECT_NE(end, std::string::npos);
    if (record == std::string::npos || begin == std::string::npos || end == std::string::npos) {
        return "";
    }
    // glslang lowers lit()'s specular term as N.H times the exponent; the probe gives it Direct3D's meaning.
    const std::string lit =
        "float4 ProbeLit(float nl, float nh, float m) {\n"
        "    return float4(1.0, max(nl, 0.0), nl < 0.0 || nh < 0.0 ? 0.0 : pow(nh, m), 1.0);\n"
        "}\n"
        "#define lit ProbeLit\n";
    return lit + text.substr(record, recordEnd + 2 - record) + "\n#define LIGHT_COUNT 8\n" +
           "static LightRecord gLightList[LIGHT_COUNT];\n"
           "static int gNumDirectionalLights;\n"
           "static int gNumPointLights;\n"
           "static int gNumSpotLights;\n" +
           text.substr(begin, end - begin);
}

using MultiDrawBasicLighting = PictureTest;

// Blinn-Phong through lit() per vertex: directional lights as they are, point and spot lights by the
// distance plus 1 and nothing beyond their range, spots between the cosines of their cone. The list holds 8
// records; counts beyond it are cut, the directional lights first.
TEST_F(MultiDrawBasicLighting, EachKindOfLightAddsItsBlinnPhongTerms) {
    const std::vector<ProbeLight> lights = {
        {{0.5, 0.4, 0.3}, {0.3, 0.3, 0.2}, Unit({0.2, -0.3, -1}), {}, {1, 0, 0, 1e30}, {}},
        {{0.6, 0.5, 0.4}, {0.4, 0.3, 0.2}, {}, {0.5, 0.2, -1.5}, {0.5, 0.25, 0.125, 10}, {}},
        {{0.3, 0.6, 0.5}, {0.2, 0.5, 0.4}, {}, {3, 0, -0.5}, {0.5, 0.25, 0.125, 2}, {}},
        {{0.7, 0.6, 0.2},
         {0.5, 0.4, 0.3},
         Unit({-0.1, -0.2, -1}),
         {0.1, 0.3, -2},
         {1, 0.1, 0.05, 10},
         {0.99, 0.9}},
        {{0.2, 0.3, 0.9},
         {0.1, 0.2, 0.6},
         Unit({0.3, 0.1, -1}),
         {0.2, 0.1, -1.5},
         {1, 0.1, 0.05, 10},
         {0.999, 0.995}},
    };
    const D3 N = Unit({0.1, 0.2, -1}), E = Unit({0.3, 0, -1}), P = {0.2, -0.1, 0.5};
    const double exponent = 12;
    const struct {
        int directional, point, spot;
        std::vector<int> records; ///< the lights in the list, in order
    } rows[] = {
        {1, 2, 2, {0, 1, 2, 3, 4}}, {1, 3, 9, {0, 1, 2, 1, 3, 4, 3, 4}}, {7, 4, 1, {0, 0, 0, 0, 0, 0, 0, 1}}};
    for (const auto& row : rows) {
        std::string fill;
        for (std::size_t i = 0; i < row.records.size(); ++i) {
            const ProbeLight& l = lights[static_cast<std::size_t>(row.records[i])];
            const std::string at = "    gLightList[" + std::to_string(i) + "].";
            fill += at + "color = " + Float4(l.color[0], l.color[1], l.color[2], 1) + ";\n" + at +
                    "ambientColor = " + Float4(0, 0, 0, 1) + ";\n" + at +
                    "specularColor = " + Float4(l.specular[0], l.specular[1], l.specular[2], 1) + ";\n" + at +
                    "direction = " + Float4(l.direction[0], l.direction[1], l.direction[2], 0) + ";\n" + at +
                    "position = " + Float4(l.position[0], l.position[1], l.position[2], 1) + ";\n" + at +
                    "attenuation = " +
                    Float4(l.attenuation[0], l.attenuation[1], l.attenuation[2], l.attenuation[3]) + ";\n" +
                    at + "cone = " + Float4(l.cone[0], l.cone[1], 0, 0) + ";\n";
        }
        const std::string probe = LightingFunctions() +
                                  "float4 PS_Probe(float4 position : SV_Position) : SV_Target {\n" + fill +
                                  "    gNumDirectionalLights = " + std::to_string(row.directional) +
                                  ";\n    gNumPointLights = " + std::to_string(row.point) +
                                  ";\n    gNumSpotLights = " + std::to_string(row.spot) +
                                  ";\n"
                                  "    LightSums sums = ComputeLighting(normalize(float3(0.1, 0.2, -1.0)), "
                                  "normalize(float3(0.3, 0.0, -1.0)), float3(0.2, -0.1, 0.5), 12.0);\n"
                                  "    return float4(position.x < 2.0 ? sums.diffuse : sums.specular, 1.0);\n"
                                  "}\n";
        const AutoPtr<EffectInstance> instance =
            MakeInstance(PixelProbeEffect(HlslProbeAsGlsl(probe, "PS_Probe")));
        const AutoPtr<ATarget> target = MakeTarget(Objects::EFORMAT_R32G32B32A32_FLOAT, 1, 4, 4);
        RenderInto({target}, nullptr, [&] { Draw(MakeQuad(), instance); });
        const Image image = ReadBack(target);

        D3 diffuse{}, specular{};
        const int count = static_cast<int>(row.records.size());
        const int pointStart = std::min(row.directional, 8), spotStart = std::min(pointStart + row.point, 8),
                  spotEnd = std::min(spotStart + row.spot, 8);
        for (int i = 0; i < std::min(spotEnd, count); ++i) {
            const ProbeLight& l = lights[static_cast<std::size_t>(row.records[static_cast<std::size_t>(i)])];
            D3 L = l.direction;
            double attenuation = 1;
            if (i >= pointStart) {
                const D3 toLight = {l.position[0] - P[0], l.position[1] - P[1], l.position[2] - P[2]};
                const double d = std::sqrt(Dot3(toLight, toLight)), md = d + 1;
                L = Unit(toLight);
                attenuation =
                    d > l.attenuation[3]
                        ? 0
                        : 1 / (l.attenuation[0] + l.attenuation[1] * md + l.attenuation[2] * md * md);
                if (i >= spotStart) {
                    attenuation *=
                        std::clamp((Dot3(L, l.direction) - l.cone[1]) / (l.cone[0] - l.cone[1]), 0.0, 1.0);
                }
            }
            const double nl = Dot3(N, L), nh = Dot3(N, Unit({E[0] + L[0], E[1] + L[1], E[2] + L[2]}));
            for (std::size_t c = 0; c < 3; ++c) {
                diffuse[c] += l.color[c] * std::max(nl, 0.0) * attenuation;
                specular[c] += l.specular[c] * (nl < 0 || nh < 0 ? 0 : std::pow(nh, exponent)) * attenuation;
            }
        }
        SCOPED_TRACE(testing::Message() << row.directional << " directional, " << row.point << " point, "
                                        << row.spot << " spot");
        for (std::size_t c = 0; c < 3; ++c) {
            EXPECT_NEAR(image.At(1, 1)[static_cast<int>(c)], diffuse[c], 1e-5) << "diffuse " << c;
            EXPECT_NEAR(image.At(3, 1)[static_cast<int>(c)], specular[c], 1e-5) << "specular " << c;
        }
    }
}

} // namespace
} // namespace Vyr::Test
