#pragma once

#include "vyr/buffers/Pager.h"

#include <array>
#include <map>
#include <optional>

namespace Vyr::Devices {

/// The free blocks of a page file, with neighbours merged, searched first fit.
///
/// The blocks are also binned by the power of two below their size. Every block of a higher bin than a
/// request's is large enough, so only each such bin's first block and the request's own bin are looked at.
class FreeBlockIndex {
public:
    void Add(FreeListEntry block);
    /// Takes `size` bytes from the front of the block with the lowest offset that has them.
    std::optional<int> Take(int size);

private:
    using Blocks = std::map<int, int>; // Sizes by offset.

    std::optional<FreeListEntry> FirstFit(int size) const;
    void Insert(FreeListEntry block);
    Blocks::iterator Erase(Blocks::iterator block);

    Blocks mBlocks;
    std::array<Blocks, 32> mBins;
};

} // namespace Vyr::Devices
