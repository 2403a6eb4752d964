// The effect cache's stage-compiler path: a material wired into a scheme's lights compiles into one effect
// text, and the shared fragments come out of it as they went in.

#include "fragments/Builders.h"
#include "fragments/compiler/PathSupport.h"
#include "fragments/compiler/StagePair.h"
#include "support/Glslang.h"
#include "support/PictureTest.h"
#include "support/ShaderTextCheck.h"
#include "vyr/fragments/FragmentEffect.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/MaterialInstance.h"
#include "vyr/fragments/ShaderStageSet.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/math/Plane.h"
#include "vyr/system/caches/EffectCache.h"
#include "vyr/system/caches/GeneratedEffectSource.h"

#include <sstream>
#include <unordered_map>
#include <unordered_set>

namespace Vyr::Test {
namespace {

using namespace Devices;

class StageCompilerPath : public PictureTest {
protected:
    StageCompilerPath() {
        mScheme->AddInstance(AutoPtr(new LightInstance(ELightType::Directional, false)));
        mScheme->AddInstance(AutoPtr(new LightInstance(ELightType::Point, false)));
    }

    GeneratedEffectSource Generate(AVirtualDevice& device, ShaderStageSet* stages = nullptr) {
        GeneratedEffectSource out;
        Paths::GenerateStageCompilerSource(mMaterial, nullptr, &device, InternA("lit"), mScheme, stages,
                                           &out);
        return out;
    }

    std::vector<AFragment*> Shared() const {
        std::vector<AFragment*> fragments{mSurface};
        for (int i = 0; i < mScheme->InstanceCount(); ++i) {
            fragments.push_back(mScheme->Instance(i)->ShaderFragment());
        }
        return fragments;
    }

    AutoPtr<AFragment> mSurface = ObjModel::Factory().CreateAs<AFragment>(N("blinnSurface"));
    AutoPtr<MaterialInstance> mMaterial = new MaterialInstance(mSurface);
    AutoPtr<GraphicScheme> mScheme = new GraphicScheme;
};

TEST_F(StageCompilerPath, GivesAnEffectTextThatTheDriverBuilds) {
    const std::vector<std::string> before = Snapshot(Shared());
    const GeneratedEffectSource out = Generate(*mDevice);
    EXPECT_EQ(std::string(out.Errors.View()), "");
    ASSERT_NE(out.ShaderName, nullptr);
    EXPECT_EQ(std::string(ViewOf(out.ShaderName)), "lit");
    ASSERT_FALSE(out.Source.IsEmpty());
    EXPECT_TRUE(MakeInstance(out.Source.View())) << out.Source.View();
    EXPECT_EQ(Snapshot(Shared()), before);
}

TEST_F(StageCompilerPath, GivesHLSLStagesThatGlslangCompiles) {
    AVirtualDevice* device = CreateDiagDevice({.className = N("VirtualDeviceDx11")});
    const GeneratedEffectSource out = Generate(*device);
    ASSERT_FALSE(out.Source.IsEmpty()) << out.Errors.View();
    EXPECT_TRUE(GlslangAccepts(Preprocessed(out.Source.View(), {}), false)) << out.Source.View();
}

// Nothing of one device's compile stays in the fragments to change the next device's text: Direct3D 11 takes
// the facing factor from a fragment of its own, under a name that only it reads.
TEST_F(StageCompilerPath, GivesEachDeviceTheSameTextWhateverCameBefore) {
    auto* surface = static_cast<FragmentGraph*>(mSurface.Get());
    const AutoPtr<AFragment> facing = ObjModel::Factory().CreateAs<AFragment>(N("faceForward"));
    ASSERT_TRUE(facing);
    surface->AddFragment(facing);
    FragmentGraph::Connect(facing->Output(0), surface->Fragment(N("shaderGeom"))->Input(N("Nw")));
    surface->SetRoot(surface->PrimaryOutput(), true, false);

    AVirtualDevice* direct3D = CreateDiagDevice({.className = N("VirtualDeviceDx11")});
    const std::string first(Generate(*direct3D).Source.View());
    const std::string between(Generate(*mDevice).Source.View());
    const std::string again(Generate(*direct3D).Source.View());
    ASSERT_NE(first.find("facingFactorVirtualDevice"), std::string::npos) << first;
    EXPECT_EQ(between.find("facingFactorVirtualDevice"), std::string::npos) << between;
    EXPECT_TRUE(MakeInstance(between)) << between;
    EXPECT_EQ(Renumbered(again), Renumbered(first));
}

// Whether the text clips planes follows the device of each compile, not the one before it: planes set on the
// device bring in the driver's clip distances, and planes given up take them out again.
TEST_F(StageCompilerPath, ClipsPlanesWhileTheDeviceHasThem) {
    for (const bool clips : {false, true, false}) {
        SCOPED_TRACE(clips ? "planes" : "none");
        AutoPtr<XPlaneSet<float>> planes = clips ? new XPlaneSet<float>(1) : nullptr;
        mDevice->SetClipPlanes(planes, *mContext);
        const std::string text(Generate(*mDevice).Source.View());
        EXPECT_EQ(text.find("gl_ClipDistance") != std::string::npos, clips) << text;
        EXPECT_TRUE(MakeInstance(text)) << text;
    }
}

// A compile that fails half way has renamed inputs and connected defaults all the same: all of it goes.
TEST_F(StageCompilerPath, LeavesTheSharedFragmentsAsTheyWereWhenItFails) {
    const std::vector<std::string> before = Snapshot(Shared());
    ClassFactory& factory = ObjModel::Factory();
    IClone* normal = factory.Create(N("Nw"));
    factory.RemoveObject(N("Nw"));
    const GeneratedEffectSource out = Generate(*mDevice);
    factory.AddObject(N("Nw"), normal);
    EXPECT_THAT(Messages(), testing::Contains(testing::HasSubstr("Analyze pixel shader stage failed.")));
    EXPECT_TRUE(out.Source.IsEmpty());
    EXPECT_EQ(out.ShaderName, nullptr);
    EXPECT_EQ(Snapshot(Shared()), before);
    EXPECT_FALSE(Generate(*mDevice).Source.IsEmpty());
}

// Errors of the stages leave the text out, but name the shader.
TEST_F(StageCompilerPath, GivesTheErrorsOfTheStagesInPlaceOfTheText) {
    auto* surface = static_cast<FragmentGraph*>(mSurface.Get());
    AddInput(*surface->Fragment(N("blinnLobe")), "oddValue", EType::Double);
    AVirtualDevice* device = CreateDiagDevice({.className = N("VirtualDeviceDx11")});
    const GeneratedEffectSource out = Generate(*device);
    EXPECT_TRUE(out.Source.IsEmpty());
    EXPECT_FALSE(out.Errors.IsEmpty());
    ASSERT_NE(out.ShaderName, nullptr);
    EXPECT_EQ(std::string(ViewOf(out.ShaderName)), "lit");
}

TEST_F(StageCompilerPath, TreatsAStageSetWithoutKeyAsNone) {
    AutoPtr<ShaderStageSet> stages = new ShaderStageSet;
    stages->AddInstance(AutoPtr(ShaderStageSet::CreateDefaultFragmentInstance(EShaderType::Hull)));
    stages->AddInstance(AutoPtr(ShaderStageSet::CreateDefaultFragmentInstance(EShaderType::Domain)));
    stages->UpdateCompositeKey(1);
    ASSERT_EQ(TextOf(stages->CompositeKey()), "");
    // Enabled after the key was made: a stage set counts by its key.
    stages->Flags(static_cast<std::uint32_t>(EStageFlags::UseTessellationShader));
    const std::string withStages(Generate(*mDevice, stages).Source.View());
    ASSERT_FALSE(withStages.empty());
    EXPECT_EQ(Renumbered(withStages), Renumbered(std::string(Generate(*mDevice).Source.View())));
}

// The default tessellation of a stage set is the library's PN triangles, in hull and domain stages.
TEST_F(StageCompilerPath, TessellatesWithTheLibrarysPNTriangles) {
    AutoPtr<ShaderStageSet> stages = new ShaderStageSet;
    stages->Flags(static_cast<std::uint32_t>(EStageFlags::UseTessellationShader));
    stages->SetupDefaultInstances();
    stages->UpdateCompositeKey(1);
    EXPECT_EQ(TextOf(stages->CompositeKey()), "UseTessellationShader_PNHullShader_PNDomainShader");
    AVirtualDevice* device = CreateDiagDevice({.className = N("VirtualDeviceDx11")});
    const GeneratedEffectSource out = Generate(*device, stages);
    const std::string text(out.Source.View());
    ASSERT_FALSE(text.empty()) << out.Errors.View();
    for (const char* entry : {"lit_HS", "lit_DS", "lit_VS"}) {
        EXPECT_NE(text.find(entry), std::string::npos) << entry;
    }
    EXPECT_TRUE(GlslangAccepts(Preprocessed(text, {}), false)) << text;
}

/// A library generator of instanced vectors under another name, whose vertex function is another.
AutoPtr<ShadeFragment> RenamedGenerator(std::string_view library, const std::string& name,
                                        const std::string& parameters, const std::string& body) {
    AutoPtr<ShadeFragment> made = InterfaceCast<ShadeFragment>(Prototype(library).Get());
    if (!made) {
        return nullptr;
    }
    made->Name(N(name));
    for (int i = 0; i < made->ImplementationCount(); ++i) {
        auto* source = static_cast<SourceImplementation*>(made->Implementation(i));
        const bool glsl = source->Language() == N("GLSL");
        // The same text with GLSL's names of the vector types.
        const auto typed = [glsl](std::string text) {
            for (std::size_t at = 0; glsl && (at = text.find("float", at)) != std::string::npos;) {
                text.replace(at, 5, "vec");
            }
            return text;
        };
        source->FunctionName(name.c_str());
        source->Source(InternA(typed("float3 " + name + "(float3 v) { return v; }")), 0);
        source->AlternateSource(InternA(typed("float3 i" + name + "(" + parameters + ") { " + body + " }")),
                                0);
    }
    return made;
}

// Both roads hand an instanced draw the position and normal generators that its effect was made with, in
// place of the library's: here the library's with other functions, which halve the position and turn the
// normal round.
TEST_F(StageCompilerPath, HandTheEffectsGeneratorsToAnInstancedDraw) {
    const AutoPtr<ShadeFragment> generators[] = {
        RenamedGenerator("InstancedPosition", "halvedPosition",
                         "float3 p, float4 a, float4 b, float4 c, float4 d", "return 0.5 * p;"),
        RenamedGenerator("InstancedNormalWM", "turnedNormal", "float3 n, float4 a, float4 b, float4 c",
                         "return -n;")};
    for (ShadeFragment* generator : generators) {
        ASSERT_TRUE(generator && ObjModel::Factory().AddObject(generator));
    }
    const AutoPtr<AFragmentEffect> effect = new AFragmentEffect(*mDevice);
    effect->Initialize(mSurface);
    auto* clone = dynamic_cast<AFragmentEffect*>(effect->GenerateInstantiableEffect(
        *mDevice, N("generated"), N("halvedPosition"), N("turnedNormal"), nullptr));
    ASSERT_TRUE(clone);
    const AutoPtr<EffectInstance> instance = clone->NewInstance();
    ASSERT_TRUE(instance->InstancedFlag(true));
    const auto* drawn = dynamic_cast<const AFragmentEffectInstance*>(instance.Get());
    using Road = void (*)(MaterialInstance*, const AFragmentEffectInstance*, AVirtualDevice*, UStringA*,
                          GraphicScheme*, GeneratedEffectSource*);
    const Road roads[] = {[](MaterialInstance* m, const AFragmentEffectInstance* i, AVirtualDevice* d,
                             UStringA* n, GraphicScheme* s, GeneratedEffectSource* out) {
                              Paths::GenerateStageCompilerSource(m, i, d, n, s, nullptr, out);
                          },
                          &Paths::GenerateFragmentCompilerSource};
    for (const Road road : roads) {
        GeneratedEffectSource out;
        road(clone->Material(), drawn, mDevice, InternA("generated"), mScheme, &out);
        const std::string text(out.Source.View());
        ASSERT_FALSE(text.empty()) << out.Errors.View();
        for (const char* call : {"ihalvedPosition(", "iturnedNormal("}) {
            EXPECT_NE(text.find(call), std::string::npos) << call << "\n" << text;
        }
        EXPECT_EQ(text.find("iInstancedPosition("), std::string::npos) << text;
        EXPECT_TRUE(MakeInstance(text)) << text;
    }
    for (ShadeFragment* generator : generators) {
        EXPECT_TRUE(ObjModel::Factory().RemoveObject(generator->Name()));
    }
}

} // namespace
} // namespace Vyr::Test
