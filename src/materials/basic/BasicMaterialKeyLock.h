#pragma once

#include "vyr/objects/Threads.h"

namespace Vyr::Devices {

/// The mutex that guards the key state of a specialisation instance, shared among instances by address. A
/// spin mutex: it is held only while one key is computed or copied, which locks nothing of its kind again.
Threads::SpinMutex& KeyMutexOf(const void* instance);

template <class Instance>
Threads::SpinMutex& KeyMutexOf(const Instance& instance) {
    return KeyMutexOf(static_cast<const void*>(&instance));
}

} // namespace Vyr::Devices
