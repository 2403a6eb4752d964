/*
 * Gathers what is needed to create a device, from a window and an API name or from an enumerated
 * setting, and defines the preset buffer configurations for Direct3D 9, Direct3D 10 and OpenGL.
 * Both ways fill the same value struct, which copying, assignment and Clone carry over as a whole.
 * The state of the base classes stays with each object.
 */
#include "vyr/system/CreationParameters.h"

#include "vyr/system/DeviceEnumerator.h"
#include "vyr/system/DeviceNames.h"

namespace Vyr::Devices {

namespace {

constexpr int kMultiSampled = 4;

/// For Direct3D 9 and OpenGL.
constexpr SDeviceConfig BgraConfig(EFormat depthStencil, int samples = 1) {
    return {.BackBufferFormat = EFORMAT_B8G8R8A8,
            .DepthStencilFormat = depthStencil,
            .AdapterFormat = EFORMAT_B8G8R8X8,
            .MultiSampleCount = samples};
}

/// For Direct3D 10.
constexpr SDeviceConfig RgbaConfig(EFormat depthStencil, int samples = 1) {
    return {.BackBufferFormat = EFORMAT_R8G8B8A8_UNORM,
            .DepthStencilFormat = depthStencil,
            .AdapterFormat = EFORMAT_R8G8B8A8_UNORM,
            .MultiSampleCount = samples};
}

} // namespace

// The helpers are constexpr, so the presets are ready before dynamic initialization starts.
const SDeviceConfig ACreationParameters::DEFAUTL_DX9_CONFIG = BgraConfig(EFORMAT_D24X8);
const SDeviceConfig ACreationParameters::DEFAULT_DX10_CONFIG = RgbaConfig(EFORMAT_D24X8);
const SDeviceConfig ACreationParameters::DEFAULT_OGL_CONFIG = BgraConfig(EFORMAT_D24X8);
const SDeviceConfig ACreationParameters::STENCIL_DX9_CONFIG = BgraConfig(EFORMAT_D24S8);
const SDeviceConfig ACreationParameters::STENCIL_DX10_CONFIG = RgbaConfig(EFORMAT_D24S8);
const SDeviceConfig ACreationParameters::STENCIL_OGL_CONFIG = BgraConfig(EFORMAT_D24S8);
const SDeviceConfig ACreationParameters::MSAA_DX9_CONFIG = BgraConfig(EFORMAT_D24X8, kMultiSampled);
const SDeviceConfig ACreationParameters::MSAA_DX10_CONFIG = RgbaConfig(EFORMAT_D24X8, kMultiSampled);
const SDeviceConfig ACreationParameters::MSAA_OGL_CONFIG = BgraConfig(EFORMAT_D24X8, kMultiSampled);

// A null API name selects Direct3D 9.
ACreationParameters::ACreationParameters(void* window, UString* api)
    : mValues{.api = api ? api : DeviceNames::Dx9(), .window = window} {}

// The setting is read without a test and must not be null.
ACreationParameters::ACreationParameters(void* window, const DeviceSettingsDesc* setting)
    : mValues{.api = setting->API,
              .settingHandle = setting->SettingHandle,
              .adapterOrdinal = setting->AdapterOrdinal,
              .window = window,
              .backBufferFormat = setting->BackBufferFormat,
              .windowed = setting->IsWindowed,
              .diagnostic = setting->IsDiagDevice,
              .deviceType = setting->DeviceType} {}

// The attachable base starts afresh, so attachments of the source are not taken along.
ACreationParameters::ACreationParameters(const ACreationParameters& other)
    : AAttachable(), IClone(), NetObjectCountImpl(other), mValues(other.mValues) {}

ACreationParameters& ACreationParameters::operator=(const ACreationParameters& other) {
    mValues = other.mValues;
    return *this;
}

ACreationParameters* ACreationParameters::Clone() const {
    // Answers null when memory runs out, so callers must test the result.
    return new (std::nothrow) ACreationParameters(*this);
}

} // namespace Vyr::Devices
