#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/math/Polyline.h"

namespace Vyr::Devices {

class VYR_DEVICES_API LineSupplement : public NetObjectCountImpl<LineSupplement> {
public:
    VYR_COUNTED(LineSupplement)

    /// 0 when either direction is zero.
    static float GetAngleCosine(const vec2<float>& a, const vec2<float>& b);

    /// Appends the segments of a line list as polylines. A segment joins the one before it where, seen along
    /// z, they meet and turn by less than `maxAngle` degrees.
    static void JoinLineListInXYProj(const vec3<float>* points, int count,
                                     Objects::ListOfPolylines<float>& polylines, float maxAngle);
};

} // namespace Vyr::Devices
