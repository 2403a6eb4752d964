#pragma once

#include "vyr/objects/math/Vector.h"

#include <cstddef>

namespace Vyr::Devices {

/// The side of the faces of an image that is exactly three faces by four, or four by three; else 0.
int CrossFaceSize(const vec2<int>& imageSize);

/// Cuts a cross into six tightly packed faces. `reorderFaces` chooses the second of the two conventions.
void ConvertCrossToCubeFaces(const void* cross, int bytesPerPixel, const vec2<int>& imageSize,
                             std::ptrdiff_t rowPitch, bool reorderFaces, std::byte* faces);

} // namespace Vyr::Devices
