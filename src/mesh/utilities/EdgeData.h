#pragma once

#include "vyr/mesh/EnhancedMeshHelper.h"

namespace Vyr::Utilities {

/// An address as sixteen hexadecimal digits, for names that must differ between live objects.
KString AddressText(const void* object);

/// Attaches a new texture of that name with these texels, if the device can hold them in one row.
void AttachEdgeData(Devices::AVirtualDevice& device, Devices::IRenderGeom& geometry, const KString& name,
                    const _ArrayList<vec3<float>>& texels);

} // namespace Vyr::Utilities
