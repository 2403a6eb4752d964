#pragma once

#include "vyr/objects/List.h"
#include "vyr/system/CreationParameters.h"

namespace Vyr::Devices {

struct SDisplayModeDesc {
    int Width = 0;
    int Height = 0;
    int RefreshRate = 60;
    EFormat Format = EFORMAT_UNKNOWN;

    bool operator==(const SDisplayModeDesc&) const = default;
};

struct _MultiSampleDesc {
    int Count = 1;
    int Quality = 0;

    bool operator==(const _MultiSampleDesc&) const = default;
};

class CDisplayModeList : public _ArrayList<SDisplayModeDesc> {};
class MultiSampleList : public _ArrayList<_MultiSampleDesc> {};

/// One configuration that a back-end offers.
class DeviceSettingsDesc : public NetObjectCountImpl<DeviceSettingsDesc> {
public:
    VYR_COUNTED(DeviceSettingsDesc)

    int AdapterOrdinal = 0;
    UString* API = nullptr;
    void* SettingHandle = nullptr; ///< The back-end's own; it is carried into the creation parameters.
    EDeviceType DeviceType = EDeviceType::Unknown;
    EFormat BackBufferFormat = EFORMAT_UNKNOWN;
    EFormat DepthStencilFormat = EFORMAT_UNKNOWN;
    bool IsWindowed = false;
    bool IsDiagDevice = false;
    void* BackEndData = nullptr;
    MultiSampleList MultiSamples;
    CDisplayModeList DisplayModes;
};

/// Does not own its entries: whoever has it filled deletes them.
class DeviceSettingsList : public _ArrayList<DeviceSettingsDesc*> {};

/// Lets a host narrow down what the back-ends offer; see `Sys::QualifyDeviceHandler`.
class VYR_DEVICES_API IQualifyDeviceHandler {
public:
    virtual ~IQualifyDeviceHandler() = default;

    /// False keeps the setting off the list.
    virtual bool QualifySetting(const DeviceSettingsDesc& setting) = 0;
};

/// Tells which configurations a back-end accepts.
class VYR_DEVICES_API ADeviceEnumerator : public IDelete, public NetObjectCountImpl<ADeviceEnumerator> {
public:
    VYR_COUNTED(ADeviceEnumerator)

    /// Appends the settings of the hardware, the software and the reference device, and answers how many.
    /// They are the caller's to delete.
    int EnumerateAdapter(int adapter, DeviceSettingsList& settings) const;

    /// Appends every accepted combination of display, back-buffer and depth-stencil format, windowed before
    /// full-screen, and answers how many.
    int EnumerateDevice(int adapter, EDeviceType type, DeviceSettingsList& settings) const;

    /// `ValidateConfig` for one sample on a display of `EFORMAT_B8G8R8A8`.
    bool ValidateDeviceSetting(int adapter, EDeviceType type, EFormat backBufferFormat,
                               EFormat depthStencilFormat, bool windowed, DeviceSettingsDesc* setting) const;

    /// Fills the setting, when one is given, for a configuration that it accepts.
    virtual bool ValidateConfig(const SDeviceConfig& config, DeviceSettingsDesc* setting) const = 0;

    virtual bool EnumerateDisplayModes(int adapter, EDeviceType type, EFormat adapterFormat,
                                       CDisplayModeList* modes) const = 0;
    virtual void EnumerateMultiSamples(int adapter, EDeviceType type, EFormat backBufferFormat, bool windowed,
                                       MultiSampleList* options) const = 0;

    /// The formats that are worth asking about.
    virtual int AdapterFormatCount() const = 0;
    virtual const EFormat* AdapterFormats() const = 0;
    virtual int BackBufferFormatCount() const = 0;
    virtual const EFormat* BackBufferFormats() const = 0;
    virtual int DepthStencilFormatCount() const = 0;
    virtual const EFormat* DepthStencilFormats() const = 0;

private:
    bool AppendIfAccepted(const SDeviceConfig& config, const CDisplayModeList& modes,
                          DeviceSettingsList& settings) const;
};

} // namespace Vyr::Devices
