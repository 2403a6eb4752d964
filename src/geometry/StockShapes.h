#pragma once

// The meshes of screen quads, bitmaps and boxes, resident on their device.

#include "vyr/geometry/SimpleMesh.h"

namespace Vyr::Devices {

class AVirtualDevice;

/// The square from -1 to 1, without texture coordinates.
AutoPtr<SimpleMesh> CreateScreenQuad(AVirtualDevice& device);
/// The same with the texture coordinates of its bottom left and its top right corner.
AutoPtr<SimpleMesh> CreateScreenQuad(AVirtualDevice& device, const vec2<float>& bottomLeft,
                                     const vec2<float>& topRight);

/// The square from 0 to 1. Its v runs upwards with y, or else downwards.
AutoPtr<SimpleMesh> CreateBitmapQuad(AVirtualDevice& device, bool topDown);

/// The cube from 0 to 1.
AutoPtr<SimpleMesh> CreateWireFrameBox(AVirtualDevice& device);
AutoPtr<SimpleMesh> CreateFilledBox(AVirtualDevice& device);

} // namespace Vyr::Devices
