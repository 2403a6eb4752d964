/*
 * Supplies the shared identity and rotations from angles about the axes.
 */
#include "vyr/objects/math/Matrix.h"

namespace Vyr {

const mat4<float>& Identity() {
    static constexpr mat4<float> kIdentity;
    return kIdentity;
}

// Turns about x first, then y, then z; angles (0, 0, pi/2) take +x to +y.
mat4<float> EulerRotation(const vec3<float>& angles) {
    vec3<float> s, c;
    SinCos(angles, s, c);
    return {{c.z * c.y, s.z * c.y, -s.y, 0},
            {s.y * s.x * c.z - s.z * c.x, s.y * s.x * s.z + c.z * c.x, c.y * s.x, 0},
            {s.y * c.x * c.z + s.z * s.x, s.y * c.x * s.z - c.z * s.x, c.y * c.x, 0},
            {0, 0, 0, 1}};
}

} // namespace Vyr
