#pragma once

// Here `new` answers null when memory runs out (see GlobalAllocation.cpp). g++ checks every new-expression
// for that with -fcheck-new; clang 14 and 16 accept the flag but check only the nothrow form, so the library
// makes its objects through these.

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace Vyr::Devices {

/// A new T, or null: the nothrow form, unless T has an operator new of its own.
template <class T, class... Args>
T* NewOrNull(Args&&... args) {
    if constexpr (requires { T::operator new(sizeof(T)); }) {
        return new T(std::forward<Args>(args)...);
    } else {
        return new (std::nothrow) T(std::forward<Args>(args)...);
    }
}

/// std::make_unique, or null.
template <class T, class... Args>
    requires(!std::is_array_v<T>)
std::unique_ptr<T> MakeUnique(Args&&... args) {
    return std::unique_ptr<T>(NewOrNull<T>(std::forward<Args>(args)...));
}

/// std::make_unique of an array, whose elements are value-initialised, or null.
template <class T>
    requires std::is_unbounded_array_v<T>
std::unique_ptr<T> MakeUnique(std::size_t count) {
    return std::unique_ptr<T>(new (std::nothrow) std::remove_extent_t<T>[count]());
}

} // namespace Vyr::Devices
