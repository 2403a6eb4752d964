/*
 * Pairs the inputs of a vertex shader with the fields of a vertex format and describes each pair
 * as OpenGL wants it. For each input FieldFor picks the field, PlacementOf finds its offset and
 * stride in words, and EncodingOf its component type; MatchVertexInputs joins these with the
 * stream's buffer. An input without a field or a buffer keeps its default entry.
 * VertexInputMatcher repeats the work only when the inputs' key, the format or the streams have
 * changed.
 */
#include "opengl/VertexInputs.h"

#include "common/effect_text/VertexSemantics.h"
#include "vyr/objects/Text.h"

#include <algorithm>

namespace Vyr::Devices::OpenGL {
namespace {

constexpr int kBytesPerWord = 4;

VertexEncoding EncodingOf(EVertexFieldType type, bool readAsInteger) {
    using enum EVertexFieldType;
    switch (type) {
        // OpenGL takes GL_BGRA in place of a component count only for normalised data, so
        // `readAsInteger` has no say here.
        case PackedColor: return {GL_BGRA, GL_UNSIGNED_BYTE, true};
        // Not normalised: a byte of 255 reaches a float input as 255.0 and an integer input as
        // 255.
        case UByte4: return {4, GL_UNSIGNED_BYTE, false, readAsInteger};
        case Short2: return {2, GL_SHORT, false, readAsInteger};
        case Short4: return {4, GL_SHORT, false, readAsInteger};
        case Half2: return {2, GL_HALF_FLOAT};
        case Half4: return {4, GL_HALF_FLOAT};
        case Int1:
        case Int2:
        case Int3:
        case Int4: return {SizeInWords(type), GL_INT, false, readAsInteger};
        default: return {SizeInWords(type), GL_FLOAT};
    }
}

bool IsPerInstance(const VertexField& field) {
    return field.InstanceCount() > 0;
}

/// A field's set may be in its usage, in its usage index, or in both.
EVertexFieldUsage UsageWithSet(const VertexField& field) {
    // The set within the usage wins: set 2 with index 5 stays set 2, while set 0 with index 3
    // becomes set 3.
    const EVertexFieldUsage usage = field.FieldUsage();
    return UsageSet(usage) == 0 && field.UsageIndex() > 0 ? UsageOfSet(usage, field.UsageIndex()) : usage;
}

/// Tangents and binormals also travel as texture coordinate sets 6 and 7.
EVertexFieldUsage AliasOf(EVertexFieldUsage usage) {
    constexpr std::pair<EVertexFieldUsage, EVertexFieldUsage> kAliases[] = {
        {EVertexFieldUsage::Tangent, TexCoordUsage(6)}, {EVertexFieldUsage::Binormal, TexCoordUsage(7)}};
    for (const auto& [a, b] : kAliases) {
        if (usage == a || usage == b) {
            return usage == a ? b : a;
        }
    }
    return usage;
}

/// Of several fields that match, instance data win; otherwise the first does.
template <class Matches>
const VertexField* FindField(std::span<const VertexField> fields, Matches matches) {
    const VertexField* found = nullptr;
    for (const VertexField& field : fields) {
        // An instance field replaces a vertex field found earlier, but not another instance field.
        // Fields of no words hold nothing to read and are passed over.
        if ((!found || (IsPerInstance(field) && !IsPerInstance(*found))) && field.SizeInWords() > 0 &&
            matches(field)) {
            found = &field;
        }
    }
    return found;
}

const VertexField* FieldFor(const VertexInput& input, std::span<const VertexField> fields) {
    if (input.usage == EVertexFieldUsage::Named) {
        return FindField(fields, [&](const VertexField& field) {
            return field.UsageName() && EqualsNoCase(field.UsageName()->View(), input.semantic);
        });
    }
    const auto withUsage = [&](EVertexFieldUsage usage) {
        return FindField(fields, [usage](const VertexField& field) { return UsageWithSet(field) == usage; });
    };
    const VertexField* const field = withUsage(input.usage);
    // The alias is tried only when no field has the usage itself, so a real texture coordinate set
    // 6 goes before a tangent for an input that asks for set 6.
    return field ? field : withUsage(AliasOf(input.usage));
}

struct Placement {
    int offset = 0;
    int stride = 0;
};

/// Offsets are taken relative to the stream's lowest, since some formats count them through all their
/// streams.
Placement PlacementOf(const VertexField& field, std::span<const VertexField> fields, int bufferStride) {
    Placement placement;
    int lowestOffset = field.Offset();
    for (const VertexField& other : fields) {
        // All instance fields count as one stream, whatever index they name; vertex fields are
        // grouped by theirs.
        const bool isInSameStream = IsPerInstance(other) == IsPerInstance(field) &&
                                    (IsPerInstance(field) || other.StreamIndex() == field.StreamIndex());
        if (!isInSameStream) {
            continue;
        }
        // Compares addresses, so `field` must be an element of `fields`. The stride summed so far
        // is then the number of words in front of it.
        if (&other == &field) {
            placement.offset = placement.stride;
        }
        placement.stride += other.SizeInWords();
        lowestOffset = std::min(lowestOffset, other.Offset());
    }
    if (lowestOffset >= 0) { // else the offsets were never set, and the fields lie in their order
        // If a stream's fields carry the offsets 8 and 11, the lowest is 8 and they lie at 0 and
        // 3. One negative offset in the stream is enough to keep the running sum instead.
        placement.offset = field.Offset() - lowestOffset;
    }
    // A format that is merged for instancing leaves out the vertex fields which the instances provide.
    if (bufferStride > placement.stride && !IsPerInstance(field) &&
        std::ranges::any_of(fields, IsPerInstance)) {
        // The field's own offset is used without subtracting the lowest, as the words before it
        // may belong to fields left out. With a buffer stride of 12, a field of 3 words at 9 just
        // fits and stays at 9; one at 10 would not, and keeps the offset found above.
        const bool isWithinVertex =
            field.Offset() >= 0 && field.Offset() + field.SizeInWords() <= bufferStride;
        placement = {isWithinVertex ? field.Offset() : placement.offset, bufferStride};
    }
    return placement;
}

} // namespace

VertexInput::VertexInput(const EffectText::Variable& declared)
    : usage(EffectText::UsageOfSemantic(declared.semantic)),
      semantic(ToWide(declared.semantic)),
      isInteger(declared.type.base != EffectText::EBaseType::Float) {}

VertexArrays MatchVertexInputs(std::span<const VertexInput> inputs, const AVertexFormat* format,
                               std::span<const VertexStream> streams) {
    VertexArrays arrays;
    // Without a format no input is matched, and inputs beyond the size of the array are ignored.
    const std::size_t count = format ? std::min(inputs.size(), arrays.size()) : 0;
    for (std::size_t i = 0; i < count; ++i) {
        const VertexField* const field = FieldFor(inputs[i], format->Fields());
        if (!field) {
            continue;
        }
        // With no streams at all, size() - 1 wraps round to the largest value, which the range
        // test below rejects.
        const std::size_t stream = IsPerInstance(*field) ? streams.size() - 1 : field->StreamIndex();
        if (stream >= streams.size() || !streams[stream].buffer.name) {
            continue;
        }
        const auto [offset, stride] = PlacementOf(*field, format->Fields(), streams[stream].stride);
        // Everything up to here counts in words: a stream that starts at word 100 and a field at
        // word 3 give byte 412. A divisor of 0 makes OpenGL advance per vertex.
        arrays[i] = {.buffer = streams[stream].buffer,
                     .offset = (streams[stream].firstWord + offset) * kBytesPerWord,
                     .stride = stride * kBytesPerWord,
                     .divisor = static_cast<GLuint>(std::max(field->InstanceCount(), 0)),
                     .encoding = EncodingOf(field->FieldType(), inputs[i].isInteger)};
    }
    return arrays;
}

const VertexArrays& VertexInputMatcher::Match(std::uint64_t inputsKey, std::span<const VertexInput> inputs,
                                              const AVertexFormat* format,
                                              std::span<const VertexStream> streams) {
    if (!Matches(inputsKey, format, streams)) {
        mArrays = MatchVertexInputs(inputs, format, streams);
        ++mGeneration;
        mInputsKey = inputsKey;
        mFormat = format;
        mRevision = format ? format->Revision() : 0;
        mFieldCount = format ? format->FieldCount() : 0;
        // The streams are copied because the caller's span need not outlive the call. The inputs
        // are not kept; their key stands for them.
        mStreams.assign(streams.begin(), streams.end());
    }
    return mArrays;
}

} // namespace Vyr::Devices::OpenGL
