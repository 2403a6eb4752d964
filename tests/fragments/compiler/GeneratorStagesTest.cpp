#include "common/effect_text/preprocessor/Preprocessor.h"
#include "fragments/compiler/StagePair.h"
#include "support/Glslang.h"
#include "support/PictureTest.h"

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

AutoPtr<BaseSourceGenerator> HLSLGenerator(float version) {
    AutoPtr<BaseSourceGenerator> generator = new BaseSourceGenerator;
    generator->LanguageVersion(version);
    return generator;
}

AutoPtr<GLSLSourceGenerator> GLSLGenerator() {
    AutoPtr<GLSLSourceGenerator> generator = new GLSLSourceGenerator;
    generator->Language(N("GLSL"));
    generator->LanguageVersion(3.0f);
    return generator;
}

/// A parameter of every type that has a value text, each with a value of its own.
std::vector<AutoPtr<AParameter>> ValuesOfEveryType(std::string_view prefix, bool withUint) {
    std::vector<AutoPtr<AParameter>> values;
    const auto add = [&](EType type, auto value) {
        AutoPtr<AParameter> p = new AParameter(N(std::string(prefix) + std::to_string(values.size())), type);
        p->Value(value);
        values.push_back(p);
    };
    add(EType::Bool, true);
    add(EType::Int, -7);
    if (withUint) {
        add(EType::Uint, 4000000000u);
    }
    add(EType::Float, 0.1f);
    add(EType::Float, 1e-30f);
    add(EType::Float2, vec2<float>(1.0f / 3.0f, -2.0f));
    add(EType::Float3, vec3<float>(-0.0f, 16777216.0f, 3.4028235e38f));
    add(EType::Color, vec3<float>(0.25f, 0.5f, 1.0f));
    add(EType::Float4, vec4<float>(1.5f, -2.5f, 0.125f, 7.0f));
    add(EType::ColorAlpha, vec4<float>(0.5f, 0.25f, 0.125f, 1.0f));
    add(EType::Int2, vec2<int>(1, -2));
    add(EType::Int3, vec3<int>(3, 4, -5));
    add(EType::Int4, vec4<int>(6, 7, 8, -9));
    add(EType::Box2, _Box2(0.1f, -1.5f, 2.0f, 3.0f));
    return values;
}

/// A pixel stage that declares every value as a constant and as a uniform, and returns a constant colour.
std::string ValuesStage(const BaseSourceGenerator& generator, UStringA* resultSemantic) {
    const bool glsl = generator.Language() == N("GLSL");
    SShaderDesc desc(EShaderType::Pixel);
    desc.name = InternA("PS_Values");
    for (const AutoPtr<AParameter>& p : ValuesOfEveryType("constant", !glsl)) {
        desc.constants.Add(p);
    }
    for (const AutoPtr<AParameter>& p : ValuesOfEveryType("uniform", true)) {
        desc.globals.Add(p);
    }
    const AutoPtr<ShadeFragment> colour = MakeShade("colour", {}, {"colour", EType::Float4},
                                                    "float4 colour() { return float4(0.0, 1.0, 0.0, 1.0); }",
                                                    "vec4 colour() { return vec4(0.0, 1.0, 0.0, 1.0); }");
    desc.subroutines.Add(
        static_cast<SourceImplementation*>(
            colour->Implementation(generator.RendererName(), generator.Language(),
                                   generator.LanguageVersion(), ShadeFragment::LATEST_VERSION))
            ->Source(0));
    OutParameter* root = colour->Output(0);
    desc.SetRoot(root);
    StringBuilderA text;
    generator.EmitGlobals(desc, glsl ? desc.headerSource : text, desc.errors);
    if (glsl) {
        text += desc.headerSource.View();
    }
    generator.EmitSourceHeader(desc, nullptr, text);
    generator.EmitSubroutines(desc, text);
    generator.EmitEntryHead(desc, EShaderType::Pixel, root, resultSemantic, text);
    generator.EmitConstants(desc, text, desc.errors);
    generator.EmitCallStart(EShaderType::Pixel, EStatementMode::DeclareLocal, root, nullptr, text,
                            desc.errors);
    generator.EmitCallEnd(root, text);
    generator.EmitEntryTail(EShaderType::Pixel, root, text, desc.errors);
    generator.EmitSourceFooter(desc, nullptr, text);
    EXPECT_EQ(desc.errors.View(), "");
    return std::string(text.View());
}

using GeneratedStages = SystemTest;

// Both stages in both dialects; glslang is the only HLSL compiler at hand, so the texts are only compiled.
TEST_F(GeneratedStages, CompileAsHLSL) {
    for (const float version : {9.0f, 10.0f}) {
        SCOPED_TRACE("HLSL " + std::to_string(version));
        const AutoPtr<BaseSourceGenerator> generator = HLSLGenerator(version);
        StagePair stages(*generator);
        const std::string text = stages.HLSL();
        EXPECT_EQ(stages.Errors(), "");
        EXPECT_TRUE(GlslangAccepts(Preprocessed(text), version < 10.0f)) << text;
    }
}

TEST_F(GeneratedStages, TakeValuesOfEveryTypeAsHLSL) {
    for (const float version : {9.0f, 10.0f}) {
        const std::string text =
            ValuesStage(*HLSLGenerator(version), InternA(version < 10.0f ? "COLOR0" : "SV_Target"));
        EXPECT_TRUE(GlslangAccepts(Preprocessed(text), version < 10.0f)) << text;
    }
}

// A geometry stage that passes each vertex of a triangle on: the head with the stream, the per-vertex loop,
// the members read through the stream, and the tail that appends and restarts.
TEST_F(GeneratedStages, CompileAGeometryStageAsHLSL) {
    const AutoPtr<BaseSourceGenerator> generator = HLSLGenerator(10.0f);
    SShaderDesc desc(EShaderType::Geometry);
    desc.name = InternA("GS_Gen");
    const AutoPtr<ShadeFragment> source = MakeShade("source", {}, {"unused", EType::Float}, "", "");
    InParameter* inputs = AddInput(*source, "inputs", EType::Struct, 3);
    inputs->StructName("vertOutS");
    inputs->Semantic(N("SV_PATCH"));
    inputs->IsVaryingInput(true);
    auto* stream = new OutParameter(source, N("stream"), EType::Struct, 3);
    stream->StructName("vertOutS");
    stream->Description(N("triangle"));
    source->Outputs().Add(stream);
    const AutoPtr<ShadeFragment> copyP =
        MakeShade("copyP", {{"Pc", EType::Float4, L"SV_Position", true}}, {"Pc", EType::Float4},
                  "float4 copyP(float4 p) { return p; }", "");
    const AutoPtr<ShadeFragment> copyUV =
        MakeShade("copyUV", {{"uv", EType::Float2, L"TEXTURE", true}}, {"uv", EType::Float2},
                  "float2 copyUV(float2 uv) { return uv; }", "");
    desc.inputs.Add(inputs);
    desc.inputs.Add(copyP->Input(0));
    desc.inputs.Add(copyUV->Input(0));
    for (const ShadeFragment* fragment : {copyP.Get(), copyUV.Get()}) {
        desc.subroutines.Add(static_cast<SourceImplementation*>(fragment->Implementation(1))->Source(0));
    }

    StringBuilderA text;
    StringBuilderA& errors = desc.errors;
    generator->EmitSourceHeader(desc, nullptr, text);
    generator->EmitStructure(desc, InternA("vertOutS"), desc.inputs, true, false, false, true, false, text,
                             errors);
    AParameterSet members;
    members.Add(new AParameter(N("Pc"), N("SV_Position"), EType::Float4, false));
    members.Add(new AParameter(N("uv"), N("TEXTURE"), EType::Float2, false));
    const AutoPtr<ShadeFragment> output = generator->EmitStructure(
        desc, InternA("geometryOutS"), members, true, false, true, false, false, text, errors);
    FragmentGraph::Connect(copyP->Output(0), output->Input(0));
    FragmentGraph::Connect(copyUV->Output(0), output->Input(1));
    OutParameter* root = output->Output(0);
    desc.SetRoot(root);
    desc.roots->Add(stream);
    generator->EmitSubroutines(desc, text);

    generator->EmitEntryHead(desc, EShaderType::Geometry, root, nullptr, text);
    // The compiler's copy of the primitive, under the stream's name.
    generator->EmitIndent(text, 1);
    generator->EmitType(inputs, text, errors);
    generator->EmitLocalReference(EType::Struct, EShaderType::Geometry, stream, false, text, errors);
    text += "[3] = inputs";
    generator->EmitStatementEnd(text);
    generator->EmitLoopStart(3, text);
    generator->EmitIndent(text, 1);
    generator->EmitType(root, text, errors);
    generator->EmitLocalReference(EType::Struct, EShaderType::Geometry, root, false, text, errors);
    generator->EmitStatementEnd(text);
    for (int i = 0; i < 2; ++i) {
        OutParameter* member = output->Input(i)->Connection();
        generator->EmitCallStart(EShaderType::Geometry, EStatementMode::WriteMember, member, output->Input(i),
                                 text, errors);
        generator->EmitInputReference(desc, member->Parent()->Input(0), text, errors);
        generator->EmitCallEnd(member, text);
    }
    generator->EmitEntryTail(EShaderType::Geometry, root, text, errors);
    generator->EmitSourceFooter(desc, nullptr, text);

    EXPECT_EQ(errors.View(), "");
    EXPECT_NE(std::string(text.View())
                  .find("copyUV( v_stream" + std::to_string(source->FragmentUID()) + "[i].uv )"),
              std::string::npos);
    EXPECT_TRUE(GlslangAccepts(Preprocessed(std::string(text.View())), false)) << text.View();
    for (const ShadeFragment* fragment : {copyP.Get(), copyUV.Get()}) {
        FragmentGraph::Disconnect(fragment->Output(0));
    }
}

class GeneratedGLSLStages : public PictureTest {};

TEST_F(GeneratedGLSLStages, TakeValuesOfEveryType) {
    const std::string text = ValuesStage(*GLSLGenerator(), nullptr) + R"(
        attribute vertexInS { vec3 position : POSITION; }
        attribute varyings { float unused; }
        attribute fragOutS { vec4 ColorOut; }
        GLSLShader VS { void main() { gl_Position = vec4(position, 1.0); unused = 0.0; } }
        technique Main { pass P0 {
            VertexShader (in vertexInS, out varyings) = VS;
            PixelShader (in varyings, out fragOutS) = PS_Values;
        } })";
    const AutoPtr<EffectInstance> instance = MakeInstance(text);
    ASSERT_TRUE(instance) << text;
    EXPECT_THAT(Render([&] { Draw(MakeQuad(), instance); }), SamePixels(Image(mWidth, mHeight, kGreen)))
        << text;
}

// The driver compiles and links the pair, and the picture is the pixel stage's formula.
TEST_F(GeneratedGLSLStages, LinkAndDrawTheirFormula) {
    const AutoPtr<GLSLSourceGenerator> generator = GLSLGenerator();
    StagePair stages(*generator);
    const std::string text = stages.GLSL();
    EXPECT_EQ(stages.Errors(), "");
    const AutoPtr<EffectInstance> instance = MakeInstance(text);
    ASSERT_TRUE(instance) << text;
    const Image expected(mWidth, mHeight, [&](int x, int y) {
        return StagePair::Shade((static_cast<float>(x) + 0.5f) / static_cast<float>(mWidth),
                                (static_cast<float>(y) + 0.5f) / static_cast<float>(mHeight));
    });
    EXPECT_THAT(Render([&] { Draw(MakeQuad(), instance); }), SamePixels(expected)) << text;
}

// The GLSL generator's geometry stage: the input block with its helpers, the output block, and a loop that
// copies each vertex of a triangle through the helpers.
TEST_F(GeneratedGLSLStages, PassAGeometryStageThrough) {
    const AutoPtr<GLSLSourceGenerator> generator = GLSLGenerator();
    SShaderDesc desc(EShaderType::Geometry);
    desc.name = InternA("GS_Gen");
    const AutoPtr<ShadeFragment> source = MakeShade("source", {}, {"unused", EType::Float}, "", "");
    InParameter* inputs = AddInput(*source, "inputs", EType::Struct, 3);
    inputs->StructName("vertOutS");
    inputs->Semantic(N("SV_PATCH"));
    inputs->IsVaryingInput(true);
    auto* stream = new OutParameter(source, N("stream"), EType::Struct, 3);
    stream->Description(N("triangle"));
    source->Outputs().Add(stream);
    const AutoPtr<ShadeFragment> copyP =
        MakeShade("copyP", {{"Pc", EType::Float4, L"SV_Position", true}}, {"Pc", EType::Float4}, "",
                  "vec4 copyP(vec4 p) { return p; }");
    const AutoPtr<ShadeFragment> copyUV =
        MakeShade("copyUV", {{"uv", EType::Float2, L"TEXTURE", true}}, {"uv", EType::Float2}, "",
                  "vec2 copyUV(vec2 uv) { return uv; }");
    desc.inputs.Add(inputs);
    desc.inputs.Add(copyP->Input(0));
    desc.inputs.Add(copyUV->Input(0));
    for (const ShadeFragment* fragment : {copyP.Get(), copyUV.Get()}) {
        desc.subroutines.Add(static_cast<SourceImplementation*>(fragment->Implementation(2))->Source(0));
    }

    StringBuilderA text;
    StringBuilderA& errors = desc.errors;
    AParameterSet members;
    members.Add(new AParameter(N("Pc"), N("SV_Position"), EType::Float4, false));
    members.Add(new AParameter(N("uv"), N("TEXTURE"), EType::Float2, false));
    const AutoPtr<ShadeFragment> output = generator->EmitStructure(
        desc, InternA("geometryOutS"), members, true, false, true, false, false, text, errors);
    FragmentGraph::Connect(copyP->Output(0), output->Input(0));
    FragmentGraph::Connect(copyUV->Output(0), output->Input(1));
    OutParameter* root = output->Output(0);
    desc.SetRoot(root);
    desc.roots->Add(stream);
    generator->EmitStructure(desc, InternA("vertOutS"), desc.inputs, true, false, false, true, false, text,
                             errors);

    generator->EmitSourceHeader(desc, nullptr, text);
    generator->EmitSubroutines(desc, text);
    generator->EmitEntryHead(desc, EShaderType::Geometry, root, nullptr, text);
    // The compiler's copy of the primitive, under the stream's name, made by the helpers.
    StringBuilderA copies;
    generator->EmitLocalReference(EType::Struct, EShaderType::Geometry, stream, false, copies, errors);
    const std::string copy(copies.View());
    text += "    GEO_OUT_struct " + copy + "[3];\n    for (int k = 0; k < 3; ++k) { " + copy +
            "[k] = copyFromGEO_IN(k); }\n";
    generator->EmitLoopStart(3, text);
    for (int i = 0; i < 2; ++i) {
        OutParameter* member = output->Input(i)->Connection();
        generator->EmitCallStart(EShaderType::Geometry, EStatementMode::WriteMember, member, output->Input(i),
                                 text, errors);
        generator->EmitInputReference(desc, member->Parent()->Input(0), text, errors);
        generator->EmitCallEnd(member, text);
    }
    generator->EmitEntryTail(EShaderType::Geometry, root, text, errors);
    generator->EmitSourceFooter(desc, nullptr, text);
    text += R"(
        attribute vertexInS { vec3 position : POSITION; vec2 uvIn : TEXCOORD0; }
        attribute fragOutS { vec4 ColorOut; }
        GLSLShader VS { void main() { gl_Position = vec4(position, 1.0); VS_OUT.uv = uvIn; } }
        GLSLShader PS { void main() { ColorOut = vec4(uv, 0.0, 1.0); } }
        technique Main { pass P0 {
            VertexShader (in vertexInS, out vertOutS VS_OUT) = VS;
            GeometryShader (in vertOutS GEO_IN, out geometryOutS GEO_OUT) = GS_Gen;
            PixelShader (in geometryOutS, out fragOutS) = PS;
        } })";
    EXPECT_EQ(errors.View(), "");

    const AutoPtr<EffectInstance> instance = MakeInstance(text.View());
    ASSERT_TRUE(instance) << text.View();
    const Image expected(mWidth, mHeight, [&](int x, int y) {
        return Color((static_cast<float>(x) + 0.5f) / static_cast<float>(mWidth),
                     (static_cast<float>(y) + 0.5f) / static_cast<float>(mHeight), 0.0f, 1.0f);
    });
    EXPECT_THAT(Render([&] { Draw(MakeQuad(), instance); }), SamePixels(expected)) << text.View();
    for (const ShadeFragment* fragment : {copyP.Get(), copyUV.Get()}) {
        FragmentGraph::Disconnect(fragment->Output(0));
    }
}

} // namespace
} // namespace Vyr::Test
