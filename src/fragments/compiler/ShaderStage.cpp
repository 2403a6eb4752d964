// What every stage shares: the stage graph, the analysis of its unfed inputs, the output structure and the
// values handed on to the next stage.

#include "vyr/fragments/compiler/ShaderStage.h"

#include "fragments/compiler/CompilerShared.h"
#include "fragments/compiler/GeneratorSupport.h"
#include "vyr/fragments/compiler/FragmentInputs.h"
#include "vyr/fragments/compiler/ShaderStageCompiler.h"
#include "vyr/fragments/compiler/SourceGenerator.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/VirtualDevice.h"

#include <array>
#include <string>
#include <unordered_set>
#include <vector>

namespace Vyr::Devices {

using namespace Generator;

namespace {

// The number of named channels one descriptor can hold. It bounds both the name table and the row
// check in AnalyzeNamedUsageInput.
constexpr int kNamedUsageRows = 16;
// The columns of the table. Their order has to match the index that NamedChannelColumn returns for
// a type.
constexpr std::array<const char*, 6> kNamedUsageSuffixes = {"F1", "F2", "F3", "F4", "I1", "I2"};

/// Filled on first use, by whichever compiler asks first.
std::array<std::array<UString*, 6>, kNamedUsageRows>& NamedUsageTable() {
    // A function-local static, so the language guarantees that it is built exactly once, even when
    // two threads ask at the same time.
    static std::array<std::array<UString*, 6>, kNamedUsageRows> table = [] {
        std::array<std::array<UString*, 6>, kNamedUsageRows> names{};
        for (int row = 0; row < kNamedUsageRows; ++row) {
            for (std::size_t column = 0; column < kNamedUsageSuffixes.size(); ++column) {
                names[row][column] =
                    Intern(ToWide("namedUsage" + std::to_string(row) + "_" + kNamedUsageSuffixes[column]));
            }
        }
        return names;
    }();
    return table;
}

// A duplicate may be connected if it is still unfed and varying. One that merely states a
// requirement takes no value and is left out.
bool FeedsDuplicate(const InParameter* duplicate) {
    return duplicate && !duplicate->Connection() && duplicate->IsVaryingInput() &&
           !IsRequirementOnly(duplicate);
}

// Null is passed through; otherwise the result is the ancestor that has no parent.
FragmentGraph* Outermost(FragmentGraph* graph) {
    while (graph && graph->Parent()) {
        graph = graph->Parent();
    }
    return graph;
}

} // namespace

AShaderStage::AShaderStage(ShaderStageCompiler& compiler) : mCompiler(compiler) {
    FillNamedUsageTable();
}

void AShaderStage::FillNamedUsageTable() const {
    NamedUsageTable();
}

// Row 3 and column 1 give "namedUsage3_F2". An index outside the table gives null instead of a
// read past its end.
UString* AShaderStage::NamedUsageFragName(int row, int column) {
    if (row < 0 || row >= kNamedUsageRows || column < 0 || column >= int(kNamedUsageSuffixes.size())) {
        return nullptr;
    }
    return NamedUsageTable()[row][column];
}

// Dereferences the compiler's source writer without a check, so the compiler must have one before
// a stage is used.
const ASourceGenerator& AShaderStage::Generator() const {
    return *mCompiler.SourceWriter();
}

UString* AShaderStage::DeviceClass() const {
    return mCompiler.Device().ClassName();
}

bool AShaderStage::IsGLSL() const {
    return Generator().Language() == VYR_NAME(L"GLSL");
}

bool AShaderStage::WritesGLSLBlocks() const {
    return IsGLSL() && WritesBlocks(Generator().LanguageVersion());
}

// Writes the complete text of one stage into fullSource. The order matters: structures,
// declarations and globals come before the subroutines and the entry function that use them. The
// input structure is left to the caller's function, because stages differ in which members they
// declare.
void AShaderStage::EmitStageFullSource(SShaderDesc& desc, const char* banner, UStringA* semantic,
                                       const std::function<void(StringBuilderA&)>& inputStructure) {
    OutParameter* root = desc.Root();
    if (!root) {
        return;
    }
    const ASourceGenerator& generator = Generator();
    StringBuilderA& out = desc.fullSource;
    out.Clear();
    generator.EmitSourceHeader(desc, nullptr, out);
    if (generator.UseInputStructure() && !IsGLSL() && desc.inputStructName) {
        if (desc.inputs.Count() > 0) {
            inputStructure(out);
        } else {
            // No structure is written for an empty input set, so the name goes too, before the
            // entry head is emitted. A later EmitStageGlobalSource then skips the structure as
            // well.
            desc.inputStructName = nullptr;
        }
    }
    if (!IsGLSL()) {
        generator.EmitDeclarations(desc, out);
        generator.EmitGlobals(desc, out, desc.errors);
    }
    generator.EmitSubroutines(desc, out);
    out += banner;
    generator.EmitEntryHead(desc, desc.type, root, semantic, out);
    generator.EmitConstants(desc, out, desc.errors);
    CompilerShared::AppendEntryBody(generator, desc, desc.type, root, out);
    generator.EmitSourceFooter(desc, nullptr, out);
}

// Writes just the part that stands outside the functions, into a buffer the caller chooses. A null
// inputStructName means that there is no structure to declare.
void AShaderStage::EmitStageGlobalSource(SShaderDesc& desc, StringBuilderA& out,
                                         const std::function<void(StringBuilderA&)>& inputStructure) {
    if (!desc.Root()) {
        return;
    }
    if (desc.inputStructName) {
        inputStructure(out);
    }
    Generator().EmitDeclarations(desc, out);
    Generator().EmitGlobals(desc, out, desc.errors);
}

// Collects the first outputs of all fragments in one graph: the outermost graph around the first
// fragment, or a new one if it has none. A null entry anywhere in the list gives null.
ReturnPtr<FragmentGraph> AShaderStage::SetupShaderGraph(FragmentList* fragments) {
    if (!fragments || fragments->Count() == 0 || !(*fragments)[0]) {
        return nullptr;
    }
    AFragment* first = (*fragments)[0];
    AutoPtr<FragmentGraph> graph = first->Parent() ? Outermost(first->Parent()) : new FragmentGraph;
    for (AFragment* fragment : *fragments) {
        if (!fragment) {
            return nullptr;
        }
        graph->AddGraph(fragment->Output(0), false);
    }
    return graph;
}

OutParameter* AShaderStage::ConnectStageOutputStructure(OutParameter* output, SShaderDesc& desc,
                                                        FragmentGraph& graph) {
    return CompilerShared::ConnectStageOutputStructure(Generator(), output, desc, graph);
}

// The automatic pass must run first. It connects inputs and appends those of the fragments it
// creates, and the second pass handles what is still unfed after that.
bool AShaderStage::AnalyzeGraph(FragmentGraph* graph, SShaderDesc& desc) {
    if (!graph) {
        return false;
    }
    if (!AnalyzeAutoInputs(graph, desc)) {
        ObjModel::Warning(L"Failed to analyze auto input parameters.");
        return false;
    }
    if (!AnalyzeNonAutoInputs(graph, desc)) {
        ObjModel::Warning(L"Failed to analyze non auto input parameters.");
        return false;
    }
    return true;
}

// The graph lists one input per name and hangs others of that name on it as duplicates. They have
// to be fed along with it, or they would stay without a value.
void AShaderStage::ConnectToDuplicates(OutParameter* output, InParameter* input) {
    FragmentGraph::Connect(output, input);
    if (const InParameterList* duplicates = input->DuplicateList()) {
        for (InParameter* duplicate : *duplicates) {
            if (FeedsDuplicate(duplicate)) {
                FragmentGraph::Connect(output, duplicate);
            }
        }
    }
}

// Feeds each unfed automatic input from a fragment that the factory makes by the input's name,
// then treats that fragment's own inputs in the same way. Pixel and geometry stages use
// AnalyzeStageAutoInputs instead.
bool AShaderStage::AnalyzeAutoInputs(FragmentGraph* graph, SShaderDesc& desc) {
    AParameterSet& inputs = graph->Inputs();
    // The count is read anew on each pass because the body appends to this same set; that is how
    // the inputs of new fragments get their turn.
    for (int i = 0; i < inputs.Count(); ++i) {
        InParameter* in = AsInput(inputs[i]);
        if (!in || in->Connection()) {
            continue;
        }
        // ParseInput comes before the varying test because it classifies the parameter, as the
        // calls below that ignore its result rely on.
        const EInputParseCode code = FragmentInputs::ParseInput(desc.type, in, DeviceClass());
        if (!in->IsVaryingInput() || code != EInputParseCode::EAutoInput) {
            continue;
        }
        // A fragment made earlier for this name is reused, so two inputs "A" share one source
        // instead of getting a fragment each.
        const int known = FindOutParam(desc.generatedInputs, in->Name());
        if (known >= 0) {
            OutParameter* source = AsOutput(desc.generatedInputs[known]);
            ConnectToDuplicates(source, in);
            graph->AddGraph(source, false);
            continue;
        }
        AFragment* p = in->Parent();
        // Such a fragment already is the source of the value. Without this test the factory would
        // be asked for a fragment of the interpolant's own name to feed the interpolant.
        const bool interpolated = IsKind(p, EFragmentType::GeomInterpolant) ||
                                  (IsKind(p, EFragmentType::Interpolant) && p->Name() == in->Name());
        if (!interpolated) {
            AutoPtr<AFragment> made = ObjModel::Factory().CreateAs<AFragment>(in->Name());
            // A name the factory cannot turn into a fragment with an output fails the whole
            // analysis.
            if (!made || !made->Output(0)) {
                return false;
            }
            ConnectToDuplicates(made->Output(0), in);
            desc.generatedInputs.AddIfUnique(made->Output(0));
            graph->AddFragment(made);
            p = made;
        }
        const bool pInterpolant = IsInterpolant(p);
        if (!pInterpolant) {
            // A bare requirement is recorded as a stage input itself, once per name. For an
            // interpolant it is the output that counts, as that is the value the stage reads.
            if (IsRequirementOnly(in) && !desc.inputs.Contains(in->Name())) {
                desc.inputs.Add(in);
            }
        } else if (OutParameter* value = p->Output(0)) {
            FragmentInputs::ParseInput(desc.type, value, DeviceClass());
            if (!desc.inputs.Contains(value->Name())) {
                desc.inputs.Add(value);
            }
        }
        if (IsRequirementOnly(in)) {
            continue;
        }
        for (int k = 0; k < p->InputCount(); ++k) {
            InParameter* own = p->Input(k);
            if (!own) {
                continue;
            }
            // Four cases for an input of the source fragment. A new name is appended and handled
            // later by this loop; the input that already stands for its name needs nothing; beside
            // an unfed namesake it waits as a duplicate; beside a fed one it is connected at once
            // to the same source.
            InParameter* namesake = graph->Input(own->Name());
            if (!namesake) {
                inputs.Add(own);
            } else if (namesake == own) {
                continue;
            } else if (!namesake->Connection()) {
                namesake->DuplicateList(own);
            } else if (FeedsDuplicate(own)) {
                FragmentGraph::Connect(namesake->Connection(), own);
                // Registered so that DisconnectAutoConnection also undoes this connection.
                desc.generatedInputs.AddIfUnique(namesake->Connection());
            }
        }
    }
    return true;
}

// The variant for stages that read from an earlier one. Here an interpolant ends the search: its
// output becomes a stage input and its own inputs are not followed, since an earlier stage
// computes them.
bool AShaderStage::AnalyzeStageAutoInputs(FragmentGraph* graph, SShaderDesc& desc,
                                          bool takeGeomInterpolants) {
    AParameterSet& inputs = graph->Inputs();
    for (int i = 0; i < inputs.Count(); ++i) {
        auto* in = static_cast<InParameter*>(inputs[i] ? inputs[i]->GetInterface(InParameter::InterfaceID())
                                                       : nullptr);
        if (!in || in->Connection()) {
            continue;
        }
        const EInputParseCode code = FragmentInputs::ParseInput(desc.type, in, DeviceClass());
        if (!in->IsVaryingInput() || code != EInputParseCode::EAutoInput) {
            continue;
        }
        // Connects the input and its waiting duplicates to one source, by the same conditions as
        // ConnectToDuplicates.
        const auto feed = [&](OutParameter* source) {
            FragmentGraph::Connect(source, in);
            if (const InParameterList* duplicates = in->DuplicateList()) {
                for (InParameter* duplicate : *duplicates) {
                    if (duplicate && !duplicate->Connection() && duplicate->IsVaryingInput() &&
                        !IsRequirementOnly(duplicate)) {
                        FragmentGraph::Connect(source, duplicate);
                    }
                }
            }
        };
        const int known = FindOutParam(desc.generatedInputs, in->Name());
        if (known >= 0) {
            auto* source = static_cast<OutParameter*>(desc.generatedInputs[known]);
            feed(source);
            graph->AddGraph(source, false);
            continue;
        }
        AFragment* f = in->Parent();
        // An input that reads itself needs no new fragment. Whether a GeomInterpolant counts as
        // such depends on the stage: true for geometry, false for pixel.
        const bool readsItself = (IsKind(f, EFragmentType::Interpolant) && f->Name() == in->Name()) ||
                                 (takeGeomInterpolants && IsKind(f, EFragmentType::GeomInterpolant));
        if (!readsItself) {
            AutoPtr<AFragment> made = ObjModel::Factory().CreateAs<AFragment>(in->Name());
            if (!made || !made->Output(0)) {
                return false;
            }
            feed(made->Output(0));
            if (FindOutParam(desc.generatedInputs, made->Output(0)->Name()) < 0) {
                desc.generatedInputs.Add(made->Output(0));
            }
            graph->AddFragment(made);
            // From here on the new fragment stands in for the input's owner, so the lines below
            // decide by what feeds the value.
            f = made;
        }
        if (!IsKind(f, EFragmentType::Interpolant) && !IsKind(f, EFragmentType::GeomInterpolant)) {
            if (IsRequirementOnly(in)) {
                if (!desc.inputs.Contains(in->Name())) {
                    desc.inputs.Add(in);
                }
            } else {
                for (int k = 0; k < f->InputCount(); ++k) {
                    InParameter* own = f->Input(k);
                    // A name the graph already lists is not added again. Unlike in
                    // AnalyzeAutoInputs, it is not noted as a duplicate either.
                    if (own && !graph->Input(own->Name())) {
                        inputs.Add(own);
                    }
                }
            }
        } else if (OutParameter* value = f->Output(0)) {
            // The output is classified before it is listed, because the earlier stage has to write
            // it under a semantic.
            FragmentInputs::ParseInput(desc.type, value, DeviceClass());
            if (!desc.inputs.Contains(value->Name())) {
                desc.inputs.Add(value);
            }
        }
    }
    return true;
}

// The plain fallback lists the input under its own semantic, once per name. Pixel and geometry
// stages replace it with the named channels.
bool AShaderStage::AnalyzeUnknownSemanticInput(FragmentGraph*, InParameter* input, SShaderDesc& desc) {
    if (!input) {
        return false;
    }
    if (!desc.inputs.Contains(input->Name())) {
        desc.inputs.Add(input);
    }
    return true;
}

// Sorts the inputs that the automatic pass left unfed: varying ones become stage inputs, and those
// of interpolants become stage inputs or globals depending on the stage. Other inputs that do not
// vary are not collected here.
bool AShaderStage::AnalyzeNonAutoInputs(FragmentGraph* graph, SShaderDesc& desc) {
    const AParameterSet& inputs = graph->Inputs();
    for (int i = 0; i < inputs.Count(); ++i) {
        InParameter* in = AsInput(inputs[i]);
        if (!in || in->Connection()) {
            continue;
        }
        const EInputParseCode code = FragmentInputs::ParseInput(desc.type, in, DeviceClass());
        AFragment* owner = in->Parent();
        if (in->IsVaryingInput()) {
            if (code == EInputParseCode::EVaryingInput) {
                // An unknown code without a semantic is passed over silently: there is nothing to
                // match it by, and it is not an error.
                desc.inputs.AddIfUnique(in);
            } else if (code == EInputParseCode::EUnknownInput && in->Semantic()) {
                if (!AnalyzeUnknownSemanticInput(graph, in, desc)) {
                    ObjModel::Warning(L"Failed to check for named usage params.");
                    return false;
                }
            }
            continue;
        }
        const bool interpolant = IsKind(owner, EFragmentType::Interpolant);
        const bool geomInterpolant = IsKind(owner, EFragmentType::GeomInterpolant);
        // The value arrives from the earlier stage, which must write it under a semantic: classified as the
        // interpolants that the auto-input analysis reaches are.
        const auto arrives = [&](OutParameter* value) {
            FragmentInputs::ParseInput(desc.type, value, DeviceClass());
            desc.inputs.AddIfUnique(value);
        };
        // Decides where an interpolant is computed. The pixel stage receives both kinds finished.
        // The geometry stage receives an Interpolant but computes a GeomInterpolant, so the
        // latter's input becomes a global. The vertex stage has no shader before it and computes
        // an Interpolant itself, which makes that input a global too.
        switch (desc.type) {
            case EShaderType::Pixel:
                if ((interpolant || geomInterpolant) && owner->Output(0)) {
                    arrives(owner->Output(0));
                }
                break;
            case EShaderType::Geometry:
                if (interpolant && owner->Output(0)) {
                    arrives(owner->Output(0));
                } else if (geomInterpolant && in->Type() != EType::Undefined) {
                    desc.globals.AddIfUnique(in);
                }
                break;
            case EShaderType::Vertex:
                if (interpolant && in->Type() != EType::Undefined) {
                    desc.globals.AddIfUnique(in);
                }
                break;
            default: break;
        }
    }
    return true;
}

// Gives an input with an unknown semantic one of the numbered channels. The row is the next free
// number in this descriptor, the column follows from the input's type.
bool AShaderStage::AnalyzeNamedUsageInput(FragmentGraph* graph, InParameter* input, SShaderDesc& desc) {
    if (!input) {
        return false;
    }
    const int column = CompilerShared::NamedChannelColumn(input->Type());
    // A second input of a name that already has a source shares it and uses up no further row.
    const int known = FindOutParam(desc.generatedInputs, input->Name());
    if (known >= 0) {
        FragmentGraph::Connect(AsOutput(desc.generatedInputs[known]), input);
        return true;
    }
    const int row = desc.namedChannelCount++;
    // Rows 0 to 15 exist, so the sixteenth channel still fits and the seventeenth makes the
    // analysis fail.
    if (row >= kNamedUsageRows) {
        return false;
    }
    AutoPtr<AFragment> channel = ObjModel::Factory().CreateAs<AFragment>(NamedUsageFragName(row, column));
    if (!channel || !channel->Output(0) || !channel->Input(0)) {
        return false;
    }
    // Kept among the generated inputs so that DisconnectAutoConnection releases the channel after
    // compiling.
    desc.generatedInputs.Add(CompilerShared::ConnectNamedChannel(*channel, input, desc, graph));
    return true;
}

// Copies a value that the next stage reads into this stage's graph. Outputs are copied with their
// fragment, inputs as loose parameters with the same name, type and semantic.
bool AShaderStage::CloneParameter(AParameter* parameter, FragmentGraph* graph, AParameterSet& target) {
    if (!parameter || !graph) {
        return false;
    }
    if (OutParameter* output = AsOutput(parameter)) {
        // The position is shared by the whole compiler, so it is added itself and not copied.
        if (output == mCompiler.PositionFragment()) {
            target.Add(output);
            return true;
        }
        const AutoPtr<AFragment> made = CompilerShared::CopyOutputFragment(*output, *graph);
        if (!made) {
            return false;
        }
        OutParameter* copy = made->Output(0);
        // NeedsStageOutput and CollectStageOutputs both look at this flag, and the latter ignores
        // outputs that lack it.
        copy->IsVaryingInput(true);
        // The flag has to travel with the copy, or a mere requirement would be treated as a value
        // to compute.
        if (IsRequirementOnly(output)) {
            copy->SetFlags(AParameter::FlagRequirementOnly, true);
        }
        target.Add(copy);
        return true;
    }
    if (InParameter* input = AsInput(parameter)) {
        AutoPtr<InParameter> copy = new InParameter(input->Name(), input->Type());
        copy->Semantic(input->Semantic());
        copy->IsVaryingInput(true);
        if (IsRequirementOnly(input)) {
            copy->SetFlags(AParameter::FlagRequirementOnly, true);
        }
        target.Add(copy);
        return true;
    }
    ObjModel::Error(L"Unknown parameter type.");
    return false;
}

// Clones those of the next stage's inputs that this stage has to write. passOver names one
// parameter to skip, and null skips none. After a failure the set may hold the clones made so far.
bool AShaderStage::CloneStageOutputs(const AParameterSet& read, FragmentGraph* graph, AParameterSet& outputs,
                                     UString* passOver) {
    for (AParameter* parameter : read) {
        if ((passOver && parameter->Name() == passOver) || !NeedsStageOutput(parameter, &Generator())) {
            continue;
        }
        if (!CloneParameter(parameter, graph, outputs)) {
            ObjModel::Warning(L"Failed to clone the parameter.");
            return false;
        }
    }
    return true;
}

// Builds the output structure and makes it the graph's root. If the structure has no output of the
// given name, its first output is taken.
bool AShaderStage::RootOutputStructure(AParameterSet& outputs, SShaderDesc& desc, FragmentGraph* graph,
                                       UStringA* structName, UString* member, const wchar_t* warning) {
    ShadeFragment* structure = GenerateShaderOutputStucture(outputs, desc, graph, structName);
    if (!structure) {
        ObjModel::Warning(warning);
        return false;
    }
    OutParameter* result = structure->Output(member);
    graph->SetRoot(result ? result : structure->Output(0), true, false);
    return true;
}

// Compiles from the single root under a fresh traversal stamp. The result is kept first and the
// automatic connections are undone in either case, success or failure.
bool AShaderStage::CompileStageRoot(SShaderDesc& desc) {
    OutParameter* root = desc.Root();
    if (!root) {
        return false;
    }
    const bool compiled = CompileFragments(root, nullptr, FragmentGraph::NextTraversalID(), desc);
    DisconnectAutoConnection(desc);
    return compiled;
}

OutParameter* AShaderStage::StagePosition(FragmentGraph* graph) {
    AFragment* position = GetPositionFragment(graph, mCompiler.PositionFragment());
    return position ? position->Output(0) : nullptr;
}

// Prefers the position that the compiler already has, so the stages agree on one. Otherwise a new
// position graph is made and added to the stage graph.
AFragment* AShaderStage::GetPositionFragment(FragmentGraph* graph, OutParameter* position) {
    if (position && position->Parent()) {
        return position->Parent();
    }
    const ASourceGenerator& generator = Generator();
    // Clip planes need GLSL or a language version above 9.5: outside GLSL, version 9.0 gets the
    // plain position and 10.0 the clipping one.
    const bool takesPlanes = IsGLSL() || generator.LanguageVersion() > 9.5f;
    AutoPtr<FragmentGraph> made =
        CreatePositionGraph(ShaderStageCompiler::IncludePlaneClipping() && takesPlanes, &generator);
    if (!made || !graph) {
        return nullptr;
    }
    // The caller gets a raw pointer and the local reference ends here, so the graph has to take
    // the position in before the return.
    graph->AddFragment(made);
    return made;
}

ShadeFragment* AShaderStage::GenerateShaderOutputStucture(AParameterSet& outputs, SShaderDesc& desc,
                                                          FragmentGraph* graph, UStringA* structName) {
    return CompilerShared::GenerateStageOutputStructure(Generator(), DeviceClass(),
                                                        ShaderStageCompiler::IncludePlaneClipping(), outputs,
                                                        desc, graph, structName);
}

// Undoes what the analysis connected, at both ends: each fed input forgets its source, then the
// output forgets its readers. The generatedInputs set itself keeps its entries.
void AShaderStage::DisconnectAutoConnection(SShaderDesc& desc) {
    for (int i = desc.generatedInputs.Count() - 1; i >= 0; --i) {
        OutParameter* output = AsOutput(desc.generatedInputs[i]);
        if (!output) {
            continue;
        }
        // Backwards, so that an entry that drops out when its input is reset does not shift those
        // still to come.
        for (int k = output->ConnectionCount() - 1; k >= 0; --k) {
            if (InParameter* fed = output->Connection(k)) {
                fed->Connection(nullptr);
            }
        }
        output->ClearConnections();
    }
}

int AShaderStage::FindOutParam(const AParameterSet& set, UString* name) {
    return CompilerShared::FindOutParam(set, name);
}

// Walks upstream from the output and gives unfed inputs the names used for a triangle or a quad
// patch: "Pw" becomes "Pb" or "Pq". New names match no rule, so a second call changes nothing.
void AShaderStage::RenamePatchInputs(OutParameter* output, bool trianglePatch) {
    struct Row {
        const wchar_t* name;
        const wchar_t* triangle;
        const wchar_t* quad;
    };
    static constexpr Row kRows[] = {
        {L"Pw", L"Pb", L"Pq"}, {L"Nw", L"Nb", L"Nq"}, {L"Vw", L"Vb", L"Vq"}, {L"Pm", L"Pmb", L"Pmq"}};
    // Each fragment once: a diamond would otherwise be walked once per path.
    std::unordered_set<const AFragment*> seen;
    std::vector<OutParameter*> pending{output};
    while (!pending.empty()) {
        OutParameter* current = pending.back();
        pending.pop_back();
        AFragment* fragment = current ? current->Parent() : nullptr;
        // Also ends the path for a null output or one without a fragment, so the start value needs
        // no check.
        if (!fragment || !seen.insert(fragment).second) {
            continue;
        }
        for (int i = fragment->InputCount() - 1; i >= 0; --i) {
            InParameter* input = fragment->Input(i);
            if (!input) {
                continue;
            }
            // A connected input gets its value from its source and keeps its name; the walk goes
            // on there.
            if (input->Connection()) {
                pending.push_back(input->Connection());
                continue;
            }
            const std::wstring_view name = ViewOf(input->Name());
            std::wstring renamed;
            for (const Row& row : kRows) {
                if (name == row.name) {
                    renamed = trianglePatch ? row.triangle : row.quad;
                }
            }
            // Exactly "U0" to "U7" match: "U3" becomes "U3b" for a triangle and "U3q" for a quad,
            // while "U8" and "U10" stay.
            if (name.size() == 2 && name[0] == L'U' && name[1] >= L'0' && name[1] <= L'7') {
                renamed = std::wstring(name) + (trianglePatch ? L"b" : L"q");
            }
            if (!renamed.empty()) {
                input->Name(Intern(renamed));
                input->Semantic(VYR_NAME(L"TEXTURE"));
            }
        }
    }
}

// Wraps a factory-made position fragment in a graph of its own. Null means that there is no such
// fragment, or that clipping was asked for in GLSL below 2.0; StagePosition then gives null as
// well.
ReturnPtr<FragmentGraph> AShaderStage::CreatePositionGraph(bool withClipping,
                                                           const ASourceGenerator* generator) {
    const bool glsl = generator && generator->Language() == VYR_NAME(L"GLSL");
    UString* name = VYR_NAME(L"PcPriority");
    if (withClipping) {
        if (!glsl) {
            name = VYR_NAME(L"PcPriorityClip");
        } else if (generator->LanguageVersion() >= 2.0f) {
            name = VYR_NAME(L"PcPriorityClipGLSL");
        } else {
            return nullptr;
        }
    }
    AutoPtr<AFragment> position = ObjModel::Factory().CreateAs<AFragment>(name);
    OutParameter* output = position ? position->Output(0) : nullptr;
    if (!output) {
        return nullptr;
    }
    // All three fragments end up with the same output name, so later steps need not know which one
    // was chosen.
    output->Name(VYR_NAME(L"Pc"));
    // A structure is left without this semantic, since it holds more than the position alone.
    if (output->Type() != EType::Struct) {
        output->Semantic(VYR_NAME(L"SV_Position"));
    }
    output->IsVaryingInput(true);
    AutoPtr<FragmentGraph> graph = new FragmentGraph;
    graph->Name(VYR_NAME(L"Position"));
    graph->SetRoot(output, true, false);
    return graph;
}

// Tells whether this stage must write a value for the next one. System values never qualify.
// Outputs otherwise do, while an input must be varying and not constant.
bool AShaderStage::NeedsStageOutput(const AParameter* parameter, const ASourceGenerator* generator) {
    if (!parameter || !generator) {
        return false;
    }
    const bool systemValue = generator->IsSystemValueInput(parameter);
    if (parameter->IsVaryingInput() && !HasFlag(parameter, AParameter::FlagConstant) && !systemValue) {
        return true;
    }
    return AsOutput(const_cast<AParameter*>(parameter)) && !systemValue;
}

void AShaderStage::CollectStageOutputs(OutParameter* parameter, AParameterSet* target, UString* language) {
    // Each fragment once: a diamond would otherwise be walked once per path. The order of the additions is
    // that of the depth-first walk, which fixes the structure's member order. A fragment reached through an
    // alias goes on along the aliased input only, so such a visit does not stand for a later whole one.
    std::unordered_set<const AFragment*> seen;
    std::unordered_set<const OutParameter*> seenAliases;
    // A lambda cannot name itself, so it receives itself as self in order to recurse.
    const auto visit = [&](auto& self, OutParameter* from) -> void {
        AFragment* fragment = from ? from->Parent() : nullptr;
        if (!fragment || !target || seen.contains(fragment)) {
            return;
        }
        // An alias is remembered by its output and not by its fragment, which leaves the fragment
        // open for a full visit later.
        if (from->IsAliasParameter() ? !seenAliases.insert(from).second : !seen.insert(fragment).second) {
            return;
        }
        for (int i = 0; i < fragment->OutputCount(); ++i) {
            OutParameter* output = fragment->Output(i);
            // A connected output is used up inside the graph. Those left over and varying are what
            // the stage has to hand on.
            if (!output || output->ConnectionCount() > 0 || !output->IsVaryingInput() ||
                output->Semantic() == VYR_NAME(L"GPUStage") || output->Name() == VYR_NAME(L"GPUStage")) {
                continue;
            }
            // Patch constants are members of the stage output in GLSL alone; for other languages
            // they are left out here.
            if (output->Semantic() == VYR_NAME(L"patchConstantParam") && language != VYR_NAME(L"GLSL")) {
                continue;
            }
            target->AddIfUnique(output);
        }
        if (from->IsAliasParameter()) {
            InParameter* aliased = static_cast<AliasParameter*>(from)->TheAliasedParameter();
            if (aliased && aliased->Connection()) {
                self(self, aliased->Connection());
            }
            return;
        }
        for (int i = 0; i < fragment->InputCount(); ++i) {
            InParameter* input = fragment->Input(i);
            // A connection that merely states a requirement carries no value, so nothing behind it
            // is collected.
            if (input && input->Semantic() != VYR_NAME(L"GPUStage") && input->Connection() &&
                !IsRequirementOnly(input)) {
                self(self, input->Connection());
            }
        }
    };
    visit(visit, parameter);
}

// Either name is enough, and a null set counts as not needing the frame.
bool AShaderStage::NeedsTangentFrame(const AParameterSet* parameters) {
    return parameters && (parameters->Contains(VYR_NAME(L"Tw")) || parameters->Contains(VYR_NAME(L"Bw")));
}

} // namespace Vyr::Devices
