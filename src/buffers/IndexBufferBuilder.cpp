/*
 * Gathers indices in storage that grows on demand, or edits those of an existing index buffer in
 * place, and hands out an index buffer at the end. While mEdit is set, mIndices points into the
 * mapped buffer rather than into mStorage, so the capacity cannot change. Single indices,
 * triangles and arrays are written through Store, which makes room with CheckSize and converts to
 * the builder's width with Visit. ToIndexBuffer either ends the edit and returns that buffer, or
 * acquires one from the device's cache.
 */
#include "vyr/buffers/IndexBufferBuilder.h"

#include "buffers/EditedBuffer.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/BufferCache.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace Vyr::Devices {
namespace {

/// How many indices a list needs for the primitives of `count` indices.
std::int64_t ListLength(EPrimitiveType topology, int count) {
    switch (topology) {
        // Five strip indices make 4 lines, hence 8 list indices, or 3 triangles, hence 9. The sum
        // is 64 bit so that the caller can still compare it with INT_MAX.
        case EPrimitiveType::LineStrip: return 2 * std::int64_t(PrimitivesInElements(topology, count));
        case EPrimitiveType::TriangleStrip: return 3 * std::int64_t(PrimitivesInElements(topology, count));
        default: return count;
    }
}

// Unrolls strips and copies other topologies index by index. It writes as many entries as
// ListLength returns, so `out` needs that much room.
template <class Source, class Index>
void WriteAsList(EPrimitiveType topology, std::span<Source> source, std::uint32_t offset, Index* out) {
    // The comma fold runs from left to right, so the corners land in the order given.
    const auto emit = [&](auto... positions) { ((*out++ = Index(source[positions] + offset)), ...); };
    if (topology == EPrimitiveType::LineStrip) {
        // Adding to `i` instead of subtracting from the unsigned size keeps an empty source from
        // wrapping round to a huge limit.
        for (std::size_t i = 0; i + 1 < source.size(); ++i) {
            emit(i, i + 1);
        }
    } else if (topology == EPrimitiveType::TriangleStrip) {
        for (std::size_t i = 0; i + 2 < source.size(); ++i) {
            // Every second triangle of a strip is wound the other way, so its corners are
            // reversed: the strip 0 1 2 3 becomes 0 1 2 and 3 2 1.
            if (i % 2 == 0) {
                emit(i, i + 1, i + 2);
            } else {
                emit(i + 2, i + 1, i);
            }
        }
    } else {
        for (std::size_t i = 0; i < source.size(); ++i) {
            emit(i);
        }
    }
}

} // namespace

// Ties a write mapping to a reference on its buffer. Members are destroyed in reverse order, so
// the mapping goes while the buffer is still held; keep `buffer` declared first.
struct IndexBufferBuilder::Edit {
    explicit Edit(AIndexBuffer* edited) : buffer(edited), indices(edited, EAccessFlags::Write) {}

    AutoPtr<AIndexBuffer> buffer;
    MappedIndices indices;
};

/// Calls `function` with the indices as a pointer of their true type.
template <class Function>
void IndexBufferBuilder::Visit(Function function) const {
    if (mIsShort) {
        function(As<std::uint16_t>());
    } else {
        function(As<std::uint32_t>());
    }
}

IndexBufferBuilder::IndexBufferBuilder(int capacity, bool shortIndices) : mIsShort(shortIndices) {
    SetCapacity(capacity);
}

// The capacity becomes the source's count, whereas the copy constructor takes over the whole
// capacity. A null source leaves the builder empty.
IndexBufferBuilder::IndexBufferBuilder(const IndexBufferBuilder* source) {
    if (source) {
        CopyIndices(*source, source->mCount);
    }
}

IndexBufferBuilder::IndexBufferBuilder(AIndexBuffer* buffer) {
    EditBuffer(buffer);
}

IndexBufferBuilder::IndexBufferBuilder(const IndexBufferBuilder& other) : IndexBufferBuilder(0) {
    *this = other;
}

IndexBufferBuilder& IndexBufferBuilder::operator=(const IndexBufferBuilder& other) {
    if (this == &other) {
        return *this;
    }
    mPrimitiveType = other.mPrimitiveType;
    DropIndices();
    // This must precede CopyIndices, since SetCapacity refuses to work during an edit. Builders
    // that share an edit write to the same mapped indices, but each has its own count.
    mEdit = other.mEdit;
    if (mEdit) {
        mIndices = other.mIndices;
        mCapacity = other.mCapacity;
        mCount = other.mCount;
        mIsShort = other.mIsShort;
    } else {
        CopyIndices(other, other.mCapacity);
    }
    return *this;
}

IndexBufferBuilder::~IndexBufferBuilder() = default;

void IndexBufferBuilder::CopyIndices(const IndexBufferBuilder& source, int capacity) {
    // The width has to be set before Store runs, because Visit picks the element type by it.
    mIsShort = source.mIsShort;
    if (SetCapacity(capacity)) {
        source.Visit([&](const auto* indices) { Store(0, source.mCount, indices, 0); });
    }
}

void IndexBufferBuilder::DropIndices() {
    mStorage.reset();
    mIndices = nullptr;
    mCapacity = mCount = 0;
}

// Does not grow the builder. Raising the count brings in whatever lies in the storage, which is
// zero where nothing was written since it was allocated.
bool IndexBufferBuilder::SetCount(int count) {
    if (count < 0 || count > mCapacity) {
        return false;
    }
    mCount = count;
    return true;
}

bool IndexBufferBuilder::SetCapacity(int capacity) {
    if (mEdit) {
        ObjModel::Error(L"can't change size of existing buffer");
        return false;
    }
    // Zero is a valid way to free the storage; a negative capacity frees it too but reports
    // failure.
    if (capacity <= 0) {
        DropIndices();
        return capacity == 0;
    }
    // The new block is obtained before the old one is let go, so a failed allocation leaves the
    // indices untouched.
    std::unique_ptr<std::byte, VyrDeleter> storage(VyrAllocateArray<std::byte>(Bytes(capacity)));
    if (!storage) {
        return false;
    }

    // A smaller capacity cuts off the last indices. The copy must come before mStorage is
    // replaced, because mIndices points into the old block.
    mCount = std::min(mCount, capacity);
    if (mCount > 0) {
        std::memcpy(storage.get(), mIndices, Bytes(mCount));
    }
    std::memset(storage.get() + Bytes(mCount), 0, Bytes(capacity - mCount));
    mStorage = std::move(storage);
    mIndices = mStorage.get();
    mCapacity = capacity;
    return true;
}

// Grows to twice the needed end, at most INT_MAX: adding 4 indices at position 6 with a capacity
// of 8 needs 10 and allocates 20. During an edit it fails instead of growing.
bool IndexBufferBuilder::CheckSize(int start, int count) {
    const std::int64_t end = std::int64_t(start) + count;
    if (end <= mCapacity) {
        return true;
    }
    return !mEdit && end <= INT_MAX && SetCapacity(int(std::min<std::int64_t>(2 * end, INT_MAX)));
}

// Tells whether the indices fit into 16 bits: 65,535 does, 65,536 does not, and an empty builder
// passes.
bool IndexBufferBuilder::CheckShortIndex() const {
    return mIsShort || std::all_of(As<std::uint32_t>(), As<std::uint32_t>() + mCount,
                                   [](std::uint32_t index) { return index <= UINT16_MAX; });
}

// The position is not checked here or in SetAt, so the caller must keep it below the capacity. A
// wide index of 0xFFFFFFFF comes back as -1.
int IndexBufferBuilder::GetAt(int position) const {
    return mIsShort ? As<std::uint16_t>()[position] : int(As<std::uint32_t>()[position]);
}

void IndexBufferBuilder::SetAt(int position, std::uint32_t index) {
    Visit([&]<class Index>(Index* indices) { indices[position] = Index(index); });
}

/// Writes indices from position `start` on, and makes the last of them the last of the builder.
template <class Source>
bool IndexBufferBuilder::Store(int start, int count, const Source* source, int offset) {
    if (start < 0 || count < 0 || !CheckSize(start, count)) {
        return false;
    }
    Visit([&]<class Index>(Index* indices) {
        for (int i = 0; i < count; ++i) {
            // Unsigned addition makes negative offsets work by wrapping: index 5 with offset -2
            // gives 3. A short builder keeps the low 16 bits of the sum.
            indices[start + i] = Index(std::uint32_t(source[i]) + std::uint32_t(offset));
        }
    });
    // Storing 2 indices from position 1 leaves a count of 3, even if there were 10 before.
    mCount = start + count;
    return true;
}

bool IndexBufferBuilder::AddIndex(int index) {
    return Store(mCount, 1, &index, 0);
}

bool IndexBufferBuilder::AddTriangle(int a, int b, int c) {
    const int corners[] = {a, b, c};
    return Store(mCount, 3, corners, 0);
}

bool IndexBufferBuilder::AddIndices(int sourceStart, int count, const std::uint16_t* indices, int offset) {
    return SetIndices(mCount, sourceStart, count, indices, offset);
}

bool IndexBufferBuilder::AddIndices(int sourceStart, int count, const std::uint32_t* indices, int offset) {
    return SetIndices(mCount, sourceStart, count, indices, offset);
}

// `sourceStart` skips entries of the source, while `offset` is added to each value: with 3 and
// 100, the first index written is indices[3] + 100.
bool IndexBufferBuilder::SetIndices(int start, int sourceStart, int count, const std::uint16_t* indices,
                                    int offset) {
    return Store(start, count, indices + sourceStart, offset);
}

bool IndexBufferBuilder::SetIndices(int start, int sourceStart, int count, const std::uint32_t* indices,
                                    int offset) {
    return Store(start, count, indices + sourceStart, offset);
}

bool IndexBufferBuilder::AddIndices(AIndexBuffer* source, int baseVertex, EPrimitiveType type) {
    const MappedIndices mapped(source);
    const std::int64_t added = ListLength(Topology(type), mapped.Count());
    // Room is made before Visit fetches the target pointer, because growing replaces the storage.
    if (!mapped || added > INT_MAX || !CheckSize(mCount, int(added))) {
        return false;
    }

    // The mapping succeeded, so `source` is not null here. A base vertex of 100 and a source
    // offset of 20 raise each index by 120.
    const std::uint32_t offset = std::uint32_t(baseVertex) + std::uint32_t(source->VertexIndexOffset());
    mapped.Visit([&](auto from) {
        Visit([&](auto* indices) { WriteAsList(Topology(type), from, offset, indices + mCount); });
    });
    mCount += int(added);
    return true;
}

void IndexBufferBuilder::AppendIndexBufferBuilder(const IndexBufferBuilder& other) {
    InsertIndexBufferBuilder(other, mCount);
}

void IndexBufferBuilder::InsertIndexBufferBuilder(const IndexBufferBuilder& other, int position) {
    const int count = mCount;
    const int added = other.mCount;
    // This does not grow the builder. As the room is known to suffice, Store keeps the storage in
    // place, which matters when it reads from the same builder.
    if ((mIsShort && other.mIsShort) || position < 0 || position > count || added > mCapacity - count) {
        return;
    }
    // Appending and then rotating also serves a builder that is inserted into itself.
    other.Visit([&](const auto* indices) { Store(count, added, indices, 0); });
    // Inserting 8 9 at position 1 of 1 2 3 4 first gives 1 2 3 4 8 9, and the rotation turns that
    // into 1 8 9 2 3 4.
    Visit([&](auto* indices) { std::rotate(indices + position, indices + count, indices + count + added); });
}

void IndexBufferBuilder::EditBuffer(AIndexBuffer* buffer) {
    const AutoPtr<AIndexBuffer> keep = buffer; // It may be the one whose edit ends here.
    DropIndices();
    mEdit.reset();
    // A null buffer just ends the current edit and leaves the builder empty.
    if (!buffer) {
        return;
    }
    mEdit = std::make_shared<Edit>(buffer);
    mIndices = mEdit->indices.Data();
    mIsShort = buffer->HasShortIndex();
    // The count is also the capacity, so an edit can shorten the indices but not extend them.
    mCapacity = mCount = mEdit->indices.Count();
}

AIndexBuffer* IndexBufferBuilder::EndEdit() {
    if (!mEdit) {
        return nullptr;
    }
    // This reference keeps the buffer alive while the builder lets go of the edit, and HandBack
    // then settles whether it was the last one.
    AutoPtr<AIndexBuffer> buffer = mEdit->buffer;
    mEdit.reset();
    DropIndices();
    mIsShort = false;
    return HandBack(std::move(buffer));
}

AIndexBuffer* IndexBufferBuilder::ToIndexBuffer(AVirtualDevice* device, bool shortIndices,
                                                EResourceUsage usage, EAccessFlags access, EBufferState state,
                                                bool dualBuffer) {
    // An edited buffer is returned as it is, with the other arguments ignored, and the builder
    // starts again with empty storage of the default capacity.
    if (AIndexBuffer* edited = EndEdit()) {
        SetCapacity(kDefaultCapacity);
        return edited;
    }
    BufferCache* cache = BufferCache::Of(device);
    if (!cache) {
        return nullptr;
    }
    // If the device reports ShortIndex, wide indices are made short whatever the caller asked for.
    // A single index of 70,000 then makes the result null.
    if (!mIsShort && device && device->Caps()->ShortIndex()) {
        if (!CheckShortIndex()) {
            return nullptr;
        }
        shortIndices = true;
    }
    const EElementFormat format = shortIndices ? EElementFormat::Index16 : EElementFormat::Index32;
    // The format is that of the wanted buffer and mIsShort that of the data, and the two may
    // differ.
    return cache->Acquire(mCount, format, mIsShort, mIndices, usage, access, state, dualBuffer);
}

} // namespace Vyr::Devices
