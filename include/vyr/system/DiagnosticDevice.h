#pragma once

// How a host sets up "VirtualDeviceDiag", and reads what it has recorded. The device holds its resources in
// memory and draws nothing.

#include "vyr/system/CreationParameters.h"
#include "vyr/system/DeviceCaps.h"

#include <bitset>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Vyr::Devices {

/// What the vertex and index buffers of a device without hardware can do.
struct SimulatedBuffers {
    bool readable = true; ///< Can be mapped for reading.
    bool writable = true; ///< Can be mapped for writing.
    bool evictable = false;
};

/// The answers of a device that has no hardware behind it; see `ADeviceCaps` for their meanings.
struct SimulatedCaps {
    FeatureDesc features = ADeviceCaps::MinimalFeatures(EFeatureLevel::Level5_0);
    std::bitset<EFORMAT_DONTCARE + 1> missingFormats = {}; ///< By `EFormat`.
    KString deviceName = L"Simulated device";
    unsigned vendorID = 0;
    float pixelCenterOffset = 0.5f;
    bool clipDepthZeroToOne = true;
    bool targetRowsTopDown = true;
    bool clipPlanesOnDevice = false;
    bool multiThreading = false;
    bool finishAfterBatch = false;
    bool discardPerCommandList = false;
    bool instanceData = true;
    bool instanceDataOnDevice = true;
    bool multiDraw = true;
    bool multiDrawIndirect = true;
    bool separateAlphaBlend = true;
    SimulatedBuffers buffers = {};
};

/// What the diagnostic device pretends to be.
struct DiagnosticSetup {
    /// Its `Name`, its `ClassName` and the `API` of its creation parameters; with null, the first two are
    /// its own and the last is as given.
    UString* className = nullptr;
    bool nextGeneration = false;
    SimulatedCaps caps = {};

    static UString* AttachmentName() { return VYR_NAME(L"DiagnosticSetup"); }

    /// Makes the parameters ask for a diagnostic device like this. The setup must live until it is made.
    void ApplyTo(ACreationParameters& parameters) {
        parameters.IsDiagDevice(true);
        parameters.RemoveAttachment(AttachmentName());
        parameters.AddAttachment(AttachmentName(), this);
    }
};

/// One recorded call. Enumerators and flags are recorded as integers, boxes and vectors as their components,
/// arrays as their elements.
struct DeviceCall {
    using Argument = std::variant<std::int64_t, double, const void*, std::string>;

    std::string name;
    std::vector<Argument> arguments;

    std::int64_t Integer(std::size_t index) const { return std::get<std::int64_t>(arguments.at(index)); }
    double Number(std::size_t index) const { return std::get<double>(arguments.at(index)); }
    const void* Pointer(std::size_t index) const { return std::get<const void*>(arguments.at(index)); }

    /// Such as "Draw(4, 0, 2)". A pointer reads "null" or "ptr".
    std::string Text() const {
        struct Printer {
            std::string operator()(std::int64_t value) const { return NumberText(value); }
            std::string operator()(double value) const { return GeneralText(value); }
            std::string operator()(const void* value) const { return value ? "ptr" : "null"; }
            std::string operator()(const std::string& value) const { return value; }
        };
        std::string text = name + '(';
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            text += (i > 0 ? ", " : "") + std::visit(Printer(), arguments[i]);
        }
        return text + ')';
    }
};

/// The diagnostic device's own interface: `InterfaceCast<IDiagnosticDevice>(device)`. Each per-thread device
/// has a record of its own. Any thread may call.
class IDiagnosticDevice {
public:
    static UString* InterfaceID() { return VYR_NAME(L"Vyr.Devices.IDiagnosticDevice"); }

    /// The calls since the last time, in order. Queries are not recorded.
    virtual std::vector<DeviceCall> TakeCalls() = 0;

    /// Makes the operation of that name fail from now on, or work again, if it has a way of failing.
    virtual void FailCalls(std::string_view name, bool fail = true) = 0;

    /// With false the device behaves as if its hardware had been removed.
    virtual void Valid(bool valid) = 0;

protected:
    ~IDiagnosticDevice() = default;
};

} // namespace Vyr::Devices
