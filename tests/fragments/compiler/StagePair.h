/*
 * Builds small shade fragments from text literals, sorts their inputs into vertex and pixel
 * descriptions and drives a generator call by call until a whole shader text is written. The
 * StagePair constructor assigns the inputs, globals and constants. HLSL() or GLSL() then registers
 * the function bodies, writes the structure between the stages and wraps calls to the fragments in
 * two entry functions. Each text call adds to the same two descriptions and replaces the vertex
 * output fragment, so take a new pair for each text and read Errors() afterwards. Shade() repeats
 * the pixel arithmetic on the CPU from the same constants.
 */
#pragma once

// Two shader stages, vertex and pixel, whose whole text comes from a source generator, as the compilers
// write it. The vertex stage transforms the position and passes a texture coordinate and an integer channel
// on; the pixel stage shades with them, a uniform and two constants.

#include "fragments/Builders.h"
#include "vyr/fragments/compiler/SourceGenerator.h"

#include <string>
#include <vector>

namespace Vyr::Devices {

// An aggregate, so that MakeShade can be called with brace lists. The name is a view and must stay
// valid for the duration of that call. A null semantic means none, and varying counts for inputs
// alone: MakeShade does not read it from the output.
struct ParameterSpec {
    std::string_view name;
    EType type;
    const wchar_t* semantic = nullptr;
    bool varying = false;
};

/// The HLSL generator of one version.
inline AutoPtr<BaseSourceGenerator> HLSLGenerator(float version) {
    // No language is set, so the base generator's own default applies. The version matters twice:
    // AddSubroutines looks up the function text with it, and StagePair::HLSL() picks the pixel
    // result's semantic by it.
    AutoPtr<BaseSourceGenerator> generator = new BaseSourceGenerator;
    generator->LanguageVersion(version);
    return generator;
}

/// The GLSL generator, set up as the compilers set it up.
inline AutoPtr<BaseSourceGenerator> GLSLGenerator() {
    AutoPtr<BaseSourceGenerator> generator = new GLSLSourceGenerator;
    generator->Language(N("GLSL"));
    // Equals the version under which MakeShade files the GLSL text.
    generator->LanguageVersion(3.0f);
    return generator;
}

/// A shade fragment with one output and the same function in HLSL 9.0 and 10.0 and in GLSL 3.0.
inline AutoPtr<ShadeFragment> MakeShade(std::string_view name, std::vector<ParameterSpec> inputs,
                                        ParameterSpec output, std::string_view hlsl, std::string_view glsl) {
    AutoPtr<ShadeFragment> fragment = new ShadeFragment;
    fragment->Name(N(name));
    fragment->FragmentType(EFragmentType::Plumbing);
    // The order of this list becomes the input index. StagePair addresses inputs by that index,
    // and Call() writes the arguments in the same order, so it must match the parameter order in
    // the function text.
    for (const ParameterSpec& declared : inputs) {
        InParameter* input = AddInput(*fragment, declared.name, declared.type);
        input->Semantic(declared.semantic ? Intern(declared.semantic) : nullptr);
        input->IsVaryingInput(declared.varying);
    }
    AddOutput(*fragment, output.name, output.type)
        ->Semantic(output.semantic ? Intern(output.semantic) : nullptr);
    const auto add = [&](const wchar_t* language, float version, std::string_view text) {
        auto* source = new SourceImplementation(N("VyrRenderer"), Intern(language), version, 1.0f);
        // A string_view need not end in a zero, so a temporary string supplies the terminator. It
        // lives until the end of this statement.
        source->FunctionName(std::string(name).c_str());
        source->Source(InternA(text), 0);
        fragment->AddImplementation(source);
    };
    // The same HLSL text is filed under both versions, so a generator set to 9.0 or to 10.0 finds
    // a function.
    add(L"HLSL", 9.0f, hlsl);
    add(L"HLSL", 10.0f, hlsl);
    add(L"GLSL", 3.0f, glsl);
    return fragment;
}

/// The stage pair, ready to be written by one generator.
class StagePair {
public:
    // Gain and tint feed both the shader inputs, through the constructor, and Shade(), so a change
    // here reaches both sides. The channel sum does not: it repeats the 3 and 5 written into the
    // text of mChannel and has to be changed together with them.
    static constexpr float kGain = 0.5f;
    static constexpr vec4<float> kTint{1.0f, 0.5f, 0.25f, 1.0f};
    /// The channel that the vertex stage sends, as its two components sum up in the pixel stage.
    static constexpr int kChannelSum = 3 + 5;

    // Keeps a reference to the generator, which must outlive the pair. The fragments come from the
    // default member initializers and therefore exist before this body runs.
    explicit StagePair(const BaseSourceGenerator& generator) : mGenerator(generator) {
        mVertex.name = InternA("VS_Gen");
        mPixel.name = InternA("PS_Gen");
        mVertex.inputs.Add(mTransform->Input(0));
        mVertex.inputs.Add(mPassUV->Input(0));
        mVertex.globals.Add(mTransform->Input(1));
        // Inputs 0 and 1 of the shade fragment, uv and I2, arrive from the vertex stage. They
        // carry the names and types of the second and third members that OutputStructure() writes.
        for (int i = 0; i < 2; ++i) {
            mPixel.inputs.Add(mShade->Input(i));
        }
        // The remaining inputs take their values here: tint as a global, gain and invert as
        // constants. Shade() has no inverted branch, so it agrees with the shader as long as
        // invert stays false.
        mShade->Input(2)->AsFloat4(kTint);
        mPixel.globals.Add(mShade->Input(2));
        mShade->Input(3)->AsFloat(kGain);
        mShade->Input(4)->AsBool(false);
        mPixel.constants.Add(mShade->Input(3));
        mPixel.constants.Add(mShade->Input(4));
    }

    // Undoes the connections made by OutputStructure() before the members release their fragments.
    // The null test is needed because mVertexOut stays empty if no text was ever written.
    ~StagePair() {
        for (AFragment* fragment :
             std::initializer_list<AFragment*>{mTransform, mPassUV, mChannel, mShade, mVertexOut}) {
            for (int i = 0; fragment && i < fragment->OutputCount(); ++i) {
                FragmentGraph::Disconnect(fragment->Output(i));
            }
        }
    }

    /// One HLSL text that holds both stages, as glslang reads it.
    std::string HLSL() {
        AddSubroutines();
        StringBuilderA text;
        StringBuilderA& errors = mVertex.errors;
        mVertex.inputStructName = InternA("vertInS");
        mPixel.inputStructName = InternA("pixelInS");
        mGenerator.EmitSourceHeader(mVertex, nullptr, text);
        mGenerator.EmitStructure(mVertex, mVertex.inputStructName, mVertex.inputs, true, false, false, true,
                                 false, text, errors);
        // Has to precede VertexFunction(): it creates the fragment whose connections that method
        // follows and sets the root that it reads.
        OutputStructure(text);
        mGenerator.EmitDeclarations(mVertex, text);
        mGenerator.EmitGlobals(mVertex, text, errors);
        mGenerator.EmitSubroutines(mVertex, text);
        VertexFunction(text);
        mGenerator.EmitSourceFooter(mVertex, "vertex stage", text);

        mGenerator.EmitSourceHeader(mPixel, "pixel stage", text);
        mGenerator.EmitStructure(mPixel, mPixel.inputStructName, mPixel.inputs, true, false, false, true,
                                 false, text, mPixel.errors);
        mGenerator.EmitGlobals(mPixel, text, mPixel.errors);
        mGenerator.EmitSubroutines(mPixel, text);
        // Version 9.0 yields COLOR0, version 10.0 yields SV_Target, the system value that Direct3D
        // 10 introduced for render target output.
        PixelFunction(text, mGenerator.LanguageVersion() >= 10.0f ? "SV_Target" : "COLOR0");
        mGenerator.EmitSourceFooter(mPixel, nullptr, text);
        return std::string(text.View());
    }

    /// A GLSL effect: the shared interface text, both shader blocks and the technique that joins them.
    std::string GLSL() {
        AddSubroutines();
        // Structures and globals of both stages are collected in the vertex description's header
        // before EmitSourceHeader receives that description. This method never appends the header
        // to the text itself.
        StringBuilderA& header = mVertex.headerSource;
        mGenerator.EmitStructure(mVertex, InternA("vertInS"), mVertex.inputs, true, false, false, true, false,
                                 header, mVertex.errors);
        OutputStructure(header);
        mGenerator.EmitStructure(mPixel, InternA("vertOutS"), mPixel.inputs, true, false, false, true, false,
                                 header, mPixel.errors);
        mGenerator.EmitGlobals(mVertex, header, mVertex.errors);
        mGenerator.EmitGlobals(mPixel, header, mPixel.errors);

        StringBuilderA text;
        mGenerator.EmitSourceHeader(mVertex, nullptr, text);
        mGenerator.EmitSubroutines(mVertex, text);
        VertexFunction(text);
        mGenerator.EmitSourceFooter(mVertex, "vertex stage", text);
        mGenerator.EmitSourceHeader(mPixel, nullptr, text);
        mGenerator.EmitSubroutines(mPixel, text);
        PixelFunction(text, nullptr);
        mGenerator.EmitSourceFooter(mPixel, nullptr, text);
        // The technique is fixed text. VS_Gen and PS_Gen repeat the names set in the constructor,
        // and vertInS and vertOutS those of the structures above, so a rename must be made in both
        // places.
        text +=
            "technique Main { pass P0 {\n"
            "    VertexShader (in vertInS, out vertOutS VS_OUT) = VS_Gen;\n"
            "    PixelShader (in vertOutS, out fragOutS) = PS_Gen;\n"
            "} }\n";
        return std::string(text.View());
    }

    std::string Errors() const {
        return std::string(mVertex.errors.View()) + std::string(mPixel.errors.View());
    }

    /// What the pixel stage computes at a texture coordinate.
    static vec4<float> Shade(float u, float v) {
        // The channel gives 8 / 16 = 0.5. At u = v = 1 the result is {0.5, 0.25, 0.0625, 1}: the
        // gain scales the three colour components but not alpha, just as in the shader text.
        const float b = static_cast<float>(kChannelSum) / 16.0f;
        return {u * kGain * kTint.x, v * kGain * kTint.y, b * kGain * kTint.z, kTint.w};
    }

private:
    /// The functions in the generator's language.
    void AddSubroutines() {
        // Expects an implementation for the generator's renderer, language and version, because
        // the result is used at once. MakeShade files the text at index 0, which is the index read
        // here.
        const auto sourceOf = [&](const ShadeFragment& fragment) {
            return static_cast<SourceImplementation*>(
                       fragment.Implementation(mGenerator.RendererName(), mGenerator.Language(),
                                               mGenerator.LanguageVersion(), ShadeFragment::LATEST_VERSION))
                ->Source(0);
        };
        for (const ShadeFragment* fragment : {mTransform.Get(), mPassUV.Get(), mChannel.Get()}) {
            mVertex.subroutines.Add(sourceOf(*fragment));
        }
        mPixel.subroutines.Add(sourceOf(*mShade));
    }

    /// The vertex stage's result: a structure fragment that assembles the members.
    void OutputStructure(StringBuilderA& text) {
        // The order of the members fixes the input indices of the structure fragment: 0 is the
        // position, 1 the texture coordinate, 2 the channel. The connections below and the loop in
        // VertexFunction() depend on it.
        AParameterSet members;
        members.Add(new AParameter(N("Pc"), N("SV_Position"), EType::Float4, false));
        members.Add(new AParameter(N("uv"), N("TEXTURE"), EType::Float2, false));
        members.Add(new AParameter(N("I2"), N("TEXTURE"), EType::Int2, false));
        mVertexOut = mGenerator.EmitStructure(mVertex, InternA("vertOutS"), members, true, false, true, false,
                                              false, text, mVertex.errors);
        FragmentGraph::Connect(mTransform->Output(0), mVertexOut->Input(0));
        FragmentGraph::Connect(mPassUV->Output(0), mVertexOut->Input(1));
        FragmentGraph::Connect(mChannel->Output(0), mVertexOut->Input(2));
        mVertex.SetRoot(mVertexOut->Output(0));
    }

    /// Every argument but the last is followed by a separator, and only one that was written.
    void Call(SShaderDesc& desc, OutParameter* output, InParameter* consumer, EStatementMode mode,
              StringBuilderA& text) {
        mGenerator.EmitCallStart(desc.type, mode, output, consumer, text, desc.errors);
        bool first = true;
        for (int i = 0; i < output->Parent()->InputCount(); ++i) {
            // The argument goes into its own buffer first, since EmitInputReference tells only
            // afterwards whether it wrote one. A skipped input thus leaves no stray separator.
            StringBuilderA argument;
            if (mGenerator.EmitInputReference(desc, output->Parent()->Input(i), argument, desc.errors)) {
                // The exchange returns true once, for the first written argument, and false from
                // then on. Three written arguments get two separators; the channel function, which
                // has no inputs, gets none.
                if (!std::exchange(first, false)) {
                    mGenerator.EmitSeparator(text);
                }
                text += argument.View();
            }
        }
        mGenerator.EmitCallEnd(output, text);
    }

    void VertexFunction(StringBuilderA& text) {
        OutParameter* root = mVertex.Root();
        mGenerator.EmitEntryHead(mVertex, EShaderType::Vertex, root, nullptr, text);
        mGenerator.EmitConstants(mVertex, text, mVertex.errors);
        // Outside GLSL the entry function needs a local of the output structure's type, declared
        // before the calls below write its members.
        if (mGenerator.Language() != N("GLSL")) {
            mGenerator.EmitIndent(text, 1);
            mGenerator.EmitType(root, text, mVertex.errors);
            mGenerator.EmitLocalReference(root->Type(), EShaderType::Vertex, root, false, text,
                                          mVertex.errors);
            mGenerator.EmitStatementEnd(text);
        }
        // Goes from each structure member back along its connection to the fragment output that
        // feeds it, and writes that fragment's call as the member's value.
        for (int i = 0; i < 3; ++i) {
            Call(mVertex, mVertexOut->Input(i)->Connection(), mVertexOut->Input(i),
                 EStatementMode::WriteMember, text);
        }
        mGenerator.EmitEntryTail(EShaderType::Vertex, root, text, mVertex.errors);
    }

    void PixelFunction(StringBuilderA& text, const char* resultSemantic) {
        OutParameter* root = mShade->Output(0);
        // The pixel stage has no output structure, so its root is set here, before the entry head
        // is written. The single call has no consumer and declares a local for the result.
        mPixel.SetRoot(root);
        mGenerator.EmitEntryHead(mPixel, EShaderType::Pixel, root,
                                 resultSemantic ? InternA(resultSemantic) : nullptr, text);
        mGenerator.EmitConstants(mPixel, text, mPixel.errors);
        Call(mPixel, root, nullptr, EStatementMode::DeclareLocal, text);
        mGenerator.EmitEntryTail(EShaderType::Pixel, root, text, mPixel.errors);
    }

    const BaseSourceGenerator& mGenerator;
    SShaderDesc mVertex{EShaderType::Vertex};
    SShaderDesc mPixel{EShaderType::Pixel};
    // HLSL's mul with the vector first treats it as a row, while GLSL's product with the vector
    // last treats it as a column. Both give the same position if one matrix is the mathematical
    // transpose of the other.
    AutoPtr<ShadeFragment> mTransform =
        MakeShade("transform",
                  {{"Pm", EType::Float3, L"POSITION", true},
                   {"WorldViewProj", EType::Float4x4, L"WorldViewProjection"}},
                  {"Pc", EType::Float4, L"SV_Position"},
                  "float4 transform(float3 p, float4x4 m) { return mul(float4(p, 1.0), m); }",
                  "vec4 transform(vec3 p, mat4 m) { return m * vec4(p, 1.0); }");
    AutoPtr<ShadeFragment> mPassUV =
        MakeShade("passUV", {{"U0", EType::Float2, L"TEXCOORD0", true}}, {"uv", EType::Float2},
                  "float2 passUV(float2 uv) { return uv; }", "vec2 passUV(vec2 uv) { return uv; }");
    AutoPtr<ShadeFragment> mChannel =
        MakeShade("channel", {}, {"I2", EType::Int2}, "int2 channel() { return int2(3, 5); }",
                  "ivec2 channel() { return ivec2(3, 5); }");
    // The constructor relies on this input order: two varyings, then the uniform, then the two
    // constants. Both texts must keep the same arithmetic, which Shade() mirrors.
    AutoPtr<ShadeFragment> mShade = MakeShade(
        "shade",
        {{"uv", EType::Float2, L"TEXTURE", true},
         {"I2", EType::Int2, L"TEXTURE", true},
         {"tint", EType::Float4},
         {"gain", EType::Float},
         {"invert", EType::Bool}},
        {"color", EType::Float4},
        "float4 shade(float2 uv, int2 channel, float4 tint, float gain, bool invert) {\n"
        "    float4 c = float4(float3(uv, float(channel.x + channel.y) / 16.0) * gain, 1.0) * tint;\n"
        "    return invert ? float4(1.0 - c.rgb, c.a) : c;\n"
        "}",
        "vec4 shade(vec2 uv, ivec2 channel, vec4 tint, float gain, bool invert) {\n"
        "    vec4 c = vec4(vec3(uv, float(channel.x + channel.y) / 16.0) * gain, 1.0) * tint;\n"
        "    return invert ? vec4(1.0 - c.rgb, c.a) : c;\n"
        "}");
    // Null until OutputStructure() assigns it.
    AutoPtr<ShadeFragment> mVertexOut;
};

} // namespace Vyr::Devices
