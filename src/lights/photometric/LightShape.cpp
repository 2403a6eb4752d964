/*
 * Writes a light shape's type code, geometry and scaled dimensions into the light description; the
 * other parts of LightType are left to the lighting mode and the light.
 */
#include "vyr/lights/LightShape.h"

namespace Vyr::Devices {

void PointLightShape::SetValues(SLightDesc& description, float) const {
    description.raw->LightType.x = static_cast<std::int32_t>(ELightType::Point);
}

void AAreaLightShape::SetValues(SLightDesc& description, float scale) const {
    SLightDesc::_LightRaw& raw = *description.raw;
    raw.LightType.x = static_cast<std::int32_t>(LightType());
    if (Objects::IWorld* geometry = mGeometry) {
        description.shapeGeometry = geometry;
    }
    const Extent dimensions = Dimensions();
    raw.ShapeProps.x = dimensions.x * scale;
    // A shape with one dimension leaves ShapeProps.y as it was.
    if (dimensions.count > 1) {
        raw.ShapeProps.y = dimensions.y * scale;
    }
}

} // namespace Vyr::Devices
