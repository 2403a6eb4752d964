/*
 * Builds the triangle lists that the mesh tests share and turns them into engine objects. A shape
 * function supplies positions to QuadGrid, which adds the indices, and the resulting TriangleMesh
 * goes through Data, which creates both buffers and binds them to a new MeshData. The buffers and
 * formats come from the system's caches, so the fixture's helpers need the system to be running.
 */
#pragma once

#include "support/SystemFixture.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/mesh/MeshData.h"
#include "vyr/objects/math/Vector.h"
#include "vyr/system/caches/BufferCache.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/FormatCache.h"

#include <numbers>
#include <vector>

namespace Vyr::Devices {

using Vector = vec3<float>;

struct TriangleMesh {
    /// The same triangles, each with vertices of its own.
    TriangleMesh Unwelded() const {
        TriangleMesh copy;
        for (const int index : indices) {
            // The size is taken before the position is added, so it is the index of the vertex
            // about to be made. A single quad with indices {0, 1, 3, 0, 3, 2} goes from 4
            // positions to 6, and its indices become 0 to 5.
            copy.indices.push_back(static_cast<int>(copy.positions.size()));
            copy.positions.push_back(positions[index]);
        }
        return copy;
    }

    std::vector<Vector> positions;
    std::vector<int> indices;
};

/// Quads over `at(column, row)`, two triangles each, with the diagonal as half-edges 2 and 3 of the six.
template <class At>
TriangleMesh QuadGrid(int columns, int rows, At at) {
    TriangleMesh mesh;
    // Both loops include their upper bound, as a grid has one more vertex than cells in each
    // direction: 6 by 4 cells give 35 vertices, 48 triangles and 144 indices. The last row and
    // column add vertices but start no quad.
    for (int row = 0; row <= rows; ++row) {
        for (int column = 0; column <= columns; ++column) {
            mesh.positions.push_back(at(column, row));
            if (const int a = row * (columns + 1) + column, b = a + columns + 1;
                row < rows && column < columns) {
                mesh.indices.insert(mesh.indices.end(), {a, a + 1, b + 1, a, b + 1, b});
            }
        }
    }
    return mesh;
}

inline TriangleMesh FlatGrid(int columns, int rows) {
    return QuadGrid(columns, rows, [](int x, int y) { return Vector(float(x), float(y), 0.0f); });
}

/// A unit sphere about z, counter-clockwise from outside, with a seam and with repeated poles.
inline TriangleMesh Sphere(int columns, int rows) {
    return QuadGrid(columns, rows, [&](int column, int row) {
        // The remainder gives the last column the same angle as column 0, so the seam's positions
        // are equal. Computing the sine of a full turn instead would leave a small rounding error
        // between them.
        const double around = 2 * std::numbers::pi * (column % columns) / columns;
        const double up = std::numbers::pi * row / rows;
        // The sine of a rounded pi is not quite zero, so the radius is set to 0 at both poles to
        // make the vertices of a pole row coincide.
        const double radius = row % rows == 0 ? 0 : std::sin(up);
        return Vector(vec3<double>(radius * std::cos(around), radius * std::sin(around), -std::cos(up)));
    });
}

/// A torus about z, counter-clockwise from outside, with two seams.
inline TriangleMesh Torus(int columns, int rows) {
    return QuadGrid(columns, rows, [&](int column, int row) {
        const double around = 2 * std::numbers::pi * (column % columns) / columns;
        const double tube = 2 * std::numbers::pi * (row % rows) / rows;
        const double radius = 2 + std::cos(tube);
        return Vector(vec3<double>(radius * std::cos(around), radius * std::sin(around), std::sin(tube)));
    });
}

class MeshTest : public Vyr::Test::SystemTest {
protected:
    static AVertexFormat* Format(EVertexFormat bits) { return Sys::Caches().VertexFormats().Acquire(bits); }

    static AutoPtr<AVertexBuffer> Vertices(EVertexFormat bits, std::size_t count, const void* data) {
        return Sys::Caches().Buffers().Acquire(Format(bits), static_cast<int>(count), 0, data,
                                               EResourceUsage::Default, EAccessFlags::ReadWrite,
                                               EBufferState::System);
    }

    static AutoPtr<AVertexBuffer> Vertices(const std::vector<Vector>& positions) {
        return Vertices(EVertexFormat::Position, positions.size(), positions.data());
    }

    /// Null for none.
    static AutoPtr<AIndexBuffer> Indices(const std::vector<int>& indices) {
        return indices.empty()
                   ? nullptr
                   : Sys::Caches().Buffers().Acquire(
                         static_cast<int>(indices.size()), EElementFormat::Index32, false, indices.data(),
                         EResourceUsage::Default, EAccessFlags::ReadWrite, EBufferState::System);
    }

    static AutoPtr<MeshData> Data(const TriangleMesh& mesh) {
        const AutoPtr<MeshData> data = new MeshData;
        data->Initialize(Indices(mesh.indices), Vertices(mesh.positions), EPrimitiveType::TriangleList);
        return data;
    }

    template <class T = Vector>
    static std::vector<T> Read(AVertexBuffer* vertices, EVertexFieldUsage usage) {
        std::vector<T> values;
        for (const T& value : MappedField<const T>(vertices, usage)) {
            values.push_back(value);
        }
        return values;
    }
};

} // namespace Vyr::Devices
