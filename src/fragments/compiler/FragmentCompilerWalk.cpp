// The single-pass compiler's walk of a fragment graph: upstream from one output, depth first in input order,
// one statement per output that the stage needs after the statements of what it reads.

#include "fragments/compiler/CompilerShared.h"
#include "fragments/compiler/GeneratorSupport.h"
#include "fragments/compiler/WalkStep.h"
#include "vyr/effects/parameters/SystemShaderParameters.h"
#include "vyr/fragments/Implementation.h"
#include "vyr/fragments/compiler/FragmentCompiler.h"
#include "vyr/fragments/compiler/FragmentInputs.h"
#include "vyr/fragments/compiler/SourceGenerator.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"

#include <optional>
#include <string>
#include <string_view>

namespace Vyr::Devices {

using namespace Generator;
using CompilerShared::FindOutParam;

namespace {

/// The block that a stage writes its results into: only GLSL above 2.9 has one.
std::string_view OutputBlockOf(const ASourceGenerator& generator, EShaderType stage) {
    // Without blocks the prefix is empty, and members are written under their bare names.
    const bool blocks =
        generator.Language() == VYR_NAME(L"GLSL") && WritesBlocks(generator.LanguageVersion());
    return blocks ? OutputBlockPrefix(stage) : "";
}

/// The patch and invocation values that the GLSL tessellation stages read from built-in variables.
bool IsGLSLPatchSystemInput(const InParameter* input, EShaderType stage) {
    // WriteArguments leaves these out of the call. The control point and primitive numbers are
    // left out in the hull stage only, so a domain fragment that reads SV_PrimitiveID still gets
    // its argument.
    UString* semantic = input->Semantic();
    if (semantic == VYR_NAME(L"SV_PATCH") || semantic == VYR_NAME(L"SV_DomainLocation") ||
        input->Name() == VYR_NAME(L"patchConstants")) {
        return true;
    }
    return stage == EShaderType::Hull &&
           (semantic == VYR_NAME(L"SV_OutputControlPointID") || semantic == VYR_NAME(L"SV_PrimitiveID"));
}

} // namespace

// Chooses the fragment's text for this stage and, on the way, gathers the declarations that the
// text needs into the record. Null means that no source was found; adding the text to the
// subroutines is left to the caller.
UStringA* FragmentCompiler::ImplementationSource(ShadeFragment* fragment, SShaderDesc& desc) {
    SourceImplementation* source = CompilerShared::FindSource(*mGenerator, *fragment, desc, false);
    if (!source) {
        return nullptr;
    }
    // The interpolants of the stages that write them take their other text; the stage compiler's stages
    // each choose for themselves.
    const EFragmentType type = fragment->FragmentType();
    const bool alternate = (type == EFragmentType::Interpolant &&
                            (desc.type == EShaderType::Vertex || desc.type == EShaderType::Domain)) ||
                           (type == EFragmentType::GeomInterpolant && desc.type == EShaderType::Geometry);
    const int index = CompilerShared::SourceIndex(*fragment);
    UStringA* text = alternate ? source->AlternateSource(index) : source->Source(index);
    CompilerShared::CollectDeclarations(*source, desc);
    return text;
}

// Records the message and returns false, so that a caller can fail in one statement.
bool FragmentCompiler::Fail(SShaderDesc& desc, const char* message) {
    desc.errors.Add(message, "\r\n");
    return false;
}

void FragmentCompiler::DeclareStructureLocal(OutParameter* out, ShadeFragment* frag, SShaderDesc& desc) {
    // A structure that only reads a record out has no record of its own: the call that writes the record
    // declares it.
    out = CompilerShared::ClaimRecordLocal(*frag, out, desc);
    if (!out) {
        return;
    }
    const ASourceGenerator& generator = *mGenerator;
    generator.EmitIndent(desc.bodySource, 1);
    SourceImplementation* source = AsSource(frag->Implementation(
        generator.RendererName(), generator.Language(), generator.LanguageVersion(), frag->ActiveVersion()));
    // A missing implementation does not fail the walk here: the fragment's name goes into the
    // shader text as a comment, where it can be found.
    if (!source) {
        desc.bodySource += "// Fragment not found: ";
        AppendName(desc.bodySource, frag->Name());
        desc.bodySource += "\r\n";
        return;
    }
    // The stage structures that GLSL writes as blocks are declared with them; this compiler knows them by
    // the record's name, the stage compiler by its declaration's.
    const std::wstring_view name = ViewOf(out->Name());
    if (generator.Language() == VYR_NAME(L"GLSL") &&
        (name == L"vertOutS" || name == L"domainOutS" || name == L"hullOutS")) {
        return;
    }
    CompilerShared::DeclareLocal(generator, ViewOf(CompilerShared::RecordDeclarationName(*source, *out)), out,
                                 desc);
}

// The plain entry to the walk: runs the step for `out`, together with the steps it awaits, to its
// end and returns the result.
bool FragmentCompiler::compileFragments(OutParameter* out, int iteration, SShaderDesc& desc) {
    return CompileStep(out, iteration, desc).Run();
}

// Compiles one output: its inputs first, then its own statement, so that every value is written
// before it is read. Outputs already reached under this stamp end early. Selectors are replaced by
// their choice, accumulators go their own way, and interpolants end the walk in the stages that
// read them as inputs.
WalkStep FragmentCompiler::CompileStep(OutParameter* out, int iteration, SShaderDesc& desc) {
    ShadeFragment* frag = ShadeOf(out);
    if (!frag) {
        co_return Fail(desc, "an output without a fragment was reached");
    }
    // A stage input that the compiler made reads the stage's value of its own name through its own output:
    // that loop is the compiler's, and ends at the stamp below.
    const bool madeHere = desc.generatedInputs.IndexOf(out) >= 0;
    // A value here is the final result of this step, and an empty one means that the output still
    // has to be compiled.
    if (const std::optional<bool> done = CompilerShared::Reach(*out, iteration, !madeHere, desc)) {
        co_return *done;
    }
    // Lives as long as this step, so it also covers the time in which the inputs are awaited.
    const CompilerShared::WalkEntry entry(*out, desc);
    if (!entry) {
        co_return false;
    }
    // The local must be declared before the inputs are compiled, because their statements may
    // already assign its members.
    if (IsStructure(frag)) {
        DeclareStructureLocal(out, frag, desc);
    }
    // Declared outside the block below, so that the entry for the chosen output lasts until the
    // step ends and not just until the choice is made.
    std::optional<CompilerShared::WalkEntry> choiceEntry;
    // The selector writes no statement. From here on the step works on the chosen output and its
    // fragment, and the inputs that were not chosen are not walked from here.
    if (IsKind(frag, EFragmentType::Selector)) {
        InParameter* chosen = nullptr;
        OutParameter* source = CompilerShared::SelectorChoice(frag, chosen);
        if (!source) {
            desc.errors.Add("the chosen input of the selector ", ToUtf8(ViewOf(frag->Name())),
                            " is missing or unconnected\r\n");
            co_return false;
        }
        // An accumulated value stays accumulated through the selector that passes it on.
        if (out->IsAccumulator()) {
            source->IsAccumulator(true);
        }
        out = source;
        frag = ShadeOf(out);
        if (!frag) {
            co_return Fail(desc, "a selector's choice has no fragment");
        }
        if (!choiceEntry.emplace(*out, desc)) {
            co_return false;
        }
    }
    // Tested after the selector is resolved, so that an accumulator picked by a selector is
    // handled as well.
    if (IsKind(frag, EFragmentType::Accum)) {
        co_return co_await Accumulate(frag, iteration, desc);
    }
    // Here the work is split between stages. The geometry and pixel stages take an interpolant as
    // an input and do not walk above it; listed in desc.inputs, it becomes an output that an
    // earlier stage must compute. In the vertex, hull and domain stages the same fragment has its
    // inputs compiled.
    const bool readsStageInput =
        (desc.type == EShaderType::Geometry || desc.type == EShaderType::Pixel) && IsInterpolant(frag);
    if (readsStageInput) {
        FragmentInputs::ParseInput(desc.type, out, mDevice->ClassName());
        desc.inputs.AddIfUnique(out);
    } else if (!co_await CompileInputs(out, frag, iteration, desc)) {
        co_return false;
    }
    if (!CompilerShared::WritesStatement(frag->FragmentType())) {
        co_return true;
    }
    UStringA* text = ImplementationSource(frag, desc);
    // A fragment used several times is called several times, but its function text must stand in
    // the shader once.
    if (text && !desc.subroutines.Contains(text)) {
        desc.subroutines.Add(text);
    }
    const ASourceGenerator& generator = *mGenerator;
    // A structure has no function to call; its members are copied and the step is done.
    if (IsStructure(frag)) {
        CompilerShared::CopyStructureMembers(generator, *frag, OutputBlockOf(generator, desc.type), desc);
        co_return true;
    }
    // Without text there is nothing to call. An alias output still needs a statement, since that
    // statement only refers to the aliased input.
    if ((!text || ViewOf(text).empty()) && !out->IsAliasParameter()) {
        co_return true;
    }
    co_return WriteCall(out, frag, text, iteration, desc);
}

// Finds the switch that the accumulator names in its "selector" input and lets AccumulateLights
// write the summed result. Each part that is missing ends the walk with its own error.
WalkStep FragmentCompiler::Accumulate(ShadeFragment* frag, int iteration, SShaderDesc& desc) {
    InParameter* selectorName = frag->Input(VYR_NAME(L"selector"));
    const KString* wanted = selectorName ? selectorName->AsString() : nullptr;
    if (!wanted) {
        co_return Fail(desc, "an accumulator has no selector name");
    }
    AFragment* selector = CompilerShared::FindAccumulatorSwitch(*frag, *wanted);
    if (!selector) {
        desc.errors.Add("no graph holds the accumulator's switch ", ToUtf8(wanted->View()), "\r\n");
        co_return false;
    }
    InParameter* selection = selector->Input(VYR_NAME(L"selectionIndex"));
    if (!selection) {
        co_return Fail(desc, "the accumulator's switch has no selectionIndex");
    }
    // The callback compiles each source with the same stamp and record, so values shared between
    // lights are computed once. Its captured references stay valid because this step waits for the
    // result.
    co_return co_await CompilerShared::AccumulateLights(
        *mGenerator, *selector, *frag, selection, iteration, desc,
        [&](OutParameter* source, InParameter*) { return CompileStep(source, iteration, desc); });
}

// Goes through the inputs in order and brings each into a state that the fragment's call can refer
// to: compiled, listed as a stage input, or listed as a constant or global. The first failure ends
// the walk.
WalkStep FragmentCompiler::CompileInputs(OutParameter* out, ShadeFragment* frag, int iteration,
                                         SShaderDesc& desc) {
    const ASourceGenerator& generator = *mGenerator;
    const bool glsl = generator.Language() == VYR_NAME(L"GLSL");
    const bool blocks = glsl && WritesBlocks(generator.LanguageVersion());
    InParameter* aliased =
        out->IsAliasParameter() ? static_cast<AliasParameter*>(out)->TheAliasedParameter() : nullptr;
    for (int i = 0; i < frag->InputCount(); ++i) {
        InParameter* input = frag->Input(i);
        // An alias output depends on one input only; the fragment's others are not compiled for
        // it.
        if (!input || (out->IsAliasParameter() && input != aliased)) {
            continue;
        }
        // Must come before the connection is read, since it may connect the input to a fragment
        // made for it.
        if (mUseMultiDraw) {
            HandleMultiDrawInput(desc, frag, input);
        }
        OutParameter* source = input->Connection();
        // In GLSL the hull stage has no separate constant function to pass a result on. The
        // constants fragment's function is written into this stage and called without arguments,
        // and its non-varying inputs become this stage's globals.
        if (desc.type == EShaderType::Hull && glsl && source &&
            input->Semantic() == VYR_NAME(L"patchConstantParam")) {
            ShadeFragment* constants = ShadeOf(source);
            UStringA* text = constants ? ImplementationSource(constants, desc) : nullptr;
            if (!text) {
                continue;
            }
            // The text in the subroutines also tells that the call has been written, so a second
            // input fed from the same fragment adds no second call.
            if (!desc.subroutines.Contains(text)) {
                desc.subroutines.Add(text);
                SourceImplementation* impl = AsSource(
                    constants->Implementation(generator.RendererName(), generator.Language(),
                                              generator.LanguageVersion(), constants->ActiveVersion()));
                desc.bodySource.Add("\r\n    ", ViewOf(impl ? impl->FunctionName() : nullptr), "();\r\n");
            }
            for (int k = 0; k < constants->InputCount(); ++k) {
                InParameter* own = constants->Input(k);
                if (own && !own->IsVaryingInput() && own->Type() != EType::Undefined) {
                    desc.globals.AddIfUnique(own);
                }
            }
            continue;
        }
        if (source) {
            if (IsRequirementOnly(input)) {
                continue;
            }
            // A stage input carries no value. Its root is only recorded, and that stage is
            // compiled later by its own phase.
            if (input->Semantic() == VYR_NAME(L"GPUStage")) {
                findStageRoots(input);
                continue;
            }
            if (!co_await CompileStep(source, iteration, desc)) {
                co_return false;
            }
            // A member that shares its value with other consumers is assigned from the value's local.
            if (IsStructure(frag) && !IsStructure(source->Parent()) && input->Type() != EType::Struct &&
                source->ConnectionCount() > 1 && (!glsl || blocks)) {
                // With a single reader there is nothing left to assign: WriteCall has then written
                // the result straight into the member.
                CompilerShared::AssignMember(generator, input, source, false,
                                             OutputBlockOf(generator, desc.type), desc);
            }
            continue;
        }
        // Constants that are not varying go into their own list. A constant that is also varying
        // is a patch value and continues as a stage input.
        if (HasFlag(input, AParameter::FlagConstant) && !input->IsVaryingInput()) {
            desc.constants.AddIfUnique(input);
            continue;
        }
        if (!co_await CompileUnconnected(out, frag, input, iteration, desc)) {
            co_return false;
        }
    }
    co_return true;
}

// Settles where an unfed input gets its value: from a graph input that shares its name, from a
// fragment made to compute it, from the stage's own input, or from a global.
WalkStep FragmentCompiler::CompileUnconnected(OutParameter* out, ShadeFragment* frag, InParameter* input,
                                              int iteration, SShaderDesc& desc) {
    const ASourceGenerator& generator = *mGenerator;
    // A fed graph input of that name stands for this one, whatever kind of input it is: the reference will
    // name what feeds it, so that is compiled first. It may lie in any enclosing graph.
    InParameter* shared = BaseSourceGenerator::SharedGraphInput(input, true);
    if (shared != input && shared->Connection() && !IsRequirementOnly(shared)) {
        co_return co_await CompileStep(shared->Connection(), iteration, desc);
    }
    switch (FragmentInputs::ParseInput(desc.type, input, mDevice->ClassName())) {
        case EInputParseCode::EAutoInput: {
            // One fragment per input name and stage. When two fragments read the same automatic
            // input, the second is connected to what the first had made.
            const int known = FindOutParam(desc.generatedInputs, input->Name());
            if (known < 0) {
                // The input's name is also the class name of the fragment that computes it.
                AutoPtr<AFragment> made = ObjModel::Factory().CreateAs<AFragment>(input->Name());
                if (!made || !made->Output(0)) {
                    desc.errors.Add("no fragment computes the stage input ", ToUtf8(ViewOf(input->Name())),
                                    "\r\n");
                    co_return false;
                }
                // An interpolant is listed as a stage input through its output. Of other fragments
                // only a required input is listed, and then the input itself, since nothing is
                // compiled for it.
                if (IsInterpolant(made)) {
                    if (IsRequirementOnly(input)) {
                        FragmentInputs::ParseInput(desc.type, made->Output(0), mDevice->ClassName());
                    }
                    desc.inputs.AddIfUnique(made->Output(0));
                } else if (IsRequirementOnly(input)) {
                    desc.inputs.AddIfUnique(input);
                }
                FragmentGraph::Connect(made->Output(0), input);
                desc.generatedInputs.AddIfUnique(made->Output(0));
                if (FragmentGraph* graph = OutermostOf(frag)) {
                    graph->AddFragment(made);
                }
            } else {
                auto* found = static_cast<OutParameter*>(desc.generatedInputs[known]);
                FragmentGraph::Connect(found, input);
                // The value already has its local from the first use, so the member is assigned
                // from that local at once.
                if (IsStructure(frag)) {
                    generator.EmitAssignmentStart(EStatementMode::WriteMember, desc.type, input,
                                                  desc.bodySource, desc.errors);
                    generator.EmitLocalReference(found->Type(), desc.type, found, false, desc.bodySource,
                                                 desc.errors);
                    generator.EmitCallEnd(out, desc.bodySource);
                }
            }
            // The first reader gets the value compiled here; for later ones the stamp ends the
            // step early.
            if (!IsRequirementOnly(input) && input->Connection()) {
                co_return co_await CompileStep(input->Connection(), iteration, desc);
            }
            co_return true;
        }
        case EInputParseCode::EVaryingInput:
            // The value comes from outside the stage. An ordinary fragment refers to it in its
            // call, but a structure makes no call, so its member is assigned here.
            desc.inputs.AddIfUnique(input);
            if (IsStructure(frag)) {
                generator.EmitAssignmentStart(EStatementMode::WriteMember, desc.type, input, desc.bodySource,
                                              desc.errors);
                // GLSL names the block of the stage that reads. The vertex stage gets no prefix,
                // as its attributes are plain globals.
                if (generator.Language() == VYR_NAME(L"GLSL")) {
                    desc.bodySource += desc.type == EShaderType::Geometry ? " GEO_IN[i]."
                                       : desc.type == EShaderType::Hull   ? " HS_IN[gl_InvocationID]."
                                       : desc.type == EShaderType::Domain ? " DS_IN[0]."
                                                                          : "";
                } else if (UString* point = desc.type == EShaderType::Hull ? ControlPointIndex() : nullptr) {
                    // The hull reads the patch as an array: a value handed on is its own control point's.
                    desc.bodySource += "inputs[";
                    AppendName(desc.bodySource, point);
                    desc.bodySource += "].";
                } else {
                    desc.bodySource += "inputs.";
                }
                AppendName(desc.bodySource, input->Name());
                generator.EmitCallEnd(out, desc.bodySource);
            }
            co_return true;
        case EInputParseCode::EUnknownInput: break;
    }
    if (!input->IsVaryingInput()) {
        // A global is placed only when it is first added, so one that many fragments read takes
        // its place once.
        if (desc.globals.AddIfUnique(input) && !CompilerShared::PlaceGlobal(*input, mDevice->Caps(), desc)) {
            co_return Fail(desc, "too many textures");
        }
        co_return true;
    }
    // A varying input without a semantic has nothing that would choose a channel, so
    // ConnectMadeInput looks after it.
    if (!input->Semantic()) {
        co_return CompilerShared::ConnectMadeInput(*input, desc);
    }
    co_return co_await CompileNamedChannel(frag, input, iteration, desc);
}

// Gives a varying input with a semantic of its own a numbered channel between the stages. The
// vertex, hull and domain stages simply list the input; in the geometry and pixel stages a channel
// fragment is made, whose row counts the channels and whose column follows from the input's type.
WalkStep FragmentCompiler::CompileNamedChannel(ShadeFragment* frag, InParameter* input, int iteration,
                                               SShaderDesc& desc) {
    if (desc.type != EShaderType::Geometry && desc.type != EShaderType::Pixel) {
        desc.inputs.AddIfUnique(input);
        co_return true;
    }
    const int column = CompilerShared::NamedChannelColumn(input->Type());
    const int known = FindOutParam(desc.generatedInputs, input->Name());
    // A name that already has its channel is connected to it and takes no further row.
    if (known >= 0) {
        FragmentGraph::Connect(static_cast<OutParameter*>(desc.generatedInputs[known]), input);
    } else {
        // Rows run from 0 to 15: the sixteenth name takes row 15, and a seventeenth different name
        // fails.
        if (desc.namedChannelCount >= 16) {
            co_return Fail(desc, "more than 16 named channels");
        }
        const int row = desc.namedChannelCount++;
        AutoPtr<AFragment> channel = ObjModel::Factory().CreateAs<AFragment>(NamedUsageFragName(row, column));
        if (!channel || !channel->Output(0) || !channel->Input(0)) {
            desc.errors.Add("no named-channel fragment ", ToUtf8(ViewOf(NamedUsageFragName(row, column))),
                            "\r\n");
            co_return false;
        }
        // The output is recorded with the made inputs, which is where the lookup above finds it
        // for the next input of this name.
        OutParameter* value = CompilerShared::ConnectNamedChannel(*channel, input, desc, OutermostOf(frag));
        desc.generatedInputs.AddIfUnique(value);
    }
    if (!IsRequirementOnly(input) && input->Connection()) {
        co_return co_await CompileStep(input->Connection(), iteration, desc);
    }
    co_return true;
}

// Writes the statement for one output as start, value and end. The start depends on where the
// result goes: a new local, an existing one, or directly a structure's member.
bool FragmentCompiler::WriteCall(OutParameter* out, ShadeFragment* frag, UStringA*, int iteration,
                                 SShaderDesc& desc) {
    const ASourceGenerator& generator = *mGenerator;
    // True when the output had no local yet. The statement then declares one; otherwise it assigns
    // the one that exists.
    const bool freshLocal = desc.addLocal(out);
    EStatementMode mode = freshLocal ? EStatementMode::DeclareLocal : EStatementMode::AssignLocal;
    InParameter* consumer = nullptr;
    if (out->Type() == EType::Struct) {
        // Relies on the order of EStatementMode: the structure form of DeclareLocal and of
        // AssignLocal lies two places after the plain one. Adding a mode between them would break
        // this.
        mode = EStatementMode(int(mode) + 2);
        if (out->ConnectionCount() > 0) {
            mode = CompilerShared::StructureTargetMode(out->Connection(0)->Parent(), out, freshLocal, mode,
                                                       iteration, desc);
        }
    } else if (out->ConnectionCount() > 0) {
        // An output that feeds nothing, such as a stage's root, does not come here and keeps its
        // local.
        bool allStructures = true;
        for (InParameter* fed : out->Connections()) {
            if (!fed || !fed->Parent()) {
                return Fail(desc, "an output feeds an input without a fragment");
            }
            allStructures = allStructures && IsStructure(fed->Parent());
        }
        // A value that only one member reads goes straight into it; one that several members read keeps its
        // local, from which each member is assigned.
        if (allStructures && out->ConnectionCount() == 1) {
            mode = EStatementMode::WriteMember;
            consumer = out->Connection(0);
            // The local claimed at the top is given back, because the result goes into the member
            // and no local is written.
            desc.releaseLocal(out);
        }
    }
    generator.EmitCallStart(desc.type, mode, out, consumer, desc.bodySource, desc.errors);
    // In these stages the interpolant's value has arrived from the stage before, so it is read and
    // not computed by a call.
    if (IsKind(frag, EFragmentType::Interpolant) &&
        (desc.type == EShaderType::Geometry || desc.type == EShaderType::Pixel)) {
        WriteStageInputValue(out, desc);
    } else if (out->IsAliasParameter()) {
        // An alias is written as a reference to the input it stands for, without a function call.
        if (InParameter* aliased = static_cast<AliasParameter*>(out)->TheAliasedParameter()) {
            generator.EmitInputReference(desc, aliased, desc.bodySource, desc.errors);
        }
    } else {
        WriteArguments(out, frag, desc);
    }
    generator.EmitCallEnd(out, desc.bodySource);
    return true;
}

// Writes the call's arguments in input order, leaving out what the function does not take, and
// releases the locals that the arguments have used.
void FragmentCompiler::WriteArguments(OutParameter* out, ShadeFragment* frag, SShaderDesc& desc) {
    const ASourceGenerator& generator = *mGenerator;
    const bool glsl = generator.Language() == VYR_NAME(L"GLSL");
    const bool blocks = glsl && WritesBlocks(generator.LanguageVersion());
    const bool patchStage = desc.type == EShaderType::Hull || desc.type == EShaderType::Domain;
    const bool interpolant = IsKind(frag, EFragmentType::Interpolant);
    // Outside the vertex and domain stages an interpolant's function takes a single argument, so
    // the inputs after the first one written are passed over.
    const bool firstOnly =
        interpolant && desc.type != EShaderType::Vertex && desc.type != EShaderType::Domain;
    bool first = true;
    bool written = false;
    for (int i = 0; i < frag->InputCount(); ++i) {
        InParameter* input = frag->Input(i);
        if (!input || IsRequirementOnly(input) || input->Semantic() == VYR_NAME(L"patchConstantParam") ||
            (glsl && patchStage && IsGLSLPatchSystemInput(input, desc.type))) {
            continue;
        }
        // An input of undefined type is no argument, yet the local that feeds it is still released
        // below.
        if (input->Type() != EType::Undefined && !(firstOnly && written)) {
            StringBuilderA argument;
            // The tessellation stages read an unfed varying value from the earlier stage's block.
            if (blocks && patchStage && !input->Connection() && input->IsVaryingInput() &&
                BaseSourceGenerator::SharedGraphInput(input, true) == input) {
                argument += InputBlockPrefix(desc.type);
            }
            // Only an argument that was really written counts for the single-argument rule; an
            // input that yields none leaves the place to the next.
            if (CompilerShared::AppendArgument(generator, input, argument, first, desc)) {
                written = true;
            }
        }
        if (input->Connection()) {
            desc.releaseLocal(input->Connection());
        }
    }
    // In HLSL the further outputs of such a function are passed as arguments as well. They follow
    // the inputs and continue the same list, which is why `first` is carried over.
    if (out->IsInOutParam() && generator.Language() == VYR_NAME(L"HLSL")) {
        CompilerShared::AppendOutputArguments(generator, *frag, nullptr, first, desc);
    }
}

// Writes the expression by which the geometry or pixel stage reads an interpolated value. In HLSL
// a value `uv` is "inputs[i].uv" in the geometry stage and "inputs.uv" in the pixel stage.
void FragmentCompiler::WriteStageInputValue(OutParameter* out, SShaderDesc& desc) {
    const ASourceGenerator& generator = *mGenerator;
    const bool glsl = generator.Language() == VYR_NAME(L"GLSL");
    StringBuilderA& body = desc.bodySource;
    // A GLSL built-in variable is written completely by this call, so neither prefix nor name may
    // follow.
    if (glsl && CompilerShared::AppendGLSLBuiltInInput(generator, out, true, body)) {
        return;
    }
    // A system input stands under its bare name, outside the input structure, and takes no prefix.
    if (!generator.IsStageSystemInput(out, desc.type)) {
        // Before version 3.0 there are no blocks, so the name carries its owner's number: with
        // number 42, `uv` becomes "io_42_uv", and without an owner "io_0_uv". The number is taken
        // from the stage input of the same name if there is one, so that several outputs of one
        // name refer to the same variable.
        if (glsl && generator.LanguageVersion() < 3.0f) {
            const AParameter* namesake = desc.inputs[out->Name()];
            const AFragment* owner = OwnerOf(namesake ? namesake : out);
            body.Add("io_", owner ? int(owner->FragmentUID()) : 0, "_");
        } else if (glsl) {
            // Each stage reads from its own block: the geometry stage from vertex i of its primitive.
            body += desc.type == EShaderType::Geometry ? "GEO_IN[i]." : "PIX_IN.";
        } else {
            body += desc.type == EShaderType::Geometry ? "inputs[i]." : "inputs.";
        }
    }
    AppendName(body, out->Name());
}

} // namespace Vyr::Devices
