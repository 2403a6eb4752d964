// Making, finding and tearing down virtual devices. A device torn down first ends its active effect, and so
// reaches up to the effects.

#include "system/SysState.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/DeviceNames.h"
#include "vyr/system/MemoryQuery.h"
#include "vyr/system/caches/CacheManager.h"

#include <algorithm>
#include <array>

namespace Vyr::Devices {

namespace {

// The software Dx9 class is chosen first, so it wins over a request for a diagnostic device. It
// applies only when the caller brings no software renderer of its own; with a handle, the
// parameters go to the usual Dx9 or diagnostic class.
UString* ClassFor(const ACreationParameters& parameters) {
    if (parameters.API() == DeviceNames::Dx9() && parameters.DeviceType() == EDeviceType::Software &&
        !parameters.SoftwareRendererHandle()) {
        return DeviceNames::Dx9SW();
    }
    return parameters.IsDiagDevice() ? DeviceNames::Diag() : parameters.API();
}

// The null device is let through whatever its feature level; all others need at least 2.0.
bool MeetsMinimum(const AVirtualDevice& device, const ACreationParameters& parameters) {
    return parameters.API() == DeviceNames::Null() || device.FeatureLevel() >= EFeatureLevel::Level2_0;
}

/// Leaves the device with no references but those of its users.
void Destroy(AVirtualDevice& device) {
    device.ReleaseDeviceObjects();
    device.DestroyDevice();
    device.ReleaseCaches(); // Should the back-end not have done so.
}

void MeasureDeviceMemory(EDeviceType type) {
    if (!Sys::MemoryQueryHandler()) {
        Sys::MemoryQueryHandler(new (std::nothrow) Win32MemoryQuery(/*useKernelStatistics=*/true));
    }
    std::int64_t used = 0;
    // Reference and software devices are not measured, and when the query fails the monitor keeps
    // its earlier figure.
    if (type != EDeviceType::Reference && type != EDeviceType::Software &&
        Sys::MemoryQueryHandler()->AppUsedDeviceMemory(used)) {
        ObjModel::mMemoryMonitor->SetDeviceMemory(used);
    }
}

} // namespace

AutoPtr<AVirtualDevice> Sys::NewBackEnd(UString* className) {
    return LibraryLoaded(className) ? ObjModel::Factory().CreateAs<AVirtualDevice>(className) : nullptr;
}

// Returns null when the back-end isn't available, or when it fails to initialise, falls short of
// the minimum or can't be added to the list. The error for missing parameters is the only one
// reported here.
AVirtualDevice* Sys::CreateVirtualDevice(ACreationParameters* parameters) {
    if (!parameters) {
        ObjModel::Error(L"no creation parameters");
        return nullptr;
    }
    if (!SysState::Get().mInitialized) [[unlikely]] {
        // Told, but still made and handed back as it always was: a host may hold on to it.
        ObjModel::Warning(L"A virtual device is made before Sys::Initialize, which must come first. Device:",
                          ClassFor(*parameters) ? ClassFor(*parameters)->Text() : nullptr);
    }
    AutoPtr<AVirtualDevice> device = NewBackEnd(ClassFor(*parameters));
    if (device) {
        // The order matters: the feature level is asked of an initialised device only, and nothing
        // enters the list before passing both tests.
        if (device->Initialize(parameters) && MeetsMinimum(*device, *parameters) &&
            VirtualDevices().Add(device)) {
            device->SetDefaultState();
            ObjModel::mMemoryScheduler->Add(device.Get(), &device->Caches());
        } else {
            // This also runs after a failed Initialize, so a back-end must be able to tear down a
            // device that is only partly set up. The reset then makes the function return null.
            Destroy(*device);
            device.Reset();
        }
    }
    MeasureDeviceMemory(parameters->DeviceType());
    return device;
}

AVirtualDevice* Sys::DefaultVirtualDevice(void* window, UString* preferredClass, bool diagnostic) {
    ACreationParameters parameters;
    parameters.Window(window);
    parameters.IsDiagDevice(diagnostic);
    // All attempts share one parameters object, so each must set the API, the device type and the
    // format again. Otherwise the Dx10 format would carry over to the next API.
    const auto create = [&parameters](UString* api, EDeviceType type) {
        parameters.API(api);
        parameters.DeviceType(type);
        parameters.BackBufferFormat(api == DeviceNames::Dx10() ? EFORMAT_R8G8B8A8_UNORM : EFORMAT_B8G8R8A8);
        return CreateVirtualDevice(&parameters);
    };

    std::array cycle = {DeviceNames::Dx12(), DeviceNames::Dx11(), DeviceNames::Dx10(), DeviceNames::Dx9(),
                        DeviceNames::GLCore()};
    // Starts the cycle at the preferred class and keeps the order after it: for Dx10 the attempts
    // are Dx10, Dx9, GLCore, Dx12, Dx11. A preference that isn't in the list, null included,
    // leaves the cycle starting at Dx12.
    std::rotate(cycle.begin(), std::ranges::find(cycle, preferredClass), cycle.end());
    for (UString* api : cycle) {
        if (AVirtualDevice* device = create(api, EDeviceType::Hardware)) {
            return device;
        }
    }
    AVirtualDevice* device = create(DeviceNames::Dx10(), EDeviceType::Software);
    // The software class is named directly here, so ClassFor needs no software device type to find
    // it.
    return device ? device : create(DeviceNames::Dx9SW(), EDeviceType::Hardware);
}

void Sys::TearDownDevices() {
    // Reads the pointer directly, since VirtualDevices would make a list just to find it empty.
    VirtualDeviceList* devices = SysState::Get().mVirtualDevices.get();
    if (!devices) {
        return;
    }
    for (AVirtualDevice* device : *devices) {
        if (IRenderEffect* effect = device->ActiveEffect()) {
            // The effect has to end while the device still has its objects, which Destroy
            // releases.
            effect->Terminate();
        }
        device->ActiveEffect(nullptr);
        Destroy(*device);
    }
    // Cleared only after the loop, which is still walking the list while devices are torn down.
    devices->Clear();
}

// A null class name matches the first device in the list. Names are compared by pointer, so the
// argument must be the interned string itself.
AVirtualDevice* Sys::FindVirtualDevice(UString* className) {
    if (const VirtualDeviceList* devices = SysState::Get().mVirtualDevices.get()) {
        for (AVirtualDevice* device : *devices) {
            if (!className || device->Name() == className) {
                return device;
            }
        }
    }
    return nullptr;
}

VirtualDeviceList& Sys::VirtualDevices() {
    return CreateIfMissing(SysState::Get().mVirtualDevices);
}

DeviceSettingsList& Sys::AvailableDeviceSettings() {
    return CreateIfMissing(SysState::Get().mAvailableDeviceSettings);
}

void Sys::EnumerateDeviceSettings() {
    SysState& state = SysState::Get();
    // The list is made by the first call of AvailableDeviceSettings. Until then there is nothing
    // to fill, and no back-end is created.
    if (!state.mAvailableDeviceSettings) {
        return;
    }
    state.ClearDeviceSettings();

    ListOfPUStrings backEnds;
    ObjModel::Factory().ClassList(DeviceNames::BackEnds(), backEnds);
    for (UString* className : backEnds) {
        // Each back-end is made just to list its settings, without being initialised or added to
        // the virtual devices, and is let go at the end of its turn. One that can't be made is
        // skipped.
        if (const AutoPtr<AVirtualDevice> device = NewBackEnd(className)) {
            device->EnumerateSettings(state.mQualifyDeviceHandler, state.mAvailableDeviceSettings.get());
        }
    }
}

const ADeviceEnumerator* Sys::GetEnumerator(UString* className) {
    const AutoPtr<AVirtualDevice> device = NewBackEnd(className);
    return device ? device->Enumerator() : nullptr;
}

// Parameters may be null when only the verdict is wanted. On failure they are left untouched.
bool Sys::ValidateDevice(UString* className, const SDeviceConfig& config, ACreationParameters* parameters,
                         void* window) {
    const ADeviceEnumerator* enumerator = GetEnumerator(className);
    DeviceSettingsDesc setting;
    if (!enumerator || !enumerator->ValidateConfig(config, parameters ? &setting : nullptr)) {
        return false;
    }
    if (parameters) {
        parameters->API(className);
        parameters->Window(window);
        parameters->AdapterOrdinal(setting.AdapterOrdinal);
        parameters->DeviceType(setting.DeviceType);
        parameters->BackBufferFormat(setting.BackBufferFormat);
        parameters->DepthStencilFormat(setting.DepthStencilFormat);
        parameters->IsWindowed(setting.IsWindowed);
        // Only the first multisample entry is used. Without any, the count and quality that the
        // caller's parameters already held stay in force.
        if (!setting.MultiSamples.IsEmpty()) {
            parameters->MultiSampleCount(setting.MultiSamples[0].Count);
            parameters->MultiSampleQuality(setting.MultiSamples[0].Quality);
        }
    }
    return true;
}

} // namespace Vyr::Devices
