#pragma once

#include "geometry/TestBuffers.h"
#include "support/SystemFixture.h"
#include "vyr/geometry/SimpleMesh.h"

namespace Vyr::Test {

/// Makes meshes whose buffers start in system memory.
class MeshTest : public DeviceTest {
protected:
    using DeviceTest::DeviceTest;

    Devices::AVertexBuffer* MakeVertices(Objects::EVertexFormat bits, const Floats& data) {
        return NewStream(mDevice, bits, data);
    }

    /// Vertex i is at (i, i mod 2, 0).
    Devices::AVertexBuffer* MakeZigzag(int vertexCount) {
        Floats positions;
        for (int i = 0; i < vertexCount; ++i) {
            positions.insert(positions.end(), {1.0f * i, 1.0f * (i % 2), 0.0f});
        }
        return MakeVertices(Objects::EVertexFormat::Position, positions);
    }

    /// Over a zigzag. The mesh is indexed if there are indices.
    Objects::AutoPtr<Devices::SimpleMesh> MakeMesh(
        Objects::EPrimitiveType type, int vertexCount, const Indices& indices = {},
        Devices::EElementFormat width = Devices::EElementFormat::Index32) {
        return new Devices::SimpleMesh(type, MakeZigzag(vertexCount), NewIndices(mDevice, indices, width));
    }

    static Indices IndicesOf(const Devices::SimpleMesh& mesh) { return IndicesIn(mesh.IndexBuffer()); }
};

} // namespace Vyr::Test
