/*
 * Copies and resets a marker; Clone gives null when memory runs out.
 */
#include "vyr/geometry/Marker.h"

namespace Vyr::Devices {

AMarker* AMarker::Clone() const {
    return new (std::nothrow) AMarker(*this);
}

void AMarker::Set(EMarkerType type, vec3<float> position, const vec4<float>& color) {
    *this = AMarker(type, position, color);
}

} // namespace Vyr::Devices
