#pragma once

// All that the system asks of the operating system about memory, adapters and power. The algorithms that use
// it are the same everywhere; a platform without one of these services answers nothing for it.

#include "vyr/platform/Export.h"

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vyr::Platform {

class AdlLibrary;
class Direct3D9;
class DxgiLibrary;
class KernelStatistics;
class PowerLibrary;

using Monitor = const void*;

struct MemoryStatus {
    std::uint64_t totalPhysical = 0;
    std::uint64_t totalVirtual = 0;
};

struct WindowsVersion {
    int major = 0;
    int minor = 0;

    auto operator<=>(const WindowsVersion&) const = default;
};

struct DisplayDevice {
    std::wstring name;
    std::wstring id;
    bool attachedToDesktop = false;
    bool mirroringDriver = false;
};

/// An instance of the WMI class "Win32_VideoController".
struct VideoController {
    std::wstring pnpDeviceId;                ///< "PNPDeviceID"
    std::optional<std::uint32_t> adapterRam; ///< "AdapterRAM"
};

enum class EPowerLine { Battery = 0, Mains = 1, Unknown = 255 };

/// A value, or else the operating system's error number.
template <class T>
struct ValueOrError {
    std::optional<T> value;
    unsigned error = 0;
};

/// The machine that the process runs on. As it stands it is this platform's; a test derives a scripted one.
class VYR_DEVICES_API Machine {
public:
    virtual ~Machine() = default;

    static Machine& Current();

    /// Null goes back to the real machine. Only while the system is idle; the machine stays the caller's.
    static void Replace(Machine* machine);

    virtual MemoryStatus QueryMemoryStatus();
    virtual ValueOrError<std::string> ProcessPath();
    virtual void WriteToDebugger(std::string_view text);

    /// What "RtlGetVersion" reports.
    virtual std::optional<WindowsVersion> QueryWindowsVersion() { return std::nullopt; }

    /// Loads a Windows library for the life of the process.
    virtual bool LoadResidentLibrary(std::wstring_view /*path*/) { return false; }

    // Each of these keeps its library loaded while it lives, and is null when that cannot be had.
    virtual std::shared_ptr<Direct3D9> OpenDirect3D9() { return nullptr; }
    virtual std::shared_ptr<DxgiLibrary> OpenDxgi() { return nullptr; }
    virtual std::shared_ptr<KernelStatistics> OpenKernelStatistics() { return nullptr; }
    virtual std::shared_ptr<AdlLibrary> OpenAdl(std::string_view /*fileName*/) { return nullptr; }
    virtual std::shared_ptr<PowerLibrary> OpenPowerLibrary(std::string_view /*fileName*/) { return nullptr; }

    /// The name of the display device that shows the monitor.
    virtual std::optional<std::wstring> MonitorDeviceName(Monitor) { return std::nullopt; }
    virtual std::vector<DisplayDevice> DisplayDevices() { return {}; }

    /// One batch from WMI; empty on any failure.
    virtual std::vector<VideoController> VideoControllers(int /*maxCount*/, int /*timeoutMs*/) { return {}; }

    virtual ValueOrError<EPowerLine> PowerLine() { return {EPowerLine::Unknown}; }
};

} // namespace Vyr::Platform
