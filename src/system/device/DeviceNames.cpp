/*
 * Supplies the device class names as UString pointers made by VYR_NAME. ShadingTarget::Of and
 * AVirtualDevice compare them by pointer, not by text, so a name to be compared must come from the
 * same source as these.
 */
#include "vyr/system/DeviceNames.h"

#include "vyr/objects/UString.h"

namespace Vyr::Devices::DeviceNames {

// clang-format off
UString* Dx9()      { return VYR_NAME(L"VirtualDeviceDx9"); }
UString* Dx9SW()    { return VYR_NAME(L"VirtualDeviceDx9SW"); }
UString* Dx10()     { return VYR_NAME(L"VirtualDeviceDx10"); }
UString* Dx11()     { return VYR_NAME(L"VirtualDeviceDx11"); }
UString* Dx12()     { return VYR_NAME(L"VirtualDeviceDx12"); }
UString* GLCore()   { return VYR_NAME(L"VirtualDeviceGLCore"); }
UString* GLES20()   { return VYR_NAME(L"VirtualDeviceGLES20"); }
UString* Null()     { return VYR_NAME(L"VirtualDeviceNull"); }
UString* Diag()     { return VYR_NAME(L"VirtualDeviceDiag"); }
UString* BackEnds() { return VYR_NAME(L"AVirtualDevice"); }
// clang-format on

} // namespace Vyr::Devices::DeviceNames
