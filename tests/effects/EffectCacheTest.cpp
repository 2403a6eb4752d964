#include "effects/EffectFixture.h"
#include "fragments/Builders.h"
#include "support/ScratchFolder.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/effects/EffectMaps.h"
#include "vyr/effects/ShaderSource.h"
#include "vyr/effects/parameters/ParamDesc.h"
#include "vyr/effects/parameters/SystemShaderParameters.h"
#include "vyr/fragments/FragmentEffect.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/MaterialInstance.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/system/caches/DeviceContextCache.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/Texture.h"

#include <thread>

namespace Vyr::Devices {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using Vyr::Test::TakeCalls;
using EType = AParameter::EType;

const KStringA kCount("COUNT"), kThree("3");

constexpr std::string_view kTwoTechniques = R"(
    #ifdef COUNT
    float weights[COUNT];
    #endif
    cbuffer Frame { float4x4 wvp : WorldViewProjection; }
    float3 tint : Tint < string UIName = "Tint"; int Order = 2; > = {1, 0.5, 0};
    struct Textured { float3 position : POSITION; float2 uv : TEXCOORD1; float order : PSIZE; };
    float4 VSPlain(float3 position : POSITION) : SV_Position { return 0; }
    float4 VSTextured(Textured input) : SV_Position { return 0; }
    technique Plain { pass P0 { VertexShader = compile vs_3_0 VSPlain(); } }
    technique Twice < float Cost = 2; > {
        pass P0 { VertexShader = compile vs_3_0 VSPlain(); }
        pass P1 < string Script = "second"; > { VertexShader = compile vs_3_0 VSTextured(); }
    })";

class EffectCacheTest : public EffectTest {
protected:
    static IRenderEffect* Acquire(AVirtualDevice* device, std::string_view text,
                                  const wchar_t* technique = nullptr, std::vector<ShaderMacro> macros = {}) {
        return device->Caches().Effects().Acquire(text.data(), static_cast<int>(text.size()),
                                                  Intern(technique), macros.data(),
                                                  static_cast<int>(macros.size()), device);
    }

    const Vyr::Test::ScratchFolder mFolder;
};

TEST_F(EffectCacheTest, AnEffectReportsWhatItsTextDeclares) {
    auto& effect =
        *InterfaceCast<AFXEffect>(Acquire(mDevice, kTwoTechniques, L"Twice", {{&kCount, &kThree}}));
    ASSERT_EQ(effect.Parameters().Count(), 2);
    EXPECT_EQ(effect.Parameters()[0]->ArraySize(), 3);
    AParameter& tint = *effect.Parameters()[1];
    EXPECT_EQ(tint.Type(), EType::Float3);
    EXPECT_EQ(tint.Semantic(), Intern(L"Tint"));
    EXPECT_EQ(tint.Index(), 1);
    EXPECT_EQ(tint.AsFloat3(), vec3<float>(1, 0.5f, 0));
    EXPECT_STREQ(tint.Desc()->UIName()->Text(), L"Tint");
    EXPECT_EQ(tint.GetAnnotations().Find("order")->AsInt(), 2);
    EXPECT_TRUE(effect.ParametersItem()->Contains(Intern(L"wvp")));

    EXPECT_THAT(std::span(effect.Techniques()), ElementsAre(Intern(L"Plain"), Intern(L"Twice")));
    EXPECT_EQ(effect.TechniqueAnnotations()[1]->Find("cost")->AsFloat(), 2.0f);
    EXPECT_STREQ((*effect.PassAnnotations()[1])[1]->Find("script")->AsString(), L"second");
    EXPECT_EQ(effect.GetPassCount(*mContext), 2);
    const AVertexFormat& format = effect.RequiredVertexFormat(nullptr, nullptr);
    EXPECT_EQ(format.FieldCount(), 3);
    EXPECT_EQ(format.SizeOf(TexCoordUsage(1)), 2);
    EXPECT_TRUE(format.Contains(EVertexFieldUsage::DrawOrderZ));

    effect.SetTechnique(0);
    EXPECT_EQ(effect.GetPassCount(*mContext), 1);
    EXPECT_EQ(effect.RequiredVertexFormat(nullptr, nullptr).FieldCount(), 1);
}

TEST_F(EffectCacheTest, ParametersAreFiledByTheGroupOfTheirSemantic) {
    Sys::ShaderParameters().Add({Intern(L"LightArray"), nullptr, EParameterActivationGroup::LightingLocale});
    Sys::ShaderParameters().Add({Intern(L"Odd"), nullptr, EParameterActivationGroup{9}});
    const AFXEffect& effect = Compile(EffectWith(R"(
        struct Light { float4 color; };  Light lights[8] : lightarray;  float odd : Odd;  float kept;)"));
    EXPECT_THAT(Messages(), ElementsAre("Unrecognized shader parameter group."));
    EXPECT_EQ(effect.LightArraySize(), 8);
    EXPECT_EQ(effect.Parameters().Count(), 1);
}

TEST_F(EffectCacheTest, AParameterLoadsTheTextureThatItsAnnotationNames) {
    const KString file = mFolder.Write("map.dds", "");
    AutoPtr<ASimpleTexture> texture;
    mDevice->Caches().Textures().Acquire({.width = 4, .format = EFORMAT_R8G8B8A8_UNORM}, nullptr,
                                         EResizeMethod::Default, texture);
    ASSERT_TRUE(texture->WriteToFile(file));
    const AParameterSet& parameters =
        Compile(EffectWith("Texture2D map < string ResourceName = \"" + ToUtf8(file) +
                           "\"; >;"
                           "Texture2D absent < string ResourceName = \"absent.dds\"; >;  Texture2D unnamed;"))
            .Parameters();

    const TextureInstance* loaded = parameters[0]->LoadFileTexture(*mDevice);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(parameters[0]->AsTexture(), loaded);
    EXPECT_EQ(loaded->TheTexture()->Width(), 4);
    EXPECT_EQ(parameters[2]->LoadFileTexture(*mDevice), nullptr);
    EXPECT_EQ(parameters[1]->LoadFileTexture(*mDevice), nullptr);
    EXPECT_THAT(Messages(), testing::Contains("Failed to load texture for parameter."));
}

TEST_F(EffectCacheTest, TheNullDeviceReadsGLSLToo) {
    IRenderEffect* effect = Acquire(CreateDevice(DeviceNames::Null()), R"(
        attribute vertexInS { vec3 Pm : POSITION; vec3 Nm : NORMAL; }
        attribute vertOutS { }
        attribute fragOutS { vec4 ColorOut; }
        uniform vec4 color : Diffuse = {1, 0, 0, 1};
        uniform texture2D map;
        uniform sampler2D mapSampler = sampler_state { Texture = <map>; };
        GLSLShader VS { void main() { gl_Position = vec4(Pm, 1); } }
        GLSLShader PS { void main() { ColorOut = color; } }
        technique Main { pass P0 {
            VertexShader (in vertexInS, out vertOutS VS_OUT) = VS;
            PixelShader (in vertOutS PIX_IN, out fragOutS) = PS;
        } })");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->Parameters()[0]->AsFloat4(), vec4<float>(1, 0, 0, 1));
    EXPECT_EQ(effect->TextureIndex(0), 1);
    EXPECT_EQ(effect->Parameters()[2]->Type(), EType::Sampler);
    EXPECT_EQ(ToBits(effect->RequiredVertexFormat(nullptr, nullptr).FormatBits()), 0x3u);
}

TEST_F(EffectCacheTest, CompilesEachSourceTechniqueAndMacroSetOnce) {
    IRenderEffect* effect = Acquire(mDevice, kTwoTechniques);
    EXPECT_EQ(Acquire(mDevice, std::string(kTwoTechniques)), effect);
    EXPECT_NE(Acquire(mDevice, kTwoTechniques, L"Twice"), effect);
    EXPECT_NE(Acquire(mDevice, kTwoTechniques, nullptr, {{&kCount, &kThree}}), effect);
    EXPECT_THAT(TakeCalls(mDevice, "NewFX"),
                ElementsAre("NewFXEffect(buffer)", "NewFXEffect(buffer)", "NewFXEffect(buffer, COUNT=3)"));
    EXPECT_EQ(Effects().Count(), 3);

    const auto remove = [&] {
        return Effects().RemoveEffect(kTwoTechniques.data(), kTwoTechniques.size(), nullptr, nullptr, 0);
    };
    EXPECT_TRUE(remove());
    EXPECT_FALSE(remove());
    EXPECT_EQ(AFXEffect::NetObjectCount(), 2);
    Effects().ClearCacheAndFactory();
    EXPECT_EQ(AFXEffect::NetObjectCount(), 0);
}

TEST_F(EffectCacheTest, ATextThatDoesNotCompileGivesAMessageAndCachesNothing) {
    EXPECT_EQ(Acquire(mDevice, "float a;\nfloat4 = ;"), nullptr);
    EXPECT_THAT(Messages(), ElementsAre(HasSubstr("line 2")));
    EXPECT_THAT(mDevice->ErrorString(), HasSubstr("line 2"));
    EXPECT_EQ(Effects().Count(), 0);

    IRenderEffect* standIn = &Compile(EffectWith(""));
    Effects().ErrorEffect(standIn);
    Effects().ErrorEffect(Acquire(CreateDevice(DeviceNames::Null()), EffectWith("")));
    EXPECT_EQ(Acquire(mDevice, "float4 = ;"), standIn);
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_EQ(AcquireEffect(mDevice, Intern(L"Stock_Unknown")), nullptr);
    EXPECT_EQ(Effects().Count(), 1);
}

TEST_F(EffectCacheTest, AMissingTechniqueFailsAFileButOnlyWarnsForABuffer) {
    mFolder.Write("shared/values.hlsli", "float included;");
    const KString file =
        mFolder.Write("main.fx", "#include \"shared/values.hlsli\"\n" + std::string(kTwoTechniques));
    IRenderEffect* effect = AcquireEffect(mDevice, Intern(L"main"), file, Intern(L"Twice"));
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->Parameters().Contains(Intern(L"included")));
    EXPECT_EQ(effect->GetPassCount(*mContext), 2);
    EXPECT_EQ(AcquireEffect(mDevice, Intern(L"main"), file, Intern(L"Absent")), nullptr);
    EXPECT_THAT(Messages(), IsEmpty());

    EXPECT_NE(Acquire(mDevice, kTwoTechniques, L"Absent"), nullptr);
    EXPECT_THAT(Messages(), ElementsAre(testing::AllOf(HasSubstr("Unable to find the specified technique."),
                                                       HasSubstr("Absent"))));
}

TEST_F(EffectCacheTest, PrefersAPrecompiledFileInTheFolderOfTheDevicesClass) {
    AVirtualDevice* device = CreateDiagDevice({.className = DeviceNames::Dx11()});
    mFolder.Write("VirtualDeviceDx10/both.fxo", EffectWith("float precompiled;"));
    mFolder.Write("VirtualDeviceDx10/both.fx", kTwoTechniques);
    mFolder.Write("VirtualDeviceDx10/plain.fx", kTwoTechniques);
    _ArrayList<ShaderMacro> macros;
    macros.Add({&kCount, &kThree});
    const auto acquire = [&](const wchar_t* name) {
        return AcquireEffect(device, Intern(name), macros, nullptr, Intern(mFolder.Path("").View()));
    };

    EXPECT_TRUE(acquire(L"both.fx")->Parameters().Contains(Intern(L"precompiled")));
    EXPECT_TRUE(acquire(L"plain.fx")->Parameters().Contains(Intern(L"weights")));
    Vyr::Test::Diag(device).FailCalls("AllowPrecompiledEffect");
    EXPECT_EQ(acquire(L"other.fx"), nullptr);
}

TEST_F(EffectCacheTest, StageRecordsMayBeFiles) {
    const std::string file =
        ToUtf8(mFolder.Write("stages.hlsl", kTwoTechniques.substr(0, kTwoTechniques.find("technique"))));
    ShaderSourceFile record;
    record.Text = file.c_str();
    record.Name = InternA("Stages");
    record.Kind = EShaderSourceKind::Stage;
    record.Stage = EShaderType::Vertex;
    record.EntryNames.Add(InternA("VSTextured"));

    IRenderEffect* effect = Effects().Acquire(&record, 1, nullptr, 0, std::int64_t{7});
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->RequiredVertexFormat(nullptr, nullptr).FieldCount(), 3);
    EXPECT_EQ(Effects().Acquire(&record, 1, nullptr, 0, std::int64_t{7}), effect);
    EXPECT_NE(Effects().Acquire(&record, 1, nullptr, 0, std::int64_t{8}), effect);
}

TEST_F(EffectCacheTest, APerThreadDeviceGetsACloneWithoutCompiling) {
    AVirtualDevice* root = CreateDiagDevice({.nextGeneration = true});
    IRenderEffect* prototype = Acquire(root, kTwoTechniques, L"Twice");
    AVirtualDevice* perThread = nullptr;
    std::thread([&] { perThread = root->Caches().DeviceContexts().Acquire(); }).join();
    ASSERT_NE(perThread, root);

    IRenderEffect* clone = Acquire(perThread, kTwoTechniques, L"Twice");
    EXPECT_EQ(clone->VirtualDevice(), perThread);
    EXPECT_EQ(clone->GetPassCount(*mContext), 2);
    EXPECT_EQ(prototype->DefaultInstance().Effect(*perThread), clone);
    EXPECT_THAT(TakeCalls(perThread, "NewFX"), IsEmpty());
    EXPECT_EQ(root->Caches().Effects().Count(), 1);
}

TEST_F(EffectCacheTest, AnUnrelatedDeviceCompilesAnewWhereTheSourceIsKnown) {
    AVirtualDevice* other = CreateDevice(DeviceNames::Null());
    const AutoPtr<EffectInstance> instance =
        Acquire(other, kTwoTechniques, L"Twice", {{&kCount}})->NewInstance();
    instance->Values().AsFloat3(1, {1, 2, 3});
    EXPECT_THAT(Draw(*instance), testing::Contains("ActivateFloat3(tint, 1, 2, 3)"));
    EXPECT_EQ(instance->Effect(*mDevice)->GetPassCount(*mContext), 2);
    EXPECT_THAT(TakeCalls(mDevice, "NewFX"), IsEmpty());

    IRenderEffect* fromFile = AcquireEffect(other, Intern(L"file"), mFolder.Write("file.fx", kTwoTechniques));
    EXPECT_EQ(Effects().Acquire(fromFile, mDevice), nullptr);
    EXPECT_EQ(mDevice->GetFXHashMap()->Size(), 0);
}

TEST_F(EffectCacheTest, AChangedValueReachesEveryDeviceThatDrawsTheInstance) {
    const AutoPtr<ADrawContext> other = new ADrawContext(CreateDiagDevice());
    const AutoPtr<EffectInstance> instance = InstanceWith("float opacity;");
    ADrawContext* contexts[] = {mContext, other};
    for (const int opacity : {1, 2, 3}) {
        instance->Values().AsFloat(0, static_cast<float>(opacity));
        for (ADrawContext* context : contexts) {
            EXPECT_THAT(TextsOf(RunDraw(*context, *instance)),
                        testing::ElementsAre("ActivateFloat(opacity, " + std::to_string(opacity) + ")"));
            EXPECT_THAT(RunDraw(*context, *instance), IsEmpty());
        }
        std::ranges::reverse(contexts);
    }

    // Each device goes by the bindings of its own effect.
    instance->Effect(other->VirtualDevice())->Parameters()[0]->ActivationContext(nullptr);
    instance->Values().AsFloat(0, 0.5f);
    EXPECT_THAT(RunDraw(*other, *instance), IsEmpty());
}

TEST_F(EffectCacheTest, TheDevicePassesOverAMacroWithoutAName) {
    const ShaderMacro macros[] = {{}, {&kCount, &kThree}};
    const AutoPtr<AFXEffect> effect =
        mDevice->NewFXEffect(kTwoTechniques.data(), static_cast<int>(kTwoTechniques.size()), macros, 2);
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->Parameters().Count(), 2) << "the macro after it is defined";
    EXPECT_EQ(effect->Parameters()[0]->ArraySize(), 3);
}

TEST_F(EffectCacheTest, AddingUnderAKeyThatIsTakenGivesTheFirstEffect) {
    const std::string text = EffectWith("");
    const EffectHashKey key(Intern(L"mine"));
    IRenderEffect* first = mDevice->NewFXEffect(text.data(), static_cast<int>(text.size()), nullptr, 0);
    IRenderEffect* second = mDevice->NewFXEffect(text.data(), static_cast<int>(text.size()), nullptr, 0);
    Effects().Add(first, key);
    Effects().Add(second, key);
    EXPECT_EQ(second, first);
    EXPECT_EQ(AcquireEffect(mDevice, Intern(L"mine")), first);
    EXPECT_EQ(AFXEffect::NetObjectCount(), 1);
}

/// On a device that clips by itself the planes join a material's key, but only under a scheme with a key.
class FragmentEffectKeys : public EffectTest {
protected:
    FragmentEffectKeys() : EffectTest(ClipPlaneSetup()) {}

    static DiagnosticSetup ClipPlaneSetup() {
        DiagnosticSetup setup{.className = N("VirtualDeviceDx11")};
        setup.caps.clipPlanesOnDevice = true;
        return setup;
    }
};

TEST_F(FragmentEffectKeys, AnEmptySchemeKeyLeavesTheDevicesClipPlanesOut) {
    const AutoPtr<AFragmentEffect> effect = new AFragmentEffect(*mDevice);
    effect->Initialize(ObjModel::Factory().CreateAs<AFragment>(N("blinnSurface")));
    MaterialInstance& material = *effect->Material();
    const AutoPtr<EffectInstance> instance = effect->NewInstance();
    const auto& drawn = dynamic_cast<const AFragmentEffectInstance&>(*instance);
    const AutoPtr<GraphicScheme> ambient = new GraphicScheme;
    ambient->UpdateActivateCompositeKey(mDevice->SceneStamp());
    ASSERT_NE(TextOf(ambient->ActivateCompositeKey()), "");
    IRenderEffect* bare = material.CreateEffect(*mDevice, nullptr, nullptr, drawn);
    IRenderEffect* lit = material.CreateEffect(*mDevice, ambient, nullptr, drawn);
    ASSERT_NE(bare, nullptr);
    ASSERT_NE(lit, nullptr);

    mDevice->SetClipPlanes(new XPlaneSet<float>(1), *mContext);
    ASSERT_NE(mDevice->ClipPlanes(), nullptr);
    EXPECT_EQ(material.CreateEffect(*mDevice, nullptr, nullptr, drawn), bare);
    IRenderEffect* clipped = material.CreateEffect(*mDevice, ambient, nullptr, drawn);
    ASSERT_NE(clipped, nullptr);
    EXPECT_NE(clipped, lit);
    EXPECT_EQ(TextOf(clipped->GetHashKey().SecondName()),
              TextOf(lit->GetHashKey().SecondName()) + "_clippingPlane");
    mDevice->SetClipPlanes(nullptr, *mContext);
}

} // namespace
} // namespace Vyr::Devices
