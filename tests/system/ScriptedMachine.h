#pragma once

#include "platform/GraphicsAdapters.h"
#include "platform/SwitchableGraphics.h"
#include "system/PowerXpressQuery.h"

#include <map>
#include <set>

namespace Vyr::Test {

/// Stands in for the machine while it lives: a Windows 10 laptop with two adapters, of which the second
/// drives the primary display unless `primaryAdapter` says otherwise. A test changes the public members to
/// make it another. It plays all the libraries itself.
class ScriptedMachine : public Platform::Machine,
                        Platform::Direct3D9,
                        Platform::DxgiLibrary,
                        Platform::DxgiFactory,
                        Platform::DxgiAdapter,
                        Platform::KernelStatistics,
                        Platform::AdlLibrary,
                        Platform::PowerLibrary {
public:
    static constexpr Platform::PciAddress kIntegrated = {0, 1, 0};
    static constexpr Platform::PciAddress kDiscrete = {1, 0, 0};
    static constexpr std::int64_t kIntegratedMemory = 500;
    static constexpr std::int64_t kDiscreteMemory = 4000;

    ScriptedMachine() { Become(this); }
    ~ScriptedMachine() override { Become(nullptr); }

    /// The libraries, symbols and interfaces that the machine lacks.
    std::set<std::string, std::less<>> missing;

    std::optional<Platform::WindowsVersion> version = {{10, 0}};
    std::optional<Platform::AdapterDescription> description = {{1, 0x8086, 100, 20, 3}};
    std::vector<Platform::VideoController> controllers;

    Platform::ValueOrError<std::string> processPath = {"C:\\Tools/Viewer.exe"};
    Platform::ValueOrError<Platform::EPowerLine> powerLine = {Platform::EPowerLine::Battery};
    std::map<bool, unsigned> powerSettingOnMains = {{false, 1}, {true, 1}};
    std::map<int, std::vector<std::string>> hitLists;
    std::optional<std::vector<Platform::ProfileProperty>> profile;
    std::optional<std::vector<Platform::PciAddress>> partners = {{kDiscrete}};
    int scheme = 2;
    int activeAdapter = 8;  ///< The display library's index of the one adapter that it calls active.
    int primaryAdapter = 1; ///< DXGI's index of the adapter that shows the primary display.

    std::vector<std::wstring> residentLibraries;
    std::string debuggerOutput;
    int adlAttempts = 0;
    int adlSessions = 0;
    std::weak_ptr<DxgiLibrary> dxgi; ///< The library last handed out, while someone holds it.

private:
    static void Become(Machine* machine) {
        Devices::PowerXpressQuery::ForgetMachine();
        Replace(machine);
    }

    template <class Role>
    std::shared_ptr<Role> As(std::string_view name) {
        return missing.contains(name) ? nullptr
                                      : std::shared_ptr<Role>(static_cast<Role*>(this), [](Role*) {});
    }

    bool Exports(std::string_view symbol) override { return !missing.contains(symbol); }

    // Machine
    Platform::MemoryStatus QueryMemoryStatus() override { return {9000, 8000}; }
    Platform::ValueOrError<std::string> ProcessPath() override { return processPath; }
    void WriteToDebugger(std::string_view text) override { debuggerOutput += text; }
    std::optional<Platform::WindowsVersion> QueryWindowsVersion() override { return version; }
    bool LoadResidentLibrary(std::wstring_view path) override {
        residentLibraries.emplace_back(path);
        return !missing.contains("d3dcompiler_47.dll");
    }
    std::shared_ptr<Direct3D9> OpenDirect3D9() override { return As<Direct3D9>("d3d9.dll"); }
    std::shared_ptr<DxgiLibrary> OpenDxgi() override {
        std::shared_ptr<DxgiLibrary> library = As<DxgiLibrary>("dxgi.dll");
        dxgi = library;
        return library;
    }
    std::shared_ptr<KernelStatistics> OpenKernelStatistics() override {
        return As<KernelStatistics>("gdi32.dll");
    }
    std::shared_ptr<AdlLibrary> OpenAdl(std::string_view name) override {
        ++adlAttempts;
        return As<AdlLibrary>(name);
    }
    std::shared_ptr<PowerLibrary> OpenPowerLibrary(std::string_view name) override {
        return As<PowerLibrary>(name);
    }
    std::optional<std::wstring> MonitorDeviceName(Platform::Monitor) override { return L"DISPLAY1"; }
    std::vector<Platform::DisplayDevice> DisplayDevices() override {
        return {
            {L"display1", L"MIRROR", true, true}, {L"display1", L"DETACHED"}, {L"display1", L"VEN_1", true}};
    }
    std::vector<Platform::VideoController> VideoControllers(int, int) override { return controllers; }
    Platform::ValueOrError<Platform::EPowerLine> PowerLine() override { return powerLine; }

    // Direct3D 9 and DXGI
    Platform::Monitor AdapterMonitor(int) override { return &version; }
    /// Only the probe's device of 800 x 600 pixels of 16 bits, windowed, on adapter 0, with hardware vertex
    /// processing and the floating-point state kept, is made.
    std::optional<std::uint64_t> AvailableTextureMemory(const Platform::ProbeDevice& probe) override {
        const bool made = probe.adapter == 0 && probe.behavior == 0x42 && probe.width == 800 &&
                          probe.height == 600 && probe.backBufferFormat == 23 && probe.swapEffect == 1 &&
                          probe.windowed;
        return made ? std::optional<std::uint64_t>(640) : std::nullopt;
    }
    /// Only an exported entry point makes a factory, and only of the two interfaces that DXGI has.
    std::shared_ptr<DxgiFactory> CreateFactory(std::string_view entryPoint, std::string_view id) override {
        const bool known = id == DxgiLibrary::kFactoryInterface || id == DxgiLibrary::kFactory14Interface;
        return known && Exports(entryPoint) ? As<DxgiFactory>(id) : nullptr;
    }
    std::shared_ptr<DxgiAdapter> Adapter(int index) override {
        mAdapterIndex = index;
        return index < 2 ? As<DxgiAdapter>("adapters") : nullptr;
    }
    std::vector<Platform::Monitor> OutputMonitors() override {
        return {&scheme, mAdapterIndex == primaryAdapter ? AdapterMonitor(0) : &scheme};
    }
    std::optional<Platform::AdapterDescription> Description() override {
        return mAdapterIndex == primaryAdapter ? description : std::nullopt;
    }
    std::optional<Platform::LocalMemoryInfo> LocalMemory() override { return {{777, 55}}; }

    // Kernel statistics: two local segments, one that cannot be read, and an aperture.
    int SegmentCount(std::uint64_t) override { return 4; }
    std::optional<Platform::MemorySegment> Segment(std::uint64_t, int index,
                                                   Platform::ESegmentLayout) override {
        const std::optional<Platform::MemorySegment> segments[] = {
            {{100, 10}}, {}, {{200, 20}}, {{1000, 4, true}}};
        return segments[index];
    }

    // The AMD display library and the power schemes
    bool CreateControl() override { return ++adlSessions; }
    void DestroyControl() override { --adlSessions; }
    std::vector<Platform::AdlAdapter> Adapters() override {
        return {{7, kDiscrete, 1002, "discrete"}, {8, kIntegrated, 0x1002, "integrated"}};
    }
    bool IsActive(int adapter) override { return adapter == activeAdapter; }
    std::int64_t MemorySize(int adapter) override {
        return adapter == 8 ? kIntegratedMemory : kDiscreteMemory;
    }
    std::optional<int> CurrentScheme(int) override { return scheme; }
    std::optional<std::vector<Platform::PciAddress>> AncillaryDevices(int) override { return partners; }
    std::optional<std::vector<std::string>> HitList(int list) override { return hitLists[list]; }
    /// The profile is kept in the driver's area for switchable graphics.
    std::optional<std::vector<Platform::ProfileProperty>> ApplicationProfile(std::string_view,
                                                                             std::string_view area) override {
        return area == "PXDynamic" ? profile : std::nullopt;
    }
    std::optional<std::string> ActiveScheme() override { return "balanced"; }
    std::optional<unsigned> ReadValueIndex(bool onMains, std::string_view, std::string_view,
                                           std::string_view) override {
        return powerSettingOnMains[onMains];
    }

    int mAdapterIndex = 0;
};

} // namespace Vyr::Test
