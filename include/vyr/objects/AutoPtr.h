#pragma once

#include "vyr/objects/Fwd.h"

#include <atomic>
#include <type_traits>
#include <utility>

namespace Vyr::Objects {

/// A value that several threads may touch; also the storage policy of an `AutoPtr` that they may assign.
template <class T>
using Atomic = std::atomic<T>;

/// The storage policy of an `AutoPtr` that one thread assigns at a time.
template <class T>
struct Plain {
    T load() const { return value; }
    T exchange(T other) { return std::exchange(value, other); }

    T value;
};

/// Holds one reference on a counted object. Over a class without a count it is the sole owner, and a copy
/// takes the object away from its source. `T` may be incomplete until the pointer is assigned or destroyed.
template <class T, template <class> class Storage = Plain>
class AutoPtr {
public:
    AutoPtr() = default;
    AutoPtr(T* object) : mObject{Acquire(object)} {}
    AutoPtr(const AutoPtr& other) : mObject{other.Share()} {}
    AutoPtr(AutoPtr&& other) noexcept : mObject{other.Detach()} {}

    template <class U, template <class> class OtherStorage>
        requires std::is_convertible_v<U*, T*>
    AutoPtr(const AutoPtr<U, OtherStorage>& other) : mObject{other.Share()} {}

    ~AutoPtr() { Release(Detach()); }

    AutoPtr& operator=(T* object) { return Adopt(Acquire(object)); }
    AutoPtr& operator=(const AutoPtr& other) { return Adopt(other.Share()); }
    AutoPtr& operator=(AutoPtr&& other) noexcept { return Adopt(other.Detach()); }

    template <class U, template <class> class OtherStorage>
        requires std::is_convertible_v<U*, T*>
    auto operator=(const AutoPtr<U, OtherStorage>& other) -> AutoPtr& {
        return Adopt(other.Share());
    }

// `new` of the system's classes answers null when memory runs out, so that after `AutoPtr<T> p = new T(...)`
// g++ (12 at least) follows a path on which `p` is null into `p->Member()`. When the member's getter reads an
// atomic pointer, g++ reports that read, at the address of the member's offset, as an 8-byte write
// overflowing a region of size 0 (-Wstringop-overflow) from inside <atomic>: a load is no write, and the same
// path through a plain member draws nothing. The report names no overflow, and a host that builds with
// -Werror would fail on it, so it is kept quiet here alone.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
    T* Get() const { return mObject.load(); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    operator T*() const { return Get(); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }

    void Reset() { Release(Detach()); }

    /// Hands the object to the caller together with this pointer's reference.
    [[nodiscard]] T* Detach() { return mObject.exchange(nullptr); }

private:
    template <class, template <class> class>
    friend class AutoPtr;

    using Mutable = std::remove_const_t<T>;

    static constexpr bool IsCounted() {
        static_assert(sizeof(T) > 0,
                      "include the class's header wherever its AutoPtr is assigned or destroyed");
        return requires(Mutable* object) { object->ReleaseRef(); };
    }

    static T* Acquire(T* object) {
        if constexpr (IsCounted()) {
            if (object) {
                const_cast<Mutable*>(object)->AddRef();
            }
        }
        return object;
    }

    static void Release(T* object) {
        if (!object) {
            return;
        }
        if constexpr (IsCounted()) {
            const_cast<Mutable*>(object)->ReleaseRef();
        } else if constexpr (requires { object->Delete(); }) {
            object->Delete();
        } else {
            delete object;
        }
    }

    T* Share() const { return IsCounted() ? Acquire(Get()) : mObject.exchange(nullptr); }

    // The old object goes last, so that its destructor already finds the new one here.
    AutoPtr& Adopt(T* object) {
        T* old = mObject.exchange(object);
        if (IsCounted() || old != object) {
            Release(old);
        }
        return *this;
    }

    mutable Storage<T*> mObject{nullptr};
};

/// An `AutoPtr` as a function's result. It converts to a plain pointer, which does not keep the object alive.
template <class T>
using ReturnPtr = AutoPtr<T>;

} // namespace Vyr::Objects
