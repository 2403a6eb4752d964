// The steps of the graph walk that the stage compiler and the single-pass compiler take alike.

#include "fragments/compiler/CompilerShared.h"
#include "fragments/compiler/GeneratorSupport.h"
#include "vyr/fragments/Implementation.h"
#include "vyr/fragments/compiler/SourceGenerator.h"
#include "vyr/objects/ObjModel.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace Vyr::Devices::CompilerShared {

using namespace Generator;

namespace {

// Giving an output the current stamp makes Reach report it as done, so the walk writes no further
// statement for it.
void MarkOutputs(AFragment& fragment, int stamp) {
    for (int i = 0; i < fragment.OutputCount(); ++i) {
        fragment.Output(i)->TraversalTag(stamp);
    }
}

/// The outputs that a walk is inside of. A walk runs on one thread, for one description.
struct OpenWalk {
    // Counts the open WalkEntry objects. It can exceed the size of the set below, because LoopBody
    // takes outputs out of the set without closing their entries.
    int depth = 0;
    // The outputs on the path from the root to the current one. Meeting one of them again means a
    // cycle.
    std::unordered_set<const OutParameter*> entered;
};

// Records are keyed by the address of the description, so each must be erased when its last entry
// closes. Otherwise a later description at the same address would inherit old outputs. Being per
// thread, the map needs no lock.
std::unordered_map<const SShaderDesc*, OpenWalk>& OpenWalks() {
    thread_local std::unordered_map<const SShaderDesc*, OpenWalk> walks;
    return walks;
}

// Names an output for error texts as "Fragment.Output". An output with no parent gives an empty
// first part, as in ".Color".
std::string Place(const OutParameter& output) {
    const AFragment* owner = output.Parent();
    return ToUtf8(ViewOf(owner ? owner->Name() : nullptr)) + '.' + ToUtf8(ViewOf(output.Name()));
}

} // namespace

// Opens an output for the length of a scope. A refusal, for depth or for a cycle, adds an error
// and leaves mEntered false. The depth test comes first, so an output refused for depth is never
// put into the set.
WalkEntry::WalkEntry(const OutParameter& output, SShaderDesc& desc) : mOutput(output), mDesc(desc) {
    OpenWalk& walk = OpenWalks()[&desc];
    if (walk.depth >= kMaxWalkDepth) {
        desc.errors.Add("the fragment graph is too deep to compile: a chain of more than ",
                        std::to_string(kMaxWalkDepth), " fragments reaches ", Place(output), "\r\n");
    } else if (!walk.entered.insert(&output).second) {
        desc.errors.Add("the fragment graph's connections form a cycle through ", Place(output), "\r\n");
    } else {
        ++walk.depth;
        mEntered = true;
    }
    // The lookup above creates a record when none exists. A refused entry's destructor does
    // nothing, so an unused record has to be removed here.
    if (!mEntered && walk.depth == 0) {
        OpenWalks().erase(&desc);
    }
}

WalkEntry::~WalkEntry() {
    // A refused entry must leave the set alone: in a cycle the same output is still held by an
    // outer entry, and erasing it here would blind the check for the rest of that path.
    if (!mEntered) {
        return;
    }
    const auto walk = OpenWalks().find(&mDesc);
    walk->second.entered.erase(&mOutput);
    if (--walk->second.depth == 0) {
        OpenWalks().erase(walk);
    }
}

// Asks about an output without opening it, and adds the error itself when the output is already on
// the path.
bool WalkEntry::ClosesCycle(const OutParameter& output, SShaderDesc& desc) {
    const auto walk = OpenWalks().find(&desc);
    if (walk == OpenWalks().end() || !walk->second.entered.contains(&output)) {
        return false;
    }
    desc.errors.Add("the fragment graph's connections form a cycle through ", Place(output), "\r\n");
    return true;
}

// The answer has three values: false means a cycle and stops the walk, true means that nothing is
// left to write, and no value means that the caller must now write the output's statement.
std::optional<bool> Reach(OutParameter& output, int stamp, bool checkCycle, SShaderDesc& desc) {
    // This has to come before the stamp test. An output on the open path already carries the
    // stamp, so a cycle would otherwise pass for finished work.
    if (checkCycle && WalkEntry::ClosesCycle(output, desc)) {
        return false;
    }
    if (output.TraversalTag() == stamp) {
        return true;
    }
    // Stamped before its statement exists, so that of two consumers the first gets no value and
    // writes it, and the second gets true.
    output.TraversalTag(stamp);
    if (IsRequirementOnly(&output)) {
        return true;
    }
    return std::nullopt;
}

// Takes the loop's own outputs off the open path while its body is walked, so the body may reach
// them again without a cycle being reported. Only outputs really removed are remembered, so the
// destructor puts back exactly those.
LoopBody::LoopBody(const AFragment& loop, SShaderDesc& desc) : mDesc(desc) {
    const auto walk = OpenWalks().find(&desc);
    if (walk == OpenWalks().end()) {
        return;
    }
    for (int i = 0; i < loop.OutputCount(); ++i) {
        if (const OutParameter* output = loop.Output(i); output && walk->second.entered.erase(output) > 0) {
            mLeft.push_back(output);
        }
    }
}

LoopBody::~LoopBody() {
    // The loop's own entry is still open: it outlives the body.
    const auto walk = OpenWalks().find(&mDesc);
    if (walk == OpenWalks().end()) {
        return;
    }
    // Inserting into a set is harmless for an output that is already there.
    walk->second.entered.insert(mLeft.begin(), mLeft.end());
}

// A type not listed here falls to the default and counts as writing no statement, so a new
// fragment type has to be added if it does.
bool WritesStatement(EFragmentType type) {
    switch (type) {
        case EFragmentType::Lighting:
        case EFragmentType::Surface:
        case EFragmentType::Structure:
        case EFragmentType::Plumbing:
        case EFragmentType::Interpolant:
        case EFragmentType::GeometryShader:
        case EFragmentType::HullShader:
        case EFragmentType::DomainShader:
        case EFragmentType::GeomInterpolant:
        case EFragmentType::Unnamed:
        case EFragmentType::Choice: return true;
        default: return false;
    }
}

// A miss is not entered in desc.errors. It leaves a comment line in the generated body and returns
// null, so the caller has to decide whether the walk can go on.
SourceImplementation* FindSource(const ASourceGenerator& generator, ShadeFragment& fragment,
                                 SShaderDesc& desc, bool warnMissing) {
    ABaseImplementation* found =
        fragment.Implementation(generator.RendererName(), generator.Language(), generator.LanguageVersion(),
                                fragment.ActiveVersion());
    if (!found) {
        if (warnMissing) {
            ObjModel::Warning(L"Fragment not found: ", ViewOf(fragment.Name()).data());
        }
        desc.bodySource += "// Fragment not found: ";
        AppendName(desc.bodySource, fragment.Name());
        desc.bodySource += "\r\n";
        return nullptr;
    }
    return AsSource(found);
}

// An unnamed fragment chooses among its sources by the integer in its first input: a value of 2
// gives index 2. Other fragments use index 0.
int SourceIndex(ShadeFragment& fragment) {
    if (fragment.FragmentType() == EFragmentType::Unnamed && fragment.Input(0)) {
        return fragment.Input(0)->AsInt();
    }
    return 0;
}

// False means that nothing was written and the caller has to emit the ordinary reference.
bool AppendGLSLBuiltInInput(const ASourceGenerator& generator, const OutParameter* output, bool fragCoord,
                            StringBuilderA& out) {
    UString* semantic = output->Semantic();
    if (generator.IsSystemValueInput(output)) {
        if (semantic == VYR_NAME(L"SV_FACE")) {
            // With a bool as third argument, mix selects: a front face gives 1.0 and a back face
            // -1.0, a signed float in place of GLSL's bool.
            out += "mix( -1.0f, 1.0f, gl_FrontFacing )";
            return true;
        }
        if (semantic == VYR_NAME(L"SV_IsFrontFace")) {
            out += "gl_FrontFacing";
            return true;
        }
    } else if (fragCoord && semantic == VYR_NAME(L"SV_Position")) {
        // Reached only for a position that the generator does not class as a system value input,
        // and only if the caller asks for it.
        out += "gl_FragCoord";
        return true;
    }
    return false;
}

// Claims the local for the whole record in output 0, whichever output was asked for. Null means
// that output 0 is no record or that a claim failed, so the caller has no new record local to
// declare.
OutParameter* ClaimRecordLocal(ShadeFragment& fragment, OutParameter* output, SShaderDesc& desc) {
    OutParameter* record = fragment.Output(0);
    if (!record || record->Type() != EType::Struct || !desc.addLocal(output)) {
        return nullptr;
    }
    if (output == record) {
        return record;
    }
    // The claim on this output was only a test of whether it is still free. It is given back,
    // because the record's local stands for it.
    desc.freeLocal(output);
    return desc.addLocal(record) ? record : nullptr;
}

// A struct name that the source does not declare gives a negative index, and the first declaration
// is used instead.
UStringA* RecordDeclarationName(const SourceImplementation& source, const OutParameter& output) {
    const int index = source.IndexOfDeclaration(output.StructName());
    return source.DeclarationName(index < 0 ? 0 : index);
}

// Writes a declaration with no initial value, so a later statement has to fill the local before it
// is read.
void DeclareLocal(const ASourceGenerator& generator, std::string_view type, OutParameter* output,
                  SShaderDesc& desc) {
    desc.bodySource += type;
    generator.EmitSpaces(desc.bodySource, 1);
    generator.EmitLocalReference(output->Type(), desc.type, output, false, desc.bodySource, desc.errors);
    generator.EmitStatementEnd(desc.bodySource);
}

void CollectDeclarations(const SourceImplementation& source, SShaderDesc& desc) {
    for (int i = 0; i < source.DeclarationCount(); ++i) {
        UStringA* declaration = source.DeclarationBody(i);
        // A declaration shared by several fragments goes in once, since defining the same struct
        // twice would not compile. First use sets the order.
        if (declaration && !desc.declarations.Contains(declaration)) {
            desc.declarations.Add(declaration);
        }
    }
}

void AssignMember(const ASourceGenerator& generator, InParameter* member, OutParameter* source,
                  bool sourceIsMember, std::string_view blockPrefix, SShaderDesc& desc) {
    generator.EmitIndent(desc.bodySource, 1);
    // Position is the one semantic written without the block prefix.
    if (member->Semantic() != VYR_NAME(L"SV_Position")) {
        desc.bodySource += blockPrefix;
    }
    generator.EmitLocalReference(member->Type(), desc.type, member, true, desc.bodySource, desc.errors);
    desc.bodySource += " = ";
    // The source is referred to with the member's type, not its own, so both sides of the
    // assignment agree.
    generator.EmitLocalReference(member->Type(), desc.type, source, sourceIsMember, desc.bodySource,
                                 desc.errors);
    generator.EmitStatementEnd(desc.bodySource);
}

// Copies only members fed directly by another structure. Members fed by other kinds of fragment
// are passed over here.
void CopyStructureMembers(const ASourceGenerator& generator, AFragment& structure,
                          std::string_view blockPrefix, SShaderDesc& desc) {
    for (int i = 0; i < structure.InputCount(); ++i) {
        InParameter* member = structure.Input(i);
        OutParameter* source = member ? member->Connection() : nullptr;
        if (source && !IsRequirementOnly(member) && IsStructure(source->Parent())) {
            AssignMember(generator, member, source, true, blockPrefix, desc);
        }
    }
}

// Decides how a statement yielding a record stores it: declare the consumer's whole record, assign
// to it, or write member by member. It also stamps the outputs of the selector and structure it
// folds into that statement, so the walk does not write them again.
EStatementMode StructureTargetMode(AFragment* consumer, OutParameter* output, bool freshLocal,
                                   EStatementMode mode, int stamp, SShaderDesc& desc) {
    // A selector is looked through: the first consumer of its output takes its place. If that is
    // no structure, the mode stays WriteMember.
    if (IsKind(consumer, EFragmentType::Selector)) {
        MarkOutputs(*consumer, stamp);
        OutParameter* passed = consumer->Output(0);
        InParameter* after = passed ? passed->Connection(0) : nullptr;
        consumer = after ? after->Parent() : nullptr;
        if (consumer && consumer->Output(0)) {
            // Claiming the local here makes the claim further down fail, so a structure behind a
            // selector is assigned to and not declared.
            desc.addLocal(consumer->Output(0));
        }
        mode = EStatementMode::WriteMember;
    }
    if (!IsStructure(consumer)) {
        return mode;
    }
    MarkOutputs(*consumer, stamp);
    OutParameter* whole = consumer->Output(0);
    if (whole && whole->Type() != EType::Struct) {
        // A structure that only reads the record out, member by member, and hands no record on: the record
        // is its local, declared by this statement.
        return freshLocal ? EStatementMode::DeclareStructure : EStatementMode::AssignStructure;
    }
    mode = desc.addLocal(whole) ? EStatementMode::DeclareStructure : EStatementMode::AssignStructure;
    // Records of different structs cannot be assigned whole, so differing names override the mode
    // just chosen. The claim on the local stays.
    if (whole && whole->StructName() != output->StructName()) {
        mode = EStatementMode::WriteMember;
    }
    return mode;
}

// The reference is built in a separate buffer first, so a failure leaves neither a stray separator
// nor half an argument in the body. The whole buffer is then appended, so it must be empty on
// entry.
bool AppendArgument(const ASourceGenerator& generator, InParameter* input, StringBuilderA& argument,
                    bool& first, SShaderDesc& desc) {
    if (!generator.EmitInputReference(desc, input, argument, desc.errors)) {
        return false;
    }
    // Exchange returns the old value and stores false: the first argument gets no separator, and
    // each later one gets it in front.
    if (!std::exchange(first, false)) {
        generator.EmitSeparator(desc.bodySource);
    }
    desc.bodySource += argument.View();
    return true;
}

// Continues the list begun by AppendArgument through the same flag, so with no inputs the first
// output has no separator before it.
void AppendOutputArguments(const ASourceGenerator& generator, AFragment& fragment, OutParameter* structLocal,
                           bool& first, SShaderDesc& desc) {
    for (int i = 0; i < fragment.OutputCount(); ++i) {
        OutParameter* other = fragment.Output(i);
        if (!other || IsRequirementOnly(other) || other->Type() == EType::Undefined) {
            continue;
        }
        if (!std::exchange(first, false)) {
            generator.EmitSeparator(desc.bodySource);
        }
        // The caller's record local stands in for each struct output, instead of a local per
        // output.
        if (structLocal && other->Type() == EType::Struct) {
            generator.EmitLocalReference(structLocal->Type(), desc.type, structLocal, false, desc.bodySource,
                                         desc.errors);
        } else {
            generator.EmitOutputArgument(desc, other, desc.bodySource, desc.errors);
        }
    }
}

// The column depends on type alone, from 0 to 5. An unsupported type is reported and shares column
// 0 with Float.
int NamedChannelColumn(EParameterType type) {
    switch (type) {
        case EType::Float: return 0;
        case EType::Float2: return 1;
        case EType::Float3: return 2;
        case EType::Float4: return 3;
        case EType::Int: return 4;
        case EType::Int2: return 5;
        default: ObjModel::Error(L"unsupported data type for named channels"); return 0;
    }
}

// Puts a channel fragment in front of an unconnected need: its output becomes a varying input of
// the stage under the input's name, while its own input keeps the original semantic and space. The
// channel must have an output 0 and an input 0.
OutParameter* ConnectNamedChannel(AFragment& channel, InParameter* input, SShaderDesc& desc,
                                  FragmentGraph* graph) {
    OutParameter* value = channel.Output(0);
    value->Name(input->Name());
    value->Semantic(VYR_NAME(L"TEXTURE"));
    value->IsVaryingInput(true);
    InParameter* read = channel.Input(0);
    read->Name(input->Name());
    read->Semantic(input->Semantic());
    read->IsModelSpace(input->IsModelSpace());
    desc.inputs.Add(value);
    // The test keeps a channel that serves several inputs from being added twice.
    if (graph && !graph->Contains(&channel)) {
        graph->AddFragment(&channel);
    }
    FragmentGraph::Connect(value, input);
    return value;
}

// Searches from the accumulator's own graph outwards, so the nearest switch hides one of the same
// name further out. Null means that no enclosing graph has it.
AFragment* FindAccumulatorSwitch(const AFragment& accumulator, const KString& name) {
    AFragment* selector = nullptr;
    for (FragmentGraph* graph = accumulator.Parent(); graph && !selector; graph = graph->Parent()) {
        selector = graph->Fragment(Intern(name.View()));
    }
    return selector;
}

// Writes the accumulator's sources once for each connected light. As a coroutine it may be
// suspended in compile, so whatever the reference parameters name must live until it finishes.
WalkStep AccumulateLights(const ASourceGenerator& generator, AFragment& selector, AFragment& accumulator,
                          InParameter* selection, int stamp, SShaderDesc& desc,
                          const CompileSource& compile) {
    // A member of a structure has no statement of its own that could add up: its sum is kept in a local of
    // its own, which goes back into the member once every light is written.
    std::vector<OutParameter*> members;
    for (int k = 1; k < selector.InputCount(); ++k) {
        InParameter* option = selector.Input(k);
        if (!option || !option->Connection()) {
            continue;
        }
        // Clears the marks of the previous light. Without this, Reach would call the sources done
        // and only the first light would be written.
        InvalidateIteration(&selector, &accumulator, stamp);
        if (selection) {
            // Options begin at input 1 while the selection counts from 0, so input 3 sets 2.
            // Skipped options keep their numbers.
            selection->AsInt(k - 1);
            selection->IsSet(true);
            selection->IsDirty(true);
        }
        for (int i = 0; i < accumulator.InputCount(); ++i) {
            InParameter* input = accumulator.Input(i);
            OutParameter* source = input ? input->Connection() : nullptr;
            if (!source) {
                continue;
            }
            // Set before compiling, because the statement written there must add to the sum and
            // not replace it.
            source->IsAccumulator(true);
            if (!co_await compile(source, input)) {
                co_return false;
            }
            if (IsStructureMember(source)) {
                // True for the first light that reaches this member and false afterwards, so with
                // two lights the sum is started once and then added to.
                const bool first = std::find(members.begin(), members.end(), source) == members.end();
                if (first) {
                    members.push_back(source);
                }
                AccumulateMember(generator, source, first, desc);
            }
        }
        generator.EmitLineBreaks(desc.bodySource, 1);
    }
    // Must wait until the last light is written, as the members receive only the finished sums. A
    // failed compile returns earlier and stores nothing.
    StoreMemberSums(generator, members, desc);
    MarkOutputs(accumulator, stamp);
    co_return true;
}

} // namespace Vyr::Devices::CompilerShared
