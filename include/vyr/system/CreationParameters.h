#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/Attachable.h"
#include "vyr/objects/Formats.h"
#include "vyr/system/Types.h"

#include <cstdint>

namespace Vyr::Devices {

class AVRGraphics;
class DeviceSettingsDesc;

/// What becomes of the back buffer when it is presented.
enum class ESwapEffect { Flip = 1, Copy = 2, Discard = 3 };

enum class EDeviceFlags : std::uint32_t {
    None = 0,
    Debug = 1 ///< Have the driver check every call and report what it finds.
};
VYR_FLAGS(EDeviceFlags)

/// A configuration to ask an enumerator about.
struct SDeviceConfig {
    int AdapterOrdinal = 0;
    EDeviceType DeviceType = EDeviceType::Hardware;
    EFormat BackBufferFormat = EFORMAT_UNKNOWN;
    EFormat DepthStencilFormat = EFORMAT_UNKNOWN;
    EFormat AdapterFormat = EFORMAT_UNKNOWN; ///< The format of the display mode.
    int MultiSampleCount = 1;
    int MultiSampleQuality = 0;
    bool Windowed = true;
};

/// What a device or a swap chain is made from. Windows, handles and the VR interface are borrowed; copies
/// and comparisons leave the attachments out.
class VYR_DEVICES_API ACreationParameters : public AAttachable,
                                            public IClone,
                                            public NetObjectCountImpl<ACreationParameters> {
public:
    VYR_COUNTED(ACreationParameters)

    static const SDeviceConfig DEFAUTL_DX9_CONFIG; // Hosts use this spelling.
    static const SDeviceConfig DEFAULT_DX10_CONFIG;
    static const SDeviceConfig DEFAULT_OGL_CONFIG;
    static const SDeviceConfig STENCIL_DX9_CONFIG;
    static const SDeviceConfig STENCIL_DX10_CONFIG;
    static const SDeviceConfig STENCIL_OGL_CONFIG;
    static const SDeviceConfig MSAA_DX9_CONFIG;
    static const SDeviceConfig MSAA_DX10_CONFIG;
    static const SDeviceConfig MSAA_OGL_CONFIG;

    /// Names no back-end: set `API` before creating a device.
    ACreationParameters() = default;

    /// A null class name means "VirtualDeviceDx9".
    ACreationParameters(void* window, UString* api);

    /// The depth-stencil format is `EFORMAT_D24S8` whatever the setting lists.
    ACreationParameters(void* window, const DeviceSettingsDesc* setting);

    ACreationParameters(const ACreationParameters& other);
    ACreationParameters& operator=(const ACreationParameters& other);
    bool operator==(const ACreationParameters& other) const { return mValues == other.mValues; }

    ACreationParameters* Clone() const override;

    /// The class name of the back-end.
    UString* API() const { return mValues.api; }
    void API(UString* className) { mValues.api = className; }

    int AdapterOrdinal() const { return mValues.adapterOrdinal; }
    void AdapterOrdinal(int ordinal) { mValues.adapterOrdinal = ordinal; }

    void* Window() const { return mValues.window; }
    void Window(void* window) { mValues.window = window; }

    const void* SoftwareRendererHandle() const { return mValues.softwareRenderer; }
    void SoftwareRendererHandle(void* module) { mValues.softwareRenderer = module; }

    int MultiSampleCount() const { return mValues.multiSampleCount; }
    void MultiSampleCount(int count) { mValues.multiSampleCount = count; }

    int MultiSampleQuality() const { return mValues.multiSampleQuality; }
    void MultiSampleQuality(int quality) { mValues.multiSampleQuality = quality; }

    EFormat BackBufferFormat() const { return mValues.backBufferFormat; }
    void BackBufferFormat(EFormat format) { mValues.backBufferFormat = format; }

    EFormat DepthStencilFormat() const { return mValues.depthStencilFormat; }
    void DepthStencilFormat(EFormat format) { mValues.depthStencilFormat = format; }

    int Width() const { return mValues.width; }
    void Width(int width) { mValues.width = width; }

    int Height() const { return mValues.height; }
    void Height(int height) { mValues.height = height; }

    ESwapEffect SwapEffect() const { return mValues.swapEffect; }
    void SwapEffect(ESwapEffect effect) { mValues.swapEffect = effect; }

    bool IsWindowed() const { return mValues.windowed; }
    void IsWindowed(bool windowed) { mValues.windowed = windowed; }

    /// Whether the diagnostic device is made in place of the class that `API` names.
    bool IsDiagDevice() const { return mValues.diagnostic; }
    void IsDiagDevice(bool diagnostic) { mValues.diagnostic = diagnostic; }

    EDeviceFlags DeviceFlags() const { return mValues.flags; }
    void DeviceFlags(EDeviceFlags flags) { mValues.flags = flags; }

    EDeviceType DeviceType() const { return mValues.deviceType; }
    void DeviceType(EDeviceType type) { mValues.deviceType = type; }

    /// A device whose resources the new one shares.
    void* SharedResourceDevice() const { return mValues.sharedResourceDevice; }
    void SharedResourceDevice(void* device) { mValues.sharedResourceDevice = device; }

    /// A native device context to wrap.
    void* DeviceContext() const { return mValues.deviceContext; }
    void DeviceContext(void* context) { mValues.deviceContext = context; }

    bool StereoEnabled() const { return mValues.stereo; }
    void StereoEnabled(bool enabled) { mValues.stereo = enabled; }

    bool VREnabled() const { return mValues.vr; }
    void VREnabled(bool enabled) { mValues.vr = enabled; }

    AVRGraphics* VRGraphics() const { return mValues.vrGraphics; }
    void VRGraphics(AVRGraphics* graphics) { mValues.vrGraphics = graphics; }

    /// Whether shaders may write the back buffer at random.
    bool UnorderedAccess() const { return mValues.unorderedAccess; }
    void UnorderedAccess(bool enabled) { mValues.unorderedAccess = enabled; }

private:
    struct Values {
        UString* api = nullptr;
        void* settingHandle = nullptr;
        int adapterOrdinal = 0;
        void* window = nullptr;
        void* softwareRenderer = nullptr;
        int multiSampleCount = 1;
        int multiSampleQuality = 0;
        EFormat backBufferFormat = EFORMAT_B8G8R8A8;
        EFormat depthStencilFormat = EFORMAT_D24S8;
        int width = 1;
        int height = 1;
        ESwapEffect swapEffect = ESwapEffect::Discard;
        bool windowed = true;
        bool diagnostic = false;
        EDeviceFlags flags = EDeviceFlags::None;
        EDeviceType deviceType = EDeviceType::Hardware;
        void* sharedResourceDevice = nullptr;
        void* deviceContext = nullptr;
        bool stereo = false;
        bool vr = false;
        AVRGraphics* vrGraphics = nullptr;
        bool unorderedAccess = false;

        bool operator==(const Values&) const = default;
    };

    Values mValues;
};

} // namespace Vyr::Devices
