#pragma once

#include "vyr/geometry/SimpleMesh.h"
#include "vyr/system/VirtualDevice.h"

#include <functional>

namespace Vyr::Examples {

struct SurfacePoint {
    vec3<float> position;
    vec3<float> normal = {0, 1, 0};
    vec4<float> color = vec4<float>(1);
};

/// Takes u and v from 0 to 1. The front is the side from which u runs to the right and v downwards.
using Surface = std::function<SurfacePoint(float u, float v)>;

/// A grid of triangles over a surface, with positions, normals, colours, and (u, v) as texture coordinates.
Objects::AutoPtr<Devices::SimpleMesh> Tessellate(Devices::AVirtualDevice& device, int columns, int rows,
                                                 const Surface& surface);

/// A tube around a trefoil knot that fits into a ball of radius 1.
SurfacePoint Trefoil(float u, float v);

} // namespace Vyr::Examples
