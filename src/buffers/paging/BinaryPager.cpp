/*
 * Keeps blocks of bytes in page files and hands out handles that own them. Storing a block finds
 * it a place, makes its handle and then writes the bytes, so that a failed write gives the place
 * back through the handle's destructor. Pager and handles share a link, whose pointer turns null
 * when the pager goes. Nested calls take the link's mutex again on the same thread, so it has to
 * be recursive.
 */
#include "foundation/NewOrNull.h"
#include "vyr/buffers/Pager.h"
#include "vyr/objects/Scope.h"
#include "vyr/objects/Threads.h"
#include "vyr/system/FileHandler.h"
#include "vyr/system/Sys.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace Vyr::Devices {

/// What a pager shares with its handles, so that each can tell whether the pager is still there.
struct PagerLink {
    explicit PagerLink(BinaryPager* pager) : pager(pager) {}

    Threads::Mutex mutex; ///< Guards all of the pager's accounts and file accesses.
    // Atomic because IsValid reads it without the mutex. Whoever goes on to use the pager must
    // read it under the mutex, or the pager could be destroyed in between.
    std::atomic<BinaryPager*> pager;
};

namespace {

std::mutex gDiskManagerMutex;

// Copies in chunks, so 10000 bytes can go as 4096, 4096 and 1808. A read may bring less than asked
// for and the loop goes on with the rest, but a stream that ends early fails the copy with part of
// it already written.
bool CopyStream(IReadDataStream& stream, int offset, int size, IBinaryIOHandler& file) {
    if (!stream.Open()) {
        return false;
    }
    const ScopeExit close([&] { stream.Close(); });
    if (!stream.Seek(offset)) {
        return false;
    }

    constexpr std::size_t kChunkBytes = 4096;
    std::array<std::byte, kChunkBytes> chunk;
    while (size > 0) {
        const int read = stream.Read(chunk.data(), std::min(size, int(chunk.size())));
        if (read <= 0 || file.Write(chunk.data(), read) != read) {
            return false;
        }
        size -= read;
    }
    return true;
}

} // namespace

BinaryPageHandle::BinaryPageHandle(int fileID, int size, int offset) : PageHandle(fileID, size, offset) {
    if (const BinaryPager* pager = DiskManager::BinaryPager(false)) {
        mLink = pager->mLink;
    }
}

BinaryPageHandle::BinaryPageHandle(std::shared_ptr<PagerLink> link, int fileID, int size, int offset)
    : PageHandle(fileID, size, offset), mLink(std::move(link)) {}

BinaryPageHandle::~BinaryPageHandle() {
    DestroyCommittedPage();
}

bool BinaryPageHandle::IsValid() const {
    return PageHandle::IsValid() && (!mLink || mLink->pager);
}

bool BinaryPageHandle::DestroyCommittedPage() {
    if (mLink) {
        const Threads::Lock lock(mLink->mutex);
        if (BinaryPager* pager = mLink->pager) {
            pager->DeletePage(this);
        }
    }
    return true;
}

BinaryPager::BinaryPager() : mLink(std::make_shared<PagerLink>(this)) {}

BinaryPager::~BinaryPager() {
    // Waits for a handle that is just giving back its page. Handles that outlive the pager keep
    // the link and its mutex alive, find the null pointer and leave the deleted files alone.
    const Threads::Lock lock(mLink->mutex);
    mLink->pager = nullptr;
    for (PageFileEntry* file : mFiles) {
        file->Delete();
    }
}

/// The first gap in any file, or else the end of the last file, or else a new file.
BinaryPager::Place BinaryPager::Allocate(int size) {
    if (!CurrentPageFileEntry()) {
        return {};
    }
    for (PageFileEntry* file : mFiles) {
        if (const int offset = file->FindPageFileGap(size); offset != PageFileEntry::kNoGap) {
            return {file, offset};
        }
    }

    // Moves the file's end past the block: with the end at 4096, a size of 100 gives offset 4096
    // and a new end of 4196. The sum is made in 64 bits, so it cannot overflow before it meets the
    // size limit.
    const auto append = [&]() -> Place {
        PageFileEntry* file = CurrentPageFileEntry();
        const int offset = file->NextOffset();
        return file->NextOffset(std::int64_t(offset) + size) ? Place{file, offset} : Place{};
    };
    const Place place = append();
    return !place.file && CreatePageFile() ? append() : place;
}

template <class Writer>
PageHandle* BinaryPager::Store(int size, Writer write) {
    if (size < 0) {
        return nullptr;
    }
    // Held until the bytes are written, as the file position is shared. It is declared before the
    // handle, so a failed write destroys the handle while the lock is still held.
    const Threads::Lock lock(mLink->mutex);
    const auto [file, offset] = Allocate(size);
    if (!file) {
        return nullptr;
    }

    // From here on the block is the handle's, which gives it back if the write fails.
    std::unique_ptr<PageHandle> page(new BinaryPageHandle(mLink, file->PageFileID(), size, offset));
    if (!page) {
        // No handle exists to release the block, and its size is not yet counted in the load, so
        // just the free list needs it back.
        file->AddFreeListEntry(offset, size);
        return nullptr;
    }
    // Counted before the write, because a failed write ends in DeletePage, which takes the same
    // size off again.
    file->IncreasePageManagerLoad(size);
    IBinaryIOHandler* handler = SeekTo(page.get());
    return handler && write(*handler) ? page.release() : nullptr;
}

PageHandle* BinaryPager::CreatePageHandle(const void* data, int size) {
    if (!data) {
        return nullptr;
    }
    return Store(size, [&](IBinaryIOHandler& file) { return file.Write(data, size) == size; });
}

PageHandle* BinaryPager::CreatePageHandle(IReadDataStream* stream, int streamOffset, int size) {
    if (!stream) {
        return nullptr;
    }
    return Store(size, [&](IBinaryIOHandler& file) { return CopyStream(*stream, streamOffset, size, file); });
}

PageHandle* BinaryPager::CreatePage(const void* data, int size) {
    PageHandle* page = CreatePageHandle(data, size);
    return page ? page : new BinaryPageHandle;
}

bool BinaryPager::UpdatePage(const PageHandle* page, const void* data, int size) {
    const Threads::Lock lock(mLink->mutex);
    IBinaryIOHandler* file = SeekTo(page);
    return file && data && size == page->Size() && file->Write(data, size) == size;
}

bool BinaryPager::LoadPage(const PageHandle* page, void* const* data) {
    const Threads::Lock lock(mLink->mutex);
    IBinaryIOHandler* file = SeekTo(page);
    return file && data && *data && file->Read(*data, page->Size()) == page->Size();
}

void BinaryPager::DeletePage(PageHandle* page) {
    const Threads::Lock lock(mLink->mutex);
    if (PageFileEntry* file = FileOf(page)) {
        // Offset and size are read before the handle is invalidated. Without that last step its
        // destructor would come here again and release the block twice.
        file->DecreasePageManagerLoad(page->Size());
        file->AddFreeListEntry(page->Offset(), page->Size());
        page->Invalidate();
    }
}

/// Null unless the handle names a block that can be one of this pager's.
PageFileEntry* BinaryPager::FileOf(const PageHandle* page) const {
    if (!page || !page->IsValid() || page->FileID() < 0 || page->FileID() >= mFiles.Count()) {
        return nullptr;
    }
    const auto* linked = InterfaceCast<BinaryPageHandle>(page);
    if (linked && linked->mLink && linked->mLink != mLink) {
        return nullptr;
    }
    PageFileEntry* file = mFiles[page->FileID()];
    // In 64 bits, for an offset of 2147483000 and a size of 1000 add up to more than an int holds.
    const bool inFile = page->Offset() >= 0 && page->Size() >= 0 &&
                        std::int64_t(page->Offset()) + page->Size() <= file->NextOffset();
    return inFile ? file : nullptr;
}

IBinaryIOHandler* BinaryPager::SeekTo(const PageHandle* page) const {
    const PageFileEntry* file = FileOf(page);
    IBinaryIOHandler* handler = file ? file->PageFileHandler() : nullptr;
    if (handler) {
        handler->Seek(page->Offset());
    }
    return handler;
}

bool BinaryPager::CreatePageFile(const wchar_t* fileName, bool existing) {
    const Threads::Lock lock(mLink->mutex);
    IFileHandler* files = Sys::FileHandler();
    IBinaryIOHandler* handler = files ? files->OpenBinaryFile(fileName, existing) : nullptr;
    if (!handler) {
        return false;
    }
    // The number is the index that the file is about to get, by which FileOf finds it again. From
    // here on the entry owns the handler and closes it if a later step fails.
    auto file = MakeUnique<PageFileEntry>(handler, fileName, mFiles.Count());
    if (file->NextOffset() < 0 || !mFiles.Add(file.get())) {
        return false;
    }
    file.release();
    return true;
}

bool BinaryPager::CreatePageFile() {
    IFileHandler* files = Sys::FileHandler();
    KString name;
    if (!files || !files->CreateTempFileName(name)) {
        return false;
    }
    files->RegisterTempFile(name);
    return CreatePageFile(name.Text(), false);
}

PageFileEntry* BinaryPager::LoadPageFile(const wchar_t* fileName) {
    // One lock spans both steps, so that the last file is the one just opened. All that it holds
    // counts as in use.
    const Threads::Lock lock(mLink->mutex);
    if (!CreatePageFile(fileName, true)) {
        return nullptr;
    }
    PageFileEntry* file = CurrentPageFileEntry();
    file->IncreasePageManagerLoad(file->NextOffset());
    return file;
}

PageFileEntry* BinaryPager::CurrentPageFileEntry() {
    const Threads::Lock lock(mLink->mutex);
    return mFiles.Count() > 0 || CreatePageFile() ? mFiles[mFiles.Count() - 1] : nullptr;
}

std::int64_t BinaryPager::PageFileUsage() const {
    const Threads::Lock lock(mLink->mutex);
    std::int64_t total = 0;
    for (const PageFileEntry* file : mFiles) {
        total += std::max(file->PageFileUsage(), 0);
    }
    return total;
}

BinaryPager* DiskManager::msBinaryPager = nullptr;

BinaryPager* DiskManager::BinaryPager(bool create) {
    const std::lock_guard lock(gDiskManagerMutex);
    if (!msBinaryPager && create) {
        msBinaryPager = new (std::nothrow) Devices::BinaryPager;
    }
    return msBinaryPager;
}

void DiskManager::SetBinaryPager(Devices::BinaryPager* pager) {
    std::unique_lock lock(gDiskManagerMutex);
    Devices::BinaryPager* previous = std::exchange(msBinaryPager, pager);
    // Unlocked before the delete, as the old pager's destructor waits for the pager's own mutex
    // and would hold up callers of BinaryPager meanwhile.
    lock.unlock();
    if (previous != pager) {
        delete previous;
    }
}

} // namespace Vyr::Devices
