#pragma once

#include "foundation/NewOrNull.h"

#include <memory>

namespace Vyr::Devices {

/// A copy of what is owned alone; null for null.
template <class T>
std::unique_ptr<T> CopyOf(const std::unique_ptr<T>& owned) {
    return owned ? MakeUnique<T>(*owned) : nullptr;
}

} // namespace Vyr::Devices
