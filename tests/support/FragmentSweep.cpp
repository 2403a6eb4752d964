/*
 * Wraps the source texts of a shade fragment in small complete shaders and checks that they
 * compile; nothing is drawn. The test creates a fragment by name and asks it for its HLSL 9, 10
 * and 11 and GLSL 3 forms, and TextsOf turns a form into callable functions with the declarations
 * they need. HLSL texts then go through HLSLStage to the command-line glslang and validator, GLSL
 * texts through GLSLEffect to the device of the fixture. Both wrappers rely on Locals to invent
 * the arguments a0, a1 and so on, on CallOf to pass them, and on AsFloat4 to bring the result to a
 * four-component output.
 */
#include "support/FragmentSweep.h"

#include "support/RunCommand.h"
#include "vyr/effects/FXEffect.h"
#include "vyr/fragments/BlendFragments.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace Vyr::Test {

using namespace Devices;
using EType = EParameterType;

namespace {

// Interned, because TextsOf compares a form's language with the result by pointer, not by
// characters.
UString* N(std::string_view name) {
    return Intern(ToWide(name));
}

// A null text becomes an empty string, which TextsOf takes to mean that the source is absent.
std::string TextOf(const UStringA* text) {
    return text ? std::string(text->View()) : std::string();
}

// An input without a semantic matches nothing.
bool HasSemantic(const InParameter* input, std::string_view semantic) {
    return input->Semantic() && input->Semantic()->View() == ToWide(semantic);
}

// Either semantic puts the fragment in the domain stage, and both inputs are left out of a GLSL
// call.
bool IsPatchInput(const InParameter* input) {
    return HasSemantic(input, "SV_PATCH") || HasSemantic(input, "SV_DomainLocation");
}

/// What the compilers pass: neither undefined nor requirement-only nor patch-constant inputs.
bool IsArgument(const InParameter* input) {
    // Requirement-only inputs are not lost by this: CompilerRecords turns them into control point
    // members or globals that the function reads by name.
    return input->Type() != EType::Undefined && !input->TestFlag(AParameter::FlagRequirementOnly) &&
           !HasSemantic(input, "patchConstantParam");
}

// The first telling input decides: a patch input gives the domain stage, an instance or draw
// number the vertex stage. A fragment with neither is called from a pixel shader.
FragmentText::EStage StageOf(const ShadeFragment& fragment) {
    for (int i = 0; i < fragment.InputCount(); ++i) {
        const InParameter* input = fragment.Input(i);
        if (IsPatchInput(input)) {
            return FragmentText::EStage::Domain;
        }
        if (HasSemantic(input, "SV_InstanceID") || HasSemantic(input, "multiDrawID")) {
            return FragmentText::EStage::Vertex;
        }
    }
    return FragmentText::EStage::Pixel;
}

// A size of 0 means no array: "float4", "a2", 3 gives "float4 a2[3]", and with 0 it gives "float4
// a2".
std::string Declaration(const std::string& type, const char* name, int arraySize) {
    return type + " " + name + (arraySize > 0 ? "[" + std::to_string(arraySize) + "]" : "");
}

/// The prototypes that declare the records which other fragments take.
constexpr std::pair<const char*, const char*> kRecordHolders[] = {{"irradiance", "irradiance"},
                                                                  {"sLayer", "layerIn"},
                                                                  {"LightShadingData", "LightShadingData"},
                                                                  {"LightDesc", "LightDesc"}};

/// The fragments that read globals which the shaders they go into declare, and those globals.
constexpr std::pair<const char*, const char*> kGlobalsOfTheShader[] = {
    {"GetLightNum", "LightShadingData"},
    {"GIDiffuseCoefWithSpecularLevel", "float SurfaceReflect_value;\n"},
};

/// A record's declaration as the prototype that holds it declares it in the same form; empty for another.
std::string DeclarationOfRecord(const UStringA* name, const SourceImplementation& form) {
    for (const auto& [record, holder] : kRecordHolders) {
        if (name->View() != record) {
            continue;
        }
        // The holder can have another name than its record: "sLayer" is looked up in the prototype
        // "layerIn". The renderer, language and version of the given form are asked for, so that
        // the text suits the same compiler.
        const AutoPtr<ShadeFragment> prototype = ObjModel::Factory().CreateAs<ShadeFragment>(N(holder));
        const auto* same = prototype ? dynamic_cast<SourceImplementation*>(prototype->Implementation(
                                           form.Renderer(), form.Language(), form.LanguageVersion(), 0.0f))
                                     : nullptr;
        for (int i = 0; same && i < same->DeclarationCount(); ++i) {
            if (same->DeclarationName(i)->View() == record) {
                // The text is copied into the returned string before the prototype is released.
                return TextOf(same->DeclarationBody(i));
            }
        }
    }
    return {};
}

/// The records that the compilers declare rather than the fragment: the patch's control point, and a
/// returned record without a declaration, made of the other outputs.
std::string CompilerRecords(const ShadeFragment& fragment, const SourceImplementation& form, bool hlsl) {
    // The result is placed ahead of the form's own declarations. Inside it, globals and the
    // control point come first, then borrowed records, then a record made up from the outputs.
    std::string records;
    std::string controlPoint;
    for (int i = 0; i < fragment.InputCount(); ++i) {
        const InParameter* input = fragment.Input(i);
        // Single requirement-only values are members of the control point. They are gathered for
        // any fragment but written out just for an HLSL domain stage, since GLSLEffect builds its
        // own hullOutS.
        if (input->TestFlag(AParameter::FlagRequirementOnly) && input->ArraySize() == 0) {
            controlPoint +=
                "    " + TypeName(input->Type(), nullptr, hlsl) + " " + ToUtf8(input->Name()->View()) + ";\n";
        }
    }
    // A requirement-only array is a global that the function reads by the input's name.
    for (int i = 0; i < fragment.InputCount(); ++i) {
        const InParameter* input = fragment.Input(i);
        if (input->TestFlag(AParameter::FlagRequirementOnly) && input->ArraySize() > 0) {
            // GLSL needs the word "uniform" on such a global; in HLSL a global is uniform without
            // it.
            records += (hlsl ? "" : "uniform ") +
                       Declaration(TypeName(input->Type(), nullptr, hlsl),
                                   ToUtf8(input->Name()->View()).c_str(), input->ArraySize()) +
                       ";\n";
        }
    }
    if (hlsl && StageOf(fragment) == FragmentText::EStage::Domain) {
        records += "struct hullOutS {\n" + controlPoint + "};\n";
    }
    // A record that the fragment takes or returns without declaring it comes into a shader with the
    // fragment that declares it.
    std::vector<const UStringA*> borrowed;
    // Appends the declaration of a parameter's struct and returns true only if it did so. It
    // declines when the parameter is no struct, when the form or an earlier call already declares
    // it, which would define it twice, and when no known prototype holds it.
    const auto borrow = [&](const AFragmentParameter* parameter) {
        UStringA* name = parameter->Type() == EType::Struct ? parameter->StructName() : nullptr;
        if (!name || form.ContainsDeclaration(name) || std::ranges::find(borrowed, name) != borrowed.end()) {
            return false;
        }
        const std::string body = DeclarationOfRecord(name, form);
        if (body.empty()) {
            return false;
        }
        // Remembered so that two parameters of one struct type declare it once.
        borrowed.push_back(name);
        records += body;
        return true;
    };
    for (int i = 0; i < fragment.InputCount(); ++i) {
        borrow(fragment.Input(i));
    }
    for (const auto& [reader, globals] : kGlobalsOfTheShader) {
        if (fragment.Name()->View() == ToWide(reader)) {
            // The second entry of the pair is either a record's name or ready source text.
            // "LightShadingData" is found as a record and replaced by its declaration; "float
            // SurfaceReflect_value;" names no record and is used as it stands.
            const std::string record = DeclarationOfRecord(InternA(globals), form);
            records += record.empty() ? std::string(globals) : record;
        }
    }
    const OutParameter* result = fragment.OutputCount() ? fragment.Output(0) : nullptr;
    // The call of borrow stands last because it appends text: it runs only when the struct is
    // still undeclared, and if it succeeds there is nothing left to make up.
    if (result && result->Type() == EType::Struct && result->StructName() &&
        !form.ContainsDeclaration(result->StructName()) &&
        std::ranges::find(borrowed, result->StructName()) == borrowed.end() && !borrow(result)) {
        records += "struct " + TextOf(result->StructName()) + " {\n";
        // Output 0 is the record itself, so its members start at output 1. In HLSL, a Float3 "n"
        // and a Float "d" give a struct with the members "float3 n;" and "float d;".
        for (int i = 1; i < fragment.OutputCount(); ++i) {
            const OutParameter* member = fragment.Output(i);
            if (member->Type() != EType::Undefined) {
                records += "    " + TypeName(member->Type(), nullptr, hlsl) + " " +
                           ToUtf8(member->Name()->View()) + ";\n";
            }
        }
        records += "};\n";
    }
    return records;
}

// Textures, the buffers below and samplers become globals in Locals; other arguments become local
// variables.
bool IsTexture(EType type) {
    return type == EType::Texture1 || type == EType::Texture2 || type == EType::TextureCube ||
           type == EType::Texture3;
}

bool IsBuffer(EType type) {
    return type == EType::RWByteAddressBuffer || type == EType::RWStructuredBuffer;
}

/// The kind of a texture as the sampler types spell it: "1D", "2D", "Cube" (HLSL 9 "CUBE") or "3D".
std::string KindOf(EType type, bool direct3D9) {
    // The Direct3D 9 flag changes the spelling of cubes alone: "sampler" followed by "CUBE" makes
    // samplerCUBE.
    if (type == EType::Texture1) {
        return "1D";
    }
    return type == EType::TextureCube ? (direct3D9 ? "CUBE" : "Cube") : type == EType::Texture3 ? "3D" : "2D";
}

/// Textures and samplers are globals: neither language has locals of them. GLSL passes one combined sampler.
std::string Resource(const InParameter& input, EType texture, const std::string& name, bool hlsl,
                     bool direct3D9) {
    if (input.Type() == EType::RWByteAddressBuffer) {
        return "RWByteAddressBuffer " + name + ";\n";
    }
    if (input.Type() == EType::RWStructuredBuffer) {
        // A structured buffer must carry a struct name, which is its element type here.
        return "RWStructuredBuffer<" + std::string(input.StructName()->View()) + "> " + name + ";\n";
    }
    if (input.Type() == EType::Sampler) {
        // A Direct3D 9 sampler type names the kind of its texture, which is why the caller passes
        // that kind in. A SamplerState has no kind, and the other resources ignore the parameter.
        return (direct3D9 ? "sampler" + KindOf(texture, true) : std::string("SamplerState")) + " " + name +
               ";\n";
    }
    const std::string kind = KindOf(input.Type(), false);
    if (hlsl) {
        return "Texture" + kind + " " + name + ";\n";
    }
    // For a 2D texture named a1 this declares the texture a1_t and the sampler2D a1 that refers to
    // it. The call then passes a1, which stands for both.
    return "uniform texture" + kind + " " + name + "_t;\nuniform sampler" + kind + " " + name +
           " = sampler_state { Texture = <" + name + "_t>; };\n";
}

// Fills `names` in the order of the function's parameters, so that CallOf can pass them by
// position. A name comes from the count so far, so `names` must start empty. The locals get no
// values, because the shaders are compiled and not run.
std::string Locals(const FragmentText& text, bool hlsl, std::vector<std::string>& names,
                   std::string& globals) {
    std::string locals;
    const auto declare = [&](EType type, const char* structName, int arraySize) {
        names.push_back("a" + std::to_string(names.size()));
        locals +=
            "    " + Declaration(TypeName(type, structName, hlsl), names.back().c_str(), arraySize) + ";\n";
    };
    // The function of an interpolant takes its finished value as a0, with the type of the result.
    // TextsOf has emptied the arguments in that case, so a0 is the whole list.
    if (text.takesInterpolatedValue) {
        declare(text.resultType, text.resultStruct, 0);
    }
    EType texture = EType::Texture2;
    for (const InParameter* input : text.arguments) {
        if (IsTexture(input->Type()) || IsBuffer(input->Type()) || input->Type() == EType::Sampler) {
            names.push_back("a" + std::to_string(names.size()));
            globals += Resource(*input, texture, names.back(), hlsl, text.direct3D9);
            // A sampler takes the kind of the last texture before it: after a TextureCube, the
            // samplers that follow are cube samplers until another texture comes. A sampler ahead
            // of any texture counts as 2D.
            texture = IsTexture(input->Type()) ? input->Type() : texture;
            continue;
        }
        declare(input->Type(), input->StructName() ? input->StructName()->Text() : nullptr,
                input->ArraySize());
    }
    return locals;
}

// Besides the source, hands back the entry point's name and the stage as glslang's -S option
// spells it; GlslangCompiles needs both.
std::string HLSLStage(const FragmentText& text, bool quadPatch, std::string& entry, const char*& stage) {
    std::vector<std::string> names;
    std::string globals;
    const std::string locals = Locals(text, true, names, globals);
    // The resource globals may follow the functions because it is the entry point, written after
    // both, that names them in its call.
    const std::string functions = text.functions + globals;
    const std::string result =
        "    return " + AsFloat4(CallOf(text, names), text.resultType, text.resultStruct, true) + ";\n}\n";
    switch (text.stage) {
        case FragmentText::EStage::Vertex:
            entry = "VS_Sweep", stage = "vert";
            return functions + "float4 VS_Sweep(float3 position : POSITION) : SV_Position {\n" + locals +
                   result;
        case FragmentText::EStage::Pixel:
            entry = "PS_Sweep", stage = "frag";
            return functions + "float4 PS_Sweep(float4 position : SV_Position) : SV_Target {\n" + locals +
                   result;
        case FragmentText::EStage::Domain:
            entry = "DS_Sweep", stage = "tese";
            // A quad has four edge factors, two inside factors and a two-component location; a
            // triangle has three, one and a three-component barycentric location.
            const std::string edges = quadPatch ? "4" : "3", inside = quadPatch ? "[2]" : "";
            return functions + "struct SweepConstants {\n    float edges[" + edges +
                   "] : SV_TessFactor;\n    float inside" + inside +
                   " : SV_InsideTessFactor;\n};\n[domain(\"" + (quadPatch ? "quad" : "tri") +
                   "\")]\nfloat4 DS_Sweep(SweepConstants constants, " + (quadPatch ? "float2" : "float3") +
                   " location : SV_DomainLocation) : SV_Position {\n" + locals + result;
    }
    return {};
}

/// An effect for the OpenGL device in which the stage of the text calls it.
std::string GLSLEffect(const ShadeFragment& fragment, const FragmentText& text) {
    std::vector<std::string> names;
    std::string globals;
    const std::string locals = Locals(text, false, names, globals);
    const std::string value = AsFloat4(CallOf(text, names), text.resultType, text.resultStruct, false);
    // A domain function needs a whole tessellation pipeline around it, so the effect gets vertex,
    // control, evaluation and pixel shaders, with the function in the evaluation shader.
    if (text.stage == FragmentText::EStage::Domain) {
        std::string members, copies;
        for (int i = 0; i < fragment.InputCount(); ++i) {
            const InParameter* input = fragment.Input(i);
            // The control point carries the requirement-only inputs as members, and the control
            // shader copies them from its input to its output, so that the evaluation shader
            // declares them and has them written.
            if (input->TestFlag(AParameter::FlagRequirementOnly)) {
                const std::string type = TypeName(input->Type(), nullptr, false);
                const std::string name = ToUtf8(input->Name()->View());
                members += type + " " + name + "; ";
                copies += "HS_OUT[gl_InvocationID]." + name + " = HS_IN[gl_InvocationID]." + name + "; ";
            }
        }
        return globals +
               "attribute vertexInS { vec3 position : POSITION; }\n"
               "attribute hullOutS { vec3 sweepPosition; " +
               members +
               "}\n"
               "attribute fragOutS { vec4 ColorOut; }\n"
               "GLSLShader VS { void main() { VS_OUT.sweepPosition = position; } }\n"
               "patchsize 3\n"
               "GLSLShader HS { void main() {\n" +
               copies +
               "\n    gl_TessLevelOuter = float[](1, 1, 1, 1);\n    gl_TessLevelInner = float[](1, 1);\n} }\n"
               "tesparams (triangles, equal_spacing, ccw);\n"
               "GLSLShader DS {\n" +
               text.functions + "void main() {\n" + locals + "    gl_Position = " + value +
               ";\n}\n}\n"
               "GLSLShader PS { void main() { ColorOut = vec4(1); } }\n"
               "technique Main { pass P0 {\n"
               "    VertexShader (in vertexInS, out hullOutS VS_OUT) = VS;\n"
               "    TessControlShader (in hullOutS HS_IN, out hullOutS HS_OUT) = HS;\n"
               "    TessEvaluationShader (in hullOutS DS_IN, out none) = DS;\n"
               "    PixelShader (in none, out fragOutS) = PS;\n"
               "} }\n";
    }
    // A vertex function's value travels to the pixel shader in the varying `value`. For a pixel
    // function the vertex shader writes zeros there and the call goes into ColorOut directly.
    const bool inVertex = text.stage == FragmentText::EStage::Vertex;
    const std::string vertex =
        inVertex ? text.functions + "void main() {\n" + locals + "    value = " + value +
                       ";\n    gl_Position = vec4(position, 1.0);\n}\n"
                 : "void main() { value = vec4(0.0); gl_Position = vec4(position, 1.0); }\n";
    const std::string pixel =
        inVertex ? "void main() { ColorOut = value; }\n"
                 : text.functions + "void main() {\n" + locals + "    ColorOut = " + value + ";\n}\n";
    // Resource globals stand at the level of the effect, outside the shader blocks, whereas the
    // fragment's functions go inside the block of the stage that calls them.
    return globals +
           "attribute vertexInS { vec3 position : POSITION; }\n"
           "attribute varyings { vec4 value; }\n"
           "attribute fragOutS { vec4 ColorOut; }\n"
           "GLSLShader VS {\n" +
           vertex + "}\nGLSLShader PS {\n" + pixel +
           "}\ntechnique Main { pass P0 {\n"
           "    VertexShader (in vertexInS, out varyings) = VS;\n"
           "    PixelShader (in varyings, out fragOutS) = PS;\n"
           "} }\n";
}

// A null effect is the failure. The message includes the generated effect, since it exists in no
// file that could be looked up.
testing::AssertionResult DeviceCompiles(AVirtualDevice& device, const std::string& effect) {
    const AutoPtr<AFXEffect> compiled = device.NewFXEffect(effect.data(), std::ssize(effect), nullptr, 0);
    if (compiled) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << (device.ErrorString() ? device.ErrorString() : "no reason given") << "\n"
           << effect;
}

// A patch input with four control points is a quad; any other size, or no patch input, counts as a
// triangle. The answer matters to the HLSL domain stage alone.
bool IsQuadPatch(const ShadeFragment& fragment) {
    for (int i = 0; i < fragment.InputCount(); ++i) {
        if (HasSemantic(fragment.Input(i), "SV_PATCH") && fragment.Input(i)->ArraySize() == 4) {
            return true;
        }
    }
    return false;
}

// Null when the fragment has no such implementation or has one that is not made of source text;
// callers check for it.
SourceImplementation* FormOf(const ShadeFragment& fragment, const char* language, float version) {
    return dynamic_cast<SourceImplementation*>(
        fragment.Implementation(N("VyrRenderer"), N(language), version, 0.0f));
}

/// Whether an implementation's texts are those of another, so that compiling them again shows nothing.
bool SameTexts(const SourceImplementation* a, const SourceImplementation* b) {
    // Texts are compared by pointer. Equal characters in two separate strings would count as
    // different, which costs a second compilation and skips nothing.
    return a && b && a->Source(0) == b->Source(0) && a->AlternateSource(0) == b->AlternateSource(0) &&
           a->DeclarationCount() == b->DeclarationCount() &&
           (a->DeclarationCount() == 0 || a->DeclarationBody(0) == b->DeclarationBody(0));
}

} // namespace

// Textures, samplers and buffers give an empty string, as Resource writes their declarations. A
// struct without a name gives one too.
std::string TypeName(EType type, const char* structName, bool hlsl) {
    switch (type) {
        case EType::Struct: return structName ? structName : "";
        case EType::Bool: return "bool";
        case EType::Int: return "int";
        case EType::Uint: return "uint";
        case EType::Float: return "float";
        case EType::Float2: return hlsl ? "float2" : "vec2";
        case EType::Float3:
        case EType::Color: return hlsl ? "float3" : "vec3";
        case EType::Float4: return hlsl ? "float4" : "vec4";
        case EType::Float4x4: return hlsl ? "float4x4" : "mat4";
        case EType::Int2: return hlsl ? "int2" : "ivec2";
        default: return "";
    }
}

// Missing components are filled with zeros: in HLSL the Float2 expression "f(a0)" becomes
// "float4(f(a0), 0.0, 0.0)". Whole numbers and booleans are converted to float first.
std::string AsFloat4(const std::string& expression, EType type, const char* structName, bool hlsl) {
    const std::string v4 = hlsl ? "float4" : "vec4";
    switch (type) {
        case EType::Float: return v4 + "(" + expression + ", 0.0, 0.0, 0.0)";
        case EType::Float2: return v4 + "(" + expression + ", 0.0, 0.0)";
        case EType::Float3:
        case EType::Color: return v4 + "(" + expression + ", 0.0)";
        case EType::Float4: return expression;
        case EType::Bool:
        case EType::Int:
        case EType::Uint: return v4 + "(float(" + expression + "), 0.0, 0.0, 0.0)";
        case EType::Int2: return v4 + "(" + (hlsl ? "float2(" : "vec2(") + expression + "), 0.0, 0.0)";
        // One index yields four components in both languages: the first row in HLSL, the first
        // column in GLSL.
        case EType::Float4x4: return "(" + expression + ")[0]";
        case EType::Struct:
            // A struct has no general conversion, so one member stands for it: `Pc` is used as
            // four components, `Tw` as three with a zero added.
            if (structName && std::string_view(structName) == "PcClipOut") {
                return "(" + expression + ").Pc";
            }
            if (structName && std::string_view(structName) == "structTB") {
                return v4 + "((" + expression + ").Tw, 0.0)";
            }
            // The expression is dropped for other records. The function is still compiled as part
            // of the shader, but the entry point does not call it.
            return v4 + "(0.0, 0.0, 0.0, 0.0)";
        default: return v4 + "(0.0, 0.0, 0.0, 0.0)";
    }
}

// Function "Foo" with a0 and a1 gives "Foo(a0, a1)"; an empty list gives "Foo()".
std::string CallOf(const FragmentText& text, const std::vector<std::string>& arguments) {
    std::string call = text.function + "(";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        call += (i ? ", " : "") + arguments[i];
    }
    return call + ")";
}

// Returns up to two texts for an interpolant, at most one for other fragments, and none when there
// is no output of its own to return. The texts point to the fragment's inputs and struct name, so
// the fragment must outlive them.
std::vector<FragmentText> TextsOf(const ShadeFragment& fragment, const SourceImplementation& form) {
    const bool hlsl = form.Language() == N("HLSL");
    const OutParameter* result = nullptr;
    // Aliases are passed over; the first output that is not one gives the function's return type.
    for (int i = 0; i < fragment.OutputCount() && !result; ++i) {
        if (!fragment.Output(i)->IsAliasParameter()) {
            result = fragment.Output(i);
        }
    }
    if (!result) {
        return {};
    }
    FragmentText common;
    common.resultType = result->Type();
    common.resultStruct = result->StructName() ? result->StructName()->Text() : nullptr;
    common.stage = StageOf(fragment);
    // Versions below 10 use the older sampler types and the compatibility mode of glslang.
    common.direct3D9 = hlsl && form.LanguageVersion() < 10.0f;
    for (int i = 0; i < fragment.InputCount(); ++i) {
        const InParameter* input = fragment.Input(i);
        // GLSL reads a patch and its location from built-ins, and takes a texture with its sampler.
        if (IsArgument(input) && (hlsl || (!IsPatchInput(input) && input->Type() != EType::Sampler))) {
            common.arguments.push_back(input);
        }
    }
    std::string declarations = CompilerRecords(fragment, form, hlsl);
    for (int i = 0; i < form.DeclarationCount(); ++i) {
        declarations += TextOf(form.DeclarationBody(i));
    }
    const std::string function = TextOf(form.FunctionName());
    const bool interpolant = fragment.FragmentType() == EFragmentType::Interpolant;

    std::vector<FragmentText> texts;
    // Only an interpolant's alternate source is ever compiled: in the stage that computes its value.
    if (const std::string vertex = TextOf(form.AlternateSource(0)); interpolant && !vertex.empty()) {
        FragmentText& text = texts.emplace_back(common);
        text.functions = declarations + vertex;
        // The computing function of an interpolant has the letter i before its name: for "Foo" the
        // call goes to "iFoo".
        text.function = "i" + function;
        // The value is computed before interpolation, so a fragment that would default to the
        // pixel stage moves to the vertex stage. A domain fragment stays where it is.
        if (text.stage == FragmentText::EStage::Pixel) {
            text.stage = FragmentText::EStage::Vertex;
        }
    }
    if (const std::string source = TextOf(form.Source(0)); !source.empty()) {
        FragmentText& text = texts.emplace_back(common);
        text.functions = declarations + source;
        text.function = function;
        if (interpolant) {
            // This source gets the interpolated value in place of the inputs, which the alternate
            // source has already used up.
            text.arguments.clear();
            text.takesInterpolatedValue = true;
        }
    }
    if (texts.empty() && !declarations.empty()) {
        // A record alone: a stage that declares one.
        FragmentText& text = texts.emplace_back(common);
        // A small function that returns the record gives the wrappers something to call, so the
        // declaration is compiled in use. It takes no parameters, hence the cleared arguments.
        text.functions = declarations + TypeName(common.resultType, common.resultStruct, hlsl) +
                         " SweepRecord() { " + TypeName(common.resultType, common.resultStruct, hlsl) +
                         " record; return record; }\n";
        text.function = "SweepRecord";
        text.arguments.clear();
    }
    return texts;
}

testing::AssertionResult GlslangCompiles(const std::string& text, const std::string& entry, const char* stage,
                                         bool isDirect3D9) {
    static int serial = 0;
    // The process number keeps test processes that run side by side apart, and the serial number
    // does so for calls within one process.
    const std::string stem =
        testing::TempDir() + "vyr-fragment-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    const std::string source = stem + ".hlsl", binary = stem + ".spv";
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // glslang starts.
    std::ofstream(source) << text;
    std::string command = "glslangValidator -D -V --amb --aml -S " + std::string(stage) + " -e " + entry;
    if (isDirect3D9) {
        command += " --hlsl-dx9-compatible";
    }
    command += " '" + source + "' -o '" + binary + "'";
    std::string output;
    // A "size mismatch" in the output is a failure even if glslang itself reports success.
    if (!RunCommand(command, output) || output.find("size mismatch") != std::string::npos) {
        return testing::AssertionFailure() << entry << " of " << source << ":\n" << output << "\n" << text;
    }
    output.clear();
    // glslang leaves the counter block of a structured buffer that is passed to a function without offsets;
    // that one complaint of the validator is glslang's, not the text's.
    const bool valid = RunCommand("spirv-val '" + binary + "'", output);
    // The complaint is let through only when the text really uses IncrementCounter; otherwise an
    // invalid module fails.
    const bool counterLayout =
        output.find("decorated as BufferBlock must be explicitly laid out") != output.npos &&
        text.find("IncrementCounter") != std::string::npos;
    if (!valid && !counterLayout) {
        return testing::AssertionFailure() << entry << " of " << source << ":\n" << output << "\n" << text;
    }
    // Reached on success alone: after a failure the files remain, and the message names the
    // source.
    std::filesystem::remove(source);
    std::filesystem::remove(binary);
    return testing::AssertionSuccess();
}

std::vector<SweepCase> SweepCases(const std::vector<std::string>& names,
                                  const std::vector<SweepCase>& exceptions) {
    std::vector<SweepCase> cases;
    for (const std::string& name : names) {
        // A matching exception replaces the plain case whole, with its own settings. Order follows
        // `names`, and an exception whose fragment is not listed has no effect.
        const auto exception = std::ranges::find(exceptions, name, &SweepCase::fragment);
        cases.push_back(exception != exceptions.end() ? *exception : SweepCase{name});
    }
    return cases;
}

std::vector<SweepCase> SweepCases(const std::vector<std::string>& names, void (*registration)()) {
    std::vector<SweepCase> cases = SweepCases(names);
    for (SweepCase& c : cases) {
        c.registration = registration;
    }
    return cases;
}

// GoogleTest wants parameter names that are unique within a suite and made of letters, digits and
// underscores, so a fragment may be listed once per instantiation.
std::string SweepCaseName(const testing::TestParamInfo<SweepCase>& info) {
    return info.param.fragment;
}

// A ThreadSanitizer build links this without the tests that instantiate it.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FragmentSweep);

TEST_P(FragmentSweep, EveryFormCompiles) {
    const SweepCase& sweep = GetParam();
    // The blend fragments are built on first use.
    Utilities::ShadeFragment::InitializeBlendFragments();
    if (sweep.registration) {
        // Must come before the creation below, which can find only what the factory already knows.
        sweep.registration();
    }
    const AutoPtr<ShadeFragment> fragment = ObjModel::Factory().CreateAs<ShadeFragment>(N(sweep.fragment));
    if (!fragment) {
        GTEST_SKIP() << "a graph: its members are swept by their own names";
    }
    const bool quadPatch = IsQuadPatch(*fragment);
    SourceImplementation* const h9 = FormOf(*fragment, "HLSL", 9.0f);
    SourceImplementation* const h10 = FormOf(*fragment, "HLSL", 10.0f);
    SourceImplementation* const g3 = FormOf(*fragment, "GLSL", 3.0f);
    struct Form {
        SourceImplementation* implementation;
        const char* name;
        bool isDirect3D9;
    };
    const Form hlslForms[] = {{h9, "HLSL 9.0", true},
                              {h10, "HLSL 10.0", false},
                              {FormOf(*fragment, "HLSL", 11.0f), "HLSL 11.0", false}};
    for (const Form& form : hlslForms) {
        // The 9.0 and 10.0 forms never count as repeats: 9.0 is compiled in a mode of its own, and
        // 10.0 is the one compared against. A separate 11.0 form with the texts of 10.0 is left
        // out.
        const bool repeats =
            form.implementation != h10 && form.implementation != h9 && SameTexts(form.implementation, h10);
        // A nonempty hlslNotCompiled exempts the fragment from the HLSL forms; its GLSL form is
        // still compiled below.
        if (!form.implementation || repeats || !sweep.hlslNotCompiled.empty()) {
            continue;
        }
        for (const FragmentText& text : TextsOf(*fragment, *form.implementation)) {
            // glslang takes no domain stage of Direct3D 9, which has none.
            if (form.isDirect3D9 && text.stage == FragmentText::EStage::Domain) {
                continue;
            }
            std::string entry;
            const char* stage = nullptr;
            const std::string hlsl = HLSLStage(text, quadPatch, entry, stage);
            // An expectation rather than an assertion, so one failing text does not hide the
            // results of the remaining forms.
            EXPECT_TRUE(GlslangCompiles(hlsl, entry, stage, form.isDirect3D9)) << form.name;
        }
    }
    // GLSL 2.0 is registered but never selected, and the driver's core profile does not take it.
    if (g3) {
        for (const FragmentText& text : TextsOf(*fragment, *g3)) {
            EXPECT_TRUE(DeviceCompiles(*mDevice, GLSLEffect(*fragment, text))) << "GLSL 3.0";
        }
    }
}

} // namespace Vyr::Test
