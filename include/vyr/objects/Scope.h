#pragma once

#include "vyr/objects/Fwd.h"

#include <type_traits>
#include <utility>

namespace Vyr::Objects {

/// Runs an action when the scope ends, however it ends.
template <class Action>
class [[nodiscard]] ScopeExit {
public:
    explicit ScopeExit(Action action) : mAction(std::move(action)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() { mAction(); }

private:
    Action mAction;
};

/// Gives a variable another value until the scope ends.
template <class T>
class [[nodiscard]] ScopedValue {
public:
    ScopedValue(T& variable, std::type_identity_t<T> value)
        : mVariable(variable), mSaved(std::exchange(variable, std::move(value))) {}
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;
    ~ScopedValue() { mVariable = std::move(mSaved); }

private:
    T& mVariable;
    T mSaved;
};

} // namespace Vyr::Objects
