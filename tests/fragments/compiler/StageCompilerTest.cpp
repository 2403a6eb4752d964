#include "common/effect_text/EffectReader.h"
#include "common/effect_text/VertexSemantics.h"
#include "common/effect_text/preprocessor/Preprocessor.h"
#include "fragments/Builders.h"
#include "fragments/compiler/Compilers.h"
#include "fragments/compiler/StagePair.h"
#include "support/BareContext.h"
#include "support/Glslang.h"
#include "support/PictureTest.h"
#include "support/PixelProbe.h"
#include "support/ScratchFolder.h"
#include "support/ShaderTextCheck.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/fragments/ShaderStageSet.h"
#include "vyr/fragments/compiler/FragmentCompiler.h"
#include "vyr/fragments/compiler/FragmentInputs.h"
#include "vyr/fragments/compiler/ShaderStageCompiler.h"
#include "vyr/fragments/compiler/SourceGenerator.h"
#include "vyr/objects/ClassFactory.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <array>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>

namespace Vyr::Test {
namespace {

using namespace Devices;

class StageCompilerGL : public PictureTest {
protected:
    /// The text takes "f3" from the world position fed from outside the graph, not from a uniform, and the
    /// product of the two opaque copies draws x and y squared.
    void DrawsThePositionSquared(const Compiled& compiled) {
        ASSERT_TRUE(compiled.compiled) << compiled.text;
        EXPECT_EQ(compiled.text.find("uniform vec3 f3"), std::string::npos) << compiled.text;
        const AutoPtr<EffectInstance> instance = MakeInstance(compiled.text);
        ASSERT_TRUE(instance) << compiled.text;
        const Image expected(mWidth, mHeight, [&](int x, int y) {
            const float px = -1.0f + (2.0f * static_cast<float>(x) + 1.0f) / static_cast<float>(mWidth);
            const float py = 1.0f - (2.0f * static_cast<float>(y) + 1.0f) / static_cast<float>(mHeight);
            return Color(px * px, py * py, 0.25f, 1.0f);
        });
        EXPECT_THAT(Render([&] { Draw(MakeQuad(), instance); }), SamePixels(expected)) << compiled.text;
    }
};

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
        EXPECT_THAT(Render([&] { Draw(MakeQuad(), instance); }),
                    SamePixels(MaterialPicture(mWidth, mHeight, byPosition)))
            << compiled.text;
    }
}

// The pixel stage reads the window position from the driver's own variable, and the vertex stage of either
// compiler hands nothing on for it: the picture is each pixel's centre over the target's size, counted from
// the bottom left as OpenGL counts it.
TEST_F(StageCompilerGL, ReadTheWindowPositionInThePixelStage) {
    AutoPtr<FragmentGraph> graph = new FragmentGraph;
    AutoPtr<AFragment> position = Prototype("PosS");
    const std::string size = std::to_string(mWidth) + ".0, " + std::to_string(mHeight) + ".0";
    AutoPtr<ShadeFragment> shade =
        MakeShade("windowed", {{"p", EType::Float4}}, {"color", EType::Float4},
                  "float4 windowed(float4 p) { return float4(p.xy / float2(" + size + "), 0.0, 1.0); }",
                  "vec4 windowed(vec4 p) { return vec4(p.xy / vec2(" + size + "), 0.0, 1.0); }");
    graph->AddFragment(position);
    graph->AddFragment(shade);
    FragmentGraph::Connect(position->Output(0), shade->Input(0));
    graph->SetRoot(shade->Output(0), true, false);
    const Image expected(mWidth, mHeight, [&](int x, int y) {
        return Color((static_cast<float>(x) + 0.5f) / static_cast<float>(mWidth),
                     (static_cast<float>(mHeight - y) - 0.5f) / static_cast<float>(mHeight), 0.0f, 1.0f);
    });
    for (const bool singlePass : {false, true}) {
        SCOPED_TRACE(singlePass ? "single pass" : "stage by stage");
        const Compiled compiled =
            singlePass ? SinglePass(*mDevice, shade->Output(0)) : CompileFor(*mDevice, shade->Output(0));
        ASSERT_TRUE(compiled.compiled) << compiled.errors << compiled.text;
        EXPECT_NE(compiled.text.find("PosS( gl_FragCoord )"), std::string::npos) << compiled.text;
        const AutoPtr<EffectInstance> instance = MakeInstance(compiled.text);
        ASSERT_TRUE(instance) << compiled.text;
        EXPECT_THAT(Render([&] { Draw(MakeQuad(), instance); }), SamePixels(expected)) << compiled.text;
    }
    Dismantle(*graph);
}

// With plane clipping the vertex stage takes the position from the language's own clipping fragment: HLSL
// 10.0 hands the plane distances on in the position's record, which glslang compiles; GLSL writes the
// driver's clip distances, and with no plane enabled the material draws as it does without.
TEST_F(StageCompilerGL, ClipPlanesInTheVertexStageOfEachLanguage) {
    DiagnosticSetup setup{.className = N("VirtualDeviceDx10")};
    const AutoPtr<AVirtualDevice> direct3D = CreateDiagDevice(setup);
    // Set for the whole compiler, so put back also when an assertion ends the test.
    struct Clipping {
        Clipping() { ShaderStageCompiler::IncludePlaneClipping(true); }
        ~Clipping() { ShaderStageCompiler::IncludePlaneClipping(false); }
    } const clipping;
    for (AVirtualDevice* device : {direct3D.Get(), mDevice}) {
        const bool glsl = device == mDevice;
        SCOPED_TRACE(glsl ? "GLSL" : "HLSL");
        Material material(true);
        const Compiled compiled = CompileFor(*device, material.root);
        ASSERT_TRUE(compiled.compiled) << compiled.text;
        EXPECT_NE(compiled.text.find("iPcPriorityClip("), std::string::npos) << compiled.text;
        if (!glsl) {
            EXPECT_NE(compiled.text.find("Out.Clip0 = mul(planes0_3, Pw);"), std::string::npos)
                << compiled.text;
            EXPECT_TRUE(GlslangAccepts(Preprocessed(compiled.text, {}), false)) << compiled.text;
            continue;
        }
        EXPECT_NE(compiled.text.find("gl_ClipDistance[7] = Clip1.w;"), std::string::npos) << compiled.text;
        const AutoPtr<EffectInstance> instance = MakeInstance(compiled.text);
        ASSERT_TRUE(instance) << compiled.text;
        EXPECT_THAT(Render([&] { Draw(MakeQuad(), instance); }),
                    SamePixels(MaterialPicture(mWidth, mHeight, true)))
            << compiled.text;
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
        EXPECT_TRUE(GlslangAccepts(Preprocessed(compiled.text, {}), false)) << compiled.text;
    }
}

/// Feeds the product's first input from `first` and its second from `second`, whatever fed them before.
void MultiplyInOrder(AFragment& product, const AFragment& first, const AFragment& second) {
    FragmentGraph::Disconnect(product.Input(0));
    FragmentGraph::Disconnect(product.Input(1));
    FragmentGraph::Connect(first.Output(0), product.Input(0));
    FragmentGraph::Connect(second.Output(0), product.Input(1));
}

/// An outer graph of `inside` and the world position, which feeds `fed` from outside.
AutoPtr<FragmentGraph> BesideThePosition(FragmentGraph& inside, InParameter* fed, OutParameter* root) {
    AutoPtr<FragmentGraph> outer = new FragmentGraph;
    AutoPtr<AFragment> position = Prototype("Pw");
    outer->AddFragment(&inside);
    outer->AddFragment(position);
    FragmentGraph::Connect(position->Output(0), fed);
    outer->SetRoot(root, true, false);
    return outer;
}

// Two inputs of one name in an inner graph, whose graph input is the one met second and is fed from the
// outer graph. The first reads what feeds the second, and that source must be written before it.
TEST_F(StageCompilerGL, CompileWhatASharedGraphInputReads) {
    AutoPtr<FragmentGraph> inner = new FragmentGraph;
    inner->Name(N("inner"));
    AutoPtr<AFragment> first = Prototype("F3ToF4");
    AutoPtr<AFragment> second = Prototype("F3ToF4");
    AutoPtr<AFragment> product = Prototype("multiplyFloat4");
    for (AFragment* member : {product.Get(), second.Get(), first.Get()}) {
        inner->AddFragment(member);
    }
    FragmentGraph::Connect(second->Output(0), product->Input(0));
    FragmentGraph::Connect(first->Output(0), product->Input(1));
    inner->SetRoot(product->Output(0), true, false);
    ASSERT_EQ(inner->Input(N("f3")), second->Input(0));
    // The walk is made to meet the input that the graph does not stand for first.
    MultiplyInOrder(*product, *first, *second);

    const AutoPtr<FragmentGraph> outer = BesideThePosition(*inner, second->Input(0), product->Output(0));

    DrawsThePositionSquared(CompileFor(*mDevice, product->Output(0)));
    Dismantle(*inner);
    Dismantle(*outer);
}

// An input of a graph two graphs in, which the outer graph feeds through the middle graph's input of its
// name: the reference and the walk both find that input wherever it lies, and read what feeds it, in both
// compilers.
TEST_F(StageCompilerGL, ReadTheFedInputOfAGraphFurtherOut) {
    for (const bool singlePass : {false, true}) {
        SCOPED_TRACE(singlePass ? "single pass" : "stage by stage");
        AutoPtr<FragmentGraph> inner = new FragmentGraph;
        inner->Name(N("inner"));
        AutoPtr<AFragment> deep = Prototype("F3ToF4");
        inner->AddFragment(deep);
        inner->SetRoot(deep->Output(0), true, false);
        ASSERT_EQ(inner->Input(N("f3")), deep->Input(0));

        AutoPtr<FragmentGraph> middle = new FragmentGraph;
        middle->Name(N("middle"));
        AutoPtr<AFragment> near = Prototype("F3ToF4");
        AutoPtr<AFragment> product = Prototype("multiplyFloat4");
        for (AFragment* member : {product.Get(), near.Get(), static_cast<AFragment*>(inner.Get())}) {
            middle->AddFragment(member);
        }
        FragmentGraph::Connect(near->Output(0), product->Input(0));
        FragmentGraph::Connect(deep->Output(0), product->Input(1));
        middle->SetRoot(product->Output(0), true, false);
        ASSERT_EQ(middle->Input(N("f3")), near->Input(0));
        // The walk is made to meet the inner graph's input first.
        MultiplyInOrder(*product, *deep, *near);

        const AutoPtr<FragmentGraph> outer = BesideThePosition(*middle, near->Input(0), product->Output(0));

        DrawsThePositionSquared(singlePass ? SinglePass(*mDevice, product->Output(0))
                                           : CompileFor(*mDevice, product->Output(0)));
        Dismantle(*inner);
        Dismantle(*middle);
        Dismantle(*outer);
    }
}

// A graph whose inputs were never gathered (its root set without a rebuild): the pixel walk meets the unfed
// world position, makes the library fragment of its name and reads that from the stage's input structure.
TEST_F(StageCompilerGL, MakeAnAutoInputThatTheGraphNeverGathered) {
    AutoPtr<FragmentGraph> graph = new FragmentGraph;
    AutoPtr<ShadeFragment> square =
        MakeShade("squareXY", {{"Pw", EType::Float3}}, {"squareXY", EType::Float4},
                  "float4 squareXY(float3 p) { return float4(p.x * p.x, p.y * p.y, 0.25, 1.0); }",
                  "vec4 squareXY(vec3 p) { return vec4(p.x * p.x, p.y * p.y, 0.25, 1.0); }");
    graph->AddFragment(square);
    graph->SetRoot(square->Output(0), false, false);
    ASSERT_EQ(graph->InputCount(), 0);
    const Compiled compiled = CompileFor(*mDevice, square->Output(0));
    ASSERT_TRUE(compiled.compiled) << compiled.text;
    EXPECT_EQ(compiled.errors, "");
    const std::string pixel = compiled.text.substr(compiled.text.find("attribute fragInS"));
    EXPECT_THAT(pixel, testing::HasSubstr("vec3 Pw : TEXCOORD0; \r\n}"));
    EXPECT_TRUE(std::regex_search(pixel, std::regex(R"(vec3 (v_Pw\d+) = Pw\( PIX_IN\.Pw \); \r\n *)"
                                                    R"(vec4 v_squareXY\d+ = squareXY\( \1 \);)")))
        << compiled.text;
    Dismantle(*graph);
}

// One value into two members of the pixel stage's output structure: it gets a local of its own, from which
// each member is assigned, and the text compiles.
TEST_F(StageCompilerGL, AssignOneValueToTwoMembers) {
    DiagnosticSetup setup{.className = N("VirtualDeviceDx10")};
    const AutoPtr<AVirtualDevice> device = CreateDiagDevice(setup);
    const TwoTargets material;
    ASSERT_TRUE(material.targets);

    const Compiled compiled = CompileFor(*device, material.targets->Output(0));
    ASSERT_TRUE(compiled.compiled) << compiled.text;
    EXPECT_EQ(compiled.errors, "");
    const std::string local = "v_f4" + std::to_string(material.opaque->FragmentUID());
    for (const char* member : {".c0 = ", ".c1 = "}) {
        EXPECT_NE(compiled.text.find(member + local + "; \r\n"), std::string::npos) << compiled.text;
    }
    EXPECT_TRUE(GlslangAccepts(Preprocessed(compiled.text, {}), false)) << compiled.text;
}

AutoPtr<ShaderStageInstance> StageInstance(EShaderType type, const char* fragment) {
    AutoPtr<ShaderStageInstance> instance = new ShaderStageInstance(type);
    if (fragment) {
        instance->ShaderFragment(Prototype(fragment));
    }
    return instance;
}

// A stage set supplies the position; its instances without a fragment, of any stage, and a tangent frame
// that nothing reads, add nothing: no geometry or tessellation stage stands for them. The set's own
// fragments are never changed: the stages work on copies.
TEST_F(StageCompilerGL, TakeThePositionFromAStageSet) {
    AutoPtr<ShaderStageSet> set = new ShaderStageSet;
    set->SetFlags(EStageFlags::UseVertexShader | EStageFlags::UsePositionShader |
                      EStageFlags::UseGeometryShader | EStageFlags::UseTessellationShader,
                  true);
    set->AddInstance(StageInstance(EShaderType::Position, nullptr));
    const AutoPtr<ShaderStageInstance> position = StageInstance(EShaderType::Position, "Pc");
    set->AddInstance(position);
    for (const EShaderType type :
         {EShaderType::Vertex, EShaderType::Geometry, EShaderType::Hull, EShaderType::Domain}) {
        set->AddInstance(StageInstance(type, nullptr));
    }
    set->AddInstance(StageInstance(EShaderType::Vertex, "tangentBitangent"));

    Material material(false);
    ShaderStageCompiler compiler(*mDevice);
    ASSERT_TRUE(compiler.SetupShaderStages(material.root, set, InternA("material")));
    ASSERT_TRUE(compiler.Compile());
    EXPECT_EQ(compiler.ShaderName(EShaderType::Geometry), nullptr);
    EXPECT_EQ(compiler.ShaderName(EShaderType::Hull), nullptr);
    const std::string text(compiler.FxFullSource().View());
    EXPECT_NE(text.find("gl_Position = iPc("), std::string::npos) << text;
    EXPECT_EQ(text.find("PcPriority"), std::string::npos) << text;
    EXPECT_EQ(text.find("tangentBitangent"), std::string::npos) << text;
    const AFragment* original = position->ShaderFragment();
    EXPECT_EQ(original->Output(0)->ConnectionCount(), 0);
    EXPECT_EQ(TextOf(original->Output(0)->Name()), "Pc");

    const AutoPtr<EffectInstance> instance = MakeInstance(text);
    ASSERT_TRUE(instance) << text;
    Set(instance, "f3", vec3<float>(0.0f, 1.0f, 0.0f));
    EXPECT_THAT(Render([&] { Draw(MakeQuad(-1, -1, 0, 0), instance); }),
                SamePixels(Image(
                    mWidth, mHeight,
                    [&](int x, int y) { return x < mWidth / 2 && y >= mHeight / 2 ? kGreen : mBackground; })))
        << text;
}

// A material that reads the world tangent takes the stage set's tangent frame into its vertex stage, which
// builds it from the mesh's normal n: with s the sign of n_z, t = s n and h = 1 / (1 + t_z), the tangent is
// s (-h t_x t_y, t_z + h t_x^2, -t_y).
TEST_F(StageCompilerGL, BuildTheTangentFrameInTheVertexStage) {
    const std::array<double, 3> n = {0.48, 0.6, -0.64};
    const double s = n[2] < 0 ? -1 : 1;
    const std::array<double, 3> t = {s * n[0], s * n[1], s * n[2]};
    const double h = 1 / (1 + t[2]);
    const std::array<double, 3> tangent = {-s * h * t[0] * t[1], s * (t[2] + h * t[0] * t[0]), -s * t[1]};
    AutoPtr<ShaderStageSet> set = new ShaderStageSet;
    set->SetFlags(EStageFlags::UseVertexShader, true);
    set->SetupDefaultInstances();
    AutoPtr<FragmentGraph> graph = new FragmentGraph;
    AutoPtr<AFragment> opaque = Prototype("F3ToF4");
    AutoPtr<AFragment> vector = Prototype("Tw");
    graph->AddFragment(opaque);
    graph->AddFragment(vector);
    FragmentGraph::Connect(vector->Output(0), opaque->Input(0));
    graph->SetRoot(opaque->Output(0), true, false);
    ShaderStageCompiler compiler(*mDevice);
    ASSERT_TRUE(compiler.SetupShaderStages(opaque->Output(0), set, InternA("material")))
        << compiler.Errors().View();
    ASSERT_TRUE(compiler.Compile()) << compiler.Errors().View();
    const std::string text(compiler.FxFullSource().View());
    EXPECT_NE(text.find("computeTangentBitangent("), std::string::npos) << text;
    const AutoPtr<EffectInstance> instance = MakeInstance(text);
    ASSERT_TRUE(instance) << text;
    const std::vector<float> positions = {-1, -1, 0.5f, 1, -1, 0.5f, 1,  1, 0.5f,
                                          -1, -1, 0.5f, 1, 1,  0.5f, -1, 1, 0.5f};
    std::vector<float> normals;
    for (int k = 0; k < 6; ++k) {
        normals.insert(normals.end(), {float(n[0]), float(n[1]), float(n[2])});
    }
    const AutoPtr<SimpleMesh> mesh = MeshOf(
        EPrimitiveType::TriangleList, {{EVertexFieldUsage::Position, EVertexFieldType::Float3, positions},
                                       {EVertexFieldUsage::Normal, EVertexFieldType::Float3, normals}});
    const AutoPtr<ATarget> target = MakeTarget(EFORMAT_R32G32B32A32_FLOAT, 1, 4, 4);
    RenderInto({target}, nullptr, [&] {
        UseState("FillNoCull");
        Draw(mesh, instance);
    });
    const Color got = ReadBack(target).At(1, 1);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(got[c], tangent[c], 1e-5) << c;
    }
    Dismantle(*graph);
}

/// A geometry fragment that hands each vertex of a triangle on unchanged: its in/out output is the
/// triangle that the stage then writes vertex by vertex.
AutoPtr<ShadeFragment> PassTriangle() {
    AutoPtr<ShadeFragment> fragment = new ShadeFragment;
    fragment->Name(N("passTriangle"));
    fragment->FragmentType(EFragmentType::GeometryShader);
    InParameter* inputs = AddInput(*fragment, "inputs", EType::Struct, 3);
    inputs->StructName("vertOutS");
    inputs->Semantic(N("SV_PATCH"));
    inputs->IsVaryingInput(true);
    auto* triangle = new OutParameter(fragment, N("vertices"), EType::Struct, 3);
    triangle->StructName("geometryInS");
    triangle->Description(N("triangle"));
    triangle->IsInOutParam(true);
    fragment->Outputs().Add(triangle);
    auto* source = new SourceImplementation(N("VyrRenderer"), N("HLSL"), 10.0f, 1.0f);
    source->FunctionName("passTriangle");
    source->Source(InternA("void passTriangle(vertOutS inputs[3], inout geometryInS vertices[3]) {\r\n"
                           "    for (int k = 0; k < 3; ++k) { vertices[k].Pc = inputs[k].Pc; }\r\n}\r\n"),
                   0);
    fragment->AddImplementation(source);
    // GLSL reads the earlier stage's vertices through the helpers that its generator writes.
    auto* glsl = new SourceImplementation(N("VyrRenderer"), N("GLSL"), 3.0f, 1.0f);
    glsl->FunctionName("passTriangle");
    glsl->Source(InternA("void passTriangle(inout GEO_OUT_struct vertices[3]) {\r\n"
                         "    for (int k = 0; k < 3; ++k) { vertices[k] = copyFromGEO_IN(k); }\r\n}\r\n"),
                 0);
    fragment->AddImplementation(glsl);
    return fragment;
}

// A stage set's geometry fragment makes a third stage between the vertex and the pixel stage, which writes
// the output structure once per vertex of its fragment's triangle: compiled by glslang as HLSL 10.0, and
// linked and drawn by the driver as GLSL.
TEST_F(StageCompilerGL, InsertAGeometryStage) {
    DiagnosticSetup setup{.className = N("VirtualDeviceDx10")};
    const AutoPtr<AVirtualDevice> direct3D = CreateDiagDevice(setup);
    AutoPtr<ShaderStageSet> set = new ShaderStageSet;
    set->SetFlags(EStageFlags::UseGeometryShader, true);
    AutoPtr<ShaderStageInstance> geometry = new ShaderStageInstance(EShaderType::Geometry);
    geometry->ShaderFragment(PassTriangle());
    set->AddInstance(geometry);

    for (AVirtualDevice* device : {direct3D.Get(), mDevice}) {
        const bool glsl = device == mDevice;
        SCOPED_TRACE(glsl ? "GLSL" : "HLSL");
        Material material(false);
        ShaderStageCompiler compiler(*device);
        ASSERT_TRUE(compiler.SetupShaderStages(material.root, set, InternA("material")));
        ASSERT_TRUE(compiler.Compile());
        const std::string text(compiler.FxFullSource().View());
        EXPECT_EQ(ViewOf(compiler.ShaderName(EShaderType::Geometry)), "material_GS");
        // Direct3D draws the adjacency lists and the other types that it cannot draw as what it can.
        const std::pair<int, int> types[] = {{3, 3}, {7, 7}, {8, 0}, {12, 1}, {13, 2}, {14, 4}, {15, 0}};
        for (const auto& [asked, drawn] : types) {
            EXPECT_EQ(static_cast<int>(compiler.GetRequiredPrimitiveType(static_cast<EPrimitiveType>(asked))),
                      glsl ? asked : drawn)
                << asked;
        }
        EXPECT_NE(text.find("for( int i = 0; i < 3; ++i ) {"), std::string::npos) << text;
        if (!glsl) {
            EXPECT_NE(text.find("SetGeometryShader( CompileShader( "), std::string::npos) << text;
            EXPECT_TRUE(GlslangAccepts(Preprocessed(text, {}), false)) << text;
            continue;
        }
        EXPECT_NE(
            text.find("GeometryShader ( in geometryInS GEO_IN , out geometryOutS GEO_OUT ) = material_GS;"),
            std::string::npos)
            << text;
        const AutoPtr<EffectInstance> instance = MakeInstance(text);
        ASSERT_TRUE(instance) << text;
        Set(instance, "f3", vec3<float>(0.0f, 1.0f, 0.0f));
        EXPECT_THAT(Render([&] { Draw(MakeQuad(-1, -1, 0, 0), instance); }),
                    SamePixels(Image(mWidth, mHeight,
                                     [&](int x, int y) {
                                         return x < mWidth / 2 && y >= mHeight / 2 ? kGreen : mBackground;
                                     })))
            << text;
    }
}

/// What a host can read of its graph and of its members' parameters.
std::string StateOf(const FragmentGraph& graph) {
    std::ostringstream state;
    const auto parameters = [&](const char* kind, const AParameterSet& set) {
        for (const AParameter* parameter : set) {
            state << " " << kind << " " << parameter << " " << TextOf(parameter->Name()) << " "
                  << TextOf(parameter->Semantic()) << " " << parameter->Flags();
            if (const auto* input = InterfaceCast<InParameter>(parameter)) {
                state << " from " << input->Connection() << " duplicates "
                      << (input->DuplicateList() ? input->DuplicateList()->Count() : 0);
            }
            if (const auto* output = InterfaceCast<OutParameter>(parameter)) {
                state << " feeds " << output->ConnectionCount();
            }
        }
    };
    state << "root " << graph.RootFragment() << " primary " << graph.PrimaryOutput() << "\n";
    parameters("graph input", graph.Inputs());
    parameters("graph output", graph.Outputs());
    for (const AFragment* member : graph.Fragments()) {
        state << "\nmember " << member << " " << TextOf(member->Name()) << " in " << member->Parent();
        parameters("input", member->Inputs());
        parameters("output", member->Outputs());
    }
    return state.str();
}

// A stage set's fragment that lives in a host's graph is compiled as the same fragment outside any graph:
// the host's graph keeps the members, parameters and connections that the host gave it, however often the
// set is compiled, and nothing of a compile stays behind. So for a geometry fragment, and for a position
// fragment, whose stage graph is the vertex stage's.
TEST_F(StageCompilerGL, LeaveTheHostsGraphOfAStageFragmentAsItWas) {
    struct Row {
        const char* what;
        EShaderType type;
        EStageFlags flag;
        std::function<AutoPtr<AFragment>()> make;
    };
    const Row rows[] = {
        {"geometry", EShaderType::Geometry, EStageFlags::UseGeometryShader,
         [] {
             AutoPtr<AFragment> reader = PassTriangle();
             AddInput(*reader, "Pc", EType::Float4);
             return reader;
         }},
        {"position", EShaderType::Position, EStageFlags::UsePositionShader, [] { return Prototype("Pc"); }},
    };
    const auto compile = [&](ShaderStageSet* set) {
        Material material(false);
        ShaderStageCompiler compiler(*mDevice);
        EXPECT_TRUE(compiler.SetupShaderStages(material.root, set, InternA("material")));
        EXPECT_TRUE(compiler.Compile());
        return std::regex_replace(std::string(compiler.FxFullSource().View()), std::regex("[0-9]+"), "#");
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto stageSetOf = [&](AFragment* fragment) {
            AutoPtr<ShaderStageSet> set = new ShaderStageSet;
            set->SetFlags(row.flag, true);
            AutoPtr<ShaderStageInstance> instance = new ShaderStageInstance(row.type);
            instance->ShaderFragment(fragment);
            set->AddInstance(instance);
            return set;
        };
        AutoPtr<FragmentGraph> host = new FragmentGraph;
        const AutoPtr<AFragment> member = row.make();
        host->AddFragment(member);
        host->SetRoot(member->Output(0), true, false);
        const std::string before = StateOf(*host);
        const std::string expected = compile(stageSetOf(row.make()));
        const AutoPtr<ShaderStageSet> hosted = stageSetOf(member);
        compile(hosted);
        const int fragments = AFragment::NetObjectCount();
        const int parameters = AParameter::NetObjectCount();
        for (int round = 0; round < 200; ++round) {
            EXPECT_EQ(compile(hosted), expected) << round;
        }
        EXPECT_EQ(host->Fragments().Count(), 1);
        EXPECT_EQ(StateOf(*host), before);
        EXPECT_EQ(AFragment::NetObjectCount(), fragments);
        EXPECT_EQ(AParameter::NetObjectCount(), parameters);
        Dismantle(*host);
    }
}

/// A stage set of the library's PN hull and domain fragments.
AutoPtr<ShaderStageSet> PNTriangles() {
    AutoPtr<ShaderStageSet> set = new ShaderStageSet;
    set->SetFlags(EStageFlags::UseTessellationShader, true);
    AutoPtr<ShaderStageInstance> hull = new ShaderStageInstance(EShaderType::Hull);
    hull->ShaderFragment(Prototype("PNHullShader"));
    set->AddInstance(hull);
    AutoPtr<ShaderStageInstance> domain = new ShaderStageInstance(EShaderType::Domain);
    domain->ShaderFragment(Prototype("PNDomainShader"));
    set->AddInstance(domain);
    return set;
}

// A stage set's PN hull and domain fragments make the tessellation stage between the vertex and the pixel
// stage: the domain stage evaluates the world position that the pixel stage reads over the triangle patch.
// The HLSL hull and domain entries compile in glslang as tessellation control and evaluation stages; the
// GLSL stages link in the driver, where the domain stage hands on the model position that the pixel stage
// declares as a float3, and draw. A flat quad whose normals stand on it is its own PN surface, so the
// tessellated picture is the formula of the quad.
TEST_F(StageCompilerGL, InsertATessellationStage) {
    DiagnosticSetup setup{.className = N("VirtualDeviceDx11")};
    const AutoPtr<AVirtualDevice> direct3D = CreateDiagDevice(setup);
    const AutoPtr<ShaderStageSet> set = PNTriangles();
    for (AVirtualDevice* device : {direct3D.Get(), mDevice}) {
        const bool glsl = device == mDevice;
        SCOPED_TRACE(glsl ? "GLSL" : "HLSL");
        Material material(true);
        ShaderStageCompiler compiler(*device);
        ASSERT_TRUE(compiler.SetupShaderStages(material.root, set, InternA("material")))
            << compiler.Errors().View();
        ASSERT_TRUE(compiler.Compile()) << compiler.Errors().View();
        const std::string text(compiler.FxFullSource().View());
        EXPECT_EQ(ViewOf(compiler.ShaderName(EShaderType::Hull)), "material_DS&HS");
        EXPECT_EQ(static_cast<int>(compiler.GetRequiredPrimitiveType(static_cast<EPrimitiveType>(4))),
                  glsl ? 4 : 0)
            << "Direct3D draws patches";
        if (!glsl) {
            for (const char* line :
                 {"technique11 main", "SetHullShader( CompileShader( hs_5_0, material_HS() )); ",
                  "SetDomainShader( CompileShader( ds_5_0, material_DS() )); ", "[domain(\"tri\")]\r\n",
                  "[partitioning(\"integer\")]\r\n", "[maxtessfactor(64.0)]\r\n",
                  "[outputtopology(\"triangle_cw\")]\r\n", "[outputcontrolpoints( 3 )]\r\n",
                  "[patchconstantfunc( \"PNHullShaderConstants\" )]\r\n", "Pb("}) {
                EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
            }
            EXPECT_TRUE(GlslangAccepts(Preprocessed(text, {}), false)) << text;
            continue;
        }
        for (const char* line :
             {"TessControlShader ( in vertOutS HS_IN , out hullOutS HS_OUT ) = material_HS;",
              "TessEvaluationShader ( in hullOutS DS_IN , out domainOutS DS_OUT ) = "
              "material_DS;",
              "DS_OUT.Pm = s_structPN"}) {
            EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
        }
        const AutoPtr<IRenderEffect> effect = compiler.ToEffect(nullptr, 0);
        ASSERT_TRUE(effect) << text;
        const AutoPtr<EffectInstance> instance = effect->NewInstance();
        // The tessellation factor is the draw's geometric level of detail.
        mContext->ActiveGeomLOD(3);
        const Image expected(mWidth, mHeight, [&](int x, int y) {
            const float px = -1.0f + (2.0f * static_cast<float>(x) + 1.0f) / static_cast<float>(mWidth);
            const float py = 1.0f - (2.0f * static_cast<float>(y) + 1.0f) / static_cast<float>(mHeight);
            return Color(std::max(px, 0.0f), std::max(py, 0.0f), 0.5f, 1.0f);
        });
        EXPECT_THAT(Render([&] { Draw(MakeQuad(), instance); }), SamePixels(expected)) << text;
    }
}

// An interpolant of two inputs read in the pixel stage past the PN stages is computed in the domain stage
// from the patch's model position and its matrix, as the vertex stage computes it without tessellation:
// the view position under the identity camera draws what the world position draws.
TEST_F(StageCompilerGL, ComputeAnInterpolantOfTwoInputsInTheDomainStage) {
    DiagnosticSetup setup{.className = N("VirtualDeviceDx11")};
    const AutoPtr<AVirtualDevice> direct3D = CreateDiagDevice(setup);
    const AutoPtr<ShaderStageSet> set = PNTriangles();
    for (AVirtualDevice* device : {direct3D.Get(), mDevice}) {
        const bool glsl = device == mDevice;
        SCOPED_TRACE(glsl ? "GLSL" : "HLSL");
        AutoPtr<FragmentGraph> graph = new FragmentGraph;
        graph->Name(N("material"));
        AutoPtr<AFragment> opaque = Prototype("F3ToF4");
        AutoPtr<AFragment> position = Prototype("Pv");
        graph->AddFragment(opaque);
        graph->AddFragment(position);
        FragmentGraph::Connect(position->Output(0), opaque->Input(0));
        graph->SetRoot(opaque->Output(0), true, false);
        ShaderStageCompiler compiler(*device);
        ASSERT_TRUE(compiler.SetupShaderStages(opaque->Output(0), set, InternA("material")))
            << compiler.Errors().View();
        ASSERT_TRUE(compiler.Compile()) << compiler.Errors().View();
        const std::string text(compiler.FxFullSource().View());
        if (!glsl) {
            EXPECT_TRUE(GlslangAccepts(Preprocessed(text, {}), false)) << text;
        } else if (const AutoPtr<IRenderEffect> effect = compiler.ToEffect(nullptr, 0)) {
            const AutoPtr<EffectInstance> instance = effect->NewInstance();
            mContext->ActiveGeomLOD(3);
            EXPECT_THAT(Render([&] { Draw(MakeQuad(), instance); }),
                        SamePixels(MaterialPicture(mWidth, mHeight, true)))
                << text;
        } else {
            ADD_FAILURE() << text;
        }
        Dismantle(*graph);
    }
}

// A varying input under a semantic that no default input knows is read through a named-usage channel: the
// pixel stage reads it from the vertex stage, which takes it from the mesh's texture coordinates. One
// stage has sixteen channels; the seventeenth input fails the analysis.
TEST_F(StageCompilerGL, ReadUnknownSemanticsThroughNamedChannels) {
    {
        Material material(false);
        InParameter* read = material.graph->Input(N("f3"));
        ASSERT_TRUE(read);
        read->IsVaryingInput(true);
        read->Semantic(N("shade"));
        ShaderStageCompiler compiler(*mDevice);
        ASSERT_TRUE(compiler.SetupShaderStages(material.root, nullptr, InternA("material")));
        ASSERT_TRUE(compiler.Compile());
        const std::string text(compiler.FxFullSource().View());
        EXPECT_NE(text.find("NamedUsage0_F3"), std::string::npos) << text;
        const AutoPtr<EffectInstance> instance = MakeInstance(text);
        ASSERT_TRUE(instance) << text;
        const Image expected(mWidth, mHeight, [&](int x, int y) {
            const float u = (2.0f * static_cast<float>(x) + 1.0f) / (2.0f * static_cast<float>(mWidth));
            const float v = (2.0f * static_cast<float>(y) + 1.0f) / (2.0f * static_cast<float>(mHeight));
            return Color(u, v, 0.0f, 1.0f);
        });
        EXPECT_THAT(Render([&] { Draw(MakeQuad(), instance); }), SamePixels(expected, 2.0f * kOneStep))
            << text;
    }
    AutoPtr<FragmentGraph> graph = new FragmentGraph;
    AutoPtr<ShadeFragment> reader = new ShadeFragment;
    reader->Name(N("reader"));
    reader->FragmentType(EFragmentType::Plumbing);
    // Of every type that a channel carries, in turn.
    const std::pair<EType, const char*> types[] = {{EType::Float, "F1"},  {EType::Float2, "F2"},
                                                   {EType::Float3, "F3"}, {EType::Float4, "F4"},
                                                   {EType::Int, "I1"},    {EType::Int2, "I2"}};
    for (int k = 0; k < 17; ++k) {
        InParameter* input = AddInput(*reader, "channel" + std::to_string(k), types[k % 6].first);
        input->IsVaryingInput(true);
        input->Semantic(N("shade" + std::to_string(k)));
    }
    AddOutput(*reader, "out", EType::Float4);
    graph->AddFragment(reader);
    graph->SetRoot(reader->Output(0), true, false);
    Messages();
    ShaderStageCompiler compiler(*mDevice);
    EXPECT_FALSE(compiler.SetupShaderStages(reader->Output(0), nullptr, InternA("material")));
    EXPECT_THAT(Messages(), testing::ElementsAre("Failed to check for named usage params.",
                                                 "Failed to analyze non auto input parameters.",
                                                 "Analyze pixel shader stage failed."));
    // The sixteen before it took the rows in order, each the column of its type.
    for (int k = 0; k < 16; ++k) {
        ASSERT_TRUE(reader->Input(k)->Connection()) << k;
        EXPECT_EQ(TextOf(reader->Input(k)->Connection()->Parent()->Name()),
                  "namedUsage" + std::to_string(k) + "_" + types[k % 6].second);
    }
    EXPECT_EQ(reader->Input(16)->Connection(), nullptr);
    Dismantle(*graph);
}

// A selector passes on the input that its index chooses; a choice that nothing feeds fails the stage, as in
// the single-pass compiler, rather than leave its reader without an argument.
TEST_F(StageCompilerGL, PassOnTheSelectorsChoice) {
    Material reference(true);
    const Compiled direct = CompileFor(*mDevice, reference.root);
    const AutoPtr<EffectInstance> drawn = MakeInstance(direct.text);
    ASSERT_TRUE(drawn) << direct.text;
    const Image expected = Render([&] { Draw(MakeQuad(), drawn); });
    for (const int choice : {0, 1}) {
        SCOPED_TRACE(choice);
        AutoPtr<FragmentGraph> graph = new FragmentGraph;
        AutoPtr<AFragment> opaque = Prototype("F3ToF4");
        AutoPtr<AFragment> selector = Prototype("float3Selector4");
        AutoPtr<AFragment> position = Prototype("Pw");
        for (AFragment* member : {opaque.Get(), selector.Get(), position.Get()}) {
            graph->AddFragment(member);
        }
        FragmentGraph::Connect(position->Output(0), selector->Input(N("in0")));
        FragmentGraph::Connect(selector->Output(0), opaque->Input(0));
        selector->Input(N("selectionIndex"))->AsInt(choice);
        graph->SetRoot(opaque->Output(0), true, false);
        const Compiled compiled = CompileFor(*mDevice, opaque->Output(0));
        ASSERT_TRUE(compiled.setUp);
        EXPECT_EQ(compiled.compiled, choice == 0) << compiled.text;
        if (choice == 0) {
            const AutoPtr<EffectInstance> instance = MakeInstance(compiled.text);
            ASSERT_TRUE(instance) << compiled.text;
            EXPECT_THAT(Render([&] { Draw(MakeQuad(), instance); }), SamePixels(expected)) << compiled.text;
        } else {
            EXPECT_EQ(compiled.errors,
                      "the chosen input of the selector float3Selector4 is missing or unconnected\r\n");
        }
        Messages();
        Dismantle(*graph);
    }
}

// A counted loop declares its body's values, zeroed, before its header, counts its counter down to 0 and adds
// each pass of its body to them. Here the count is 2 and the body adds s = (0.1875, 0.125, 0.0625), once as
// it is and once as the sum so far: passes give s, then 3 s. After the loop one fragment adds (0.25, 0.25,
// 0.25) and another adds s once more, read from the body's step, which must be computed again outside the
// body's scope: 4 s + 0.25. In GLSL for the driver and in HLSL through glslang, both drawn.
TEST_F(StageCompilerGL, CountALoopDownToZero) {
    DiagnosticSetup setup{.className = N("VirtualDeviceDx10")};
    const AutoPtr<AVirtualDevice> hlslDevice = CreateDiagDevice(setup);
    const auto shade = [](std::string_view name, std::vector<ParameterSpec> inputs, ParameterSpec output,
                          const std::string& hlsl) {
        std::string glsl = std::regex_replace(hlsl, std::regex("float3"), "vec3");
        return MakeShade(name, std::move(inputs), output, hlsl, glsl);
    };
    for (AVirtualDevice* device : {mDevice, hlslDevice.Get()}) {
        const bool hlsl = device == hlslDevice.Get();
        SCOPED_TRACE(hlsl ? "HLSL" : "GLSL");
        AutoPtr<FragmentGraph> graph = new FragmentGraph;
        AutoPtr<ShadeFragment> step = shade("LoopStep", {}, {"step", EType::Float3},
                                            "float3 LoopStep() { return float3(0.1875, 0.125, 0.0625); }\n");
        AutoPtr<ShadeFragment> count =
            shade("LoopCount", {}, {"count", EType::Uint}, "uint LoopCount() { return 2u; }\n");
        AutoPtr<ShadeFragment> start = shade("LoopStart", {}, {"start", EType::Float3},
                                             "float3 LoopStart() { return float3(0.0, 0.0, 0.0); }\n");
        const std::string add = "float3 AfterAdd(float3 a, float3 b) { return a + b; }\n";
        AutoPtr<ShadeFragment> accumulate =
            shade("LoopAdd", {{"a", EType::Float3}, {"b", EType::Float3}}, {"sum", EType::Float3},
                  "float3 LoopAdd(float3 a, float3 b) { return a + b; }\n");
        AutoPtr<ShadeFragment> offset = shade("AfterOffset", {}, {"offset", EType::Float3},
                                              "float3 AfterOffset() { return float3(0.25, 0.25, 0.25); }\n");
        AutoPtr<ShadeFragment> after =
            shade("AfterAdd", {{"a", EType::Float3}, {"b", EType::Float3}}, {"sum", EType::Float3}, add);
        AutoPtr<ShadeFragment> afterStep =
            shade("AfterAdd", {{"a", EType::Float3}, {"b", EType::Float3}}, {"sum", EType::Float3}, add);
        AutoPtr<AFragment> loop = Prototype("ManyLightLoop");
        AutoPtr<AFragment> opaque = Prototype("F3ToF4");
        ASSERT_TRUE(loop);
        for (AFragment* member : std::initializer_list<AFragment*>{step, count, start, accumulate, offset,
                                                                   after, afterStep, loop, opaque}) {
            graph->AddFragment(member);
        }
        FragmentGraph::Connect(start->Output(0), loop->Input(N("preloop")));
        FragmentGraph::Connect(count->Output(0), loop->Input(N("N")));
        FragmentGraph::Connect(loop->Output(0), accumulate->Input(0));
        FragmentGraph::Connect(step->Output(0), accumulate->Input(1));
        FragmentGraph::Connect(accumulate->Output(0), loop->Input(N("res")));
        FragmentGraph::Connect(loop->Output(0), after->Input(0));
        FragmentGraph::Connect(offset->Output(0), after->Input(1));
        FragmentGraph::Connect(after->Output(0), afterStep->Input(0));
        FragmentGraph::Connect(step->Output(0), afterStep->Input(1));
        FragmentGraph::Connect(afterStep->Output(0), opaque->Input(0));
        graph->SetRoot(opaque->Output(0), true, false);
        const Compiled compiled = CompileFor(*device, opaque->Output(0));
        ASSERT_TRUE(compiled.compiled) << compiled.text << compiled.errors;
        // The zero is written, not left to the driver, and in GLSL as a value of the type.
        EXPECT_TRUE(std::regex_search(
            compiled.text,
            std::regex("(float3 v_sum[0-9]+=0|vec3 v_sum[0-9]+=vec3\\(0\\));\r\nfor \\(; v_count[0-9]+>0; ")))
            << compiled.text;
        const Image expected(mWidth, mHeight, Color(1.0f, 0.75f, 0.5f, 1.0f));
        if (hlsl) {
            // The pixel stage alone, up to the technique, drawn over the quad.
            const std::string stages = compiled.text.substr(0, compiled.text.find("technique10"));
            const AutoPtr<EffectInstance> instance =
                MakeInstance(PixelProbeEffect(HlslProbeAsGlsl(stages, "material")));
            ASSERT_TRUE(instance) << compiled.text;
            EXPECT_THAT(Render([&] { Draw(MakeQuad(), instance); }), SamePixels(expected)) << compiled.text;
        } else {
            const AutoPtr<EffectInstance> instance = MakeInstance(compiled.text);
            ASSERT_TRUE(instance) << compiled.text;
            EXPECT_THAT(Render([&] { Draw(MakeQuad(), instance); }), SamePixels(expected)) << compiled.text;
        }
        Dismantle(*graph);
    }
}

// Each texture of a stage takes the next slot in the order its input is met; the first beyond the device's
// limit for the stage stops the stage with "too many textures".
TEST_F(StageCompilerGL, GiveTexturesTheirSlotsUpToTheLimit) {
    const int limit = mDevice->Caps()->MaxTextures(EShaderType::Pixel);
    ASSERT_GT(limit, 2);
    for (const int count : {limit, limit + 1}) {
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
        ShaderStageCompiler compiler(*mDevice);
        ASSERT_TRUE(compiler.SetupShaderStages(reader->Output(0), nullptr, InternA("material")));
        EXPECT_EQ(compiler.Compile(), count == limit);
        EXPECT_EQ(compiler.Errors().View(), count == limit ? "" : "too many textures");
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(reader->Input(k)->Index(), k);
        }
        if (count > limit) {
            // A compiler holding errors makes no effect.
            Messages();
            EXPECT_EQ(compiler.ToEffect(nullptr, 0), nullptr);
            EXPECT_THAT(Messages(),
                        testing::ElementsAre("There are errors when shader stages are compiled."));
        }
        Messages();
        Dismantle(*graph);
    }
}

struct VertexInputCase {
    const char* semantic;
    EType type;
    EVertexFieldUsage usage;
    EVertexFieldType fieldType;
    const char* semanticAfter;
};

// The vertex stage derives the mesh's format from its inputs' semantics, in any letter case, and puts its
// inputs into the order of the format's fields, under the fields' semantics. A colour is packed, whatever its
// input's type, or four floats; each stands alone in a stage here.
TEST_F(StageCompilerGL, DeriveTheVertexFormatFromTheInputs) {
    const std::vector<VertexInputCase> groups[] = {
        {
            {"texcoord3", EType::Float2, TexCoordUsage(3), EVertexFieldType::Float2, "TEXCOORD3"},
            {"NORMAL", EType::Float3, EVertexFieldUsage::Normal, EVertexFieldType::Float3, "NORMAL"},
            {"FColor", EType::Float4, EVertexFieldUsage::Color, EVertexFieldType::Float4, "COLOR"},
            {"position", EType::Float3, EVertexFieldUsage::Position, EVertexFieldType::Float3, "POSITION"},
            {"U5", EType::Int2, TexCoordUsage(5), EVertexFieldType::Int2, "TEXCOORD5"},
            {"PointSize", EType::Float, EVertexFieldUsage::PointSize, EVertexFieldType::Float1, "POINT_SIZE"},
            {"blendIndices", EType::Int4, EVertexFieldUsage::BlendIndices, EVertexFieldType::Int4,
             "BLEND_INDICES"},
            {"BLENDWEIGHTS", EType::Int3, EVertexFieldUsage::BlendWeights, EVertexFieldType::Int3,
             "BLEND_WEIGHTS"},
            {"Tangent", EType::Enum, EVertexFieldUsage::Tangent, EVertexFieldType::Int1, "TANGENT"},
            {"binormal", EType::Bool, EVertexFieldUsage::Binormal, EVertexFieldType::Int1, "BINORMAL"},
        },
        {{"c_dw", EType::Float4, EVertexFieldUsage::Color, EVertexFieldType::PackedColor, "COLOR"}},
        {{"Color1", EType::Float3, EVertexFieldUsage::Color, EVertexFieldType::PackedColor, "COLOR"}},
        {{"c_4f", EType::Float3, EVertexFieldUsage::Color, EVertexFieldType::Float4, "COLOR"}}};
    for (const std::vector<VertexInputCase>& cases : groups) {
        AutoPtr<ShadeFragment> reader = new ShadeFragment;
        reader->Name(N("reader"));
        reader->FragmentType(EFragmentType::Plumbing);
        for (std::size_t i = 0; i < cases.size(); ++i) {
            InParameter* input = AddInput(*reader, "in" + std::to_string(i), cases[i].type);
            input->Semantic(N(cases[i].semantic));
            input->IsVaryingInput(true);
        }
        // The stage set's position fragment reads them all, so they are the vertex stage's inputs.
        AddOutput(*reader, "Pc", EType::Float4);
        AutoPtr<ShaderStageSet> set = new ShaderStageSet;
        set->SetFlags(EStageFlags::UsePositionShader, true);
        AutoPtr<ShaderStageInstance> position = new ShaderStageInstance(EShaderType::Position);
        position->ShaderFragment(reader);
        set->AddInstance(position);

        Material material(false);
        ShaderStageCompiler compiler(*mDevice);
        ASSERT_TRUE(compiler.SetupShaderStages(material.root, set, InternA("material")));
        AVertexFormat* format = compiler.GetRequiredVertexFormat();
        ASSERT_TRUE(format);
        const AParameterSet& inputs = compiler.Stage(0)->Inputs();
        ASSERT_EQ(inputs.Count(), int(cases.size()));
        for (const VertexInputCase& row : cases) {
            SCOPED_TRACE(row.semantic);
            int at = -1;
            for (std::size_t k = 0; k < format->Fields().size(); ++k) {
                if (format->Fields()[k].FieldUsage() == row.usage) {
                    at = int(k);
                }
            }
            ASSERT_GE(at, 0);
            EXPECT_EQ(format->Fields()[at].FieldType(), row.fieldType);
            EXPECT_EQ(format->Fields()[at].UsageIndex(), UsageSet(row.usage));
            EXPECT_EQ(TextOf(inputs[at]->Semantic()), row.semanticAfter);
            EXPECT_EQ(inputs[at]->Type(), row.type);
        }
    }
}

struct DeviceClassCase {
    const wchar_t* deviceClass;
    const char* technique;
    std::vector<std::string> passLines;
    const char* pixelHead; ///< How the pixel function is declared.
};

// The device class chooses the language and its version, and with them the technique and its pass lines.
TEST_F(StageCompilerGL, WriteTheTechniqueOfTheDeviceClass) {
    const DeviceClassCase cases[] = {
        {L"VirtualDeviceGLCore",
         "technique Main\r\n{\r\n    pass P0\r\n    {\r\n",
         {"        VertexShader ( in vertexInS , out vertOutS VS_OUT ) = material_VS;\r\n",
          "        PixelShader ( in fragInS PIX_IN , out fragOutS ) = material;\r\n"},
         "void main()"},
        {L"VirtualDeviceDx11",
         "technique10 main\r\n{ \r\n    pass P0 \r\n    { \r\n",
         {"        SetVertexShader( CompileShader( ", "        SetGeometryShader( NULL ); \r\n",
          "        SetPixelShader( CompileShader( "},
         ") : SV_Target"},
        {L"VirtualDeviceDx9",
         "technique main\r\n{ \r\n    pass P0 \r\n    { \r\n",
         {"        VertexShader = compile ", "        PixelShader = compile "},
         ") : COLOR0"},
    };
    for (const DeviceClassCase& row : cases) {
        SCOPED_TRACE(ToUtf8(row.deviceClass));
        DiagnosticSetup setup{.className = Intern(row.deviceClass)};
        const AutoPtr<AVirtualDevice> device = CreateDiagDevice(setup);
        Material material(true);
        ShaderStageCompiler compiler(*device);
        ASSERT_TRUE(compiler.SetupShaderStages(material.root, nullptr, InternA("material")));
        ASSERT_TRUE(compiler.Compile());
        const std::string text(compiler.FxFullSource().View());
        const std::size_t technique = text.find(row.technique);
        ASSERT_NE(technique, std::string::npos) << text;
        std::size_t at = technique;
        for (const std::string& line : row.passLines) {
            at = text.find(line, at);
            EXPECT_NE(at, std::string::npos) << line << "\n" << text;
        }
        // Only the geometry stage is ever set to none: no device class has a version that takes hull and
        // domain stages.
        EXPECT_EQ(text.find("NULL") != std::string::npos, row.passLines.size() == 3);
        EXPECT_EQ(text.find("NULL"), text.rfind("NULL"));
        EXPECT_NE(text.find(row.pixelHead), std::string::npos) << text;
        EXPECT_EQ(ViewOf(compiler.ShaderName(EShaderType::Vertex)), "material_VS");
        EXPECT_EQ(ViewOf(compiler.ShaderName(EShaderType::Pixel)), "material");
        EXPECT_EQ(compiler.ShaderName(EShaderType::Compute), nullptr);
        EXPECT_EQ(compiler.ShaderName(EShaderType::Geometry), nullptr);
        if (row.deviceClass != std::wstring_view(L"VirtualDeviceGLCore")) {
            EXPECT_TRUE(GlslangAccepts(Preprocessed(text, {}), row.technique[9] != '1')) << text;
        }
    }
}

// A vector generator that a material sets serves each of its compilations alike: what a splice renames on
// it is put back when the compilation ends.
TEST_F(StageCompilerGL, SpliceTheSetVectorGeneratorInEveryCompilation) {
    AutoPtr<ShadeFragment> generator =
        MakeShade("ownVector", {{"InstancedVector", EType::Float3, L"tangent", true}},
                  {"InstancedVector", EType::Float3, L"tangent"}, "float3 ownVector(float3 v) { return v; }",
                  "vec3 ownVector(vec3 v) { return v; }");
    // A value of the model-space tangent that the vertex stage computes, in the class factory, from which
    // the vertex stage takes its own copy.
    AutoPtr<ShadeFragment> prototype =
        MakeShade("bentTangent", {{"t", EType::Float3, L"tangent"}}, {"bentTangent", EType::Float3},
                  "float3 bentTangent(float3 v) { return v; }", "vec3 bentTangent(vec3 v) { return v; }");
    prototype->FragmentType(EFragmentType::Interpolant);
    prototype->Input(0)->IsModelSpace(true);
    for (int i = 0; i < prototype->ImplementationCount(); ++i) {
        static_cast<SourceImplementation*>(prototype->Implementation(i))
            ->AlternateSource(InternA(i < 2 ? "float3 ibentTangent(float3 t) { return t; }"
                                            : "vec3 ibentTangent(vec3 t) { return t; }"),
                              0);
    }
    ASSERT_TRUE(ObjModel::Factory().AddObject(prototype));
    for (int compilation = 0; compilation < 2; ++compilation) {
        SCOPED_TRACE(compilation);
        AutoPtr<AFragment> bent = Prototype("bentTangent");
        AutoPtr<FragmentGraph> graph = new FragmentGraph;
        AutoPtr<AFragment> opaque = Prototype("F3ToF4");
        graph->AddFragment(bent);
        graph->AddFragment(opaque);
        FragmentGraph::Connect(bent->Output(0), opaque->Input(0));
        graph->SetRoot(opaque->Output(0), true, false);
        {
            ShaderStageCompiler compiler(*mDevice);
            compiler.UseInstanceDraw(true);
            compiler.SetInstancedVectorGenerator(generator);
            ASSERT_TRUE(compiler.SetupShaderStages(opaque->Output(0), nullptr, InternA("bent")));
            ASSERT_TRUE(compiler.Compile()) << compiler.Errors().View();
            const std::string text(compiler.FxFullSource().View());
            EXPECT_NE(text.find("ownVector( t )"), std::string::npos) << text;
        }
        EXPECT_EQ(generator->Input(0)->Name(), N("InstancedVector"));
        EXPECT_EQ(generator->Input(0)->Semantic(), N("tangent"));
        EXPECT_EQ(generator->Output(0)->Semantic(), N("tangent"));
        Dismantle(*graph);
    }
    EXPECT_TRUE(ObjModel::Factory().RemoveObject(N("bentTangent")));
}

// A name taken from the shader cannot leave the folder, and a write that fails is reported as a failure.
TEST_F(StageCompilerGL, WriteTheTextIntoTheFolderOnly) {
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
        ShaderStageCompiler compiler(*mDevice);
        ASSERT_TRUE(compiler.SetupShaderStages(material.root, nullptr, InternA(name)));
        ASSERT_TRUE(compiler.Compile());
        ASSERT_TRUE(compiler.ToFile(&folder, nullptr));
        EXPECT_EQ(scratch.Read("out/" + file), std::string(compiler.FxFullSource().View()));
    }
    EXPECT_FALSE(std::filesystem::exists(scratch.Root() + "/escape"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.Root() + "/out"),
                            std::filesystem::directory_iterator()),
              4);

    ShaderStageCompiler compiler(*mDevice);
    ASSERT_TRUE(compiler.SetupShaderStages(material.root, nullptr, InternA("material")));
    ASSERT_TRUE(compiler.Compile());
    const KString missing = ToWide(scratch.Root() + "/none/");
    EXPECT_FALSE(compiler.ToFile(&missing, nullptr));
    const KString empty;
    EXPECT_FALSE(compiler.ToFile(nullptr, &empty));
    EXPECT_THAT(Messages(), testing::ElementsAre(testing::StartsWith("Failed to open the file named "),
                                                 "Empty file name."));
    // Without a pixel stage there is no name to write under.
    ShaderStageCompiler unset(*mDevice);
    EXPECT_FALSE(unset.ToFile(&folder, nullptr));
    EXPECT_THAT(Messages(), testing::ElementsAre("Failed to generate the pixel shader stage."));
}

// The device's effect from the text, and, when the device cannot compile it, a dump into the error folder
// under a name that stays inside it.
TEST_F(StageCompilerGL, MakeTheEffectOrDumpTheText) {
    Material material(false);
    {
        ShaderStageCompiler compiler(*mDevice);
        ASSERT_TRUE(compiler.SetupShaderStages(material.root, nullptr, InternA("material")));
        ASSERT_TRUE(compiler.Compile());
        const AutoPtr<IRenderEffect> effect = compiler.ToEffect(nullptr, 0);
        ASSERT_TRUE(effect);
        const AutoPtr<EffectInstance> instance = effect->NewInstance();
        Set(instance, "f3", vec3<float>(0.0f, 0.0f, 1.0f));
        EXPECT_THAT(Render([&] { Draw(MakeQuad(), instance); }), SamePixels(Image(mWidth, mHeight, kBlue)));
    }

    const ScratchFolder scratch;
    ShaderStageCompiler::ErrorOutputDirectory(ToWide(scratch.Root() + "/"));
    AutoPtr<FragmentGraph> graph = new FragmentGraph;
    AutoPtr<AFragment> opaque = Prototype("F3ToF4");
    AutoPtr<ShadeFragment> bare = new ShadeFragment;
    bare->Name(N("bare"));
    bare->FragmentType(EFragmentType::Plumbing);
    AddOutput(*bare, "f3", EType::Float3);
    graph->AddFragment(opaque);
    graph->AddFragment(bare);
    FragmentGraph::Connect(bare->Output(0), opaque->Input(0));
    graph->SetRoot(opaque->Output(0), true, false);
    // A name too long for a file is shortened, and keeps its extension.
    for (const auto& [name, file] : std::vector<std::pair<std::string, std::string>>{
             {"../broken", ".._broken.vyrfx"}, {std::string(300, 'b'), std::string(249, 'b') + ".vyrfx"}}) {
        SCOPED_TRACE(name);
        ShaderStageCompiler compiler(*mDevice);
        ASSERT_TRUE(compiler.SetupShaderStages(opaque->Output(0), nullptr, InternA(name)));
        ASSERT_TRUE(compiler.Compile());
        EXPECT_EQ(compiler.ToEffect(nullptr, 0), nullptr);
        EXPECT_EQ(scratch.Read(file), std::string(compiler.FxFullSource().View()));
    }
    ShaderStageCompiler::ErrorOutputDirectory(KString());
    const std::vector<std::string> messages = Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Failed to acquire FX effect.");
    Dismantle(*graph);
}

// An auto input that no library fragment computes fails the analysis; a fragment without an implementation
// in the language is only a warning, so the text alone decides.
TEST_F(StageCompilerGL, ReportWhatCannotBeCompiled) {
    {
        AutoPtr<FragmentGraph> graph = new FragmentGraph;
        AutoPtr<ShadeFragment> reader = new ShadeFragment;
        reader->Name(N("reader"));
        reader->FragmentType(EFragmentType::Plumbing);
        InParameter* unknown = AddInput(*reader, "noSuchInput", EType::Float3);
        unknown->IsVaryingInput(true);
        const AutoPtr<AParameter> row = new AParameter(N("noSuchInput"), N("TEXTURE"), EType::Float3, false);
        FragmentInputs::AddDefaultInput(row, EShaderType::Pixel);
        AddOutput(*reader, "out", EType::Float4);
        graph->AddFragment(reader);
        graph->SetRoot(reader->Output(0), true, false);
        ShaderStageCompiler compiler(*mDevice);
        EXPECT_FALSE(compiler.SetupShaderStages(reader->Output(0), nullptr, InternA("material")));
        FragmentInputs::RemoveDefaultInput(row, EShaderType::Pixel);
        Dismantle(*graph);
    }
    EXPECT_THAT(Messages(), testing::ElementsAre("Failed to analyze auto input parameters.",
                                                 "Analyze pixel shader stage failed."));
    // So does one that a stage set's geometry fragment reads, and the geometry stage says so.
    {
        AutoPtr<ShadeFragment> reader = PassTriangle();
        InParameter* unknown = AddInput(*reader, "noSuchInput", EType::Float3);
        unknown->IsVaryingInput(true);
        const AutoPtr<AParameter> row = new AParameter(N("noSuchInput"), N("TEXTURE"), EType::Float3, false);
        FragmentInputs::AddDefaultInput(row, EShaderType::Geometry);
        AutoPtr<ShaderStageSet> set = new ShaderStageSet;
        set->SetFlags(EStageFlags::UseGeometryShader, true);
        AutoPtr<ShaderStageInstance> geometry = new ShaderStageInstance(EShaderType::Geometry);
        geometry->ShaderFragment(reader);
        set->AddInstance(geometry);
        Material material(false);
        ShaderStageCompiler compiler(*mDevice);
        EXPECT_FALSE(compiler.SetupShaderStages(material.root, set, InternA("material")));
        FragmentInputs::RemoveDefaultInput(row, EShaderType::Geometry);
    }
    EXPECT_THAT(Messages(), testing::ElementsAre("Failed to analyze auto input parameters.",
                                                 "Analyze geometry shader stage failed."));
    {
        AutoPtr<FragmentGraph> graph = new FragmentGraph;
        AutoPtr<AFragment> opaque = Prototype("F3ToF4");
        AutoPtr<ShadeFragment> bare = new ShadeFragment;
        bare->Name(N("bare"));
        bare->FragmentType(EFragmentType::Plumbing);
        AddOutput(*bare, "f3", EType::Float3);
        graph->AddFragment(opaque);
        graph->AddFragment(bare);
        FragmentGraph::Connect(bare->Output(0), opaque->Input(0));
        graph->SetRoot(opaque->Output(0), true, false);
        ShaderStageCompiler compiler(*mDevice);
        ASSERT_TRUE(compiler.SetupShaderStages(opaque->Output(0), nullptr, InternA("material")));
        EXPECT_TRUE(compiler.Compile());
        EXPECT_NE(std::string(compiler.FxFullSource().View()).find("// Fragment not found: bare\r\n"),
                  std::string::npos);
        Dismantle(*graph);
    }
    EXPECT_THAT(Messages(), testing::ElementsAre(testing::HasSubstr("Fragment not found: ")));
    // So does a record whose member is read, in its declaration and its call.
    {
        AutoPtr<FragmentGraph> graph = new FragmentGraph;
        AutoPtr<AFragment> opaque = Prototype("F3ToF4");
        AutoPtr<ShadeFragment> record = new ShadeFragment;
        record->Name(N("bareRecord"));
        record->FragmentType(EFragmentType::Structure);
        AddOutput(*record, "whole", EType::Struct);
        AddOutput(*record, "member", EType::Float3);
        graph->AddFragment(opaque);
        graph->AddFragment(record);
        FragmentGraph::Connect(record->Output(1), opaque->Input(0));
        graph->SetRoot(opaque->Output(0), true, false);
        ShaderStageCompiler compiler(*mDevice);
        ASSERT_TRUE(compiler.SetupShaderStages(opaque->Output(0), nullptr, InternA("material")));
        EXPECT_TRUE(compiler.Compile());
        const std::string text(compiler.FxFullSource().View());
        EXPECT_NE(text.find("    // Fragment not found: bareRecord\r\n"), std::string::npos) << text;
        Dismantle(*graph);
    }
    // Once for its record's declaration and once for its function.
    EXPECT_THAT(Messages(),
                testing::ElementsAre("Fragment not found: bareRecord", "Fragment not found: bareRecord"));
    // A counted loop whose counter nothing feeds has no loop to write: the stage fails, rather than close
    // a block that it never opened.
    {
        AutoPtr<FragmentGraph> graph = new FragmentGraph;
        AutoPtr<AFragment> loop = Prototype("ManyLightLoop");
        ASSERT_TRUE(loop);
        graph->AddFragment(loop);
        graph->SetRoot(loop->Output(0), true, false);
        ShaderStageCompiler compiler(*mDevice);
        ASSERT_TRUE(compiler.SetupShaderStages(loop->Output(0), nullptr, InternA("material")));
        EXPECT_FALSE(compiler.Compile()) << compiler.FxFullSource().View();
        EXPECT_EQ(std::string(compiler.Errors().View()), "the counted loop ManyLightLoop has no counter\r\n");
        EXPECT_EQ(compiler.ToEffect(nullptr, 0), nullptr);
        Dismantle(*graph);
    }
    // The effect is refused for the stage's own error, not sent to the device to fail there.
    EXPECT_THAT(Messages(), testing::ElementsAre("Compile shader stage No.3 failed.",
                                                 "There are errors when shader stages are compiled."));
    // An accumulator whose switch no graph holds says which one it looked for.
    {
        AutoPtr<FragmentGraph> graph = new FragmentGraph;
        AutoPtr<AFragment> accumulate = Prototype("accumLight");
        ASSERT_TRUE(accumulate);
        graph->AddFragment(accumulate);
        accumulate->Input(N("selector"))->AsString(L"noSuchSelector");
        graph->SetRoot(accumulate->Output(0), true, false);
        ShaderStageCompiler compiler(*mDevice);
        ASSERT_TRUE(compiler.SetupShaderStages(accumulate->Output(0), nullptr, InternA("material")));
        EXPECT_FALSE(compiler.Compile()) << compiler.FxFullSource().View();
        EXPECT_EQ(std::string(compiler.Errors().View()),
                  "no graph holds the accumulator's switch noSuchSelector\r\n");
        EXPECT_EQ(compiler.ToEffect(nullptr, 0), nullptr);
        Dismantle(*graph);
    }
    EXPECT_THAT(Messages(), testing::ElementsAre("Compile shader stage No.3 failed.",
                                                 "There are errors when shader stages are compiled."));
    // A counted loop whose value before the loop, or whose step, cannot be compiled fails with it.
    for (const char* fed : {"preloop", "res"}) {
        SCOPED_TRACE(fed);
        AutoPtr<FragmentGraph> graph = new FragmentGraph;
        AutoPtr<AFragment> loop = Prototype("ManyLightLoop");
        AutoPtr<AFragment> accumulate = Prototype("accumLight");
        AutoPtr<ShadeFragment> count =
            MakeShade("LoopCount", {}, {"count", EType::Uint}, "uint LoopCount() { return 2u; }\n",
                      "uint LoopCount() { return 2u; }\n");
        ASSERT_TRUE(loop && accumulate);
        for (AFragment* member : {loop.Get(), accumulate.Get(), static_cast<AFragment*>(count.Get())}) {
            graph->AddFragment(member);
        }
        accumulate->Input(N("selector"))->AsString(L"noSuchSelector");
        FragmentGraph::Connect(accumulate->Output(0), loop->Input(N(fed)));
        FragmentGraph::Connect(count->Output(0), loop->Input(N("N")));
        graph->SetRoot(loop->Output(0), true, false);
        ShaderStageCompiler compiler(*mDevice);
        ASSERT_TRUE(compiler.SetupShaderStages(loop->Output(0), nullptr, InternA("material")));
        EXPECT_FALSE(compiler.Compile()) << compiler.FxFullSource().View();
        EXPECT_EQ(std::string(compiler.Errors().View()),
                  "no graph holds the accumulator's switch noSuchSelector\r\n");
        Dismantle(*graph);
        EXPECT_THAT(Messages(), testing::ElementsAre("Compile shader stage No.3 failed."));
    }
}

} // namespace
} // namespace Vyr::Test

namespace Vyr::Test {
namespace {

/// A chain of diamonds: in each, two copies of "saturateFloat3" read the value before and "lerpFloat3" joins
/// them, so that every fragment is reached along twice as many paths as the one after it. The value is
/// unchanged for values within 0 to 1; the lerps share one input "factor" and the first pair one input
/// "value". Written to fragment XML and read back.
AutoPtr<FragmentGraph> DiamondChain(int diamonds) {
    AutoPtr<FragmentGraph> built = new FragmentGraph;
    built->Name(N("diamonds"));
    const auto add = [&](const char* prototype, const std::string& name) {
        AutoPtr<AFragment> copy = Prototype(prototype);
        copy->Name(N(name));
        built->AddFragment(copy);
        return copy.Get();
    };
    OutParameter* previous = nullptr;
    for (int k = 0; k < diamonds; ++k) {
        const std::string index = std::to_string(k);
        AFragment* left = add("saturateFloat3", "a" + index);
        AFragment* right = add("saturateFloat3", "b" + index);
        AFragment* join = add("lerpFloat3", "d" + index);
        if (previous) {
            FragmentGraph::Connect(previous, left->Input(0));
            FragmentGraph::Connect(previous, right->Input(0));
        }
        FragmentGraph::Connect(left->Output(0), join->Input(0));
        FragmentGraph::Connect(right->Output(0), join->Input(1));
        previous = join->Output(0);
    }
    AFragment* opaque = add("F3ToF4", "opaque");
    FragmentGraph::Connect(previous, opaque->Input(0));
    built->SetRoot(opaque->Output(0), true, false);
    StringBuilderA xml;
    built->ToXML(xml);
    Dismantle(*built);
    AutoPtr<FragmentGraph> read = new FragmentGraph;
    return read->FromXML(xml) ? read : nullptr;
}

// Each fragment of a chain of 64 diamonds is written once, and each walk over the graph visits it once:
// walked path by path, the graph would not compile within the age of the machine.
TEST_F(StageCompilerGL, CompileAChainOfDiamondsReadFromXML) {
    constexpr int kDiamonds = 64;
    const AutoPtr<FragmentGraph> graph = DiamondChain(kDiamonds);
    ASSERT_TRUE(graph);
    OutParameter* root = graph->Output(0);
    ASSERT_TRUE(root);
    const Compiled compiled = CompileFor(*mDevice, root);
    ASSERT_TRUE(compiled.compiled) << compiled.errors;
    EXPECT_EQ(compiled.errors, "");
    std::size_t calls = 0;
    for (auto at = compiled.text.find("lerpFloat3( "); at != std::string::npos;
         at = compiled.text.find("lerpFloat3( ", at + 1)) {
        ++calls;
    }
    EXPECT_EQ(calls, std::size_t(kDiamonds));
    const AutoPtr<EffectInstance> instance = MakeInstance(compiled.text);
    ASSERT_TRUE(instance);
    Set(instance, "value", vec3<float>(0.25f, 0.5f, 0.75f));
    Set(instance, "factor", 0.3f);
    EXPECT_THAT(Render([&] { Draw(MakeQuad(), instance); }),
                SamePixels(Image(mWidth, mHeight, Color(0.25f, 0.5f, 0.75f, 1.0f))));
    Dismantle(*graph);
}

} // namespace
} // namespace Vyr::Test

namespace Vyr::Test {
namespace {

struct StageKindCase {
    const char* name;
    AutoPtr<ShaderStageSet> (*stages)();
    const wchar_t* direct3D; ///< The Direct3D device class whose HLSL 10.0 text glslang compiles.
};

AutoPtr<ShaderStageSet> NoStageSet() {
    return nullptr;
}

AutoPtr<ShaderStageSet> GeometryStageSet() {
    AutoPtr<ShaderStageSet> set = new ShaderStageSet;
    set->SetFlags(EStageFlags::UseGeometryShader, true);
    AutoPtr<ShaderStageInstance> geometry = new ShaderStageInstance(EShaderType::Geometry);
    geometry->ShaderFragment(PassTriangle());
    set->AddInstance(geometry);
    return set;
}

/// An attribute as the driver reflects it.
struct ActiveAttribute {
    std::string name;
    GLint location;
    int components;
    bool isInteger;
};

std::vector<ActiveAttribute> ActiveAttributes(GLuint program) {
    std::vector<ActiveAttribute> attributes;
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
    for (GLint i = 0; i < count; ++i) {
        std::array<char, 256> name{};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttrib(program, static_cast<GLuint>(i), name.size(), nullptr, &size, &type, name.data());
        if (std::string_view(name.data()).starts_with("gl_")) {
            continue;
        }
        constexpr std::pair<GLenum, std::pair<int, bool>> kTypes[] = {{GL_FLOAT, {1, false}},
                                                                      {GL_FLOAT_VEC2, {2, false}},
                                                                      {GL_FLOAT_VEC3, {3, false}},
                                                                      {GL_FLOAT_VEC4, {4, false}},
                                                                      {GL_INT, {1, true}},
                                                                      {GL_INT_VEC2, {2, true}},
                                                                      {GL_INT_VEC3, {3, true}},
                                                                      {GL_INT_VEC4, {4, true}},
                                                                      {GL_UNSIGNED_INT, {1, true}},
                                                                      {GL_UNSIGNED_INT_VEC2, {2, true}},
                                                                      {GL_UNSIGNED_INT_VEC3, {3, true}},
                                                                      {GL_UNSIGNED_INT_VEC4, {4, true}}};
        ActiveAttribute attribute{name.data(), glGetAttribLocation(program, name.data()), 0, false};
        for (const auto& [glType, shape] : kTypes) {
            if (glType == type) {
                std::tie(attribute.components, attribute.isInteger) = shape;
            }
        }
        attributes.push_back(attribute);
    }
    return attributes;
}

/// The field that the OpenGL device feeds to an input of that semantic: by usage and set, or by name for a
/// named usage; tangents and binormals also go as texture coordinate sets 6 and 7.
const VertexField* FieldForSemantic(const AVertexFormat& format, const std::string& semantic) {
    const EVertexFieldUsage usage = EffectText::UsageOfSemantic(semantic);
    const auto withSet = [](const VertexField& field) {
        return UsageSet(field.FieldUsage()) == 0 && field.UsageIndex() > 0
                   ? UsageOfSet(field.FieldUsage(), field.UsageIndex())
                   : field.FieldUsage();
    };
    const auto find = [&](EVertexFieldUsage wanted) -> const VertexField* {
        for (const VertexField& field : format.Fields()) {
            if (wanted == EVertexFieldUsage::Named
                    ? field.FieldUsage() == EVertexFieldUsage::Named && field.UsageName() &&
                          EqualsNoCase(field.UsageName()->View(), ToWide(semantic))
                    : withSet(field) == wanted) {
                return &field;
            }
        }
        return nullptr;
    };
    if (const VertexField* field = find(usage)) {
        return field;
    }
    if (usage == EVertexFieldUsage::Tangent || usage == TexCoordUsage(6)) {
        return find(usage == EVertexFieldUsage::Tangent ? TexCoordUsage(6) : EVertexFieldUsage::Tangent);
    }
    if (usage == EVertexFieldUsage::Binormal || usage == TexCoordUsage(7)) {
        return find(usage == EVertexFieldUsage::Binormal ? TexCoordUsage(7) : EVertexFieldUsage::Binormal);
    }
    return nullptr;
}

/// The driver's own reflection of the program that the device's effect text makes, against a vertex format:
/// each active attribute sits at the location of a declared input, and the field that the device feeds it
/// has the attribute's component count and kind; every field of the format feeds an attribute.
void ExpectDriverAgrees(std::string_view effectText, const AVertexFormat& format) {
    const EffectText::ReadResult read = EffectText::ReadEffect(effectText);
    ASSERT_TRUE(read.effect) << read.error;
    ASSERT_FALSE(read.effect->techniques.empty());
    ASSERT_FALSE(read.effect->techniques[0].passes.empty());
    const EffectText::Pass& pass = read.effect->techniques[0].passes[0];
    const BareContext context;
    ASSERT_TRUE(context);
    std::string log;
    const GLuint program = BareContext::Link({{GL_VERTEX_SHADER, pass.sources[0]},
                                              {GL_TESS_CONTROL_SHADER, pass.sources[1]},
                                              {GL_TESS_EVALUATION_SHADER, pass.sources[2]},
                                              {GL_GEOMETRY_SHADER, pass.sources[3]},
                                              {GL_FRAGMENT_SHADER, pass.sources[4]}},
                                             log);
    ASSERT_NE(program, 0u) << log;
    std::vector<bool> fed(format.Fields().size(), false);
    for (const ActiveAttribute& attribute : ActiveAttributes(program)) {
        SCOPED_TRACE(attribute.name);
        ASSERT_GE(attribute.location, 0);
        ASSERT_LT(static_cast<std::size_t>(attribute.location), pass.vertexInputs.size());
        const EffectText::Variable& input = pass.vertexInputs[static_cast<std::size_t>(attribute.location)];
        const VertexField* field = FieldForSemantic(format, input.semantic);
        ASSERT_TRUE(field) << "no field for " << input.semantic;
        fed[static_cast<std::size_t>(field - format.Fields().data())] = true;
        const EVertexFieldType type = field->FieldType();
        const bool isInteger = type >= EVertexFieldType::Int1 && type <= EVertexFieldType::Int4;
        EXPECT_EQ(attribute.isInteger, isInteger) << input.semantic;
        EXPECT_EQ(attribute.components, SizeInWords(type)) << input.semantic;
    }
    for (std::size_t k = 0; k < fed.size(); ++k) {
        EXPECT_TRUE(fed[k]) << "field " << k << " feeds no active attribute";
    }
    glDeleteProgram(program);
}

// Every stage kind, one effect each: the HLSL 10.0 stages compile in glslang, the GLSL stages link in the
// driver, and the vertex attributes that the device's effect asks for are the fields of the vertex format
// that the vertex stage derives, field by field, as are the attributes that the driver reflects of the
// linked program.
TEST_F(StageCompilerGL, EveryStageKindCompilesAndAgreesOnTheVertexFormat) {
    const StageKindCase cases[] = {{"vertex and pixel", NoStageSet, L"VirtualDeviceDx10"},
                                   {"geometry", GeometryStageSet, L"VirtualDeviceDx10"},
                                   {"tessellation", PNTriangles, L"VirtualDeviceDx11"}};
    for (const StageKindCase& row : cases) {
        SCOPED_TRACE(row.name);
        const AutoPtr<ShaderStageSet> set = row.stages();
        {
            DiagnosticSetup setup{.className = Intern(row.direct3D)};
            const AutoPtr<AVirtualDevice> direct3D = CreateDiagDevice(setup);
            Material material(true);
            ShaderStageCompiler compiler(*direct3D);
            ASSERT_TRUE(compiler.SetupShaderStages(material.root, set, InternA("material")));
            ASSERT_TRUE(compiler.Compile());
            const std::string text(compiler.FxFullSource().View());
            EXPECT_TRUE(GlslangAccepts(Preprocessed(text, {}), false)) << text;
            // Clearing empties every stage's text and errors.
            for (int slot = 0; slot < ShaderStageCompiler::NUM_OF_SHADER_STAGES; ++slot) {
                if (AShaderStage* stage = compiler.Stage(slot)) {
                    EXPECT_FALSE(stage->FullSource().View().empty()) << slot;
                    stage->Errors() += "an error\r\n";
                }
            }
            compiler.ClearFullSource();
            compiler.ClearErrors();
            for (int slot = 0; slot < ShaderStageCompiler::NUM_OF_SHADER_STAGES; ++slot) {
                if (AShaderStage* stage = compiler.Stage(slot)) {
                    EXPECT_EQ(stage->FullSource().View(), "") << slot;
                }
            }
            EXPECT_EQ(compiler.Errors().View(), "");
        }
        Material material(true);
        ShaderStageCompiler compiler(*mDevice);
        ASSERT_TRUE(compiler.SetupShaderStages(material.root, set, InternA("material")));
        ASSERT_TRUE(compiler.Compile());
        const AutoPtr<IRenderEffect> effect = compiler.ToEffect(nullptr, 0);
        ASSERT_TRUE(effect) << compiler.FxFullSource().View();
        const AutoPtr<EffectInstance> instance = effect->NewInstance();
        const AVertexFormat* derived = compiler.GetRequiredVertexFormat();
        ASSERT_TRUE(derived);
        EXPECT_FALSE(derived->Fields().empty());
        const AVertexFormat& asked = effect->RequiredVertexFormat(instance, set);
        ASSERT_EQ(asked.Fields().size(), derived->Fields().size());
        for (std::size_t k = 0; k < derived->Fields().size(); ++k) {
            EXPECT_EQ(asked.Fields()[k].FieldUsage(), derived->Fields()[k].FieldUsage()) << k;
            EXPECT_EQ(asked.Fields()[k].UsageIndex(), derived->Fields()[k].UsageIndex()) << k;
            EXPECT_EQ(asked.Fields()[k].FieldType(), derived->Fields()[k].FieldType()) << k;
        }
        ExpectDriverAgrees(compiler.FxFullSource().View(), *derived);
    }
}

} // namespace
} // namespace Vyr::Test

namespace Vyr::Test {
namespace {

/// A graph of one fragment, the root, that `code` computes in both languages.
struct OneFragment {
    OneFragment(const char* name, const std::vector<ParameterSpec>& inputs, EType result,
                const std::string& hlsl, const std::string& glsl)
        : shade(MakeShade(name, inputs, {"result", result}, hlsl, glsl)) {
        graph->AddFragment(shade);
        graph->SetRoot(shade->Output(0), true, false);
    }
    OneFragment(const OneFragment&) = delete;
    OneFragment& operator=(const OneFragment&) = delete;
    ~OneFragment() { Dismantle(*graph); }

    AutoPtr<ShadeFragment> shade;
    AutoPtr<FragmentGraph> graph = new FragmentGraph;
};

// What no render target can take, or what no stage hands the pixel stage, is refused by the compilers with
// an error that names it, before a driver is asked: a varying input that no table knows, such as the clip
// position, and a result of two or three components. Each compiler and language says the same.
TEST_F(StageCompilerGL, RefuseWhatThePixelStageCannotRead) {
    DiagnosticSetup setup{.className = N("VirtualDeviceDx10")};
    const AutoPtr<AVirtualDevice> direct3D = CreateDiagDevice(setup);
    const OneFragment clipped("clipped", {{"Pc", EType::Float4, nullptr, true}}, EType::Float4,
                              "float4 clipped(float4 p) { return float4(p.xy * 0.5 + 0.5, 0.0, 1.0); }",
                              "vec4 clipped(vec4 p) { return vec4(p.xy * 0.5 + 0.5, 0.0, 1.0); }");
    const OneFragment narrow("narrow", {}, EType::Float3, "float3 narrow() { return float3(0.5, 0.5, 0.5); }",
                             "vec3 narrow() { return vec3(0.5, 0.5, 0.5); }");
    const struct {
        const OneFragment& graph;
        const char* error;
    } rows[] = {
        {clipped, "no stage before the pixel stage hands on its varying input Pc\r\n"},
        {narrow, "the pixel stage's result is a float3, which no render target takes\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.error);
        OutParameter* root = row.graph.shade->Output(0);
        for (AVirtualDevice* device : {mDevice, direct3D.Get()}) {
            const Compiled staged = CompileFor(*device, root);
            EXPECT_TRUE(staged.setUp);
            EXPECT_FALSE(staged.compiled) << staged.text;
            EXPECT_EQ(staged.errors, row.error);
            EXPECT_THAT(Messages(), testing::ElementsAre("Compile shader stage No.3 failed."));
        }
        const Compiled single = SinglePass(*mDevice, root);
        EXPECT_FALSE(single.compiled) << single.text;
        EXPECT_EQ(single.errors, row.error);
    }
}

// A scalar result fills the render target's four components, as HLSL spreads it by itself: the text of each
// compiler draws it on OpenGL, and the HLSL 10.0 stages compile.
TEST_F(StageCompilerGL, SpreadAScalarResultOverTheTarget) {
    const OneFragment grey("grey", {}, EType::Float, "float grey() { return 0.5; }",
                           "float grey() { return 0.5; }");
    OutParameter* root = grey.shade->Output(0);
    const Image expected(mWidth, mHeight, [](int, int) { return Color(0.5f, 0.5f, 0.5f, 0.5f); });
    for (const bool singlePass : {false, true}) {
        SCOPED_TRACE(singlePass ? "single pass" : "stage by stage");
        const Compiled compiled = singlePass ? SinglePass(*mDevice, root) : CompileFor(*mDevice, root);
        ASSERT_TRUE(compiled.compiled) << compiled.errors << compiled.text;
        const AutoPtr<EffectInstance> instance = MakeInstance(compiled.text);
        ASSERT_TRUE(instance) << compiled.text;
        EXPECT_THAT(Render([&] { Draw(MakeQuad(), instance); }), SamePixels(expected)) << compiled.text;
    }
    DiagnosticSetup setup{.className = N("VirtualDeviceDx10")};
    const AutoPtr<AVirtualDevice> direct3D = CreateDiagDevice(setup);
    const Compiled compiled = CompileFor(*direct3D, root);
    ASSERT_TRUE(compiled.compiled) << compiled.errors << compiled.text;
    EXPECT_TRUE(GlslangAccepts(Preprocessed(compiled.text, {}), false)) << compiled.text;
}

} // namespace
} // namespace Vyr::Test
