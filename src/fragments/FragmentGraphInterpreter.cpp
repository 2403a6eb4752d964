/*
 * Runs the procedures that lead to an output by walking upstream along the connections.
 * `Interpret` first sees that the members are initialized and target counts are up to date, then
 * starts a pass; `EvaluateParameter` runs what feeds a single input. Both go through
 * `InterpretInternal`, which shares its entry step with the counting walk. The stamp left on
 * outputs ties a pass together: an output already bearing it is not entered again.
 */
#include "fragments/UpstreamWalk.h"
#include "fragments/ValueTypes.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/objects/ObjModel.h"

namespace Vyr::Devices {
namespace {

/// The output that feeds the input which a selector chooses; null when there is none.
OutParameter* SelectedSource(const AFragment& selector) {
    const InParameter* choice = selector.Input(0);
    if (!choice) {
        return nullptr;
    }
    // An input of the same name on the surrounding graph overrides the selector's own.
    if (const InParameter* exposed = selector.Parent() ? selector.Parent()->Input(choice->Name()) : nullptr) {
        choice = exposed;
    }
    const int value = SelectorValue(choice);
    // Input 0 holds the choice itself, so the candidates start at 1: value 0 takes input 1, value
    // 2 takes input 3.
    const InParameter* chosen = value < selector.InputCount() ? selector.Input(value + 1) : nullptr;
    return chosen ? chosen->Connection() : nullptr;
}

/// Enters the procedure behind an output, once per stamp.
Step<AFragment> EnterProcedure(OutParameter& output, int stamp) {
    if (output.TraversalTag() == stamp) {
        return kSkip;
    }
    AFragment* procedure = InterfaceCast<AProcFragment>(output.Parent());
    if (!procedure) {
        return kFail;
    }
    output.TraversalTag(stamp);
    // Its other outputs are tagged too, so a procedure reached through two of them still runs once
    // in the pass.
    TagOutputs(*procedure, stamp);
    return procedure;
}

// The end hook is called even when `Run` fails, which keeps it paired with the start hook;
// `PostRun` follows only a successful run.
bool RunProcedure(AProcFragment& procedure, void* data) {
    IScriptDebugHook::CallStartProcedureForProcFragment(&procedure, data);
    const bool succeeded = procedure.Run(data);
    IScriptDebugHook::CallEndFragment(&procedure, data);
    return succeeded && procedure.PostRun(data);
}

} // namespace

// An empty graph succeeds without setting the flag, so members added later still get initialized.
// After a failure the flag also stays clear, and the next call starts over from the first member.
bool FragmentGraph::Initialize() {
    if (mInitialized || mFragments.IsEmpty()) {
        return true;
    }
    for (AFragment* member : mFragments) {
        if (auto* procedure = InterfaceCast<AProcFragment>(member); procedure && !procedure->Initialize()) {
            return false;
        }
    }
    mInitialized = true;
    return true;
}

bool FragmentGraph::Interpret(OutParameter* output, void* data) {
    if (!output || (!mInitialized && !Initialize())) {
        return false;
    }
    if (ObjModel::mAggressivelyFreeTargets && mRecountTargets && output->Type() == EParameterType::Target) {
        // Zeroing needs a complete walk of its own: a target read by two procedures must end at 2,
        // not be reset between the two counts. Each walk takes a new stamp, or the second would
        // skip everything the first had tagged.
        SetTargetInputCount(output, NextTraversalID(), true);
        SetTargetInputCount(output, NextTraversalID(), false);
        mRecountTargets = false;
    }
    return InterpretInternal(output, NextTraversalID(), data);
}

bool FragmentGraph::SetTargetInputCount(OutParameter* output, int stamp, bool reset) {
    const auto enter = [=](OutParameter& reached) { return EnterProcedure(reached, stamp); };
    const auto follow = [=](const AFragment& procedure, InParameter* input) -> Step<OutParameter> {
        InParameter* shared = procedure.FindSharedInput(input);
        if (!shared) {
            return kFail;
        }
        auto* target =
            shared->Connection() ? InterfaceCast<OutParameter>(procedure.EffectiveInput(shared)) : nullptr;
        if (target && target->Type() == EParameterType::Target) {
            reset ? target->SetRefCount(0) : target->IncrementRefCount();
        }
        return shared->Connection();
    };
    return WalkUpstream(output, enter, follow, [](AFragment&) { return true; });
}

bool FragmentGraph::InterpretInternal(OutParameter* output, int stamp, void* data) {
    const auto enter = [=](OutParameter& reached) -> Step<AFragment> {
        const AFragment* owner = reached.Parent();
        // A selector is passed over: the procedure feeding its chosen input is entered in its
        // place, and the other branches are not followed from here. With no source to choose, the
        // walk fails.
        const bool selects =
            owner && owner->FragmentType() == EFragmentType::Selector && reached.TraversalTag() != stamp;
        OutParameter* wanted = selects ? SelectedSource(*owner) : &reached;
        const Step<AFragment> procedure = wanted ? EnterProcedure(*wanted, stamp) : kFail;
        if (procedure && *procedure) {
            IScriptDebugHook::CallStartFragmentHook(static_cast<AProcFragment*>(*procedure), data, wanted);
        }
        return procedure;
    };
    const auto follow = [](const AFragment& procedure, InParameter* input) -> Step<OutParameter> {
        if (input && input->EvaluatedByOwner()) {
            return kSkip;
        }
        const InParameter* shared = procedure.FindSharedInput(input);
        return shared ? Step<OutParameter>(shared->Connection()) : kFail;
    };
    // The cast holds because `EnterProcedure` lets in nothing but an `AProcFragment`.
    const auto leave = [=](AFragment& procedure) {
        return RunProcedure(static_cast<AProcFragment&>(procedure), data);
    };
    return WalkUpstream(output, enter, follow, leave);
}

// Without `newPass` the stamp on the shared input is reused, so procedures already run under it
// are not repeated; a new stamp runs them again. An unconnected input runs nothing and goes
// straight to its effective value.
AFragmentParameter* FragmentGraph::EvaluateParameter(InParameter* input, void* data, bool newPass) {
    const AFragment* owner = input ? input->Parent() : nullptr;
    InParameter* shared = owner ? owner->FindSharedInput(input) : nullptr;
    if (!shared) {
        return nullptr;
    }
    if (OutParameter* source = shared->Connection()) {
        if (!dynamic_cast<AProcFragment*>(source->Parent()) ||
            !InterpretInternal(source, newPass ? NextTraversalID() : shared->TraversalTag(), data)) {
            return nullptr;
        }
    }
    return owner->EffectiveInput(shared);
}

} // namespace Vyr::Devices
