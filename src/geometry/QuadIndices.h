#pragma once

#include "vyr/buffers/IndexBufferBuilder.h"

#include <array>

namespace Vyr::Devices {

inline constexpr int kQuadVertices = 4;

/// The two triangles of a quad, as numbers of its corners.
using QuadTriangles = std::array<std::uint32_t, 6>;

/// The indices of so many quads whose vertices follow one another.
inline IndexBufferBuilder QuadIndices(int quadCount, const QuadTriangles& triangles) {
    const int perQuad = static_cast<int>(triangles.size());
    IndexBufferBuilder indices(quadCount * perQuad);
    for (int quad = 0; quad < quadCount; ++quad) {
        indices.AddIndices(0, perQuad, triangles.data(), quad * kQuadVertices);
    }
    return indices;
}

} // namespace Vyr::Devices
