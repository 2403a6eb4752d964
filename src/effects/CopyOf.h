#pragma once

#include <memory>

namespace Vyr::Devices {

/// A copy of what is owned alone; null for null.
template <class T>
std::unique_ptr<T> CopyOf(const std::unique_ptr<T>& owned) {
    return owned ? std::make_unique<T>(*owned) : nullptr;
}

} // namespace Vyr::Devices
