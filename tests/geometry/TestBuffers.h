/*
 * Builds device buffers from plain lists of floats and integers, and copies the contents of
 * buffers back into such lists for comparison. The builders pass a format or an index width and
 * the raw words to the device's buffer cache, which returns buffers in the system state. The
 * readers map a buffer only for the length of the call, so the lists they return do not depend on
 * the mapping.
 */
#pragma once

// Formats and buffers in system memory, from plain lists and back.

#include "vyr/buffers/MappedBuffer.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/BufferCache.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"

#include <vector>

namespace Vyr::Test {

using Indices = std::vector<std::uint32_t>;
using Floats = std::vector<float>;

/// The fields lie one after another in one stream.
inline Devices::AVertexFormat* NewFormat(const std::vector<Devices::VertexField>& fields) {
    auto* format = new Devices::VertexFormat;
    for (const Devices::VertexField& field : fields) {
        format->AddField(field);
    }
    // Offsets follow from the fields before each one, so they are set once the list is complete.
    // The new format belongs to nobody yet; the caller has to take it over.
    format->SetStdOffsets();
    return format;
}

/// A matrix, row by row, in texture-coordinate sets 2 to 5.
inline Devices::AVertexFormat* NewMatrixFormat() {
    std::vector<Devices::VertexField> rows;
    for (const int set : {2, 3, 4, 5}) {
        rows.emplace_back(Devices::TexCoordUsage(set), Devices::EVertexFieldType::Float4);
    }
    return NewFormat(rows);
}

/// Records in the matrix format that each move by an offset.
inline Floats Translations(const std::vector<vec2<float>>& offsets) {
    Floats records;
    for (const vec2<float>& offset : offsets) {
        // The offset goes into the last row of an identity matrix: 2, 3 gives 2, 3, 0, 1 there. A
        // record is 16 floats, as the four Float4 rows require.
        records.insert(records.end(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, offset.x, offset.y, 0, 1});
    }
    return records;
}

inline Devices::AVertexBuffer* NewStream(Devices::AVirtualDevice* device, Devices::AVertexFormat* format,
                                         const Floats& words) {
    // The stride counts floats, not bytes, so 32 words in a format of 16 make 2 vertices. Words
    // that do not fill a whole vertex are left out by the integer division.
    return device->Caches().Buffers().Acquire(format, std::ssize(words) / format->Stride(), 0, words.data(),
                                              {}, Devices::EAccessFlags::ReadWrite,
                                              Devices::EBufferState::System);
}

inline Devices::AVertexBuffer* NewStream(Devices::AVirtualDevice* device, Objects::EVertexFormat bits,
                                         const Floats& words) {
    return NewStream(device, Devices::AcquireFormat(device, bits), words);
}

/// Null without indices.
inline Devices::AIndexBuffer* NewIndices(Devices::AVirtualDevice* device, const Indices& indices,
                                         Devices::EElementFormat width = Devices::EElementFormat::Index32) {
    return indices.empty() ? nullptr
                           : device->Caches().Buffers().Acquire(
                                 std::ssize(indices), width, false, indices.data(), {},
                                 Devices::EAccessFlags::ReadWrite, Devices::EBufferState::System);
}

inline Floats WordsIn(Devices::AVertexBuffer* buffer, int stream = 0) {
    const Devices::MappedStream mapped(buffer, stream);
    // The address of the vertex after the last one ends the range.
    return Floats(mapped.Data(), mapped.Vertex(mapped.VertexCount()));
}

inline Indices IndicesIn(Devices::AIndexBuffer* buffer) {
    // Visit passes the indices at the buffer's own width; copying widens them to 32 bits, so short
    // and wide buffers compare alike.
    return Devices::MappedIndices(buffer).Visit([](auto all) { return Indices(all.begin(), all.end()); });
}

} // namespace Vyr::Test
