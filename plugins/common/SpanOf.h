#pragma once

#include <span>

namespace Vyr::Devices {

/// An array as a device's operations receive it. Empty for a null array and for a negative count.
template <class T>
std::span<T> SpanOf(T* items, int count) {
    return {items, items && count > 0 ? static_cast<std::size_t>(count) : 0};
}

} // namespace Vyr::Devices
