#include "common/effect_text/preprocessor/Preprocessor.h"
#include "fragments/Builders.h"
#include "fragments/compiler/Compilers.h"
#include "fragments/compiler/StagePair.h"
#include "support/Glslang.h"
#include "support/PictureTest.h"
#include "support/ScratchFolder.h"
#include "support/ShaderTextCheck.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/fragments/compiler/FragmentCompiler.h"
#include "vyr/fragments/compiler/FragmentInputs.h"
#include "vyr/fragments/compiler/ShaderStageCompiler.h"
#include "vyr/fragments/compiler/SourceGenerator.h"
#include "vyr/objects/ClassFactory.h"

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace Vyr::Test {
namespace {

using namespace Devices;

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
        EXPECT_THAT(Render([&] { Draw(MakeQuad(), instance); }),
                    SamePixels(MaterialPicture(mWidth, mHeight, byPosition)))
            << compiled.text;
        const std::string block =
            "technique Main\r\n{\r\n    pass P0\r\n    {\r\n"
            "        VertexShader ( in vertexInS , out vertOutS VS_OUT ) = material_VS;\r\n"
            "        PixelShader ( in fragInS PIX_IN , out fragOutS ) = material;\r\n"
            "    }\r\n}\r\n";
        ASSERT_GE(compiled.text.size(), block.size());
        EXPECT_EQ(compiled.text.substr(compiled.text.size() - block.size()), block);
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
        const std::string block = row.direct3D9 ? "technique main\r\n{ \r\n    pass P0 \r\n    { \r\n"
                                                  "        VertexShader = compile " +
                                                      vs +
                                                      " material_VS(); \r\n"
                                                      "        PixelShader = compile " +
                                                      ps + " material(); \r\n    } \r\n } \r\n"
                                                : std::string(row.technique) +
                                                      "\r\n{ \r\n    pass P0 \r\n    { \r\n"
                                                      "        SetVertexShader( CompileShader( " +
                                                      vs +
                                                      ", material_VS() )); \r\n"
                                                      "        SetGeometryShader( NULL ); \r\n"
                                                      "        SetPixelShader( CompileShader( " +
                                                      ps +
                                                      ", material() )); \r\n"
                                                      "    } \r\n } \r\n";
        ASSERT_GE(text.size(), block.size());
        EXPECT_EQ(text.substr(text.size() - block.size()), block) << text;
        EXPECT_TRUE(GlslangAccepts(Preprocessed(text, {}), row.direct3D9)) << text;
    }
}

// A compiler used again starts afresh: what it answers for each graph, its text included, is what a new
// compiler answers, whatever it compiled before, a failure included.
TEST_F(FragmentCompilerGL, CompileEachGraphAfreshOnACompilerUsedAgain) {
    const Material uniform(false), interpolated(true);
    const auto answers = [](FragmentCompiler& compiler, OutParameter* root) {
        const bool compiled = compiler.CompileShader(EShaderType::Pixel, true, InternA("material"), root);
        return std::tuple{compiled, std::string(compiler.Errors(FragmentCompiler::kAllTypes).View()),
                          NamesOf(compiler.Inputs(EShaderType::Pixel)),
                          NamesOf(compiler.Globals(EShaderType::Pixel)),
                          std::string(compiler.FxFullSource().View())};
    };
    FragmentCompiler compiler(*mDevice);
    for (OutParameter* root : {static_cast<OutParameter*>(nullptr), uniform.root, interpolated.root}) {
        FragmentCompiler fresh(*mDevice);
        EXPECT_EQ(answers(compiler, root), answers(fresh, root));
    }
}

// A stage compiled alone is the only one that its technique sets.
TEST_F(FragmentCompilerGL, SetOnlyTheStageCompiledAlone) {
    DiagnosticSetup setup{.className = N("VirtualDeviceDx11")};
    const AutoPtr<AVirtualDevice> device = CreateDiagDevice(setup);
    Material material(true);
    FragmentCompiler compiler(*device);
    ASSERT_TRUE(compiler.CompileShader(EShaderType::Geometry, false, InternA("material"), material.root))
        << compiler.Errors(FragmentCompiler::kAllTypes).View();
    const std::string text(compiler.FxFullSource().View());
    const std::string block =
        "technique10 main\r\n{ \r\n    pass P0 \r\n    { \r\n"
        "        SetGeometryShader( CompileShader( " +
        std::string(ViewOf(compiler.CompileTarget(EShaderType::Geometry))) +
        ", material() )); \r\n    } \r\n } \r\n";
    ASSERT_GE(text.size(), block.size());
    EXPECT_EQ(text.substr(text.size() - block.size()), block) << text;
}

// Lit surfaces of the library, with their lights, textures, normal maps and structures, on the Direct3D 10
// device class: each stage compiles in glslang.
TEST_F(FragmentCompilerGL, WritesLitSurfacesThatCompileAsHLSL) {
    DiagnosticSetup setup{.className = N("VirtualDeviceDx10")};
    const AutoPtr<AVirtualDevice> device = CreateDiagDevice(setup);
    for (const char* name :
         {"blinnDGFNormalTexDistantLight", "blinnDGFTexDistantLight", "cookDistantLight"}) {
        SCOPED_TRACE(name);
        AutoPtr<FragmentGraph> graph = new FragmentGraph;
        AutoPtr<AFragment> surface = Prototype(name);
        ASSERT_TRUE(surface);
        graph->AddFragment(surface);
        graph->SetRoot(surface->Output(0), true, false);
        {
            const Compiled compiled = SinglePass(*device, surface->Output(0), name);
            ASSERT_TRUE(compiled.compiled) << compiled.errors;
            EXPECT_EQ(compiled.errors, "");
            EXPECT_TRUE(GlslangAccepts(Preprocessed(compiled.text, {}), false)) << compiled.text;
        }
        Dismantle(*graph);
    }
}

// A host fragment that reads the instance's number: the vertex stage takes it as a system value beside the
// vertex record, and hands it on; every stage compiles.
TEST_F(FragmentCompilerGL, HandOnTheInstanceNumberThatTheVertexStageReads) {
    DiagnosticSetup setup{.className = N("VirtualDeviceDx11")};
    const AutoPtr<AVirtualDevice> device = CreateDiagDevice(setup);
    AutoPtr<FragmentGraph> graph = new FragmentGraph;
    AutoPtr<ShadeFragment> shade = MakeShade(
        "instanced", {{"iid", EType::Float, L"SV_InstanceID", true}, {"Pw", EType::Float3, nullptr, true}},
        {"color", EType::Float4}, "float4 instanced(float i, float3 p) { return float4(p, i); }",
        "vec4 instanced(float i, vec3 p) { return vec4(p, i); }");
    AutoPtr<AFragment> position = Prototype("Pw");
    graph->AddFragment(shade);
    graph->AddFragment(position);
    FragmentGraph::Connect(position->Output(0), shade->Input(1));
    graph->SetRoot(shade->Output(0), true, false);
    {
        FragmentCompiler compiler(*device);
        ASSERT_TRUE(compiler.CompileShader(EShaderType::Pixel, true, InternA("numbered"), shade->Output(0)))
            << compiler.Errors(FragmentCompiler::kAllTypes).View();
        const std::string text(compiler.FxFullSource().View());
        EXPECT_NE(text.find("numbered_VS( vertexInS inputs, float  iid : SV_InstanceID )"), std::string::npos)
            << text;
        EXPECT_TRUE(GlslangAccepts(Preprocessed(text, {}), false)) << text;
    }
    Dismantle(*graph);
}

// A surface whose light input nothing feeds is asked for its vertex format with a light that gives nothing
// in its place, which is taken out again afterwards.
TEST_F(FragmentCompilerGL, AskAnUnlitSurfaceForItsVertexFormat) {
    AutoPtr<FragmentGraph> graph = new FragmentGraph;
    AutoPtr<AFragment> surface = Prototype("ashikhminIso");
    ASSERT_TRUE(surface);
    graph->AddFragment(surface);
    graph->SetRoot(surface->Output(0), true, false);
    InParameter* light = graph->Input(N("light0"));
    ASSERT_TRUE(light);
    ASSERT_EQ(light->Connection(), nullptr);
    FragmentCompiler compiler(*mDevice);
    const AVertexFormat* format = compiler.GetRequiredVertexFormat(surface->Output(0), EShaderType::Pixel);
    ASSERT_TRUE(format) << compiler.Errors(FragmentCompiler::kAllTypes).View();
    std::vector<EVertexFieldUsage> usages;
    for (const VertexField& field : format->Fields()) {
        usages.push_back(field.FieldUsage());
    }
    EXPECT_THAT(usages, testing::ElementsAre(EVertexFieldUsage::Position, EVertexFieldUsage::Normal));
    EXPECT_EQ(light->Connection(), nullptr);
    Dismantle(*graph);
}

/// A pixel-stage fragment of float4 result that reads `count` varying floats of semantics that no stage
/// input table knows, each of which needs a named channel from the vertex stage.
AutoPtr<ShadeFragment> ChannelReader(int count, EFragmentType type = EFragmentType::Plumbing) {
    AutoPtr<ShadeFragment> reader = new ShadeFragment;
    reader->Name(N("reader"));
    reader->FragmentType(type);
    std::string hlsl = "float4 reader(";
    for (int i = 0; i < count; ++i) {
        InParameter* input = AddInput(*reader, "c" + std::to_string(i), EType::Float);
        input->Semantic(N("channel" + std::to_string(i)));
        input->IsVaryingInput(true);
        hlsl += (i > 0 ? ", float c" : "float c") + std::to_string(i);
    }
    hlsl += ") { return float4(0.0, 0.0, 0.0, 1.0); }";
    AddOutput(*reader, "color", EType::Float4);
    auto* source = new SourceImplementation(N("VyrRenderer"), N("HLSL"), 9.0f, 1.0f);
    source->FunctionName("reader");
    source->Source(InternA(hlsl), 0);
    if (type == EFragmentType::Interpolant) {
        source->AlternateSource(InternA("float4 ireader() { return float4(0.0, 0.0, 0.0, 1.0); }"), 0);
    }
    reader->AddImplementation(source);
    return reader;
}

// A semantic that numbers a texture set, in any of its spellings, asks the vertex record for that set.
TEST_F(FragmentCompilerGL, TakeTheTextureSetThatASemanticNumbers) {
    const std::pair<const char*, int> cases[] = {{"u12", 12}, {"UV7", 7}, {"texcoord15", 15}, {"U3", 3}};
    for (const auto& [semantic, set] : cases) {
        AutoPtr<FragmentGraph> graph = new FragmentGraph;
        AutoPtr<ShadeFragment> reader = ChannelReader(1);
        reader->Input(0)->Semantic(N(semantic));
        graph->AddFragment(reader);
        graph->SetRoot(reader->Output(0), true, false);
        FragmentCompiler compiler(*mDevice);
        const AVertexFormat* format = compiler.GetRequiredVertexFormat(reader->Output(0), EShaderType::Pixel);
        ASSERT_TRUE(format) << compiler.Errors(FragmentCompiler::kAllTypes).View();
        std::vector<EVertexFieldUsage> usages;
        for (const VertexField& field : format->Fields()) {
            usages.push_back(field.FieldUsage());
        }
        EXPECT_THAT(usages, testing::Contains(TexCoordUsage(set))) << semantic;
        Dismantle(*graph);
    }
}

/// Lets the files of the process grow to `bytes` only, while it lives; a write beyond fails.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &mSaved);
        mHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, mSaved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &mSaved);
        std::signal(SIGXFSZ, mHandler);
    }

private:
    rlimit mSaved{};
    void (*mHandler)(int) = nullptr;
};

struct FailureCase {
    const char* name;
    std::function<OutParameter*(FragmentGraph&)> build;
    EShaderType stage;
    const char* message;
};

// Every way a compilation fails leaves a line in the errors of the stage that failed, so that the caller,
// who reads only the errors, never takes a failure for a success, and `ToEffect` makes nothing of it.
TEST_F(FragmentCompilerGL, EveryFailureLeavesAnErrorLine) {
    AutoPtr<AParameter> hostRow =
        new AParameter(N("noSuchFragment"), N("noSuchSemantic"), EType::Float, false);
    FragmentInputs::AddDefaultInput(hostRow, EShaderType::Pixel);
    const FailureCase cases[] = {
        {"an unconnected selector choice",
         [](FragmentGraph& graph) {
             AutoPtr<AFragment> selector = Prototype("float3Selector4");
             AutoPtr<AFragment> opaque = Prototype("F3ToF4");
             graph.AddFragment(selector);
             graph.AddFragment(opaque);
             selector->Input(0)->AsInt(2);
             FragmentGraph::Connect(selector->Output(0), opaque->Input(0));
             return opaque->Output(0);
         },
         EShaderType::Pixel, "selector"},
        {"a missing prototype",
         [](FragmentGraph& graph) {
             AutoPtr<ShadeFragment> reader = ChannelReader(0);
             AddInput(*reader, "noSuchFragment", EType::Float);
             graph.AddFragment(reader);
             return reader->Output(0);
         },
         EShaderType::Pixel, "noSuchFragment"},
        {"a seventeenth named channel",
         [](FragmentGraph& graph) {
             AutoPtr<ShadeFragment> reader = ChannelReader(17);
             graph.AddFragment(reader);
             return reader->Output(0);
         },
         EShaderType::Pixel, "named channels"},
        {"no vertex format",
         [](FragmentGraph& graph) {
             // The interpolant's vertex-stage form reads 33 vertex values, one more than a format holds.
             AutoPtr<ShadeFragment> reader = ChannelReader(33, EFragmentType::Interpolant);
             AutoPtr<AFragment> opaque = Prototype("multiplyFloat4");
             graph.AddFragment(reader);
             graph.AddFragment(opaque);
             FragmentGraph::Connect(reader->Output(0), opaque->Input(0));
             FragmentGraph::Connect(reader->Output(0), opaque->Input(1));
             return opaque->Output(0);
         },
         EShaderType::Vertex, "vertex format"},
        {"a geometry root of structure type",
         [](FragmentGraph& graph) {
             AutoPtr<ShadeFragment> reader = ChannelReader(0);
             InParameter* stage = AddInput(*reader, "GPUStage", EType::Undefined);
             stage->Semantic(N("GPUStage"));
             // A geometry fragment whose result is one record of the structure it hands on.
             AutoPtr<ShadeFragment> geometry = new ShadeFragment;
             geometry->Name(N("recordGeometry"));
             geometry->FragmentType(EFragmentType::GeometryShader);
             auto* record = new OutParameter(geometry, N("record"), EType::Struct);
             record->StructName("geometryInS");
             geometry->Outputs().Add(record);
             AddOutput(*geometry, "GPUStage", EType::Undefined)->Semantic(N("geometryShader"));
             graph.AddFragment(reader);
             graph.AddFragment(geometry);
             FragmentGraph::Connect(geometry->Output(N("GPUStage")), stage);
             return reader->Output(0);
         },
         EShaderType::Geometry, "no output stream"},
        {"a hull root without a domain root",
         [](FragmentGraph& graph) {
             AutoPtr<ShadeFragment> reader = ChannelReader(0);
             InParameter* stage = AddInput(*reader, "GPUStage", EType::Undefined);
             stage->Semantic(N("GPUStage"));
             AutoPtr<AFragment> hull = Prototype("PNHullShader");
             graph.AddFragment(reader);
             graph.AddFragment(hull);
             FragmentGraph::Connect(hull->Output(N("GPUStage")), stage);
             return reader->Output(0);
         },
         EShaderType::Hull, "domain"},
        {"a domain root without a hull root",
         [](FragmentGraph& graph) {
             AutoPtr<ShadeFragment> reader = ChannelReader(0);
             InParameter* stage = AddInput(*reader, "GPUStage", EType::Undefined);
             stage->Semantic(N("GPUStage"));
             AutoPtr<AFragment> domain = Prototype("PNDomainShader");
             graph.AddFragment(reader);
             graph.AddFragment(domain);
             FragmentGraph::Connect(domain->Output(N("GPUStage")), stage);
             return reader->Output(0);
         },
         EShaderType::Domain, "hull"},
    };
    for (const FailureCase& row : cases) {
        SCOPED_TRACE(row.name);
        AutoPtr<FragmentGraph> graph = new FragmentGraph;
        OutParameter* root = row.build(*graph);
        graph->SetRoot(root, true, false);
        {
            FragmentCompiler compiler(*mDevice);
            EXPECT_FALSE(compiler.CompileShader(EShaderType::Pixel, true, InternA("failing"), root));
            const std::string stageErrors(compiler.Errors(row.stage).View());
            EXPECT_NE(stageErrors.find(row.message), std::string::npos)
                << stageErrors << compiler.Errors(FragmentCompiler::kAllTypes).View();
            EXPECT_EQ(stageErrors.substr(stageErrors.size() - 2), "\r\n");
            EXPECT_NE(std::string(compiler.Errors(FragmentCompiler::kAllTypes).View()).find(stageErrors),
                      std::string::npos);
            EXPECT_EQ(compiler.ToEffect(nullptr, 0), nullptr);
        }
        Dismantle(*graph);
    }
    FragmentInputs::RemoveDefaultInput(hostRow, EShaderType::Pixel);
    Messages();
}

// A stage takes as many textures as the device allows it; one more fails the compile with "too many
// textures".
TEST_F(FragmentCompilerGL, TakeTexturesUpToTheDevicesLimit) {
    const int limit = mDevice->Caps()->MaxTextures(EShaderType::Pixel);
    ASSERT_GT(limit, 1);
    for (const int count : {limit, limit + 1}) {
        SCOPED_TRACE(count);
        AutoPtr<FragmentGraph> graph = new FragmentGraph;
        AutoPtr<ShadeFragment> reader = new ShadeFragment;
        reader->Name(N("reader"));
        reader->FragmentType(EFragmentType::Plumbing);
        for (int k = 0; k < count; ++k) {
            AddInput(*reader, "map" + std::to_string(k), EType::Texture2);
        }
        AddOutput(*reader, "out", EType::Float4);
        graph->AddFragment(reader);
        graph->SetRoot(reader->Output(0), true, false);
        {
            FragmentCompiler compiler(*mDevice);
            EXPECT_EQ(
                compiler.CompileShader(EShaderType::Pixel, true, InternA("textures"), reader->Output(0)),
                count == limit);
            const std::string errors(compiler.Errors(EShaderType::Pixel).View());
            EXPECT_EQ(errors.find("too many textures") != std::string::npos, count > limit) << errors;
        }
        Messages();
        Dismantle(*graph);
    }
}

// The accessors answer per stage, join the errors in pipeline order for all types, and fall back to one
// empty object with a report for a type that has no stage.
TEST_F(FragmentCompilerGL, AnswerPerShaderType) {
    DiagnosticSetup setup{.className = N("VirtualDeviceDx11")};
    const AutoPtr<AVirtualDevice> direct3D = CreateDiagDevice(setup);
    {
        FragmentCompiler compiler(*direct3D);
        EXPECT_EQ(compiler.Generator().Language(), N("HLSL"));
        EXPECT_EQ(compiler.Generator().LanguageVersion(), 10.0f);
        EXPECT_EQ(compiler.CompileTarget(EShaderType::HullConstant), nullptr);
        const KString vs = direct3D->Caps()->ShaderProfile(N("HLSL"), 10.0f, EShaderType::Vertex);
        EXPECT_EQ(compiler.CompileTarget(EShaderType::Vertex), InternA(ToUtf8(vs.View())));
    }
    FragmentCompiler compiler(*mDevice);
    EXPECT_EQ(compiler.Generator().Language(), N("GLSL"));
    EXPECT_EQ(compiler.Generator().LanguageVersion(), 3.0f);
    compiler.AddError(EShaderType::Pixel, "pixel\r\n");
    compiler.AddError(EShaderType::Vertex, "vertex\r\n");
    EXPECT_EQ(compiler.Errors(FragmentCompiler::kAllTypes).View(), "vertex\r\npixel\r\n");
    // Each reading joins them afresh.
    compiler.AddError(EShaderType::Geometry, "geometry\r\n");
    EXPECT_EQ(compiler.Errors(FragmentCompiler::kAllTypes).View(), "vertex\r\ngeometry\r\npixel\r\n");
    EXPECT_EQ(compiler.Errors(FragmentCompiler::kAllTypes).View(), "vertex\r\ngeometry\r\npixel\r\n");
    compiler.ClearErrors(FragmentCompiler::kAllTypes);
    EXPECT_EQ(compiler.Errors(FragmentCompiler::kAllTypes).Length(), 0);
    EXPECT_EQ(compiler.ShaderName(FragmentCompiler::kAllTypes), nullptr);
    // Each type has texts, lists and settings of its own; the whole pipeline's text is another.
    compiler.AddError(EShaderType::Vertex, "vertex\r\n");
    compiler.AddError(EShaderType::Pixel, "pixel\r\n");
    compiler.ClearErrors(EShaderType::Vertex);
    EXPECT_EQ(compiler.Errors(FragmentCompiler::kAllTypes).View(), "pixel\r\n");
    compiler.FullSource(EShaderType::Vertex) += "vertex";
    compiler.FullSource(FragmentCompiler::kAllTypes) += "all";
    EXPECT_EQ(compiler.FullSource(EShaderType::Pixel).Length(), 0);
    compiler.ClearFullSource(EShaderType::Vertex);
    EXPECT_EQ(compiler.FullSource(FragmentCompiler::kAllTypes).Length(), 0);
    EXPECT_EQ(compiler.FullSource(EShaderType::Vertex).View(), "vertex");
    compiler.Subroutines(EShaderType::Hull).Add(InternA("s"));
    compiler.Declarations(EShaderType::Domain).Add(InternA("d"));
    EXPECT_EQ(compiler.Subroutines(EShaderType::Hull).Count(), 1);
    EXPECT_EQ(compiler.Subroutines(EShaderType::Domain).Count(), 0);
    EXPECT_EQ(compiler.Declarations(EShaderType::Domain).Count(), 1);
    EXPECT_EQ(compiler.Declarations(EShaderType::Hull).Count(), 0);
    compiler.Constants(EShaderType::Geometry).Add(new AParameter(N("c"), EType::Float));
    compiler.Globals(EShaderType::HullConstant).Add(new AParameter(N("g"), EType::Float));
    EXPECT_EQ(compiler.Constants(EShaderType::Geometry).Count(), 1);
    EXPECT_EQ(compiler.Constants(EShaderType::HullConstant).Count(), 0);
    EXPECT_EQ(compiler.Globals(EShaderType::HullConstant).Count(), 1);
    EXPECT_EQ(compiler.Globals(EShaderType::Geometry).Count(), 0);
    const AutoPtr<OutParameter> root = new OutParameter(nullptr, N("root"), EType::Float4);
    compiler.ShaderRoot(EShaderType::Geometry, root);
    compiler.ShaderRoot(EShaderType::Compute, root);
    EXPECT_EQ(compiler.ShaderRoot(EShaderType::Geometry), root.Get());
    EXPECT_EQ(compiler.ShaderRoot(EShaderType::Pixel), nullptr);
    compiler.ShaderRoot(EShaderType::Geometry, nullptr);
    compiler.CompileTarget(EShaderType::Domain, InternA("ds_5_0"));
    EXPECT_EQ(compiler.CompileTarget(EShaderType::Domain), InternA("ds_5_0"));
    EXPECT_TRUE(Messages().empty());
    AParameterSet* fallback = &compiler.Inputs(EShaderType::Compute);
    EXPECT_EQ(&compiler.Inputs(FragmentCompiler::kAllTypes), fallback);
    EXPECT_EQ(&compiler.Inputs(EShaderType::Unknown), fallback);
    EXPECT_EQ(&compiler.Constants(EShaderType::Unknown), fallback);
    EXPECT_EQ(&compiler.Globals(EShaderType::Unknown), fallback);
    EXPECT_EQ(&compiler.Subroutines(EShaderType::Unknown), &compiler.Declarations(EShaderType::Compute));
    EXPECT_EQ(compiler.FullSource(EShaderType::Unknown).Length(), 0);
    compiler.ClearErrors(EShaderType::Compute);
    compiler.AddError(EShaderType::Unknown, "lost");
    EXPECT_EQ(Messages(), std::vector<std::string>(10, "bad shader type"));
    EXPECT_FALSE(compiler.LanguageSupportsClipping(N("HLSL"), 9.5f));
    EXPECT_TRUE(compiler.LanguageSupportsClipping(N("HLSL"), 10.0f));
    EXPECT_TRUE(compiler.LanguageSupportsClipping(N("GLSL"), 1.0f));
    EXPECT_FALSE(compiler.LanguageSupportsClipping(N("Cg"), 10.0f));
    EXPECT_FALSE(compiler.CompileShader(EShaderType::HullConstant, false, InternA("m"), nullptr));
    EXPECT_FALSE(compiler.CompileShader(FragmentCompiler::kAllTypes, false, InternA("m"), nullptr));
}

// A name taken from the shader cannot leave the folder, and a write that fails is no success; a caller's own
// file name is used as it stands.
TEST_F(FragmentCompilerGL, WriteTheTextIntoTheFolderOnly) {
    const ScratchFolder scratch;
    std::filesystem::create_directory(scratch.Root() + "/out");
    const KString folder = ToWide(scratch.Root() + "/out/");
    Material material(false);
    // A name too long for a file is shortened, and keeps its ending.
    for (const auto& [name, file] : std::vector<std::pair<std::string, std::string>>{
             {"material", "materialGLSL"},
             {"../escape/x", ".._escape_xGLSL"},
             {"a\nb", "a_bGLSL"},
             {std::string(300, 'm'), std::string(251, 'm') + "GLSL"}}) {
        SCOPED_TRACE(name);
        FragmentCompiler compiler(*mDevice);
        ASSERT_TRUE(compiler.CompileShader(EShaderType::Pixel, true, InternA(name), material.root));
        ASSERT_TRUE(compiler.ToFile(&folder, nullptr));
        EXPECT_EQ(scratch.Read("out/" + file), std::string(compiler.FxFullSource().View()));
    }
    EXPECT_FALSE(std::filesystem::exists(scratch.Root() + "/escape"));

    FragmentCompiler compiler(*mDevice);
    ASSERT_TRUE(compiler.CompileShader(EShaderType::Pixel, true, InternA("material"), material.root));
    const KString own(L"own.txt");
    ASSERT_TRUE(compiler.ToFile(&folder, &own));
    EXPECT_EQ(scratch.Read("out/own.txt"), std::string(compiler.FxFullSource().View()));
    const KString missing = ToWide(scratch.Root() + "/none/");
    EXPECT_FALSE(compiler.ToFile(&missing, nullptr));
    {
        // The file system takes only the first bytes of the text.
        const FileSizeLimit limit(16);
        EXPECT_FALSE(compiler.ToFile(&folder, nullptr));
    }
    EXPECT_EQ(scratch.Read("out/materialGLSL").size(), 16u);
    const KString empty;
    EXPECT_FALSE(compiler.ToFile(nullptr, &empty));
    Messages();
}

// A text that the device cannot make leaves no effect, and lands in the error folder under a name made safe
// from the shader's; a text with errors is not even offered to the device.
TEST_F(FragmentCompilerGL, DumpWhatTheDeviceCannotMake) {
    const ScratchFolder scratch;
    const KString folder = ToWide(scratch.Root() + "/");
    FragmentCompiler::ErrorOutputDirectory(folder);
    ASSERT_EQ(FragmentCompiler::ErrorOutputDirectory().View(), folder.View());
    FragmentCompiler::ErrorOutputDirectory(KString(ToWide(scratch.Root() + "/none/")));
    EXPECT_EQ(FragmentCompiler::ErrorOutputDirectory().View(), folder.View());

    AutoPtr<FragmentGraph> graph = new FragmentGraph;
    AutoPtr<ShadeFragment> broken =
        MakeShade("broken", {}, {"color", EType::Float4}, "float4 broken() { return undeclared; }",
                  "vec4 broken() { return undeclared; }");
    graph->AddFragment(broken);
    graph->SetRoot(broken->Output(0), true, false);
    // A name too long for a file is shortened, and keeps its extension.
    for (const auto& [name, file] : std::vector<std::pair<std::string, std::string>>{
             {"../broken", ".._broken.vyrfx"}, {std::string(300, 'b'), std::string(249, 'b') + ".vyrfx"}}) {
        FragmentCompiler compiler(*mDevice);
        ASSERT_TRUE(compiler.CompileShader(EShaderType::Pixel, true, InternA(name), broken->Output(0)));
        EXPECT_EQ(compiler.ToEffect(nullptr, 0), nullptr);
        EXPECT_EQ(scratch.Read(file), std::string(compiler.FxFullSource().View()));
        Messages();
        std::filesystem::remove(scratch.Root() + "/" + file);
        compiler.AddError(EShaderType::Geometry, "failed\r\n");
        EXPECT_EQ(compiler.ToEffect(nullptr, 0), nullptr);
        EXPECT_FALSE(std::filesystem::exists(scratch.Root() + "/" + file));
    }
    FragmentCompiler::ErrorOutputDirectory(KString());
    EXPECT_TRUE(FragmentCompiler::ErrorOutputDirectory().IsEmpty());
    Dismantle(*graph);
    EXPECT_TRUE(Messages().empty());
}

// A GLSL patch-constant function has no entry of its own, which the hull stage calls: its text writes no
// body and leaves its block balanced.
TEST_F(FragmentCompilerGL, WriteNoEntryForAGLSLPatchConstantFunction) {
    AutoPtr<ShadeFragment> constants = MakeShade("constants", {}, {"factors", EType::Float4},
                                                 "float4 constants() { return float4(1.0, 1.0, 1.0, 1.0); }",
                                                 "vec4 constants() { return vec4(1.0); }");
    FragmentCompiler compiler(*mDevice);
    SShaderDesc stage(EShaderType::HullConstant);
    stage.name = InternA("material_ConstantHS");
    stage.SetRoot(constants->Output(0));
    stage.bodySource += "    body(); \r\n";
    compiler.emitFullSource(stage, false);
    const std::string text(stage.fullSource.View());
    EXPECT_EQ(text.find("body()"), std::string::npos) << text;
    EXPECT_EQ(text.find("ShaderBody"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '{'), std::count(text.begin(), text.end(), '}')) << text;
    EXPECT_NE(text.find("GLSLShader material_ConstantHS"), std::string::npos) << text;
}

// A graph that names a PN hull and domain stage through its "GPUStage" inputs gets both stages between the
// vertex and the pixel stage, with the hull's attributes and the technique of tessellation. The hull hands
// on the control point that the domain reads: the hull fragment's record and the world position of the
// vertex of its own control point, which the domain interpolates. Every stage compiles.
TEST_F(FragmentCompilerGL, NameTheTessellationStagesInTheGraph) {
    DiagnosticSetup setup{.className = N("VirtualDeviceDx11")};
    const AutoPtr<AVirtualDevice> device = CreateDiagDevice(setup);
    AutoPtr<FragmentGraph> graph = new FragmentGraph;
    AutoPtr<ShadeFragment> shade =
        MakeShade("staged", {{"Pw", EType::Float3}, {"GPUStage", EType::Undefined, L"GPUStage"}},
                  {"color", EType::Float4}, "float4 staged(float3 p) { return float4(p, 1.0); }",
                  "vec4 staged(vec3 p) { return vec4(p, 1.0); }");
    AutoPtr<AFragment> position = Prototype("Pw");
    AutoPtr<AFragment> hull = Prototype("PNHullShader");
    AutoPtr<AFragment> domain = Prototype("PNDomainShader");
    for (AFragment* member :
         {static_cast<AFragment*>(shade.Get()), position.Get(), hull.Get(), domain.Get()}) {
        graph->AddFragment(member);
    }
    FragmentGraph::Connect(position->Output(0), shade->Input(0));
    FragmentGraph::Connect(domain->Output(N("GPUStage")), shade->Input(1));
    FragmentGraph::Connect(hull->Output(N("GPUStage")), domain->Input(N("GPUStage")));
    graph->SetRoot(shade->Output(0), true, false);
    {
        FragmentCompiler compiler(*device);
        ASSERT_TRUE(compiler.CompileShader(EShaderType::Pixel, true, InternA("pn"), shade->Output(0)))
            << compiler.Errors(FragmentCompiler::kAllTypes).View();
        EXPECT_EQ(compiler.ShaderRoot(EShaderType::HullConstant), nullptr);
        const std::string text(compiler.FxFullSource().View());
        const auto target = [&](EShaderType type) {
            return std::string(ViewOf(compiler.CompileTarget(type)));
        };
        const std::string block =
            "technique11 main\r\n{ \r\n    pass P0 \r\n    { \r\n"
            "        SetVertexShader( CompileShader( " +
            target(EShaderType::Vertex) +
            ", pn_VS() )); \r\n"
            "        SetHullShader( CompileShader( " +
            target(EShaderType::Hull) +
            ", pn_HS() )); \r\n"
            "        SetDomainShader( CompileShader( " +
            target(EShaderType::Domain) +
            ", pn_DS() )); \r\n"
            "        SetGeometryShader( NULL ); \r\n"
            "        SetPixelShader( CompileShader( " +
            target(EShaderType::Pixel) +
            ", pn() )); \r\n"
            "    } \r\n } \r\n";
        ASSERT_GE(text.size(), block.size());
        EXPECT_EQ(text.substr(text.size() - block.size()), block) << text;
        for (const char* line :
             {"[domain(\"tri\")]\r\n[partitioning(\"integer\")]\r\n[maxtessfactor(64.0)]\r\n"
              "[outputtopology(\"triangle_cw\")]\r\n[outputcontrolpoints( 3 )]\r\n"
              "[patchconstantfunc( \"PNHullShaderConstants\" )]\r\n",
              " hullOutS pn_HS( InputPatch<vertOutS, 3> inputs, ", ".Pw = ( inputs[patchID].Pw ); \r\n",
              ".position0 = s_PNHullStruct",
              "hullOutS patch[3] = { sourcePatch[0], sourcePatch[1], sourcePatch[2] };\r\n",
              " = Pb( patch, bary ); "}) {
            EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
        }
        EXPECT_TRUE(GlslangAccepts(Preprocessed(text, {}), false)) << text;
    }
    // A host's domain name for the position hands it on under that name; the stand-in that the domain stage
    // was compiled with is gone from its inputs afterwards.
    FragmentInputs::AddDomainInputNameMap(N("Pw"), N("PwB"));
    {
        FragmentCompiler compiler(*device);
        ASSERT_TRUE(compiler.CompileShader(EShaderType::Pixel, true, InternA("pn"), shade->Output(0)))
            << compiler.Errors(FragmentCompiler::kAllTypes).View();
        const std::string text(compiler.FxFullSource().View());
        EXPECT_NE(text.find("struct domainOutS \r\n{ \r\n    float3 PwB : TEXCOORD0; \r\n"),
                  std::string::npos)
            << text;
        const AParameterSet& inputs = compiler.Inputs(EShaderType::Domain);
        EXPECT_EQ(inputs.IndexOfName(N("PwB")), -1);
        EXPECT_EQ(inputs.IndexOfName(N("Pw")), -1);
        EXPECT_GE(inputs.IndexOfName(N("bary")), 0);
    }
    FragmentInputs::ClearDomainInputNameMap();
    Dismantle(*graph);
}

// The view vector that the pixel stage reads is computed by the domain stage from the position interpolated
// over the patch, not from the position of the model.
TEST_F(FragmentCompilerGL, ComputeTheViewFromThePositionOverThePatch) {
    DiagnosticSetup setup{.className = N("VirtualDeviceDx11")};
    const AutoPtr<AVirtualDevice> device = CreateDiagDevice(setup);
    AutoPtr<FragmentGraph> graph = new FragmentGraph;
    AutoPtr<ShadeFragment> shade = MakeShade(
        "viewed", {{"Vw", EType::Float3, nullptr, true}, {"GPUStage", EType::Undefined, L"GPUStage"}},
        {"color", EType::Float4}, "float4 viewed(float3 v) { return float4(v, 1.0); }",
        "vec4 viewed(vec3 v) { return vec4(v, 1.0); }");
    AutoPtr<AFragment> hull = Prototype("PNHullShader");
    AutoPtr<AFragment> domain = Prototype("PNDomainShader");
    for (AFragment* member : {static_cast<AFragment*>(shade.Get()), hull.Get(), domain.Get()}) {
        graph->AddFragment(member);
    }
    FragmentGraph::Connect(domain->Output(N("GPUStage")), shade->Input(1));
    FragmentGraph::Connect(hull->Output(N("GPUStage")), domain->Input(N("GPUStage")));
    graph->SetRoot(shade->Output(0), true, false);
    {
        FragmentCompiler compiler(*device);
        ASSERT_TRUE(compiler.CompileShader(EShaderType::Pixel, true, InternA("pn"), shade->Output(0)))
            << compiler.Errors(FragmentCompiler::kAllTypes).View();
        const std::string text(compiler.FxFullSource().View());
        EXPECT_NE(text.find(".Vb = Vb( v_Pb"), std::string::npos) << text;
        EXPECT_EQ(text.find("VbPm"), std::string::npos) << text;
        EXPECT_TRUE(GlslangAccepts(Preprocessed(text, {}), false)) << text;
    }
    Dismantle(*graph);
}

// A fragment that the graph names as its hull-constant stage adds the patch-constant function of that name,
// returning the fragment's value: its record carries the tessellation factors under their system
// semantics, three edges and one inside for a root of up to three values (a triangle), four and two for a
// root of four (a quad).
TEST_F(FragmentCompilerGL, NameTheHullConstantStageInTheGraph) {
    DiagnosticSetup setup{.className = N("VirtualDeviceDx11")};
    const AutoPtr<AVirtualDevice> device = CreateDiagDevice(setup);
    for (const auto& [arraySize, factors] :
         {std::pair{0,
                    "    float Edges[3] : SV_TessFactor; \r\n    float Inside : SV_InsideTessFactor; \r\n"},
          std::pair{3,
                    "    float Edges[3] : SV_TessFactor; \r\n    float Inside : SV_InsideTessFactor; \r\n"},
          std::pair{
              4,
              "    float Edges[4] : SV_TessFactor; \r\n    float Inside[2] : SV_InsideTessFactor; \r\n"}}) {
        SCOPED_TRACE(arraySize);
        AutoPtr<FragmentGraph> graph = new FragmentGraph;
        AutoPtr<ShadeFragment> shade =
            MakeShade("staged", {{"Pw", EType::Float3}, {"GPUStage", EType::Undefined, L"GPUStage"}},
                      {"color", EType::Float4}, "float4 staged(float3 p) { return float4(p, 1.0); }",
                      "vec4 staged(vec3 p) { return vec4(p, 1.0); }");
        AutoPtr<ShadeFragment> constants =
            MakeShade("factors", {{"GPUStage", EType::Undefined, L"GPUStage"}}, {"level", EType::Float},
                      "float factors() { return 2.0; }", "float factors() { return 2.0; }");
        constants->Outputs().Clear();
        constants->Outputs().Add(new OutParameter(constants, N("level"), EType::Float, arraySize));
        OutParameter* stage = AddOutput(*constants, "GPUStage", EType::Undefined);
        stage->Semantic(N("hullConstantShader"));
        AutoPtr<AFragment> position = Prototype("Pw");
        AutoPtr<AFragment> hull = Prototype("PNHullShader");
        AutoPtr<AFragment> domain = Prototype("PNDomainShader");
        for (AFragment* member :
             {static_cast<AFragment*>(shade.Get()), static_cast<AFragment*>(constants.Get()), position.Get(),
              hull.Get(), domain.Get()}) {
            graph->AddFragment(member);
        }
        FragmentGraph::Connect(position->Output(0), shade->Input(0));
        FragmentGraph::Connect(domain->Output(N("GPUStage")), shade->Input(1));
        FragmentGraph::Connect(stage, domain->Input(N("GPUStage")));
        FragmentGraph::Connect(hull->Output(N("GPUStage")), constants->Input(0));
        graph->SetRoot(shade->Output(0), true, false);
        FragmentCompiler compiler(*device);
        ASSERT_TRUE(compiler.CompileShader(EShaderType::Pixel, true, InternA("pn"), shade->Output(0)))
            << compiler.Errors(FragmentCompiler::kAllTypes).View();
        EXPECT_EQ(compiler.ShaderRoot(EShaderType::HullConstant), constants->Output(0));
        EXPECT_EQ(ViewOf(compiler.ShaderName(EShaderType::HullConstant)), "pn_ConstantHS");
        EXPECT_EQ(compiler.Inputs(EShaderType::HullConstant).Count(), 0);
        const std::string stageText(compiler.FullSource(EShaderType::HullConstant).View());
        for (const std::string& line :
             {"struct hullConstantsOutS \r\n{ \r\n" + std::string(factors) + "}; ",
              std::string("float factors() { return 2.0; }"), std::string(" pn_ConstantHS(  ) \r\n { \r\n"),
              std::string(" = factors(  ); \r\n\r\n    return v_level")}) {
            EXPECT_NE(stageText.find(line), std::string::npos) << line << "\n" << stageText;
        }
        const std::string text(compiler.FxFullSource().View());
        EXPECT_NE(text.find(stageText), std::string::npos) << text;
        Dismantle(*graph);
    }
}

// A fragment that the graph names as its position stage stands for the default position: the quad drawn
// through it covers the half of the picture that its clip position gives.
TEST_F(FragmentCompilerGL, PlaceThePositionByTheGraphsOwnFragment) {
    AutoPtr<FragmentGraph> graph = new FragmentGraph;
    AutoPtr<ShadeFragment> shade =
        MakeShade("shade", {{"GPUStage", EType::Undefined, L"GPUStage"}}, {"color", EType::Float4},
                  "float4 shade() { return float4(0.25, 0.5, 1.0, 1.0); }",
                  "vec4 shade() { return vec4(0.25, 0.5, 1.0, 1.0); }");
    AutoPtr<ShadeFragment> halved =
        MakeShade("halved", {{"Pm", EType::Float3}}, {"Pc", EType::Float4, L"SV_Position"},
                  "float4 halved(float3 p) { return float4(0.5 * p.xy, p.z, 1.0); }",
                  "vec4 halved(vec3 p) { return vec4(0.5 * p.xy, p.z, 1.0); }");
    halved->Output(0)->IsVaryingInput(true);
    AddOutput(*halved, "GPUStage", EType::Undefined)->Semantic(N("positionShader"));
    graph->AddFragment(shade);
    graph->AddFragment(halved);
    FragmentGraph::Connect(halved->Output(N("GPUStage")), shade->Input(N("GPUStage")));
    graph->SetRoot(shade->Output(0), true, false);
    {
        const Compiled compiled = SinglePass(*mDevice, shade->Output(0), "placed");
        ASSERT_TRUE(compiled.compiled) << compiled.errors;
        EXPECT_EQ(compiled.text.find("PcPriority"), std::string::npos) << compiled.text;
        const AutoPtr<EffectInstance> instance = MakeInstance(compiled.text);
        ASSERT_TRUE(instance) << compiled.text;
        const Image expected(mWidth, mHeight, [&](int x, int y) {
            const float px = -1.0f + (2.0f * static_cast<float>(x) + 1.0f) / static_cast<float>(mWidth);
            const float py = 1.0f - (2.0f * static_cast<float>(y) + 1.0f) / static_cast<float>(mHeight);
            return std::abs(px) < 0.5f && std::abs(py) < 0.5f ? Color(0.25f, 0.5f, 1.0f, 1.0f) : mBackground;
        });
        EXPECT_THAT(Render([&] { Draw(MakeQuad(), instance); }), SamePixels(expected)) << compiled.text;
    }
    Dismantle(*graph);
}

// A vector generator that a material sets serves each of its compilations alike: what a splice renames on
// it is put back when the compilation ends.
TEST_F(FragmentCompilerGL, SpliceTheSetVectorGeneratorInEveryCompilation) {
    AutoPtr<ShadeFragment> generator =
        MakeShade("ownVector", {{"InstancedVector", EType::Float3, L"tangent", true}},
                  {"InstancedVector", EType::Float3, L"tangent"}, "float3 ownVector(float3 v) { return v; }",
                  "vec3 ownVector(vec3 v) { return v; }");
    for (int compilation = 0; compilation < 2; ++compilation) {
        SCOPED_TRACE(compilation);
        // An interpolated value of the model-space tangent, which the vertex stage computes.
        AutoPtr<ShadeFragment> bent =
            MakeShade("bent", {{"t", EType::Float3, L"tangent", true}}, {"bent", EType::Float3},
                      "float3 bent(float3 v) { return v; }", "vec3 bent(vec3 v) { return v; }");
        bent->FragmentType(EFragmentType::Interpolant);
        bent->Input(0)->IsModelSpace(true);
        for (int i = 0; i < bent->ImplementationCount(); ++i) {
            static_cast<SourceImplementation*>(bent->Implementation(i))
                ->AlternateSource(InternA(i < 2 ? "float3 ibent(float3 t) { return t; }"
                                                : "vec3 ibent(vec3 t) { return t; }"),
                                  0);
        }
        AutoPtr<FragmentGraph> graph = new FragmentGraph;
        AutoPtr<AFragment> opaque = Prototype("F3ToF4");
        graph->AddFragment(bent);
        graph->AddFragment(opaque);
        FragmentGraph::Connect(bent->Output(0), opaque->Input(0));
        graph->SetRoot(opaque->Output(0), true, false);
        {
            FragmentCompiler compiler(*mDevice);
            compiler.UseInstanceDraw(true);
            compiler.setInstancedVectorGenerator(generator);
            ASSERT_TRUE(compiler.CompileShader(EShaderType::Pixel, true, InternA("bent"), opaque->Output(0)))
                << compiler.Errors(FragmentCompiler::kAllTypes).View();
            const std::string vertex(compiler.BodySource(EShaderType::Vertex).View());
            EXPECT_NE(vertex.find(" = ownVector( t ); "), std::string::npos) << vertex;
        }
        EXPECT_EQ(generator->Input(0)->Name(), N("InstancedVector"));
        EXPECT_EQ(generator->Input(0)->Semantic(), N("tangent"));
        EXPECT_EQ(generator->Output(0)->Semantic(), N("tangent"));
        Dismantle(*graph);
    }
}

// A vertex stage that the graph names, whose fragment returns a whole record: the members of the record
// reach the pixel stage under their names. For the quad's normal (0, 0, -1) the frame is tangent (0, -1, 0)
// and bitangent (-1, 0, 0).
TEST_F(FragmentCompilerGL, HandOnTheRecordOfTheGraphsVertexFragment) {
    AutoPtr<FragmentGraph> graph = new FragmentGraph;
    AutoPtr<ShadeFragment> shade = MakeShade(
        "shade",
        {{"Tw", EType::Float3, nullptr, true},
         {"Bw", EType::Float3, nullptr, true},
         {"GPUStage", EType::Undefined, L"GPUStage"}},
        {"color", EType::Float4}, "float4 shade(float3 t, float3 b) { return float4(-b.x, -t.y, 0.5, 1.0); }",
        "vec4 shade(vec3 t, vec3 b) { return vec4(-b.x, -t.y, 0.5, 1.0); }");
    AutoPtr<AFragment> frame = Prototype("tangentBitangent");
    graph->AddFragment(shade);
    graph->AddFragment(frame);
    FragmentGraph::Connect(frame->Output(N("GPUStage")), shade->Input(N("GPUStage")));
    graph->SetRoot(shade->Output(0), true, false);
    {
        const Compiled compiled = SinglePass(*mDevice, shade->Output(0), "framed");
        ASSERT_TRUE(compiled.compiled) << compiled.errors;
        EXPECT_NE(compiled.text.find("computeTangentBitangent"), std::string::npos) << compiled.text;
        const AutoPtr<EffectInstance> instance = MakeInstance(compiled.text);
        ASSERT_TRUE(instance) << compiled.text;
        EXPECT_THAT(Render([&] { Draw(MakeQuad(), instance); }),
                    SamePixels(Image(mWidth, mHeight, Color(1.0f, 1.0f, 0.5f, 1.0f))))
            << compiled.text;
    }
    Dismantle(*graph);
}

// A geometry stage that reads an interpolated value writes it from its own block only, not as the pixel
// stage reads it.
TEST_F(FragmentCompilerGL, ReadAnInterpolantInTheGeometryStageFromItsBlock) {
    AutoPtr<FragmentGraph> graph = new FragmentGraph;
    AutoPtr<ShadeFragment> shade =
        MakeShade("shade", {{"Pw", EType::Float3}, {"GPUStage", EType::Undefined, L"GPUStage"}},
                  {"color", EType::Float4}, "float4 shade(float3 p) { return float4(p, 1.0); }",
                  "vec4 shade(vec3 p) { return vec4(p, 1.0); }");
    // A geometry fragment that takes the world position of its primitive's vertex as an argument, from the
    // interpolant that the pixel stage reads too.
    AutoPtr<ShadeFragment> geometry = MakeShade("passOn", {{"p", EType::Float3}}, {"outStream", EType::Float},
                                                "void passOn(float3 p) {}", "void passOn(vec3 p) {}");
    geometry->FragmentType(EFragmentType::GeometryShader);
    AddOutput(*geometry, "GPUStage", EType::Undefined)->Semantic(N("geometryShader"));
    AutoPtr<AFragment> position = Prototype("Pw");
    for (AFragment* member :
         {static_cast<AFragment*>(shade.Get()), static_cast<AFragment*>(geometry.Get()), position.Get()}) {
        graph->AddFragment(member);
    }
    FragmentGraph::Connect(position->Output(0), shade->Input(N("Pw")));
    FragmentGraph::Connect(position->Output(0), geometry->Input(N("p")));
    FragmentGraph::Connect(geometry->Output(N("GPUStage")), shade->Input(N("GPUStage")));
    graph->SetRoot(shade->Output(0), true, false);
    {
        FragmentCompiler compiler(*mDevice);
        ASSERT_TRUE(compiler.CompileShader(EShaderType::Pixel, true, InternA("geo"), shade->Output(0)))
            << compiler.Errors(FragmentCompiler::kAllTypes).View();
        const std::string body(compiler.BodySource(EShaderType::Geometry).View());
        EXPECT_NE(body.find("( GEO_IN[i].Pw )"), std::string::npos) << body;
        EXPECT_EQ(body.find("PIX_IN."), std::string::npos) << body;
        EXPECT_NE(std::string(compiler.BodySource(EShaderType::Pixel).View()).find("( PIX_IN.Pw )"),
                  std::string::npos);
    }
    Dismantle(*graph);
}

// A geometry stage's own inputs that the pixel stage does not read are marked as the geometry stage's
// parameters, save one that is only a requirement; and the vertex stage's inputs are handed back in the
// order of its walk, not in the order that making the vertex format gave them; the GLSL header declares the
// stages' input blocks once each, vertex first and pixel last. The geometry fragment reads
// the world position, which the pixel stage reads too, the world normal, which it alone reads, and asks for
// the world tangent as a requirement only.
TEST_F(FragmentCompilerGL, MarkTheGeometryStagesOwnInputsAndKeepEveryStageInItsOrder) {
    AutoPtr<FragmentGraph> graph = new FragmentGraph;
    AutoPtr<ShadeFragment> shade =
        MakeShade("shade", {{"Pw", EType::Float3}, {"GPUStage", EType::Undefined, L"GPUStage"}},
                  {"color", EType::Float4}, "float4 shade(float3 p) { return float4(p, 1.0); }",
                  "vec4 shade(vec3 p) { return vec4(p, 1.0); }");
    AutoPtr<ShadeFragment> geometry = MakeShade(
        "passOn", {{"p", EType::Float3}, {"n", EType::Float3}, {"Tw", EType::Float3}},
        {"outStream", EType::Float}, "void passOn(float3 p, float3 n) {}", "void passOn(vec3 p, vec3 n) {}");
    geometry->FragmentType(EFragmentType::GeometryShader);
    geometry->Input(2)->SetFlags(AParameter::FlagRequirementOnly, true);
    AddOutput(*geometry, "GPUStage", EType::Undefined)->Semantic(N("geometryShader"));
    AutoPtr<AFragment> position = Prototype("Pw");
    AutoPtr<AFragment> normal = Prototype("Nw");
    for (AFragment* member : std::initializer_list<AFragment*>{shade, geometry, position, normal}) {
        graph->AddFragment(member);
    }
    FragmentGraph::Connect(position->Output(0), shade->Input(N("Pw")));
    FragmentGraph::Connect(position->Output(0), geometry->Input(N("p")));
    FragmentGraph::Connect(normal->Output(0), geometry->Input(N("n")));
    FragmentGraph::Connect(geometry->Output(N("GPUStage")), shade->Input(N("GPUStage")));
    graph->SetRoot(shade->Output(0), true, false);
    {
        FragmentCompiler compiler(*mDevice);
        ASSERT_TRUE(compiler.CompileShader(EShaderType::Pixel, true, InternA("geo"), shade->Output(0)))
            << compiler.Errors(FragmentCompiler::kAllTypes).View();
        std::vector<std::string> marked;
        bool requirementSeen = false;
        for (AParameter* input : compiler.Inputs(EShaderType::Geometry)) {
            requirementSeen = requirementSeen || input->TestFlag(AParameter::FlagRequirementOnly);
            if (input->TestFlag(AParameter::FlagGeometryShader)) {
                marked.push_back(TextOf(input->Name()));
            }
        }
        EXPECT_TRUE(requirementSeen);
        EXPECT_THAT(marked, testing::ElementsAre("Nw"));
        // The position, the normal and the tangent frame, as the geometry stage's inputs ask for them.
        EXPECT_THAT(NamesOf(compiler.Inputs(EShaderType::Vertex)),
                    testing::ElementsAre("Pm", "Nm", "Tw", "Tm"));
        // The one GLSL header declares each stage's input block once, in the order of the stages.
        const std::string text(compiler.FxFullSource().View());
        std::vector<std::size_t> at;
        for (const char* block : {"attribute vertexInS", "attribute geometryInS", "attribute fragInS"}) {
            at.push_back(text.find(block));
            EXPECT_NE(at.back(), std::string::npos) << block << "\n" << text;
            EXPECT_EQ(text.find(block, at.back() + 1), std::string::npos) << block << "\n" << text;
        }
        EXPECT_TRUE(std::ranges::is_sorted(at)) << text;
    }
    Dismantle(*graph);
}

// One value into two members of the pixel stage's output structure: it keeps a local of its own, from which
// each member is assigned, and the text compiles.
TEST_F(FragmentCompilerGL, AssignOneValueToTwoMembers) {
    DiagnosticSetup setup{.className = N("VirtualDeviceDx10")};
    const AutoPtr<AVirtualDevice> device = CreateDiagDevice(setup);
    const TwoTargets material;
    ASSERT_TRUE(material.targets);
    const Compiled compiled = SinglePass(*device, material.targets->Output(0));
    ASSERT_TRUE(compiled.compiled) << compiled.errors;
    const std::string local = "v_f4" + std::to_string(material.opaque->FragmentUID());
    EXPECT_NE(compiled.text.find("float4 " + local + " = f3_to_f4( f3 ); "), std::string::npos)
        << compiled.text;
    for (const char* member : {".c0 = ", ".c1 = "}) {
        EXPECT_NE(compiled.text.find(member + local + "; \r\n"), std::string::npos) << compiled.text;
    }
    EXPECT_TRUE(GlslangAccepts(Preprocessed(compiled.text, {}), false)) << compiled.text;
}

} // namespace
} // namespace Vyr::Test
