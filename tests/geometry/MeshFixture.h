#pragma once

#include "support/SystemFixture.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/system/caches/BufferCache.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"

#include <vector>

namespace Vyr::Test {

using Indices = std::vector<std::uint32_t>;

/// Makes meshes whose buffers start in system memory.
class MeshTest : public DeviceTest {
protected:
    using DeviceTest::DeviceTest;

    Devices::AVertexBuffer* MakeVertices(Objects::EVertexFormat bits, const std::vector<float>& data) {
        Devices::AVertexFormat* format = Devices::AcquireFormat(mDevice, bits);
        return mDevice->Caches().Buffers().Acquire(format, std::ssize(data) / format->Stride(), 0,
                                                   data.data(), {}, Devices::EAccessFlags::ReadWrite,
                                                   Devices::EBufferState::System);
    }

    /// Vertex i is at (i, i mod 2, 0). The mesh is indexed if there are indices.
    Objects::AutoPtr<Devices::SimpleMesh> MakeMesh(
        Objects::EPrimitiveType type, int vertexCount, const Indices& indices = {},
        Devices::EElementFormat width = Devices::EElementFormat::Index32) {
        std::vector<float> positions;
        for (int i = 0; i < vertexCount; ++i) {
            positions.insert(positions.end(), {1.0f * i, 1.0f * (i % 2), 0.0f});
        }
        Devices::AIndexBuffer* indexBuffer =
            indices.empty() ? nullptr
                            : mDevice->Caches().Buffers().Acquire(
                                  std::ssize(indices), width, false, indices.data(), {},
                                  Devices::EAccessFlags::ReadWrite, Devices::EBufferState::System);
        return new Devices::SimpleMesh(type, MakeVertices(Objects::EVertexFormat::Position, positions),
                                       indexBuffer);
    }

    static Indices IndicesOf(const Devices::SimpleMesh& mesh) {
        return Devices::MappedIndices(mesh.IndexBuffer()).Visit([](auto all) {
            return Indices(all.begin(), all.end());
        });
    }
};

} // namespace Vyr::Test
