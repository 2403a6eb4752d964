/*
 * Holds one shared debug hook and forwards script events to it: the start and end of fragments,
 * the start of procedures, and commands. A hook is installed through the DebugHook setter, and the
 * Call functions look it up at each event, doing nothing while it is null.
 */
#include "vyr/effects/parameters/ParameterInterfaces.h"

#include <atomic>

namespace Vyr::Devices {
namespace {

// Atomic, so one thread can replace the hook while others report events. Replacing it does not
// delete the former hook.
std::atomic<IScriptDebugHook*> sDebugHook = nullptr;

} // namespace

IScriptDebugHook* IScriptDebugHook::DebugHook() {
    return sDebugHook;
}

void IScriptDebugHook::DebugHook(IScriptDebugHook* hook) {
    sDebugHook = hook;
}

void IScriptDebugHook::CallStartFragmentHook(Fragment* fragment, void* context, OutParameter* output) {
    // One read into a local keeps the test and the call on the same hook.
    if (IScriptDebugHook* hook = DebugHook()) {
        hook->StartFragment(fragment, context, output);
    }
}

void IScriptDebugHook::CallStartProcedureForScriptFragment(Fragment* fragment, void* context) {
    if (IScriptDebugHook* hook = DebugHook()) {
        hook->StartProcedure(fragment, context);
    }
}

void IScriptDebugHook::CallStartProcedureForProcFragment(Fragment* fragment, void* context) {
    IScriptDebugHook* hook = DebugHook();
    // Fragments that answer to ScriptFragment are left out here; a null fragment is still
    // reported.
    if (hook && !(fragment && fragment->GetInterface(VYR_NAME(L"ScriptFragment")))) {
        hook->StartProcedure(fragment, context);
    }
}

void IScriptDebugHook::CallRunCommand(Fragment* fragment, void* context, int command, bool finished) {
    if (IScriptDebugHook* hook = DebugHook()) {
        hook->RunCommand(fragment, context, command, finished);
    }
}

void IScriptDebugHook::CallEndFragment(Fragment* fragment, void* context) {
    if (IScriptDebugHook* hook = DebugHook()) {
        hook->EndFragment(fragment, context);
    }
}

} // namespace Vyr::Devices
