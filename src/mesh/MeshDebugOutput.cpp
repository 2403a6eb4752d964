/*
 * Appends text dumps of index data, vertex data, vertex formats and bindings to the file named by
 * mFileName. Each output method opens the file for itself and holds it only for the length of the
 * call, so successive dumps follow one another. Without a name, or when opening fails, nothing is
 * written. Helpers for usage names, type names and rows of numbers give the dumps a common look.
 */
#include "vyr/mesh/MeshDebugOutput.h"

#include "vyr/buffers/MappedBuffer.h"
#include "vyr/geometry/MeshSupplement.h"

namespace Vyr::Devices {
namespace {

using std::fprintf;
using std::fputs;

constexpr int kPerRow = 8;

// The texts carry their own ", " so that callers can print usage and type back to back. A usage
// that is not listed comes out as UnknownUsage.
const char* UsageText(EVertexFieldUsage usage) {
    using enum EVertexFieldUsage;
    constexpr std::pair<EVertexFieldUsage, const char*> kTexts[] = {
        {Position, "Position, "},
        {Normal, "Normal, "},
        {TexCoordUsage(0), "Texture0, "},
        {TexCoordUsage(1), "Texture1, "},
        {TexCoordUsage(2), "Texture2, "},
        {TexCoordUsage(3), "Texture3, "},
        {Tangent, "Tangent, "},
        {Binormal, "Bitangent, "},
        {DrawOrderZ, "DrawOrderZ, "},
        {ObjectID, "ObjectID, "},
        {Color, "Color, "},
    };
    for (const auto& [known, text] : kTexts) {
        if (known == usage) {
            return text;
        }
    }
    return "UnknownUsage, ";
}

const char* TypeText(EVertexFieldType type) {
    switch (type) {
        case EVertexFieldType::Float1: return "float1, ";
        case EVertexFieldType::Float2: return "float2, ";
        case EVertexFieldType::Float3: return "float3, ";
        case EVertexFieldType::Float4: return "float4, ";
        case EVertexFieldType::UByte4: return "byte4, ";
        default: return "UnknownType, ";
    }
}

/// The name of a topology, if it has one here, and the indices to a row.
std::pair<const char*, int> IndexLayout(EPrimitiveType type) {
    // List topologies get one primitive to a row, two indices for a line and three for a triangle;
    // the others simply wrap at kPerRow. A null name makes the caller leave out the heading but
    // still write the indices.
    switch (type) {
        case EPrimitiveType::PointList: return {"PointList", kPerRow};
        case EPrimitiveType::LineList: return {"LineList", 2};
        case EPrimitiveType::LineStrip: return {"LineStrip", kPerRow};
        case EPrimitiveType::TriangleList: return {"TriangleList", 3};
        case EPrimitiveType::TriangleStrip: return {"TriangleStrip", kPerRow};
        default: return {nullptr, kPerRow};
    }
}

// Works for whatever can be indexed and cast to long long; the cast lets one format string serve
// index buffers and bindings alike.
template <class Table>
void WriteRows(std::FILE* stream, const Table& table, int count, int perRow) {
    for (int i = 0; i < count; ++i) {
        // The last entry ends its row even when the row is short: 10 entries at 8 to a row break
        // after entries 7 and 9. A count of 0 writes nothing.
        const bool endsRow = i % perRow == perRow - 1 || i == count - 1;
        fprintf(stream, "%s%3lld %s", i % perRow == 0 ? "    " : "", static_cast<long long>(table[i]),
                endsRow ? "\n" : "");
    }
}

void WriteField(std::FILE* stream, const MappedStream& mapped, const VertexField& field, int number) {
    fprintf(stream, "  Field %d: %s%sLength = %d\n", number, UsageText(field.FieldUsage()),
            TypeText(field.FieldType()), mapped.VertexCount());
    const int floats = FloatComponents(field.FieldType());
    // The heading is already out, so a field that has no float components or doesn't fit the
    // stride is still named, just without values. Offset and stride are in floats.
    if (floats == 0 || field.Offset() < 0 || field.Offset() + floats > mapped.Stride()) {
        return;
    }
    for (int vertex = 0; vertex < mapped.VertexCount(); ++vertex) {
        // Each vertex starts with its line break, which is why one more is needed after the loop.
        fputs("\n  ", stream);
        for (const float value : std::span(mapped.Vertex(vertex) + field.Offset(), floats)) {
            fprintf(stream, "%5s ", FixedText(value, 2).c_str());
        }
    }
    fputs("\n", stream);
}

} // namespace

// An absent name gives an empty File, which callers treat just like a failed open.
OS::File MeshDebugOutput::Open() const {
    return mFileName ? OS::ufopen(ToWide(mFileName), "a") : OS::File();
}

void MeshDebugOutput::OutputFaceData(AIndexBuffer* indices) const {
    const OS::File file = Open();
    if (!file) {
        return;
    }
    if (!indices) {
        fputs("\nDebugOutputting Face data - NULL face buffer.\n", file.get());
        return;
    }
    fputs("\nDebugOutputting Face data.\n", file.get());
    const int count = indices->ElementCount();
    // Reads the indices as a triangle list, so 7 indices give the error line and no faces. With 9,
    // face 2 is made of indices 6, 7 and 8.
    if (count % 3 != 0) {
        fprintf(file.get(), "  Error: number of indices, %d, not divisible by 3.\n", count);
        return;
    }
    fprintf(file.get(), "  Number of faces: %d\n", count / 3);
    const MappedIndices mapped(indices);
    // By now the heading and the face count are written; a failed mapping adds this line in place
    // of the faces.
    if (!mapped) {
        fputs("Faces refuse to map as ReadOnly\n", file.get());
        return;
    }
    for (int face = 0; face < count / 3; ++face) {
        fprintf(file.get(), "  %3d: (%3u, %3u, %3u)\n", face, mapped[3 * face], mapped[3 * face + 1],
                mapped[3 * face + 2]);
    }
}

void MeshDebugOutput::OutputIndexData(AIndexBuffer* indices, EPrimitiveType type) const {
    const OS::File file = Open();
    if (!file) {
        return;
    }
    // A null buffer is itself worth a line, so the file is opened before this test.
    if (!indices) {
        fputs("\nDebugOutputting Index data - NULL index buffer.\n", file.get());
        return;
    }
    const auto [name, perRow] = IndexLayout(type);
    if (name) {
        fprintf(file.get(), "\nDebugOutputting %s Index Data.\n", name);
    }
    const MappedIndices mapped(indices);
    WriteRows(file.get(), mapped, mapped.Count(), perRow);
}

void MeshDebugOutput::OutputVertexData(AVertexBuffer* vertices) const {
    // Null vertices don't open the file, so they leave no trace, unlike null indices.
    const OS::File file = vertices ? Open() : OS::File();
    if (!file) {
        return;
    }
    fputs("\nDebugOutputting VertexData.\n", file.get());
    // A buffer without a vertex format counts as having no streams, so no fields are listed for
    // it.
    const int streamCount = vertices->VertexFormat() ? vertices->VertexFormat()->StreamCount() : 0;
    // A mismatch is only reported; the loop below still follows the stream count of the format.
    if (streamCount != vertices->StreamCount()) {
        fprintf(file.get(), "  ERROR: Vertex format has %d streams, but VertexBufferSet has %d streams.\n",
                streamCount, vertices->StreamCount());
    }
    for (int stream = 0; stream < streamCount; ++stream) {
        const MappedStream mapped(vertices, stream);
        // Takes the format of the stream's own buffer, so field numbers start again at 0 in each
        // stream. A stream that can't be mapped gets a null format and is passed over.
        const AVertexFormat* format = mapped ? (*vertices)[stream]->VertexFormat() : nullptr;
        for (int i = 0; format && i < format->FieldCount(); ++i) {
            WriteField(file.get(), mapped, format->Field(i), i);
        }
    }
}

void MeshDebugOutput::OutputVertexFormat(const AVertexFormat* format) const {
    const OS::File file = format ? Open() : OS::File();
    if (!file) {
        return;
    }
    fputs("\nDebugOutputting VertexFormat.\n", file.get());
    if (format->StreamCount() > 1) {
        fprintf(file.get(), "  Multi-Stream mesh - %d streams\n", format->StreamCount());
    }
    for (int i = 0; i < format->FieldCount(); ++i) {
        const VertexField& field = format->Field(i);
        // UsageText has no entry for this usage, so it is named here; in OutputVertexData it
        // prints as UnknownUsage.
        const bool isEdgeNormalIndex = field.FieldUsage() == EVertexFieldUsage::EdgeNormalIndex;
        fprintf(file.get(), "  Field %d: %s%s", i,
                isEdgeNormalIndex ? "EdgeNormalIndex, " : UsageText(field.FieldUsage()),
                TypeText(field.FieldType()));
        // Stream 0 is the silent default; only later streams are spelled out.
        if (field.StreamIndex() > 0) {
            fprintf(file.get(), "StreamIndex=%d, ", field.StreamIndex());
        }
        fputs("\n", file.get());
    }
}

void MeshDebugOutput::OutputBindings(const MeshSupplement* supplement) const {
    const OS::File file = supplement ? Open() : OS::File();
    if (!file) {
        return;
    }
    fputs("\nDebugOutputting MeshSupplement.\n", file.get());
    // Either part of the supplement may be missing, and then its section is left out.
    if (const MeshBoundVertex* bound = supplement->BoundVertex()) {
        fprintf(file.get(), "  %d Bound Vertices:\n", bound->Count());
        WriteRows(file.get(), *bound, bound->Count(), kPerRow);
    }
    if (const MeshBinding* binding = supplement->PositionBinding()) {
        fprintf(file.get(), "  %d in Vertex Binding:\n", binding->NumBoundVertices());
        // A trivial binding is summed up in one word instead of having its entries listed.
        if (binding->Trivial()) {
            fputs(binding->Full() ? "    Full\n" : "    Empty\n", file.get());
        } else {
            WriteRows(file.get(), *binding, binding->NumBoundVertices(), kPerRow);
        }
    }
}

// Adds no line break, so the text must bring its own. Null text does not even open the file, which
// append mode would otherwise create.
void MeshDebugOutput::OutputLine(const char* text) const {
    if (const OS::File file = text ? Open() : OS::File()) {
        fputs(text, file.get());
    }
}

} // namespace Vyr::Devices
