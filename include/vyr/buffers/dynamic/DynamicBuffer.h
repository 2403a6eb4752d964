#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/system/Types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The buffers through which the draw manager streams a client's data. All sizes and offsets are in bytes.

namespace Vyr::Devices {

class ADrawContext;
class AIndexBuffer;
class AVertexBuffer;
class AVertexFormat;
class AVirtualDevice;
class IDeviceResource;
class VertexBufferSet;

/// `IDeviceResource::OnDeviceLost`, `OnDeviceDispose` or `OnDeviceRestored`.
using DeviceNotification = bool (IDeviceResource::*)();

/// Device storage to which draw after draw is appended: an index buffer, and either one interleaved vertex
/// stream or a stream for each field.
class VYR_DEVICES_API DynamicBuffer {
public:
    static constexpr int kMaxStreams = 16;

    /// Each stream has the whole vertex capacity. Without a positive index capacity there is no index buffer.
    /// @param perCommandList  Whether each command list discards the buffer when it first maps it.
    DynamicBuffer(AVirtualDevice* device, int vertexBytes, int indexBytes, bool multiStream,
                  bool perCommandList);
    DynamicBuffer(const DynamicBuffer&) = delete;
    DynamicBuffer& operator=(const DynamicBuffer&) = delete;
    virtual ~DynamicBuffer();

    AVirtualDevice* VirtualDevice() const { return mDevice; }
    /// Hands the buffer to another device. It keeps its storage among the devices of one root.
    void VirtualDevice(AVirtualDevice* device);

    int VertexCapacity() const { return mVertexCapacity; }
    int IndexCapacity() const { return mIndexCapacity; }
    /// 2 on a device that has only 16-bit indices, else 4.
    int IndexSize() const { return mIndexSize; }
    bool IsMultiStream() const { return mIsMultiStream; }
    bool IsPerCommandList() const { return mIsPerCommandList; }

    /// \name Room
    ///@{
    int StreamOffset(int stream) const { return mStreamOffsets[stream]; }
    int IndexOffset() const { return mIndexOffset; }
    /// The capacity less what all streams together hold.
    int FreeVertexBytes() const;
    int FreeIndexBytes() const { return mIndexCapacity - mIndexOffset; }
    bool CanFit(int vertexBytes, int indexBytes, bool multiStream) const;
    /// Moves the write offsets past a draw that has been copied.
    void Advance(const AVertexFormat& format, int vertexCount, int indexCount);
    /// Starts again at offset 0 without a fence, so that the next maps discard.
    void Reset();
    ///@}

    /// \name Fence
    ///@{
    /// The device's `CommandListCounter` when the contents were last submitted; 0 for none.
    std::uint64_t Fence() const { return mFence; }
    void Fence(std::uint64_t fence) { mFence = fence; }
    void WaitForFence() const;
    ///@}

    /// \name Writing
    /// A map opens so many bytes at the write offset, which it does not move; it is null when they are not
    /// there. Every map, also one that fails, needs its unmap, which the two `Write` operations see to.
    ///@{
    float* MapVertexStream(int bytes, int stream);
    void UnMapVertexStream(int bytes, int stream);
    void* MapIndexStream(int bytes);
    void UnMapIndexStream(int bytes);

    /// Calls `fill` with the mapped bytes; false when they cannot be mapped.
    template <class Fill>
    bool WriteVertices(int bytes, int stream, Fill fill) {
        float* const vertices = MapVertexStream(bytes, stream);
        if (vertices) {
            fill(vertices);
        }
        UnMapVertexStream(bytes, stream);
        return vertices != nullptr;
    }
    template <class Fill>
    bool WriteIndices(int bytes, Fill fill) {
        void* const indices = MapIndexStream(bytes);
        if (indices) {
            fill(indices);
        }
        UnMapIndexStream(bytes);
        return indices != nullptr;
    }

    /// Whether the next map will discard what the buffer holds, because a new command list has begun.
    bool IsStale() const;
    ///@}

    /// \name Held mappings
    /// While mappings are held, the first map of a stream opens it from the write offset to its end, later
    /// maps reuse that mapping until the buffer goes stale, and unmaps wait for `ReleaseMappings`, which
    /// commits what the write offsets have passed. A buffer that gathers many small draws so maps once for
    /// each batch. Binding the buffer, resetting it and notifying it release the mappings first.
    ///@{
    void HoldMappings(bool hold);
    void ReleaseMappings();
    ///@}

    /// Binds the buffer for one draw. A multi-stream buffer has field i in stream i, and starts at 0.
    void SetVertexFormat(ADrawContext& context, AVertexFormat* format, int startBytes, int vertexCount,
                         bool useIndices);

    /// Passes the notification to each stream and to the index buffer; true when all of them answer true.
    bool Notify(DeviceNotification notification);
    bool OnDeviceLost();
    bool OnDeviceDispose();
    /// Also resets the buffer.
    bool OnDeviceRestored();

private:
    int StreamCount() const { return mIsMultiStream ? kMaxStreams : 1; }
    void CreateStorage();
    EAccessFlags AccessAt(int offset, std::uint64_t& counterAtLastMap) const;
    bool HasCounterMoved(std::uint64_t counterAtLastMap) const;
    VertexBufferSet& StreamSetFor(AVertexFormat& format);

    /// An open map that later writes reuse; `start` is the write offset at which it was opened.
    struct HeldMapping {
        std::byte* data = nullptr;
        int start = 0;
    };
    float* MapVertexRange(int stream, int offset, int bytes);
    void UnMapVertexRange(int stream, int offset, int bytes);
    void* MapIndexRange(int offset, int bytes);
    void UnMapIndexRange(int offset, int bytes);
    template <class Open>
    std::byte* MapHeld(HeldMapping& held, int offset, int bytes, int capacity, std::uint64_t counter,
                       Open open);

    AutoPtr<AVirtualDevice> mDevice;
    const int mVertexCapacity;
    const int mIndexCapacity;
    const bool mIsMultiStream;
    const bool mIsPerCommandList;
    int mIndexSize = 0;

    std::array<AutoPtr<AVertexBuffer>, kMaxStreams> mStreams;
    AutoPtr<AIndexBuffer> mIndexBuffer;
    AutoPtr<VertexBufferSet> mStreamSet;
    AutoPtr<AVertexFormat> mStreamSetSource; ///< The format that the set was last laid out for.

    std::array<int, kMaxStreams> mStreamOffsets = {};
    int mIndexOffset = 0;
    std::uint64_t mVertexCounter = 0; ///< The device's `CommandListCounter` at the last map.
    std::uint64_t mIndexCounter = 0;
    std::uint64_t mFence = 0;
    bool mHoldsMappings = false;
    std::array<HeldMapping, kMaxStreams> mHeldStreams;
    HeldMapping mHeldIndices;
};

/// A ring of equal dynamic buffers, which it owns.
class VYR_DEVICES_API DynamicBufferSet {
public:
    DynamicBufferSet(AVirtualDevice* device, int count, int vertexBytes, int indexBytes, bool multiStream,
                     bool perCommandList);

    int VertexSize() const { return mVertexSize; }
    int IndexSize() const { return mIndexSize; }
    bool IsMultiStream() const { return mIsMultiStream; }
    bool IsEmpty() const { return mBuffers.empty(); }
    /// Whether its buffers are exactly these.
    bool Is(int vertexBytes, int indexBytes, bool multiStream) const;
    /// Whether it has a buffer, and one of this layout that is at least so large.
    bool CanServe(int vertexBytes, int indexBytes, bool multiStream) const;

    /// The next buffer of the ring, reset, once the device is done with it; null for an empty set.
    DynamicBuffer* NextBuffer();
    /// Takes the buffer after the next one out of the ring, which must not be empty.
    std::unique_ptr<DynamicBuffer> TakeBuffer();
    /// Puts a buffer back, where its turn comes late.
    void ReturnBuffer(std::unique_ptr<DynamicBuffer> buffer);

    bool Notify(DeviceNotification notification);
    bool OnDeviceLost();
    bool OnDeviceDispose();
    bool OnDeviceRestored();

private:
    int mVertexSize;
    int mIndexSize;
    bool mIsMultiStream;
    std::size_t mCurrent = 0;
    std::vector<std::unique_ptr<DynamicBuffer>> mBuffers;
};

/// A manager's one reservation: the buffer that its draws go to at present.
struct VYR_DEVICES_API DynamicBufferRequest {
    DynamicBuffer* mBuffer = nullptr; ///< A set's, or on loan from the shared pool.
    int mVertexBytes = 0;             ///< What was last asked for.
    int mIndexBytes = 0;
    bool mIsInsufficient = false; ///< The buffer is smaller than that, or has the other layout.
    bool mIsShared = false;

    /// Whether there is a buffer, and it has this layout and so much room left.
    bool CanFit(int vertexBytes, int indexBytes, bool multiStream) const {
        return mBuffer && mBuffer->CanFit(vertexBytes, indexBytes, multiStream);
    }
    bool HasData() const { return mBuffer && mBuffer->FreeVertexBytes() < mBuffer->VertexCapacity(); }
};

} // namespace Vyr::Devices
