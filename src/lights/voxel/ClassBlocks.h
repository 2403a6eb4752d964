#pragma once

// The pool of equal blocks from which a class that is made and dropped often takes its objects.

#include "vyr/objects/FixedBlockAllocator.h"
#include "vyr/objects/ObjModel.h"

#include <atomic>
#include <cstddef>
#include <new>

namespace Vyr::Devices {

/// Objects of exactly the size of `T` come from one pool for the class, obtained again after each last
/// release of the object library; others, those of derived classes among them, from the general heap.
template <class T>
class ClassBlocks {
public:
    static void* Allocate(std::size_t size) noexcept {
        if (size != sizeof(T)) {
            return ::operator new(size, std::nothrow);
        }
        Objects::IFixedBlockAllocator* pool = Pool();
        return pool ? pool->Allocate() : ::operator new(size, std::nothrow);
    }

    static void Free(void* block, std::size_t size) noexcept {
        Objects::IFixedBlockAllocator* pool = size == sizeof(T) ? Pool() : nullptr;
        if (pool) {
            pool->Free(block);
        } else {
            ::operator delete(block);
        }
    }

private:
    static Objects::IFixedBlockAllocator* Pool() noexcept {
        static std::atomic<Objects::IFixedBlockAllocator*> pool = nullptr;
        static std::atomic<int> generation = -1;
        const int releases = Objects::ObjModel::mReleaseCount.load(std::memory_order_relaxed);
        if (!pool.load() || generation.load() != releases) {
            // Any pool of the same block size takes back the blocks of an earlier one.
            pool =
                Objects::ObjModel::mConcurrentFixedBlockAllocatorCreator->Create(nullptr, sizeof(T), 32, -1);
            generation = releases;
        }
        return pool.load();
    }
};

} // namespace Vyr::Devices

/// Defines the class's operators, declared as the exported headers of this area declare them.
#define VYR_DEFINE_CLASS_BLOCKS(Class)                                    \
    void* Class::operator new(std::size_t size) noexcept {                \
        return ::Vyr::Devices::ClassBlocks<Class>::Allocate(size);        \
    }                                                                     \
    void Class::operator delete(void* block, std::size_t size) noexcept { \
        ::Vyr::Devices::ClassBlocks<Class>::Free(block, size);            \
    }
