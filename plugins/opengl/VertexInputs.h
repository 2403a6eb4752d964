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
};

/// Finds each input its field of the format. The format gives the layout; its per-instance fields are in the
/// last stream, whichever stream they name.
VertexArrays MatchVertexInputs(std::span<const VertexInput> inputs, const AVertexFormat* format,
                               std::span<const VertexStream> streams);

} // namespace Vyr::Devices::OpenGL
