/*
 * Copies vertices from one format to another field by field, optionally moving them into world
 * space. CopyVertexData pairs each destination field with a source field and describes the copy as
 * strides and pointers in floats; CopyField then picks the task that suits the field's usage and
 * the matrix. The tasks work on ranges of vertices and share no changing state, so ForVertexRanges
 * can run them over separate ranges.
 */
#include "vyr/buffers/dynamic/VertexCopy.h"

#include "vyr/buffers/VertexFormat.h"
#include "vyr/buffers/dynamic/ElementCopy.h"
#include "vyr/foundation/TransformHelper.h"
#include "vyr/system/VirtualDevice.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Vyr::Utilities {

using namespace Devices;

namespace {

constexpr int kXYZ = 3;

/// With the size known at compile time, each copy is a move or two.
template <int kWords>
void CopyWords(const CopyDataTask task, std::ptrdiff_t begin, std::ptrdiff_t end) {
    // A kWords of zero means that the size is read from the task. The wide index keeps vertex
    // times stride from overflowing an int.
    for (std::ptrdiff_t vertex = begin; vertex < end; ++vertex) {
        std::memcpy(task.destination + vertex * task.destinationStride,
                    task.source + vertex * task.sourceStride, (kWords ? kWords : task.words) * sizeof(float));
    }
}

/// The arguments are copies, so that the compiler knows that no store changes them.
template <class Change>
void CopyChanged(const CopyDataTask field, std::ptrdiff_t begin, std::ptrdiff_t end, const Change change) {
    // Fields with more than three words are first copied whole, then their first three are
    // overwritten. A tangent of four words thus keeps its fourth word as it was in the source.
    if (field.words > kXYZ) {
        field(begin, end);
    }
    for (std::ptrdiff_t vertex = begin; vertex < end; ++vertex) {
        const vec3<float> changed = change(vec3<float>::Load(field.source + vertex * field.sourceStride));
        std::memcpy(field.destination + vertex * field.destinationStride, &changed, sizeof changed);
    }
}

/// Named fields all have one usage, so the namesake is preferred to the first.
const VertexField* SourceOf(const VertexField& field, const AVertexFormat& source) {
    for (const VertexField& candidate : source.Fields()) {
        if (candidate.FieldUsage() == field.FieldUsage() && candidate.UsageIndex() == field.UsageIndex() &&
            candidate.UsageName() == field.UsageName() && candidate.FieldName() == field.FieldName()) {
            return &candidate;
        }
    }
    // Without an exact match the first field of the same usage serves, whatever its index or name.
    // Null means that the source has no such usage, and the destination field is left as it was.
    const int first = source.IndexOf(field.FieldUsage());
    return first >= 0 ? &source[first] : nullptr;
}

void CopyField(const CopyDataTask& field, const VertexField& kind, const ADevMatrix* world, int count,
               bool serial) {
    const auto run = [&](const auto& task) { ForVertexRanges(count, serial, task); };
    // Three float components are needed for a transform. Shorter fields and those in other
    // component types are copied as they are, even when there is a matrix.
    if (!world || field.words < kXYZ || FloatComponents(kind.FieldType()) == 0) {
        return run(field);
    }
    // Only the first three rows have been compared, so there may still be a translation. It moves
    // positions but not directions, which spares the full transform for both.
    if (IsIdentityMatrix(*world)) {
        const bool moves = kind.FieldUsage() == EVertexFieldUsage::Position;
        return moves ? run(CopyTranslateDataTask{field, world->Row(3).xyz()}) : run(field);
    }
    switch (kind.FieldUsage()) {
        case EVertexFieldUsage::Position: return run(CopyTransformPositionTask{field, *world});
        case EVertexFieldUsage::Normal: return run(CopyTransformNormalTask(field, *world));
        case EVertexFieldUsage::Tangent: return run(CopyTransformTangentTask{field, *world});
        case EVertexFieldUsage::Binormal: return run(CopyTransformBiTangentTask{field, *world});
        default: return run(field);
    }
}

} // namespace

void CopyDataTask::operator()(int begin, int end) const {
    // When the field fills the whole vertex on both sides, the range is one block. Three words
    // from vertex 10 to 20 start at float 30 and take 120 bytes. An empty range must not get here,
    // as a negative count would become a huge size.
    if (words == sourceStride && words == destinationStride && begin < end) {
        const std::ptrdiff_t first = std::ptrdiff_t{begin} * words;
        std::memcpy(destination + first, source + first, sizeof(float) * words * (end - begin));
        return;
    }
    switch (words) {
        case 1: return CopyWords<1>(*this, begin, end);
        case 2: return CopyWords<2>(*this, begin, end);
        case 3: return CopyWords<3>(*this, begin, end);
        case 4: return CopyWords<4>(*this, begin, end);
        default: return CopyWords<0>(*this, begin, end);
    }
}

void CopyTranslateDataTask::operator()(int begin, int end) const {
    CopyChanged(field, begin, end, [offset = translation](const vec3<float>& p) { return p + offset; });
}

void CopyTransformPositionTask::operator()(int begin, int end) const {
    // The fourth component is 1 so that the matrix's translation applies to positions.
    CopyChanged(field, begin, end,
                [m = matrix](const vec3<float>& p) { return m.TransformProjected(vec4<float>(p, 1)).xyz(); });
}

CopyTransformNormalTask::CopyTransformNormalTask(const CopyDataTask& field, const ADevMatrix& matrix)
    : mField(field) {
    // Computed once for all vertices. Normals need the inverse transpose to stay perpendicular
    // under uneven scale: if x is doubled, the tangent (1, -1, 0) becomes (2, -1, 0) and the
    // normal (1, 1, 0) becomes (0.5, 1, 0), whose dot product is still 0.
    mInverseTranspose.SetInverse(matrix);
    mInverseTranspose.SetTranspose(mInverseTranspose);
}

void CopyTransformNormalTask::operator()(int begin, int end) const {
    CopyChanged(mField, begin, end, [m = mInverseTranspose](const vec3<float>& normal) {
        const vec3<float> turned = m.TransformVector(normal);
        const float length = Length(turned);
        // A normal of zero length stays zero, where a division would give NaN.
        return length > 0 ? turned / length : vec3<float>(0, 0, 0);
    });
}

void CopyTransformTangentTask::operator()(int begin, int end) const {
    // Tangents lie in the surface and so follow the matrix itself. They are not normalized here,
    // so a scale changes their length.
    CopyChanged(field, begin, end, [m = matrix](const vec3<float>& v) { return m.TransformVector(v); });
}

bool IsIdentityMatrix(const ADevMatrix& matrix) {
    // The fourth row holds the translation and is left out; CopyField deals with it. The
    // comparison is by bits, so a matrix with -0.0 counts as different and takes the full
    // transform.
    constexpr std::size_t kThreeRows = 3 * sizeof(vec4<float>);
    return std::memcmp(matrix.Data(), IdentityMatrix(), kThreeRows) == 0;
}

VectorizedMatrix LoadVectorizedMatrix(const ADevMatrix& matrix) {
    // Compiles only while both types have the same size and are trivially copyable.
    return std::bit_cast<VectorizedMatrix>(matrix.m);
}

VectorizedMatrix InvertVectorizedMatrix(const VectorizedMatrix& matrix) {
    VectorizedMatrix inverse;
    TransformHelper::InverseMatrix(&matrix, &inverse);
    return inverse;
}

void CopyVertexData(const float* const* sources, const AVertexFormat& sourceFormat, float* destination,
                    int freeFloats, const AVertexFormat& destinationFormat, int vertexCount,
                    unsigned* streamStarts, const ADevMatrix* world) {
    // The product is taken in 64 bits, since 100000000 vertices of 32 floats would overflow an
    // int. If the room is too small nothing is written, not even streamStarts.
    if (vertexCount < 1 || std::int64_t{vertexCount} * destinationFormat.Stride() > freeFloats) {
        return;
    }
    const AVirtualDevice* const device = destinationFormat.VirtualDevice();
    const bool serial = device && device->IsNextGen();
    if (streamStarts) {
        *streamStarts = 0;
    }
    for (const VertexField& field : destinationFormat.Fields()) {
        const VertexField* const from = SourceOf(field, sourceFormat);
        if (!from) {
            continue;
        }
        const int stream = sourceFormat.StreamCount() > 1 ? from->StreamIndex() : 0;
        // Copies what both fields have room for. If the destination is wider, its remaining words
        // are not written.
        const int words = std::min(from->SizeInWords(), field.SizeInWords());
        CopyDataTask task{.destinationStride = destinationFormat.Stride(),
                          .sourceStride = sourceFormat.Stride(stream),
                          .words = words,
                          .destination = destination + OffsetInStream(field, destinationFormat),
                          .source = sources[stream] + OffsetInStream(*from, sourceFormat)};
        // With streamStarts the fields are laid out one after another, each tightly packed. For
        // 100 vertices with fields of 3, 3 and 2 words the starts are 0, 300, 600 and 800, so the
        // array needs one entry more than there are copied fields. Fields without a source get no
        // entry.
        if (streamStarts) {
            task.destinationStride = field.SizeInWords();
            task.destination = destination + streamStarts[0];
            streamStarts[1] = streamStarts[0] + field.SizeInWords() * vertexCount;
            ++streamStarts;
        }
        CopyField(task, *from, world, vertexCount, serial);
    }
}

} // namespace Vyr::Utilities
