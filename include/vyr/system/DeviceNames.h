#pragma once

#include "vyr/foundation/Fwd.h"

/// The interned class names of the back-ends, to compare with a device's `Name` or `ClassName`.
namespace Vyr::Devices::DeviceNames {

VYR_DEVICES_API UString* Dx9();
VYR_DEVICES_API UString* Dx9SW();
VYR_DEVICES_API UString* Dx10();
VYR_DEVICES_API UString* Dx11();
VYR_DEVICES_API UString* Dx12();
VYR_DEVICES_API UString* GLCore();
VYR_DEVICES_API UString* GLES20();
VYR_DEVICES_API UString* Null();
VYR_DEVICES_API UString* Diag();

/// The `SuperClass` of every back-end.
VYR_DEVICES_API UString* BackEnds();

} // namespace Vyr::Devices::DeviceNames
