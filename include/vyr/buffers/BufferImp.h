#pragma once

#include "vyr/buffers/Buffer.h"
#include "vyr/buffers/MapGate.h"
#include "vyr/objects/PageHandle.h"
#include "vyr/objects/Threads.h"

#include <cstddef>
#include <memory>
#include <shared_mutex>

namespace Vyr::Devices {

/// The storage of a vertex or index buffer: its three copies, the moves between them, and mapping.
/// `Base` is `IBuffer` or `AVertexBuffer`.
///
/// All copies that exist hold the same data: a write either reaches a copy or drops it.
template <class Base>
class VYR_DEVICES_API BufferImp : public Base {
public:
    BufferImp(const BufferImp&) = delete;
    BufferImp& operator=(const BufferImp&) = delete;
    ~BufferImp() override;

    unsigned BufferUpdateTimeStamp() const override { return mUpdateTimeStamp; }
    std::uint64_t SizeInMemory(EMemoryScope scope) const override;

    ADeviceBuffer* DeviceBuffer() const override { return mDeviceBuffer; }
    /// Takes `buffer` over. A previous device buffer is left to the caller.
    virtual void DeviceBuffer(ADeviceBuffer* buffer) { mDeviceBuffer = buffer; }
    void* DeviceObject() const override;
    void* AsUnorderedAccessView(int view) override;
    void* AsShaderResourceView(int view) override;

    /// An address at which the data can be reached now. Maps use it until the last of them ends.
    virtual void MappedBuffer(void* data) { mMappedBuffer = static_cast<std::byte*>(data); }
    virtual void* MappedBuffer() const { return mMappedBuffer; }

    bool HasValidDiskBuffer() const override { return HasPage() && !IsMappedWrite(); }
    bool PageToDisk() override;
    bool TransferToHWMemory() override;
    bool PageSysToDisk(EBufferState state) override;
    bool PageToSysMemory(EBufferState state) override;
    bool PageHWToDisk() override;
    bool PageToHWMemory() override;
    bool RealizeToSysMemory(bool releaseDevice) override;
    bool RealizeToHWMemory(bool releaseSystem) override;

    /// Pages the buffer out as far as the pressures ask. Always false: a buffer stays in its cache.
    bool DisposeOld(int currentFrame, int maxAge, float systemPressure, float devicePressure) override;
    /// Drops every copy of the data.
    void DisposeResource() override;
    bool OnDeviceLost() override;
    bool OnDeviceDispose() override;
    bool OnDeviceRestored() override;

protected:
    BufferImp(AVirtualDevice* device, bool dualBuffer);

    // What the concrete buffer tells about itself.
    /// The size of each copy of the data.
    virtual std::size_t LogicalSize() const = 0;
    /// The number of elements that a map or an update may reach.
    virtual unsigned MappableCount() const = 0;
    /// Asks the buffer's device for a device buffer with these data, which may be null.
    virtual ADeviceBuffer* NewDeviceBuffer(const void* data) = 0;
    virtual void RefillDeviceBuffer(const void* data) = 0;

    /// `data` are `LogicalSize` bytes in the buffer's own form, or null for zeros. They may be the system
    /// copy. Both warn about a state in which no buffer can be created.
    void PlaceInitialData(EBufferState state, const void* data);
    void PlaceInitialPage(EBufferState state, const PageHandle& page);
    void InitializeAsClient(EAccessFlags access);
    /// The state in which to create a copy of this buffer.
    EBufferState StateForClone() const;

    // The operations that both kinds of buffer offer, in elements.
    void* MapImpl(EAccessFlags access, unsigned first, unsigned count, EBufferState state) override;
    void UnMapImpl(unsigned first, unsigned count) override;
    bool UpdateImpl(int first, int count, const void* data, bool hint);
    bool MoveToDevice(AVirtualDevice* device);
    /// Brings the data to the device and prepares them for drawing.
    bool ActivateDeviceBuffer(ADrawContext& context);
    /// The same for a buffer of the calling class itself, and of no subclass: the functions that it calls are
    /// then this class's own, and data already on the device have nowhere to go.
    bool ActivateOwnDeviceBuffer(ADrawContext& context);

    void CreateDeviceBuffer(const void* data) override;
    void InitializeDeviceBuffer(const void* data) override;
    void ReleaseDeviceBuffer() override;
    void ReleaseGPUResource() override;
    bool IsMappable(EAccessFlags access) const override;
    void* MapDeviceBuffer(EAccessFlags access, unsigned first, unsigned count) override;
    void UnMapDeviceBuffer() override;

    bool IsMapped() const { return !mGate.IsIdle(); }
    bool IsMappedWrite() const { return mGate.IsWriting(); }
    bool IsMappedReadOnly() const { return IsMapped() && !IsMappedWrite(); }
    void MarkUpdated() { mUpdateTimeStamp = Base::CurrentTimeStamp(); }

    /// Makes a system copy of at least `LogicalSize` bytes that starts with `size` bytes of `data` and is
    /// zero from there on. The state does not change.
    bool AllocateSystemCopy(const void* data, std::size_t size);
    void DestroySystemMemoryBuffer();
    void ReleaseDiskPage();

    std::byte* mSystemCopy = nullptr;
    ADeviceBuffer* mDeviceBuffer = nullptr;
    AutoPtr<PageHandle, Atomic> mPage;

private:
    bool Has(EBufferState bits) const { return HasAll(this->BufferState(), bits); }
    bool HasPage() const { return mPage && mPage->IsValid(); }
    bool IsDynamic() const;
    bool IsDeviceBufferLive() const { return DeviceObject() != nullptr; }
    bool PageIsOnlyReadableCopy() const;

    bool StorePage(const void* data, bool changed);
    bool LoadSystemCopy(EBufferState state);
    bool ReadBackSystemCopy();
    std::unique_ptr<std::byte, VyrDeleter> ReadPageIntoBlock() const;
    bool MoveToSystemMemory(bool releaseDevice, bool evenIfUnmappable);
    void MarkOnDevice();
    bool Upload(const void* data);
    bool EnsureResident();
    void KeepSystemCopy();
    void ChangeOwningDevice(AVirtualDevice* device);

    std::byte* MapBuffer(EAccessFlags access, unsigned first, unsigned count, EBufferState state);
    std::byte* MapThroughDevice(EAccessFlags access, unsigned first, unsigned count, EBufferState state);
    bool CanMapDevice(EAccessFlags access) const;
    bool IsValidRange(unsigned first, unsigned count) const;
    std::size_t ByteOffset(unsigned element) const { return std::size_t(element) * this->ElementSizeBytes(); }
    Threads::Mutex& ReadersMutex() const;
    /// A count of 0 says that the whole mapping may have been written.
    void EndMapping(unsigned writtenFirst = 0, unsigned writtenCount = 0);
    void CommitWrite(unsigned first, unsigned count);
    bool UpdateDevice(int first, int count, const void* data, bool hint);

    std::size_t mSystemCopySize = 0; // As counted in the memory monitor.
    std::byte* mMappedBuffer = nullptr;
    std::atomic<unsigned> mUpdateTimeStamp{0};

    MapGate mGate;
    bool mWriteSucceeded = false; // The admitted writer was given an address.
    unsigned mWriteEnd = 0;       // Where the range that it asked for ends.
    /// Shared while the buffer is being mapped or updated; `DisposeOld` needs it alone.
    std::shared_timed_mutex mPagingLock;
};

} // namespace Vyr::Devices
