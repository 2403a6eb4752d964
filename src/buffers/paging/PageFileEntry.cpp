/*
 * Tracks one page file: the handler that it closes when done, the offset where the next block is
 * appended, and the blocks released for reuse, which are merged before each search for a gap.
 */
#include "buffers/paging/FreeBlockIndex.h"
#include "foundation/NewOrNull.h"
#include "vyr/buffers/Pager.h"
#include "vyr/system/FileHandler.h"

#include <algorithm>
#include <cstdint>

namespace Vyr::Devices {

// The next offset is read from the handler's size, so mHandler has to be declared before it.
// Without a handler it starts at -1.
PageFileEntry::PageFileEntry(IBinaryIOHandler* handler, const wchar_t* fileName, int id)
    : mFreeBlocks(MakeUnique<FreeBlockIndex>()),
      mHandler(handler),
      mName(fileName),
      mID(id),
      mNextOffset(PageFileUsage()) {}

PageFileEntry::~PageFileEntry() {
    PageFileHandler(nullptr);
}

bool PageFileEntry::NextOffset(std::int64_t offset) {
    if (offset > mSizeLimit) {
        return false;
    }
    mNextOffset = int(offset);
    return true;
}

void PageFileEntry::PageFileHandler(IBinaryIOHandler* handler) {
    if (mHandler && mHandler != handler) {
        mHandler->Close();
        mHandler->Delete();
    }
    mHandler = handler;
}

int PageFileEntry::FindPageFileGap(int size) {
    ConsolidateFreeList();
    return mFreeBlocks->Take(size).value_or(kNoGap);
}

void PageFileEntry::ConsolidateFreeList() {
    // In offset order neighbours merge here, so that the index sees each run of released blocks once.
    std::ranges::sort(mReleased, {}, &FreeListEntry::offset);
    FreeListEntry run;
    // Released blocks {0, 10}, {10, 5} and {30, 5} reach the index as {0, 15} and {30, 5}.
    for (const FreeListEntry& block : mReleased) {
        if (run.size > 0 && std::int64_t(run.offset) + run.size == block.offset) {
            run.size += block.size;
        } else {
            mFreeBlocks->Add(run);
            run = block;
        }
    }
    mFreeBlocks->Add(run);
    mReleased.Clear();
}

int PageFileEntry::PageFileUsage() const {
    return mHandler ? mHandler->Size() : -1;
}

} // namespace Vyr::Devices
