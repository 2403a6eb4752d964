/*
 * Checks what the light-related system shader parameters send for a given graphic scheme. Each
 * test fills a scheme with lights, shadowers, environments or a cone tracing setting, then
 * activates one parameter, chosen by its semantic string, against a target that records the calls.
 * The fixture joins the two: its draw context points at the scheme, so whatever a test adds is
 * seen by the next activation. Expected arrays are flat lists of doubles, so entries are found by
 * index arithmetic, such as two numbers per shadow range or sixteen per matrix.
 */
#include "fragments/Builders.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/effects/parameters/Parameter.h"
#include "vyr/effects/parameters/ParameterActivation.h"
#include "vyr/effects/parameters/SystemShaderParameters.h"
#include "vyr/fragments/Fragment.h"
#include "vyr/fragments/FragmentParameter.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/IBLInstance.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/lights/VoxelConeTracingSetting.h"
#include "vyr/materials/BasicMaterialEffect.h"
#include "vyr/objects/math/Matrix.h"

#include <functional>

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::ElementsAre;

/// Keeps the ints, floats and matrices that a system parameter sends, and how many calls it made.
class RecordingTarget : public IParameterActivationTarget {
public:
    using P = const AParameter&;
    void ActivateInt(P, int value) override { Record({double(value)}); }
    // The pointer pair picks the vector's iterator constructor, which widens each element to
    // double, whereas the one-value calls above and below build a one-element list.
    void ActivateIntArray(P, const int* values, int count) override { Record({values, values + count}); }
    void ActivateFloat(P, float value) override { Record({double(value)}); }
    // Matrices are laid end to end in the order of their member m, so element e of matrix i is
    // found at 16 * i + e.
    void ActivateMatrixArray(P, const mat4<float>* values, int count) override {
        std::vector<double> elements;
        for (int i = 0; i < count; ++i) {
            elements.insert(elements.end(), values[i].m, values[i].m + 16);
        }
        Record(elements);
    }
    void ActivateFloat2Array(P, const vec2<float>* values, int count) override {
        std::vector<double> elements;
        for (int i = 0; i < count; ++i) {
            elements.insert(elements.end(), {values[i].x, values[i].y});
        }
        Record(elements);
    }
    // Calls whose values no test compares only raise the counter. They leave `last` as it was, so
    // a test that reads `last` after one of them sees an empty vector or an older value.
    void ActivateBool(P, bool) override { ++calls; }
    void ActivateBoolArray(P, const bool*, int) override { ++calls; }
    void ActivateFloatArray(P, const float* values, int count) override { Record({values, values + count}); }
    void ActivateFloat2(P, const vec2<float>&) override { ++calls; }
    void ActivateFloat3(P, const vec3<float>& value) override { Record({value.x, value.y, value.z}); }
    void ActivateFloat3Array(P, const vec3<float>*, int) override { ++calls; }
    void ActivateFloat4(P, const vec4<float>&) override { ++calls; }
    void ActivateFloat4Array(P, const vec4<float>*, int) override { ++calls; }
    void ActivateMatrix(P, const mat4<float>&) override { ++calls; }
    void ActivateTexture(P, IBaseRaster*, bool, bool) override { ++calls; }
    void ActivateTextureArray(P, IBaseRaster* const*, const bool*, const bool*, int) override { ++calls; }
    void ActivateSampler(P, ASamplerState*) override { ++calls; }
    void ActivateBufferSRV(P, IBuffer*) override { ++calls; }
    void ActivateStruct(P, const void*, int, int) override { ++calls; }
    void ActivateStructArray(P, const void*, int) override { ++calls; }
    void ActivateIrradianceEnvParameters(P, EnvironmentInstance* e) override { Hand("irradiance", e); }
    void ActivateRadianceEnvParameters(P, EnvironmentInstance* e) override { Hand("radiance", e); }
    void ActivateGlossEnvParameters(P, EnvironmentInstance* e) override { Hand("gloss", e); }

    // Environments are kept in the order they arrive, since the tests compare order as well as
    // identity. The `last` vector is not touched here.
    void Hand(std::string_view call, const EnvironmentInstance* environment) {
        ++calls;
        handed.emplace_back(call, environment);
    }

    void Record(std::vector<double> values) {
        ++calls;
        last = std::move(values);
    }

    int calls = 0;
    // Holds the values of the latest recorded call only; an earlier one is overwritten.
    std::vector<double> last;
    // The views stay valid because Hand is given string literals. The pointers are compared by
    // address and never followed here.
    std::vector<std::pair<std::string_view, const EnvironmentInstance*>> handed;
};

class LightParameterRows : public DeviceTest {
protected:
    // Both members have their initializers run before this body, so the scheme exists when the
    // context is pointed at it. Lights added later need no further call.
    LightParameterRows() { mContext->LocalGraphicScheme(mScheme); }

    /// What the system parameter of that semantic sends, on a parameter of that array size.
    RecordingTarget Activate(const char* semantic, int arraySize = 0) {
        return Activate(*mContext, semantic, arraySize);
    }

    // Takes the context as an argument so that a test can pass one other than the fixture's. The
    // semantic and the array size are set before UpdateParameter, which is what equips the
    // parameter with the activation function called below. The parameter is declared Int whatever
    // the semantic sends, as the recorder takes any kind of call.
    static RecordingTarget Activate(ADrawContext& context, const char* semantic, int arraySize = 0) {
        const AutoPtr<AParameter> parameter = new AParameter(N(semantic), EParameterType::Int);
        parameter->Semantic(N(semantic));
        // Zero leaves the parameter's own light limit alone; it does not ask for an array of no
        // entries.
        if (arraySize > 0) {
            parameter->MaxLightCount(arraySize);
        }
        RecordingTarget target;
        // An EXPECT, because gtest's ASSERT macros need a function that returns void. The semantic
        // is printed since many tests come through here in a loop.
        EXPECT_TRUE(Sys::ShaderParameters().UpdateParameter(*parameter)) << semantic;
        const AParameter* sent = parameter;
        parameter->ActivationFunction()(context, sent, nullptr, 0, &target);
        return target;
    }

    // Without a shadower name the light gets no shadower, and `values` is then never called. With
    // one, `values` runs once the fragment has its name and range but before it goes to the shadow
    // map, so the extra inputs are in place by then.
    AutoPtr<LightInstance> AddLight(ELightType type, const wchar_t* shadower = nullptr,
                                    const std::function<void(AFragment&)>& values = {}) {
        BasicLightValues lightValues;
        lightValues.type = type;
        AutoPtr<LightInstance> light = new LightInstance(lightValues);
        if (shadower) {
            const AutoPtr<AFragment> fragment = MakeShadowerFragment(shadower);
            if (values) {
                values(*fragment);
            }
            const AutoPtr<ShadowMapShadower> shadowMap = new ShadowMapShadower;
            shadowMap->ShaderFragment(fragment);
            light->Shadower(shadowMap);
        }
        mScheme->AddInstance(light);
        return light;
    }

    // The name matters: the tests expect a different type number for each kind, for example 1 for
    // shadowerPCF4, 2 for shadowerCSM4 and 5 for shadowerOmni. Every fragment made here has the
    // range 1 to 50, which the range test looks for.
    static AutoPtr<AFragment> MakeShadowerFragment(const wchar_t* name) {
        AutoPtr<AFragment> fragment = new ShadeFragment;
        fragment->Name(Intern(name));
        auto* range = new InParameter(fragment, N("range"), EParameterType::Float2);
        range->Semantic(N("range"));
        range->AsFloat2(1, 50);
        fragment->Inputs().Add(range);
        return fragment;
    }

    /// Gives the shadower's fragment an input `name`, of that semantic, holding `count` values.
    template <class T>
    static void AddValue(AFragment& fragment, const char* name, EParameterType type, const T* values,
                         int count = 0) {
        // The one name serves as both parameter name and semantic. A count of zero, the default,
        // stands for a single value rather than an array, as the border uses it.
        auto* input = new InParameter(&fragment, N(name), type, count);
        input->Semantic(N(name));
        input->SetPointer(values, count);
        fragment.Inputs().Add(input);
    }

    const AutoPtr<GraphicScheme> mScheme = new GraphicScheme;
    const AutoPtr<ADrawContext> mContext = new ADrawContext(mDevice);
};

TEST_F(LightParameterRows, CountsLeaveOutTheLightsThatTheArrayDoesNotTake) {
    EXPECT_EQ(Activate("dirlightcount").last, std::vector<double>{0});
    AddLight(ELightType::User);
    AddLight(ELightType::Point);
    AddLight(ELightType::Directional);
    AddLight(ELightType::Directional);
    // With room for two, the point light and one directional light are counted and the other
    // directional light is not. Had the user light used a place, the two counts could not both be
    // 1.
    EXPECT_EQ(Activate("dirlightcount", 2).last, std::vector<double>{1}) << "the user light takes no room";
    EXPECT_EQ(Activate("pointlightcount", 2).last, std::vector<double>{1});
    EXPECT_EQ(Activate("dirlightcount").last, std::vector<double>{2});
    AddLight(ELightType::Line);
    EXPECT_EQ(Activate("dirlightcount").last, std::vector<double>{2}) << "nor does a line light";
    // Asking for counts reports nothing, even with a user light and a line light in the scheme.
    // Only activating the array does, as the loop below shows.
    EXPECT_THAT(Messages(), testing::IsEmpty());
    // The array tells what it leaves out, with the type, the material and why, once however often it is
    // drawn; another type, or another material, is told of once more.
    constexpr const char* kWhy =
        " The light array takes directional, point and spot lights: this light is left out.";
    for (int frame = 0; frame < 50; ++frame) {
        Activate("LightArray", 8);
    }
    // Fifty activations give one message, and the user light gives none although it too is left
    // out.
    EXPECT_THAT(Messages(), testing::ElementsAre(std::string("bad light type Line (no material)") + kWhy));
    AddLight(ELightType::Rect);
    const AutoPtr<BasicMaterialEffect> effect = new BasicMaterialEffect(*mDevice, false);
    const AutoPtr<EffectInstance> material = effect->NewInstance();
    material->Name(VYR_NAME(L"floor"));
    // Each round draws once without a material and once with one, and the override is cleared at
    // the end so that the next round starts without. This alternation shows that going back to an
    // earlier pair of type and material does not report it again.
    for (int frame = 0; frame < 50; ++frame) {
        Activate("LightArray", 8);
        mContext->OverrideEffectInstance(material);
        Activate("LightArray", 8);
        mContext->OverrideEffectInstance(nullptr);
    }
    // The line light without a material is missing from this list because it was reported in the
    // first loop and already read by the Messages call above.
    EXPECT_THAT(Messages(), testing::ElementsAre(std::string("bad light type Rect (no material)") + kWhy,
                                                 std::string("bad light type Line floor") + kWhy,
                                                 std::string("bad light type Rect floor") + kWhy));
}

TEST_F(LightParameterRows, ShadowEntriesFollowTheOrderOfTheLightArray) {
    AddLight(ELightType::Point, L"shadowerOmni");
    AddLight(ELightType::Directional);
    AddLight(ELightType::Spot, L"shadowerCSM4");
    // The point light was added first, yet its 5 stands at index 1, behind the directional light,
    // which has no shadower and gives 0. The spot light's 2 follows, and the five unused entries
    // are 0.
    EXPECT_THAT(Activate("ubershadowmaptypearray").last, ElementsAre(0, 5, 2, 0, 0, 0, 0, 0))
        << "directional, point, spot";
    const std::vector<double> ranges = Activate("ubershadowmaprangearray").last;
    ASSERT_EQ(ranges.size(), 16u);
    // Each entry takes two numbers, so the point light at entry 1 has its near and far values at
    // indices 2 and 3. Entry 0 is the light without a shadower and stays zero.
    EXPECT_EQ(ranges[2], 1);
    EXPECT_EQ(ranges[3], 50);
    EXPECT_EQ(ranges[0], 0);

    const RecordingTarget cascades = Activate("ubercsmshadowmapxformarray");
    // Eight lights with four matrices each make 32 matrices, sent in full even when no light fills
    // them.
    ASSERT_EQ(cascades.last.size(), 32u * 16);
    EXPECT_TRUE(std::ranges::all_of(cascades.last, [](double v) { return v == 0; }))
        << "a shadower without cascades gives zero matrices";
}

// Each light owns four consecutive cascade transforms, and only the variance kinds send a border.
TEST_F(LightParameterRows, CascadesAndBordersLandInTheirLightsEntries) {
    // Makes four translations whose x offsets count up from `first`, so each matrix can be told
    // apart: cascades(10) gives 10, 11, 12 and 13.
    const auto cascades = [](float first) {
        std::array<mat4<float>, 4> matrices;
        for (int c = 0; c < 4; ++c) {
            matrices[c] = Translation({first + static_cast<float>(c), 0, 0, 0});
        }
        return matrices;
    };
    // The returned function keeps a reference to the matrices, so they must live until AddLight
    // has called it. A temporary argument lasts to the end of the full AddLight expression, which
    // is enough for that call.
    const auto withCascades = [](const std::array<mat4<float>, 4>& matrices) {
        return [&matrices](AFragment& fragment) {
            AddValue(fragment, "lightViewProj", EParameterType::Float4x4, matrices.data(), 4);
        };
    };
    const auto withBorder = [](const float& border) {
        return
            [&border](AFragment& fragment) { AddValue(fragment, "border", EParameterType::Float, &border); };
    };
    const std::array<mat4<float>, 4> second = cascades(10), third = cascades(20);
    const float borders[] = {0.25f, 0.5f, 0.75f, 1.0f};
    AddLight(ELightType::Directional, L"shadowerPCF4", withCascades(cascades(0)));
    AddLight(ELightType::Directional, L"shadowerCSM4", withCascades(second));
    AddLight(ELightType::Directional, L"shadowerCSM4", withCascades(third));
    AddLight(ELightType::Directional, L"shadowerVar4", withBorder(borders[0]));
    AddLight(ELightType::Directional, L"shadowerExpVar4", withBorder(borders[1]));
    AddLight(ELightType::Directional, L"shadowerExpVar4Cube", withBorder(borders[2]));
    AddLight(ELightType::Directional, L"shadowerExpVar4", withBorder(borders[3]));

    const std::vector<double> matrices = Activate("ubercsmshadowmapxformarray").last;
    ASSERT_EQ(matrices.size(), 32u * 16);
    for (int entry = 0; entry < 32; ++entry) {
        const double x = matrices[static_cast<std::size_t>(16 * entry + 12)];
        // Entry 5 belongs to light 1, as 5 / 4 is 1, and is its second cascade, as 5 % 4 is 1, so
        // x must be 11. Lights 1 and 2 are the CSM4 ones; the PCF4 light 0 was given matrices too,
        // but none may be sent.
        const double expected = entry / 4 == 1 ? 10 + entry % 4 : entry / 4 == 2 ? 20 + entry % 4 : 0;
        EXPECT_EQ(x, expected) << "cascade matrix " << entry;
        // The first diagonal element tells a real translation from an empty matrix. For light 0
        // this is needed, since its first matrix has an x offset of 0 and would pass the check
        // above even if it were sent.
        EXPECT_EQ(matrices[static_cast<std::size_t>(16 * entry)], expected == 0 ? 0 : 1) << entry;
    }
    EXPECT_THAT(Activate("ubershadowmapborderarray").last, ElementsAre(0, 0, 0, 0.25, 0.5, 0, 1, 0))
        << "a cube shadower has no border";
}

TEST_F(LightParameterRows, ANinthLightHasNoShadowEntry) {
    for (int i = 0; i < 9; ++i) {
        AddLight(ELightType::Directional, L"shadowerPCF4");
    }
    EXPECT_THAT(Activate("ubershadowmaptypearray").last, ElementsAre(1, 1, 1, 1, 1, 1, 1, 1));
}

// A context without a device has no scene stamp, samplers, light records or atlas: the ambient sum is made
// afresh and the rest are activated empty.
TEST_F(LightParameterRows, AContextWithoutDeviceGetsTheLightValuesItCanHave) {
    AddLight(ELightType::Spot, L"shadowerPCF4")->LightProperties().AmbientColor({0.25f, 0.5f, 0.125f});
    AddLight(ELightType::Point)->LightProperties().AmbientColor({0.25f, 0, 0});
    const AutoPtr<ADrawContext> bare = new ADrawContext(nullptr);
    bare->LocalGraphicScheme(mScheme);
    // The sum covers both lights, whatever their type or shadower: red is 0.25 + 0.25 = 0.5, while
    // green and blue come from the spot light alone. These values are exact in binary, so plain
    // equality holds.
    EXPECT_EQ(Activate(*bare, "UberAmbientColor").last, (std::vector<double>{0.5, 0.5, 0.125}));
    for (const char* semantic : {"IESSampler", "IESArray", "LightInfoArray", "ubershadowmappointsampler",
                                 "ubershadowmaplinearsampler", "SorbelAmbientColor", "lightposition",
                                 "LightArray", "ubershadowmaptypearray", "shadowmapsampler"}) {
        // Exactly one call is wanted, so a semantic that is skipped fails as well as one that is
        // sent twice. What the call carries is not checked.
        EXPECT_EQ(Activate(*bare, semantic, 8).calls, 1) << semantic;
    }
}

TEST_F(LightParameterRows, ConeTracingValuesComeFromTheSchemesSetting) {
    // Without a setting in the scheme nothing is sent, not even a zero.
    EXPECT_EQ(Activate("MaxTraceDistance").calls, 0);
    const AutoPtr setting = new VoxelConeTracingSetting;
    setting->VoxelizationWorldBox(Box3(vec3<float>(0, 0, 0), vec3<float>(3, 4, 0)));
    mScheme->VoxelConeTracing(setting);
    // The distance is the diagonal of the world box: sides 3, 4 and 0 give the square root of 9 +
    // 16, which is 5.
    EXPECT_EQ(Activate("MaxTraceDistance").last, std::vector<double>{5});
    // Each row holds a quality level, its sample count and its cone value. The middle level
    // differs from the lowest only in the cone and from the highest only in the samples, so the
    // two values are told apart. The setting is changed after the scheme received it, so each
    // activation has to read it anew.
    for (const auto& [quality, samples, cone] : {std::tuple{0, 1, 10}, {1, 1, 4}, {2, 4, 4}}) {
        setting->Quality(static_cast<EVoxelConeTracingQuality>(quality));
        EXPECT_EQ(Activate("VoxelMultiSample").last, std::vector<double>{double(samples)});
        EXPECT_EQ(Activate("MinSpecularCone").last, std::vector<double>{double(cone)});
    }
    EXPECT_EQ(Activate("ClipmapCenterWorld").calls, 0) << "no clip map";
}

// The scheme's image-based lighting, when it has the shader of the call, goes before the environments; else
// the environments that feed the material's input of that name are handed over, the last added first.
TEST_F(LightParameterRows, EnvironmentRowsHandTheTargetTheInstanceThatLightsTheMaterial) {
    using Handed = std::vector<std::pair<std::string_view, const EnvironmentInstance*>>;
    // Returns a bare pointer while the local AutoPtr goes away, so the pointer is good only as
    // long as the scheme holds the instance.
    const auto environment = [&](const wchar_t* feeds) {
        const AutoPtr<EnvironmentInstance> instance = new EnvironmentInstance;
        instance->TargetParamName(Intern(feeds));
        EXPECT_TRUE(mScheme->AddInstance(instance));
        return instance.Get();
    };
    for (const char* semantic : {"iblirradiance", "iblradiance", "iblgloss"}) {
        EXPECT_EQ(Activate(semantic).calls, 0) << semantic;
    }

    environment(L"IrradianceEnv");
    const EnvironmentInstance* shine = environment(L"SpecularEnv");
    environment(L"TransIrradianceEnv");
    const EnvironmentInstance* lastDiffuse = environment(L"IrradianceEnv");
    const EnvironmentInstance* lastShine = environment(L"SpecularEnv");
    // Irradiance hands over just the last matching environment, while radiance hands over every
    // match, newest first. The TransIrradianceEnv one feeds another input and appears in neither.
    EXPECT_EQ(Activate("iblirradiance").handed, (Handed{{"irradiance", lastDiffuse}}));
    EXPECT_EQ(Activate("iblradiance").handed, (Handed{{"radiance", lastShine}, {"radiance", shine}}));
    EXPECT_EQ(Activate("iblgloss").calls, 0);

    const AutoPtr<IBLInstance> lit = new IBLInstance;
    lit->IrradianceShader(MakeFragment("irradiance", {}, {}));
    lit->SpecularShader(MakeFragment("specular", {}, {}));
    ASSERT_TRUE(mScheme->AddInstance(lit));
    // The image-based lighting replaces the environments instead of joining them, so each list has
    // one element. The gloss call is made although only the irradiance and specular shaders were
    // set.
    EXPECT_EQ(Activate("iblirradiance").handed, (Handed{{"irradiance", lit.Get()}}));
    EXPECT_EQ(Activate("iblradiance").handed, (Handed{{"radiance", lit.Get()}}));
    EXPECT_EQ(Activate("iblgloss").handed, (Handed{{"gloss", lit.Get()}}));

    // One without shaders takes its place: the environments answer again, and nothing gives the gloss.
    ASSERT_TRUE(mScheme->AddInstance(new IBLInstance));
    EXPECT_EQ(Activate("iblirradiance").handed, (Handed{{"irradiance", lastDiffuse}}));
    EXPECT_EQ(Activate("iblradiance").handed, (Handed{{"radiance", lastShine}, {"radiance", shine}}));
    EXPECT_EQ(Activate("iblgloss").calls, 0);
}

} // namespace
} // namespace Vyr::Test
