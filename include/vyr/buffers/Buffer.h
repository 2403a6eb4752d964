#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/Flags.h"
#include "vyr/system/DeviceResource.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Vyr::Devices {

class ADeviceBuffer;
class ADrawContext;

enum class EBufferType { Index = 1, Vertex = 2 };

/// The width of a buffer's elements.
enum class EElementFormat : std::uint16_t { Index16 = 0, Index32 = 1 };

/// Where a buffer's data are. As an argument: where they are to go.
enum class EBufferState : std::uint32_t {
    None = 0,
    Disk = 1,   ///< A page holds the current data.
    System = 2, ///< There is a resident copy in system memory.
    Device = 4,
    ClientMemory = 8,    ///< The device buffer wraps memory that the client owns.
    FreeSystemCopy = 16, ///< Only for `PageSysToDisk`.
    Transient = 32,      ///< The system copy lasts only as long as the mapping that loaded it.
    DeviceMapped = 128,
    DualBuffer = 512, ///< `ToDeviceBuffer` keeps the system copy.
    Evicted = 1024,   ///< The device buffer exists, but is not resident.

    // A buffer is created as `Disk`, `System`, `Device` or one of these.
    DeviceFromDisk = Device | Disk,    ///< On disk until it is first needed on the device.
    DeviceAndSystem = Device | System, ///< In system memory until it is first needed on the device.
    Client = Device | ClientMemory
};
VYR_FLAGS(EBufferState)

/// Vertex or index data that can be on the device, in system memory and in a page file, in any combination.
///
/// A paging operation that answers false has left the data where they were. Each is refused while the buffer
/// is mapped (`RealizeToHWMemory` only while it is mapped for writing). They take no lock: whoever pages a
/// buffer on one thread and maps it on another must order the two. Paging by `DisposeOld` needs no such care.
class VYR_DEVICES_API IBuffer : public IDeviceResource {
public:
    /// Names the attachment behind `InstancedBuffer`.
    static UString* const mpInstancedBufferTag;

    /// The cache that was set, or else the buffer cache of the buffer's device or of the system.
    AResourceCache* Owner() const override;
    virtual void Owner(AResourceCache* cache) { mOwner = cache; }
    void Name(UString* name) override { mName = name; }
    UString* Name() const override { return mName; }

    virtual EBufferType BufferType() const = 0;
    virtual EElementFormat ElementFormat() const = 0;
    virtual int ElementSizeBytes() const = 0;
    virtual int ElementCount() const = 0;
    /// Rises whenever the data change.
    virtual unsigned BufferUpdateTimeStamp() const = 0;
    /// A new buffer with the same data; null when they cannot be read.
    virtual IBuffer* Clone() = 0;

    virtual ADeviceBuffer* DeviceBuffer() const = 0;
    virtual void* DeviceObject() const = 0;
    virtual void* AsUnorderedAccessView(int /*view*/) { return nullptr; }
    virtual void* AsShaderResourceView(int /*view*/) { return nullptr; }

    virtual EBufferState BufferState() const { return mBufferState.load(std::memory_order_relaxed); }
    /// Adds the bits to the state.
    virtual void BufferState(EBufferState bits) { ChangeState(bits, EBufferState::None); }
    virtual bool IsHwBuffer() const { return HasAny(BufferState(), EBufferState::Device); }
    virtual bool HasValidDiskBuffer() const = 0;

    /// Takes the data to disk from wherever they are.
    virtual bool PageToDisk() = 0;
    /// Takes the data to the device from wherever they are.
    virtual bool TransferToHWMemory() = 0;
    /// System memory to disk. The system copy stays unless `state` is `FreeSystemCopy`.
    virtual bool PageSysToDisk(EBufferState state) = 0;
    /// Disk to system memory; `state` is `System` or `Transient`.
    virtual bool PageToSysMemory(EBufferState state) = 0;
    /// Device to disk, unless the back-end can evict the buffer instead.
    virtual bool PageHWToDisk() = 0;
    /// Disk to device.
    virtual bool PageToHWMemory() = 0;
    /// Device to system memory.
    virtual bool RealizeToSysMemory(bool releaseDevice) = 0;
    /// System memory to device.
    virtual bool RealizeToHWMemory(bool releaseSystem) = 0;

    /// The counterpart of this buffer for instanced drawing. It is held by a reference, unless it is this
    /// very buffer.
    virtual void InstancedBuffer(IBuffer* buffer);
    virtual IBuffer* InstancedBuffer() const;

protected:
    IBuffer(AVirtualDevice* device, EBufferState state) : IDeviceResource(device), mBufferState(state) {}
    IBuffer(const IBuffer& other);
    IBuffer& operator=(const IBuffer& other);

    virtual void CreateDeviceBuffer(const void* /*data*/) {}
    virtual void InitializeDeviceBuffer(const void* /*data*/) {}
    virtual void ReleaseDeviceBuffer() {}
    virtual void ReleaseGPUResource() {}
    virtual bool IsMappable(EAccessFlags) const { return true; }
    virtual void* MapImpl(EAccessFlags access, unsigned first, unsigned count, EBufferState state) = 0;
    virtual void UnMapImpl(unsigned first, unsigned count) = 0;
    virtual void* MapDeviceBuffer(EAccessFlags access, unsigned first, unsigned count) = 0;
    virtual void UnMapDeviceBuffer() {}

    /// A stamp later than any given out before.
    static unsigned CurrentTimeStamp() { return ++mTimeStampGenerator; }

    void ChangeState(EBufferState set, EBufferState clear) {
        mBufferState.store((IBuffer::BufferState() & ~clear) | set, std::memory_order_relaxed);
    }
    void ResetState(EBufferState state) { mBufferState.store(state, std::memory_order_relaxed); }
    /// Marks the buffer as used in the current frame.
    void StampFrame();
    void CloneAttachmentsOf(const IBuffer& source);
    void AddResourceState(EResourceState bits) { State(State() | bits); }

private:
    static std::atomic<unsigned> mTimeStampGenerator;

    UString* mName = nullptr;
    std::atomic<EBufferState> mBufferState; // One thread at a time changes it; any may look.
    AResourceCache* mOwner = nullptr;
};

} // namespace Vyr::Devices
