/*
 * Hands out blocks of one size from pools that are safe to share between threads through their
 * mutex. The creator finds or makes the pool for a set of arguments. A pool cuts chunks of memory
 * into blocks and links the free ones into a list, from which Allocate takes the first and to
 * which Free returns a block. Freed blocks go back to that list and not to the heap.
 */
#include "vyr/objects/FixedBlockAllocator.h"

#include "objects/Immortal.h"
#include "vyr/objects/Memory.h"
#include "vyr/objects/ObjModel.h"

#include <climits>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>

namespace Vyr::Objects {
namespace {

constexpr std::size_t kAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
constexpr int kUnlimited = -1;

// With an alignment of 16, 20 becomes 32, and 32 stays 32.
constexpr std::size_t RoundUp(std::size_t bytes) {
    return (bytes + kAlignment - 1) / kAlignment * kAlignment;
}

/// A pool behind one mutex. The chunks form a list, so that they stay reachable while blocks are out.
class ConcurrentFixedBlockAllocator final : public IFixedBlockAllocator {
public:
    // A free block stores the list's link in its own memory, so it must be at least that large.
    // The rounding keeps each following block aligned: with 8-byte pointers and an alignment of
    // 16, a request for 4 bytes gets 16.
    ConcurrentFixedBlockAllocator(HeapHandle heap, std::size_t blockSize, int blocksPerChunk, int maxBlocks)
        : mHeap(heap),
          mBlockSize(RoundUp(std::max(blockSize, sizeof(FreeBlock)))),
          mBlocksPerChunk(blocksPerChunk),
          mMaxBlocks(maxBlocks) {}

    void* Allocate() noexcept override {
        const std::lock_guard lock(mMutex);
        if (!mFree && !AddChunk()) {
            return nullptr;
        }
        return std::exchange(mFree, mFree->next);
    }

    void Free(void* block) noexcept override {
        if (!block) {
            return;
        }
        const std::lock_guard lock(mMutex);
        // Overwrites the start of the block with the link, so its content is gone at once. The
        // block freed last is the next to be handed out.
        mFree = ::new (block) FreeBlock{mFree};
    }

    std::size_t BlockSize() const noexcept override { return mBlockSize; }

private:
    struct FreeBlock {
        FreeBlock* next;
    };

    // The alignment makes the header's size a multiple of kAlignment, so the first block, right
    // behind it, is aligned too.
    struct alignas(kAlignment) Chunk {
        Chunk* next;
    };

    // The caller must hold the mutex. With a limit of 10 and 4 blocks per chunk, the chunks get 4,
    // 4 and 2 blocks; after that there is no room, and Allocate answers null.
    bool AddChunk() {
        const int room = mMaxBlocks == kUnlimited ? mBlocksPerChunk : mMaxBlocks - mBlockCount;
        const int blocks = std::min(room, mBlocksPerChunk);
        // Dividing the largest size checks the product below before it could overflow.
        if (blocks <= 0 || static_cast<std::size_t>(blocks) > (SIZE_MAX - sizeof(Chunk)) / mBlockSize) {
            return false;
        }
        const std::size_t bytes = sizeof(Chunk) + static_cast<std::size_t>(blocks) * mBlockSize;
        void* memory = mHeap ? mHeap->Allocate(bytes) : VyrAllocate(bytes);
        if (!memory) {
            return false;
        }
        mChunks = ::new (memory) Chunk{mChunks};
        auto* const first = reinterpret_cast<std::byte*>(mChunks + 1);
        // Runs backwards so that the lowest block ends up first in the list and a new chunk is
        // used in ascending order.
        for (int i = blocks - 1; i >= 0; --i) {
            mFree = ::new (first + static_cast<std::size_t>(i) * mBlockSize) FreeBlock{mFree};
        }
        mBlockCount += blocks;
        return true;
    }

    const HeapHandle mHeap;
    const std::size_t mBlockSize;
    const int mBlocksPerChunk;
    const int mMaxBlocks;

    std::mutex mMutex;
    FreeBlock* mFree = nullptr;
    Chunk* mChunks = nullptr;
    // Counts the blocks ever made, not those in use, so Free leaves it alone.
    int mBlockCount = 0;
};

/// Keeps every pool it made, and answers the same one for the same arguments.
class ConcurrentFixedBlockAllocatorCreator final : public IFixedBlockAllocatorCreator {
public:
    IFixedBlockAllocator* Create(HeapHandle heap, std::size_t blockSize, int blocksPerChunk,
                                 int maxBlocks) noexcept override {
        // A limit of 0 is accepted and gives a pool whose Allocate always answers null.
        if (blockSize == 0 || blocksPerChunk < 1 || maxBlocks < kUnlimited) {
            return nullptr;
        }
        const std::lock_guard lock(mMutex);
        try {
            // The key holds the size as requested, so 20 and 24 get separate pools even where both
            // round up to 32. If making the pool throws, the new entry stays null and the next
            // call tries again.
            auto& pool = mPools[std::tuple(heap, blockSize, blocksPerChunk, maxBlocks)];
            if (!pool) {
                pool = std::make_unique<ConcurrentFixedBlockAllocator>(heap, blockSize, blocksPerChunk,
                                                                       maxBlocks);
            }
            return pool.get();
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }

private:
    using Key = std::tuple<HeapHandle, std::size_t, int, int>;

    std::mutex mMutex;
    std::map<Key, std::unique_ptr<ConcurrentFixedBlockAllocator>> mPools;
};

} // namespace

HeapHandle HeapManager::mDefaultHeapHandle = nullptr;

IFixedBlockAllocatorCreator* ObjModel::mConcurrentFixedBlockAllocatorCreator =
    &Immortal<ConcurrentFixedBlockAllocatorCreator>();

} // namespace Vyr::Objects
