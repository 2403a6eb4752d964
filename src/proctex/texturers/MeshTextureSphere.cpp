/*
 * Maps a mesh by longitude and latitude around the z axis. Classify uses the side of the seam as
 * the projection, and Project continues u past 0 or 1 for faces that cross it.
 */
#include "vyr/proctex/texturers/MeshTextureSphere.h"

#include "proctex/texturers/Longitude.h"
#include "vyr/proctex/texturers/MeshTextureCylinder.h"

namespace Vyr::Devices {

// The sides of the seam serve as the projections: away from it a face takes whatever its vertices have.
static_assert(static_cast<int>(ESeamSide::Away) == 0 && static_cast<int>(ESeamSide::Start) == 1 &&
              static_cast<int>(ESeamSide::End) == 2);

void MeshTextureSphere::CreateOrientationTransform(AxisDirection axis, AxisDirection seam, bool flip,
                                                   mat4<float>& out) {
    MeshTextureCylinder::CreateOrientationTransform(axis, seam, flip, out);
}

vec3<float> MeshTextureSphere::ProjectPoint(const vec3<float>& point) const {
    return LimitToDimension(Project(0, TransformPoint(point)));
}

MeshTextureSphere::Projections MeshTextureSphere::Classify(const Face& face) const {
    // Start and End are 1 and 2 and so combine as bits in a vertex; Away is 0 and asks for
    // nothing.
    return static_cast<Projections>(SeamSideOf(face.cornerSum));
}

vec3<float> MeshTextureSphere::Project(Projections projection, const vec3<float>& q) const {
    const float fromAxis = Length(q.xy());
    // The latitude runs from minus to plus half pi, so v is 0 at the lower pole, 0.5 at the
    // equator and 1 at the upper pole. The third coordinate is the unscaled distance from the
    // centre.
    return {Longitude(q, static_cast<ESeamSide>(projection)),
            0.5f + std::atan2(q.z, fromAxis) / std::numbers::pi_v<float>, Length(vec2(q.z, fromAxis))};
}

} // namespace Vyr::Devices
