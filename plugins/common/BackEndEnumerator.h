#pragma once

#include "vyr/system/DeviceEnumerator.h"

namespace Vyr::Devices {

/// The settings of a back-end that has one adapter and never takes over the display: any of the usual
/// formats, in a window.
class BackEndEnumerator final : public ADeviceEnumerator {
public:
    BackEndEnumerator(UString* className, int maxSampleCount)
        : mClassName(className), mMaxSampleCount(maxSampleCount) {}

    bool ValidateConfig(const SDeviceConfig& config, DeviceSettingsDesc* setting) const override;
    bool EnumerateDisplayModes(int adapter, EDeviceType type, EFormat adapterFormat,
                               CDisplayModeList* modes) const override;
    void EnumerateMultiSamples(int adapter, EDeviceType type, EFormat backBufferFormat, bool windowed,
                               MultiSampleList* options) const override;

    int AdapterFormatCount() const override;
    const EFormat* AdapterFormats() const override;
    int BackBufferFormatCount() const override;
    const EFormat* BackBufferFormats() const override;
    int DepthStencilFormatCount() const override;
    const EFormat* DepthStencilFormats() const override;

private:
    UString* mClassName;
    int mMaxSampleCount;
};

} // namespace Vyr::Devices
