#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/List.h"
#include "vyr/objects/Scope.h"

namespace Vyr::Devices {

class ADrawContext;
class AVirtualDevice;

/// A callback, and the data that it receives as its first argument.
template <class Function>
struct _Delegate {
    bool operator==(const _Delegate&) const = default;

    Function function;
    void* userData;
};

/// The callbacks of one event, in the order in which they were added. It owns no user data and does not lock.
template <class Function>
class _DelegateSet : public _ArrayList<_Delegate<Function>> {
public:
    using Delegate = _Delegate<Function>;
    using FunctionList = _ArrayList<Delegate>;

    _DelegateSet() = default;
    explicit _DelegateSet(const Delegate& delegate) { *this += delegate; }
    _DelegateSet(const _DelegateSet& other) : FunctionList(other) {}

    _DelegateSet& operator=(const _DelegateSet& other) {
        FunctionList::operator=(other);
        return *this;
    }

    /// Leaves that one delegate in the set.
    _DelegateSet& operator=(Delegate delegate) {
        this->Clear();
        return *this += delegate;
    }

    /// Does nothing for a null function or a delegate that is already there.
    void Add(Function function, void* userData) { Add({function, userData}); }
    void Add(const Delegate& delegate) {
        if (delegate.function && !this->Contains(delegate)) {
            *this += delegate;
        }
    }

    /// Appends without any check.
    _DelegateSet& operator+=(const Delegate& delegate) {
        FunctionList::Add(delegate);
        return *this;
    }

    /// Removes the first equal delegate; false when there is none.
    bool Remove(Function function, void* userData) { return Remove({function, userData}); }
    bool Remove(const Delegate& delegate) {
        const int index = this->IndexOf(delegate);
        return index >= 0 && RemoveAt(index);
    }

    _DelegateSet& operator-=(const Delegate& delegate) {
        Remove(delegate);
        return *this;
    }

    bool RemoveAt(int index) {
        for (Pass* pass = mPass; pass; pass = pass->outer) {
            pass->next -= index < pass->next;
            pass->end -= index < pass->end;
        }
        return FunctionList::RemoveAt(index);
    }

    void Clear() {
        for (Pass* pass = mPass; pass; pass = pass->outer) {
            pass->end = 0;
        }
        FunctionList::Clear();
    }

    void SetDelegate(int index, const Delegate& delegate) { this->SetAt(index, delegate); }
    bool IsNull() const { return this->IsEmpty(); }

protected:
    /// Calls each delegate once. A callback may change the set: what it removes is no longer called, and what
    /// it adds waits for the next time.
    template <class... Arguments>
    void CallAll(Arguments&... arguments) {
        Pass pass{0, this->Count(), mPass};
        const ScopedValue<Pass*> running(mPass, &pass);
        while (pass.next < pass.end && pass.next < this->Count()) {
            if (const Delegate delegate = (*this)[pass.next++]; delegate.function) {
                delegate.function(delegate.userData, arguments...);
            }
        }
    }

private:
    /// The delegates that a running `CallAll` has still to call.
    struct Pass {
        int next;
        int end;
        Pass* outer;
    };

    Pass* mPass = nullptr;
};

using DeviceStateCB = void (*)(void* userData, AVirtualDevice* device);
using FrameCB = void (*)(void* userData, ADrawContext& context, void* frameData);
using ShutdownCB = void (*)();

/// Told that a device was lost, restored or removed.
class DeviceStateCBSet : public _DelegateSet<DeviceStateCB> {
public:
    using _DelegateSet::_DelegateSet;
    using _DelegateSet::operator=;

    void Execute(AVirtualDevice* device) { CallAll(device); }
};

/// Told that a frame or a scene begins or ends.
class FrameCBSet : public _DelegateSet<FrameCB> {
public:
    using _DelegateSet::_DelegateSet;
    using _DelegateSet::operator=;

    void Execute(ADrawContext& context, void* frameData) { CallAll(context, frameData); }
};

/// Called when the system shuts down.
using ShutdownCBSet = _ArrayList<ShutdownCB>;

} // namespace Vyr::Devices
