#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/KString.h"
#include "vyr/objects/List.h"
#include "vyr/objects/PageHandle.h"

#include <cstdint>
#include <memory>

namespace Vyr::Devices {

class FreeBlockIndex;
class IBinaryIOHandler;
struct PagerLink;

/// A run of free bytes in a page file.
struct FreeListEntry {
    int offset = 0;
    int size = 0;
};

/// One open page file and the account of its space. The file never shrinks; released blocks are used again.
class VYR_DEVICES_API PageFileEntry : public IDelete {
public:
    /// 1.8 GiB, which keeps every offset within 32 bits.
    static constexpr int kDefaultSizeLimit = 0x73333300;

    /// Takes the handler over.
    PageFileEntry(IBinaryIOHandler* handler, const wchar_t* fileName, int id);
    ~PageFileEntry() override;

    /// The end of the used part of the file; negative when the file cannot be used.
    int NextOffset() const { return mNextOffset; }
    /// False for an offset beyond the size limit.
    bool NextOffset(std::int64_t offset);
    /// No block ends beyond this offset.
    int SizeLimit() const { return mSizeLimit; }
    void SizeLimit(int limit) { mSizeLimit = limit; }
    int PageFileID() const { return mID; }
    void PageFileID(int id) { mID = id; }
    const KString& PageFileName() const { return mName; }
    void PageFileName(const KString& name) { mName = name; }
    IBinaryIOHandler* PageFileHandler() const { return mHandler; }
    /// Takes the handler over, and closes the previous one.
    void PageFileHandler(IBinaryIOHandler* handler);
    /// The bytes that belong to live pages.
    int PageManagerLoad() const { return mLoad; }

protected:
    friend class BinaryPager;

    static constexpr int kNoGap = -1;

    /// Takes `size` bytes from the front of the first free block that has them; answers their offset.
    int FindPageFileGap(int size);
    void AddFreeListEntry(int offset, int size) { mReleased.Add({offset, size}); }
    void ConsolidateFreeList();
    void IncreasePageManagerLoad(int bytes) { mLoad += bytes; }
    void DecreasePageManagerLoad(int bytes) { mLoad -= bytes; }
    int PageFileUsage() const;

private:
    std::unique_ptr<FreeBlockIndex> mFreeBlocks;
    _ArrayList<FreeListEntry> mReleased; // Not yet among the free blocks.
    IBinaryIOHandler* mHandler;
    KString mName;
    int mID;
    int mNextOffset;
    int mLoad = 0;
    int mSizeLimit = kDefaultSizeLimit;
};

using PageFileEntryList = _ArrayList<PageFileEntry*>;

/// A block in a page file, which is given back with the last reference. It stops being valid when its pager
/// goes.
class VYR_DEVICES_API BinaryPageHandle : public PageHandle {
public:
    VYR_INTERFACE(BinaryPageHandle, PageHandle, L"BinaryPageHandle")

    /// Names no block.
    BinaryPageHandle() = default;
    /// Names a block of the pager that `DiskManager` holds, such as one in a file from `LoadPageFile`.
    BinaryPageHandle(int fileID, int size, int offset);
    BinaryPageHandle(const BinaryPageHandle&) = delete;
    BinaryPageHandle& operator=(const BinaryPageHandle&) = delete;
    ~BinaryPageHandle() override;

    bool IsValid() const override;

protected:
    bool DestroyCommittedPage();

private:
    friend class BinaryPager;

    BinaryPageHandle(std::shared_ptr<PagerLink> link, int fileID, int size, int offset);

    std::shared_ptr<PagerLink> mLink;
};

/// Keeps blocks of memory in page files, which it opens through the system's file handler as they are needed.
/// Any thread may call it. It reports failures by its results alone.
class VYR_DEVICES_API BinaryPager {
public:
    BinaryPager();
    BinaryPager(const BinaryPager&) = delete;
    BinaryPager& operator=(const BinaryPager&) = delete;
    ~BinaryPager();

    /// Stores `size` bytes. The handle has no reference yet; null when they could not all be stored.
    PageHandle* CreatePageHandle(const void* data, int size);
    PageHandle* CreatePageHandle(IReadDataStream* stream, int streamOffset, int size);
    /// As `CreatePageHandle`, but failure gives a handle that is not valid.
    PageHandle* CreatePage(const void* data, int size);

    /// Rewrites a block in place. False for another size than the block's, which stays as it is; false also
    /// when the write fails, after which the block's contents are unknown.
    bool UpdatePage(const PageHandle* page, const void* data, int size);
    /// Reads a block into `*data`, which the caller has allocated.
    bool LoadPage(const PageHandle* page, void* const* data);
    /// Gives a block back and invalidates its handle.
    void DeletePage(PageHandle* page);

    /// Opens a further page file: one that exists, or else a new one.
    bool CreatePageFile(const wchar_t* fileName, bool existing);
    /// Opens a page file whose whole contents count as live pages. Null on failure.
    PageFileEntry* LoadPageFile(const wchar_t* fileName);
    /// The last page file, made if there is none. Null on failure.
    PageFileEntry* CurrentPageFileEntry();
    /// The size of all page files together, in bytes.
    std::int64_t PageFileUsage() const;

protected:
    /// Opens a new temporary page file.
    bool CreatePageFile();

private:
    friend class BinaryPageHandle;

    struct Place {
        PageFileEntry* file = nullptr;
        int offset = 0;
    };

    Place Allocate(int size);
    template <class Writer>
    PageHandle* Store(int size, Writer write);
    PageFileEntry* FileOf(const PageHandle* page) const;
    IBinaryIOHandler* SeekTo(const PageHandle* page) const;

    std::shared_ptr<PagerLink> mLink; // Holds the mutex, which the handles need beyond the pager's life.
    PageFileEntryList mFiles;         // By identifier; owned.
};

/// Holds the pager of the process.
class VYR_DEVICES_API DiskManager {
public:
    DiskManager() = delete;

    /// Null when there is none, unless `create` is set. Any thread may ask.
    static Devices::BinaryPager* BinaryPager(bool create);
    /// Takes `pager` over, which may be null, and destroys the one held before with all its pages.
    static void SetBinaryPager(Devices::BinaryPager* pager);

private:
    static Devices::BinaryPager* msBinaryPager;
};

} // namespace Vyr::Devices
