/*
 * Draws one geometry many times, with a record per instance in a second vertex stream. Setting the
 * instance buffer takes over its count and record size and merges the vertex and instance fields
 * into mMergedFormat, the layout that Draw binds. Whatever changes either format has to be
 * followed by UpdateFormat(), or draws go on with the old layout. Two boxes are kept: mInstanceBox
 * for the geometry alone and mModelBox for all of its instances.
 */
#include "vyr/geometry/InstancedMesh.h"

#include "geometry/instancing/InstancedInput.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/geometry/MeshSupplement.h"
#include "vyr/objects/math/DevMatrix.h"
#include "vyr/system/VirtualDevice.h"

#include <algorithm>

namespace Vyr::Devices {

namespace {

/// Tangents and binormals also travel as texture-coordinate sets 6 and 7.
bool TravelsAs(EVertexFieldUsage usage, EVertexFieldUsage alias) {
    return (usage == EVertexFieldUsage::Tangent && alias == TexCoordUsage(6)) ||
           (usage == EVertexFieldUsage::Binormal && alias == TexCoordUsage(7));
}

/// Whether a shader would take the two fields for the same input.
bool Compete(const VertexField& a, const VertexField& b) {
    // Fields of different usage clash only through the alias, tried both ways round: a tangent
    // with texture-coordinate set 6, a binormal with set 7.
    if (a.FieldUsage() != b.FieldUsage()) {
        return TravelsAs(a.FieldUsage(), b.FieldUsage()) || TravelsAs(b.FieldUsage(), a.FieldUsage());
    }
    return a.UsageIndex() == b.UsageIndex() &&
           (a.FieldUsage() != EVertexFieldUsage::Named || a.UsageName() == b.UsageName());
}

void Merge(const AVertexFormat* vertexFormat, const AVertexFormat* instanceFormat, AVertexFormat& merged) {
    const std::span<const VertexField> instanceFields = FieldsOf(instanceFormat);
    for (VertexField field : FieldsOf(vertexFormat)) {
        // The instance's field wins a clash. Vertices with a position and texture-coordinate set
        // 6, merged with instances that bring a tangent, keep only their position.
        if (std::ranges::none_of(instanceFields,
                                 [&](const VertexField& other) { return Compete(field, other); })) {
            field.InstanceCount(kPerVertex);
            merged.AddField(field);
        }
    }
    for (VertexField field : instanceFields) {
        // All instance fields go to the stream after the vertex format's last one, which is the
        // slot BindStreams() gives the instances. For vertices of one stream that is stream 1.
        field.StreamIndex(vertexFormat ? vertexFormat->StreamCount() : 0);
        field.InstanceCount(kPerInstance);
        merged.AddField(field);
    }
}

} // namespace

InstancedMesh::InstancedMesh() = default;

InstancedMesh::InstancedMesh(EPrimitiveType type, AVertexBuffer* vertices, AIndexBuffer* indices,
                             BaseInstanceBuffer* instances, const Box3* box)
    : SimpleMesh(type, vertices, indices, box) {
    InstancedMesh::InstanceBuffer(instances);
    // BoxOfInstances() starts from Box(), which reads mInstanceBox, so the geometry's box has to
    // move there before mModelBox is overwritten. It also needs the instance buffer and count set
    // just above.
    if (!box) {
        mInstanceBox = mModelBox;
        mModelBox = BoxOfInstances();
    }
}

InstancedMesh::InstancedMesh(const InstancedMesh& other)
    : SimpleMesh(other),
      NetObjectCountImpl<InstancedMesh>(other),
      mInstanceCount(other.mInstanceCount),
      mConstantsPerInstance(other.mConstantsPerInstance),
      mInstanceBuffer(other.mInstanceBuffer),
      mInstanceBox(other.mInstanceBox),
      mMergedFormat(other.mMergedFormat ? other.mMergedFormat->Clone() : nullptr) {}

InstancedMesh& InstancedMesh::operator=(const InstancedMesh& other) = default;

InstancedMesh::~InstancedMesh() = default;

AVertexBuffer* InstancedMesh::InstanceStream() const {
    return StreamOf(mInstanceBuffer);
}

void InstancedMesh::InstanceBuffer(BaseInstanceBuffer* instances) {
    const Threads::Lock lock(SyncRoot());
    mInstanceBuffer = instances;
    const AVertexBuffer* stream = InstanceStream();
    mInstanceCount = stream ? stream->VertexCount() : 0;
    mConstantsPerInstance = stream ? RecordSizeOf(InstanceFormat()) : 0;
    if (stream) {
        // UpdateFormat() locks SyncRoot() again on the same thread, so that lock has to be
        // re-entrant.
        UpdateFormat();
    }
}

AVertexFormat* InstancedMesh::InstanceFormat() const {
    return mOverrideFormat ? mOverrideFormat.Get() : FormatOf(mInstanceBuffer);
}

// Only stores the format; mMergedFormat takes it up at the next UpdateFormat(). Null goes back to
// the format of the instance stream.
void InstancedMesh::OverrideInstanceFormat(AVertexFormat* format) {
    mOverrideFormat = format;
}

AVertexFormat* InstancedMesh::UpdateFormat() {
    const Threads::Lock lock(SyncRoot());
    Devices::VertexFormat merged;
    Merge(VertexFormat(), InstanceFormat(), merged);
    mMergedFormat = ShareMergedFormat(merged, InstanceStream());
    return mMergedFormat;
}

bool InstancedMesh::ComputeMissingVertexData(AVertexFormat* required, int lod) {
    const Threads::Lock lock(SyncRoot());
    if (!mMergedFormat) {
        return false;
    }
    // A false result is taken to mean that nothing has to be derived.
    if (!MeshSupplement::HasRequiredData(mMergedFormat, required)) {
        return true;
    }
    // What the instances supply is not asked of the geometry. If position and normal are required
    // and the instance format contains a normal, only the position is passed on.
    const AVertexFormat* instanceFormat = InstanceFormat();
    Devices::VertexFormat perVertex;
    for (const VertexField& field : required->Fields()) {
        if (!instanceFormat || !instanceFormat->Contains(field.FieldUsage())) {
            perVertex.AddField(field);
        }
    }
    // Holding the old format keeps its address from being reused, so the comparison of pointers
    // below reliably shows whether the base class put another format in place.
    const AutoPtr<AVertexFormat> before = VertexFormat();
    const bool succeeded = SimpleMesh::ComputeMissingVertexData(&perVertex, lod);
    if (VertexFormat() != before) {
        UpdateFormat();
    }
    return succeeded;
}

const Box3& InstancedMesh::Box() const {
    // Computed at the first request and kept. As long as the box stays empty, each call tries
    // again.
    if (mInstanceBox.IsEmpty() && mVertexBuffer) {
        mVertexBuffer->ComputeBoundingBox(mInstanceBox);
    }
    return mInstanceBox;
}

const Box3& InstancedMesh::ModelBox() const {
    if (mModelBox.IsEmpty()) {
        mModelBox = BoxOfInstances();
    }
    return mModelBox;
}

/// The geometry's own box when there are no transforms to be read.
Box3 InstancedMesh::BoxOfInstances() const {
    const Box3& geometryBox = Box();
    const MappedStream records(mInstanceBuffer && mInstanceBuffer->HasTransforms() ? InstanceStream()
                                                                                   : nullptr);
    // The stored count may exceed what can be read from the stream, so the smaller of the two
    // bounds the loop.
    const int count = std::min(mInstanceCount, records.VertexCount());
    if (count < 1) {
        return geometryBox;
    }
    Box3 all;
    ADevMatrix transform;
    for (int instance = 0; instance < count; ++instance) {
        mInstanceBuffer->GetTransform(records.Data(), instance, transform);
        // Each instance adds the box around its transformed geometry box, not around its vertices,
        // so with rotations the result can be larger than the instances need.
        all.Extend(SBox3(geometryBox).TransformAndRebox(transform).ToBox3());
    }
    return all;
}

std::uint64_t InstancedMesh::SizeInMemory(EMemoryScope scope) const {
    const Threads::Lock lock(SyncRoot());
    const AVertexBuffer* stream = InstanceStream();
    return SimpleMesh::SizeInMemory(scope) + (stream ? stream->SizeInMemory(scope) : 0);
}

void InstancedMesh::Draw(ADrawContext& context, int lod) {
    Draw(context, lod, 0, PrimitiveCount());
}

void InstancedMesh::Draw(ADrawContext& context, int, int start, int count) {
    AVirtualDevice& device = context.VirtualDevice();

    Threads::Lock lock(SyncRoot());
    const int instanceCount = mInstanceCount;
    // A count below 1 means everything from start on: with 100 primitives, start 40 and count 0,
    // 60 are drawn.
    const int primitiveCount = count < 1 ? mPrimitiveCount - start : count;
    const AutoPtr<AVertexFormat> format = mMergedFormat;
    const Buffers records{InstanceStreamFor(device, mInstanceBuffer), nullptr};
    Buffers geometry;
    // ForceResident() comes last, so the geometry is not moved for a draw that has no instances,
    // no primitives or no instance stream.
    if (instanceCount < 1 || primitiveCount < 1 || !records.vertices || !ForceResident(context, geometry)) {
        return;
    }
    const ScopedInUse geometryInUse(geometry);
    const ScopedInUse recordsInUse(records);
    // The lock covers the gathering of the inputs. Binding and drawing use the count, format and
    // buffers held in locals, so a new instance buffer set meanwhile does not change this draw.
    lock.Release();

    // A missing merged format makes the input test false, and then nothing is drawn.
    if (const ScopedInstancedInput input{context, format, *geometry.vertices, geometry.indices,
                                         *records.vertices}) {
        device.DrawInstanced(mPrimitiveType, instanceCount, FirstElementOf(mPrimitiveType, start),
                             primitiveCount);
    }
}

} // namespace Vyr::Devices
