/*
 * Picks the shader dialect, language name and a number for a device class. Names are matched by
 * pointer, and a class that matches none of the four tested falls through to Direct3D9 with HLSL.
 */
#include "vyr/system/ShadingTarget.h"

#include "vyr/objects/UString.h"
#include "vyr/system/DeviceNames.h"

namespace Vyr::Devices {

ShadingTarget ShadingTarget::Of(UString* deviceClass) {
    UString* const hlsl = VYR_NAME(L"HLSL");
    if (deviceClass == DeviceNames::GLCore()) {
        return {EShaderDialect::GLSL, VYR_NAME(L"GLSL"), 3.0f};
    }
    if (deviceClass == DeviceNames::Dx10()) {
        return {EShaderDialect::Direct3D10, hlsl, 10.0f};
    }
    if (deviceClass == DeviceNames::Dx11()) {
        return {EShaderDialect::Direct3D11, hlsl, 10.0f};
    }
    if (deviceClass == DeviceNames::Dx12()) {
        return {EShaderDialect::Direct3D12, hlsl, 9.0f};
    }
    return {EShaderDialect::Direct3D9, hlsl, 9.0f};
}

} // namespace Vyr::Devices
