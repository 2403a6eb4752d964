// The effect cache's road through the single-pass compiler: a material wired into a scheme's lights compiles
// into one effect text, the shared fragments come out of it as they went in, and the effect draws what the
// stage compiler's effect of the same material draws.

#include "fragments/Builders.h"
#include "fragments/compiler/Compilers.h"
#include "fragments/compiler/PathSupport.h"
#include "fragments/compiler/StagePair.h"
#include "support/PictureTest.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/fragments/FragmentEffect.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/MaterialInstance.h"
#include "vyr/fragments/compiler/FragmentCompiler.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/system/Sys.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"
#include "vyr/system/caches/GeneratedEffectSource.h"

#include <regex>
#include <unordered_set>

namespace Vyr::Test {
namespace {

using namespace Devices;

/// The text without the numbers that locals take from their fragments, which fragments made for one
/// compilation do not keep.
std::string WithoutLocalNumbers(std::string_view text) {
    static const std::regex local(R"(\b([sv]_[A-Za-z0-9_]*?)[0-9]+\b)");
    return std::regex_replace(std::string(text), local, "$1");
}

/// The names, flags, marks and connections of the fragments reachable from `roots`, and with `semantics`
/// the semantics of their inputs.
std::vector<std::string> Snapshot(const std::vector<AFragment*>& roots, bool semantics = false) {
    std::vector<std::string> lines;
    std::unordered_set<const AFragment*> seen;
    std::vector<AFragment*> pending(roots.begin(), roots.end());
    while (!pending.empty()) {
        AFragment* fragment = pending.back();
        pending.pop_back();
        if (!fragment || !seen.insert(fragment).second) {
            continue;
        }
        lines.push_back(TextOf(fragment->Name()));
        for (int i = 0; i < fragment->InputCount(); ++i) {
            const InParameter* input = fragment->Input(i);
            lines.push_back("  in " + TextOf(input->Name()) + " " + std::to_string(input->Flags()) +
                            (input->Connection() ? " <- " + TextOf(input->Connection()->Name()) : "") +
                            (semantics ? " : " + TextOf(input->Semantic()) : ""));
            if (input->Connection()) {
                pending.push_back(input->Connection()->Parent());
            }
        }
        for (int i = 0; i < fragment->OutputCount(); ++i) {
            const OutParameter* output = fragment->Output(i);
            lines.push_back("  out " + TextOf(output->Name()) + " " + std::to_string(output->Flags()) +
                            (output->IsAccumulator() ? " acc " : " ") +
                            std::to_string(output->ConnectionCount()));
        }
        if (const auto* graph = InterfaceCast<FragmentGraph>(fragment)) {
            for (AFragment* member : graph->Fragments()) {
                pending.push_back(member);
            }
        }
    }
    return lines;
}

AutoPtr<GraphicScheme> OneDistantLight() {
    BasicLightValues values;
    values.type = ELightType::Directional;
    values.direction = {0.3f, -0.4f, 0.8f};
    values.color = {0.9f, 0.7f, 0.5f};
    values.specularColor = {0.4f, 0.6f, 0.8f};
    values.ambientColor = {0, 0, 0};
    AutoPtr<GraphicScheme> scheme = new GraphicScheme;
    scheme->AddInstance(AutoPtr<LightInstance>(new LightInstance(values)));
    return scheme;
}

class FragmentCompilerPath : public PictureTest {
protected:
    ~FragmentCompilerPath() override {
        Sys::FragmentCompilerVersion(EFragmentCompilerVersion::StageCompiler);
    }

    AutoPtr<GraphicScheme> mScheme = OneDistantLight();
};

// The compile path names the effect, gives a text without errors that the driver builds, and leaves the
// material's and the lights' fragments as they were found: also an interpolant of the material's own, whose
// output the stages classify as a value handed on.
TEST_F(FragmentCompilerPath, GivesAnEffectTextAndPutsTheFragmentsBack) {
    const Material byPosition(true);
    for (AFragment* surface : {AutoPtr<AFragment>(ObjModel::Factory().CreateAs<AFragment>(N("blinnSurface"))),
                               AutoPtr<AFragment>(byPosition.graph.Get())}) {
        SCOPED_TRACE(TextOf(surface->Name()));
        AutoPtr<MaterialInstance> material = new MaterialInstance(surface);
        std::vector<AFragment*> shared{surface};
        for (int i = 0; i < mScheme->InstanceCount(); ++i) {
            shared.push_back(mScheme->Instance(i)->ShaderFragment());
        }
        const std::vector<std::string> before = Snapshot(shared);
        GeneratedEffectSource out;
        Paths::GenerateFragmentCompilerSource(material, nullptr, mDevice, InternA("lit"), mScheme, &out);
        EXPECT_EQ(std::string(out.Errors.View()), "");
        ASSERT_NE(out.ShaderName, nullptr);
        EXPECT_EQ(std::string(ViewOf(out.ShaderName)), "lit");
        ASSERT_FALSE(out.Source.IsEmpty());
        EXPECT_NE(out.Source.View().find("// Compiled Fragment: lit"), std::string_view::npos);
        EXPECT_TRUE(MakeInstance(out.Source.View())) << out.Source.View();
        EXPECT_EQ(Snapshot(shared), before);
    }
}

// A material that does not compile gives the errors in place of a text, and its fragments come out of the
// failed compilation as they went in.
TEST_F(FragmentCompilerPath, GivesTheErrorsInPlaceOfTheText) {
    AutoPtr<FragmentGraph> surface = new FragmentGraph;
    surface->Name(N("unfinished"));
    AutoPtr<AFragment> selector = ObjModel::Factory().CreateAs<AFragment>(N("float3Selector4"));
    AutoPtr<AFragment> opaque = ObjModel::Factory().CreateAs<AFragment>(N("F3ToF4"));
    surface->AddFragment(selector);
    surface->AddFragment(opaque);
    // The chosen option has nothing connected.
    selector->Input(0)->AsInt(2);
    FragmentGraph::Connect(selector->Output(0), opaque->Input(0));
    surface->SetRoot(opaque->Output(0), true, false);
    {
        AutoPtr<MaterialInstance> material = new MaterialInstance(surface);
        const std::vector<std::string> before = Snapshot({surface.Get()});
        GeneratedEffectSource out;
        Paths::GenerateFragmentCompilerSource(material, nullptr, mDevice, InternA("unfinished"), mScheme,
                                              &out);
        EXPECT_NE(std::string(out.Errors.View()).find("selector"), std::string::npos) << out.Errors.View();
        EXPECT_TRUE(out.Source.IsEmpty());
        ASSERT_NE(out.ShaderName, nullptr);
        EXPECT_EQ(std::string(ViewOf(out.ShaderName)), "unfinished");
        EXPECT_EQ(Snapshot({surface.Get()}), before);
    }
    FragmentGraph::Disconnect(selector->Output(0));
    surface->Clear();
}

// A tessellated material compiles alike each time: what the domain stage renames for the patch on the
// material's own fragments comes back.
TEST_F(FragmentCompilerPath, CompilesATessellatedMaterialAlikeEachTime) {
    AutoPtr<FragmentGraph> surface = new FragmentGraph;
    surface->Name(N("patched"));
    AutoPtr<ShadeFragment> shade =
        MakeShade("staged", {{"uv", EType::Float3}, {"GPUStage", EType::Undefined, L"GPUStage"}},
                  {"color", EType::Float4}, "float4 staged(float3 p) { return float4(p, 1.0); }",
                  "vec4 staged(vec3 p) { return vec4(p, 1.0); }");
    // A texture coordinate that the vertex stage computes, and so the domain stage for the patch.
    AutoPtr<ShadeFragment> uv =
        MakeShade("scaledUV", {{"U0", EType::Float3, L"TEXCOORD0", true}}, {"scaledUV", EType::Float3},
                  "float3 scaledUV(float3 v) { return v; }", "vec3 scaledUV(vec3 v) { return v; }");
    uv->FragmentType(EFragmentType::Interpolant);
    for (int i = 0; i < uv->ImplementationCount(); ++i) {
        static_cast<SourceImplementation*>(uv->Implementation(i))
            ->AlternateSource(InternA(i < 2 ? "float3 iscaledUV(float3 u) { return u * 2.0; }"
                                            : "vec3 iscaledUV(vec3 u) { return u * 2.0; }"),
                              0);
    }
    AutoPtr<AFragment> hull = ObjModel::Factory().CreateAs<AFragment>(N("PNHullShader"));
    AutoPtr<AFragment> domain = ObjModel::Factory().CreateAs<AFragment>(N("PNDomainShader"));
    for (AFragment* member : {static_cast<AFragment*>(shade.Get()), static_cast<AFragment*>(uv.Get()),
                              hull.Get(), domain.Get()}) {
        surface->AddFragment(member);
    }
    FragmentGraph::Connect(uv->Output(0), shade->Input(0));
    FragmentGraph::Connect(domain->Output(N("GPUStage")), shade->Input(1));
    FragmentGraph::Connect(hull->Output(N("GPUStage")), domain->Input(N("GPUStage")));
    surface->SetRoot(shade->Output(0), true, false);
    {
        AutoPtr<MaterialInstance> material = new MaterialInstance(surface);
        const std::vector<std::string> before = Snapshot({surface.Get()}, true);
        std::vector<std::string> texts;
        for (int compilation = 0; compilation < 2; ++compilation) {
            SCOPED_TRACE(compilation);
            GeneratedEffectSource out;
            Paths::GenerateFragmentCompilerSource(material, nullptr, mDevice, InternA("patched"), mScheme,
                                                  &out);
            EXPECT_EQ(std::string(out.Errors.View()), "");
            texts.push_back(WithoutLocalNumbers(out.Source.View()));
            EXPECT_NE(texts.back().find("TessEvaluationShader"), std::string::npos) << texts.back();
            EXPECT_EQ(Snapshot({surface.Get()}, true), before);
        }
        EXPECT_EQ(texts[1], texts[0]);
        EXPECT_TRUE(MakeInstance(texts[0])) << texts[0];
    }
    for (AFragment* member : surface->Fragments()) {
        for (int i = 0; i < member->OutputCount(); ++i) {
            FragmentGraph::Disconnect(member->Output(i));
        }
    }
    surface->Clear();
}

// With fragment compiler version 0 the effect cache takes the single-pass compiler for a fragment effect,
// and the effect it makes draws the picture that version 1's draws.
TEST_F(FragmentCompilerPath, BothVersionsDrawOneMaterialAlike) {
    std::vector<Image> pictures;
    for (const EFragmentCompilerVersion version :
         {EFragmentCompilerVersion::StageCompiler, EFragmentCompilerVersion::FragmentCompiler}) {
        Sys::FragmentCompilerVersion(version);
        AutoPtr<AFragment> surface = ObjModel::Factory().CreateAs<AFragment>(N("blinnSurface"));
        // The cache keeps an effect under its material's name, whichever compiler made it.
        surface->Name(N("blinnSurface" + std::to_string(int(version))));
        const AutoPtr<AFragmentEffect> effect = new AFragmentEffect(*mDevice);
        effect->Initialize(surface);
        const AutoPtr<EffectInstance> instance = effect->NewInstance();
        mScheme->UpdateActivateCompositeKey(mDevice->SceneStamp());
        const IRenderEffect* compiled = mDevice->Caches().Effects().Acquire(
            effect->Material(), dynamic_cast<const AFragmentEffectInstance&>(*instance), mScheme, nullptr);
        ASSERT_TRUE(compiled);
        const EffectBufferHashKey& key = compiled->GetBufferHashKey();
        const std::string text(static_cast<const char*>(key.Buffer()), static_cast<std::size_t>(key.Size()));
        EXPECT_EQ(text.starts_with("//\r\n// Compiled Fragment: "),
                  version == EFragmentCompilerVersion::FragmentCompiler);
        const AutoPtr<EffectInstance> drawn = MakeInstance(text);
        ASSERT_TRUE(drawn) << text;
        pictures.push_back(Render([&] { Draw(MakeQuad(), drawn); }));
    }
    EXPECT_GT(pictures[0].CountOtherThan(mBackground), mWidth * mHeight / 2);
    EXPECT_THAT(pictures[1], SamePixels(pictures[0], 0.0f));
}

} // namespace
} // namespace Vyr::Test
