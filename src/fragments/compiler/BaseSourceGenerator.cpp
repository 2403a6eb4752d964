// The HLSL generator: properties, types, values, declarations, sections, statements and references.

#include "fragments/ValueTypes.h"
#include "fragments/compiler/GeneratorSupport.h"
#include "vyr/fragments/compiler/SourceGenerator.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace Vyr::Devices {

using namespace Generator;

namespace {

// Both texts go to the error builder and not into the shader. The emitter that adds one returns
// normally, so a caller learns of the failure by looking at `errors`.
constexpr std::string_view kBadType = "bad parameter type in emit type\r\n";
constexpr std::string_view kBadValue = "bad parameter type in emit value\r\n";

// The search compares pointers, not letters, so it relies on semantics being interned names like
// those in the table. A system value that is not listed, such as SV_Position, answers false.
bool IsSystemValueSemantic(UString* semantic) {
    static UString* const kSystemValues[] = {
        VYR_NAME(L"SV_FACE"),           VYR_NAME(L"SV_IsFrontFace"),
        VYR_NAME(L"SV_DomainLocation"), VYR_NAME(L"SV_OutputControlPointID"),
        VYR_NAME(L"SV_PrimitiveID"),    VYR_NAME(L"SV_InstanceID"),
        VYR_NAME(L"SV_PATCH"),          VYR_NAME(L"SV_Coverage"),
    };
    // Every one begins with "SV_": most semantics are ruled out by their first character.
    const std::wstring_view text = ViewOf(semantic);
    // The length test has to come first, because it keeps the three character reads within the
    // text.
    return text.size() > 3 && text[0] == L'S' && text[1] == L'V' && text[2] == L'_' &&
           std::ranges::find(kSystemValues, semantic) != std::end(kSystemValues);
}

// The hull constant function counts as a tessellation stage too. EmitUnconnectedReference uses
// this to leave out the "inputs." prefix in these stages.
bool IsTessellationStage(EShaderType stage) {
    return stage == EShaderType::Hull || stage == EShaderType::Domain || stage == EShaderType::HullConstant;
}

// Reads `count` components starting at the address of `x`, so the components must lie next to each
// other in memory and `count` must not exceed the width of the vector.
template <class Vector>
void AppendVector(StringBuilderA& out, const char* name, const Vector& vector, int count,
                  StringBuilderA& errors) {
    AppendConstructor(out, name, &vector.x, count, errors);
}

// The box is copied byte for byte into four floats, so the numbers come out in the order in which
// the box stores them. `open` and `close` let the caller choose the brackets.
void AppendBox(StringBuilderA& out, const char* name, const AParameter& p, const char* open,
               const char* close, StringBuilderA& errors) {
    float corners[4];
    std::memcpy(corners, &p.AsBox2(), sizeof corners);
    AppendConstructor(out, name, corners, 4, errors, open, close);
}

/// The fragment output that an output's connection `index` reads, or the first one whose fragment is not a
/// structure when no connection is being handled (the last when all are structures).
InParameter* HandledConnection(const OutParameter& output) {
    // An index of -1 means that no connection is being handled. EmitCallStart sets the index
    // before it writes the target of a statement, and it stays on the output until it is set
    // again.
    if (output.FirstConnectionIndex() != -1) {
        return output.Connection(output.FirstConnectionIndex());
    }
    for (int i = 0; i < output.ConnectionCount(); ++i) {
        if (!IsStructure(OwnerOf(output.Connection(i)))) {
            return output.Connection(i);
        }
    }
    // The output must have at least one connection here, or the index would be -1. StructureOf
    // checks the count before it calls.
    return output.Connection(output.ConnectionCount() - 1);
}

/// Whether `target` is reachable downstream of `p`'s fragment within `depth` steps. It keeps an input of an
/// enclosing graph from being bound to an input that the same graph input feeds.
bool FeedsInput(const InParameter* target, const AFragmentParameter* p, int depth) {
    const AFragment* owner = p ? p->Parent() : nullptr;
    // Only a connected input is among the consumers that the walk meets.
    if (depth < 1 || !target || !owner || !target->Connection()) {
        return false;
    }
    // Breadth first, each fragment at the first distance it is met at: a graph of diamonds would
    // otherwise be walked once per path.
    std::vector<const AFragment*> level{owner};
    // The starting fragment counts as seen from the outset, so a loop in the graph that leads back
    // to it is not followed again.
    std::unordered_set<const AFragment*> seen{owner};
    // Each round looks at the consumers of one level. With A feeding B and B feeding the target's
    // fragment, the round for A finds B and the round for B finds the target, so `depth` must be
    // at least 2.
    for (int distance = 0; distance < depth && !level.empty(); ++distance) {
        std::vector<const AFragment*> next;
        for (const AFragment* fragment : level) {
            for (int o = 0; o < fragment->OutputCount(); ++o) {
                const OutParameter* output = fragment->Output(o);
                // Links through an output of this name are not followed, so a target reached
                // through nothing else counts as not fed.
                if (output->Name() == VYR_NAME(L"GPUStage")) {
                    continue;
                }
                for (const InParameter* consumer : output->Connections()) {
                    if (consumer == target) {
                        return true;
                    }
                    const AFragment* reached = consumer ? consumer->Parent() : nullptr;
                    // `insert` reports whether the fragment is new. One that was met at a shorter
                    // or equal distance is not queued a second time.
                    if (reached && seen.insert(reached).second) {
                        next.push_back(reached);
                    }
                }
            }
        }
        level = std::move(next);
    }
    return false;
}

/// The word before `member` where a declaration of the implementation declares it, as "vec3" in "vec3 N;";
/// empty when none does.
std::string_view DeclaredMemberType(const SourceImplementation& source, std::string_view member) {
    // The cast matters: `isalnum` is undefined for negative values, which a plain `char` can hold
    // for bytes outside ASCII.
    const auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (int i = 0; i < source.DeclarationCount(); ++i) {
        const UStringA* body = source.DeclarationBody(i);
        const std::string_view text = body ? body->View() : std::string_view();
        // A rejected match moves the search on by one character, so a later mention of the member
        // in the same body is still found.
        for (auto at = text.find(member); at != std::string_view::npos; at = text.find(member, at + 1)) {
            const std::size_t end = at + member.size();
            // Despite its name, this is the position of the first character after the member that
            // is not a blank or tab. The test below checks whether it is a semicolon.
            const std::size_t semicolon = text.find_first_not_of(" \t", end);
            // Looking for "N", this turns down "vec3 TN;", where the match is the tail of a longer
            // word, and "vec3 N[4];", where no semicolon follows.
            if ((at > 0 && isWord(text[at - 1])) || semicolon == std::string_view::npos ||
                text[semicolon] != ';') {
                continue;
            }
            // Walks back over the blanks and then over the word before them. In "vec3 N;" the
            // member is at 5, the type ends at 4 and starts at 0, which gives "vec3".
            std::size_t typeEnd = at;
            while (typeEnd > 0 && (text[typeEnd - 1] == ' ' || text[typeEnd - 1] == '\t')) {
                --typeEnd;
            }
            std::size_t typeStart = typeEnd;
            while (typeStart > 0 && isWord(text[typeStart - 1])) {
                --typeStart;
            }
            // The result is a view into the declaration's own text, so it must not outlive the
            // implementation. The first accepted match ends the search.
            return text.substr(typeStart, typeEnd - typeStart);
        }
    }
    return {};
}

/// "float2" to "float4" and "vec2" to "vec4".
bool IsVectorType(std::string_view type) {
    // Plain "float" starts correctly but ends in "t", so it is no vector. The length test turns
    // down a bare "vec".
    const bool named = type.starts_with("vec") || type.starts_with("float");
    return named && type.size() >= 4 && type.back() >= '2' && type.back() <= '4';
}

} // namespace

// A new generator writes HLSL until its language is changed. The language is an interned name,
// which is why IsGLSL and IsHLSL can compare pointers.
BaseSourceGenerator::BaseSourceGenerator() : mLanguage(VYR_NAME(L"HLSL")) {
    Name(VYR_NAME(L"BaseSourceGenerator"));
}

// Members are copied by name here, so a field added to the class must be added to this list as
// well or copies will lose it.
BaseSourceGenerator::BaseSourceGenerator(const BaseSourceGenerator& other)
    : ASourceGenerator(other),
      mLanguage(other.mLanguage),
      mLanguageVersion(other.mLanguageVersion),
      mUseInputStructure(other.mUseInputStructure) {}

bool BaseSourceGenerator::IsGLSL() const {
    return mLanguage == VYR_NAME(L"GLSL");
}

bool BaseSourceGenerator::IsHLSL() const {
    return mLanguage == VYR_NAME(L"HLSL");
}

// The limit lies just under 10, so a version that a float holds slightly too low still counts.
// Later versions such as 11 pass too, unlike in IsHLSL10Structure.
bool BaseSourceGenerator::IsHLSL10() const {
    return IsHLSL() && static_cast<double>(mLanguageVersion) >= 9.9999;
}

// Matches version 10 alone, within a thousandth: 10.0 passes, while 10.1 and 11 do not.
bool BaseSourceGenerator::IsHLSL10Structure() const {
    return IsHLSL() && std::fabs(mLanguageVersion - 10.0f) < 0.001f;
}

bool BaseSourceGenerator::IsSystemValueInput(const AParameter* p) const {
    return p && p->IsVaryingInput() && IsSystemValueSemantic(p->Semantic());
}

// Tells whether the stage receives this input as a system value of its own. The same semantic can
// pass in one stage and fail in another: SV_PrimitiveID passes for a pixel shader but not for a
// vertex shader. EmitUnconnectedReference names such inputs without the "inputs." prefix.
bool BaseSourceGenerator::IsStageSystemInput(const AParameter* p, EShaderType stage) const {
    if (!p || !p->IsVaryingInput()) {
        return false;
    }
    UString* semantic = p->Semantic();
    if (semantic == VYR_NAME(L"SV_PrimitiveID")) {
        return stage == EShaderType::Geometry || stage == EShaderType::Pixel || stage == EShaderType::Hull ||
               stage == EShaderType::Domain;
    }
    return (semantic == VYR_NAME(L"SV_InstanceID") || semantic == VYR_NAME(L"multiDrawID")) &&
           stage == EShaderType::Vertex;
}

void BaseSourceGenerator::EmitTextureType(bool hlsl10, EParameterType type, EParameterSubType subType,
                                          StringBuilderA& out) const {
    // These names carry their own trailing blank. Those for version 10 do not, because the element
    // type that follows them brings it.
    static constexpr const char* kHLSL9[] = {"texture1D ", "texture2D ", "texture3D ", "textureCUBE "};
    static constexpr const char* kHLSL10[] = {"Texture1D", "Texture2D", "Texture3D", "TextureCube"};
    static constexpr const char* kElements[] = {
        " ",        "<float> ",   "<float2> ",  "<float3> ",  "<float4> ",  "<int> ",
        "<int2> ",  "<int3> ",    "<int4> ",    "<uint> ",    "<uint2> ",   "<uint3> ",
        "<uint4> ", "<double1> ", "<double2> ", "<double3> ", "<double4> ",
    };
    // The type becomes an index by subtraction, so the four texture types must stay consecutive
    // and in the order of the two name tables.
    const int texture = static_cast<int>(type) - static_cast<int>(EType::Texture1);
    if (texture < 0 || texture > 3) {
        out += " ";
        return;
    }
    if (!hlsl10) {
        out += kHLSL9[texture];
        return;
    }
    out += kHLSL10[texture];
    // The subtype is used directly as an index into `kElements`, so the enumeration and the table
    // must keep the same order. For a 2D texture, index 4 gives "Texture2D<float4> " and index 0
    // gives "Texture2D ".
    const auto element = static_cast<std::size_t>(subType);
    if (element < std::size(kElements)) {
        out += kElements[element];
    }
}

// Each type is written with a blank after it, so a name can be appended straight away, as
// EmitVariable does. A type without a case, such as Double, writes nothing to `out` and adds an
// error.
void BaseSourceGenerator::EmitType(const AParameter* p, StringBuilderA& out, StringBuilderA& errors) const {
    switch (p->Type()) {
        case EType::Struct: out.Add(StructNameOf(p), " "); break;
        case EType::Bool: out += "bool "; break;
        case EType::Int: out += "int "; break;
        case EType::Float: out += "float "; break;
        case EType::Float2: out += "float2 "; break;
        case EType::Float3:
        case EType::Color: out += "float3 "; break;
        case EType::Float4:
        case EType::ColorAlpha:
        case EType::Box2: out += "float4 "; break;
        case EType::Float4x4:
        case EType::Matrix: out += "float4x4 "; break;
        case EType::Texture1:
        case EType::Texture2:
        case EType::Texture3:
        case EType::TextureCube: EmitTextureType(IsHLSL10(), p->Type(), p->SubType(), out); break;
        case EType::Sampler: out += "sampler "; break;
        case EType::PointStream: out.Add("PointStream ", "<", StructNameOf(p), "> "); break;
        case EType::LineStream: out.Add("LineStream ", "<", StructNameOf(p), "> "); break;
        case EType::TriStream: out.Add("TriangleStream ", "<", StructNameOf(p), "> "); break;
        case EType::Int2: out += "int2 "; break;
        case EType::Int3: out += "int3 "; break;
        case EType::Int4: out += "int4 "; break;
        case EType::Uint: out += "uint "; break;
        case EType::RWByteAddressBuffer: out += "RWByteAddressBuffer "; break;
        case EType::RWStructuredBuffer: out.Add("RWStructuredBuffer ", "<", StructNameOf(p), "> "); break;
        case EType::StructuredBuffer: out.Add("StructuredBuffer ", "<", StructNameOf(p), "> "); break;
        default: errors += kBadType; break;
    }
}

// Finds the texture that a sampler reads among the inputs of the same fragment. A texture whose
// name occurs within the sampler's name wins, so "DiffuseMapSampler" picks "DiffuseMap"; otherwise
// the first texture input serves. Null means that there is no owner or no texture.
const AParameter* BaseSourceGenerator::SamplerTexture(const AParameter* sampler) {
    const AFragment* owner = OwnerOf(sampler);
    if (!owner) {
        return nullptr;
    }
    const AParameter* first = nullptr;
    const AParameter* named = nullptr;
    const std::wstring_view samplerName = ViewOf(sampler->Name());
    for (const AParameter* input : owner->Inputs()) {
        if (!input->IsTextureType()) {
            continue;
        }
        if (!first) {
            first = input;
        }
        // The loop does not stop at a match, so when several names fit, the last one is taken.
        if (samplerName.find(ViewOf(input->Name())) != std::wstring_view::npos) {
            named = input;
        }
    }
    return named ? named : first;
}

// Matrices and buffers have no case here and would add an error. EmitGlobal therefore ends their
// declarations before it gets to a value.
void BaseSourceGenerator::EmitValue(const AParameter* p, StringBuilderA& out, StringBuilderA& errors) const {
    switch (p->Type()) {
        case EType::Struct:
        case EType::Texture1:
        case EType::Texture2:
        case EType::Texture3:
        case EType::TextureCube: out += StructNameOf(p); break;
        // Booleans are written as the numbers 1 and 0, not as words.
        case EType::Bool: out += p->AsBool() ? 1 : 0; break;
        case EType::Int: out += p->AsInt(); break;
        case EType::Uint: out += p->AsUint(); break;
        case EType::Float: AppendFloat(out, p->AsFloat(), errors); break;
        case EType::Float2: AppendVector(out, "float2", p->AsFloat2(), 2, errors); break;
        case EType::Float3:
        case EType::Color: AppendVector(out, "float3", p->AsFloat3(), 3, errors); break;
        case EType::Float4:
        case EType::ColorAlpha: AppendVector(out, "float4", p->AsFloat4(), 4, errors); break;
        case EType::Int2: AppendVector(out, "int2", p->AsInt2(), 2, errors); break;
        case EType::Int3: AppendVector(out, "int3", p->AsInt3(), 3, errors); break;
        case EType::Int4: AppendVector(out, "int4", p->AsInt4(), 4, errors); break;
        case EType::Box2: AppendBox(out, "float4", *p, "(", ")", errors); break;
        // Before HLSL 10 a sampler's value is a state block that names its texture. From version
        // 10 on nothing is written, and EmitGlobal leaves out the equals sign to match.
        case EType::Sampler:
            if (!IsHLSL10()) {
                out += " sampler_state\r\n{ \r\n    Texture = <";
                if (const AParameter* texture = SamplerTexture(p)) {
                    out.Add(texture->Name(), ">; \r\n}");
                }
            }
            break;
        default: errors += kBadValue; break;
    }
}

void BaseSourceGenerator::EmitVariable(const AParameter* p, UStringA* prefix, UStringA* infix,
                                       UStringA* suffix, StringBuilderA& out, StringBuilderA& errors) const {
    out += prefix;
    EmitType(p, out, errors);
    out += infix;
    AppendName(out, p->Name());
    // An array size of 0 marks a parameter that is not an array. With size 4, "[4]" follows the
    // name and comes before the suffix.
    if (p->ArraySize() != 0) {
        out.Add("[", p->ArraySize(), "]");
    }
    out += suffix;
}

// Declares the variable and then takes one of three ways: a semantic, no initial value, or " = "
// and the value. An Int called Count that holds 3, with no semantic and the prefix "extern ",
// becomes "extern int Count = 3; ".
void BaseSourceGenerator::EmitGlobal(const AParameter* p, UStringA* prefix, UStringA* suffix,
                                     StringBuilderA& out, StringBuilderA& errors) const {
    EmitVariable(p, prefix, nullptr, suffix, out, errors);
    const EType type = p->Type();
    if (UString* semantic = p->Semantic()) {
        out += " : ";
        // In GLSL the tangent and both spellings of the binormal are sent as texture coordinates 6
        // and 7. Other semantics, and all of them in HLSL, are written unchanged.
        if (IsGLSL() && semantic == VYR_NAME(L"TANGENT")) {
            out += "TEXCOORD6";
        } else if (IsGLSL() && (semantic == VYR_NAME(L"BINORMAL") || semantic == VYR_NAME(L"BITANGENT"))) {
            out += "TEXCOORD7";
        } else {
            out += semantic;
        }
        // A semantic normally ends the declaration. A sampler outside HLSL 10 goes on, because its
        // state block still has to follow as the value.
        if (type != EType::Sampler || IsHLSL10()) {
            out += "; \r\n";
            return;
        }
    } else if (type == EType::Float4x4 || type == EType::Matrix || p->ArraySize() != 0 ||
               type == EType::Struct || p->IsBufferType() || (type == EType::Sampler && IsHLSL10()) ||
               (p->IsTextureType() && !StructNameOf(p))) {
        // These kinds are declared without an initial value. A texture gets here when it has no
        // structure name; with one, that name is written as its value below.
        out += "; \r\n";
        return;
    }
    out += " = ";
    EmitValue(p, out, errors);
    out += "; \r\n";
}

// Writes the fragments' code in the order of the description. An empty list writes no heading
// either, as in the other section emitters.
void BaseSourceGenerator::EmitSubroutines(const SShaderDesc& desc, StringBuilderA& out) const {
    if (desc.subroutines.Count() == 0) {
        return;
    }
    out.Add("\r\n", "//  Fragments ", "\r\n");
    for (UStringA* text : desc.subroutines) {
        out.Add(text, "\r\n");
    }
}

void BaseSourceGenerator::EmitDeclarations(const SShaderDesc& desc, StringBuilderA& out) const {
    if (desc.declarations.Count() == 0) {
        return;
    }
    out.Add("//  Declarations ", "\r\n");
    for (UStringA* text : desc.declarations) {
        out.Add(text, "\r\n");
    }
}

void BaseSourceGenerator::EmitGlobals(const SShaderDesc& desc, StringBuilderA& out,
                                      StringBuilderA& errors) const {
    if (desc.globals.Count() == 0) {
        return;
    }
    out.Add("//  Globals ", "\r\n");
    // The two languages mark a value set from outside the shader with different keywords.
    // Constants, by contrast, are declared without a prefix.
    UStringA* prefix = IsGLSL() ? VYR_NAME_A("uniform ") : VYR_NAME_A("extern ");
    for (const AParameter* global : desc.globals) {
        // A global of undefined type is passed over silently, since EmitType would report it as an
        // error.
        if (global->Type() != EType::Undefined) {
            EmitGlobal(global, prefix, nullptr, out, errors);
        }
    }
}

void BaseSourceGenerator::EmitConstants(const SShaderDesc& desc, StringBuilderA& out,
                                        StringBuilderA& errors) const {
    if (desc.constants.Count() == 0) {
        return;
    }
    out.Add("    ", "//  Constants ", "\r\n");
    for (const AParameter* constant : desc.constants) {
        out += "    ";
        EmitGlobal(constant, nullptr, nullptr, out, errors);
    }
}

// Given a text, the header is a block comment around it; without one, it is line comments that
// carry the shader's name. The footer has no such fallback and writes nothing without a text.
void BaseSourceGenerator::EmitSourceHeader(const SShaderDesc& desc, const char* text,
                                           StringBuilderA& out) const {
    if (text) {
        out.Add("/*/////////////////////  \r\n// \r\n// ", text, "\r\n//*/ \r\n");
    } else {
        out.Add("////////////////////// \r\n// ", desc.name, "\r\n\r\n");
    }
}

void BaseSourceGenerator::EmitSourceFooter(const SShaderDesc&, const char* text, StringBuilderA& out) const {
    if (text) {
        out.Add("\r\n/*//////////  \r\n// ", text, "\r\n//*/ \r\n");
    }
}

// Writes a statement up to its opening bracket; the arguments follow, and EmitCallEnd closes it.
// Declaring a local for the float4 output Color of fragment 7, whose function is Phong, gives "
// float4 v_Color7 = Phong( ".
void BaseSourceGenerator::EmitCallStart(EShaderType stage, EStatementMode mode, OutParameter* output,
                                        InParameter* input, StringBuilderA& out,
                                        StringBuilderA& errors) const {
    out += "    ";
    // An in-out parameter is changed through the argument list and an undefined type has no value,
    // so neither gets an assignment and the statement is a bare call.
    if (!output->IsInOutParam() && output->Type() != EType::Undefined) {
        int handled = -1;
        for (int i = output->ConnectionCount() - 1; input && i >= 0; --i) {
            if (output->Connection(i) == input) {
                handled = i;
                break;
            }
        }
        // This must come before the target is written, because StructureOf reads the index through
        // HandledConnection to learn which consumer is meant. Without an input the loop above does
        // not run and the index becomes -1.
        output->FirstConnectionIndex(handled);
        AFragmentParameter* target = output;
        if (mode == EStatementMode::WriteMember && !(IsGLSL() && stage == EShaderType::Vertex)) {
            // A member is written under the name of the input that reads it, taken from the last
            // connection, so this mode needs a connected output. GLSL vertex shaders keep the
            // output's own name.
            target = output->Connection(output->ConnectionCount() - 1);
        }
        EmitStatementTarget(stage, mode, target, out, errors);
        // An accumulator adds to its earlier value, but the statement that declares it must use a
        // plain "=", since there is nothing yet to add to.
        out += output->IsAccumulator() && mode != EStatementMode::DeclareLocal ? VYR_NAME_A(" += ")
                                                                               : VYR_NAME_A(" = ");
    }
    const AFragment* fragment = output->Parent();
    ABaseImplementation* implementation =
        ImplementationOf(fragment, RendererName(), mLanguage, mLanguageVersion);
    if (!implementation) {
        // Without an implementation there is no function to name. The bracket is still opened, so
        // the argument stands as a bracketed expression and EmitCallEnd fits as usual.
        out += "( ";
        return;
    }
    const SourceImplementation* source = AsSource(implementation);
    if (!source) {
        return;
    }
    if (UStringA* function = source->FunctionName()) {
        const bool interpolated = IsInterpolant(fragment);
        if (interpolated && (stage == EShaderType::Vertex || stage == EShaderType::Geometry ||
                             stage == EShaderType::Domain)) {
            // An interpolant goes by two function names: with an "i" in front in the vertex,
            // geometry and domain stages, and the plain name in the others.
            out += "i";
        }
        out += function;
    }
    out += "( ";
}

// Opens an assignment without a call, such as "    v_Color7 = ( ". EmitCallEnd closes this bracket
// too.
void BaseSourceGenerator::EmitAssignmentStart(EStatementMode mode, EShaderType stage, AFragmentParameter* p,
                                              StringBuilderA& out, StringBuilderA& errors) const {
    out += "    ";
    EmitStatementTarget(stage, mode, p, out, errors);
    out.Add(" = ", "( ");
}

void BaseSourceGenerator::EmitStatementTarget(EShaderType stage, EStatementMode mode,
                                              AFragmentParameter* target, StringBuilderA& out,
                                              StringBuilderA& errors) const {
    if (!target) {
        return;
    }
    if (mode == EStatementMode::WriteMember) {
        // GLSL versions that write to blocks need the block's prefix before the member. The
        // position is exempt and goes without it.
        if (IsGLSL() && WritesBlocks(mLanguageVersion) && target->Semantic() != VYR_NAME(L"SV_Position")) {
            out += OutputBlockPrefix(stage);
        }
        EmitLocalReference(target->Type(), stage, target, true, out, errors);
        return;
    }
    // The two declaring modes put the type before the name. Any other mode that gets here assigns
    // to a variable that must already have been declared.
    if (mode == EStatementMode::DeclareLocal || mode == EStatementMode::DeclareStructure) {
        EmitType(target, out, errors);
    }
    EmitLocalReference(target->Type(), stage, target, false, out, errors);
}

void BaseSourceGenerator::EmitCallEnd(const AParameter*, StringBuilderA& out) const {
    out += " ); \r\n";
}

// The loop variable must be called `i`, because the references that other methods write index with
// "[i]". The brace is left open for the caller to close.
void ASourceGenerator::EmitLoopStart(unsigned count, StringBuilderA& out) const {
    EmitIndent(out, 1);
    out.Add("for( int i = 0; i < ", count, "; ++i ) {");
    EmitLineBreaks(out, 1);
}

void ASourceGenerator::EmitSpaces(StringBuilderA& out, int n) const {
    for (int i = 0; i < n; ++i) {
        out += " ";
    }
}

void ASourceGenerator::EmitIndent(StringBuilderA& out, int n) const {
    for (int i = 0; i < n; ++i) {
        out += "    ";
    }
}

void ASourceGenerator::EmitLineBreaks(StringBuilderA& out, int n) const {
    for (int i = 0; i < n; ++i) {
        out += " \r\n";
    }
}

void ASourceGenerator::EmitStatementEnd(StringBuilderA& out) const {
    out += "; \r\n";
}

void ASourceGenerator::EmitSeparator(StringBuilderA& out) const {
    out += ", ";
}

// EmitHLSLLocalReference calls this with the finished text of a reference, before adding it to the
// output. The base generator leaves the text as it is.
void BaseSourceGenerator::AdaptReference(EParameterType, const AParameter*, StringBuilderA&) const {}

// Finds the structure through which a parameter is reached: its own fragment if that is a
// structure, otherwise the one that consumes it. Null means that the parameter is a plain local
// variable.
AFragment* BaseSourceGenerator::StructureOf(AFragmentParameter* p, bool memberAccess) {
    AFragment* owner = p->Parent();
    if (IsStructure(owner)) {
        return owner;
    }
    AFragmentParameter* consumer = nullptr;
    // An output without connections also fails the second cast, so it ends with no consumer and
    // the answer is null.
    if (auto* output = dynamic_cast<OutParameter*>(p); output && output->ConnectionCount() > 0) {
        consumer = HandledConnection(*output);
    } else if (auto* input = dynamic_cast<InParameter*>(p)) {
        consumer = input;
    }
    if (!consumer) {
        return nullptr;
    }
    AFragment* consumerFragment = consumer->Parent();
    // A selector produces no code of its own here, so the fragment that reads the selector's
    // output is examined in its place. The type tested below is still that of the selector's
    // input.
    if (IsKind(consumerFragment, EFragmentType::Selector)) {
        const OutParameter* chosen = consumerFragment->Output(0);
        const InParameter* next = chosen ? chosen->Connection(0) : nullptr;
        consumerFragment = next ? next->Parent() : nullptr;
    }
    // Without member access, a consumer that reads a single value does not count; it has to take
    // the whole structure.
    if (IsStructure(consumerFragment) && (consumer->Type() == EType::Struct || memberAccess)) {
        return consumerFragment;
    }
    return nullptr;
}

// Writes one of two forms. A member N of structure Surface with id 12 becomes "s_Surface12.N"; an
// output Color of fragment 7 that belongs to no structure becomes "v_Color7". The id keeps two
// fragments of the same name apart.
void BaseSourceGenerator::EmitHLSLLocalReference(EParameterType wantedType, EShaderType stage,
                                                 AFragmentParameter* p, bool memberAccess,
                                                 StringBuilderA& out) const {
    StringBuilderA text;
    if (AFragment* structure = StructureOf(p, memberAccess)) {
        text.Add("s_", structure->Name(), structure->FragmentUID());
        if (memberAccess) {
            // In a geometry shader the structure may come from an in-out array of structures. Its
            // elements are then reached one by one, which requires the statement to stand in a
            // loop over `i`.
            const InParameter* first = stage == EShaderType::Geometry ? structure->Input(0) : nullptr;
            const OutParameter* source = first ? first->Connection() : nullptr;
            if (source && source->IsInOutParam() && source->Type() == EType::Struct &&
                source->ArraySize() != 0) {
                text += "[i]";
            }
            text.Add(".", p->Name());
            // A float that reads a vector member takes its first component, as HLSL converts it. GLSL
            // converts nothing, and a call does not convert a vector to a float in every HLSL compiler.
            const SourceImplementation* declared =
                p->Type() == EType::Float
                    ? AsSource(ImplementationOf(structure, RendererName(), mLanguage, mLanguageVersion))
                    : nullptr;
            // If the structure declares "vec3 N;" and the parameter N is a Float, the reference
            // becomes "s_Surface12.N.x".
            if (declared && IsVectorType(DeclaredMemberType(*declared, ToUtf8(ViewOf(p->Name()))))) {
                text += ".x";
            }
        }
        AdaptReference(wantedType, p, text);
        out += text.View();
        return;
    }
    AFragment* fragment = p->Parent();
    if (IsKind(fragment, EFragmentType::Selector)) {
        // The choice is settled while the source is generated, so the shader contains no branch
        // for it. A graph input with the selector's name takes precedence over the fragment's own
        // input.
        const AParameter* selector = fragment->Input(0);
        if (const FragmentGraph* graph = fragment->Parent(); graph && selector) {
            if (const AParameter* shared = graph->Input(selector->Name())) {
                selector = shared;
            }
        }
        // Input 0 is the selector itself, so the choices start at 1: a value of 2 reads input 3.
        // If that input is absent or unconnected, nothing is written.
        const InParameter* chosen = fragment->Input(SelectorValue(selector) + 1);
        if (!chosen || !chosen->Connection()) {
            return;
        }
        // From here on the reference names the output that feeds the chosen input, and its id
        // comes from that output's fragment.
        p = chosen->Connection();
        fragment = p->Parent();
    }
    text.Add("v_", p->Name(), fragment ? fragment->FragmentUID() : 0u);
    AdaptReference(wantedType, p, text);
    out += text.View();
}

void BaseSourceGenerator::EmitLocalReference(EParameterType wantedType, EShaderType stage,
                                             AFragmentParameter* p, bool memberAccess, StringBuilderA& out,
                                             StringBuilderA&) const {
    EmitHLSLLocalReference(wantedType, stage, p, memberAccess, out);
}

// An unconnected input stands for the input of the same name on the enclosing graph. With
// `outwards` the search goes on from graph to graph until it meets a connected input or runs out
// of graphs; otherwise it looks at the nearest graph alone. With no match the input itself comes
// back.
InParameter* BaseSourceGenerator::SharedGraphInput(InParameter* input, bool outwards) {
    const AFragment* owner = input->Parent();
    for (FragmentGraph* graph = owner ? owner->Parent() : nullptr; graph && !input->Connection();
         graph = outwards ? graph->Parent() : nullptr) {
        InParameter* shared = graph->Input(input->Name());
        const AFragment* inputOwner = input->Parent();
        const bool interpolantOfItsName =
            IsKind(inputOwner, EFragmentType::Interpolant) && inputOwner->Name() == input->Name();
        // A graph input is not taken if it lies downstream of this input's fragment, since the
        // value would then depend on itself. The number of fragments is enough depth, as a
        // shortest path passes each one at most once. An interpolant named like its input keeps
        // that input.
        if (shared && shared != input && !FeedsInput(shared, input, graph->Fragments().Count()) &&
            !interpolantOfItsName) {
            input = shared;
        }
    }
    return input;
}

void BaseSourceGenerator::EmitUnconnectedReference(const SShaderDesc& desc, InParameter* q,
                                                   StringBuilderA& out, StringBuilderA& errors) const {
    // EmitValue has no case for an undefined type, so this path ends in an error message and
    // writes no name.
    if (q->Type() == EType::Undefined) {
        EmitValue(q, out, errors);
        return;
    }
    const EShaderType stage = desc.type;
    // The prefix is for inputs that really are members of the input structure. Structures, arrays,
    // GLSL inputs and the stage's system values are named directly, as are all inputs in the
    // tessellation stages.
    if (!IsTessellationStage(stage) && mUseInputStructure && desc.inputs.Contains(q) &&
        q->Type() != EType::Struct && q->ArraySize() == 0 && !IsGLSL() && !IsStageSystemInput(q, stage)) {
        // A geometry shader gets one input structure per vertex, hence the index. With two or more
        // roots, the second gives the name to be indexed in place of "inputs"; it must be a
        // fragment parameter, because the cast is not checked.
        if (stage != EShaderType::Geometry) {
            out += "inputs.";
        } else if (!desc.roots || desc.roots->Count() < 2) {
            out += "inputs[i].";
        } else {
            auto* stream = static_cast<AFragmentParameter*>((*desc.roots)[1]);
            EmitLocalReference(stream->Type(), EShaderType::Geometry, stream, false, out, errors);
            out += "[i].";
        }
    }
    out += q->Name();
}

// `q` may be a graph input that stands in for the one being read. `consumer` is the input that was
// asked about, and its type decides what the reference must be adapted to.
void BaseSourceGenerator::EmitConnectedReference(const SShaderDesc& desc, InParameter* q, StringBuilderA& out,
                                                 StringBuilderA& errors, const InParameter* consumer) const {
    OutParameter* source = q->Connection();
    const EParameterType wanted = (consumer ? consumer : q)->Type();
    AFragment* fragment = source->Parent();
    const EShaderType stage = desc.type;
    // In the pixel stage, an interpolant fed by a fragment with source of its own refers to the
    // value by its bare name, without the "v_" prefix or an id.
    if (stage == EShaderType::Pixel && IsKind(q->Parent(), EFragmentType::Interpolant) &&
        HasOwnSource(ImplementationOf(fragment, RendererName(), mLanguage, mLanguageVersion))) {
        out += source->Name();
        return;
    }
    // When a whole structure is passed, the reference must name the structure and not a member of
    // it. This flag turns member access off below.
    const bool structural =
        (IsStructure(fragment) && source->Type() == EType::Struct) || q->Type() == EType::Struct;
    if (q->Type() == EType::Undefined) {
        return;
    }
    if (source->IsAliasParameter() && !structural) {
        InParameter* aliased = static_cast<AliasParameter*>(source)->TheAliasedParameter();
        if (aliased && aliased->Connection()) {
            // The alias has no variable of its own, so the reference goes past it to the output
            // that feeds the aliased input.
            EmitLocalReference(wanted, stage, aliased->Connection(), true, out, errors);
        } else if (aliased) {
            // An alias of an unconnected input, such as a distributed uniform, names that input.
            EmitInputReference(desc, aliased, out, errors);
        }
    } else if (IsRequirementOnly(source)) {
        // Such an output is written as a member of the fragment's first output, as in
        // "v_Result7.Depth".
        EmitLocalReference(wanted, stage, fragment->Output(0), false, out, errors);
        out.Add(".", source->Name());
    } else {
        EmitLocalReference(wanted, stage, source, !structural, out, errors);
    }
}

bool BaseSourceGenerator::EmitInputReference(const SShaderDesc& desc, InParameter* input, StringBuilderA& out,
                                             StringBuilderA& errors) const {
    // The input's own connection comes first; the enclosing graphs are searched when it has none.
    // The original input is passed on as the consumer, so that its type is the one wanted.
    InParameter* q = input->Connection() ? input : SharedGraphInput(input, true);
    if (q->Connection()) {
        EmitConnectedReference(desc, q, out, errors, input);
    } else {
        EmitUnconnectedReference(desc, q, out, errors);
    }
    return true;
}

// Names the variable that receives an output nobody reads. A connected output writes nothing here.
void BaseSourceGenerator::EmitOutputArgument(const SShaderDesc&, OutParameter* output, StringBuilderA& out,
                                             StringBuilderA&) const {
    if (output->ConnectionCount() > 0) {
        return;
    }
    const AFragment* owner = output->Parent();
    if (const FragmentGraph* graph = owner ? owner->Parent() : nullptr) {
        // An output of the same name on the enclosing graph takes the place of the fragment's own.
        // If that one is connected, nothing is written, just as for the fragment's output.
        if (OutParameter* shared = graph->Output(output->Name()); shared && shared != output) {
            if (shared->ConnectionCount() > 0) {
                return;
            }
            output = shared;
        }
    }
    out += output->Name();
}

} // namespace Vyr::Devices
