#include "fragments/compiler/CompilePath.h"

#include "fragments/Connections.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/MaterialInstance.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/lights/Shadower.h"

#include <unordered_map>
#include <unordered_set>

namespace Vyr::Devices {

// Names

FragmentNameProcessor::FragmentNameProcessor(AFragment* root)
    : mRoot(root), mTraversalID(FragmentGraph::NextTraversalID()) {
    CollectOriginalNames(mOriginalNames, mRoot, mTraversalID);
}

void FragmentNameProcessor::CollectOriginalNames(NameList& names, AFragment* fragment, int id) {
    struct Visit {
        AFragment* fragment;
        int nextInput; ///< Counts down; the inputs are visited from the last to the first.
    };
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
        InParameter* input = visit.fragment->Input(visit.nextInput--);
        if (!input) {
            continue;
        }
        if (input->IsNotSharableParam()) {
            names.Add({input, input->Name()});
        }
        OutParameter* source = input->Connection();
        if (source && source->TraversalTag() != id) {
            source->TraversalTag(id);
            if (AFragment* producer = source->Parent()) {
                enter(path, producer);
            }
        }
    }
}

void FragmentNameProcessor::Restore() const {
    for (int i = mOriginalNames.Count() - 1; i >= 0; --i) {
        const OriginalName& original = mOriginalNames[i];
        original.input->IsNotSharableParam(true);
        original.input->Name(original.name);
    }
}

// Shared state

namespace {

struct ParameterState {
    AFragmentParameter* parameter;
    UString* name;
    UString* subName;
    std::uint32_t flags;
};

struct InputState : ParameterState {
    OutParameter* connection;
    std::vector<InParameter*> duplicates;
    bool evaluatedByOwner;
    bool modelSpace;
    bool hasSelection;
    int selection;
};

struct OutputState : ParameterState {
    std::vector<InParameter*> connections;
    bool accumulator;
    bool cacheable;
    int consumers;
    int firstConnection;
};

struct FragmentState {
    AFragment* fragment;
    FragmentGraph* parent;
    UString* name;
    bool withConnections;
    std::vector<InputState> inputs;
    std::vector<OutputState> outputs;
};

ParameterState StateOf(AFragmentParameter& parameter) {
    return {&parameter, parameter.Name(), parameter.SubName(), parameter.Flags()};
}

void PutBack(const ParameterState& state) {
    // The base's setter: an input's own renames its duplicates, which have states of their own.
    state.parameter->AFragmentParameter::Name(state.name);
    state.parameter->SubName(state.subName);
}

std::vector<InParameter*> Entries(const InParameterList* list) {
    return list ? std::vector<InParameter*>(list->begin(), list->end()) : std::vector<InParameter*>();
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

FragmentState StateOf(AFragment& fragment, bool withConnections) {
    FragmentState state{&fragment, fragment.Parent(), fragment.Name(), withConnections, {}, {}};
    for (int i = 0; i < fragment.InputCount(); ++i) {
        if (InParameter* input = fragment.Input(i)) {
            state.inputs.push_back(StateOf(*input));
        }
    }
    for (int i = 0; i < fragment.OutputCount(); ++i) {
        if (OutParameter* output = fragment.Output(i)) {
            state.outputs.push_back(StateOf(*output));
        }
    }
    return state;
}

/// Names, flags, values and marks, which need no order.
void PutBackValues(const FragmentState& state) {
    if (state.fragment->Parent() != state.parent) {
        state.fragment->Parent(state.parent);
    }
    if (state.fragment->Name() != state.name) {
        state.fragment->Name(state.name);
    }
    for (const InputState& input : state.inputs) {
        auto* parameter = static_cast<InParameter*>(input.parameter);
        PutBack(input);
        if (input.hasSelection && parameter->Storage()) {
            parameter->AsInt(input.selection);
        }
        parameter->Flags(input.flags);
        parameter->EvaluatedByOwner(input.evaluatedByOwner);
        parameter->IsModelSpace(input.modelSpace);
    }
    for (const OutputState& output : state.outputs) {
        auto* parameter = static_cast<OutParameter*>(output.parameter);
        PutBack(output);
        parameter->Flags(output.flags);
        parameter->IsAccumulator(output.accumulator);
        parameter->IsCacheable(output.cacheable);
        parameter->SetRefCount(output.consumers);
        parameter->FirstConnectionIndex(output.firstConnection);
    }
}

void PutBackSource(const InputState& state) {
    auto* input = static_cast<InParameter*>(state.parameter);
    if (input->Connection() == state.connection) {
        return;
    }
    FragmentGraph::Disconnect(input);
    FragmentGraph::Connect(state.connection, input);
}

/// The output feeds what it fed, in the same order, and after that what else was connected to it since.
void PutBackTargets(const OutputState& state) {
    auto* output = static_cast<OutParameter*>(state.parameter);
    std::vector<InParameter*> targets;
    const auto fedByOutput = [&](InParameter* input) {
        return input->Connection() == output && std::ranges::find(targets, input) == targets.end();
    };
    for (InParameter* input : state.connections) {
        if (fedByOutput(input)) {
            targets.push_back(input);
        }
    }
    for (InParameter* input : output->Connections()) {
        if (fedByOutput(input)) {
            targets.push_back(input);
        }
    }
    if (std::ranges::equal(targets, output->Connections())) {
        return;
    }
    // Holds the inputs while the list is rebuilt.
    const InParameterList current = output->Connections();
    output->ClearConnections();
    for (InParameter* input : targets) {
        output->AddConnection(input);
    }
}

/// Setting a duplicate list takes over the duplicates of the entry too, so a list is put back before those of
/// its entries, and every list starts empty.
void PutBackDuplicates(const std::vector<const InputState*>& inputs) {
    std::unordered_map<const InParameter*, int> listedBy;
    for (const InputState* state : inputs) {
        static_cast<InParameter*>(state->parameter)->DuplicateList(nullptr);
        for (const InParameter* entry : state->duplicates) {
            ++listedBy[entry];
        }
    }
    std::vector<const InputState*> ready;
    std::unordered_map<const InParameter*, const InputState*> byInput;
    for (const InputState* state : inputs) {
        byInput[static_cast<InParameter*>(state->parameter)] = state;
        if (!listedBy.contains(static_cast<InParameter*>(state->parameter))) {
            ready.push_back(state);
        }
    }
    std::unordered_set<const InputState*> done;
    const auto putBack = [&](const InputState* state) {
        if (!done.insert(state).second) {
            return;
        }
        auto* input = static_cast<InParameter*>(state->parameter);
        for (InParameter* entry : state->duplicates) {
            input->DuplicateList(entry);
            const auto listed = byInput.find(entry);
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

} // namespace

struct SharedFragmentState::Records {
    std::vector<FragmentState> fragments;
    std::unordered_set<const AFragment*> recorded;
    _ArrayList<AFragment*, RefCountedLifetime> held;
};

SharedFragmentState::SharedFragmentState() : mRecords(std::make_unique<Records>()) {}
SharedFragmentState::~SharedFragmentState() = default;

void SharedFragmentState::Record(std::initializer_list<AFragment*> fragments, bool withConnections) {
    Record(std::vector<AFragment*>(fragments), withConnections);
}

void SharedFragmentState::Record(const std::vector<AFragment*>& fragments, bool withConnections) {
    Records& records = *mRecords;
    std::vector<AFragment*> pending;
    const auto reach = [&](AFragment* fragment) {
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
        records.fragments.push_back(StateOf(*fragment, withConnections));
        if (withConnections) {
            records.held.Add(fragment);
        }
        reach(fragment->Parent());
        for (int i = 0; i < fragment->InputCount(); ++i) {
            const InParameter* input = fragment->Input(i);
            reach(input && input->Connection() ? input->Connection()->Parent() : nullptr);
        }
        if (const auto* graph = InterfaceCast<FragmentGraph>(fragment)) {
            for (AFragment* member : graph->Fragments()) {
                reach(member);
            }
        }
    }
}

void SharedFragmentState::RestoreUnheld() {
    std::vector<const InputState*> inputs;
    for (const FragmentState& state : mRecords->fragments) {
        if (!state.withConnections) {
            PutBackValues(state);
            for (const InputState& input : state.inputs) {
                inputs.push_back(&input);
            }
        }
    }
    PutBackDuplicates(inputs);
}

void SharedFragmentState::RestoreHeld() {
    std::vector<const InputState*> inputs;
    for (const FragmentState& state : mRecords->fragments) {
        if (state.withConnections) {
            for (const InputState& input : state.inputs) {
                PutBackSource(input);
                inputs.push_back(&input);
            }
        }
    }
    for (const FragmentState& state : mRecords->fragments) {
        if (state.withConnections) {
            for (const OutputState& output : state.outputs) {
                PutBackTargets(output);
            }
            PutBackValues(state);
        }
    }
    PutBackDuplicates(inputs);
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

WiredCompile::WiredCompile(MaterialInstance& material, GraphicScheme& scheme) : mScheme(scheme) {
    mState.Record(FragmentsOf(material), true);
    mState.Record(FragmentsOf(scheme), true);
    mJoined = scheme.ConnectFragments(&material, mRecord);
    // What the wiring brought in, the scheme's null lights and the fragments it made.
    mState.Record({mJoined}, false);
    mNames = std::make_unique<FragmentNameProcessor>(mJoined);
}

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
    mNames->Restore();
    // The fragments that the wiring brought in may go with its undoing.
    mState.RestoreUnheld();
    mScheme.DisconnectFragments(mGraph, mRecord);
    mGraph = nullptr;
    mState.RestoreHeld();
}

} // namespace Vyr::Devices
