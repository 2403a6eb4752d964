/*
 * Collects the device configurations that an adapter can run into a caller's settings list.
 * EnumerateAdapter goes through the device types, EnumerateDevice builds the combinations of
 * formats and window mode for one type, and AppendIfAccepted checks each through ValidateConfig
 * before it is listed. The counts returned are of entries added by the call, not of the list's
 * length.
 */
#include "vyr/system/DeviceEnumerator.h"

#include "foundation/NewOrNull.h"

#include <memory>
#include <span>

namespace Vyr::Devices {

int ADeviceEnumerator::EnumerateAdapter(int adapter, DeviceSettingsList& settings) const {
    int count = 0;
    for (const EDeviceType type : {EDeviceType::Hardware, EDeviceType::Software, EDeviceType::Reference}) {
        count += EnumerateDevice(adapter, type, settings);
    }
    return count;
}

int ADeviceEnumerator::EnumerateDevice(int adapter, EDeviceType type, DeviceSettingsList& settings) const {
    // Pairs a format table with its length so that it can be looped over. The count must not be
    // negative: the cast would turn it into a huge size.
    const auto formats = [](const EFormat* first, int count) {
        return std::span(first, static_cast<std::size_t>(count));
    };

    int count = 0;
    for (const EFormat display : formats(AdapterFormats(), AdapterFormatCount())) {
        CDisplayModeList modes;
        // Without display modes, no combination for this display format is tried.
        if (!EnumerateDisplayModes(adapter, type, display, &modes)) {
            continue;
        }
        for (const EFormat backBuffer : formats(BackBufferFormats(), BackBufferFormatCount())) {
            for (const EFormat depthStencil : formats(DepthStencilFormats(), DepthStencilFormatCount())) {
                // Two back-buffer formats and three depth-stencil formats give up to 2 * 3 * 2 =
                // 12 entries per display format.
                for (const bool windowed : {true, false}) {
                    const SDeviceConfig config{.AdapterOrdinal = adapter,
                                               .DeviceType = type,
                                               .BackBufferFormat = backBuffer,
                                               .DepthStencilFormat = depthStencil,
                                               .AdapterFormat = display,
                                               .Windowed = windowed};
                    count += AppendIfAccepted(config, modes, settings) ? 1 : 0;
                }
            }
        }
    }
    return count;
}

bool ADeviceEnumerator::AppendIfAccepted(const SDeviceConfig& config, const CDisplayModeList& modes,
                                         DeviceSettingsList& settings) const {
    auto setting = MakeUnique<DeviceSettingsDesc>();
    // Validation comes first, as it fills the setting that Add then receives. If either refuses,
    // the unique pointer still owns the setting and frees it.
    if (!ValidateConfig(config, setting.get()) || !settings.Add(setting.get())) {
        return false;
    }
    // The list holds the entry from here on, so the pointer must let go of it or the listed entry
    // would be deleted on return.
    DeviceSettingsDesc& listed = *setting.release();
    for (const SDisplayModeDesc& mode : modes) {
        listed.DisplayModes.Add(mode);
    }
    EnumerateMultiSamples(config.AdapterOrdinal, config.DeviceType, config.BackBufferFormat, config.Windowed,
                          &listed.MultiSamples);
    return true;
}

// Checks one configuration without listing it. The adapter format is fixed here, whereas
// enumeration passes each display format in turn.
bool ADeviceEnumerator::ValidateDeviceSetting(int adapter, EDeviceType type, EFormat backBufferFormat,
                                              EFormat depthStencilFormat, bool windowed,
                                              DeviceSettingsDesc* setting) const {
    return ValidateConfig({.AdapterOrdinal = adapter,
                           .DeviceType = type,
                           .BackBufferFormat = backBufferFormat,
                           .DepthStencilFormat = depthStencilFormat,
                           .AdapterFormat = EFORMAT_B8G8R8A8,
                           .Windowed = windowed},
                          setting);
}

} // namespace Vyr::Devices
