#pragma once

#include "vyr/proctex/texturers/MeshTexturer.h"

namespace Vyr::Devices {

/// Gives longitude and latitude about the origin of mapping space: u as `MeshTextureCylinder` has it, and v
/// from 0 at the -Z pole to 1 at +Z. A third coordinate is the distance from the origin.
class VYR_DEVICES_API MeshTextureSphere : public ASeamTexturer {
public:
    /// The rotation that takes z to `axis` and y to `seam`; with `flip` it also mirrors x.
    static void CreateOrientationTransform(AxisDirection axis, AxisDirection seam, bool flip,
                                           mat4<float>& out);

    /// The coordinates of a point of the mesh's space.
    vec3<float> ProjectPoint(const vec3<float>& point) const;

private:
    Projections Classify(const Face& face) const override;
    vec3<float> Project(Projections projection, const vec3<float>& q) const override;
};

} // namespace Vyr::Devices
