/*
 * Holds what the mesh texturers share: the input mesh, the mapping transform and the allocation of
 * output buffers. Initialize takes triangle lists, or strips that it converts, and drops earlier
 * output. A texturer then calls AllocateOutput, which reuses the input or creates buffers with
 * room for the texture field and extra vertices, and writes its coordinates there. The transform
 * and domain helpers carry points into mapping space and scale them.
 */
#include "vyr/proctex/texturers/MeshTexturer.h"

#include "vyr/buffers/MappedBuffer.h"
#include "vyr/objects/math/Box.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/BufferCache.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/FormatCache.h"

namespace Vyr::Devices {
namespace {

/// A new index buffer with the triangles of a strip, each in its winding; null on failure. `strip` may be
/// null.
AutoPtr<AIndexBuffer> ConvertStripToList(AVertexBuffer& vertices, AIndexBuffer* strip) {
    const MappedIndices source(strip);
    BufferCache* cache = BufferCache::Of(vertices.VirtualDevice());
    // A missing index buffer is fine, as the vertices are then taken in order; one that cannot be
    // mapped is a failure.
    if (!cache || (strip && !source)) {
        return nullptr;
    }

    const int count = strip ? source.Count() : vertices.VertexCount();
    std::vector<std::uint32_t> list;
    for (int i = 0; i + 2 < count; ++i) {
        // Every second triangle of a strip is wound the other way, so its first two corners are
        // swapped: triangle 0 is 0, 1, 2 and triangle 1 is 2, 1, 3.
        for (const int position : {i + i % 2, i + 1 - i % 2, i + 2}) {
            list.push_back(strip ? source[position] : position);
        }
    }

    // Well below 65536, which leaves 16-bit indices some room for the vertices that seams add.
    constexpr int kLongIndicesFrom = 0xEFFF;
    const auto format =
        vertices.VertexCount() < kLongIndicesFrom ? EElementFormat::Index16 : EElementFormat::Index32;
    return cache->Acquire(static_cast<int>(list.size()), format, /*dataIsShort=*/false, list.data(),
                          EResourceUsage::Default, EAccessFlags::ReadWrite, EBufferState::System);
}

bool HasFloatField(const AVertexFormat& format, EVertexFieldUsage usage, int floats) {
    const int index = format.IndexOf(usage);
    return index >= 0 && FloatComponents(format[index].FieldType()) == floats;
}

/// Fills `result` with the fields of `format`, that of `usage` being resized or added. False when it is full.
bool DeriveFormat(const AVertexFormat& format, EVertexFieldUsage usage, int floats, AVertexFormat& result) {
    // Relies on the float field types being numbered from 0 by component count. The offset puts a
    // new field behind the existing ones, which suits a single stream.
    VertexField texture(usage, static_cast<EVertexFieldType>(floats - 1), format.Stride());
    const int replaced = format.IndexOf(usage);
    if (replaced >= 0) {
        texture.StreamIndex(format[replaced].StreamIndex());
        texture.Offset(format[replaced].Offset());
    } else if (format.StreamCount() > 1) {
        // With several streams a new field gets one of its own, and the existing streams keep
        // their layout.
        texture.StreamIndex(format.StreamCount());
        texture.Offset(0);
    }

    for (int i = 0; i < format.FieldCount(); ++i) {
        VertexField field = i == replaced ? texture : format[i];
        if (replaced >= 0 && field.StreamIndex() == texture.StreamIndex() &&
            field.Offset() > texture.Offset()) {
            // Fields behind the resized one move by the difference: if two floats at offset 3
            // become three, a field at offset 5 moves to 6.
            field.Offset(field.Offset() + floats - format[replaced].SizeInWords());
        }
        if (result.AddField(field) < 0) {
            return false;
        }
    }
    return replaced >= 0 || result.AddField(texture) >= 0;
}

FormatCache& FormatsOf(AVirtualDevice* device) {
    return device ? device->Caches().VertexFormats() : Sys::Caches().VertexFormats();
}

} // namespace

// A flat axis gets a factor of 1 instead of an infinite one, so scaling by it stays finite.
AMeshTexturer::Domain::Domain(const vec3<float>& minimum, const vec3<float>& maximum)
    : minimum(minimum),
      maximum(maximum),
      inverseExtent(Componentwise(minimum, maximum,
                                  [](float low, float high) { return high > low ? 1 / (high - low) : 1; })) {}

void AMeshTexturer::Initialize(AVertexBuffer* vertices, AIndexBuffer* indices, EPrimitiveType type) {
    AutoPtr<AIndexBuffer> list;
    if (vertices && type == EPrimitiveType::TriangleStrip) {
        list = ConvertStripToList(*vertices, indices);
    }

    // The old buffers go last, for they may be the very ones that are passed in.
    AutoPtr<MeshData> mesh =
        vertices && (list || type == EPrimitiveType::TriangleList) ? new MeshData : nullptr;
    if (mesh) {
        mesh->Initialize(list ? list.Get() : indices, vertices, EPrimitiveType::TriangleList);
    }
    // Also reached with null, after a failed conversion or an unsupported primitive type, so that
    // no earlier mesh lingers.
    mMesh = mesh;
    mVertexOutput.Reset();
    mIndexOutput.Reset();
}

void AMeshTexturer::TextureChannel(unsigned channel) {
    if (channel < kMaxUsageSets) {
        mChannel = channel;
    }
}

void AMeshTexturer::BufferCreationParameters(EResourceUsage usage, EAccessFlags access, EBufferState state) {
    mUsage = usage;
    mAccess = access;
    mState = state;
}

AutoPtr<AVertexBuffer> AMeshTexturer::AcquireVertexOutput(int vertexCount) const {
    // Needs a mesh; callers check for one before they allocate.
    AVertexBuffer* input = mMesh->VertexBuffer();
    BufferCache* cache = BufferCache::Of(input->VirtualDevice());
    AutoPtr<AVertexFormat> format = input->VertexFormat();
    if (!cache || !format || mDimension < 1 || mDimension > 4) {
        return nullptr;
    }

    if (!HasFloatField(*format, TextureUsage(), mDimension)) {
        VertexFormat derived;
        const bool fits = DeriveFormat(*format, TextureUsage(), mDimension, derived);
        format = fits ? FormatsOf(input->VirtualDevice()).Acquire(&derived) : nullptr;
    } else if (vertexCount == input->VertexCount() && !mAllocateOnChanges) {
        // Texturing in place requires that the field already fits, that no vertices are added and
        // that the caller has not asked for new buffers.
        return input;
    }
    const float* const* noData = nullptr;
    // The buffer is created without data, because AllocateOutput clones the vertices into it
    // afterwards.
    return format ? cache->Acquire(format, vertexCount, mUsage, mAccess, mState, noData, /*dualBuffer=*/true)
                  : nullptr;
}

AutoPtr<AIndexBuffer> AMeshTexturer::CopyIndices(int vertexCount) const {
    const MappedIndices source(mMesh->IndexBuffer());
    BufferCache* cache = BufferCache::Of(mMesh->VertexBuffer()->VirtualDevice());
    if (!source || !cache) {
        return nullptr;
    }
    // Up to 65535 vertices the highest index is 65534 and fits 16 bits. Long indices are not
    // narrowed, even if they would fit.
    const auto format =
        source.IsShort() && vertexCount <= UINT16_MAX ? EElementFormat::Index16 : EElementFormat::Index32;
    return cache->Acquire(source.Count(), format, source.IsShort(), source.Data(), mUsage, mAccess, mState,
                          /*dualBuffer=*/true);
}

bool AMeshTexturer::AllocateOutput(const std::vector<int>& copySources) {
    AVertexBuffer* input = mMesh->VertexBuffer();
    // Each entry names the input vertex that one extra output vertex duplicates; the extras follow
    // the originals.
    const int vertexCount = input->VertexCount() + static_cast<int>(copySources.size());
    const bool copiesIndices = mAllocateOnChanges && !copySources.empty();
    mVertexOutput = AcquireVertexOutput(vertexCount);
    // Without a copy, the output is the input's own index buffer, and redirecting corners later
    // changes it in place.
    mIndexOutput = copiesIndices ? CopyIndices(vertexCount) : AutoPtr(mMesh->IndexBuffer());

    // A null index output is a failure only if a copy was wanted, since a mesh may have no
    // indices. Cloning is skipped when output and input are the same buffer.
    const bool ready =
        mVertexOutput && (mIndexOutput || !copiesIndices) &&
        (mVertexOutput == input || MeshData::CloneVertices(input, mVertexOutput, copySources.data()));
    if (!ready) {
        // Both go together, so that a failure does not leave half an output behind.
        mVertexOutput.Reset();
        mIndexOutput.Reset();
    }
    return ready;
}

vec4<float> AMeshTexturer::TransformHomogeneous(const vec3<float>& point) const {
    const vec4<float> q = mTransform * vec4(point, 1.0f);
    // (4, 2, 6, 2) becomes (2, 1, 3, 1). A w of 0 is a point at infinity and stays undivided.
    return q.w == 1 || q.w == 0 ? q : q / q.w;
}

vec3<float> AMeshTexturer::TransformNormal(const vec3<float>& normal, bool normalize) const {
    // With w = 0 the translation of the transform has no effect on the direction.
    const vec3<float> direction = (mTransform * vec4(normal, 0.0f)).xyz();
    return normalize ? Normalize(direction) : direction;
}

std::vector<vec3<float>> AMeshTexturer::TransformInput() const {
    const MappedField<const vec3<float>> input(mMesh ? mMesh->VertexBuffer() : nullptr,
                                               EVertexFieldUsage::Position);
    std::vector<vec3<float>> positions;
    positions.reserve(input.Count());
    for (const vec3<float>& position : input) {
        positions.push_back(TransformPoint(position));
    }
    return positions;
}

bool AMeshTexturer::GetBoundingBoxAfterTransform(vec3<float>& minimum, vec3<float>& maximum) const {
    Box3 box;
    for (const vec3<float>& q : TransformInput()) {
        box.Extend(q);
    }
    if (box.IsEmpty()) {
        // The caller's vectors stay untouched; BoundingDomain then falls back to the default
        // domain.
        return false;
    }
    minimum = box.min;
    maximum = box.max;
    return true;
}

AMeshTexturer::Domain AMeshTexturer::BoundingDomain() const {
    vec3<float> minimum, maximum;
    return GetBoundingBoxAfterTransform(minimum, maximum) ? Domain(minimum, maximum) : Domain();
}

vec3<float> AMeshTexturer::LimitToDimension(const vec3<float>& uvw) const {
    // Coordinates the texture does not have become 0: with two dimensions the result is (u, v, 0).
    return {uvw.x, mDimension >= 2 ? uvw.y : 0, mDimension >= 3 ? uvw.z : 0};
}

vec3<float> AMeshTexturer::AxisToVector(AxisDirection direction) {
    // A value outside the enumeration is treated as +Z, which keeps the component index below in
    // range.
    if (direction < AxisDirection::PositiveX || direction > AxisDirection::NegativeZ) {
        direction = AxisDirection::PositiveZ;
    }
    vec3<float> vector;
    vector[AxisOf(direction)] = IsNegative(direction) ? -1 : 1;
    return vector;
}

} // namespace Vyr::Devices
