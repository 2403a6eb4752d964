#pragma once

#include <ranges>
#include <span>

namespace Vyr::Devices {

/// An array as an operation receives it. Empty for a null array and for a negative count.
template <class T>
std::span<T> SpanOf(T* items, int count) {
    return {items, items && count > 0 ? static_cast<std::size_t>(count) : 0};
}

/// A view of the entries of a list of pointers that are not null.
template <class List>
auto NonNull(const List& list) {
    return std::span(list.begin(), list.end()) |
           std::views::filter([](const auto& entry) { return entry != nullptr; });
}

} // namespace Vyr::Devices
