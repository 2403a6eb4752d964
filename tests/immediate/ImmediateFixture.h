/*
 * Gives the immediate drawing tests a picture fixture with small dynamic buffers, and builders for
 * the vertices and indices of their meshes. The buffer sizes live in one description held by Sys,
 * which the fixture fills in before it takes the draw manager and resets when it is destroyed. The
 * builders acquire their buffers from the device's cache.
 */
#pragma once

#include "support/PictureTest.h"
#include "support/StockEffects.h"
#include "vyr/buffers/IndexBuffer.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/effects/builtin/SolidEffect.h"
#include "vyr/system/caches/BufferCache.h"
#include "vyr/system/caches/CacheAccess.h"

namespace Vyr::Devices {

using Vyr::Test::Color;
using Vyr::Test::kWhite;
using Vyr::Test::NewSolid;
using Vyr::Test::PictureTest;

using Point = vec3<float>;

/// Spares a test the 62 MiB of the default dynamic buffers.
class SmallDynamicBuffers {
public:
    SmallDynamicBuffers() {
        Describe(DynamicBufferSetDesc::kSmall, 2, 0x20000, 0xC000);
        Describe(DynamicBufferSetDesc::kLarge, 1, 0x30000, 0xC000);
        Describe(DynamicBufferSetDesc::kShared, 1, 0x40000, 0x10000);
        Describe(DynamicBufferSetDesc::kMultiStream, 2, 0x20000, 0xC000);
    }
    // The description outlives the fixture, so it is set back to a default one; otherwise these
    // sizes would carry over to later tests.
    ~SmallDynamicBuffers() { Sys::DynamicBufferSetDescription({}); }

    // Overwrites all four settings of the kind in place, so a later call replaces what the
    // constructor chose, and leaving out `perFrame` turns it off.
    static void Describe(int kind, int count, int vertexBytes, int indexBytes, bool perFrame = false) {
        DynamicBufferSetDesc& description = Sys::DynamicBufferSetDescription();
        description.mCount[kind] = count;
        description.mVertexBytes[kind] = vertexBytes;
        description.mIndexBytes[kind] = indexBytes;
        description.mPerFrame[kind] = perFrame;
    }

    static void DescribeAll(int vertexBytes, int indexBytes, bool perFrame = false) {
        for (int kind = 0; kind < DynamicBufferSetDesc::kKindCount; ++kind) {
            Describe(kind, kind == DynamicBufferSetDesc::kShared ? 1 : 2, vertexBytes, indexBytes, perFrame);
        }
    }
};

/// In system memory. `indexSize` is 2 or 4; null without indices.
inline AutoPtr<AIndexBuffer> NewIndices(AVirtualDevice* device, const std::vector<int>& indices,
                                        int indexSize = 4) {
    const auto format = indexSize == 2 ? EElementFormat::Index16 : EElementFormat::Index32;
    return indices.empty()
               ? nullptr
               : device->GetBufferCache().Acquire(std::ssize(indices), format, false, indices.data(), {},
                                                  EAccessFlags::ReadWrite, EBufferState::System);
}

/// In system memory, with one stream.
template <class Vertex>
AutoPtr<AVertexBuffer> NewVertices(AVirtualDevice* device, EVertexFormat fields,
                                   const std::vector<Vertex>& vertices) {
    AVertexFormat* const format = AcquireFormat(device, fields);
    // Counts floats and divides by the stride, so `Vertex` may be a struct or a plain float: five
    // 12-byte vertices are 15 floats, which at a stride of 3 give 5.
    const int count = vertices.size() * sizeof(Vertex) / sizeof(float) / format->Stride();
    return device->GetBufferCache().Acquire(format, count, 0, vertices.data(), {}, EAccessFlags::ReadWrite,
                                            EBufferState::System);
}

class ImmediatePictureTest : public PictureTest, protected SmallDynamicBuffers {
protected:
    using PictureTest::PictureTest;

    // Bases are constructed before members, so the small sizes are in place when this runs.
    DrawManager& mDrawing = Sys::Drawing();
};

} // namespace Vyr::Devices
