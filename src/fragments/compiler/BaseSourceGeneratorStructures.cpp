// The HLSL generator: the structures that carry values between stages, and the entry function of a stage.

#include "fragments/compiler/GeneratorSupport.h"
#include "fragments/library/SharedTexts.h"
#include "vyr/effects/parameters/Annotations.h"
#include "vyr/fragments/compiler/SourceGenerator.h"

namespace Vyr::Devices {

using namespace Generator;

namespace {

// Writes shader text for the structs that pass values between stages, and for the head and tail of
// a stage's entry function. EmitStructure edits the member set it is given, appends the
// declaration to the caller's builder and, on request, wraps the same text in a fragment.
// EmitEntryHead opens the function with the help of EmitEntryParameters, or of EmitGeometryHead
// for the geometry stage, and leaves the brace open for EmitEntryTail. Head and tail therefore
// need the same stage and root. Changes to the members outlast the call, because new semantics are
// stored on the parameters.
constexpr int kNumberedTexcoords = 16;

// The keyword ends in a space, so the type can follow it directly. The count serves twice: as the
// key when an input has no layout, and as the array size that EmitEntryParameters writes.
struct Primitive {
    const wchar_t* layout;
    const char* keyword;
    int vertexCount;
};

constexpr Primitive kPrimitives[] = {
    {L"points", "point ", 1},
    {L"lines", "line ", 2},
    {L"triangles", "triangle ", 3},
    {L"lines_adjacency", "lineadj ", 4},
    {L"triangles_adjacency", "triangleadj ", 6},
};

/// The geometry input primitive, from the input's "layout" annotation or else its array size; null for one
/// that the stage cannot take.
const Primitive* InputPrimitive(AParameter& inputs) {
    if (inputs.HasAnnotations()) {
        // A layout string wins over the array size: an input marked "lines" with three elements
        // still gives the line row and 2 vertices. An unknown layout gives null, even if the array
        // size would match a row.
        if (const Annotation* layout = inputs.GetAnnotations().Find("layout"); layout && layout->AsString()) {
            for (const Primitive& primitive : kPrimitives) {
                if (std::wstring_view(layout->AsString()) == primitive.layout) {
                    return &primitive;
                }
            }
            return nullptr;
        }
    }
    for (const Primitive& primitive : kPrimitives) {
        if (inputs.ArraySize() == primitive.vertexCount) {
            return &primitive;
        }
    }
    return nullptr;
}

const char* StreamKeyword(const AFragmentParameter* stream) {
    UString* kind = stream ? stream->Description() : nullptr;
    if (kind == VYR_NAME(L"point")) {
        return "PointStream ";
    }
    return kind == VYR_NAME(L"line") ? "LineStream " : "TriangleStream ";
}

/// Writes the separator before every parameter but the first.
class ArgumentList {
public:
    explicit ArgumentList(StringBuilderA& out) : mOut(out) {}

    // Call this once for each parameter, and only when its text is sure to follow, because the
    // comma is already written on return. Two calls, followed by "a" and "b", give "a, b".
    StringBuilderA& Next() {
        if (!std::exchange(mFirst, false)) {
            mOut += ", ";
        }
        return mOut;
    }

private:
    StringBuilderA& mOut;
    bool mFirst = true;
};

} // namespace

// Walks from the back, since taking out a member shifts only those after it, which have been
// visited. The system values end up in reverse order: with S1 and S2 as system values, A, S1, B,
// S2 becomes A, B, S2, S1.
void BaseSourceGenerator::MoveSystemValuesLast(AParameterSet& members) const {
    for (int i = members.Count() - 1; i >= 0; --i) {
        if (IsSystemValueInput(members[i])) {
            const AutoPtr<AParameter> member = members[i];
            members.RemoveAt(i);
            members.Add(member);
        }
    }
}

namespace {

constexpr std::string_view kTexcoords[kNumberedTexcoords] = {
    "TEXCOORD0",  "TEXCOORD1",  "TEXCOORD2",  "TEXCOORD3",  "TEXCOORD4",  "TEXCOORD5",
    "TEXCOORD6",  "TEXCOORD7",  "TEXCOORD8",  "TEXCOORD9",  "TEXCOORD10", "TEXCOORD11",
    "TEXCOORD12", "TEXCOORD13", "TEXCOORD14", "TEXCOORD15",
};
constexpr std::string_view kColors[] = {"COLOR0", "COLOR1"};

/// The numbered form of a semantic, or null when it is written as it is.
const std::string_view* NumberedSemantic(UString* semantic, int& texcoordCount, int& colorCount) {
    // TEXTURE and TEXCOORD share one counter, so one of each gives TEXCOORD0 and TEXCOORD1. From
    // the seventeenth on the counter stays at 16, which keeps the index inside the table, and the
    // semantic is written as it is.
    if ((semantic == VYR_NAME(L"TEXTURE") || semantic == VYR_NAME(L"TEXCOORD")) &&
        texcoordCount < kNumberedTexcoords) {
        return &kTexcoords[texcoordCount++];
    }
    if (semantic == VYR_NAME(L"COLOR") && colorCount < static_cast<int>(std::size(kColors))) {
        return &kColors[colorCount++];
    }
    return nullptr;
}

} // namespace

// The counters belong to the caller. They must start at zero for a structure and be handed on from
// member to member, or numbers would repeat.
void BaseSourceGenerator::EmitNumberedSemantic(UString* semantic, int& texcoordCount, int& colorCount,
                                               StringBuilderA& out) {
    if (const std::string_view* numbered = NumberedSemantic(semantic, texcoordCount, colorCount)) {
        out += *numbered;
    } else {
        AppendName(out, semantic);
    }
}

// Sets up one side of the fragment, the structure as a whole; AddMemberParameter fills the other
// side. With asInput the structure comes in and its members go out, which unpacks it; without it
// the members come in and are packed.
ShadeFragment* BaseSourceGenerator::NewStructureFragment(UStringA* structName, bool asInput,
                                                         EFeatureLevel level) const {
    auto* fragment = new ShadeFragment(AFragment::CreationType::Default);
    UString* name = Intern(ToWide(ViewOf(structName)));
    fragment->Name(name);
    fragment->AddKeyword(VYR_NAME(L"plumbing"));
    fragment->Description(VYR_NAME(L""));
    fragment->FragmentType(EFragmentType::Structure);
    fragment->RequiredFeatureLevel(level);
    if (asInput) {
        auto* whole = new InParameter(fragment, name, EType::Struct);
        whole->StructName(structName);
        fragment->Inputs().Add(whole);
        fragment->Outputs().Add(new AliasParameter(whole));
    } else {
        auto* whole = new OutParameter(fragment, name, EType::Struct);
        whole->StructName(structName);
        fragment->Outputs().Add(whole);
    }
    return fragment;
}

// EmitStructure calls this after it has dealt with the member's line, so the semantic copied here
// is the changed one, such as POSITION in place of SV_Position.
void BaseSourceGenerator::AddMemberParameter(ShadeFragment& fragment, const AParameter& member,
                                             bool asInput) {
    AFragmentParameter* parameter = nullptr;
    if (asInput) {
        parameter = new OutParameter(&fragment, member.Name(), member.Type());
        fragment.Outputs().Add(parameter);
    } else {
        parameter = new InParameter(&fragment, member.Name(), member.Type());
        fragment.Inputs().Add(parameter);
    }
    parameter->Semantic(member.Semantic());
    parameter->StructName(StructNameOf(&member));
    parameter->IsVaryingInput(member.IsVaryingInput());
}

// The fragment has nothing to run: source and function name stay empty, and only the declarations
// carry text. The clip declaration, if there is one, is added before the structure's.
void BaseSourceGenerator::AddStructureImplementation(ShadeFragment& fragment, UStringA* structName,
                                                     const char* clipDeclaration,
                                                     std::string_view text) const {
    auto* implementation = new SourceImplementation(RendererName(), mLanguage, mLanguageVersion, 0.0f);
    if (clipDeclaration) {
        implementation->AddDeclaration(SharedTexts::kPcClipOutName, clipDeclaration);
    }
    implementation->AddDeclaration(structName, InternA(text));
    implementation->Source("", 0);
    implementation->FunctionName("");
    fragment.AddImplementation(implementation);
}

// Appends the declaration and returns null unless makeFragment is set. Not every member gets an
// ordinary line: PosS and coverage have lines of their own in the pixel stage, the stage's system
// inputs are left out, and other system values are written only with systemValuesLast. That flag
// also reorders the caller's set.
ShadeFragment* BaseSourceGenerator::EmitStructure(SShaderDesc& desc, UStringA* structName,
                                                  AParameterSet& members, bool withSemantics,
                                                  bool clipDeclaration, bool makeFragment,
                                                  bool systemValuesLast, bool asInput, StringBuilderA& out,
                                                  StringBuilderA& errors) const {
    const bool hlsl10 = IsHLSL10Structure();
    // Affects the fragment alone, its feature level and its extra declaration; the structure's
    // text is the same either way.
    const bool clipped = clipDeclaration && hlsl10;
    const EShaderType stage = desc.type;
    const bool pixel = stage == EShaderType::Pixel;
    // Written straight into `out`, which nothing else writes to meanwhile: the structure's text is what
    // follows `start`.
    StringBuilderA& text = out;
    const std::size_t start = text.View().size();
    text.Add("struct ", structName, " \r\n{ \r\n");
    if (systemValuesLast) {
        MoveSystemValuesLast(members);
    }
    ShadeFragment* fragment = nullptr;
    if (makeFragment) {
        fragment = NewStructureFragment(structName, asInput,
                                        clipped ? EFeatureLevel::Level4_0 : EFeatureLevel::Level2_0);
    }

    // The lines go through `line`, which reaches `text` before each type that the virtual `EmitType`
    // writes there.
    PendingText line(text);
    const auto posSLine = [&] {
        line << "    float4 PosS : " << (hlsl10 ? "SV_Position" : "VPOS") << "; \r\n";
    };
    int texcoords = 0;
    int colors = 0;
    // A system value keeps its semantic as it is, but for the face, which HLSL names its own way.
    const auto memberLine = [&](AParameter& member, bool numbered) {
        line << "    ";
        line.Flush();
        EmitType(&member, text, errors);
        line.Name(member.Name());
        if (member.ArraySize() != 0) {
            line << "[" << member.ArraySize() << "]";
        }
        if (withSemantics && member.Semantic()) {
            // The new semantic is stored on the parameter itself, so AddMemberParameter passes
            // VFACE on to the fragment.
            if (!numbered && IsHLSL() && member.Semantic() == VYR_NAME(L"SV_FACE")) {
                member.Semantic(VYR_NAME(L"VFACE"));
            }
            line << " : ";
            const std::string_view* written =
                numbered ? NumberedSemantic(member.Semantic(), texcoords, colors) : nullptr;
            if (written) {
                line << *written;
            } else {
                line.Name(member.Semantic());
            }
        }
        line << "; \r\n";
    };
    bool posSNeeded = false;
    bool posSWritten = false;
    UString* coverage = nullptr;
    for (AParameter* member : members) {
        // Only remembered here, since the line has its own place further on. Outside the pixel
        // stage PosS is dropped, and in no stage does the fragment get a parameter for it.
        if (member->Name() == VYR_NAME(L"PosS")) {
            posSNeeded |= pixel;
            continue;
        }
        // Keeps just the name, for a closing line of type uint; with several coverage members the
        // last one counts.
        if (member->Semantic() == VYR_NAME(L"SV_Coverage")) {
            if (pixel) {
                coverage = member->Name();
            }
            continue;
        }
        // Stage inputs are left to EmitEntryParameters, which lists such inputs as parameters of
        // the function. The second test stops the structure from containing itself, which HLSL
        // does not allow.
        if (IsStageSystemInput(member, stage) || StructNameOf(member) == structName) {
            continue;
        }
        // Has to precede the test below, which then sees POSITION instead of the system semantic.
        if (!hlsl10 && member->Semantic() == VYR_NAME(L"SV_Position")) {
            member->Semantic(VYR_NAME(L"POSITION"));
        }
        if (!IsSystemValueInput(member)) {
            memberLine(*member, true);
        } else {
            // PosS goes ahead of the first system value met after it: pixel members PosS, uv, face
            // give uv, PosS, face. The exchange makes sure that it is written once. If no system
            // value follows, the line is added after the loop.
            if (posSNeeded && !std::exchange(posSWritten, true)) {
                posSLine();
            }
            if (systemValuesLast) {
                memberLine(*member, false);
            }
        }
        if (fragment) {
            AddMemberParameter(*fragment, *member, asInput);
        }
    }
    if (posSNeeded && !posSWritten) {
        posSLine();
    }
    if (coverage) {
        line << "    uint ";
        line.Name(coverage);
        line << " : SV_Coverage; \r\n";
    }
    line << "}; \r\n \r\n";
    // Without this flush the fragment's text, cut from the builder just below, could lack the last
    // lines.
    line.Flush();

    if (fragment) {
        AddStructureImplementation(*fragment, structName, clipped ? SharedTexts::kPcClipOut : nullptr,
                                   text.View().substr(start));
    }
    return fragment;
}

// The path decides which inputs appear: without an input structure all of them, in the geometry
// and tessellation stages a filtered list, otherwise the one structure and the stage's system
// inputs beside it. The closing parenthesis is left to the caller.
void BaseSourceGenerator::EmitEntryParameters(SShaderDesc& desc, EShaderType stage, bool withSemantics,
                                              StringBuilderA& out) const {
    ArgumentList list(out);
    const auto semanticOf = [&](const AParameter* input, bool skipPatch) {
        UString* semantic = input->Semantic();
        if (withSemantics && semantic && semantic->Length() > 0 &&
            !(skipPatch && semantic == VYR_NAME(L"SV_PATCH"))) {
            out.Add(" : ", semantic);
        }
    };
    if (!mUseInputStructure) {
        for (const AParameter* input : desc.inputs) {
            StringBuilderA& text = list.Next();
            EmitType(input, text, desc.errors);
            const AFragment* owner = OwnerOf(input);
            const auto* shade = dynamic_cast<const ShadeFragment*>(owner);
            // Puts an i before the name of an interpolant input whose fragment has source of its
            // own: uv becomes iuv.
            if (stage == EShaderType::Pixel && IsKind(owner, EFragmentType::Interpolant) && shade &&
                shade->ImplementationCount() > 0 && HasOwnSource(shade->Implementation(0))) {
                text += "i";
            }
            text += input->Name();
            if (withSemantics && input->Semantic()) {
                text.Add(" : ", input->Semantic());
            }
        }
        return;
    }
    if (stage == EShaderType::Geometry) {
        for (AParameter* input : desc.inputs) {
            const bool isInputs = input->Name() == VYR_NAME(L"inputs");
            const bool stageSystem = IsStageSystemInput(input, EShaderType::Geometry);
            if ((IsRequirementOnly(input) || input->IsVaryingInput()) && !isInputs && !stageSystem) {
                continue;
            }
            int count = input->ArraySize();
            const char* keyword = "";
            if (IsHLSL() && isInputs) {
                const Primitive* primitive = InputPrimitive(*input);
                // Looked up before Next, so an input that gives no primitive leaves no comma
                // behind; the list ends there.
                if (!primitive) {
                    return;
                }
                keyword = primitive->keyword;
                // The table's count replaces the declared size: a "triangles_adjacency" input is
                // written with triangleadj and [ 6 ].
                count = primitive->vertexCount;
            }
            StringBuilderA& text = list.Next();
            text += keyword;
            EmitType(input, text, desc.errors);
            text.Add(" ", input->Name());
            if (!stageSystem) {
                text.Add("[ ", count, " ]");
            }
            semanticOf(input, false);
        }
        return;
    }
    if (stage == EShaderType::Hull || stage == EShaderType::Domain || stage == EShaderType::HullConstant) {
        const bool domain = stage == EShaderType::Domain;
        for (const AParameter* input : desc.inputs) {
            if (IsRequirementOnly(input)) {
                continue;
            }
            StringBuilderA& text = list.Next();
            // Arrays of structures become patches. Three elements of S named p give the hull
            // stages an InputPatch of S and 3 called p, and the domain stage a const OutputPatch
            // that is called sourcePatch whatever the input's name.
            if (input->Type() == EType::Struct && input->ArraySize() != 0) {
                text.Add(domain ? "const OutputPatch<" : "InputPatch<", StructNameOf(input), ", ",
                         input->ArraySize(), "> ");
                if (domain) {
                    text += "sourcePatch";
                } else {
                    text += input->Name();
                }
            } else {
                EmitType(input, text, desc.errors);
                text.Add(" ", input->Name());
                if (input->ArraySize() != 0) {
                    text.Add("[ ", input->ArraySize(), " ]");
                }
            }
            // SV_PATCH is held back, as HLSL knows no such semantic.
            semanticOf(input, true);
        }
        return;
    }
    if (desc.inputStructName) {
        list.Next().Add(desc.inputStructName, " inputs");
    }
    for (const AParameter* input : desc.inputs) {
        if (IsStageSystemInput(input, stage)) {
            StringBuilderA& text = list.Next();
            EmitType(input, text, desc.errors);
            text.Add(" ", input->Name(), " : ", input->Semantic());
        }
    }
}

// Leaves the output untouched when the required "inputs" is not found. For a structure the vertex
// limit is the array size of the second root, the stream, and otherwise that of the root itself: 4
// gives [maxvertexcount( 4 )].
void BaseSourceGenerator::EmitGeometryHead(SShaderDesc& desc, OutParameter* root, UStringA* name,
                                           StringBuilderA& out) const {
    const bool structured = root->Type() == EType::Struct;
    const auto* stream = structured && desc.roots && desc.roots->Count() > 1
                             ? static_cast<AFragmentParameter*>((*desc.roots)[1])
                             : nullptr;
    int count = 0;
    if (structured) {
        const AFragment* streamOwner = stream ? stream->Parent() : nullptr;
        if (!streamOwner || !streamOwner->Input(VYR_NAME(L"inputs"))) {
            return;
        }
        count = stream->ArraySize();
    } else {
        if (!desc.inputs.Contains(VYR_NAME(L"inputs"))) {
            return;
        }
        count = root->ArraySize();
    }
    out.Add("[maxvertexcount( ", count, " )] \r\n", "void ", name, "( ");
    EmitEntryParameters(desc, EShaderType::Geometry, true, out);
    // This separator is written outside ArgumentList, so it counts on at least one parameter
    // standing before it.
    out += ", inout ";
    if (structured) {
        out.Add(StreamKeyword(stream), "<", root->StructName(), "> ", "outStream", " ) \r\n { \r\n");
    } else {
        EmitType(root, out, desc.errors);
        out.Add(root->Name(), " ) \r\n { \r\n");
    }
}

// The geometry and tessellation stages get a head only in HLSL; for another language nothing is
// written.
void BaseSourceGenerator::EmitEntryHead(SShaderDesc& desc, EShaderType stage, OutParameter* root,
                                        UStringA* resultSemantic, StringBuilderA& out) const {
    // Without a result there is no function to declare.
    if (!root) {
        return;
    }
    UStringA* name = IsGLSL() ? VYR_NAME_A("main") : desc.name;
    // Stops before the closing parenthesis, because a pixel shader can put the result's semantic
    // after it: SV_Target gives ) : SV_Target.
    const auto open = [&] {
        out += " ";
        EmitType(root, out, desc.errors);
        out.Add(name, "( ");
        EmitEntryParameters(desc, stage, true, out);
    };
    switch (stage) {
        case EShaderType::Pixel:
            open();
            if (resultSemantic) {
                out.Add(" ) : ", resultSemantic, "\r\n{ \r\n");
            } else {
                out.Add(" )", "\r\n{ \r\n");
            }
            break;
        case EShaderType::Vertex:
            open();
            out += " ) \r\n { \r\n";
            break;
        case EShaderType::Geometry:
            if (IsHLSL()) {
                EmitGeometryHead(desc, root, name, out);
            }
            break;
        case EShaderType::Hull:
        case EShaderType::Domain:
        case EShaderType::HullConstant:
            if (IsHLSL()) {
                open();
                out += " ) \r\n { \r\n";
            }
            break;
        default: break;
    }
}

void BaseSourceGenerator::EmitEntryTail(EShaderType stage, OutParameter* root, StringBuilderA& out,
                                        StringBuilderA& errors) const {
    if (!root) {
        return;
    }
    // These stages have a result to return; a geometry shader is void and hands its vertices to
    // outStream.
    if (stage != EShaderType::Geometry) {
        out += "\r\n    return ";
        EmitLocalReference(root->Type(), stage, root, false, out, errors);
        out += "; \r\n } \r\n";
        return;
    }
    if (root->Type() == EType::Struct) {
        const AFragment* owner = root->Parent();
        const char* append = IsHLSL() ? "    outStream.Append(s_" : " error language type";
        const char* restart = IsHLSL() ? "    outStream.RestartStrip();" : " error language type";
        // The vertex variable is s_ plus the owner's name and UID, as in s_Skin7 for a fragment
        // Skin with UID 7. The brace after Append closes a block that the body has opened, so the
        // strip is restarted once that block is done.
        out.Add(append, owner ? owner->Name() : nullptr, owner ? static_cast<int>(owner->FragmentUID()) : 0,
                "); \r\n    } \r\n", restart);
    }
    out += " \r\n } \r\n";
}

} // namespace Vyr::Devices
