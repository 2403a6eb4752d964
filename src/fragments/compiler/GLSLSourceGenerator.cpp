// The GLSL generator: what differs from the HLSL one, for GLSL effect files.

#include "fragments/compiler/CompilerShared.h"
#include "fragments/compiler/GeneratorSupport.h"
#include "vyr/effects/parameters/Annotations.h"
#include "vyr/fragments/compiler/FragmentInputs.h"
#include "vyr/fragments/compiler/SourceGenerator.h"

#include <array>
#include <cstring>

namespace Vyr::Devices {

using namespace Generator;

namespace {

// True for the four structures whose members a stage writes as results; EmitLocalReference turns
// their position and depth members into GLSL built-ins. The name is compared by pointer, so it has
// to be interned, and the structure must not be null.
bool IsStageOutputStructure(const AFragment* structure) {
    UString* name = structure->Name();
    return name == VYR_NAME(L"vertOutS") || name == VYR_NAME(L"hullOutS") ||
           name == VYR_NAME(L"domainOutS") || name == VYR_NAME(L"geometryOutS");
}

// Decides which members may need the "flat" qualifier: GLSL cannot interpolate integers between
// vertices, so an integer read by the pixel stage has to be flat. Bool is not counted here.
bool IsIntegerType(EType type) {
    return type == EType::Int || type == EType::Int2 || type == EType::Int3 || type == EType::Int4 ||
           type == EType::Uint;
}

/// The stages whose integer members are written "flat", for input structures and for the others.
bool IsFlatStage(EShaderType stage, bool systemValuesLast) {
    using enum EShaderType;
    // The two lists cover the two ends of a link. With vertex feeding pixel directly, the vertex
    // stage's outputs (second list) and the pixel stage's inputs (first list) are both flat.
    // Geometry is in both lists because it stands at the end of one link and the start of the
    // next.
    return systemValuesLast ? stage == Hull || stage == Geometry || stage == Pixel
                            : stage == Vertex || stage == Domain || stage == Geometry;
}

// The count is the number of inputs of the structure that owns the root, and 0 without a root or
// when its owner is no structure. EmitStructure declares an array only above 1, the same limit
// that EmitEntryTail uses when it writes the colours; the two must stay in step.
int ColourOutputCount(const SShaderDesc& desc) {
    const OutParameter* root = desc.Root();
    const AFragment* owner = root ? root->Parent() : nullptr;
    return IsStructure(owner) ? owner->InputCount() : 0;
}

// Maps a name to its base by the table first and by the "U" pattern second: "Pq" gives "Pw", "U3b"
// gives "U3". A name that neither knows comes back as the same pointer, so callers can pass any
// name. The name must not be empty of meaning to later pointer comparisons, hence new names go
// through Intern.
UString* PatchBaseName(UString* name) {
    struct Pair {
        const wchar_t* interpolated;
        const wchar_t* base;
    };
    // "U0bCompute" needs an entry of its own, since the pattern below takes only names of exactly
    // three characters.
    static constexpr Pair kPairs[] = {
        {L"Pb", L"Pw"},           {L"Pq", L"Pw"},      {L"Nb", L"Nw"},      {L"Nq", L"Nw"},
        {L"Tb", L"Tw"},           {L"Tq", L"Tw"},      {L"Bb", L"Bw"},      {L"Bq", L"Bw"},
        {L"Vb", L"Vw"},           {L"Vq", L"Vw"},      {L"VbPm", L"Vw"},    {L"VbLocal", L"VwLocal"},
        {L"VqLocal", L"VwLocal"}, {L"Pmb", L"Pm"},     {L"Pmq", L"Pm"},     {L"U0bCompute", L"U0"},
        {L"C_4Fb", L"C_4F"},      {L"C_4Fq", L"C_4F"}, {L"C_DWb", L"C_DW"}, {L"C_DWq", L"C_DW"},
    };
    const std::wstring_view text = ViewOf(name);
    for (const Pair& pair : kPairs) {
        if (text == pair.interpolated) {
            return Intern(pair.base);
        }
    }
    // "U0b" and "U0q" to "U7b" and "U7q".
    if (text.size() == 3 && text[0] == L'U' && text[1] >= L'0' && text[1] <= L'7' &&
        (text[2] == L'b' || text[2] == L'q')) {
        return Intern(text.substr(0, 2));
    }
    return name;
}

// Reads `count` components in a row from the address of x, so the vector must hold them side by
// side and `count` must not exceed its size. A Float2 of 1 and 0.5 becomes "vec2( 1.0, 0.5 )"; a
// component that is not finite is left out and reported in `errors`.
template <class Vector>
void AppendVector(StringBuilderA& out, const char* name, const Vector& vector, int count,
                  StringBuilderA& errors) {
    AppendConstructor(out, name, &vector.x, count, errors, "( ", " )");
}

} // namespace

// Outside the domain stage the name stays as it is. Inside it, the lookup of FragmentInputs goes
// before the fixed table. EmitStructure uses this for the members it declares and
// EmitLocalReference for those it refers to, so both sides must keep calling it or the names no
// longer match.
UString* GLSLSourceGenerator::DomainInputName(EShaderType stage, UString* name) {
    if (stage != EShaderType::Domain) {
        return name;
    }
    if (UString* real = FragmentInputs::FindRealInputNameByDomainName(name)) {
        return real;
    }
    return PatchBaseName(name);
}

// Writes an optional scope word and then the type word. Each word ends in a space because callers
// append the parameter's name directly after it. A parameter that is no fragment parameter gets no
// scope word.
void GLSLSourceGenerator::EmitType(const AParameter* p, StringBuilderA& out, StringBuilderA& errors) const {
    const AFragmentParameter* fp = FragmentParameterOf(p);
    switch (fp ? fp->Scope() : EParamScope::None) {
        case EParamScope::Vertex: out += "vertex "; break;
        case EParamScope::Geometry: out += "geometry "; break;
        case EParamScope::TessellationEvaluation: out += "tesseval "; break;
        case EParamScope::TessellationControl: out += "tesscontrol "; break;
        case EParamScope::Pixel: out += "pixel "; break;
        default: break;
    }
    switch (p->Type()) {
        case EType::Float2: out += "vec2 "; break;
        case EType::Float3:
        case EType::Color: out += "vec3 "; break;
        case EType::Float4:
        case EType::ColorAlpha:
        case EType::Box2: out += "vec4 "; break;
        case EType::Float4x4:
        case EType::Matrix: out += "mat4 "; break;
        case EType::Texture1: out += "texture1D "; break;
        case EType::Texture2: out += "texture2D "; break;
        case EType::Texture3: out += "texture3D "; break;
        case EType::TextureCube: out += "textureCube "; break;
        case EType::Sampler:
            // A sampler's GLSL type depends on the texture it samples, so the texture decides.
            // Without one, no type word is written.
            if (const AParameter* texture = SamplerTexture(p)) {
                static constexpr const char* kSamplers[] = {"sampler1D ", "sampler2D ", "sampler3D ",
                                                            "samplerCube "};
                // Relies on the four texture types being consecutive in the enumeration and in the
                // order of the table: Texture3 is two after Texture1 and picks "sampler3D ". A new
                // texture type between them would shift the picks.
                const int index = static_cast<int>(texture->Type()) - static_cast<int>(EType::Texture1);
                if (index >= 0 && index < 4) {
                    out += kSamplers[index];
                }
            }
            break;
        case EType::Int2: out += "ivec2 "; break;
        case EType::Int3: out += "ivec3 "; break;
        case EType::Int4: out += "ivec4 "; break;
        // GLSL effects have no buffer parameters; these fixed texts take their place in a declaration.
        case EType::RWByteAddressBuffer: out += "vec4 RWByteAddressBuffer; //placeholder uniform "; break;
        // The semicolon ends the placeholder declaration and the comment marks swallow whatever
        // follows on the same line, such as the name that the caller appends.
        case EType::RWStructuredBuffer: out += "vec4 RWStructuredBuffer; //placeholder uniform "; break;
        case EType::StructuredBuffer:
            out += "vec4 StructuredBuffer_; //placeholder. IT SHOULD NOT BE a uniform";
            break;
        default: BaseSourceGenerator::EmitType(p, out, errors); break;
    }
}

// Writes a value as a GLSL expression; scalars, structures, textures and samplers are left to the
// base class. Matrices have no case and end up as an error, which is why EmitGlobal finishes a
// matrix declaration before it would ask for a value.
void GLSLSourceGenerator::EmitValue(const AParameter* p, StringBuilderA& out, StringBuilderA& errors) const {
    switch (p->Type()) {
        case EType::Bool: out += p->AsBool() ? "true" : "false"; break;
        case EType::Struct:
        case EType::Int:
        case EType::Float:
        case EType::Texture1:
        case EType::Texture2:
        case EType::Texture3:
        case EType::TextureCube:
        case EType::Sampler: BaseSourceGenerator::EmitValue(p, out, errors); break;
        case EType::Int2: AppendVector(out, "ivec2", p->AsInt2(), 2, errors); break;
        case EType::Int3: AppendVector(out, "ivec3", p->AsInt3(), 3, errors); break;
        case EType::Int4: AppendVector(out, "ivec4", p->AsInt4(), 4, errors); break;
        case EType::Float2: AppendVector(out, "vec2", p->AsFloat2(), 2, errors); break;
        case EType::Float3:
        case EType::Color: AppendVector(out, "vec3", p->AsFloat3(), 3, errors); break;
        case EType::Float4:
        case EType::ColorAlpha: AppendVector(out, "vec4", p->AsFloat4(), 4, errors); break;
        case EType::Box2: {
            float corners[4];
            // Takes the box as raw bytes, so the four components come out in the order in which
            // the box stores them.
            std::memcpy(corners, &p->AsBox2(), sizeof corners);
            AppendConstructor(out, "vec4", corners, 4, errors, "( ", " )");
            break;
        }
        default: errors += "bad parameter type in emit value\r\n"; break;
    }
}

// Writes the declaration, then the semantic if there is one, then an initialiser. Each path ends
// the line with its own semicolon, so a new early return has to write one too.
void GLSLSourceGenerator::EmitGlobal(const AParameter* p, UStringA* prefix, UStringA* suffix,
                                     StringBuilderA& out, StringBuilderA& errors) const {
    EmitVariable(p, prefix, nullptr, suffix, out, errors);
    const EType type = p->Type();
    if (UString* semantic = p->Semantic()) {
        out += " : ";
        // These semantics are replaced by fixed texture coordinate sets; every other semantic is
        // written unchanged.
        if (semantic == VYR_NAME(L"TANGENT")) {
            out += "TEXCOORD6";
        } else if (semantic == VYR_NAME(L"BINORMAL") || semantic == VYR_NAME(L"BITANGENT")) {
            out += "TEXCOORD7";
        } else {
            out += semantic;
        }
        // A semantic takes the place of the initialiser for everything but samplers, which go on
        // to have their value written as well.
        if (type != EType::Sampler) {
            out += "; \r\n";
            return;
        }
    } else if (type == EType::Float4x4 || type == EType::Matrix || p->ArraySize() != 0 ||
               type == EType::Struct || (p->IsTextureType() && !StructNameOf(p))) {
        // Matrices, arrays, structures and textures that belong to no named structure are declared
        // without a value.
        out += "; \r\n";
        return;
    }
    out += "=";
    // Uniforms keep the initialiser that the effect reader takes; constants are GLSL.
    if (prefix) {
        BaseSourceGenerator::EmitValue(p, out, errors);
    } else {
        EmitValue(p, out, errors);
    }
    out += "; \r\n";
}

// Returns true when the reference has been dealt with here and false when nothing was written, as
// for textures and the geometry stage's "inputs", which the caller must then handle itself.
bool GLSLSourceGenerator::EmitInputReference(const SShaderDesc& desc, InParameter* input, StringBuilderA& out,
                                             StringBuilderA& errors) const {
    if (input->IsTextureType()) {
        return false;
    }
    // An unconnected input is replaced by the shared graph input that stands for it, which may
    // have a connection of its own. From here on q is what gets written, while the original input
    // is still passed along to EmitConnectedReference.
    InParameter* q = input->Connection() ? input : SharedGraphInput(input, true);
    if (q->Connection()) {
        EmitConnectedReference(desc, q, out, errors, input);
        return true;
    }
    if (q->Type() == EType::Undefined) {
        EmitValue(q, out, errors);
        return true;
    }
    if (desc.type == EShaderType::Geometry) {
        if (q->Name() == VYR_NAME(L"inputs")) {
            return false;
        }
        if (q->Semantic() == VYR_NAME(L"SV_PrimitiveID")) {
            out += "gl_PrimitiveIDIn";
            return true;
        }
        // A plain member of the geometry input is read through the stream, the second root: a
        // member M and a stream written as S give "S[i].M", with i the index of the vertex loop in
        // the shader text. Arrays, structures and system inputs skip the prefix and are written by
        // name alone.
        if (UseInputStructure() && desc.inputs.Contains(q) && q->Type() != EType::Struct &&
            q->ArraySize() == 0 && !IsStageSystemInput(q, EShaderType::Geometry) && desc.roots &&
            desc.roots->Count() > 1) {
            auto* stream = static_cast<AFragmentParameter*>((*desc.roots)[1]);
            EmitLocalReference(stream->Type(), EShaderType::Geometry, stream, false, out, errors);
            out += "[i].";
        }
    }
    out += q->Name();
    return true;
}

// The vertex stage's header source goes in front of the "GLSLShader" block, not inside it. The
// brace opened last is the one EmitSourceFooter closes.
void GLSLSourceGenerator::EmitSourceHeader(const SShaderDesc& desc, const char* text,
                                           StringBuilderA& out) const {
    BaseSourceGenerator::EmitSourceHeader(desc, text, out);
    if (desc.type == EShaderType::Vertex) {
        out += desc.headerSource.View();
    }
    out.Add("\r\nGLSLShader ", desc.name, "\r\n{\r\n");
}

void GLSLSourceGenerator::EmitSourceFooter(const SShaderDesc& desc, const char* text,
                                           StringBuilderA& out) const {
    // Closes the block before the base class adds its text, the reverse of the order in
    // EmitSourceHeader.
    out += "}\r\n";
    BaseSourceGenerator::EmitSourceFooter(desc, text, out);
}

// In GLSL main takes no parameters and returns nothing, so desc, root and structure name go
// unused. The brace opened here is closed by EmitEntryTail; a stage without a case gets no head at
// all.
void GLSLSourceGenerator::EmitEntryHead(SShaderDesc&, EShaderType stage, OutParameter*, UStringA*,
                                        StringBuilderA& out) const {
    switch (stage) {
        case EShaderType::Pixel: out.Add("void ", "main", "(", ")", "\r\n{ \r\n"); break;
        case EShaderType::Vertex: out.Add("void ", "main", "(", ") \r\n { \r\n"); break;
        case EShaderType::Hull:
        case EShaderType::Domain:
        case EShaderType::Geometry: out.Add("void ", "main", "(", " ) \r\n { \r\n"); break;
        default: break;
    }
}

void GLSLSourceGenerator::EmitEntryParameters(SShaderDesc& desc, EShaderType stage, bool withSemantics,
                                              StringBuilderA& out) const {
    if (!UseInputStructure()) {
        BaseSourceGenerator::EmitEntryParameters(desc, stage, withSemantics, out);
        return;
    }
    if (stage == EShaderType::Geometry) {
        bool first = true;
        for (const AParameter* input : desc.inputs) {
            if (IsRequirementOnly(input) || input->Name() == VYR_NAME(L"inputs")) {
                continue;
            }
            // The separator is written before each parameter except the first one actually
            // emitted, so skipped inputs leave no stray comma.
            if (!std::exchange(first, false)) {
                out += ", ";
            }
            EmitType(input, out, desc.errors);
            out += input->Name();
        }
    } else if (stage == EShaderType::Hull || stage == EShaderType::Domain ||
               stage == EShaderType::HullConstant) {
        for (const AParameter* input : desc.inputs) {
            UString* semantic = input->Semantic();
            if (!IsRequirementOnly(input) && withSemantics && semantic && semantic->Length() > 0 &&
                semantic != VYR_NAME(L"SV_PATCH")) {
                out.Add(" : ", semantic);
            }
        }
    }
}

// Closes the body that EmitEntryHead opened and, for the geometry and pixel stages, first writes
// the stage's result.
void GLSLSourceGenerator::EmitEntryTail(EShaderType stage, OutParameter* root, StringBuilderA& out,
                                        StringBuilderA& errors) const {
    if (stage == EShaderType::Vertex) {
        out += " \r\n } \r\n";
        return;
    }
    if (stage == EShaderType::Geometry) {
        if (root && root->Name() == VYR_NAME(L"geometryOutS")) {
            // The first brace closes the vertex loop of the body, so EmitVertex runs once per
            // vertex and EndPrimitive once after all of them.
            out += "        EmitVertex();\r\n    } \r\n EndPrimitive();";
        }
        out += " \r\n } \r\n";
        return;
    }
    out += "\r\n";
    if (stage == EShaderType::Pixel && root) {
        const AFragment* owner = root->Parent();
        if (IsStructure(owner) && owner->InputCount() > 1) {
            for (int i = 0; i < owner->InputCount(); ++i) {
                // With several colour outputs, each member of the root's structure goes to the
                // array element of its own index: the second member is written to ColorOut[1]. The
                // order of the structure's inputs therefore fixes the render target.
                out.Add("ColorOut", "[", i, "]", " = ");
                EmitLocalReference(root->Type(), EShaderType::Pixel, root, false, out, errors);
                out.Add(".", owner->Input(i)->Name(), ";\r\n");
            }
            out += ";\r\n";
        } else {
            // A scalar is spread over the four components, and other four-component types converted, as HLSL
            // does by itself.
            const bool spread = CompilerShared::SpreadsPixelResult(root->Type());
            // The same flag opens and closes the constructor, which keeps the parentheses
            // balanced.
            out.Add("ColorOut", " = ", spread ? "vec4(" : "");
            EmitLocalReference(root->Type(), EShaderType::Pixel, root, false, out, errors);
            out.Add(spread ? ")" : "", ";\r\n");
        }
    }
    out += "} \r\n";
}

// A parameter of no structure, or of one that is no stage output, is left to the base class,
// except for the vertex stage's draw index. Members of the four stage output structures become
// either a built-in variable or a name adapted to the wanted type.
void GLSLSourceGenerator::EmitLocalReference(EParameterType wantedType, EShaderType stage,
                                             AFragmentParameter* p, bool memberAccess, StringBuilderA& out,
                                             StringBuilderA& errors) const {
    const AFragment* structure = StructureOf(p, memberAccess);
    if (!structure) {
        if (stage == EShaderType::Vertex && p->Name() == VYR_NAME(L"multiDrawID")) {
            // This built-in comes from the extension ARB_shader_draw_parameters, which the shader
            // has to enable.
            out += " gl_DrawIDARB";
        } else {
            BaseSourceGenerator::EmitLocalReference(wantedType, stage, p, memberAccess, out, errors);
        }
        return;
    }
    if (!IsStageOutputStructure(structure)) {
        BaseSourceGenerator::EmitLocalReference(wantedType, stage, p, memberAccess, out, errors);
        return;
    }
    // Position and depth go to GLSL's built-in outputs and bypass AdaptReference, so the wanted
    // type has no effect on them.
    if (p->Semantic() == VYR_NAME(L"SV_Position")) {
        out += "  gl_Position";
    } else if (p->Semantic() == VYR_NAME(L"SV_Depth")) {
        out += "  gl_FragDepth";
    } else {
        // The reference is built in a builder of its own because AdaptReference clears what it is
        // given when it converts; handing it `out` would wipe the shader text written so far.
        StringBuilderA text;
        text += DomainInputName(stage, p->Name());
        AdaptReference(wantedType, p, text);
        out += text.View();
    }
}

// GLSL does not convert between vector sizes by itself, so the text is rewritten: missing
// components are filled with 0.0 and surplus ones cut by a swizzle. A Float2 r wanted as Float4
// becomes "vec4(r.x,r.y,0.0,0.0) ", a Float4 wanted as Float2 "r.xy ". Pairs without a case leave
// the reference untouched.
void GLSLSourceGenerator::AdaptReference(EParameterType wantedType, const AParameter* p,
                                         StringBuilderA& reference) const {
    const EType type = p->Type();
    if (type == wantedType) {
        return;
    }
    // A copy is needed, since the builder is cleared before the new text, which contains the old
    // one, is put in.
    const std::string r(reference.View());
    std::string adapted;
    switch (wantedType) {
        case EType::Float2:
            if (type == EType::Float) {
                adapted = "vec2(" + r + ",0.0) ";
            } else if (type == EType::Float3 || type == EType::Float4) {
                adapted = r + ".xy ";
            }
            break;
        case EType::Float3:
            if (type == EType::Float) {
                adapted = "vec3(" + r + ",0.0,0.0) ";
            } else if (type == EType::Float2) {
                adapted = "vec3(" + r + ".x," + r + ".y,0.0) ";
            } else if (type == EType::Float4) {
                adapted = r + ".xyz ";
            }
            break;
        case EType::Float4:
            if (type == EType::Float) {
                adapted = "vec4(" + r + ",0.0,0.0,0.0) ";
            } else if (type == EType::Float2) {
                adapted = "vec4(" + r + ".x," + r + ".y,0.0,0.0) ";
            } else if (type == EType::Float3) {
                adapted = "vec4(" + r + ",0.0) ";
            }
            break;
        default: break;
    }
    if (!adapted.empty()) {
        reference.Clear();
        reference += adapted;
    }
}

// Writes the declaration of a stage's structure and, if asked, makes a fragment with the same
// members; without makeFragment the result is null. The caller's member set may come back in a
// different order.
ShadeFragment* GLSLSourceGenerator::EmitStructure(SShaderDesc& desc, UStringA* structName,
                                                  AParameterSet& members, bool withSemantics, bool,
                                                  bool makeFragment, bool systemValuesLast, bool asInput,
                                                  StringBuilderA& out, StringBuilderA& errors) const {
    const EShaderType stage = desc.type;
    // Written straight into `out`, as the HLSL generator does.
    StringBuilderA& text = out;
    // `out` may already hold text. This offset lets the fragment's implementation receive the
    // structure's own text and nothing before it.
    const std::size_t start = text.View().size();
    text.Add(asInput ? "\r\nstruct " : "\r\nattribute ", structName, "\r\n{\r\n");
    ShadeFragment* fragment = nullptr;
    if (makeFragment) {
        const float version = LanguageVersion();
        // The limits are exclusive: version 3.3 gives Level5_0, 3.0 gives Level4_0 and 2.0 gives
        // Level3_0.
        fragment = NewStructureFragment(structName, asInput,
                                        version > 3.0f   ? EFeatureLevel::Level5_0
                                        : version > 2.0f ? EFeatureLevel::Level4_0
                                                         : EFeatureLevel::Level3_0);
    }
    if (systemValuesLast) {
        // Reorders the caller's set itself, and must do so before the loop, since lines and
        // fragment members follow the set's order.
        MoveSystemValuesLast(members);
        text.Add("    // ", structName, "\r\n");
    } else if (makeFragment) {
        text.Add("    // ", structName, "\r\n");
    } else {
        // Opens a second block inside the attribute block, so this case needs two closing braces
        // at the end.
        text.Add("struct ", structName, " \r\n{ \r\n");
    }

    int texcoords = 0;
    int colors = 0;
    for (AParameter* member : members) {
        UString* semantic = member->Semantic();
        // A member that belongs to the very structure being written gets no line, but is still
        // added to the fragment below.
        if (StructNameOf(member) == structName) {
            // Carries no line of its own.
        } else if (IsSystemValueInput(member)) {
            // Only input structures list system values, and of those not the face, the depth or
            // whatever the stage supplies as a system input.
            if (systemValuesLast && semantic != VYR_NAME(L"SV_FACE") &&
                semantic != VYR_NAME(L"SV_IsFrontFace") && semantic != VYR_NAME(L"SV_Depth") &&
                !IsStageSystemInput(member, stage)) {
                EmitType(member, text, errors);
                text += member->Name();
                if (member->ArraySize() != 0) {
                    text.Add("[", member->ArraySize(), "]");
                }
                if (withSemantics && semantic) {
                    text.Add(" : ", semantic);
                }
                text += "; \r\n";
            }
        } else if (!(semantic == VYR_NAME(L"SV_Position") &&
                     (stage != EShaderType::Vertex || structName == VYR_NAME_A("vertOutS")))) {
            // A member with SV_Position arrives here only in the vertex stage and outside
            // "vertOutS"; in all other cases the position gets no line, as it travels in
            // gl_Position.
            if (withSemantics && IsIntegerType(member->Type()) && IsFlatStage(stage, systemValuesLast)) {
                text += "flat ";
            }
            EmitType(member, text, errors);
            // Output members of the domain stage are declared under the same translated name by
            // which EmitLocalReference writes them.
            text += asInput ? member->Name() : DomainInputName(stage, member->Name());
            if (member->ArraySize() != 0) {
                text.Add("[", member->ArraySize(), "]");
            }
            if (withSemantics && semantic) {
                text += " : ";
                EmitNumberedSemantic(semantic, texcoords, colors, text);
            }
            text += "; \r\n";
        }
        // The pixel stage reads the window position from gl_FragCoord, so no stage hands "PosS" on: as in
        // HLSL it is no member of a made structure, where the vertex stage would write it to gl_Position.
        if (fragment && member->Name() != VYR_NAME(L"PosS")) {
            AddMemberParameter(*fragment, *member, asInput);
        }
    }

    // The closings mirror the openings above: one brace for a fragment or an input structure, two
    // where the inner struct was opened.
    if (fragment) {
        text += asInput ? "};\r\n\r\n" : "}\r\n\r\n";
        // Has to come before the pixel output and the geometry helpers are appended, or they would
        // become part of the structure's implementation.
        AddStructureImplementation(*fragment, structName, nullptr, text.View().substr(start));
    } else if (systemValuesLast) {
        text += "}\r\n\r\n";
    } else {
        text.Add("}; \r\n ", "}\r\n\r\n");
    }
    // Declares the ColorOut that EmitEntryTail assigns: a plain vec4 for up to one output, "vec4
    // ColorOut[3]" for three.
    if (stage == EShaderType::Pixel) {
        text.Add("attribute ", "fragOutS", "\r\n{\r\n", "    vec4 ", "ColorOut");
        if (const int outputs = ColourOutputCount(desc); outputs > 1) {
            text.Add("[", outputs, "]");
        }
        text += ";\r\n}\r\n\r\n";
    }
    if (stage == EShaderType::Geometry && systemValuesLast) {
        EmitGeometryHelpers(desc, structName, members, text);
    }
    return fragment;
}

// Writes a block with the primitive layouts, a structure holding one vertex, a function that
// copies an input vertex into it and, with a single root, one that emits it. A Float3 member M
// gives "vec3 M;", "outS.M = GEO_IN[GEO_index].M;" and "GEO_OUT.M = outS.M;".
void GLSLSourceGenerator::EmitGeometryHelpers(SShaderDesc& desc, UStringA* structName,
                                              const AParameterSet& members, StringBuilderA& text) const {
    text += "GLSLShader GEO_ShaderIOHelpersDeclaration {\r\n#geometryshader\r\n";
    if (AParameter* inputs = desc.inputs[VYR_NAME(L"inputs")]) {
        const Annotation* layout =
            inputs->HasAnnotations() ? inputs->GetAnnotations().Find("layout") : nullptr;
        // An explicit "layout" annotation wins over the layout derived from the array size.
        if (layout && layout->AsString()) {
            text.Add("layout (", std::wstring_view(layout->AsString()), ") in; \r\n");
        } else {
            // The number of vertices per primitive identifies the input primitive, 3 meaning
            // triangles and 6 triangles with adjacency. Other sizes match no GLSL primitive and
            // write no layout.
            switch (inputs->ArraySize()) {
                case 1: text += "layout (points) in; \r\n"; break;
                case 2: text += "layout (lines) in; \r\n"; break;
                case 3: text += "layout (triangles) in;\r\n"; break;
                case 4: text += "layout (lines_adjacency) in;\r\n"; break;
                case 6: text += "layout (triangles_adjacency) in;\r\n"; break;
                default: break;
            }
        }
    }
    const int rootCount = desc.roots ? desc.roots->Count() : 0;
    if (rootCount > 1) {
        // With several roots the second is the stream. Its description names the primitive, with
        // triangle strips for anything but point and line, and its array size is the vertex limit:
        // 6 gives "max_vertices = 6".
        const auto* stream = static_cast<AFragmentParameter*>((*desc.roots)[1]);
        UString* kind = stream->Description();
        text.Add(kind == VYR_NAME(L"point")  ? "layout(points, max_vertices = "
                 : kind == VYR_NAME(L"line") ? "layout(line_strip, max_vertices = "
                                             : "layout(triangle_strip, max_vertices = ",
                 stream->ArraySize(), ") out; \r\n");
    } else if (rootCount == 1) {
        // A single root tells the primitive by its own type; a root that is no stream writes no
        // output layout.
        const AParameter* root = (*desc.roots)[0];
        const char* layout = root->Type() == EType::PointStream  ? " layout(points, max_vertices = "
                             : root->Type() == EType::LineStream ? " layout(line_strip, max_vertices = "
                             : root->Type() == EType::TriStream  ? " layout(triangle_strip, max_vertices = "
                                                                 : nullptr;
        if (layout) {
            text.Add(layout, root->ArraySize(), ") out; \r\n");
        }
    }

    // One pass over the members feeds three texts that have to follow one another in the shader,
    // so each grows in its own builder.
    StringBuilderA structure;
    StringBuilderA copy;
    StringBuilderA emit;
    structure += "struct GEO_OUT_struct {\r\n";
    copy += "GEO_OUT_struct copyFromGEO_IN( int GEO_index ) {\r\nGEO_OUT_struct outS;\r\n";
    emit += "void EmitGeoStruct( GEO_OUT_struct outS ) {\r\n";
    for (const AParameter* member : members) {
        if (StructNameOf(member) == structName || IsSystemValueInput(member)) {
            continue;
        }
        if (member->Semantic() == VYR_NAME(L"SV_Position")) {
            // The position is always called Pc here, whatever the member's name, and goes through
            // gl_in and gl_Position because it is no member of the GEO_IN and GEO_OUT blocks.
            structure += "vec4 Pc;\r\n";
            copy += "outS.Pc = gl_in[GEO_index].gl_Position;\r\n";
            emit += "gl_Position = outS.Pc;\r\n";
            continue;
        }
        EmitType(member, structure, desc.errors);
        structure += member->Name();
        if (const int n = member->ArraySize(); n != 0) {
            structure.Add("[", n, "]");
            // Arrays are copied element by element, so a size of 2 gives two lines in each
            // function.
            for (int k = 0; k < n; ++k) {
                copy.Add("outS.", member->Name(), "[", k, "] = GEO_IN[GEO_index].", member->Name(), "[", k,
                         "]; \r\n");
                emit.Add("GEO_OUT.", member->Name(), "[", k, "] = outS.", member->Name(), "[", k, "]; \r\n");
            }
        } else {
            copy.Add("outS.", member->Name(), " = GEO_IN[GEO_index].", member->Name(), "; \r\n");
            // Such members are still declared and copied from the input, but not written to the
            // output block.
            if (!IsRequirementOnly(member) && !member->TestFlag(AParameter::FlagGeometryShader)) {
                emit.Add("GEO_OUT.", member->Name(), " = outS.", member->Name(), "; \r\n");
            }
        }
        structure += ";\r\n";
    }
    structure += "};\r\n";
    copy += "return outS;\r\n}\r\n";
    // EmitVertex comes last because it takes the output values as they stand at the call and
    // leaves them undefined afterwards.
    emit += "EmitVertex();\r\n}\r\n";
    text.Add(structure.View(), copy.View());
    if (rootCount == 1) {
        text += emit.View();
    }
    text += "#endshader\r\n}\r\n";
}

} // namespace Vyr::Devices
