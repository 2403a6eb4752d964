#pragma once

// The Windows libraries that know about video memory, as far as the memory query needs them.

#include "platform/Machine.h"

namespace Vyr::Platform {

/// The throw-away device through which Direct3D 9 tells its free texture memory: on the hardware, with the
/// desktop window, one back buffer, no multisampling and no depth buffer.
struct ProbeDevice {
    static constexpr unsigned kPreserveFloatState = 0x02;
    static constexpr unsigned kHardwareVertexProcessing = 0x40;
    static constexpr int kFormatR5G6B5 = 23;
    static constexpr int kSwapDiscard = 1;

    int adapter = 0;
    unsigned behavior = kHardwareVertexProcessing | kPreserveFloatState;
    int width = 800;
    int height = 600;
    int backBufferFormat = kFormatR5G6B5;
    int swapEffect = kSwapDiscard;
    bool windowed = true;
};

/// The object of "Direct3DCreate9" in "d3d9.dll".
class Direct3D9 {
public:
    virtual ~Direct3D9() = default;

    virtual Monitor AdapterMonitor(int adapter) = 0;

    /// Nothing when the device cannot be made.
    virtual std::optional<std::uint64_t> AvailableTextureMemory(const ProbeDevice& device) = 0;
};

struct AdapterDescription {
    std::uint64_t id = 0; ///< Names the adapter to `KernelStatistics`.
    unsigned vendor = 0;
    std::uint64_t dedicatedVideoMemory = 0;
    std::uint64_t dedicatedSystemMemory = 0;
    std::uint64_t sharedSystemMemory = 0;
};

/// This process's share of the local memory of an adapter's first node.
struct LocalMemoryInfo {
    std::uint64_t budget = 0;
    std::uint64_t usage = 0;
};

class DxgiAdapter {
public:
    virtual ~DxgiAdapter() = default;

    virtual std::optional<AdapterDescription> Description() = 0;
    virtual std::vector<Monitor> OutputMonitors() = 0;

    /// Only for an adapter of a DXGI 1.4 factory.
    virtual std::optional<LocalMemoryInfo> LocalMemory() = 0;
};

class DxgiFactory {
public:
    virtual ~DxgiFactory() = default;

    /// Null past the last one.
    virtual std::shared_ptr<DxgiAdapter> Adapter(int index) = 0;
};

/// "dxgi.dll"
class DxgiLibrary {
public:
    static constexpr std::string_view kFactoryInterface = "7B7166EC-21C7-44AE-B21A-C9AE321AE369";
    static constexpr std::string_view kFactory14Interface = "1BC6EA02-EF36-464F-BF0C-21CA39E5168A";

    virtual ~DxgiLibrary() = default;

    virtual bool Exports(std::string_view symbol) = 0;
    virtual std::shared_ptr<DxgiFactory> CreateFactory(std::string_view entryPoint,
                                                       std::string_view interfaceId) = 0;
};

struct MemorySegment {
    std::uint64_t commitLimit = 0;
    std::uint64_t bytesCommitted = 0;
    bool isAperture = false; ///< System memory that the adapter sees through a window.
};

/// A segment's record has 32-bit fields before Windows 6.2, and 64-bit ones from then on.
enum class ESegmentLayout { Narrow, Wide };

/// "D3DKMTQueryStatistics" in "gdi32.dll"
class KernelStatistics {
public:
    virtual ~KernelStatistics() = default;

    /// 0 when the query fails.
    virtual int SegmentCount(std::uint64_t adapterId) = 0;
    virtual std::optional<MemorySegment> Segment(std::uint64_t adapterId, int segment,
                                                 ESegmentLayout layout) = 0;
};

} // namespace Vyr::Platform
