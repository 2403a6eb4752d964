/*
 * Fills dynamic buffers with vertices taken from the separate arrays of InputAssembler records,
 * either interleaved in one stream or with one stream per field. Both ways end in GatherField,
 * which copies an array's elements directly where they already match the field and otherwise
 * fetches each value with ValueOf and writes it with Store. ValueOf widens whatever the array
 * holds to four floats and puts a default where there is no element. Interleaved vertices can come
 * from several records, which take turns vertex by vertex. The writing happens inside callbacks
 * that WriteVertices supplies with the destination, so the pointers are meant for use only there.
 */
#include "draw/immediate/Gathering.h"

#include "vyr/buffers/dynamic/DynamicBuffer.h"
#include "vyr/buffers/dynamic/ElementCopy.h"
#include "vyr/buffers/dynamic/VertexCopy.h"
#include "vyr/draw/DrawManager.h"

#include <algorithm>
#include <cstring>

namespace Vyr::Devices {
namespace {

using EUsage = EVertexFieldUsage;

constexpr int kWordSize = sizeof(float);

/// So many vertices stay in the first-level cache while field after field is written.
constexpr int kChunkSize = 256;

/// Where a run of one field's values goes.
struct Destination {
    float* first;
    int stride; ///< In words.
};

// Positions end in 1 and directions in 0, as homogeneous coordinates require. Usages without a
// case of their own share the default of texture coordinates.
vec4<float> DefaultOf(EUsage usage) {
    switch (usage) {
        case EUsage::Position: return {DrawManager::defaultPosition, 1};
        case EUsage::Normal: return {DrawManager::defaultNormal, 0};
        case EUsage::Tangent: return {DrawManager::defaultTangent, 0};
        case EUsage::Binormal: return {DrawManager::defaultBiTangent, 0};
        case EUsage::Color: return DrawManager::defaultColor;
        default: return {DrawManager::defaultUV.x, DrawManager::defaultUV.y, 0, 0};
    }
}

bool HasShortNormals(const _SGenericBufferDesc& array, EUsage usage) {
    return usage == EUsage::Normal && array.elementSize == 3 * sizeof(std::int16_t);
}

// The element size alone decides, so a colour array of 4-byte elements is read as four bytes and
// not as one float.
bool HasByteColors(const _SGenericBufferDesc& array, EUsage usage) {
    return usage == EUsage::Color && array.elementSize == 4 * sizeof(std::uint8_t);
}

/// As 0xAARRGGBB. Rounds, so that colours which came as bytes keep their values.
std::uint32_t Packed(const vec4<float>& color) {
    // Values are clamped to 0..1, and 0.5 becomes 128. Testing for > 0 also sends NaN to 0, which
    // could not be converted to an integer.
    const auto byte = [](float channel) {
        return channel > 0 ? static_cast<std::uint32_t>(std::min(channel, 1.0f) * 255 + 0.5f) : 0;
    };
    return byte(color.w) << 24 | byte(color.x) << 16 | byte(color.y) << 8 | byte(color.z);
}

// Float fields take as many leading components as they have room for, so a two-float field gets x
// and y. Colours of one word are packed, and fields of any other type are zeroed.
void Store(float* destination, const VertexField& field, const vec4<float>& value) {
    const auto size = static_cast<std::size_t>(std::max(field.SizeInMemory(), 0));
    if (FloatComponents(field.FieldType()) > 0) {
        std::memcpy(destination, &value, std::min(size, sizeof value));
    } else if (field.FieldUsage() == EUsage::Color && field.SizeInWords() == 1) {
        const std::uint32_t packed = Packed(value);
        std::memcpy(destination, &packed, sizeof packed);
    } else {
        std::memset(destination, 0, size);
    }
}

/// Whether the array's elements are the field's values as they stand.
bool NeedsNoConversion(const _SGenericBufferDesc& array, const VertexField& field) {
    // Byte colours are as large as a single float, so the size test alone could let them through.
    return array.elementSize == FloatComponents(field.FieldType()) * kWordSize &&
           !HasByteColors(array, field.FieldUsage());
}

/// @param repeatsU  Whether one-dimensional texture coordinates become (u, u) rather than (u, 0).
void GatherField(const VertexField& field, const InputAssembler& record, int first, int count, Destination to,
                 const ADevMatrix* world, bool repeatsU) {
    const EUsage usage = field.FieldUsage();
    const _SGenericBufferDesc& array = ArrayFor(record, usage);
    // Only positions are transformed; normals and tangents go through unchanged even with a world
    // matrix.
    const bool moves = world && usage == EUsage::Position;

    int done = 0;
    // Copies directly as far as the array reaches. If 100 vertices are wanted from element 0 and
    // the array has 60, done becomes 60 and the last loop supplies the other 40 through ValueOf.
    if (NeedsNoConversion(array, field) && first < array.Count()) {
        done = std::min(count, array.count - first);
        const Utilities::CopyDataTask copy{to.stride, array.stride / kWordSize, field.SizeInWords(), to.first,
                                           reinterpret_cast<const float*>(array.At(first))};
        if (!moves) {
            copy(0, done);
        }
        for (std::ptrdiff_t i = 0; moves && i < done; ++i) {
            const vec3<float> moved =
                world->TransformPoint(vec3<float>::Load(copy.source + i * copy.sourceStride));
            std::memcpy(to.first + i * to.stride, &moved, sizeof moved);
        }
    }

    repeatsU &= BaseUsage(usage) == EUsage::TexCoord && array.elementSize == kWordSize;
    for (; done < count; ++done) {
        vec4<float> value = ValueOf(record, usage, first + done);
        if (moves) {
            value = {world->TransformPoint(value.xyz()), 1};
        } else if (repeatsU) {
            value.y = value.x;
        }
        Store(to.first + std::ptrdiff_t{done} * to.stride, field, value);
    }
}

/// The vertices from `begin` up to `end`, the first of which goes to `destination`.
void GatherVertices(const AVertexFormat& format, std::span<const InputAssembler> records, int begin, int end,
                    float* destination, const ADevMatrix* world) {
    const int recordCount = static_cast<int>(records.size());
    const int stride = format.Stride();
    // Each turn handles all vertices of one record. With 3 records and vertices 10 to 19, vertex
    // 10 is element 3 of record 1, and count is (20 - 10 + 2) / 3 = 4, for vertices 10, 13, 16 and
    // 19. The next turns take 3 vertices each, from 11 and from 12.
    for (int vertex = begin; vertex < std::min(begin + recordCount, end); ++vertex, destination += stride) {
        const int count = (end - vertex + recordCount - 1) / recordCount;
        for (const VertexField& field : format.Fields()) {
            GatherField(field, records[vertex % recordCount], vertex / recordCount, count,
                        {destination + OffsetInStream(field, format), stride * recordCount}, world,
                        /*repeatsU=*/false);
        }
    }
}

} // namespace

const _SGenericBufferDesc& ArrayFor(const InputAssembler& record, EUsage usage) {
    // Static, so that the returned reference stays valid; it serves usages for which a record has
    // no array.
    static constinit const _SGenericBufferDesc absent;
    switch (usage) {
        case EUsage::Position: return record.positions;
        case EUsage::Normal: return record.normals;
        case EUsage::Tangent: return record.tangents;
        case EUsage::Binormal: return record.bitangents;
        case EUsage::Color: return record.colors;
        default: return BaseUsage(usage) == EUsage::TexCoord ? record.texcoords[UsageSet(usage)] : absent;
    }
}

vec4<float> ValueOf(const InputAssembler& record, EUsage usage, int vertex) {
    const _SGenericBufferDesc& array = ArrayFor(record, usage);
    const void* const element = GetBufferData(&array, vertex, nullptr);
    if (!element) {
        return DefaultOf(usage);
    }
    if (HasShortNormals(array, usage)) {
        const auto* const n = static_cast<const std::int16_t*>(element);
        return vec4<float>(n[0], n[1], n[2], 0) / float{INT16_MAX};
    }
    if (HasByteColors(array, usage)) {
        const auto* const b = static_cast<const std::uint8_t*>(element);
        // Without the flag alpha comes first: bytes 255, 10, 20, 30 give (10, 20, 30, 255) / 255.
        return (record.byteColorsAreRGBA ? vec4<float>(b[0], b[1], b[2], b[3])
                                         : vec4<float>(b[1], b[2], b[3], b[0])) /
               float{UINT8_MAX};
    }
    // Components that the array lacks keep these values, so a two-float position becomes (x, y, 0,
    // 1).
    float value[] = {0, 0, 0, usage == EUsage::Position || usage == EUsage::Color ? 1.0f : 0.0f};
    std::memcpy(value, element, std::min<std::size_t>(array.elementSize, sizeof value));
    return vec4<float>::Load(value);
}

bool CopyInputAssemblerInterleaved(DynamicBuffer& buffer, const AVertexFormat& format,
                                   std::span<const InputAssembler> records, int first, int count,
                                   const ADevMatrix* world) {
    const std::ptrdiff_t stride = format.Stride();
    return buffer.WriteVertices(count * stride * kWordSize, 0, [&](float* destination) {
        ForVertexRanges(count, /*serial=*/false, [&](int begin, int end) {
            // Each range writes only its own vertices and merely reads the records, so ranges need
            // no locking among themselves. A range from 0 to 600 is done as 0-256, 256-512 and
            // 512-600. The source is offset by first, the destination is not.
            for (int chunk = begin; chunk < end; chunk += kChunkSize) {
                GatherVertices(format, records, first + chunk, first + std::min(chunk + kChunkSize, end),
                               destination + chunk * stride, world);
            }
        });
    });
}

bool CopyInputAssemblerStreams(DynamicBuffer& buffer, const AVertexFormat& format,
                               const InputAssembler& record, int first, int count, const ADevMatrix* world) {
    for (int stream = 0; stream < format.FieldCount(); ++stream) {
        const VertexField& field = format[stream];
        const auto gather = [&](float* destination) {
            GatherField(field, record, first, count, {destination, field.SizeInWords()}, world,
                        /*repeatsU=*/true);
        };
        // Fields without a size are skipped, yet the later ones keep their stream numbers. The
        // first failed write ends the copy, with the earlier streams already written.
        if (field.SizeInWords() > 0 && !buffer.WriteVertices(count * field.SizeInMemory(), stream, gather)) {
            return false;
        }
    }
    return true;
}

} // namespace Vyr::Devices
