#pragma once

#include "vyr/objects/Memory.h"
#include "vyr/objects/ObjModel.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <utility>

namespace Vyr::Test {

/// Stands in front of the system's allocator while it lives: counts allocations, and refuses them on demand.
class TestAllocator final : private Objects::IMemoryAllocator {
public:
    TestAllocator() : mReal(Objects::ObjModel::mDefaultAllocator) {
        Objects::ObjModel::mDefaultAllocator = this;
    }
    ~TestAllocator() { Objects::ObjModel::mDefaultAllocator = mReal; }

    /// Requests so far, refused ones included.
    int Allocations() const { return mAllocations; }
    int Frees() const { return mFrees; }
    std::size_t LargestRequest() const { return mLargestRequest; }

    void Fail(bool fail) {
        FailFrom(fail ? 0 : SIZE_MAX);
        mRefusedFrom = INT_MAX;
    }
    /// Refuses blocks of that many bytes or more.
    void FailFrom(std::size_t bytes) { mSmallestRefused = bytes; }
    /// Grants that many more requests, then refuses all until `Fail(false)`.
    void FailAfter(int requests) { mRefusedFrom = mAllocations + requests; }

private:
    void* Allocate(std::size_t bytes) noexcept override {
        const int request = mAllocations++;
        mLargestRequest = std::max(mLargestRequest.load(), bytes);
        return bytes < mSmallestRefused && request < mRefusedFrom ? mReal->Allocate(bytes) : nullptr;
    }

    void Free(void* block) noexcept override {
        ++mFrees;
        mReal->Free(block);
    }

    Objects::IMemoryAllocator* mReal;
    std::atomic<int> mAllocations = 0;
    std::atomic<int> mFrees = 0;
    std::atomic<std::size_t> mLargestRequest = 0; ///< Exact while one thread allocates.
    std::atomic<std::size_t> mSmallestRefused = SIZE_MAX;
    std::atomic<int> mRefusedFrom = INT_MAX; ///< The first request refused.
};

} // namespace Vyr::Test
