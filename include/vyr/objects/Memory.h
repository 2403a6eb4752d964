#pragma once

#include "vyr/objects/Fwd.h"

#include <new>

namespace Vyr::Objects {

/// The source of the system's memory. Blocks cross between the libraries, the host and the C++ runtime, so an
/// allocator must hand out what the process's `operator delete` can take back. Called from any thread.
class VYR_OBJECTS_API IMemoryAllocator {
public:
    /// Null on failure; never throws.
    virtual void* Allocate(std::size_t bytes) noexcept = 0;
    virtual void Free(void* block) noexcept = 0;

protected:
    ~IMemoryAllocator() = default;
};

/// A block from `ObjModel::mDefaultAllocator`, or null.
VYR_OBJECTS_API void* VyrAllocate(std::size_t bytes) noexcept;

/// Gives back a block of `VyrAllocate`; null is allowed.
VYR_OBJECTS_API void VyrDelete(void* block) noexcept;

/// Uninitialised storage for `count` elements, or null.
template <class T>
T* VyrAllocateArray(std::size_t count) noexcept {
    return count <= SIZE_MAX / sizeof(T) ? static_cast<T*>(VyrAllocate(count * sizeof(T))) : nullptr;
}

/// Lets a `std::unique_ptr` own a block of `VyrAllocate`.
struct VyrDeleter {
    void operator()(void* block) const noexcept { VyrDelete(block); }
};

/// Base of classes that live on the system's heap whoever makes them. `new` gives null on failure.
class VYR_OBJECTS_API HeapOperators {
public:
    static void* operator new(std::size_t bytes) noexcept { return VyrAllocate(bytes); }
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void* block) noexcept { VyrDelete(block); }
    static void operator delete(void*, void*) noexcept {}
};

} // namespace Vyr::Objects
