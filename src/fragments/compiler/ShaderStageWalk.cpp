// The walk that writes a stage's body: upstream from the stage's outputs, one statement per fragment after
// the statements of everything it consumes.

#include "fragments/compiler/CompilerShared.h"
#include "fragments/compiler/GeneratorSupport.h"
#include "fragments/compiler/WalkStep.h"
#include "vyr/effects/parameters/SystemShaderParameters.h"
#include "vyr/fragments/Implementation.h"
#include "vyr/fragments/compiler/FragmentInputs.h"
#include "vyr/fragments/compiler/ShaderStage.h"
#include "vyr/fragments/compiler/ShaderStageCompiler.h"
#include "vyr/fragments/compiler/SourceGenerator.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace Vyr::Devices {

using namespace Generator;

// Appends the statements of a shader stage to desc.bodySource, sources before readers. CompileStep
// handles one output: it has CompileFragmentInputs compile whatever feeds the fragment, and then
// EvaluateFragment writes the fragment's own statement; selectors, accumulators and counted loops
// branch off before that. The steps are coroutines that await one another, and CompileFragments
// runs the outermost. An output whose TraversalTag equals the stamp counts as written in this
// walk, so every walk needs a stamp of its own. A false result ends each step above it and with it
// the walk.
bool AShaderStage::CompileFragments(OutParameter* output, InParameter* input, int stamp, SShaderDesc& desc) {
    return CompileStep(output, input, stamp, desc).Run();
}

// Takes the input through which the output is read, which is null for the root of a stage. True
// also stands for an output that needs no new statement; false ends the walk.
WalkStep AShaderStage::CompileStep(OutParameter* output, InParameter* input, int stamp, SShaderDesc& desc) {
    ShadeFragment* fragment = ShadeOf(output);
    if (!fragment) {
        // The fragment that owned it has gone, or it is not a shade fragment.
        desc.errors += "an output without a fragment was reached\r\n";
        co_return false;
    }
    // An answer settles the output at once, and only an output without one is compiled below.
    if (const std::optional<bool> done = CompilerShared::Reach(*output, stamp, true, desc)) {
        co_return *done;
    }
    // Lives in the coroutine's frame until the step ends, so the output stays entered while
    // everything upstream of it is compiled.
    const CompilerShared::WalkEntry entry(*output, desc);
    if (!entry) {
        co_return false;
    }
    // Declared outside the selector's block, since the chosen output must stay entered until the
    // end of the step too.
    std::optional<CompilerShared::WalkEntry> choiceEntry;
    const EFragmentType type = fragment->FragmentType();
    // The record's local is declared before the inputs are compiled, because their statements may
    // write straight into its members.
    if (type == EFragmentType::Structure) {
        CompileFragStructure(output, fragment, desc);
    }
    if (type == EFragmentType::Selector) {
        InParameter* chosen = input;
        OutParameter* source = ChangeRootFromFragSelector(fragment, chosen);
        if (!source) {
            // Nothing is chosen, so nothing could stand where the selector's value is read.
            desc.errors.Add("the chosen input of the selector ", ToUtf8(ViewOf(fragment->Name())),
                            " is missing or unconnected\r\n");
            co_return false;
        }
        if (CompilerShared::WalkEntry::ClosesCycle(*source, desc)) {
            co_return false;
        }
        if (source->TraversalTag() == stamp) {
            co_return true;
        }
        // Reach was asked about the selector's output only, so the chosen one is tagged by hand; a
        // second selector with the same choice then stops at the test above.
        source->TraversalTag(stamp);
        if (!choiceEntry.emplace(*source, desc)) {
            co_return false;
        }
        // What an accumulator sums through a selector is the chosen value: it adds up as the selector's
        // output would.
        if (output->IsAccumulator()) {
            source->IsAccumulator(true);
        }
        // From here the step works on the choice in place of the selector, which gets no statement
        // of its own. All three variables change together.
        output = source;
        input = chosen;
        fragment = ShadeOf(output);
        if (!fragment) {
            desc.errors += "a selector's choice has no fragment\r\n";
            co_return false;
        }
    }
    // Asked again instead of using `type`, which still holds the selector's kind after a switch.
    // Accumulators and loops compile their own inputs, so they leave the step here.
    if (fragment->FragmentType() == EFragmentType::Accum) {
        co_return co_await TraverseFragAccum(fragment, stamp, desc);
    }
    if (fragment->FragmentType() == EFragmentType::UnnamedShader) {
        co_return co_await TraverseFragFor(fragment, stamp, desc);
    }
    const ASourceGenerator& generator = Generator();
    // Declared ahead of the call that takes it as an argument: an array size of 3 appends "[3]" to
    // the name.
    if (desc.type == EShaderType::Geometry && output->Type() == EType::Struct && output->IsInOutParam()) {
        generator.EmitIndent(desc.bodySource, 1);
        desc.bodySource += IsGLSL() ? "GEO_OUT_struct" : ViewOf(output->StructName());
        generator.EmitSpaces(desc.bodySource, 1);
        generator.EmitLocalReference(output->Type(), desc.type, output, false, desc.bodySource, desc.errors);
        desc.bodySource.Add("[", std::to_string(output->ArraySize()), "]");
        generator.EmitStatementEnd(desc.bodySource);
    }
    if (!co_await CompileFragmentInputs(output, stamp, desc)) {
        co_return false;
    }
    co_return EvaluateFragment(output, input, stamp, desc);
}

void AShaderStage::WriteMemberFromSource(InParameter* input, OutParameter* source, SShaderDesc& desc) {
    CompilerShared::AssignMember(Generator(), input, source, false,
                                 WritesGLSLBlocks() ? OutputBlockPrefix(desc.type) : "", desc);
}

// Goes through the inputs in order and settles where each value comes from: a source that is
// compiled, a constant, a fed graph input, a value of the stage before, a global or a generated
// fragment. The first failure ends it.
WalkStep AShaderStage::CompileFragmentInputs(OutParameter* output, int stamp, SShaderDesc& desc) {
    ShadeFragment* fragment = ShadeOf(output);
    if (!fragment) {
        co_return false;
    }
    if (ReadsFromStageBefore(output)) {
        co_return true;
    }
    // An alias output passes one input on, so the other inputs of the fragment are not compiled
    // for it.
    InParameter* aliased =
        output->IsAliasParameter() ? static_cast<AliasParameter*>(output)->TheAliasedParameter() : nullptr;
    for (int i = 0; i < fragment->InputCount(); ++i) {
        InParameter* input = fragment->Input(i);
        if (!input || (output->IsAliasParameter() && input != aliased)) {
            continue;
        }
        if (OutParameter* source = input->Connection()) {
            // EvaluateFragmentParams passes no argument for such an input, so its source needs no
            // statement.
            if (IsRequirementOnly(input)) {
                continue;
            }
            if (!co_await CompileStep(source, input, stamp, desc)) {
                co_return false;
            }
            // EvaluateFragment writes a source with a single reader straight into the member. With
            // two or more readers, such as a member and a call, the value sits in a local, and the
            // member is assigned from it here, once the local exists.
            if (IsStructure(fragment) && !IsStructure(source->Parent()) && input->Type() != EType::Struct &&
                source->ConnectionCount() >= 2) {
                WriteMemberFromSource(input, source, desc);
            }
            continue;
        }
        if (HasFlag(input, AParameter::FlagConstant) && !input->IsVaryingInput()) {
            desc.constants.AddIfUnique(input);
            continue;
        }
        // A fed graph input of that name stands for this one, whatever kind of input it is: the reference
        // will name what feeds it, so that is compiled first. It may lie in any enclosing graph.
        InParameter* shared = BaseSourceGenerator::SharedGraphInput(input, true);
        if (shared != input && shared->Connection() && !IsRequirementOnly(shared)) {
            if (!co_await CompileStep(shared->Connection(), shared, stamp, desc)) {
                co_return false;
            }
            continue;
        }
        switch (FragmentInputs::ParseInput(desc.type, input, DeviceClass())) {
            case EInputParseCode::EVaryingInput: ParseAsInputInput(output, input, desc); break;
            case EInputParseCode::EUnknownInput:
                if (!ParseAsUnknownInput(output, input, desc)) {
                    co_return false;
                }
                break;
            case EInputParseCode::EAutoInput: {
                if (!ParseAsAutoInput(output, input, desc)) {
                    co_return false;
                }
                // ParseAsAutoInput has connected a generated source, which is now compiled like
                // any other. An input still unfed ends the walk, as its reader would have nothing
                // to name.
                if (!IsRequirementOnly(input)) {
                    if (!input->Connection() ||
                        !co_await CompileStep(input->Connection(), input, stamp, desc)) {
                        co_return false;
                    }
                }
                break;
            }
        }
    }
    co_return true;
}

bool AShaderStage::ParseAsUnknownInput(OutParameter*, InParameter* input, SShaderDesc& desc) {
    if (!input) {
        return false;
    }
    if (!input->IsVaryingInput()) {
        // Globals are told apart by name, so two fragments that read the same name share one
        // declaration and one placement.
        if (desc.globals.Contains(input->Name())) {
            return true;
        }
        desc.globals.Add(input);
        if (!CompilerShared::PlaceGlobal(*input, mCompiler.Device().Caps(), desc)) {
            // No line end: this compiler's errors have always run on.
            desc.errors += "too many textures";
            return false;
        }
        return true;
    }
    // A varying input with a semantic is read as it is; one without must be connected to a made
    // input, or the walk fails.
    return input->Semantic() || CompilerShared::ConnectMadeInput(*input, desc);
}

void AShaderStage::ParseAsInputInput(OutParameter*, InParameter* input, SShaderDesc& desc) {
    // Elsewhere the stage input is named in the argument of the call, so only a structure member
    // needs a statement.
    if (!input || !IsStructure(input->Parent())) {
        return;
    }
    const ASourceGenerator& generator = Generator();
    generator.EmitAssignmentStart(EStatementMode::WriteMember, desc.type, input, desc.bodySource,
                                  desc.errors);
    if (!IsGLSL()) {
        // A member `uv` is read from "inputs.uv", and in the hull stage, where the input is an
        // array, from "inputs[patchID].uv".
        desc.bodySource += desc.type == EShaderType::Hull ? "inputs[patchID]." : "inputs.";
    } else {
        AddGLSLShaderInPrefix(desc.bodySource);
    }
    AppendName(desc.bodySource, input->Name());
    generator.EmitCallEnd(input, desc.bodySource);
}

// Feeds an input from a generated fragment of the same name. The first reader has the fragment
// made, and later ones in the stage are connected to that same output, so its value is computed
// once.
bool AShaderStage::ParseAsAutoInput(OutParameter* output, InParameter* input, SShaderDesc& desc) {
    if (!output || !input || !input->Parent()) {
        return false;
    }
    FragmentGraph* graph = OutermostOf(input->Parent());
    const int known = FindOutParam(desc.generatedInputs, input->Name());
    if (known >= 0) {
        auto* source = static_cast<OutParameter*>(desc.generatedInputs[known]);
        ConnectToDuplicates(source, input);
        if (graph) {
            graph->AddGraph(source, false);
        }
        // The source was tagged when the first reader compiled it, so the step that follows writes
        // nothing and the member has to be assigned here.
        if (IsStructure(input->Parent())) {
            const ASourceGenerator& generator = Generator();
            generator.EmitAssignmentStart(EStatementMode::WriteMember, desc.type, input, desc.bodySource,
                                          desc.errors);
            generator.EmitLocalReference(input->Type(), desc.type, source, false, desc.bodySource,
                                         desc.errors);
            generator.EmitCallEnd(input, desc.bodySource);
        }
        return true;
    }
    AFragment* p = input->Parent();
    // Inside an interpolant of the input's own name, the factory would make that same kind of
    // fragment again, whose input would ask for another in turn; the interpolant itself is used
    // instead.
    const bool interpolated = IsKind(p, EFragmentType::GeomInterpolant) ||
                              (IsKind(p, EFragmentType::Interpolant) && p->Name() == input->Name());
    AutoPtr<AFragment> made;
    if (!interpolated) {
        // The input's name doubles as the class name. No such class, or one without an output,
        // ends the walk.
        made = ObjModel::Factory().CreateAs<AFragment>(input->Name());
        if (!made || !made->Output(0)) {
            return false;
        }
        ConnectToDuplicates(made->Output(0), input);
        desc.generatedInputs.AddIfUnique(made->Output(0));
        p = made;
    }
    const bool pInterpolant = IsInterpolant(p);
    // An interpolant's output becomes an input of this stage, to be supplied by the stage before.
    // Any other fragment is computed here, and then only a requirement-only input is listed.
    if (!pInterpolant) {
        if (IsRequirementOnly(input)) {
            desc.inputs.AddIfUnique(input);
        }
    } else if (OutParameter* value = p->Output(0)) {
        FragmentInputs::ParseInput(desc.type, value, DeviceClass());
        desc.inputs.AddIfUnique(value);
    }
    if (graph && !graph->Contains(p)) {
        graph->AddFragment(p);
    }
    return true;
}

// Writes the fragment's single statement, or none if its kind writes none or it has no source
// text. Its inputs must have been compiled already. The mode decides whether the result declares a
// local, assigns an existing one or goes into a structure member.
bool AShaderStage::EvaluateFragment(OutParameter* output, InParameter* input, int stamp, SShaderDesc& desc) {
    ShadeFragment* fragment = ShadeOf(output);
    if (!fragment) {
        return false;
    }
    if (!CompilerShared::WritesStatement(fragment->FragmentType())) {
        return true;
    }
    const ASourceGenerator& generator = Generator();
    UStringA* text = GetImplementationSource(fragment, &generator, desc);
    if (text && !desc.subroutines.Contains(text)) {
        desc.subroutines.Add(text);
    }
    // A structure has no function to call; its members are copied. An alias goes on even without
    // text, because its statement only refers to the aliased input.
    if (IsStructure(fragment) || ((!text || ViewOf(text).empty()) && !output->IsAliasParameter())) {
        if (!IsStructure(fragment)) {
            return true;
        }
        StringBuilderA block;
        if (WritesGLSLBlocks()) {
            AddGLSLShaderOutPrefix(block);
        }
        CompilerShared::CopyStructureMembers(generator, *fragment, block.View(), desc);
        return true;
    }
    // False if the local exists already, as a loop's running value does: DeclareRunningValue added
    // it before the header, so the body assigns it and does not declare it again.
    const bool freshLocal = desc.addLocal(output);
    EStatementMode mode = freshLocal ? EStatementMode::DeclareLocal : EStatementMode::AssignLocal;
    if (output->Type() == EType::Struct) {
        if (InParameter* target = input ? input : output->Connection(0)) {
            mode = CompilerShared::StructureTargetMode(target->Parent(), output, freshLocal,
                                                       EStatementMode::DeclareStructure, stamp, desc);
        }
    } else if (output->ConnectionCount() > 0) {
        // The first reader that is no structure member decides. Read by a member and a call, the
        // value gets a local for the call, and CompileFragmentInputs assigns the member.
        InParameter* consumer = nullptr;
        for (InParameter* fed : output->Connections()) {
            if (!fed || !fed->Parent()) {
                return false;
            }
            if (!consumer && !IsStructure(fed->Parent())) {
                consumer = fed;
            }
        }
        if (consumer) {
            input = consumer;
        } else if (output->ConnectionCount() == 1) {
            // Only one structure member reads the value: it is written straight into that member.
            input = output->Connection(0);
            mode = EStatementMode::WriteMember;
            // No local is declared in this mode, so the one added above is given back.
            desc.releaseLocal(output);
        } else {
            // Several members read it: a local of its own, from which each member is assigned.
            input = output->Connection(0);
        }
    }
    generator.EmitCallStart(desc.type, mode, output, input, desc.bodySource, desc.errors);
    EvaluateFragmentParams(output, fragment, desc);
    generator.EmitCallEnd(output, desc.bodySource);
    return true;
}

void AShaderStage::EvaluateFragmentParams(OutParameter* output, ShadeFragment* fragment, SShaderDesc& desc) {
    const ASourceGenerator& generator = Generator();
    if (output->IsAliasParameter()) {
        generator.EmitInputReference(desc, static_cast<AliasParameter*>(output)->TheAliasedParameter(),
                                     desc.bodySource, desc.errors);
        return;
    }
    bool first = true;
    for (int i = 0; i < fragment->InputCount(); ++i) {
        InParameter* input = fragment->Input(i);
        if (!input || IsRequirementOnly(input) || input->Semantic() == VYR_NAME(L"patchConstantParam")) {
            continue;
        }
        if (input->Type() != EType::Undefined) {
            StringBuilderA argument;
            CompilerShared::AppendArgument(generator, input, argument, first, desc);
        }
        // Released only once the argument that names the local has been written.
        if (input->Connection()) {
            desc.releaseLocal(input->Connection());
        }
    }
    if (output->IsInOutParam() && (!IsGLSL() || output->Type() == EType::Struct)) {
        CompilerShared::AppendOutputArguments(generator, *fragment, output, first, desc);
    }
}

UStringA* AShaderStage::GetImplementationSource(ShadeFragment* fragment, const ASourceGenerator* generator,
                                                SShaderDesc& desc) {
    SourceImplementation* source = CompilerShared::FindSource(*generator, *fragment, desc, true);
    if (!source) {
        return nullptr;
    }
    // The stage can choose another text here, as the tessellation stage does for its domain part.
    // Declarations are collected even when the text is null.
    UStringA* text = GetInterpolantSource(fragment, source, CompilerShared::SourceIndex(*fragment));
    CompilerShared::CollectDeclarations(*source, desc);
    return text;
}

void AShaderStage::CompileFragStructure(OutParameter* output, ShadeFragment* fragment, SShaderDesc& desc) {
    if (!IsStructure(fragment)) {
        return;
    }
    output = CompilerShared::ClaimRecordLocal(*fragment, output, desc);
    if (!output) {
        return;
    }
    const ASourceGenerator& generator = Generator();
    generator.EmitIndent(desc.bodySource, 1);
    SourceImplementation* source =
        AsSource(fragment->Implementation(generator.RendererName(), generator.Language(),
                                          generator.LanguageVersion(), fragment->ActiveVersion()));
    // The walk goes on after this: the shader text gets a comment where the declaration would
    // stand.
    if (!source) {
        ObjModel::Warning(L"Fragment not found: ", ViewOf(fragment->Name()).data());
        desc.bodySource += "// Fragment not found: ";
        AppendName(desc.bodySource, fragment->Name());
        desc.bodySource += "\r\n";
        return;
    }
    const std::string_view type = ViewOf(CompilerShared::RecordDeclarationName(*source, *output));
    if (IsGLSL() &&
        (type == "vertOutS" || type == "domainOutS" || type == "hullOutS" || type == "geometryOutS")) {
        return;
    }
    CompilerShared::DeclareLocal(generator, type, output, desc);
}

OutParameter* AShaderStage::ChangeRootFromFragSelector(AFragment* fragment, InParameter*& input) {
    return CompilerShared::SelectorChoice(fragment, input);
}

WalkStep AShaderStage::TraverseFragAccum(ShadeFragment* fragment, int stamp, SShaderDesc& desc) {
    if (!IsKind(fragment, EFragmentType::Accum)) {
        co_return false;
    }
    // The accumulator knows its switch by name only, and the text of its `selector` input is what
    // the search goes by.
    InParameter* selectorName = fragment->Input(VYR_NAME(L"selector"));
    const KString* wanted = selectorName ? selectorName->AsString() : nullptr;
    if (!wanted) {
        desc.errors += "an accumulator has no selector name\r\n";
        co_return false;
    }
    AFragment* selector = CompilerShared::FindAccumulatorSwitch(*fragment, *wanted);
    if (!selector) {
        desc.errors.Add("no graph holds the accumulator's switch ", ToUtf8(wanted->View()), "\r\n");
        co_return false;
    }
    // The lambda captures by reference, which holds because this coroutine stays suspended, with
    // its frame alive, until the awaited step is finished.
    co_return co_await CompilerShared::AccumulateLights(
        Generator(), *selector, *fragment, selector->Input(VYR_NAME(L"selectionIndex")), stamp, desc,
        [&](OutParameter* source, InParameter* input) { return CompileStep(source, input, stamp, desc); });
}

bool AShaderStage::IsStructureMember(const OutParameter* output) {
    return CompilerShared::IsStructureMember(output);
}

void AShaderStage::AppendMemberSum(const OutParameter* member, StringBuilderA& out) {
    CompilerShared::AppendMemberSum(member, out);
}

void AShaderStage::AccumulateMember(OutParameter* member, bool first, SShaderDesc& desc) {
    CompilerShared::AccumulateMember(Generator(), member, first, desc);
}

void AShaderStage::InvalidateIteration(AFragment* from, AFragment* to, int stamp) {
    CompilerShared::InvalidateIteration(from, to, stamp);
}

namespace {

/// The sources of a counted loop's running values: its inputs after the start value and the counter.
std::vector<OutParameter*> RunningValues(const AFragment& loop) {
    std::vector<OutParameter*> sources;
    for (int k = 2; k < loop.InputCount(); ++k) {
        if (OutParameter* source = loop.Input(k) ? loop.Input(k)->Connection() : nullptr) {
            sources.push_back(source);
        }
    }
    return sources;
}

/// Calls `visit` once for each output upstream of `starts`, never through the outputs of `loop`, and goes on
/// past an output only where `visit` answers true. An unfed input leads where the walk reads it from: to what
/// feeds the graph input that stands for it.
template <class Visit>
void VisitUpstream(const std::vector<OutParameter*>& starts, const AFragment& loop, Visit visit) {
    // Filled in reverse, because the last entry is taken first: the starts are visited in their
    // given order.
    std::vector<OutParameter*> pending(starts.rbegin(), starts.rend());
    std::unordered_set<const OutParameter*> seen;
    while (!pending.empty()) {
        OutParameter* output = pending.back();
        pending.pop_back();
        AFragment* owner = output->Parent();
        // `seen` is updated before `visit` runs, so an output reached along two paths is visited
        // once and a cycle comes to an end.
        if (!owner || owner == &loop || !seen.insert(output).second || !visit(*output)) {
            continue;
        }
        for (int i = 0; i < owner->InputCount(); ++i) {
            InParameter* input = owner->Input(i);
            InParameter* read =
                !input || input->Connection() ? input : BaseSourceGenerator::SharedGraphInput(input, true);
            if (read && read->Connection()) {
                pending.push_back(read->Connection());
            }
        }
    }
}

using OutputSet = std::unordered_set<const OutParameter*>;

/// What a loop's body reads that was written before the loop: it stays valid after the loop.
OutputSet WrittenBefore(const std::vector<OutParameter*>& body, const AFragment& loop, int stamp) {
    OutputSet written;
    VisitUpstream(body, loop, [&](const OutParameter& output) {
        // The tag shows that the walk has written this value already, so the search need not go
        // above it.
        if (output.TraversalTag() != stamp) {
            return true;
        }
        written.insert(&output);
        return false;
    });
    return written;
}

/// The locals made in a loop's body are gone after its closing brace, so what the body wrote, but for the
/// running values declared before the loop, is written again where a reader after the loop needs it.
void ForgetBodyValues(const std::vector<OutParameter*>& body, const AFragment& loop, const OutputSet& before,
                      int stamp) {
    const OutputSet running(body.begin(), body.end());
    VisitUpstream(body, loop, [&](OutParameter& output) {
        if (output.TraversalTag() != stamp || before.contains(&output)) {
            return false;
        }
        if (!running.contains(&output)) {
            // Any tag but the stamp makes the next reader compile the output again: a stamp of 7
            // leaves 6.
            output.TraversalTag(stamp - 1);
        }
        return true;
    });
}

/// Declares a running value of a loop before its header, zeroed.
void DeclareRunningValue(const ASourceGenerator& generator, bool glsl, OutParameter* source,
                         SShaderDesc& desc) {
    // Added before the body is compiled, so EvaluateFragment later finds the local and only
    // assigns it.
    desc.addLocal(source);
    StringBuilderA type;
    generator.EmitType(source, type, desc.errors);
    desc.bodySource += type.View();
    generator.EmitLocalReference(source->Type(), desc.type, source, false, desc.bodySource, desc.errors);
    if (!glsl) {
        desc.bodySource += "=0;\r\n";
        return;
    }
    // GLSL turns no scalar into a vector: the zero is made of the value's own type.
    std::string_view name = type.View();
    // For "highp vec3 " the trailing space goes first, then everything up to the last space, which
    // leaves "vec3" and writes "=vec3(0);".
    name.remove_suffix(name.size() - name.find_last_not_of(' ') - 1);
    name.remove_prefix(name.find_last_of(' ') + 1);
    desc.bodySource.Add("=", name, "(0);\r\n");
}

} // namespace

// Writes a counted loop. Start value and counter are compiled ahead of it, the running values are
// declared, and the statements that compute them form the body. The counter runs down: from 3 the
// body is run with 3, 2 and 1, and from 0 not at all, which leaves the running values at zero.
WalkStep AShaderStage::TraverseFragFor(ShadeFragment* fragment, int stamp, SShaderDesc& desc) {
    if (!IsKind(fragment, EFragmentType::UnnamedShader)) {
        co_return false;
    }
    const ASourceGenerator& generator = Generator();
    for (int k = 0; k < 2; ++k) {
        InParameter* input = fragment->Input(k);
        if (OutParameter* source = input ? input->Connection() : nullptr) {
            // Marked before the step, because CompileStep passes the mark on to a selector's
            // choice.
            source->IsAccumulator(true);
            if (!co_await CompileStep(source, input, stamp, desc)) {
                co_return false;
            }
        }
    }
    // Without a counter there is no loop to write, and its body would close a block never opened.
    OutParameter* counter = fragment->Input(1) ? fragment->Input(1)->Connection() : nullptr;
    if (!counter) {
        desc.errors.Add("the counted loop ", ToUtf8(ViewOf(fragment->Name())), " has no counter\r\n");
        co_return false;
    }
    const std::vector<OutParameter*> body = RunningValues(*fragment);
    for (OutParameter* source : body) {
        DeclareRunningValue(generator, IsGLSL(), source, desc);
    }
    // Must be taken before the body is compiled; afterwards the tag no longer tells the body's
    // values from earlier ones.
    const OutputSet before = WrittenBefore(body, *fragment, stamp);
    // Copied after the running values were added, so that they outlive the body when the list is
    // put back.
    const LocalList saved = desc.locals;
    desc.bodySource += "for (; ";
    generator.EmitLocalReference(counter->Type(), desc.type, counter, false, desc.bodySource, desc.errors);
    desc.bodySource += ">0; ";
    generator.EmitLocalReference(counter->Type(), desc.type, counter, false, desc.bodySource, desc.errors);
    desc.bodySource += "--){\r\n";
    {
        // Confined to this block, so it ends before the closing brace is written.
        const CompilerShared::LoopBody open(*fragment, desc);
        for (int k = 2; k < fragment->InputCount(); ++k) {
            InParameter* input = fragment->Input(k);
            if (OutParameter* source = input ? input->Connection() : nullptr) {
                source->IsAccumulator(true);
                if (!co_await CompileStep(source, input, stamp, desc)) {
                    co_return false;
                }
            }
        }
    }
    generator.EmitLineBreaks(desc.bodySource, 1);
    desc.bodySource += "}\r\n";
    desc.locals = saved;
    ForgetBodyValues(body, *fragment, before, stamp);
    // Tagged so that a second reader of the loop does not write it again.
    for (int i = 0; i < fragment->OutputCount(); ++i) {
        fragment->Output(i)->TraversalTag(stamp);
    }
    co_return true;
}

} // namespace Vyr::Devices
