/*
 * Makes a wavy test mesh in plain vectors and turns such vectors into vertex and index buffers.
 * Grid is pure arithmetic, while the two Make functions go through the caches of Devices::Sys and
 * so need the system up.
 */
#pragma once

#include "vyr/buffers/IndexBuffer.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/system/Sys.h"
#include "vyr/system/caches/BufferCache.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/FormatCache.h"

#include <cmath>
#include <vector>

namespace Vyr::Bench {

struct Triangles {
    std::vector<vec3<float>> positions;
    std::vector<unsigned> indices;
};

/// A wavy sheet of 2 x side x side triangles.
inline Triangles Grid(unsigned side) {
    Triangles grid;
    for (unsigned y = 0; y <= side; ++y) {
        for (unsigned x = 0; x <= side; ++x) {
            grid.positions.emplace_back(0.1f * x, 0.1f * y, std::sin(0.05f * x) * std::cos(0.03f * y));
            // Vertex b lies one row beyond a; the last row and column start no cell. With side 2,
            // x = 1 and y = 0 give a = 1 and b = 4, so the triangles are (1, 2, 5) and (1, 5, 4).
            // Side 0 leaves one vertex and no indices.
            if (const unsigned a = y * (side + 1) + x, b = a + side + 1; x < side && y < side) {
                grid.indices.insert(grid.indices.end(), {a, a + 1, b + 1, a, b + 1, b});
            }
        }
    }
    return grid;
}

inline Objects::AutoPtr<Devices::AVertexBuffer> MakeVertices(const std::vector<vec3<float>>& positions) {
    return Devices::Sys::Caches().Buffers().Acquire(
        Devices::Sys::Caches().VertexFormats().Acquire(Objects::EVertexFormat::Position),
        static_cast<int>(positions.size()), 0, positions.data(), Devices::EResourceUsage::Default,
        Devices::EAccessFlags::Read, Devices::EBufferState::System);
}

inline Objects::AutoPtr<Devices::AIndexBuffer> MakeIndices(const std::vector<unsigned>& indices) {
    return Devices::Sys::Caches().Buffers().Acquire(
        static_cast<int>(indices.size()), Devices::EElementFormat::Index32, false, indices.data(),
        Devices::EResourceUsage::Default, Devices::EAccessFlags::Read, Devices::EBufferState::System);
}

} // namespace Vyr::Bench
