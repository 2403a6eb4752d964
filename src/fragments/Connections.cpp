/*
 * Makes and cuts the links between the outputs and inputs of fragments. A link is recorded at both
 * ends, one source in the input and a list of fed inputs in the output, so each change updates
 * both. Connecting by name finds the parameters and hands them to the pointer overload, and
 * recorded operations are applied or taken back through the same connecting and disconnecting
 * methods.
 */
#include "fragments/Connections.h"

#include "vyr/fragments/FragmentConnectData.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/objects/ObjModel.h"

namespace Vyr::Devices {
namespace {

bool IsScript(const AFragment& fragment) {
    return fragment.ClassName() == VYR_NAME(L"LuaFragment");
}

void WarnAbout(const wchar_t* text, const InParameter& input) {
    ObjModel::Warning(text, input.Name() ? input.Name()->Text() : nullptr);
}

/// Either end may be kept alive by the connection alone, so neither is touched after its release.
void CutFromSource(InParameter& input) {
    if (const AutoPtr<OutParameter> source = input.Connection()) {
        input.Connection(nullptr);
        source->RemoveConnection(&input);
    }
}

} // namespace

void FragmentGraph::Connect(OutParameter* output, InParameter* input) {
    if (!output || !input) {
        return;
    }
    // Only warns. The old link is replaced at the very end, so a refusal further down leaves it in
    // place.
    if (input->Connection()) {
        WarnAbout(L"overwriting a connection on: ", *input);
    }
    if (!output->Parent() || !input->Parent()) {
        return;
    }
    if (IsScript(*output->Parent()) != IsScript(*input->Parent())) {
        WarnAbout(L"Script type mismatch: ", *input);
        return;
    }
    if (!CanFeed(output->Type(), input->Type())) {
        WarnAbout(L"param types don't match: ", *input);
        return;
    }
    // Held by reference, because the input may have been the last to keep its old source alive,
    // and that source is still needed to remove the input from its list.
    const AutoPtr<OutParameter> previous = input->Connection();
    output->AddConnection(input);
    input->Connection(output);
    if (previous) {
        previous->RemoveConnection(input);
    }
}

void FragmentGraph::Connect(UString* fromFragment, UString* fromOutput, UString* toFragment,
                            UString* toInput) {
    const AFragment* source = Fragment(fromFragment);
    const AFragment* target = Fragment(toFragment);
    if (source && target) {
        // A name that finds no parameter may yield null, which the other overload ignores.
        Connect(source->Output(fromOutput), target->Input(toInput));
    }
}

void FragmentGraph::Disconnect(OutParameter* output) {
    if (!output) {
        return;
    }
    // The output's end goes first: the inputs may hold the last references on it.
    const InParameterList fed = output->Connections();
    output->ClearConnections();
    for (InParameter* input : fed) {
        input->Connection(nullptr);
    }
}

void FragmentGraph::Disconnect(InParameter* input) {
    if (input) {
        // Goes even when the input has no source, which is why `CutConnections` tests for one
        // before it calls this.
        input->DuplicateList(nullptr);
        CutFromSource(*input);
    }
}

void CutConnections(const AFragment& fragment) {
    for (int i = 0; i < fragment.OutputCount(); ++i) {
        FragmentGraph::Disconnect(fragment.Output(i));
    }
    for (int i = fragment.InputCount() - 1; i >= 0; --i) {
        // An input without a source keeps its duplicates.
        if (InParameter* input = fragment.Input(i); input && input->Connection()) {
            FragmentGraph::Disconnect(input);
        }
    }
}

void FragmentConnectData::Apply() const {
    for (const ConnectionOperation& operation : mOperations) {
        // Null ends are skipped: an operation without an old target only connects, and one without
        // a new source or target only disconnects.
        FragmentGraph::Disconnect(operation.mOldTarget);
        FragmentGraph::Connect(operation.mNewSource, operation.mNewTarget);
    }
}

void FragmentConnectData::Recover() const {
    // Swaps the roles of old and new, but walks the operations in the same order as `Apply`.
    for (const ConnectionOperation& operation : mOperations) {
        FragmentGraph::Disconnect(operation.mNewTarget);
        FragmentGraph::Connect(operation.mOldSource, operation.mOldTarget);
    }
}

} // namespace Vyr::Devices
