#pragma once

// Pools of equal blocks, for records that are made and dropped in great numbers.

#include "vyr/objects/Fwd.h"

#include <cstddef>

namespace Vyr::Objects {

/// Where a pool takes its chunks from. Null stands for `ObjModel::mDefaultAllocator`, read at each chunk.
using HeapHandle = IMemoryAllocator*;

class VYR_OBJECTS_API HeapManager {
public:
    HeapManager() = delete;

    /// Null: the system's allocator.
    static HeapHandle mDefaultHeapHandle;
};

/// Hands out blocks of one size, aligned for any type. Its chunks are never given back, so a block may be
/// returned to any pool of the same block size, also one made later. Any thread may call it.
class VYR_OBJECTS_API IFixedBlockAllocator {
public:
    /// Null when the heap has no memory or the pool has reached its limit.
    virtual void* Allocate() noexcept = 0;
    /// Takes back a block of this block size; null is allowed.
    virtual void Free(void* block) noexcept = 0;

    /// At least the size that was asked for.
    virtual std::size_t BlockSize() const noexcept = 0;

protected:
    ~IFixedBlockAllocator() = default;
};

/// Makes the pools. The pools it answers live as long as the process.
class VYR_OBJECTS_API IFixedBlockAllocatorCreator {
public:
    /// A pool of `blockSize` bytes a block that grows by `blocksPerChunk` blocks at a time and holds at most
    /// `maxBlocks` of them, or any number for -1. Asking again with the same arguments answers the same pool.
    /// Null for a size or chunk of 0, or when memory runs out.
    virtual IFixedBlockAllocator* Create(HeapHandle heap, std::size_t blockSize, int blocksPerChunk,
                                         int maxBlocks) noexcept = 0;

protected:
    ~IFixedBlockAllocatorCreator() = default;
};

} // namespace Vyr::Objects
