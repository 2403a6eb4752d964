#pragma once

#include "common/effect_text/EffectDescription.h"
#include "opengl/native/Context.h"
#include "vyr/buffers/VertexFormat.h"

namespace Vyr::Devices::OpenGL {

/// What one location of a vertex shader asks for.
struct VertexInput {
    explicit VertexInput(const EffectText::Variable& declared);

    EVertexFieldUsage usage;
    std::wstring semantic;
    bool isInteger;
};

/// A bound vertex stream. Without a buffer its fields count as missing.
struct VertexStream {
    ObjectID buffer;
    std::int64_t firstWord = 0;
    int stride = 0; ///< The buffer's own, in words.

    bool operator==(const VertexStream&) const = default;
};

/// Finds each input its field of the format. The format gives the layout; its per-instance fields are in the
/// last stream, whichever stream they name.
VertexArrays MatchVertexInputs(std::span<const VertexInput> inputs, const AVertexFormat* format,
                               std::span<const VertexStream> streams);

/// `MatchVertexInputs`, which remembers its last answer: from one draw to the next the inputs, the format and
/// the streams rarely change.
class VertexInputMatcher {
public:
    /// `inputsKey` names the inputs, and is never the same for other inputs.
    const VertexArrays& Match(std::uint64_t inputsKey, std::span<const VertexInput> inputs,
                              const AVertexFormat* format, std::span<const VertexStream> streams);
    /// True when the format is the one of the last match, with the same fields: the same inputs and streams
    /// would be matched as they were.
    [[gnu::always_inline]] bool FormatStands(const AVertexFormat* format) const {
        return format == mFormat &&
               (!format || (format->Revision() == mRevision && format->FieldCount() == mFieldCount));
    }
    /// Rises whenever `Match` answers anew.
    std::uint64_t Generation() const { return mGeneration; }

private:
    bool Matches(std::uint64_t inputsKey, const AVertexFormat* format,
                 std::span<const VertexStream> streams) const {
        return inputsKey == mInputsKey && FormatStands(format) && std::ranges::equal(streams, mStreams);
    }

    std::uint64_t mInputsKey = 0;
    std::uint64_t mGeneration = 0;
    /// Only compared: the format of the last match may have ended since. Its revision tells it from any
    /// other format made at its address, and from itself before a change of its fields; the count, from
    /// itself before a subclass set its count without a change of revision.
    const AVertexFormat* mFormat = nullptr;
    std::uint64_t mRevision = 0;
    int mFieldCount = 0;
    std::vector<VertexStream> mStreams;
    VertexArrays mArrays;
};

} // namespace Vyr::Devices::OpenGL
