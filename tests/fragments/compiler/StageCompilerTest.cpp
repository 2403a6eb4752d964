#include "common/effect_text/preprocessor/Preprocessor.h"
#include "fragments/Builders.h"
#include "support/Glslang.h"
#include "support/PictureTest.h"
#include "vyr/fragments/compiler/ShaderStageCompiler.h"
#include "vyr/fragments/compiler/SourceGenerator.h"
#include "vyr/objects/ClassFactory.h"

#include <string>

namespace Vyr::Test {
namespace {

using namespace Devices;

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

AutoPtr<AFragment> Prototype(std::string_view name) {
    return ObjModel::Factory().CreateAs<AFragment>(N(name));
}

/// Cuts every connection of the graph's members, which otherwise hold each other alive.
void Dismantle(FragmentGraph& graph) {
    for (AFragment* member : graph.Fragments()) {
        for (int i = 0; i < member->OutputCount(); ++i) {
            FragmentGraph::Disconnect(member->Output(i));
        }
    }
    graph.Clear();
}

/// A material of library fragments: a uniform colour made opaque by "F3ToF4", or, with `byPosition`, the
/// world position's x and y as red and green, interpolated from the vertex stage.
struct Material {
    explicit Material(bool byPosition) : graph(new FragmentGraph) {
        graph->Name(N("material"));
        AutoPtr<AFragment> opaque = Prototype("F3ToF4");
        graph->AddFragment(opaque);
        if (byPosition) {
            AutoPtr<AFragment> position = Prototype("Pw");
            graph->AddFragment(position);
            FragmentGraph::Connect(position->Output(0), opaque->Input(0));
        }
        root = opaque->Output(0);
        graph->SetRoot(root, true, false);
    }
    ~Material() { Dismantle(*graph); }

    AutoPtr<FragmentGraph> graph;
    OutParameter* root = nullptr;
};

struct Compiled {
    bool setUp = false;
    bool compiled = false;
    std::string text;
    std::string errors;
};

Compiled CompileFor(AVirtualDevice& device, OutParameter* root) {
    Compiled result;
    ShaderStageCompiler compiler(device);
    result.setUp = compiler.SetupShaderStages(root, nullptr, InternA("material"));
    result.compiled = result.setUp && compiler.Compile();
    result.text = std::string(compiler.FxFullSource().View());
    result.errors = std::string(compiler.Errors().View());
    return result;
}

class StageCompilerGL : public PictureTest {};

// The first road to a drawn material: a vertex and pixel pair that the driver links, drawing the formula,
// once from a uniform and once from a value that the vertex stage computes and hands on.
TEST_F(StageCompilerGL, DrawsWhatTheGraphComputes) {
    for (const bool byPosition : {false, true}) {
        SCOPED_TRACE(byPosition ? "interpolated" : "uniform");
        Material material(byPosition);
        const Compiled compiled = CompileFor(*mDevice, material.root);
        ASSERT_TRUE(compiled.compiled) << compiled.text;
        EXPECT_EQ(compiled.errors, "");
        const AutoPtr<EffectInstance> instance = MakeInstance(compiled.text);
        ASSERT_TRUE(instance) << compiled.text;
        if (!byPosition) {
            Set(instance, "f3", vec3<float>(0.25f, 1.0f, 0.5f));
        }
        // The quad lies at depth 0.5 and the camera is the identity: the world position is the pixel's
        // place, with y up.
        const Image expected(mWidth, mHeight, [&](int x, int y) {
            if (!byPosition) {
                return Color(0.25f, 1.0f, 0.5f, 1.0f);
            }
            const float px = -1.0f + (2.0f * static_cast<float>(x) + 1.0f) / static_cast<float>(mWidth);
            const float py = 1.0f - (2.0f * static_cast<float>(y) + 1.0f) / static_cast<float>(mHeight);
            return Color(std::max(px, 0.0f), std::max(py, 0.0f), 0.5f, 1.0f);
        });
        EXPECT_THAT(Render([&] { Draw(MakeQuad(), instance); }), SamePixels(expected)) << compiled.text;
    }
}

// The same material on the Direct3D 10 device class: HLSL 10.0 stages that glslang compiles, in a
// "technique10" pass without a geometry stage. glslang is the only HLSL compiler here.
TEST_F(StageCompilerGL, WritesHLSL10StagesThatCompile) {
    DiagnosticSetup setup{.className = N("VirtualDeviceDx10")};
    const AutoPtr<AVirtualDevice> device = CreateDiagDevice(setup);
    for (const bool byPosition : {false, true}) {
        SCOPED_TRACE(byPosition ? "interpolated" : "uniform");
        Material material(byPosition);
        const Compiled compiled = CompileFor(*device, material.root);
        ASSERT_TRUE(compiled.compiled) << compiled.text;
        EXPECT_EQ(compiled.errors, "");
        EXPECT_NE(compiled.text.find("technique10 main"), std::string::npos) << compiled.text;
        EXPECT_NE(compiled.text.find("SetGeometryShader( NULL ); "), std::string::npos);
        EXPECT_TRUE(GlslangAccepts(Preprocessed(compiled.text), false)) << compiled.text;
    }
}

} // namespace
} // namespace Vyr::Test
