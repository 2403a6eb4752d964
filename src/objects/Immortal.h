#pragma once

namespace Vyr::Objects {

/// The one object of a private class. It is never destroyed, so it also serves other modules' static
/// destructors.
template <class T>
T& Immortal() {
    static T* const instance = new T;
    return *instance;
}

} // namespace Vyr::Objects
