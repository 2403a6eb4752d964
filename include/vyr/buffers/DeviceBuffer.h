#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/system/Types.h"

#include <cstdint>

namespace Vyr::Devices {

class ADrawContext;
class AVirtualDevice;

/// A back-end's half of a vertex or index buffer, which owns it. Ranges are in elements: indices, or 32-bit
/// words of vertex data.
class VYR_DEVICES_API ADeviceBuffer : public IDelete {
public:
    explicit ADeviceBuffer(AVirtualDevice* device);
    ADeviceBuffer(const ADeviceBuffer& other);
    ADeviceBuffer& operator=(const ADeviceBuffer& other);
    ~ADeviceBuffer() override;

    virtual AVirtualDevice* VirtualDevice() const;
    /// Moves the buffer to another device, on which its native object must be valid too.
    void VirtualDevice(AVirtualDevice* device);

    /// Refills the whole buffer with indices of the given width.
    virtual void Initialize(bool shortIndices, const void* data);
    /// Refills the whole buffer with vertex data.
    virtual void Initialize(const void* data);
    /// Points a client buffer at the client's memory. Warns on any other.
    virtual void SetClientObject(const void* data);

    /// The native object; null while it has not been created on the device.
    virtual void* DeviceObject() = 0;
    virtual void ReleaseGPUResource() = 0;
    /// What a buffer of `logicalSize` bytes takes on the device.
    virtual std::uint64_t DeviceSizeInMemory(std::uint64_t logicalSize) const = 0;

    /// `hint` is the caller's word to the back-end; the library's own updates pass false.
    virtual bool Update(int first, int count, const void* data, bool hint) = 0;
    virtual bool IsMappable(EAccessFlags access) const = 0;
    /// The address of element `first`, or null. A count of 0 maps everything. Each of several concurrent
    /// readers maps the buffer, and one `UnMap` follows for all; one also follows a `Map` that failed.
    virtual void* Map(EAccessFlags access, unsigned first, unsigned count) = 0;
    virtual void UnMap() = 0;
    /// Ends a write mapping of which only `count` elements from `first` on were written, and so need to
    /// reach the device.
    virtual void UnMapWritten(unsigned /*first*/, unsigned /*count*/) { UnMap(); }
    /// True for a buffer that cannot be read back: its initial data are then kept in a page file.
    virtual bool NeedsDiskCopy() const = 0;

    /// Prepares the buffer for drawing. Exported though defined here, so that a back-end's class that keeps
    /// it shares the library's copy, and a draw that finds that copy in the class's table skips the call.
    VYR_DEVICES_API virtual void Activate(ADrawContext&) {}
    /// Raised when the buffer's format or start offset has changed.
    virtual void NeedBinding(bool) {}
    virtual bool NeedBinding() const { return false; }

    /// Lets the device reclaim the buffer's memory without losing its contents. False where not supported.
    virtual bool Evict() { return false; }
    virtual bool MakeResident() { return false; }

    // Native views, null where the back-end has none.
    virtual void* AsDeviceTexture() { return nullptr; }
    virtual void* AsDeviceTexture(int /*stream*/) { return nullptr; }
    virtual void* AsDeviceTarget() { return nullptr; }
    virtual void* AsDeviceTarget(int /*stream*/) { return nullptr; }
    virtual void* AsUnorderedAccessView(int /*view*/) { return nullptr; }
    virtual void* AsShaderResourceView(int /*view*/) { return nullptr; }

    // True makes the owner discard every copy of its data.
    virtual bool OnDeviceLostRelease() { return false; }
    virtual bool OnDeviceDisposeRelease() { return false; }
    virtual bool OnDeviceRestored() { return true; }

private:
    AutoPtr<AVirtualDevice> mDevice;
};

} // namespace Vyr::Devices
