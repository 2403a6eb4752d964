// The graphs of the five Marvane types: what they hold, and that the OpenGL driver and glslang compile the
// stages that the stage compiler writes from them.

#include "common/effect_text/preprocessor/Preprocessor.h"
#include "materials/MarvaneSupport.h"
#include "support/Glslang.h"
#include "support/PictureTest.h"
#include "vyr/fragments/compiler/ShaderStageCompiler.h"
#include "vyr/materials/MarvaneNames.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

#include <fstream>

namespace Vyr::Test {
namespace {

using namespace Devices;

UString* N(std::string_view name) {
    return Intern(ToWide(name));
}

Tokens Preprocessed(std::string_view text) {
    EffectText::SourceStore store;
    Tokens tokens;
    for (const EffectText::Token& token : EffectText::Preprocess(text, {}, store)) {
        if (!token.IsEnd()) {
            tokens.emplace_back(token.text);
        }
    }
    return tokens;
}

struct Compiled {
    bool compiled = false;
    std::string text;
    std::string errors;
};

/// The graph, at any depth, that holds a member of this name.
FragmentGraph* Holder(FragmentGraph& graph, UString* name) {
    if (graph.Contains(name)) {
        return &graph;
    }
    for (AFragment* member : graph.Fragments()) {
        if (auto* inner = dynamic_cast<FragmentGraph*>(member)) {
            if (FragmentGraph* found = Holder(*inner, name)) {
                return found;
            }
        }
    }
    return nullptr;
}

/// Lights the graph with one distant light, as a scheme's light would be, in the selector's first input.
void AddDistantLight(FragmentGraph& graph) {
    FragmentGraph* holder = Holder(graph, N("lightSelector8"));
    ASSERT_TRUE(holder);
    const AutoPtr<AFragment> light = ObjModel::Factory().CreateAs<AFragment>(N("distantLight"));
    holder->AddFragment(light);
    FragmentGraph::Connect(light->Output(0), holder->Fragment(N("lightSelector8"))->Input(N("light0")));
    graph.RescanInputs(false, true);
}

Compiled CompileFor(AVirtualDevice& device, const FragmentGraph& graph) {
    // The compiler changes the graph it is given.
    const AutoPtr<FragmentGraph> copy = graph.Clone();
    AddDistantLight(*copy);
    Compiled result;
    ShaderStageCompiler compiler(device);
    result.compiled = compiler.SetupShaderStages(copy->Output(0), nullptr, InternA("marvane")) && compiler.Compile();
    result.text = std::string(compiler.FxFullSource().View());
    result.errors = std::string(compiler.Errors().View());
    return result;
}

using MaterialType = MarvaneMaterial::MaterialTypeEnum;

const MaterialType kTypes[] = {MarvaneMaterial::Opaque, MarvaneMaterial::Metal, MarvaneMaterial::Layered,
                               MarvaneMaterial::Transparent, MarvaneMaterial::Glazing};

class MarvaneGraphsGL : public PictureTest {};

TEST_F(MarvaneGraphsGL, EachTypeCompilesInTheDriverAndInGlslang) {
    DiagnosticSetup setup{.className = N("VirtualDeviceDx11")};
    AVirtualDevice* direct3D = CreateDiagDevice(setup);
    for (const MaterialType type : kTypes) {
        SCOPED_TRACE(type);
        MarvaneMaterial material;
        material.MaterialType(type);
        const MarvaneGraphs graphs(material);
        ASSERT_TRUE(graphs.built);
        ASSERT_TRUE(graphs.Main());
        const Compiled gl = CompileFor(*mDevice, *graphs.Main());
        ASSERT_TRUE(gl.compiled) << gl.errors << gl.text;
        if (std::getenv("MARVANE_DUMP")) {
            std::ofstream(std::string("/tmp/marvane_") + std::to_string(type) + ".vyrfx") << gl.text;
        }
        const AutoPtr<EffectInstance> instance = MakeInstance(gl.text);
        EXPECT_TRUE(instance) << gl.text;
        const Compiled hlsl = CompileFor(*direct3D, *graphs.Main());
        ASSERT_TRUE(hlsl.compiled) << hlsl.errors << hlsl.text;
        EXPECT_TRUE(GlslangAccepts(Preprocessed(hlsl.text), false)) << hlsl.text;
    }
    // The opaque graph's split diffuse part has no GLSL form, and the compiler says so once.
    EXPECT_THAT(Messages(), testing::ElementsAre("Fragment not found: BRDF_Opaque_Diffuse"));
}

} // namespace
} // namespace Vyr::Test
