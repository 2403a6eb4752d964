/*
 * Records each free block twice, by offset in mBlocks and again in the bin of its size, and the
 * two must change together. Adding a block merges it with its neighbours by offset; taking one
 * searches the bins and cuts the request off the block's front.
 */
#include "buffers/paging/FreeBlockIndex.h"

#include <bit>
#include <iterator>

namespace Vyr::Devices {
namespace {

// A size of 0 gives bin 0, 5 gives bin 3 along with the rest of 4 to 7, and the largest int gives
// 31, the last bin.
std::size_t BinOf(int size) {
    return std::bit_width(unsigned(size));
}

} // namespace

void FreeBlockIndex::Add(FreeListEntry block) {
    if (block.size <= 0) {
        return;
    }
    // With blocks {0, 10} and {20, 10} present, an added {10, 10} first becomes {10, 20} and then
    // {0, 30}.
    auto next = mBlocks.lower_bound(block.offset);
    if (next != mBlocks.end() && next->first == block.offset + block.size) {
        block.size += next->second;
        next = Erase(next);
    }
    if (next != mBlocks.begin()) {
        const auto previous = std::prev(next);
        if (previous->first + previous->second == block.offset) {
            block = {previous->first, previous->second + block.size};
            Erase(previous);
        }
    }
    Insert(block);
}

std::optional<int> FreeBlockIndex::Take(int size) {
    const auto block = FirstFit(size);
    if (!block) {
        return std::nullopt;
    }
    // The rest keeps its place among the blocks, and their nodes are reused.
    const auto at = mBlocks.find(block->offset);
    const auto next = std::next(at);
    auto node = mBlocks.extract(at);
    auto binned = mBins[BinOf(block->size)].extract(block->offset);
    // Taking 20 from {100, 50} answers 100 and leaves {120, 30}, which moves from bin 6 to bin 5.
    // An exact fit leaves nothing and drops both nodes.
    if (block->size > size) {
        const FreeListEntry rest{block->offset + size, block->size - size};
        node.key() = binned.key() = rest.offset;
        node.mapped() = binned.mapped() = rest.size;
        mBlocks.insert(next, std::move(node));
        mBins[BinOf(rest.size)].insert(std::move(binned));
    }
    return block->offset;
}

std::optional<FreeListEntry> FreeBlockIndex::FirstFit(int size) const {
    std::optional<FreeListEntry> best;
    if (mBlocks.empty()) {
        return best;
    }
    // Downwards, so that the one bin that may need a search already has a bound.
    for (std::size_t bin = mBins.size(); bin-- > BinOf(size);) {
        for (const auto& [offset, available] : mBins[bin]) {
            if (best && offset > best->offset) {
                break;
            }
            if (available >= size) {
                best = {offset, available};
                break;
            }
        }
    }
    return best;
}

void FreeBlockIndex::Insert(FreeListEntry block) {
    if (mBlocks.emplace(block.offset, block.size).second) {
        mBins[BinOf(block.size)].emplace(block.offset, block.size);
    }
}

FreeBlockIndex::Blocks::iterator FreeBlockIndex::Erase(Blocks::iterator block) {
    // The bin goes first, as erasing from mBlocks ends the iterator that offset and size are read
    // through.
    mBins[BinOf(block->second)].erase(block->first);
    return mBlocks.erase(block);
}

} // namespace Vyr::Devices
