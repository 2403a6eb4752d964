// Routes this library's allocations to the object library's allocator. The linker script keeps these
// operators local, so the host's own stay in force, and -fcheck-new makes a null result safe: here `new`
// fails by answering null.

#include "vyr/objects/Memory.h"

using Vyr::Objects::VyrAllocate;
using Vyr::Objects::VyrDelete;

void* operator new(std::size_t bytes) {
    return VyrAllocate(bytes);
}

void* operator new[](std::size_t bytes) {
    return VyrAllocate(bytes);
}

void operator delete(void* block) noexcept {
    VyrDelete(block);
}

void operator delete[](void* block) noexcept {
    VyrDelete(block);
}

void operator delete(void* block, std::size_t) noexcept {
    VyrDelete(block);
}

void operator delete[](void* block, std::size_t) noexcept {
    VyrDelete(block);
}
