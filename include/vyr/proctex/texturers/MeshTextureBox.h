#pragma once

#include "vyr/proctex/texturers/MeshTexturer.h"

namespace Vyr::Devices {

/// Projects each triangle onto the side of a box that it faces most. A third coordinate is the depth, which
/// is 1 on that side.
class VYR_DEVICES_API MeshTextureBox : public ASeamTexturer {
public:
    /// Along a negative direction u runs from 0 to -1, and v from 1 to 0. At first, in a right-handed mapping
    /// space, every side is seen unmirrored from outside, the four around the z axis with +Z up.
    void SetDirections(AxisDirection side, AxisDirection u, AxisDirection v);
    void GetDirections(AxisDirection side, AxisDirection& u, AxisDirection& v) const;

    /// The box in mapping space; ignored if it is inverted on any axis.
    void SetDomain(const vec3<float>& minimum, const vec3<float>& maximum);
    void GetDomain(vec3<float>& minimum, vec3<float>& maximum) const;
    /// The mesh's box in mapping space, or the unit cube without a mesh. With `cube` it is widened about its
    /// centre, so that the texture has one scale on all sides.
    void InitializeDomainToBoundingBox(bool cube);

    // These take points and normals of the mesh's space.
    AxisDirection GetSide(const vec3<float>& normal) const;
    vec3<float> ProjectPoint(AxisDirection side, const vec3<float>& point) const;
    vec3<float> ProjectPoint(const vec3<float>& point, const vec3<float>& normal) const {
        return ProjectPoint(GetSide(normal), point);
    }

private:
    using enum AxisDirection;

    Projections Classify(const Face& face) const override;
    vec3<float> Project(Projections projection, const vec3<float>& q) const override;
    vec3<float> ProjectSide(AxisDirection side, const vec3<float>& q) const;

    Domain mDomain;
    /// By side.
    PlaneDirections mDirections[6] = {{PositiveY, PositiveZ}, {NegativeY, PositiveZ}, {NegativeX, PositiveZ},
                                      {PositiveX, PositiveZ}, {PositiveX, PositiveY}, {PositiveX, NegativeY}};
};

} // namespace Vyr::Devices
