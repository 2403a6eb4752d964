/*
 * Implements index and vertex buffers as blocks of system memory. The two creating methods ask the
 * log first, then have `MemoryBuffer::Create` allocate a block and `Initialize` fill it. A client
 * buffer has no block and points at memory that its user supplies. Sizes are asked of the owning
 * buffer whenever they are needed, so the owner must outlive the device buffer. Later updates,
 * maps and evictions go through the log of the device that made the buffer.
 */
#include "common/DeviceMemoryShare.h"
#include "common/memory/MemoryDevice.h"
#include "common/memory/MemoryDeviceCaps.h"
#include "vyr/buffers/DeviceBuffer.h"
#include "vyr/buffers/IndexBuffer.h"
#include "vyr/buffers/VertexBuffer.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace Vyr::Devices {
namespace {

/// A device buffer in system memory, which is counted as the device's.
class MemoryBuffer final : public ADeviceBuffer, public HeapOperators {
public:
    /// Null when memory is short.
    static MemoryBuffer* Create(MemoryDevice& device, const IBuffer& owner) {
        // A constructor cannot return a failure, so a block that was not allocated shows as an
        // empty `mStorage`. A client buffer never has one and is let through. On failure the smart
        // pointer deletes the half-made buffer.
        std::unique_ptr<MemoryBuffer> buffer(new MemoryBuffer(device, owner));
        return buffer && (buffer->mIsClient || buffer->mStorage) ? buffer.release() : nullptr;
    }

    // Without data the block is cleared, so its contents are defined from the start. With data,
    // `Size()` bytes are read, and the caller must supply that many.
    void Initialize(const void* data) override {
        if (mStorage && data) {
            std::memcpy(mStorage.get(), data, Size());
        } else if (mStorage) {
            std::memset(mStorage.get(), 0, Size());
        }
    }

    void Initialize(bool shortIndices, const void* data) override {
        // Indices that already have the owner's width are copied as they are, and without data the
        // other overload clears the block.
        if (!mStorage || !data || shortIndices == (mOwner.ElementSizeBytes() == 2)) {
            Initialize(data);
        } else if (shortIndices) {
            // Widens: a block of 12 bytes takes 3 indices, read from 6 bytes of `data`.
            Convert<std::uint16_t, std::uint32_t>(data);
        } else {
            // Narrows: an index must be at most 65535 to keep its value, as 65537 would be stored
            // as 1.
            Convert<std::uint32_t, std::uint16_t>(data);
        }
    }

    void SetClientObject(const void* data) override {
        if (!mIsClient) {
            ADeviceBuffer::SetClientObject(data);
        } else if (mTracer->Trace("Buffer.SetClientObject", data)) {
            // The const is dropped because `Data` serves reading and writing alike; `IsMappable`
            // grants a client buffer nothing but reading.
            mClientData = static_cast<std::byte*>(const_cast<void*>(data));
        }
    }

    /// The address of the data; a client buffer without any answers itself.
    void* DeviceObject() override { return Data() || !mIsClient ? Data() : static_cast<void*>(this); }

    // Once the block is gone, `Update` answers false and `Initialize` does nothing, since neither
    // allocates a new one.
    void ReleaseGPUResource() override {
        mStorage.reset();
        mShare.Set(0);
    }

    std::uint64_t DeviceSizeInMemory(std::uint64_t logicalSize) const override { return logicalSize; }

    bool Update(int first, int count, const void* data, bool hint) override {
        // The trace comes first, so that an update with a bad range is logged too.
        if (!mTracer->Trace("Buffer.Update", first, count, hint) || !mStorage || !Holds(first, count)) {
            return false;
        }
        // `memmove` allows the data to overlap the block, as it may when it comes from a mapped
        // pointer.
        std::memmove(mStorage.get() + Bytes(first), data, Bytes(count));
        return true;
    }

    bool IsMappable(EAccessFlags access) const override {
        if (mIsClient) {
            return access == EAccessFlags::Read;
        }
        const bool reads = access == EAccessFlags::Read || access == EAccessFlags::ReadWrite ||
                           access == EAccessFlags::Modify;
        // Reading needs `readable` and any access other than plain reading needs `writable`, so
        // `ReadWrite` and `Modify` need both.
        return (!reads || mCaps.readable) && (access == EAccessFlags::Read || mCaps.writable);
    }

    void* Map(EAccessFlags access, unsigned first, unsigned count) override {
        // Reading has a name of its own, so that it can be made to fail apart from writing.
        const char* name = access == EAccessFlags::Read ? "Buffer.MapRead" : "Buffer.MapWrite";
        const bool granted = mTracer->Trace(name, access, first, count) && IsMappable(access) && !mIsEvicted;
        // With 4-byte elements, first 10 and count 5 give the address 40 bytes in, provided that
        // the buffer has at least 60 bytes.
        return granted && Data() && Holds(first, count) ? Data() + Bytes(first) : nullptr;
    }

    void UnMap() override { mTracer->Trace("Buffer.UnMap"); }
    // A client buffer can be read whatever the capabilities say, so it needs no copy.
    bool NeedsDiskCopy() const override { return !IsMappable(EAccessFlags::Read); }

    void Activate(ADrawContext&) override { mNeedsBinding = false; }
    void NeedBinding(bool needed) override { mNeedsBinding = needed; }
    bool NeedBinding() const override { return mNeedsBinding; }

    bool Evict() override {
        if (!mCaps.evictable || mIsClient || !mTracer->Trace("Buffer.Evict")) {
            return false;
        }
        // The block stays allocated and keeps its contents. Only the counted memory drops to 0,
        // and `Map` gives null until `MakeResident` clears the flag.
        mIsEvicted = true;
        mShare.Set(0);
        return true;
    }

    bool MakeResident() override {
        if (!mTracer->Trace("Buffer.MakeResident")) {
            return false;
        }
        mIsEvicted = false;
        mShare.Set(Size());
        return true;
    }

    void* AsDeviceTexture() override { return DeviceObject(); }
    void* AsDeviceTexture(int) override { return DeviceObject(); }
    void* AsDeviceTarget() override { return DeviceObject(); }
    void* AsDeviceTarget(int) override { return DeviceObject(); }
    void* AsUnorderedAccessView(int) override { return DeviceObject(); }
    void* AsShaderResourceView(int) override { return DeviceObject(); }

private:
    MemoryBuffer(MemoryDevice& device, const IBuffer& owner)
        : ADeviceBuffer(&device),
          mTracer(&device),
          mCaps(static_cast<const MemoryDeviceCaps*>(device.Caps())->Buffers()),
          mOwner(owner),
          mIsClient(HasAny(owner.BufferState(), EBufferState::ClientMemory)) {
        if (mIsClient) {
            return;
        }
        // At least one byte, so that an empty owner still gets a block and a null can only mean
        // that memory was short.
        mStorage.reset(VyrAllocateArray<std::byte>(std::max<std::size_t>(Size(), 1)));
        mShare.Set(Size());
    }

    std::byte* Data() const { return mIsClient ? mClientData : mStorage.get(); }
    std::size_t Size() const { return mOwner.SizeInMemory(EMemoryScope::All); }
    std::size_t Bytes(std::int64_t elements) const {
        return std::size_t(elements * mOwner.ElementSizeBytes());
    }
    bool Holds(std::int64_t first, std::int64_t count) const {
        // The signs are tested first, because a negative number would become a huge `std::size_t`.
        // The sum is formed in 64 bits, so two large unsigned values from `Map` do not wrap. A
        // count of 0 at the very end is allowed.
        return first >= 0 && count >= 0 && Bytes(first + count) <= Size();
    }

    template <class From, class To>
    void Convert(const void* data) {
        // The count comes from the block, so `data` must hold as many elements of the other width.
        std::copy_n(static_cast<const From*>(data), Size() / sizeof(To),
                    reinterpret_cast<To*>(mStorage.get()));
    }

    const AutoPtr<MemoryDevice> mTracer; // The device that made the buffer, which may since have moved.
    const SimulatedBuffers mCaps;
    const IBuffer& mOwner;
    const bool mIsClient;
    std::unique_ptr<std::byte, VyrDeleter> mStorage;
    std::byte* mClientData = nullptr;
    DeviceMemoryShare mShare;
    bool mIsEvicted = false;
    bool mNeedsBinding = false;
};

} // namespace

ADeviceBuffer* MemoryDevice::CreateIndexBufferObject(AIndexBuffer* buffer, bool shortData, const void* data) {
    if (!Trace("CreateIndexBufferObject", buffer->CapacityInBytes(), shortData, data)) {
        return nullptr;
    }
    MemoryBuffer* made = MemoryBuffer::Create(*this, *buffer);
    if (made) {
        made->Initialize(shortData, data);
    }
    return made;
}

ADeviceBuffer* MemoryDevice::CreateVertexBufferObject(AVertexBuffer* buffer, const void* data) {
    if (!Trace("CreateVertexBufferObject", buffer->CapacityInFloats(0), data)) {
        return nullptr;
    }
    MemoryBuffer* made = MemoryBuffer::Create(*this, *buffer);
    if (made) {
        made->Initialize(data);
    }
    return made;
}

} // namespace Vyr::Devices
