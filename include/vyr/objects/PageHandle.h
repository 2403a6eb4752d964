#pragma once

#include "vyr/objects/Object.h"

namespace Vyr::Objects {

/// Names a block of bytes in a page file. A default handle names none.
class VYR_OBJECTS_API PageHandle : public ARefCounted, public NetObjectCountImpl<PageHandle> {
public:
    VYR_OBJECT(PageHandle, ARefCounted, L"Vyr.Objects.PageHandle")

    static constexpr int UNSET = -1;

    PageHandle() = default;
    PageHandle(int fileID, int size, int offset) : mFileID(fileID), mSize(size), mOffset(offset) {}

    int FileID() const { return mFileID; }
    /// In bytes.
    int Size() const { return mSize; }
    int Offset() const { return mOffset; }

    virtual bool IsValid() const { return mOffset != UNSET; }
    virtual void Invalidate() { mOffset = UNSET; }

private:
    int mFileID = UNSET;
    int mSize = UNSET;
    int mOffset = UNSET;
};

} // namespace Vyr::Objects
