// The structures, formats and look-ups that the stage compiler and the single-pass compiler share.

#include "fragments/compiler/CompilerShared.h"

#include "fragments/compiler/GeneratorSupport.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/effects/parameters/SystemShaderParameters.h"
#include "vyr/fragments/compiler/FragmentInputs.h"
#include "vyr/fragments/compiler/ShaderStage.h"
#include "vyr/fragments/compiler/SourceGenerator.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/Text.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/FormatCache.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

namespace Vyr::Devices::CompilerShared {

using namespace Generator;

namespace {

// Maps a parameter type to the field that carries it in the vertex stream. Colours travel as plain
// floats (Color as three, ColorAlpha as four), and Bool and Enum share the one-integer field with
// Int. A type without a case is reported as an error and gives None.
EVertexFieldType FieldTypeOf(EParameterType type) {
    using enum EVertexFieldType;
    switch (type) {
        case EType::Float: return Float1;
        case EType::Float2: return Float2;
        case EType::Float3:
        case EType::Color: return Float3;
        case EType::Float4:
        case EType::ColorAlpha: return Float4;
        case EType::Bool:
        case EType::Int:
        case EType::Enum: return Int1;
        case EType::Int2: return Int2;
        case EType::Int3: return Int3;
        case EType::Int4: return Int4;
        default: ObjModel::Error(L"bad vertex buffer field parameter type"); return None;
    }
}

/// The set number of a name such as "U3", "u12", "uv7" or "texcoord15"; -1 for any other name.
int NumberedSet(std::wstring_view lower) {
    // The order of the prefixes matters: "uv7" also starts with "u", and if "u" were tried first,
    // the rest "v7" would be no number. A bare "texcoord" or "u" has no digits after the prefix
    // and falls out of the loop as -1.
    for (const std::wstring_view prefix : {L"texcoord", L"uv", L"u"}) {
        if (lower.starts_with(prefix) && lower.size() > prefix.size()) {
            const std::wstring_view digits = lower.substr(prefix.size());
            int value = 0;
            for (const wchar_t c : digits) {
                if (c < L'0' || c > L'9') {
                    return -1;
                }
                value = value * 10 + (c - L'0');
            }
            // Sets run from 0 to 15 and take at most two digits: "u07" gives 7, while "u16" fails
            // on its value and "u007" on its length.
            if (digits.size() > 2 || value > 15) {
                return -1;
            }
            return value;
        }
    }
    return -1;
}

} // namespace

// Names are compared by pointer, not by text, so `name` has to be the interned string, as VYR_NAME
// and Intern give it.
int FindOutParam(const AParameterSet& set, UString* name) {
    for (int i = 0; i < set.Count(); ++i) {
        if (set[i] && set[i]->Name() == name && AsOutput(set[i])) {
            return i;
        }
    }
    return -1;
}

// Works down the connections with a stack of its own. `to` is the border: its outputs keep their
// tags and nothing is followed through it, while the outputs of `from` are reset as well. A null
// end, or the same fragment at both ends, changes nothing.
void InvalidateIteration(AFragment* from, AFragment* to, int stamp) {
    if (!from || !to || from == to) {
        return;
    }
    // Each fragment once: the stamps are the same whichever path reaches it.
    std::unordered_set<const AFragment*> seen;
    std::vector<AFragment*> pending{from};
    while (!pending.empty()) {
        AFragment* fragment = pending.back();
        pending.pop_back();
        // The set of seen fragments also ends the loop where the connections lead back to a
        // fragment reached before.
        if (fragment == to || !seen.insert(fragment).second) {
            continue;
        }
        for (int i = 0; i < fragment->OutputCount(); ++i) {
            OutParameter* output = fragment->Output(i);
            if (!output) {
                continue;
            }
            // A walk takes an output as visited when its tag equals the walk's stamp, so one less
            // than the stamp makes it count as not visited.
            output->TraversalTag(stamp - 1);
            for (InParameter* fed : output->Connections()) {
                if (fed && fed->Parent()) {
                    pending.push_back(fed->Parent());
                }
            }
        }
    }
}

// Input 0 holds the selection and the choices follow it, hence the + 1: a selection of 2 passes on
// what feeds Input(3). On a null result `chosen` keeps the value it had, so callers must test the
// result before they use it.
OutParameter* SelectorChoice(AFragment* selector, InParameter*& chosen) {
    if (!IsKind(selector, EFragmentType::Selector) || !selector->Input(0)) {
        return nullptr;
    }
    InParameter* index = selector->Input(0);
    FragmentGraph* graph = selector->Parent();
    // An input of the same name on the enclosing graph overrides the selector's own, so that the
    // value set on the graph decides.
    if (InParameter* shared = graph ? graph->Input(index->Name()) : nullptr) {
        index = shared;
    }
    InParameter* input = selector->Input(index->AsInt() + 1);
    if (!input || !input->Connection()) {
        return nullptr;
    }
    chosen = input;
    return input->Connection();
}

// The structure's record output, of type Struct, is not one of its members, and neither is an
// alias parameter.
bool IsStructureMember(const OutParameter* output) {
    return output && IsStructure(output->Parent()) && output->Type() != EType::Struct &&
           !output->IsAliasParameter();
}

// The fragment's UID is part of the name because two structure fragments in one body can have
// members of the same name, whose sums must not run into one local.
void AppendMemberSum(const OutParameter* member, StringBuilderA& out) {
    out += "v_";
    AppendName(out, member->Name());
    out += std::to_string(member->Parent()->FragmentUID());
}

// Writes one statement for each call: with `first` the type, the sum's name and " = ", later just
// the name and " += ". `first` must be set for exactly one light, the one written first; otherwise
// the text would declare the sum twice or add to a name that is not declared.
void AccumulateMember(const ASourceGenerator& generator, OutParameter* member, bool first,
                      SShaderDesc& desc) {
    desc.bodySource += "    ";
    if (first) {
        generator.EmitType(member, desc.bodySource, desc.errors);
    }
    AppendMemberSum(member, desc.bodySource);
    desc.bodySource += first ? " = " : " += ";
    generator.EmitLocalReference(member->Type(), desc.type, member, true, desc.bodySource, desc.errors);
    generator.EmitStatementEnd(desc.bodySource);
}

// The mirror of AccumulateMember, with the member's reference on the left and the sum on the
// right. Until this runs, the member holds the value of the last light written, so it has to come
// before anything that reads the total.
void StoreMemberSums(const ASourceGenerator& generator, const std::vector<OutParameter*>& members,
                     SShaderDesc& desc) {
    for (OutParameter* member : members) {
        desc.bodySource += "    ";
        generator.EmitLocalReference(member->Type(), desc.type, member, true, desc.bodySource, desc.errors);
        desc.bodySource += " = ";
        AppendMemberSum(member, desc.bodySource);
        generator.EmitStatementEnd(desc.bodySource);
    }
}

// Gathers the fragment's typed outputs, leaving out Undefined ones and nested structures, and has
// the generator make a structure fragment from them under the output's structure name. The whole
// structure then feeds the input that bears its name, and the new fragment's first output is
// handed back to stand for it.
OutParameter* ConnectStageOutputStructure(const ASourceGenerator& generator, OutParameter* output,
                                          SShaderDesc& desc, FragmentGraph& graph) {
    if (!output || output->Type() != EType::Struct || !output->Parent() || IsStructure(output->Parent())) {
        return nullptr;
    }
    AFragment* fragment = output->Parent();
    AParameterSet members;
    for (int i = 0; i < fragment->OutputCount(); ++i) {
        OutParameter* member = fragment->Output(i);
        if (member && member->Type() != EType::Undefined && member->Type() != EType::Struct) {
            members.Add(member);
        }
    }
    // Both builders live only for this call, since the caller wants the fragment and not its text.
    // A failure shows as the null result.
    StringBuilderA text;
    StringBuilderA errors;
    AutoPtr<ShadeFragment> structure = generator.EmitStructure(desc, output->StructName(), members, false,
                                                               false, true, false, true, text, errors);
    if (!structure) {
        return nullptr;
    }
    FragmentGraph::Connect(output, structure->Input(output->Name()));
    graph.AddFragment(structure);
    return structure->Output(0);
}

// Works in three passes: it collects what the stage generates, turns each entry of `outputs` into
// a member and the output that feeds it, then has the structure made and connects the two lists.
// `outputs` is changed on the way, so callers should read it afterwards as what is still wanted
// from elsewhere.
ShadeFragment* GenerateStageOutputStructure(const ASourceGenerator& generator, UString* deviceClass,
                                            bool clipPlanes, AParameterSet& outputs, SShaderDesc& desc,
                                            FragmentGraph* graph, UStringA* structName) {
    if (!graph) {
        return nullptr;
    }
    if (desc.roots) {
        for (AParameter* root : *desc.roots) {
            AShaderStage::CollectStageOutputs(AsOutput(root), &desc.generatedInputs, generator.Language());
        }
    }
    for (AParameter* generated : desc.generatedInputs) {
        FragmentInputs::ParseInput(desc.type, generated, deviceClass);
        // System values that the stage generates must be handed on even if nobody asked for them.
        // They join `outputs` here to become members; when `desc` has roots, the look-up by name
        // below takes them out of `outputs` again.
        if (ViewOf(generated->Semantic()).starts_with(L"SV_")) {
            outputs.AddIfUnique(generated);
        }
    }
    AParameterSet members;
    // What feeds each member of `members`, in its order; null for a member that nothing feeds.
    std::vector<OutParameter*> sources;
    std::vector<int> replaced;
    for (int i = 0; i < outputs.Count(); ++i) {
        AParameter* taken = outputs[i];
        AutoPtr<AParameter> member;
        bool keep = true;
        if (AsOutput(taken)) {
        } else if (InParameter* input = AsInput(taken)) {
            // A fed input stands for the output that feeds it, which goes on as a "TEXTURE" value.
            // An input that nothing feeds becomes a member only when it is varying; a uniform
            // needs no handing on.
            if (OutParameter* source = input->Connection()) {
                source->Semantic(VYR_NAME(L"TEXTURE"));
                taken = source;
            } else {
                keep = input->IsVaryingInput();
            }
        } else {
            // An entry that is neither an output nor an input cannot be connected, so the whole
            // structure is given up. Changes made to earlier entries stay.
            return nullptr;
        }
        // Without roots nothing was collected above, so the generated inputs are not searched and
        // each entry goes through ParseInput instead.
        const int known = desc.roots ? FindOutParam(desc.generatedInputs, taken->Name()) : -1;
        if (known >= 0) {
            // From here on the generated output is the source, while the semantic that the reader
            // asked for is carried over to it. The entry is noted for removal, because this stage
            // provides the value itself.
            AParameter* generated = desc.generatedInputs[known];
            generated->Semantic(taken->Semantic());
            generated->IsVaryingInput(true);
            if (generated->Type() != taken->Type()) {
                // The member keeps the type that the next stage reads, which GLSL matches by name and
                // type: a patch function's float4 position handed on as the float3 that the next stage
                // declares. The reference to the output adapts it.
                member = new AParameter(taken->Name(), taken->Semantic(), taken->Type(), false);
                member->IsVaryingInput(true);
            }
            taken = generated;
            replaced.push_back(i);
        } else {
            // The semantic is kept around ParseInput and put back, so that the member goes on
            // under the one it came with, whatever the parsing sets. An automatic input is made by
            // this stage and so leaves `outputs` too.
            UString* semantic = taken->Semantic();
            if (FragmentInputs::ParseInput(desc.type, taken, deviceClass) == EInputParseCode::EAutoInput) {
                replaced.push_back(i);
            }
            taken->Semantic(semantic);
        }
        // A source is added just when its member is, which keeps `sources[i]` in step with
        // `members[i]`. A duplicate member adds neither.
        if (keep && members.AddIfUnique(member ? member.Get() : taken)) {
            sources.push_back(AsOutput(taken));
        }
    }
    // Removing from the back keeps the remaining indices valid: with 1 and 3 noted, taking out 1
    // first would move entry 3 to place 2.
    for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) {
        outputs.RemoveAt(*it);
    }
    StringBuilderA text;
    ShadeFragment* structure = generator.EmitStructure(desc, structName, members, true, clipPlanes, true,
                                                       false, false, text, desc.errors);
    if (structure) {
        graph->AddFragment(structure);
        for (int i = 0; i < members.Count(); ++i) {
            if (OutParameter* source = sources[i]) {
                // The structure's input is looked up by the member's name, so the connection does
                // not depend on the order in which the generator lays out its inputs.
                FragmentGraph::Connect(source,
                                       structure->Input(structure->Inputs().IndexOfName(members[i]->Name())));
            }
        }
    }
    return structure;
}

// First makes a field for each input from its semantic, then settles and sorts the fields, and
// last rewrites `inputs` to match them. Null entries and outputs get no field and are gone from
// `inputs` afterwards.
ReturnPtr<AVertexFormat> DeriveVertexFormat(AParameterSet& inputs, AVirtualDevice& device,
                                            const ASourceGenerator& generator, VertexFormatRules rules) {
    AutoPtr<VertexFormat> format = new VertexFormat;
    const ADeviceCaps* caps = device.Caps();
    // Any language but GLSL counts as HLSL here.
    const bool hlsl = generator.Language() != VYR_NAME(L"GLSL");
    AParameterSet systemInputs;
    for (AParameter* parameter : inputs) {
        if (!parameter || AsOutput(parameter)) {
            continue;
        }
        if (rules.systemInputsLast && generator.IsStageSystemInput(parameter, EShaderType::Vertex)) {
            systemInputs.Add(parameter);
            continue;
        }
        EVertexFieldType type = FieldTypeOf(parameter->Type());
        const std::wstring lower = ToLower(ViewOf(parameter->Semantic()));
        // Picks the next set of a usage from the fields added so far, so inputs that share a
        // semantic get their sets in the order in which they stand in `inputs`.
        const auto next = [&](EVertexFieldUsage usage) {
            return UsageOfSet(usage, format->NextUsageIndex(int(format->Fields().size()), usage));
        };
        using enum EVertexFieldUsage;
        EVertexFieldUsage usage = Named;
        int usageIndex = -1;
        UString* usageName = nullptr;
        // Worked out ahead of the chain but used only after the plain names. A semantic such as
        // "uv3" fixes its set at 3, whereas a bare "texcoord" takes the next set.
        const int numbered = NumberedSet(lower);
        if (lower == L"pm" || lower == L"position") {
            usage = next(Position);
        } else if (lower == L"nm" || lower == L"normal") {
            usage = next(Normal);
        } else if (lower == L"tangent") {
            usage = next(Tangent);
        } else if (lower == L"bitangent" || lower == L"binormal") {
            // The digit of "color0" or "color1" is not read: the set follows from the order of the
            // inputs. These names take a packed colour whatever the parameter's type, whereas
            // "fcolor" and "c_4f" take four floats.
            usage = next(Binormal);
        } else if (lower == L"color" || lower == L"color0" || lower == L"color1" || lower == L"c_dw") {
            usage = next(Color);
            type = EVertexFieldType::PackedColor;
        } else if (lower == L"fcolor" || lower == L"c_4f") {
            usage = next(Color);
            type = EVertexFieldType::Float4;
        } else if (lower == L"uvset" || lower == L"texcoord" || lower == L"texture") {
            usage = next(TexCoord);
            usageName = VYR_NAME(L"uvset");
        } else if (numbered >= 0) {
            usage = TexCoordUsage(numbered);
            usageIndex = numbered;
        } else if (lower == L"pointsize") {
            usage = next(PointSize);
        } else if (lower == L"blendindices") {
            usage = next(BlendIndices);
        } else if (lower == L"blendweights") {
            usage = next(BlendWeights);
        } else if (rules.instanceRowsAtTop && hlsl && lower.starts_with(L"zzzzinstanceposmtx") &&
                   lower.size() == 19 && lower[18] >= L'0' && lower[18] <= L'3') {
            // The prefix has 18 characters, so character 18 is the row's digit. With 16 or more
            // texture coordinates, rows 0 to 3 take sets 12 to 15; without caps the limit is 8 and
            // they take 4 to 7. Keeping to the top leaves the low sets to ordinary coordinates.
            const int limit = std::min(caps ? caps->MaxTexcoords() : 8, 16);
            const int set = limit - 4 + (lower[18] - L'0');
            usage = TexCoordUsage(set);
            usageIndex = set;
        } else {
            // A semantic that the chain does not know makes a named field, which gets its usage
            // later, when the named fields are resolved.
            usageName = Intern(lower);
        }
        VertexField field = usage == Named ? VertexField(usageName, type, parameter->Name())
                                           : VertexField(usage, type, -1, 0, parameter->Name());
        if (usage != Named) {
            field.UsageIndex(usageIndex >= 0 ? usageIndex : UsageSet(usage));
            if (usageName) {
                field.UsageName(usageName);
            }
        }
        // Neither `inputs` nor the semantics of its parameters have been changed up to here, so a
        // refused field leaves the caller's set as it was.
        if (format->AddField(field) < 0) {
            return nullptr;
        }
    }
    // Named fields are resolved before the sorting, and offsets are given after it, since both the
    // usages and the order must be final by then.
    if (format->HasNamedFields()) {
        format->ResolveNamedFields(false, AVertexFormat::EVtxFieldSupport::Full);
    }
    format->SortFields(AVertexFormat::EVtxFieldSupport::Full);
    AParameterSet ordered;
    int offset = 0;
    for (VertexField& field : format->Fields()) {
        // Offsets count words, not bytes: three floats, two floats and a packed colour, in that
        // order, start at 0, 3 and 5.
        field.Offset(offset);
        offset += SizeInWords(field.FieldType());
        AParameter* input = inputs[inputs.IndexOfName(field.FieldName())];
        if (!input) {
            continue;
        }
        // The parameter takes the format's own name for the usage, so that the shader text and the
        // vertex format agree on the semantic whatever spelling the input came with.
        input->Semantic(format->GetUsageName(field.FieldUsage()));
        ordered.Add(input);
        const EVertexFieldUsage base = BaseUsage(field.FieldUsage());
        if ((base == EVertexFieldUsage::Position || base == EVertexFieldUsage::Normal) &&
            !field.UsageName()) {
            // The field's name may be cleared only after the look-up above, which finds the
            // parameter by it.
            field.FieldName(nullptr);
        }
    }
    // The set is refilled in the order of the fields, with the system inputs behind them. Text
    // written from `inputs` afterwards thus follows the vertex layout.
    inputs.Clear();
    inputs.Add(ordered);
    inputs.Add(systemInputs);
    if (!device.HasCaches()) {
        return ReturnPtr<AVertexFormat>(format.Get());
    }
    // The cache may answer with an equal format that it holds already, so callers must use the
    // result and not count on a new object.
    return device.Caches().VertexFormats().Acquire(format.Get());
}

// The first note wins. A second splice would otherwise record names that the first one has already
// changed, and the restore would put those back. A generator without a first output is not noted.
void NoteSplice(SSplicedVector& note, AFragment& generator, InParameter& read) {
    OutParameter* output = generator.Output(0);
    if (!note.input && output) {
        note = {&generator, &read, read.Name(), read.Semantic(), output, output->Semantic()};
    }
}

// `note.input` doubles as the mark that something is noted. Clearing the note makes a second call
// do nothing and lets the next compilation note afresh.
void RestoreSplice(SSplicedVector& note) {
    if (!note.input) {
        return;
    }
    note.input->Name(note.name);
    note.input->Semantic(note.inputSemantic);
    note.output->Semantic(note.outputSemantic);
    note = {};
}

namespace {

/// The fragments whose outputs are among `outputs`, one for each entry that is an output.
template <class Visit>
void ForEachOutputOwner(const AParameterSet& outputs, Visit visit) {
    for (AParameter* entry : outputs) {
        // A fragment with several outputs in the set is visited once for each of them, so `visit`
        // must bear being called again for the same fragment.
        if (AFragment* owner = dynamic_cast<OutParameter*>(entry) ? OwnerOf(entry) : nullptr) {
            visit(*owner);
        }
    }
}

} // namespace

ReturnPtr<AFragment> CopyOutputFragment(const OutParameter& output, FragmentGraph& graph) {
    AFragment* owner = output.Parent();
    // The class is found through the name of the owning fragment, and the graph is touched only
    // once a fragment with a first output exists. The copy is always that first output, even if
    // `output` is another one of its owner.
    AutoPtr<AFragment> made = owner ? ObjModel::Factory().CreateAs<AFragment>(owner->Name()) : nullptr;
    if (!made || !made->Output(0)) {
        return nullptr;
    }
    graph.AddFragment(made);
    OutParameter* copy = made->Output(0);
    copy->Name(output.Name());
    copy->Type(output.Type());
    copy->Semantic(output.Semantic());
    return made.Get();
}

namespace {

// The PN rows come first: in PN mode they stand for the plain rows of the same name.
constexpr PatchName kPatchNames[] = {
    {L"Pw", L"Pb", L"Pq", false},
    {L"Nw", L"Nb", L"Nq", false},
    {L"Vw", L"VbPm", L"Vq", true},
    {L"Vw", L"Vb", L"Vq", false},
    {L"VwLocal", L"VbLocal", L"VqLocal", false},
    {L"Pm", L"Pmb", L"Pmq", false},
    {L"Tw", L"Tb", L"Tq", false},
    {L"Bw", L"Bb", L"Bq", false},
    {L"U0", L"U0bCompute", L"U0q", true},
    {L"U0", L"U0b", L"U0q", false},
    {L"U1", L"U1b", L"U1q", false},
    {L"U2", L"U2b", L"U2q", false},
    {L"U3", L"U3b", L"U3q", false},
    {L"U4", L"U4b", L"U4q", false},
    {L"U5", L"U5b", L"U5q", false},
    {L"U6", L"U6b", L"U6q", false},
    {L"U7", L"U7b", L"U7q", false},
    {L"C_4F", L"C_4Fb", L"C_4Fq", false},
    {L"C_DW", L"C_DWb", L"C_DWq", false},
};

} // namespace

const PatchName* FindPatchName(std::wstring_view name, bool pnMode) {
    // The first fitting row wins, which is why the order of the table counts: "Vw" finds the
    // "VbPm" row in PN mode and the "Vb" row otherwise.
    for (const PatchName& row : kPatchNames) {
        if ((!row.pnOnly || pnMode) && name == row.name) {
            return &row;
        }
    }
    return nullptr;
}

bool IsPatchValueName(std::wstring_view name, bool withPN) {
    // These two stand in the table, yet they are not counted as computed from the patch, so the
    // stage before is still asked for them.
    if (name == L"VbLocal" || name == L"VqLocal") {
        return false;
    }
    for (const PatchName& row : kPatchNames) {
        // Compares with the names of the computed values and not with the first column: "Vb" and
        // "Vq" match, "Vw" does not. "VbPm" matches only with `withPN`.
        if ((!row.pnOnly || withPN) && (name == row.triangle || name == row.quad)) {
            return true;
        }
    }
    return false;
}

UString* PatchValueSemantic(UString* name) {
    const bool colour = name == VYR_NAME(L"C_4F") || name == VYR_NAME(L"C_DW");
    return colour ? VYR_NAME(L"COLOR") : VYR_NAME(L"TEXTURE");
}

OutParameter* MadeInput(const SShaderDesc& desc, UString* name) {
    const int known = FindOutParam(desc.generatedInputs, name);
    // The cast holds because FindOutParam answers only with the index of an output.
    return known >= 0 ? static_cast<OutParameter*>(desc.generatedInputs[known]) : nullptr;
}

bool ConnectMadeInput(InParameter& input, SShaderDesc& desc) {
    if (OutParameter* made = MadeInput(desc, input.Name())) {
        FragmentGraph::Connect(made, &input);
        return true;
    }
    // In the other stages an input that nothing was made for is no failure: it stays unconnected
    // and the answer is still true.
    if (desc.type != EShaderType::Pixel) {
        return true;
    }
    desc.errors.Add("no stage before the pixel stage hands on its varying input ",
                    ToUtf8(ViewOf(input.Name())), "\r\n");
    return false;
}

bool TakesPixelResult(const OutParameter* root, SShaderDesc& desc) {
    // The list names what is refused, so a type added to the enumeration passes until it is
    // entered here.
    static constexpr EType kNarrow[] = {EType::Float2,  EType::Float3,   EType::Color,
                                        EType::Int2,    EType::Int3,     EType::Double2,
                                        EType::Double3, EType::Float4x4, EType::Matrix};
    if (!root || IsStructure(root->Parent()) ||
        std::ranges::find(kNarrow, root->Type()) == std::end(kNarrow)) {
        return true;
    }
    desc.errors.Add("the pixel stage's result is a ", ParameterTypeName(root->Type()),
                    ", which no render target takes\r\n");
    return false;
}

bool SpreadsPixelResult(EParameterType type) {
    // Float4 is absent because it needs no constructor. Int4 and Double4 have four components too,
    // but of another type, and so are listed beside the scalars.
    static constexpr EType kSpread[] = {EType::Bool,   EType::Int,  EType::Uint,   EType::Float,
                                        EType::Double, EType::Int4, EType::Double4};
    return std::ranges::find(kSpread, type) != std::end(kSpread);
}

bool PlaceGlobal(InParameter& input, const ADeviceCaps* caps, SShaderDesc& desc) {
    if (!input.IsTextureType()) {
        Sys::ShaderParameters().UpdateParameter(input);
        return true;
    }
    // Without caps the limit is 0 and each texture is refused. Units are given in order: with a
    // limit of 3 and two textures placed, the next gets unit 2 and the one after it is refused,
    // leaving the count unchanged.
    const int limit = caps ? caps->MaxTextures(desc.type) : 0;
    if (desc.textureCount >= limit) {
        return false;
    }
    input.Index(desc.textureCount++);
    return true;
}

// When the factory makes no "Pw" fragment, the "Pm" inputs are still wired and only the "Pw" part
// is left out.
void WireInstancedPosition(AFragment& position, FragmentGraph& graph, const AParameterSet& outputs) {
    AutoPtr<AFragment> world = ObjModel::Factory().CreateAs<AFragment>(VYR_NAME(L"Pw"));
    if (world) {
        graph.AddFragment(world);
        FragmentGraph::Connect(position.Output(0), world->Input(VYR_NAME(L"Pm")));
    }
    ForEachOutputOwner(outputs, [&](AFragment& owner) {
        // A "Pm" input is connected whatever fed it before, while a "Pw" input below keeps a
        // connection that it already has.
        if (InParameter* pm = owner.Input(VYR_NAME(L"Pm"))) {
            FragmentGraph::Connect(position.Output(0), pm);
        }
        InParameter* pw = owner.Input(VYR_NAME(L"Pw"));
        if (world && pw && !pw->Connection()) {
            FragmentGraph::Connect(world->Output(0), pw);
        }
    });
}

void WireInstancedNormal(AFragment& normal, const AParameterSet& outputs,
                         const std::function<void(InParameter* input)>& splice) {
    ForEachOutputOwner(outputs, [&](AFragment& owner) {
        // Returning ends the visit of this fragment only. One with an "Nm" input gets the normal
        // there, and its tangents are not spliced.
        if (InParameter* nm = owner.Input(VYR_NAME(L"Nm"))) {
            FragmentGraph::Connect(normal.Output(0), nm);
            return;
        }
        for (int i = 0; i < owner.InputCount(); ++i) {
            InParameter* input = owner.Input(i);
            const std::wstring_view semantic = ViewOf(input ? input->Semantic() : nullptr);
            // Only model-space vectors are handed on, and the semantic is compared without regard
            // to case.
            if (input && input->IsModelSpace() &&
                (CompareNoCase(semantic, L"tangent") == 0 || CompareNoCase(semantic, L"bitangent") == 0)) {
                splice(input);
            }
        }
    });
}

} // namespace Vyr::Devices::CompilerShared
