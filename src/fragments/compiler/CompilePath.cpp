// The frame of a compile also holds the fragments of the scheme's shadowers, and so reaches up to the lights.

#include "fragments/compiler/CompilePath.h"

#include "foundation/NewOrNull.h"
#include "fragments/Connections.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/MaterialInstance.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/lights/Shadower.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/VirtualDevice.h"

#include <unordered_map>
#include <unordered_set>

namespace Vyr::Devices {

// Names

FragmentNameProcessor::FragmentNameProcessor(AFragment* root)
    : mRoot(root), mTraversalID(FragmentGraph::NextTraversalID()) {
    // Runs at construction, so the names are those that the inputs have at that moment. The fresh
    // traversal number keeps the tags of earlier walks from counting as visits.
    CollectOriginalNames(mOriginalNames, mRoot, mTraversalID);
}

// Walks depth-first from a fragment to the producers of its inputs, with a stack of its own
// instead of recursion. Only inputs that may not be shared are recorded.
void FragmentNameProcessor::CollectOriginalNames(NameList& names, AFragment* fragment, int id) {
    struct Visit {
        AFragment* fragment;
        int nextInput; ///< Counts down; the inputs are visited from the last to the first.
    };
    // Tags every output of the fragment, so a second input fed by a different output of it does
    // not enter it again. A fragment without inputs starts at -1 and is left at once.
    const auto enter = [id](std::vector<Visit>& path, AFragment* entered) {
        for (int i = entered->OutputCount() - 1; i >= 0; --i) {
            if (OutParameter* output = entered->Output(i)) {
                output->TraversalTag(id);
            }
        }
        path.push_back({entered, entered->InputCount() - 1});
    };
    if (!fragment) {
        return;
    }
    std::vector<Visit> path;
    enter(path, fragment);
    while (!path.empty()) {
        Visit& visit = path.back();
        if (visit.nextInput < 0) {
            path.pop_back();
            continue;
        }
        // The counter moves on before the walk goes deeper. The call to enter can grow path and so
        // invalidate visit, which is therefore not used after it.
        InParameter* input = visit.fragment->Input(visit.nextInput--);
        if (!input) {
            continue;
        }
        if (input->IsNotSharableParam()) {
            names.Add({input, input->Name()});
        }
        OutParameter* source = input->Connection();
        if (source && source->TraversalTag() != id) {
            // Also marks an output that has no parent, for which enter is not called.
            source->TraversalTag(id);
            if (AFragment* producer = source->Parent()) {
                enter(path, producer);
            }
        }
    }
}

void FragmentNameProcessor::Restore() const {
    // Goes backwards, so that the entries recorded first have the last word: setting an input's
    // name also renames its duplicates.
    for (int i = mOriginalNames.Count() - 1; i >= 0; --i) {
        const OriginalName& original = mOriginalNames[i];
        original.input->IsNotSharableParam(true);
        original.input->Name(original.name);
    }
}

// Shared state

namespace {

// What inputs and outputs have in common. The flags are recorded here, but PutBack leaves them to
// the PutBackValues overloads.
struct ParameterState {
    AFragmentParameter* parameter;
    UString* name;
    UString* subName;
    UString* semantic;
    std::uint32_t flags;
};

/// Inputs that other fragments own are held, since a compile can cut what kept them.
using HeldInputs = std::vector<AutoPtr<InParameter>>;

// The connection is held as well, so the output is still there to reconnect after it was cut off.
// The selection means something only with hasSelection, for an Int input named selectionIndex.
struct InputState : ParameterState {
    AutoPtr<OutParameter> connection;
    HeldInputs duplicates;
    bool evaluatedByOwner;
    bool modelSpace;
    bool hasSelection;
    int selection;
};

struct OutputState : ParameterState {
    HeldInputs connections;
    bool accumulator;
    bool cacheable;
    int consumers;
    int firstConnection;
};

// The inputs and outputs are ranges in the vectors of Records, kept as indices because those
// vectors grow: firstInput 5 and inputCount 3 mean entries 5 to 7. withConnections tells which of
// the two restore passes handles the fragment.
struct FragmentState {
    AFragment* fragment;
    FragmentGraph* parent;
    UString* name;
    bool withConnections;
    std::size_t firstInput;
    std::size_t inputCount;
    std::size_t firstOutput;
    std::size_t outputCount;
};

ParameterState StateOf(AFragmentParameter& parameter) {
    return {&parameter, parameter.Name(), parameter.SubName(), parameter.Semantic(), parameter.Flags()};
}

void PutBack(const ParameterState& state) {
    // The base's setter: an input's own renames its duplicates, which have states of their own.
    state.parameter->AFragmentParameter::Name(state.name);
    state.parameter->SubName(state.subName);
    // Stage classification and the patch renames give semantics of their own.
    state.parameter->Semantic(state.semantic);
}

// A null list and an empty one give the same record, and SameEntries also takes them as equal.
HeldInputs Entries(const InParameterList* list) {
    return list && !list->IsEmpty() ? HeldInputs(list->begin(), list->end()) : HeldInputs();
}

/// Whether a list holds the inputs of a record, in its order.
bool SameEntries(const InParameterList* list, const HeldInputs& entries) {
    const int count = list ? list->Count() : 0;
    if (count != static_cast<int>(entries.size())) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        if ((*list)[i] != entries[static_cast<std::size_t>(i)].Get()) {
            return false;
        }
    }
    return true;
}

InputState StateOf(InParameter& input) {
    const bool hasSelection =
        input.Name() == VYR_NAME(L"selectionIndex") && input.Type() == EParameterType::Int;
    return {StateOf(static_cast<AFragmentParameter&>(input)),
            input.Connection(),
            Entries(input.DuplicateList()),
            input.EvaluatedByOwner(),
            input.IsModelSpace(),
            hasSelection,
            hasSelection && input.Storage() ? input.AsInt() : 0};
}

OutputState StateOf(OutParameter& output) {
    return {StateOf(static_cast<AFragmentParameter&>(output)),
            Entries(&output.Connections()),
            output.IsAccumulator(),
            output.IsCacheable(),
            output.GetRefCount(),
            output.FirstConnectionIndex()};
}

// The downcast holds because an InputState is filled only from an InParameter.
InParameter* InputOf(const InputState& state) {
    return static_cast<InParameter*>(state.parameter);
}

OutParameter* OutputOf(const OutputState& state) {
    return static_cast<OutParameter*>(state.parameter);
}

// Puts back plain values only; connections and duplicates have their own functions, PutBackSource
// and PutBackDuplicates.
void PutBackValues(const InputState& input) {
    InParameter* parameter = InputOf(input);
    PutBack(input);
    // The storage is asked for again, since it may have come or gone after the recording. An input
    // that had none then was recorded with 0.
    if (input.hasSelection && parameter->Storage()) {
        parameter->AsInt(input.selection);
    }
    parameter->Flags(input.flags);
    parameter->EvaluatedByOwner(input.evaluatedByOwner);
    parameter->IsModelSpace(input.modelSpace);
}

void PutBackValues(const OutputState& output) {
    OutParameter* parameter = OutputOf(output);
    PutBack(output);
    parameter->Flags(output.flags);
    parameter->IsAccumulator(output.accumulator);
    parameter->IsCacheable(output.cacheable);
    // RestoreHeld gets here after the reconnecting, so the recorded count and index overwrite
    // whatever that did to them.
    parameter->SetRefCount(output.consumers);
    parameter->FirstConnectionIndex(output.firstConnection);
}

void PutBackValues(const FragmentState& state) {
    if (state.fragment->Parent() != state.parent) {
        state.fragment->Parent(state.parent);
    }
    if (state.fragment->Name() != state.name) {
        state.fragment->Name(state.name);
    }
}

void PutBackSource(const InputState& state) {
    InParameter* input = InputOf(state);
    // An input that still has its source is left alone, and with it its place in the output's
    // list.
    if (input->Connection() == state.connection.Get()) {
        return;
    }
    FragmentGraph::Disconnect(input);
    FragmentGraph::Connect(state.connection, input);
}

/// The output feeds what it fed, in the same order, and after that what else was connected to it since.
void PutBackTargets(const OutputState& state, std::vector<InParameter*>& targets) {
    OutParameter* output = OutputOf(state);
    const InParameterList& current = output->Connections();
    const auto fedByOutput = [&](const InParameter* input) { return input->Connection() == output; };
    if (SameEntries(&current, state.connections) && std::ranges::all_of(current, fedByOutput)) {
        return;
    }
    targets.clear();
    const auto take = [&](InParameter* input) {
        // Drops inputs that now have another source, and repeats. With a, b recorded and b, c, a
        // connected now, the result is a, b, c.
        if (fedByOutput(input) && std::ranges::find(targets, input) == targets.end()) {
            targets.push_back(input);
        }
    };
    for (InParameter* input : state.connections) {
        take(input);
    }
    for (InParameter* input : current) {
        take(input);
    }
    // Holds the inputs while the list is rebuilt.
    const InParameterList held = current;
    output->ClearConnections();
    for (InParameter* input : targets) {
        output->AddConnection(input);
    }
}

/// Setting a duplicate list takes over the duplicates of the entry too, so a list is put back before those of
/// its entries, and every list starts empty.
void PutBackAllDuplicates(const std::vector<const InputState*>& inputs) {
    // Counts in how many recorded lists an input appears; it is ready when all of those are
    // rebuilt. If a lists b and b lists c, only a starts ready, then b follows, then c, so b's own
    // list is filled after a has taken b in.
    std::unordered_map<const InParameter*, int> listedBy;
    for (const InputState* state : inputs) {
        InputOf(*state)->DuplicateList(nullptr);
        for (const InParameter* entry : state->duplicates) {
            ++listedBy[entry];
        }
    }
    std::vector<const InputState*> ready;
    std::unordered_map<const InParameter*, const InputState*> byInput;
    for (const InputState* state : inputs) {
        byInput[InputOf(*state)] = state;
        if (!listedBy.contains(InputOf(*state))) {
            ready.push_back(state);
        }
    }
    std::unordered_set<const InputState*> done;
    const auto putBack = [&](const InputState* state) {
        // The closing loop visits each state again, so a list already put back must be skipped
        // here, or its entries would be set twice.
        if (!done.insert(state).second) {
            return;
        }
        InParameter* input = InputOf(*state);
        for (InParameter* entry : state->duplicates) {
            input->DuplicateList(entry);
            const auto listed = byInput.find(entry);
            // The count goes down only for entries recorded in this pass; the others have no list
            // to put back here.
            if (listed != byInput.end() && --listedBy[entry] == 0) {
                ready.push_back(listed->second);
            }
        }
    };
    while (!ready.empty()) {
        const InputState* state = ready.back();
        ready.pop_back();
        putBack(state);
    }
    // Lists that list each other have no right order; they are put back all the same.
    for (const InputState* state : inputs) {
        putBack(state);
    }
}

/// Most compiles leave the lists alone, or only add to lists whose entries have none of their own; those are
/// put back one by one, and anything else in the order above.
void PutBackDuplicates(const std::vector<InputState>& inputs, bool withConnections,
                       const std::vector<FragmentState>& fragments) {
    bool simple = true;
    std::vector<const InputState*> changed;
    for (const FragmentState& fragment : fragments) {
        if (fragment.withConnections != withConnections) {
            continue;
        }
        for (std::size_t i = fragment.firstInput; i < fragment.firstInput + fragment.inputCount; ++i) {
            const InputState& state = inputs[i];
            if (SameEntries(InputOf(state)->DuplicateList(), state.duplicates)) {
                continue;
            }
            changed.push_back(&state);
        }
    }
    // An entry with a list of its own, now or once put back, would lose it to the list that takes it in.
    for (const InputState* state : changed) {
        for (const InParameter* entry : state->duplicates) {
            const InParameterList* own = entry->DuplicateList();
            const auto putBackWithList = [entry](const InputState* other) {
                return InputOf(*other) == entry && !other->duplicates.empty();
            };
            simple &= (!own || own->IsEmpty()) && std::ranges::none_of(changed, putBackWithList);
        }
    }
    if (changed.empty()) {
        return;
    }
    if (!simple) {
        // All inputs of the pass are taken, not just the changed ones, because an unchanged list
        // can also be emptied when its owner is taken into another.
        std::vector<const InputState*> all;
        for (const FragmentState& fragment : fragments) {
            for (std::size_t i = 0; fragment.withConnections == withConnections && i < fragment.inputCount;
                 ++i) {
                all.push_back(&inputs[fragment.firstInput + i]);
            }
        }
        PutBackAllDuplicates(all);
        return;
    }
    // Cleared first, since setting an entry adds to the list; the entries then go in as recorded.
    for (const InputState* state : changed) {
        InParameter* input = InputOf(*state);
        input->DuplicateList(nullptr);
        for (InParameter* entry : state->duplicates) {
            input->DuplicateList(entry);
        }
    }
}

} // namespace

// A log that only grows. The set of recorded fragments spans all Record calls, so the first state
// of a fragment stands, and held keeps those fragments alive whose connections are to be restored.
struct SharedFragmentState::Records {
    std::vector<FragmentState> fragments;
    std::vector<InputState> inputs;
    std::vector<OutputState> outputs;
    std::unordered_set<const AFragment*> recorded;
    _ArrayList<AFragment*, RefCountedLifetime> held;
};

SharedFragmentState::SharedFragmentState() : mRecords(MakeUnique<Records>()) {
    constexpr std::size_t kTypicalFragments = 64;
    mRecords->fragments.reserve(kTypicalFragments);
    mRecords->inputs.reserve(4 * kTypicalFragments);
    mRecords->outputs.reserve(2 * kTypicalFragments);
    mRecords->recorded.reserve(kTypicalFragments);
}

SharedFragmentState::~SharedFragmentState() = default;

void SharedFragmentState::Record(std::initializer_list<AFragment*> fragments, bool withConnections) {
    // The vector is named explicitly; handing on the list itself would pick this overload again
    // and never end.
    Record(std::vector<AFragment*>(fragments), withConnections);
}

// Records what can be reached from the given fragments: the producers of their inputs, their
// parents and the members of graphs. Consumers of the outputs are not followed. Null entries are
// allowed.
void SharedFragmentState::Record(const std::vector<AFragment*>& fragments, bool withConnections) {
    Records& records = *mRecords;
    std::vector<AFragment*> pending;
    const auto reach = [&](AFragment* fragment) {
        // Marked when queued, not when taken out, so a fragment is queued once even if several
        // paths lead to it.
        if (fragment && records.recorded.insert(fragment).second) {
            pending.push_back(fragment);
        }
    };
    for (AFragment* fragment : fragments) {
        reach(fragment);
    }
    while (!pending.empty()) {
        AFragment* fragment = pending.back();
        pending.pop_back();
        FragmentState state{fragment,
                            fragment->Parent(),
                            fragment->Name(),
                            withConnections,
                            records.inputs.size(),
                            0,
                            records.outputs.size(),
                            0};
        // Since reach only queues, the states of one fragment lie side by side, as its range
        // requires. Null slots are skipped and not counted.
        for (int i = 0; i < fragment->InputCount(); ++i) {
            if (InParameter* input = fragment->Input(i)) {
                records.inputs.push_back(StateOf(*input));
                ++state.inputCount;
                reach(input->Connection() ? input->Connection()->Parent() : nullptr);
            }
        }
        for (int i = 0; i < fragment->OutputCount(); ++i) {
            if (OutParameter* output = fragment->Output(i)) {
                records.outputs.push_back(StateOf(*output));
                ++state.outputCount;
            }
        }
        records.fragments.push_back(state);
        // Fragments recorded without connections are not held, so RestoreUnheld has to run while
        // they still exist.
        if (withConnections) {
            records.held.Add(fragment);
        }
        reach(fragment->Parent());
        if (const auto* graph = InterfaceCast<FragmentGraph>(fragment)) {
            for (AFragment* member : graph->Fragments()) {
                reach(member);
            }
        }
    }
}

void SharedFragmentState::PutBackValuesOf(bool withConnections) {
    const Records& records = *mRecords;
    for (const FragmentState& state : records.fragments) {
        if (state.withConnections != withConnections) {
            continue;
        }
        PutBackValues(state);
        for (std::size_t i = 0; i < state.inputCount; ++i) {
            PutBackValues(records.inputs[state.firstInput + i]);
        }
        for (std::size_t i = 0; i < state.outputCount; ++i) {
            PutBackValues(records.outputs[state.firstOutput + i]);
        }
    }
}

void SharedFragmentState::RestoreUnheld() {
    PutBackValuesOf(false);
    PutBackDuplicates(mRecords->inputs, false, mRecords->fragments);
}

void SharedFragmentState::RestoreHeld() {
    const Records& records = *mRecords;
    // All sources go back before any target list, since PutBackTargets keeps only inputs whose
    // connection is the output and would drop one not yet reconnected.
    for (const FragmentState& state : records.fragments) {
        for (std::size_t i = 0; state.withConnections && i < state.inputCount; ++i) {
            PutBackSource(records.inputs[state.firstInput + i]);
        }
    }
    std::vector<InParameter*> targets;
    for (const FragmentState& state : records.fragments) {
        for (std::size_t i = 0; state.withConnections && i < state.outputCount; ++i) {
            PutBackTargets(records.outputs[state.firstOutput + i], targets);
        }
    }
    PutBackValuesOf(true);
    PutBackDuplicates(records.inputs, true, records.fragments);
}

// The frame of a compile

namespace {

std::vector<AFragment*> FragmentsOf(const MaterialInstance& material) {
    return {material.ShaderFragment(),    material.NormalShader(),        material.NormalShader2(),
            material.VertexShader(),      material.GeometryShader(),      material.GlossShader(),
            material.GlossShader2(),      material.RotationAngleShader(), material.RotationAngleShader2(),
            material.ReflectanceShader(), material.ReflectanceShader2(),  material.RoughnessShader(),
            material.RoughnessShader2(),  material.AnisotropyShader(),    material.AnisotropyShader2(),
            material.PositionInsShader(), material.NormalInsShader(),     material.VectorInsShader()};
}

// A light without a shadower adds nothing. A null shader fragment may go into the list, as Record
// passes over it.
std::vector<AFragment*> FragmentsOf(const GraphicScheme& scheme) {
    std::vector<AFragment*> fragments;
    for (int i = 0; i < scheme.InstanceCount(); ++i) {
        if (const AFragmentInstance* instance = scheme.Instance(i)) {
            fragments.push_back(instance->ShaderFragment());
        }
    }
    for (int i = 0; i < scheme.LightCount(); ++i) {
        if (const AShadower* shadower = scheme.Light(i)->Shadower()) {
            fragments.push_back(shadower->ShaderFragment());
        }
    }
    return fragments;
}

} // namespace

// Wires material and scheme together for as long as this object lives. Their state is recorded
// first, before ConnectFragments can change it. mRecord carries the target's renderer and language
// to the scheme, and the destructor hands it back for the undoing.
WiredCompile::WiredCompile(MaterialInstance& material, GraphicScheme& scheme, const ASourceGenerator& target)
    : mScheme(scheme) {
    mRecord.mRenderer = target.RendererName();
    mRecord.mLanguage = target.Language();
    mRecord.mLanguageVersion = target.LanguageVersion();
    mState.Record(FragmentsOf(material), true);
    mState.Record(FragmentsOf(scheme), true);
    mJoined = scheme.ConnectFragments(&material, mRecord);
    // What the wiring brought in, the scheme's null lights and the fragments it made.
    mState.Record({mJoined}, false);
    // Made after the wiring, because the walk starts at the joined fragment; if that is null, no
    // names are recorded.
    mNames = MakeUnique<FragmentNameProcessor>(mJoined);
}

// Returns null if nothing was joined or the joined fragment has no first output. Otherwise mGraph
// keeps the new graph until the destructor drops it.
OutParameter* WiredCompile::BuildGraph() {
    OutParameter* root = mJoined ? mJoined->Output(0) : nullptr;
    if (!root) {
        return nullptr;
    }
    mGraph = new FragmentGraph;
    mGraph->AddGraph(root, false);
    return mGraph->Output(0);
}

WiredCompile::~WiredCompile() {
    // Names go back first, then the values of the unheld fragments, both while the wiring still
    // stands.
    mNames->Restore();
    // The fragments that the wiring brought in may go with its undoing.
    mState.RestoreUnheld();
    // mGraph is null here if BuildGraph was not called or found no root.
    mScheme.DisconnectFragments(mGraph, mRecord);
    mGraph = nullptr;
    // Comes last, so that the recorded connections and values of the material and scheme win over
    // what the disconnecting left.
    mState.RestoreHeld();
}

bool ClipsPlanes(const AVirtualDevice& device) {
    // Three things must hold: the device has caps, those caps offer clip planes on the device, and
    // the device's own ClipPlanes is not zero.
    const ADeviceCaps* caps = device.Caps();
    return caps && caps->ClipPlanesOnDevice() && device.ClipPlanes();
}

} // namespace Vyr::Devices
