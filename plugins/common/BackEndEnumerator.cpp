/*
 * Answers which settings a windowed back-end with a single hardware adapter offers.
 * `ValidateConfig` tests a configuration against the same back-buffer and depth-stencil tables and
 * the same sample limit that the listing methods report, so what is listed and what is accepted
 * stay in step. The object's own state is fixed at construction; results go into the caller's
 * objects or come from constant tables.
 */
#include "common/BackEndEnumerator.h"

#include "vyr/system/DeviceNames.h"

#include <algorithm>
#include <array>
#include <bit>

namespace Vyr::Devices {

namespace {

constexpr std::array kAdapterFormats = {EFORMAT_B8G8R8X8};
constexpr std::array kBackBufferFormats = {EFORMAT_B8G8R8A8, EFORMAT_R8G8B8A8_UNORM};
constexpr std::array kDepthStencilFormats = {EFORMAT_D24S8, EFORMAT_D24X8, EFORMAT_D32_FLOAT, EFORMAT_D16};

bool IsTheAdapter(int adapter, EDeviceType type) {
    return adapter == 0 && type == EDeviceType::Hardware;
}

} // namespace

// The sample count must be a power of two within the limit: with a limit of 8, 4 passes while 3
// and 16 do not. The test for a positive count is needed beside the bit test, because the lowest
// negative int also has a single bit set once it is unsigned.
bool BackEndEnumerator::ValidateConfig(const SDeviceConfig& config, DeviceSettingsDesc* setting) const {
    // A window does not care about the display's format.
    const bool accepted = IsTheAdapter(config.AdapterOrdinal, config.DeviceType) && config.Windowed &&
                          std::ranges::count(kBackBufferFormats, config.BackBufferFormat) > 0 &&
                          std::ranges::count(kDepthStencilFormats, config.DepthStencilFormat) > 0 &&
                          config.MultiSampleCount <= mMaxSampleCount && config.MultiSampleQuality == 0 &&
                          config.MultiSampleCount > 0 &&
                          std::has_single_bit(static_cast<unsigned>(config.MultiSampleCount));
    // A refused configuration leaves `setting` as it was, and a null `setting` asks for the
    // verdict alone.
    if (accepted && setting) {
        setting->AdapterOrdinal = config.AdapterOrdinal;
        setting->API = mClassName;
        setting->DeviceType = config.DeviceType;
        setting->BackBufferFormat = config.BackBufferFormat;
        setting->DepthStencilFormat = config.DepthStencilFormat;
        setting->IsWindowed = true;
        setting->IsDiagDevice = mClassName == DeviceNames::Diag();
        setting->MultiSamples.Clear();
        setting->MultiSamples.Add({.Count = config.MultiSampleCount});
    }
    return accepted;
}

bool BackEndEnumerator::EnumerateDisplayModes(int adapter, EDeviceType type, EFormat,
                                              CDisplayModeList*) const {
    return IsTheAdapter(adapter, type); // There is no full-screen mode to list.
}

void BackEndEnumerator::EnumerateMultiSamples(int, EDeviceType, EFormat, bool,
                                              MultiSampleList* options) const {
    options->Clear();
    // Doubling gives the counts that `ValidateConfig` accepts: a limit of 8 lists 1, 2, 4 and 8, a
    // limit of 6 stops at 4.
    for (int count = 1; count <= mMaxSampleCount; count *= 2) {
        options->Add({.Count = count});
    }
}

int BackEndEnumerator::AdapterFormatCount() const {
    return kAdapterFormats.size();
}

const EFormat* BackEndEnumerator::AdapterFormats() const {
    return kAdapterFormats.data();
}

int BackEndEnumerator::BackBufferFormatCount() const {
    return kBackBufferFormats.size();
}

const EFormat* BackEndEnumerator::BackBufferFormats() const {
    return kBackBufferFormats.data();
}

int BackEndEnumerator::DepthStencilFormatCount() const {
    return kDepthStencilFormats.size();
}

const EFormat* BackEndEnumerator::DepthStencilFormats() const {
    return kDepthStencilFormats.data();
}

} // namespace Vyr::Devices
