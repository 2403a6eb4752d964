// The effect cache's road through the single-pass compiler: a material wired into a scheme's lights compiles
// into one effect text, the shared fragments come out of it as they went in, and the effect draws what the
// stage compiler's effect of the same material draws.

#include "fragments/Builders.h"
#include "fragments/compiler/PathSupport.h"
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

#include <unordered_set>

namespace Vyr::Test {
namespace {

using namespace Devices;

/// The names, flags, marks and connections of the fragments reachable from `roots`.
std::vector<std::string> Snapshot(const std::vector<AFragment*>& roots) {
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
                            (input->Connection() ? " <- " + TextOf(input->Connection()->Name()) : ""));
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
// material's and the lights' fragments as it found them.
TEST_F(FragmentCompilerPath, GivesAnEffectTextAndPutsTheFragmentsBack) {
    AutoPtr<AFragment> surface = ObjModel::Factory().CreateAs<AFragment>(N("blinnSurface"));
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
