/*
 * Keeps the OpenGL buffer behind a vertex or index buffer and moves data between it, the client
 * and an optional copy in memory. Dynamic buffers keep that copy for good: updates and maps change
 * it and note the range, which goes to the driver when the buffer is next drawn from or used as a
 * texture. Other buffers are written at once, and have a copy only while mapped. Client buffers
 * hold just a pointer, whose data is sent for each draw. mMapLock guards the copy and its ranges
 * during updates, maps and draws.
 */
#include "opengl/Buffer.h"

#include "opengl/RememberedCast.h"
#include "opengl/native/PixelFormats.h"
#include "vyr/buffers/IndexBuffer.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/textures/Raster.h"

#include <algorithm>
#include <vector>

namespace Vyr::Devices::OpenGL {
namespace {

// The size is that of the result, so 12 bytes of 32-bit indices read three 16-bit ones, 6 bytes,
// from `data`.
template <class To, class From>
std::vector<std::byte> ConvertIndices(const void* data, std::size_t sizeInBytes) {
    std::vector<std::byte> converted(sizeInBytes);
    std::copy_n(static_cast<const From*>(data), sizeInBytes / sizeof(To),
                reinterpret_cast<To*>(converted.data()));
    return converted;
}

} // namespace

// Grows to the smallest range that covers both, with any gap between them: {0, 16} and {64, 16}
// give {0, 80}.
void Buffer::ByteRange::Extend(const ByteRange& other) {
    if (size == 0) {
        *this = other;
    } else if (other.size > 0) {
        const std::size_t end = std::max(offset + size, other.offset + other.size);
        offset = std::min(offset, other.offset);
        size = end - offset;
    }
}

Buffer::Buffer(AVirtualDevice& device, Driver& driver, IBuffer& owner)
    : ADeviceBuffer(&device),
      mDriver(driver.shared_from_this()),
      mOwner(owner),
      mIsClientBuffer(HasAny(owner.BufferState(), EBufferState::ClientMemory)) {}

// Counts the buffers destroyed so far. A Found carries the count from before its search, so a
// different count now means that some buffer has ended since.
std::atomic<std::uint64_t> Buffer::sEnded = 0;

Buffer::~Buffer() {
    sEnded.fetch_add(1, std::memory_order_release);
}

Buffer* Buffer::Create(AVirtualDevice& device, Driver& driver, IBuffer& owner, const void* data,
                       bool shortData) {
    std::unique_ptr<Buffer> buffer(new Buffer(device, driver, owner));
    return buffer && buffer->Fill(data, shortData) ? buffer.release() : nullptr;
}

// Creates the device object if there is none yet, and brings the OpenGL buffer up to date before
// handing it out. Null if there is no owner or the transfer fails.
Buffer* Buffer::ForDrawing(IBuffer* owner) {
    if (!owner || (!owner->DeviceObject() && !owner->TransferToHWMemory())) {
        return nullptr;
    }
    auto* const buffer = RememberedCast<Buffer>(owner->DeviceBuffer());
    // A core context cannot draw from the client's memory, and the client may have changed it since the last
    // draw.
    if (buffer && buffer->mIsClientBuffer && buffer->mClientData) {
        glNamedBufferData(buffer->mBuffer.Name(), buffer->mSize, buffer->mClientData, GL_STREAM_DRAW);
    }
    if (buffer && buffer->mKeepsCopy) {
        const std::scoped_lock lock(buffer->mMapLock);
        buffer->SendWritten();
    }
    return buffer;
}

Buffer* Buffer::FindForDrawing(IBuffer* owner, Found& last) {
    // Counted first: a buffer that ends while this one is found must not be taken for it later.
    const std::uint64_t ended = sEnded.load(std::memory_order_acquire);
    Buffer* const buffer = ForDrawing(owner);
    last = buffer ? Found{owner->DeviceBuffer(), buffer, buffer->mBuffer.ID().serial, ended} : Found{};
    return buffer;
}

Buffer* Buffer::FindForDrawing(AVertexBuffer* owner, Found& last) {
    Buffer* const buffer = FindForDrawing(static_cast<IBuffer*>(owner), last);
    // The exact type is compared, so `plain` stays null for an owner of a derived class.
    last.plain = buffer && typeid(*owner) == typeid(VertexBuffer) ? owner : nullptr;
    return buffer;
}

Buffer* Buffer::FindForDrawing(AIndexBuffer* owner, Found& last) {
    Buffer* const buffer = FindForDrawing(static_cast<IBuffer*>(owner), last);
    last.plain = buffer && typeid(*owner) == typeid(AIndexBuffer) ? owner : nullptr;
    return buffer;
}

// Takes the capacity, not the part in use. Whatever is not an index buffer is treated as a vertex
// buffer, at 4 bytes a float.
std::size_t Buffer::OwnerSizeInBytes() const {
    if (mOwner.BufferType() == EBufferType::Index) {
        return static_cast<const AIndexBuffer&>(mOwner).CapacityInBytes();
    }
    return static_cast<const AVertexBuffer&>(mOwner).CapacityInFloats(0) * sizeof(float);
}

bool Buffer::Fill(const void* data, bool shortData) {
    // Set first, since the conversion and the upload below both go by it.
    mSize = OwnerSizeInBytes();
    std::vector<std::byte> converted;
    // `shortData` tells the width of the caller's indices, and the element size that of the
    // owner's. `converted` is declared outside this block because `data` points into it until the
    // upload.
    if (data && mOwner.BufferType() == EBufferType::Index && shortData != (mOwner.ElementSizeBytes() == 2)) {
        converted = shortData ? ConvertIndices<std::uint32_t, std::uint16_t>(data, mSize)
                              : ConvertIndices<std::uint16_t, std::uint32_t>(data, mSize);
        data = converted.data();
    }

    const ResourceScope scope(*mDriver);
    if (!mBuffer) {
        mBuffer = SharedObject::NewBuffer(*mDriver);
    }
    const bool isDynamic = HasAny(mOwner.Usage(), EResourceUsage::Dynamic);
    const bool filled = Succeeds([&] {
        glNamedBufferData(mBuffer.Name(), mSize, data, isDynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        // Storage made without data has undefined contents; a null value here clears it to zeros.
        if (!data && mSize > 0 && !isDynamic) {
            glClearNamedBufferData(mBuffer.Name(), GL_R8, GL_RED, GL_UNSIGNED_BYTE, nullptr);
        }
        glFlush(); // for the contexts of other threads
    });
    // The old copy may have another size, so it goes before a new one is made.
    DropCopy();
    mKeepsCopy = isDynamic && !mIsClientBuffer;
    if (!filled || (mKeepsCopy && !MakeCopy())) {
        ReleaseGPUResource();
        return false;
    }
    if (mKeepsCopy && data) {
        std::copy_n(static_cast<const std::byte*>(data), mSize, mCopy.get());
    } else if (mKeepsCopy) {
        std::fill_n(mCopy.get(), mSize, std::byte{});
    }
    mMemoryShare.Set(mIsClientBuffer ? 0 : mSize);
    return true;
}

// The new bytes are not initialised; the caller has to fill what it will use. Running out of
// memory gives false, not an exception.
bool Buffer::MakeCopy() {
    mCopy.reset(new (std::nothrow) std::byte[mSize]);
    return mCopy != nullptr;
}

void Buffer::DropCopy() {
    mCopy.reset();
    mBeingWritten = mWritten = {};
}

// Emptying the range as it is read keeps a second call from sending it again. The callers hold
// mMapLock.
void Buffer::SendWritten() {
    if (const ByteRange range = std::exchange(mWritten, {}); range.size > 0) {
        glNamedBufferSubData(mBuffer.Name(), range.offset, range.size, mCopy.get() + range.offset);
        glFlush(); // for the contexts of other threads
    }
}

void Buffer::SetClientObject(const void* data) {
    if (!mIsClientBuffer) {
        ADeviceBuffer::SetClientObject(data);
        return;
    }
    mClientData = data;
    // With null the size becomes 0, which makes RangeOf refuse whatever is asked.
    mSize = data ? OwnerSizeInBytes() : 0;
}

void Buffer::ReleaseGPUResource() {
    mTextureView = {};
    mBuffer = {};
    mSize = 0;
    DropCopy();
    mMemoryShare.Set(0);
}

// The view reads the buffer's own storage, so new contents need no new view. One view is kept, and
// it is made again when another format is asked for.
ObjectID Buffer::TextureView(EFormat format) {
    const PixelFormat* const texel = FindPixelFormat(format);
    if (!texel || !mBuffer) {
        return {};
    }
    if (!mTextureView || format != mTextureViewFormat) {
        mTextureView = SharedObject::NewTexture(*mDriver, GL_TEXTURE_BUFFER);
        mTextureViewFormat = format;
        glTextureBuffer(mTextureView.Name(), texel->internalFormat, mBuffer.Name());
    }
    return mTextureView.ID();
}

void* Buffer::AsDeviceTexture(int stream) {
    const bool holdsVertices = mOwner.BufferType() == EBufferType::Vertex;
    const IBaseRaster* const view =
        holdsVertices ? static_cast<AVertexBuffer&>(mOwner).AsTexture(stream) : nullptr;
    const ResourceScope scope(*mDriver);
    const std::scoped_lock lock(mMapLock);
    // Changes still waiting in the copy must reach the driver before a shader reads them.
    SendWritten();
    return view && TextureView(view->Format()).name ? mTextureView.Handle() : nullptr;
}

// Turns elements into bytes; a count of 0 reaches to the end. With 2-byte elements and 100 bytes,
// (10, 0) gives offset 20 and size 80, while (10, 41) is refused, as 82 bytes exceed the 80 left.
std::optional<Buffer::ByteRange> Buffer::RangeOf(std::size_t first, std::size_t count) const {
    const std::size_t elementSize = mOwner.ElementSizeBytes();
    const std::size_t offset = first * elementSize;
    if (offset >= mSize || count * elementSize > mSize - offset) {
        return std::nullopt;
    }
    return ByteRange{offset, count > 0 ? count * elementSize : mSize - offset};
}

bool Buffer::Update(int first, int count, const void* data, bool /*hint*/) {
    if (count == 0) {
        return true; // Only a map takes that for "to the end".
    }
    // A negative number is turned away here, before it could become a huge unsigned one.
    const auto range = first >= 0 && count > 0 ? RangeOf(first, count) : std::nullopt;
    if (!range || !data || mIsClientBuffer) {
        return false;
    }
    // Needs no OpenGL call, so several updates before a draw are merged into one transfer.
    if (mKeepsCopy) {
        const std::scoped_lock lock(mMapLock);
        std::copy_n(static_cast<const std::byte*>(data), range->size, mCopy.get() + range->offset);
        mWritten.Extend(*range);
        return true;
    }
    const ResourceScope scope(*mDriver);
    glNamedBufferSubData(mBuffer.Name(), range->offset, range->size, data);
    glFlush();
    return true;
}

void* Buffer::Map(EAccessFlags access, unsigned first, unsigned count) {
    const std::optional<ByteRange> range = RangeOf(first, count);
    if (!range || access == EAccessFlags::None) {
        return nullptr;
    }
    if (mIsClientBuffer) {
        return const_cast<std::byte*>(static_cast<const std::byte*>(mClientData)) + range->offset;
    }
    std::optional<ResourceScope> scope;
    // A buffer with a kept copy is mapped without touching OpenGL.
    if (!mKeepsCopy) {
        scope.emplace(*mDriver);
    }
    const std::scoped_lock lock(mMapLock);
    const bool willWrite = access != EAccessFlags::Read;
    if (!mCopy) {
        if (!MakeCopy()) {
            return nullptr;
        }
        // A writer is alone, but a reader may be joined by others who want another part.
        const ByteRange needed = willWrite ? *range : ByteRange{0, mSize};
        // A writer's range is read back as well: UnMap sends all of it, so the bytes that the
        // writer skips must hold their present values.
        glGetNamedBufferSubData(mBuffer.Name(), needed.offset, needed.size, mCopy.get() + needed.offset);
    }
    if (willWrite) {
        mBeingWritten = *range;
    }
    return mCopy.get() + range->offset;
}

void Buffer::UnMap() {
    std::optional<ResourceScope> scope;
    if (!mKeepsCopy) {
        scope.emplace(*mDriver);
    }
    const std::scoped_lock lock(mMapLock);
    // With a kept copy the range just joins those that wait for the next draw. Otherwise it is
    // sent now and the copy dropped, which ends the life of the pointer that Map returned.
    mWritten.Extend(std::exchange(mBeingWritten, {}));
    if (!mKeepsCopy) {
        SendWritten();
        DropCopy();
    }
}

// Narrows the mapped range to the part that was written, both in elements from the start of the
// buffer. With bytes 0 to 400 mapped and 100 to 200 written, 100 bytes are sent; without an
// overlap, none.
void Buffer::UnMapWritten(unsigned first, unsigned count) {
    if (const std::optional<ByteRange> written = RangeOf(first, count)) {
        const std::scoped_lock lock(mMapLock);
        // A mapping may reach well past what its writer used; only what it wrote goes to the driver.
        const std::size_t begin = std::max(written->offset, mBeingWritten.offset);
        const std::size_t end =
            std::min(written->offset + written->size, mBeingWritten.offset + mBeingWritten.size);
        mBeingWritten = end > begin ? ByteRange{begin, end - begin} : ByteRange{};
    }
    // The lock above is released by now, as UnMap takes it itself.
    UnMap();
}

} // namespace Vyr::Devices::OpenGL
