#pragma once

// Private scratch in standard containers. Here `new` answers null when memory runs out, and a standard
// container would write through that; these take their blocks from the system's allocator and throw
// `std::bad_alloc` instead, which `OrOutOfMemory` stops at the edge of the public operation.

#include "platform/HugePages.h"
#include "vyr/objects/Memory.h"
#include "vyr/objects/ObjModel.h"

#include <functional>
#include <new>
#include <set>
#include <type_traits>
#include <vector>

namespace Vyr::Devices {

template <class T>
class ScratchAllocator {
public:
    using value_type = T;

    ScratchAllocator() noexcept = default;
    template <class U>
    ScratchAllocator(const ScratchAllocator<U>&) noexcept {} // NOLINT: rebinding converts implicitly.

    /// Throws `std::bad_alloc` rather than answering null.
    T* allocate(std::size_t count) {
        if (T* block = Objects::VyrAllocateArray<T>(count)) {
            return block;
        }
        throw std::bad_alloc();
    }
    void deallocate(T* block, std::size_t) noexcept { Objects::VyrDelete(block); }

    template <class U>
    bool operator==(const ScratchAllocator<U>&) const noexcept {
        return true;
    }
};

/// For tables of many megabytes that are filled as soon as they are made. Where the system allows, their
/// memory is backed by huge pages, which fresh memory faults in far faster than as many small ones.
template <class T>
class LargeScratchAllocator : public ScratchAllocator<T> {
public:
    LargeScratchAllocator() noexcept = default;
    template <class U>
    LargeScratchAllocator(const LargeScratchAllocator<U>&) noexcept {} // NOLINT: rebinding converts.

    T* allocate(std::size_t count) {
        T* const block = ScratchAllocator<T>::allocate(count);
        Platform::AdviseHugePages(block, count * sizeof(T));
        return block;
    }

    template <class U>
    bool operator==(const LargeScratchAllocator<U>&) const noexcept {
        return true;
    }
};

template <class T>
using ScratchVector = std::vector<T, ScratchAllocator<T>>;
template <class T>
using LargeScratchVector = std::vector<T, LargeScratchAllocator<T>>;
template <class T, class Less = std::less<T>>
using ScratchSet = std::set<T, Less, ScratchAllocator<T>>;

/// For a table of the system inside scratch work: throws `std::bad_alloc` when it could not grow.
inline void MustGrow(bool grew) {
    if (!grew) {
        throw std::bad_alloc();
    }
}

/// Answers what `work` answers; when scratch runs out of memory on the way, reports that and answers
/// `failed`. `work` must leave its objects as they were, or as `failed` says they are, when it throws.
template <class Work, class Result = std::invoke_result_t<Work&>>
Result OrOutOfMemory(Work&& work, Result failed = Result{}) noexcept {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        Objects::ObjModel::HandleOutOfMemory();
        return failed;
    }
}

} // namespace Vyr::Devices
