#pragma once

// What instanced meshes and multi-draw indirect meshes share: a vertex input whose last stream holds
// instances.

#include "vyr/buffers/IndexBuffer.h"
#include "vyr/buffers/InstanceBuffer.h"
#include "vyr/states/StateSettings.h"

#include <array>

namespace Vyr::Devices {

/// The values of `VertexField::InstanceCount`.
inline constexpr int kPerVertex = 0;
inline constexpr int kPerInstance = 1;

/// Null without an instance buffer, or for one without a stream.
inline AVertexBuffer* StreamOf(const BaseInstanceBuffer* instances) {
    return instances ? instances->Buffer() : nullptr;
}

inline AVertexFormat* FormatOf(const BaseInstanceBuffer* instances) {
    const AVertexBuffer* stream = StreamOf(instances);
    return stream ? stream->VertexFormat() : nullptr;
}

/// None for null.
inline std::span<const VertexField> FieldsOf(const AVertexFormat* format) {
    return format ? format->Fields() : std::span<const VertexField>();
}

/// In words; 0 for null.
inline int RecordSizeOf(const AVertexFormat* format) {
    return format && format->FieldCount() > 0 ? format->Stride() : 0;
}

/// The equal format in the cache of the instance stream's device; without a stream, a copy.
AVertexFormat* ShareMergedFormat(const AVertexFormat& merged, const AVertexBuffer* instanceStream);

/// The instance stream, moved to the device if that wants it there; null when there is none or it cannot be.
AutoPtr<AVertexBuffer> InstanceStreamFor(AVirtualDevice& device, BaseInstanceBuffer* instances);

/// Binds a vertex input of the vertices' streams followed by the instances' one, and at the end of the scope
/// binds again what was bound before.
class ScopedInstancedInput {
public:
    /// `indices` may be null.
    ScopedInstancedInput(ADrawContext& context, AVertexFormat* format, AVertexBuffer& vertices,
                         AIndexBuffer* indices, AVertexBuffer& instances);
    ScopedInstancedInput(const ScopedInstancedInput&) = delete;
    ScopedInstancedInput& operator=(const ScopedInstancedInput&) = delete;
    ~ScopedInstancedInput();

    /// Whether everything could be bound.
    explicit operator bool() const { return mIsBound; }

private:
    static constexpr int kMaxStreams = _SDeviceStateSettings::MAX_VERTEX_STREAMS;

    bool BindStreams(AVertexBuffer& vertices, AVertexBuffer& instances);

    AVirtualDevice& mDevice;
    AutoPtr<AVertexFormat> mSavedFormat;
    AutoPtr<AIndexBuffer> mSavedIndices;
    int mSavedStreamCount;
    std::array<AutoPtr<AVertexBuffer>, kMaxStreams> mSavedStreams;
    bool mIsBound = false;
};

} // namespace Vyr::Devices
