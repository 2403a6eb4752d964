#include "common/effect_text/preprocessor/Preprocessor.h"
#include "fragments/Builders.h"
#include "support/Glslang.h"
#include "support/PictureTest.h"
#include "support/ScratchFolder.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/fragments/compiler/FragmentCompiler.h"
#include "vyr/fragments/compiler/FragmentInputs.h"
#include "vyr/fragments/compiler/ShaderStageCompiler.h"
#include "vyr/fragments/compiler/SourceGenerator.h"
#include "vyr/objects/ClassFactory.h"

#include <fstream>
#include <sstream>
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
        for (int i = 0; i < member->InputCount(); ++i) {
            FragmentGraph::Disconnect(member->Input(i));
        }
    }
    graph.Clear();
}

/// A uniform colour made opaque by "F3ToF4", or, with `byPosition`, the world position's x and y as red and
/// green, interpolated from the vertex stage.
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
    bool compiled = false;
    std::string text;
    std::string errors;
};

Compiled SinglePass(AVirtualDevice& device, OutParameter* root, const char* name = "material") {
    Compiled result;
    FragmentCompiler compiler(device);
    result.compiled = compiler.CompileShader(EShaderType::Pixel, true, InternA(name), root);
    result.errors = std::string(compiler.Errors(FragmentCompiler::kAllTypes).View());
    result.text = std::string(compiler.FxFullSource().View());
    return result;
}

class FragmentCompilerGL : public PictureTest {};

// The whole road on OpenGL: a vertex and pixel pair that the driver links, drawing the formula from a
// uniform and from a value that the vertex stage computes and hands on, as the stage compiler draws it.
TEST_F(FragmentCompilerGL, DrawsWhatTheGraphComputes) {
    for (const bool byPosition : {false, true}) {
        SCOPED_TRACE(byPosition ? "interpolated" : "uniform");
        Material material(byPosition);
        const Compiled compiled = SinglePass(*mDevice, material.root);
        ASSERT_TRUE(compiled.compiled) << compiled.errors << compiled.text;
        EXPECT_EQ(compiled.errors, "");
        const AutoPtr<EffectInstance> instance = MakeInstance(compiled.text);
        ASSERT_TRUE(instance) << compiled.text;
        if (!byPosition) {
            Set(instance, "f3", vec3<float>(0.25f, 1.0f, 0.5f));
        }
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

// The same graph on the Direct3D device classes: the stages compile in glslang one by one, and the
// technique block names each entry with its target in the form of the language version.
TEST_F(FragmentCompilerGL, WritesDirect3DStagesThatCompile) {
    struct Case {
        const char* deviceClass;
        bool direct3D9;
        const char* technique;
    };
    for (const Case& row : {Case{"VirtualDeviceDx9", true, "technique main"},
                            Case{"VirtualDeviceDx10", false, "technique10 main"},
                            Case{"VirtualDeviceDx11", false, "technique10 main"}}) {
        SCOPED_TRACE(row.deviceClass);
        DiagnosticSetup setup{.className = N(row.deviceClass)};
        const AutoPtr<AVirtualDevice> device = CreateDiagDevice(setup);
        Material material(true);
        FragmentCompiler compiler(*device);
        ASSERT_TRUE(compiler.CompileShader(EShaderType::Pixel, true, InternA("material"), material.root))
            << compiler.Errors(FragmentCompiler::kAllTypes).View();
        const std::string text(compiler.FxFullSource().View());
        const std::string vs(ViewOf(compiler.CompileTarget(EShaderType::Vertex)));
        const std::string ps(ViewOf(compiler.CompileTarget(EShaderType::Pixel)));
        const std::string block =
            row.direct3D9 ? "technique main\r\n{ \r\n    pass P0 \r\n    { \r\n"
                            "        VertexShader = compile " + vs + " material_VS(); \r\n"
                            "        PixelShader = compile " + ps + " material(); \r\n    } \r\n } \r\n"
                          : std::string(row.technique) + "\r\n{ \r\n    pass P0 \r\n    { \r\n"
                            "        SetVertexShader( CompileShader( " + vs + ", material_VS() )); \r\n"
                            "        SetGeometryShader( NULL ); \r\n"
                            "        SetPixelShader( CompileShader( " + ps + ", material() )); \r\n"
                            "    } \r\n } \r\n";
        ASSERT_GE(text.size(), block.size());
        EXPECT_EQ(text.substr(text.size() - block.size()), block) << text;
        EXPECT_TRUE(GlslangAccepts(Preprocessed(text), row.direct3D9)) << text;
    }
}

} // namespace
} // namespace Vyr::Test
