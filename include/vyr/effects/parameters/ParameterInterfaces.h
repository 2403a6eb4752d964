#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/List.h"

namespace Vyr::Devices {

class OutParameter;

/// Attached to a texture instance, under its own interface identifier, to name the parameter that receives
/// the instance's transform.
class VYR_DEVICES_API ParameterDependencyInfo : public IDelete, public IBaseInterface {
public:
    VYR_INTERFACE(ParameterDependencyInfo, IBaseInterface, L"ParameterDependencyInfo")

    explicit ParameterDependencyInfo(int parameterIndex) : mParameterIndex(parameterIndex) {}

    int ParameterIndex() const { return mParameterIndex; }
    void ParameterIndex(int index) { mParameterIndex = index; }

private:
    int mParameterIndex;
};

/// The keywords of a fragment.
class VYR_DEVICES_API KeywordList : public _ArrayList<UString*, NoLifetime> {
public:
    using _ArrayList::_ArrayList;
};

/// Lets a host follow procedural fragments while they run. `context` is the running fragment's own.
class VYR_DEVICES_API IScriptDebugHook {
public:
    /// A procedural fragment; `InterfaceCast` gives its class.
    using Fragment = ARefCounted;

    virtual ~IScriptDebugHook() = default;

    virtual void StartFragment(Fragment* fragment, void* context, OutParameter* output) = 0;
    virtual void StartProcedure(Fragment* fragment, void* context) = 0;
    virtual void RunCommand(Fragment* fragment, void* context, int command, bool finished) = 0;
    virtual void EndFragment(Fragment* fragment, void* context) = 0;

    /// The process-wide hook; not owned, and none at first.
    static IScriptDebugHook* DebugHook();
    static void DebugHook(IScriptDebugHook* hook);

    /// @name Calls to the process-wide hook, when there is one
    /// @{
    static void CallStartFragmentHook(Fragment* fragment, void* context, OutParameter* output);
    static void CallStartProcedureForScriptFragment(Fragment* fragment, void* context);
    /// Skips script fragments, which announce their procedures themselves.
    static void CallStartProcedureForProcFragment(Fragment* fragment, void* context);
    static void CallRunCommand(Fragment* fragment, void* context, int command, bool finished);
    static void CallEndFragment(Fragment* fragment, void* context);
    /// @}
};

/// @name Roots for a host's own parameter collections
/// The library neither implements nor calls them.
/// @{
class VYR_DEVICES_API IBaseParameters {
public:
    virtual ~IBaseParameters() = default;
};

class VYR_DEVICES_API IParameters : public IBaseParameters {};

class VYR_DEVICES_API IActivateParameterPrimitives {
public:
    virtual ~IActivateParameterPrimitives() = default;
};
/// @}

} // namespace Vyr::Devices
