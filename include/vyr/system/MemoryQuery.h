#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/List.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace Vyr::Platform {
class DxgiAdapter;
class DxgiFactory;
class DxgiLibrary;
struct AdapterDescription;
struct LocalMemoryInfo;
} // namespace Vyr::Platform

namespace Vyr::Devices {

/// Tells `Sys` how much memory the machine has. Sizes are in bytes, and 0 for what could not be measured.
class VYR_DEVICES_API IMemoryQueryHandler : public IDelete {
public:
    virtual std::int64_t DeviceMemorySize(int adapter) const = 0;
    virtual std::int64_t DedicatedMemorySize(int adapter) const = 0;
    virtual std::int64_t SysMemorySize() const = 0;

    /// Measures again.
    virtual void UpdateMemoryState(bool graphicsOnly) = 0;

    /// By all processes, at the last measurement.
    virtual std::int64_t UsedDeviceMemory(int adapter) const = 0;

    /// By this process, now; false when that cannot be known.
    virtual bool AppUsedDeviceMemory(std::int64_t& used) const = 0;
};

/// The built-in handler. It measures the adapter that drives the primary display, which it calls adapter 0,
/// through the Windows services; where those are absent it knows the system memory only.
class VYR_DEVICES_API Win32MemoryQuery : public IMemoryQueryHandler {
public:
    /// The kernel's statistics also tell the memory in use; the adapter's description only its size.
    explicit Win32MemoryQuery(bool useKernelStatistics = false);

    std::int64_t DeviceMemorySize(int adapter) const override;
    std::int64_t DedicatedMemorySize(int adapter) const override;

    /// The physical memory, or the address space when that is smaller.
    std::int64_t SysMemorySize() const override { return mSystemMemory; }

    void UpdateMemoryState(bool graphicsOnly) override;
    std::int64_t UsedDeviceMemory(int adapter) const override;
    bool AppUsedDeviceMemory(std::int64_t& used) const override;

protected:
    /// Finds the adapter of the primary display.
    bool GetCurrentAdapter();

    void UpdateSystemMemoryState();
    void UpdateGraphicDeviceState();
    bool UpdateVideoMemoryViaD3DKMT();

    std::optional<Platform::AdapterDescription> GetVideoMemoryViaDXGI() const;
    std::optional<Platform::LocalMemoryInfo> GetVideoMemoryViaDXGI1_4() const;

private:
    /// By adapter; a measurement leaves at most one entry.
    using Sizes = _ArrayList<std::int64_t>;

    bool CreateFactory();
    void UpdateVideoMemoryViaDirect3D9();

    std::int64_t mSystemMemory = 0;
    Sizes mDeviceMemory;
    Sizes mDedicatedMemory;
    Sizes mUsedMemory;
    std::shared_ptr<Platform::DxgiLibrary> mDxgiLibrary;
    std::shared_ptr<Platform::DxgiFactory> mFactory;
    std::shared_ptr<Platform::DxgiAdapter> mAdapter;
    bool mUseKernelStatistics;
    bool mHasDxgi14 = false;
};

} // namespace Vyr::Devices
