#pragma once

#include "vyr/geometry/SimpleMesh.h"
#include "vyr/system/VirtualDevice.h"

#include <functional>

namespace Vyr::Examples {

struct SurfacePoint {
    vec3<float> position;
    vec3<float> normal = {0, 1, 0};
    vec4<float> color = vec4<float>(1);
    /// Where u grows, for the surfaces that take a tangent frame.
    vec3<float> tangent = {1, 0, 0};
};

/// Takes u and v from 0 to 1. The front is the side from which u runs to the right and v downwards.
using Surface = std::function<SurfacePoint(float u, float v)>;

/// A grid of triangles over a surface, with positions, normals, colours, and (u, v) as texture coordinates;
/// `framed`, also with the tangent frame that brushed and grained materials follow (the tangent along u and
/// the binormal, normal x tangent).
Objects::AutoPtr<Devices::SimpleMesh> Tessellate(Devices::AVirtualDevice& device, int columns, int rows,
                                                 const Surface& surface, bool framed = false);

/// A ball of radius 1 about the origin, u around the vertical axis and v from the top down.
SurfacePoint Sphere(float u, float v);

/// A tube around a trefoil knot that fits into a ball of radius 1.
SurfacePoint Trefoil(float u, float v);

} // namespace Vyr::Examples
