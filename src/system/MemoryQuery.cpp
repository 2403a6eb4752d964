/*
 * Measures system memory and the memory of the graphics adapter that drives the primary monitor.
 * The constructor finds that adapter once through DXGI; each update then refills the lists from
 * kernel statistics, from DXGI or, without an adapter description, from Direct3D 9. The lists get
 * at most one entry, so index 0 is the one that can hold a value, and sizes that could not be
 * measured read as 0.
 */
#include "vyr/system/MemoryQuery.h"

#include "platform/GraphicsAdapters.h"
#include "system/PowerXpressQuery.h"
#include "vyr/objects/Text.h"

#include <algorithm>

namespace Vyr::Devices {

using Platform::Machine;

namespace {

// 0x1002 is 4098 in decimal, so it does not equal the 1002 below, and both have to be compared.
constexpr int kVendorAmd = 0x1002;
constexpr int kVendorAmdAsDecimal = 1002; // As the AMD display library may report it.
constexpr int kVendorNvidia = 0x10DE;

// Covers negative indexes as well as lists that the chosen way of measuring left empty.
std::int64_t EntryOrZero(const _ArrayList<std::int64_t>& sizes, int adapter) {
    return adapter >= 0 && adapter < sizes.Count() ? sizes[adapter] : 0;
}

/// The memory of the video controller behind a monitor, as WMI has it.
std::optional<std::uint32_t> QueryAdapterRam(Platform::Monitor monitor) {
    constexpr int kMaxControllers = 10;
    constexpr int kTimeoutMs = 5000;
    constexpr std::size_t kMaxIdLength = 512;

    Machine& machine = Machine::Current();
    const std::optional<std::wstring> name = machine.MonitorDeviceName(monitor);
    const std::vector<Platform::DisplayDevice> displays = machine.DisplayDevices();
    // Without a monitor name the predicate rejects each display, and the search ends at the
    // nullopt below.
    const auto display = std::ranges::find_if(displays, [&](const Platform::DisplayDevice& candidate) {
        return name && candidate.attachedToDesktop && !candidate.mirroringDriver &&
               EqualsNoCase(candidate.name, *name);
    });
    if (display == displays.end()) {
        return std::nullopt;
    }

    const std::wstring id = display->id.substr(0, kMaxIdLength);
    std::optional<std::uint32_t> ram;
    for (const Platform::VideoController& controller :
         machine.VideoControllers(kMaxControllers, kTimeoutMs)) {
        // The controller's id may be longer than the display's, hence the search for a part of it.
        // The loop goes on after a hit, so the last match counts.
        if (controller.adapterRam && controller.pnpDeviceId.find(id) != std::wstring::npos) {
            ram = controller.adapterRam;
        }
    }
    return ram;
}

/// The memory size of the AMD adapter that a switchable-graphics driver runs this process on, if it does.
std::optional<std::int64_t> SwitchableAmdMemory() {
    const PowerXpressQuery::Selection* selected = PowerXpressQuery::SelectForProcess();
    if (selected && (selected->vendor == kVendorAmd || selected->vendor == kVendorAmdAsDecimal)) {
        return selected->memory;
    }
    return std::nullopt;
}

struct SegmentSums {
    std::int64_t limit = 0;
    std::int64_t committed = 0;
};

} // namespace

Win32MemoryQuery::Win32MemoryQuery(bool useKernelStatistics) : mUseKernelStatistics(useKernelStatistics) {
    UpdateSystemMemoryState();
    // If no adapter is found, the lists stay empty until UpdateMemoryState is called, which does
    // not search for the adapter again.
    if (GetCurrentAdapter()) {
        UpdateGraphicDeviceState();
    }
}

std::int64_t Win32MemoryQuery::DeviceMemorySize(int adapter) const {
    // Kernel statistics leave the dedicated list empty.
    return std::max(EntryOrZero(mDeviceMemory, adapter), EntryOrZero(mDedicatedMemory, adapter));
}

std::int64_t Win32MemoryQuery::DedicatedMemorySize(int adapter) const {
    // An index beyond the dedicated list falls back to the device list, as happens with kernel
    // statistics.
    return EntryOrZero(adapter < mDedicatedMemory.Count() ? mDedicatedMemory : mDeviceMemory, adapter);
}

// Has a value just with kernel statistics; the other two ways leave the list empty, which gives 0.
std::int64_t Win32MemoryQuery::UsedDeviceMemory(int adapter) const {
    return EntryOrZero(mUsedMemory, adapter);
}

// On false, used keeps the value that the caller gave it.
bool Win32MemoryQuery::AppUsedDeviceMemory(std::int64_t& used) const {
    const auto local = GetVideoMemoryViaDXGI1_4();
    if (local) {
        used = static_cast<std::int64_t>(local->usage);
    }
    return local.has_value();
}

void Win32MemoryQuery::UpdateMemoryState(bool graphicsOnly) {
    if (!graphicsOnly) {
        UpdateSystemMemoryState();
    }
    UpdateGraphicDeviceState();
}

void Win32MemoryQuery::UpdateSystemMemoryState() {
    const Platform::MemoryStatus status = Machine::Current().QueryMemoryStatus();
    // The process can use no more than its address space: with 16 GiB installed and 2 GiB of
    // address space, this gives 2 GiB.
    mSystemMemory = static_cast<std::int64_t>(std::min(status.totalPhysical, status.totalVirtual));
}

// Finding the adapter

bool Win32MemoryQuery::GetCurrentAdapter() {
    const auto direct3D = Machine::Current().OpenDirect3D9();
    if (!direct3D || (!mFactory && !CreateFactory())) {
        return false;
    }
    // Direct3D 9 names the monitor and DXGI the adapters, so the monitor handle is what links the
    // two. Adapter 0 is the primary one.
    const Platform::Monitor primary = direct3D->AdapterMonitor(0);
    for (int i = 0; const auto adapter = mFactory->Adapter(i); ++i) {
        if (std::ranges::count(adapter->OutputMonitors(), primary) > 0) {
            mAdapter = adapter;
            return true;
        }
    }
    return false;
}

bool Win32MemoryQuery::CreateFactory() {
    mDxgiLibrary = Machine::Current().OpenDxgi();
    if (!mDxgiLibrary) {
        return false;
    }
    const char* entryPoint =
        mDxgiLibrary->Exports("CreateDXGIFactory1") ? "CreateDXGIFactory1" : "CreateDXGIFactory";
    if (mDxgiLibrary->Exports(entryPoint)) {
        // The newer interface is tried first, and mHasDxgi14 records the outcome because
        // LocalMemory may be asked for only then. The plain factory is enough for finding and
        // describing adapters.
        mFactory = mDxgiLibrary->CreateFactory(entryPoint, Platform::DxgiLibrary::kFactory14Interface);
        mHasDxgi14 = mFactory != nullptr;
        if (!mFactory) {
            mFactory = mDxgiLibrary->CreateFactory(entryPoint, Platform::DxgiLibrary::kFactoryInterface);
        }
    }
    if (!mFactory) {
        mDxgiLibrary.reset();
        Machine::Current().WriteToDebugger("ERROR: dxgi.dll missing entry-point\n");
    }
    return mFactory != nullptr;
}

// Measuring it

std::optional<Platform::AdapterDescription> Win32MemoryQuery::GetVideoMemoryViaDXGI() const {
    return mAdapter ? mAdapter->Description() : std::nullopt;
}

std::optional<Platform::LocalMemoryInfo> Win32MemoryQuery::GetVideoMemoryViaDXGI1_4() const {
    return mAdapter && mHasDxgi14 ? mAdapter->LocalMemory() : std::nullopt;
}

void Win32MemoryQuery::UpdateGraphicDeviceState() {
    // The measurements below append, so without clearing, index 0 would go on showing the first
    // result.
    mDeviceMemory.Clear();
    mDedicatedMemory.Clear();
    mUsedMemory.Clear();

    if (mUseKernelStatistics) {
        UpdateVideoMemoryViaD3DKMT();
    } else if (const auto adapter = GetVideoMemoryViaDXGI()) {
        // With 8 GiB of video memory, no dedicated system memory and 16 GiB shared, the dedicated
        // size is 8 GiB and the device size 24 GiB.
        const std::uint64_t dedicated = adapter->dedicatedVideoMemory + adapter->dedicatedSystemMemory;
        mDeviceMemory.Add(static_cast<std::int64_t>(dedicated + adapter->sharedSystemMemory));
        mDedicatedMemory.Add(static_cast<std::int64_t>(dedicated));
    } else {
        UpdateVideoMemoryViaDirect3D9();
    }
}

void Win32MemoryQuery::UpdateVideoMemoryViaDirect3D9() {
    if (const auto direct3D = Machine::Current().OpenDirect3D9()) {
        mDeviceMemory.Add(static_cast<std::int64_t>(direct3D->AvailableTextureMemory({}).value_or(0)));
        mDedicatedMemory.Add(QueryAdapterRam(direct3D->AdapterMonitor(0)).value_or(0));
    }
}

bool Win32MemoryQuery::UpdateVideoMemoryViaD3DKMT() {
    constexpr Platform::WindowsVersion kWindows8 = {6, 2};

    Machine& machine = Machine::Current();
    const auto adapter = GetVideoMemoryViaDXGI();
    const auto statistics = adapter ? machine.OpenKernelStatistics() : nullptr;
    if (!statistics) {
        return false;
    }

    // Versions compare by major, then minor number: 6.1 is below 6.2 and gets the narrow layout.
    const bool isModern = machine.QueryWindowsVersion() >= kWindows8;
    const auto layout = isModern ? Platform::ESegmentLayout::Wide : Platform::ESegmentLayout::Narrow;
    SegmentSums local;
    SegmentSums aperture;
    // A segment that cannot be read is left out of the sums; the rest still count.
    for (int i = 0, count = statistics->SegmentCount(adapter->id); i < count; ++i) {
        if (const auto segment = statistics->Segment(adapter->id, i, layout)) {
            SegmentSums& sums = segment->isAperture ? aperture : local;
            sums.limit += static_cast<std::int64_t>(segment->commitLimit);
            sums.committed += static_cast<std::int64_t>(segment->bytesCommitted);
        }
    }

    const std::optional<std::int64_t> switchable = SwitchableAmdMemory();
    // These adapters are measured by their local segments, without the aperture. A switchable
    // adapter that reports a size of 0 falls back to the local limit.
    if (switchable || adapter->vendor == kVendorAmd || adapter->vendor == kVendorNvidia) {
        mDeviceMemory.Add(switchable.value_or(0) != 0 ? *switchable : local.limit);
        mUsedMemory.Add(local.committed);
    } else {
        // The others are integrated adapters, which live on system memory too.
        const auto budget = isModern ? GetVideoMemoryViaDXGI1_4() : std::nullopt;
        // Without a budget, 128 MiB of local and 2048 MiB of aperture limit add up to 2176 MiB.
        mDeviceMemory.Add(budget ? static_cast<std::int64_t>(budget->budget) : local.limit + aperture.limit);
        mUsedMemory.Add(local.committed + aperture.committed);
    }
    return true;
}

} // namespace Vyr::Devices
