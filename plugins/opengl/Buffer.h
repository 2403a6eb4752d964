#pragma once

#include "common/DeviceMemoryShare.h"
#include "opengl/native/SharedObject.h"
#include "vyr/buffers/Buffer.h"
#include "vyr/buffers/DeviceBuffer.h"
#include "vyr/buffers/IndexBuffer.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/objects/Formats.h"

#include <atomic>
#include <mutex>
#include <optional>

namespace Vyr::Devices::OpenGL {

/// The device's half of a vertex or an index buffer.
///
/// Maps work on a copy in system memory, so that one thread can read a buffer while another draws from it. A
/// dynamic buffer keeps its copy, and what is written there is sent just before the next draw: thousands of
/// small appends then cost one call to the driver.
class Buffer final : public ADeviceBuffer {
public:
    /// `data` may be null. For an index buffer `shortData` gives their width. Null when memory does not
    /// suffice.
    static Buffer* Create(AVirtualDevice& device, Driver& driver, IBuffer& owner, const void* data,
                          bool shortData);

    /// The device buffer of `owner`, with all its data on the device; null if they cannot be brought there.
    /// Needs a context current.
    static Buffer* ForDrawing(IBuffer* owner);
    /// What `ForDrawing` found for an owner, so that the next draw from it need not look again.
    struct Found {
        const ADeviceBuffer* device = nullptr;
        Buffer* buffer = nullptr;
        std::uint64_t serial = 0;                ///< Of the buffer's object.
        std::uint64_t ended = ~std::uint64_t{0}; ///< `sEnded` then. Nothing found matches no count.
        /// The owner, when it is a plain `VertexBuffer` or `AIndexBuffer` of no subclass: its device buffer
        /// and its layout are then read where they are kept, without a call.
        const IBuffer* plain = nullptr;
    };
    /// `ForDrawing`, which answers at once what it found the last time, while that still holds: no buffer of
    /// ours has ended since, so the one found still lives; the owner, or the member of a set, still has it;
    /// it still has the same object; and it has nothing to send before a draw, which only a dynamic or a
    /// client buffer may have.
    template <class Owner>
    static Buffer* ForDrawing(Owner* owner, Found& last) {
        if (StillFound(owner, last)) [[likely]] {
            return last.buffer;
        }
        return FindForDrawing(owner, last);
    }
    /// Whether `ForDrawing` would answer at once what it found the last time.
    template <class Owner>
    [[gnu::always_inline]] static bool StillFound(const Owner* owner, const Found& last) {
        return owner && last.ended == sEnded.load(std::memory_order_acquire) &&
               DeviceBufferOf(owner, last) == last.device &&
               last.buffer->mBuffer.ID().serial == last.serial && !last.buffer->mKeepsCopy &&
               !last.buffer->mIsClientBuffer;
    }
    /// The count of buffers that have ended, which `Found::ended` was read from.
    [[gnu::always_inline]] static std::uint64_t EndedCount() {
        return sEnded.load(std::memory_order_acquire);
    }
    /// `StillFound` for the owner that `last` found as plain, with `EndedCount` read already: in one run of
    /// compares once the found buffer is known to live.
    template <class Plain>
    [[gnu::always_inline]] static bool PlainStillFound(const Plain& owner, const Found& last,
                                                       std::uint64_t ended) {
        if (last.ended != ended) [[unlikely]] {
            return false;
        }
        // The first compare is made the int that `&` would make of it: clang takes `&` between compares that
        // call for a slip of `&&`.
        const Buffer& buffer = *last.buffer;
        return static_cast<int>(owner.Plain::BufferImp::DeviceBuffer() == last.device) &
               (buffer.mBuffer.ID().serial == last.serial) & !buffer.mKeepsCopy & !buffer.mIsClientBuffer;
    }
    /// The stream's own start and stride, in words, as `StartOffset(0)` and `Stride(0)` answer them.
    [[gnu::always_inline]] static int StartOffsetOf(const AVertexBuffer& stream, const Found& found) {
        return &stream == found.plain ? static_cast<const VertexBuffer&>(stream).StartOffset()
                                      : stream.StartOffset(0);
    }
    [[gnu::always_inline]] static int StrideOf(const AVertexBuffer& stream, const Found& found) {
        return &stream == found.plain ? static_cast<const VertexBuffer&>(stream).Stride() : stream.Stride(0);
    }
    ~Buffer() override;

    ObjectID ID() const { return mBuffer.ID(); }
    std::size_t SizeInBytes() const { return mSize; }
    /// The buffer as one row of texels of a float format. Needs a context current.
    ObjectID TextureView(EFormat format);

    void Initialize(bool shortIndices, const void* data) override { Fill(data, shortIndices); }
    void Initialize(const void* data) override { Fill(data, false); }
    void SetClientObject(const void* data) override;

    /// The object of a dynamic buffer lacks what was written since the last draw.
    void* DeviceObject() override { return mBuffer.Handle(); }
    void* AsDeviceTexture() override { return AsDeviceTexture(0); }
    void* AsDeviceTexture(int stream) override;
    void ReleaseGPUResource() override;
    std::uint64_t DeviceSizeInMemory(std::uint64_t logicalSize) const override { return logicalSize; }

    bool Update(int first, int count, const void* data, bool hint) override;
    bool IsMappable(EAccessFlags) const override { return true; }
    void* Map(EAccessFlags access, unsigned first, unsigned count) override;
    void UnMap() override;
    void UnMapWritten(unsigned first, unsigned count) override;
    bool NeedsDiskCopy() const override { return false; }

private:
    struct ByteRange {
        std::size_t offset = 0;
        std::size_t size = 0;

        /// Grows to cover the other range too.
        void Extend(const ByteRange& other);
    };

    Buffer(AVirtualDevice& device, Driver& driver, IBuffer& owner);
    static Buffer* FindForDrawing(IBuffer* owner, Found& last);
    static Buffer* FindForDrawing(AVertexBuffer* owner, Found& last);
    static Buffer* FindForDrawing(AIndexBuffer* owner, Found& last);
    static const ADeviceBuffer* DeviceBufferOf(const AVertexBuffer* owner, const Found& last) {
        return owner == last.plain ? static_cast<const VertexBuffer*>(owner)->BufferImp::DeviceBuffer()
                                   : owner->DeviceBuffer();
    }
    static const ADeviceBuffer* DeviceBufferOf(const AIndexBuffer* owner, const Found& last) {
        return owner == last.plain ? owner->BufferImp::DeviceBuffer() : owner->DeviceBuffer();
    }

    /// Rises as each buffer ends.
    static std::atomic<std::uint64_t> sEnded;

    std::size_t OwnerSizeInBytes() const;
    /// Nothing when the elements do not lie within the buffer. A count of 0 reaches to the end.
    std::optional<ByteRange> RangeOf(std::size_t first, std::size_t count) const;
    bool Fill(const void* data, bool shortData);
    bool MakeCopy();
    void DropCopy();
    /// Needs a context current and the map lock held.
    void SendWritten();

    std::shared_ptr<Driver> mDriver;
    IBuffer& mOwner;
    const bool mIsClientBuffer;
    const void* mClientData = nullptr;
    SharedObject mBuffer;
    std::size_t mSize = 0;
    DeviceMemoryShare mMemoryShare;
    SharedObject mTextureView;
    EFormat mTextureViewFormat = EFORMAT_UNKNOWN;

    std::mutex mMapLock;
    bool mKeepsCopy = false;
    std::unique_ptr<std::byte[]> mCopy; // as large as the buffer
    ByteRange mBeingWritten;
    ByteRange mWritten; // what the copy has and the driver has not
};

} // namespace Vyr::Devices::OpenGL
