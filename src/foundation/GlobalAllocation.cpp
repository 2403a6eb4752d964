// Routes this library's allocations to the object library's allocator. The linker script keeps these
// operators local, so the host's own stay in force. Here `new` fails by answering null: g++ checks every
// new-expression for it with -fcheck-new, which clang 14 and 16 accept but ignore, so the library's own
// new-expressions of types without an operator of their own ask for the nothrow form, which every compiler
// checks.

#include "vyr/objects/Memory.h"

#include <new>

using Vyr::Objects::VyrAllocate;
using Vyr::Objects::VyrDelete;

void* operator new(std::size_t bytes) {
    return VyrAllocate(bytes);
}

void* operator new[](std::size_t bytes) {
    return VyrAllocate(bytes);
}

void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    return VyrAllocate(bytes);
}

void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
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

void operator delete(void* block, const std::nothrow_t&) noexcept {
    VyrDelete(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept {
    VyrDelete(block);
}
