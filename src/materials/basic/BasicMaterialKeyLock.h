#pragma once

#include "vyr/objects/Threads.h"

namespace Vyr::Devices {

/// The mutex that guards the key state of a specialisation instance, shared among instances by address.
Threads::Mutex& KeyMutexOf(const void* instance);

template <class Instance>
Threads::Mutex& KeyMutexOf(const Instance& instance) {
    return KeyMutexOf(static_cast<const void*>(&instance));
}

} // namespace Vyr::Devices
