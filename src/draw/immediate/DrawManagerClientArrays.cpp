// The host's ways of handing over its own arrays and buffers.

#include "draw/DrawSteps.h"
#include "draw/immediate/Gathering.h"
#include "draw/immediate/ImmediateDrawing.h"

namespace Vyr::Devices {
namespace {

template <class Element>
_SGenericBufferDesc ArrayOf(const Element* elements, int count) {
    // Describes the host's memory without copying it, so the memory has to stay readable until the
    // draw has been made. The element size is what later tells 16-bit from 32-bit indices.
    return {elements, count, sizeof(Element)};
}

void SetUnlessNull(_SGenericBufferDesc& array, const _SGenericBufferDesc& given) {
    // A null pointer leaves the earlier array in place, along with its count. Setters therefore
    // cannot remove an array; CleanInputAssembler does.
    if (given.data) {
        array = given;
    }
}

void SetTexcoords(InputAssembler& record, int set, const _SGenericBufferDesc& given) {
    // A set number out of range is ignored without a word.
    if (set >= 0 && set < InputAssembler::kTexcoordSets) {
        SetUnlessNull(record.texcoords[set], given);
    }
}

/// Fills a record afresh, but for its texture coordinates.
void FillRecord(InputAssembler& record, int vertexCount, const vec3<float>* positions,
                const vec3<float>* normals, const vec4<float>* colors, const int* indices, int indexCount) {
    // Clearing first keeps tangents, strip lengths and texture coordinates of an earlier draw out
    // of this one. Unlike the setters, the lines below also store null pointers, so an array that
    // is not passed counts as absent.
    DrawManager::ClearInputAssembler(record);
    record.indices = ArrayOf(indices, indexCount);
    record.positions = ArrayOf(positions, vertexCount);
    record.normals = ArrayOf(normals, vertexCount);
    record.colors = ArrayOf(colors, vertexCount);
}

/// Reads entries of a component count and a pointer for each record, up to a count of 0.
void ReadTexcoords(va_list& arguments, std::span<InputAssembler> records, int vertexCount) {
    // For one record the arguments read like 2, pointer, 0; for two records like 2, first, second,
    // 0. The closing 0 may be left out only if every set is given, as reading would otherwise run
    // past the arguments that were passed.
    constexpr int kMaxComponents = 4;
    for (int set = 0; set < InputAssembler::kTexcoordSets; ++set) {
        const int components = va_arg(arguments, int);
        if (components < 1 || components > kMaxComponents) {
            return;
        }
        // Each set holds one pointer per record, and all of them must be read, even those nobody
        // needs, for the next count to be found in its place.
        for (InputAssembler& record : records) {
            // The component count becomes the element size: 2 components are 8 bytes, which
            // CheckInputFormat compares with the field.
            record.texcoords[set] = {va_arg(arguments, const float*), vertexCount,
                                     components * int(sizeof(float))};
        }
    }
}

} // namespace

// The first record

InputAssembler& DrawManager::Record(int record) const {
    // The index is not checked here, so callers have to keep it within the array.
    return mImmediate->mInputAssembler[record];
}

// Like the other setters, this fills record 0 alone. What they set stays until it is replaced,
// cleaned, or cleared by a draw that brings its own arrays.
void DrawManager::SetIndexBuffer(const unsigned short* indices, int count) {
    SetUnlessNull(Record(0).indices, ArrayOf(indices, count));
}

void DrawManager::SetIndexBuffer(const unsigned int* indices, int count) {
    SetUnlessNull(Record(0).indices, ArrayOf(indices, count));
}

void DrawManager::SetPositionBuffer(const vec3<float>* positions, int count) {
    SetUnlessNull(Record(0).positions, ArrayOf(positions, count));
}

void DrawManager::SetNormalBuffer(const vec3<float>* normals, int count) {
    SetUnlessNull(Record(0).normals, ArrayOf(normals, count));
}

// Shares its slot with the float normals, so whichever was set last counts, and the element size
// tells the two apart.
void DrawManager::SetNormalBuffer(const Objects::_short3* normals, int count) {
    SetUnlessNull(Record(0).normals, ArrayOf(normals, count));
}

void DrawManager::SetColorBuffer(const vec4<float>* colors, int count) {
    SetUnlessNull(Record(0).colors, ArrayOf(colors, count));
}

void DrawManager::SetColorBuffer(const vec3<float>* colors, int count) {
    SetUnlessNull(Record(0).colors, ArrayOf(colors, count));
}

void DrawManager::SetColorBuffer(const unsigned char* colors, int count, bool rgba) {
    if (colors) {
        // `count` is in colours of four bytes each, not in bytes. The byte order is stored only
        // together with an array, so a null call leaves both as they were.
        Record(0).colors = {colors, count, sizeof(std::uint32_t)};
        Record(0).byteColorsAreRGBA = rgba;
    }
}

void DrawManager::SetTexcoordBuffer(int set, const float* coordinates, int count) {
    SetTexcoords(Record(0), set, ArrayOf(coordinates, count));
}

void DrawManager::SetTexcoordBuffer(int set, const vec2<float>* coordinates, int count) {
    SetTexcoords(Record(0), set, ArrayOf(coordinates, count));
}

void DrawManager::SetTexcoordBuffer(int set, const vec3<float>* coordinates, int count) {
    SetTexcoords(Record(0), set, ArrayOf(coordinates, count));
}

void DrawManager::SetTangentBuffer(const vec3<float>* tangents, int count) {
    SetUnlessNull(Record(0).tangents, ArrayOf(tangents, count));
}

void DrawManager::SetBiTangentBuffer(const vec3<float>* bitangents, int count) {
    SetUnlessNull(Record(0).bitangents, ArrayOf(bitangents, count));
}

void DrawManager::SetStripLengthBuffer(const unsigned int* lengths, int count) {
    SetUnlessNull(Record(0).stripLengths, ArrayOf(lengths, count));
}

void DrawManager::SetStripLengthBuffer(const unsigned short* lengths, int count) {
    SetUnlessNull(Record(0).stripLengths, ArrayOf(lengths, count));
}

void DrawManager::ClearInputAssembler(InputAssembler& record) {
    // The byte order outlives the clearing, and so also the refilling of a record by a draw with
    // its own arrays.
    const bool rgba = record.byteColorsAreRGBA;
    record = {};
    record.byteColorsAreRGBA = rgba;
}

void DrawManager::CleanInputAssembler() {
    std::ranges::for_each(mImmediate->mInputAssembler, ClearInputAssembler);
}

void DrawManager::ConstructInputAssembler(va_list& arguments, int record, int vertexCount,
                                          const vec3<float>* positions, const vec3<float>* normals,
                                          const vec4<float>* colors, const int* indices, int indexCount) {
    FillRecord(Record(record), vertexCount, positions, normals, colors, indices, indexCount);
    // A draw with one record passes one pointer per set, which can be read straight into it.
    if (record == 0) {
        return ReadTexcoords(arguments, {&Record(0), 1}, vertexCount);
    }
    // For a later record the arguments hold pairs, and the first pointer of each belongs to record
    // 0. It is read into a record that is thrown away: from 2, a, b, 0 only b is kept. Record 0
    // itself stays untouched.
    std::array<InputAssembler, 2> read = {InputAssembler(), Record(record)};
    ReadTexcoords(arguments, read, vertexCount);
    Record(record) = read.back();
}

bool DrawManager::CheckInputFormat(const AVertexFormat* format, int record) const {
    // Without a format the answer is false, which is how DrawFilledRecords turns away a draw
    // without an instance.
    return format && std::ranges::all_of(format->Fields(), [&](const VertexField& field) {
               const _SGenericBufferDesc& array = ArrayFor(Record(record), field.FieldUsage());
               switch (BaseUsage(field.FieldUsage())) {
                   case EVertexFieldUsage::Position:
                   case EVertexFieldUsage::Normal: return array.IsPresent();
                   case EVertexFieldUsage::Color:
                       // Only the first colour set is required; a field of a higher set may go
                       // without an array.
                       return array.IsPresent() || UsageSet(field.FieldUsage()) > 0;
                   case EVertexFieldUsage::TexCoord:
                       // The width must match exactly: coordinates of 2 components, 8 bytes, are
                       // refused for a field of 3 components, 12 bytes.
                       return array.IsPresent() && array.elementSize == field.SizeInMemory();
                   // Fields of other usages, tangents among them, do not stop a draw when their
                   // array is absent.
                   default: return true;
               }
           });
}

// Draw calls

void DrawManager::DrawFilledRecords(ADrawContext& context, EPrimitiveType type,
                                    const EffectInstance* instance, int records, bool direct) {
    AVertexFormat* const format = instance ? &instance->RequiredVertexFormat(nullptr) : nullptr;
    // Every record is checked before anything is drawn. As callers pass at least one record, a
    // missing instance always ends here, and the instance can be dereferenced below.
    for (int record = 0; record < records; ++record) {
        if (!CheckInputFormat(format, record)) {
            return;
        }
    }
    if (direct) {
        // The format is asked for once: working it out is a good part of a small draw.
        mImmediate->DrawRecords(context, {type, instance, format}, records, mEnableConsolidation);
    } else {
        mImmediate->DrawThroughSystemBuffers(context, type, *instance, records);
    }
}

void DrawManager::DrawPrimitive(ADrawContext& context, EPrimitiveType type, int vertexCount,
                                const vec3<float>* positions, const EffectInstance* instance, bool direct,
                                const vec3<float>* normals, const vec4<float>* colors, ...) {
    // The texture coordinates follow the last named argument in the form ReadTexcoords expects, so
    // a call without any still has to pass a 0 there.
    va_list texcoords;
    va_start(texcoords, colors);
    ConstructInputAssembler(texcoords, 0, vertexCount, positions, normals, colors, nullptr, 0);
    va_end(texcoords);
    // While consolidation is on, a type that UnrolledType would change takes the way through the
    // system buffers, even if the caller asked for a direct draw.
    DrawFilledRecords(context, type, instance, 1,
                      direct && !(mEnableConsolidation && UnrolledType(type) != type));
}

void DrawManager::DrawIndexedPrimitive(ADrawContext& context, EPrimitiveType type, int vertexCount,
                                       const vec3<float>* positions, const EffectInstance* instance,
                                       bool direct, const int* indices, int indexCount,
                                       const vec3<float>* normals, const vec4<float>* colors, ...) {
    va_list texcoords;
    va_start(texcoords, colors);
    // Same handling as in DrawPrimitive, with the indices stored in the record as well; their
    // count is independent of the vertex count.
    ConstructInputAssembler(texcoords, 0, vertexCount, positions, normals, colors, indices, indexCount);
    va_end(texcoords);
    DrawFilledRecords(context, type, instance, 1,
                      direct && !(mEnableConsolidation && UnrolledType(type) != type));
}

void DrawManager::DrawLineList(ADrawContext& context, int vertexCount, const vec3<float>* positions,
                               const EffectInstance* instance, bool direct, const int* indices,
                               int indexCount, const vec3<float>* normals, const vec4<float>* colors, ...) {
    va_list texcoords;
    va_start(texcoords, colors);
    ConstructInputAssembler(texcoords, 0, vertexCount, positions, normals, colors, indices, indexCount);
    va_end(texcoords);
    // A line list is passed on with `direct` as the caller gave it, without the check for
    // unrolling that DrawPrimitive makes.
    DrawFilledRecords(context, EPrimitiveType::LineList, instance, 1, direct);
}

void DrawManager::DrawLineStrip(ADrawContext& context, int vertexCount, const vec3<float>* positions,
                                const EffectInstance* instance, bool direct, const int* indices,
                                int indexCount, const vec3<float>* normals, const vec4<float>* colors, ...) {
    va_list texcoords;
    va_start(texcoords, colors);
    ConstructInputAssembler(texcoords, 0, vertexCount, positions, normals, colors, indices, indexCount);
    va_end(texcoords);
    DrawFilledRecords(context, EPrimitiveType::LineStrip, instance, 1, direct);
}

void DrawManager::DrawLine(ADrawContext& context, const vec3<float>& first, const vec3<float>& second,
                           const EffectInstance* instance, bool direct, const vec3<float>* firstNormal,
                           const vec3<float>* secondNormal, const vec4<float>* firstColor,
                           const vec4<float>* secondColor, ...) {
    // Each end of the line is a record of its own with a single vertex, so the two need not lie
    // side by side in memory. The records hold only the addresses of the caller's values, which
    // have to be read before this call returns.
    FillRecord(Record(0), 1, &first, firstNormal, firstColor, nullptr, 0);
    FillRecord(Record(1), 1, &second, secondNormal, secondColor, nullptr, 0);
    va_list texcoords;
    va_start(texcoords, secondColor);
    // Both records are read in one go, as the pointers for the two ends alternate within each set.
    ReadTexcoords(texcoords, mImmediate->mInputAssembler, 1);
    va_end(texcoords);
    DrawFilledRecords(context, EPrimitiveType::LineList, instance, 2, direct);
}

// Immediate draws

void DrawManager::ImmediateDraw(ADrawContext& context, EPrimitiveType type, const EffectInstance* instance,
                                int records, bool consolidate) {
    // A record count of 0 or above the size of the array draws nothing, and so does a missing
    // instance.
    if (instance && records >= 1 && records <= std::ssize(mImmediate->mInputAssembler)) {
        mImmediate->DrawRecords(context, {type, instance, &instance->RequiredVertexFormat(nullptr)}, records,
                                consolidate);
    }
}

void DrawManager::ImmediateDraw(ADrawContext& context, AVertexBuffer* vertices, AIndexBuffer* indices,
                                EPrimitiveType type, const EffectInstance* instance) {
    // An empty vertex buffer is passed over; the index buffer may be null and is handed on as it
    // is.
    if (vertices && vertices->VertexCount() > 0) {
        mImmediate->DrawBuffers(context, *vertices, indices, {type, instance});
    }
}

void DrawManager::ImmediateDraw(ADrawContext& context, EPrimitiveType type, const EffectInstance* instance,
                                const void* vertices, AVertexFormat* format, int vertexBytes,
                                const void* indices, int indexBytes, int indexSize, bool consolidate) {
    // The caller's format takes precedence, and the instance's required one stands in when there
    // is none. With neither, the draw ends at the check below.
    if (!format && instance) {
        format = &instance->RequiredVertexFormat(nullptr);
    }
    // Also keeps a format without any size from causing a division by zero.
    if (!vertices || !format || VertexSizeOf(*format) == 0) {
        return;
    }
    // Bytes left over at the end are dropped: 100 bytes at 32 per vertex make 3 vertices.
    ImmediateData draw{type, instance, format, vertices, vertexBytes / VertexSizeOf(*format)};
    if (indices) {
        // Only 2-byte and 4-byte indices are accepted. Too few bytes for even one index ends the
        // draw too, because a count of 0 would be taken for a draw without indices, as
        // ConsolidateBuffer does.
        const bool isKnownWidth = indexSize == sizeof(std::uint16_t) || indexSize == sizeof(std::uint32_t);
        if (!isKnownWidth || indexBytes < indexSize) {
            return;
        }
        draw.indices = {indices, indexBytes / indexSize, indexSize};
    }
    mImmediate->DrawRaw(context, draw, consolidate);
}

} // namespace Vyr::Devices
