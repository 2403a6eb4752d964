/*
 * Keeps the per-instance data of an instanced mesh as an array of floats that can be changed at
 * will, and brings it to the device only in Commit. The setters write to the array and mark it
 * dirty; Commit then uploads it, or creates a new stream when there is none or its size no longer
 * fits the instance count. Setting an instance buffer works the other way round and fills the
 * array from its stream. Changes therefore have no effect on the stream until the next Commit.
 */
#include "vyr/geometry/DynamicInstancedMesh.h"

#include "geometry/instancing/InstancedInput.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/BufferCache.h"
#include "vyr/system/caches/CacheManager.h"

#include <algorithm>

namespace Vyr::Devices {

namespace {

// Both factors are widened before multiplying: 50,000 records of 50,000 words make 2,500,000,000,
// too many for a 32-bit int. Neither may be negative, as it would turn into a huge size.
std::size_t WordsIn(int records, int recordSize) {
    return static_cast<std::size_t>(records) * static_cast<std::size_t>(recordSize);
}

} // namespace

DynamicInstancedMesh::DynamicInstancedMesh() = default;

DynamicInstancedMesh::DynamicInstancedMesh(EPrimitiveType type, AVertexBuffer* vertices,
                                           AIndexBuffer* indices, AVertexFormat* instanceFormat,
                                           int instanceCount, const Box3* box)
    : InstancedMesh(type, vertices, indices, nullptr, box),
      mConstantsDirty(true),
      mStreamFormat(instanceFormat) {
    // A negative count becomes 0, so the array size below stays valid. The constants start as
    // zeros, and the stream is left to the first Commit.
    mInstanceCount = std::max(instanceCount, 0);
    mConstantsPerInstance = RecordSizeOf(instanceFormat);
    mConstants.resize(WordsIn(mInstanceCount, mConstantsPerInstance));
}

DynamicInstancedMesh::DynamicInstancedMesh(EPrimitiveType type, AVertexBuffer* vertices,
                                           AIndexBuffer* indices, BaseInstanceBuffer* instances,
                                           const Box3* box)
    : InstancedMesh(type, vertices, indices, instances, box) {
    // While the base constructor runs, this class's override isn't reached, so the constants have
    // to be filled here.
    DynamicInstancedMesh::InstanceBuffer(instances);
}

DynamicInstancedMesh::DynamicInstancedMesh(const DynamicInstancedMesh& other) = default;

DynamicInstancedMesh& DynamicInstancedMesh::operator=(const DynamicInstancedMesh& other) = default;

DynamicInstancedMesh::~DynamicInstancedMesh() = default;

void DynamicInstancedMesh::InstanceBuffer(BaseInstanceBuffer* instances) {
    const Threads::Lock lock(SyncRoot());
    InstancedMesh::InstanceBuffer(instances);
    AVertexBuffer* stream = InstanceStream();
    if (!stream) {
        return;
    }
    // The constants mirror the stream, whatever format overrides its own.
    mStreamFormat = stream->VertexFormat();
    mConstantsPerInstance = RecordSizeOf(mStreamFormat);
    // Clears everything first, so instances beyond the end of the stream read as zeros. The copy
    // is limited to the smaller of the two sizes.
    mConstants.assign(WordsIn(mInstanceCount, mConstantsPerInstance), 0.0f);
    const MappedStream records(stream);
    std::copy_n(records.Data(), std::min(mConstants.size(), WordsIn(records.VertexCount(), records.Stride())),
                mConstants.data());
    // Array and stream agree now, so Commit has nothing to upload.
    mConstantsDirty = false;
}

void DynamicInstancedMesh::ConstantAt(int index, float value) {
    ConstantAt(index) = value;
    mConstantsDirty = true;
}

void DynamicInstancedMesh::ConstantAt(int instance, int index, float value) {
    ConstantAt(instance, index) = value;
    mConstantsDirty = true;
}

// `values` must supply mConstantsPerInstance floats.
void DynamicInstancedMesh::SetInstance(int instance, const float* values) {
    std::copy_n(values, mConstantsPerInstance, Instance(instance));
    mConstantsDirty = true;
}

void DynamicInstancedMesh::ClearConstants() {
    std::ranges::fill(mConstants, 0.0f);
    mConstantsDirty = true;
}

// A change of the instance count takes effect here, as the old stream's vertex count no longer
// matches. The dirty flag matters only if the stream can be kept.
void DynamicInstancedMesh::Commit(ADrawContext& context) {
    AVertexBuffer* stream = InstanceStream();
    if (!stream || stream->VertexCount() != mInstanceCount) {
        RecreateStream(context.VirtualDevice());
    } else if (mConstantsDirty) {
        Upload(*stream);
    }
}

/// The constants stay dirty when the stream cannot be mapped.
void DynamicInstancedMesh::Upload(AVertexBuffer& stream) {
    if (const MappedStream records{stream, 0, EAccessFlags::Modify}) {
        const int recordSize = std::min(mConstantsPerInstance, records.Stride());
        std::copy_n(mConstants.data(), WordsIn(mInstanceCount, recordSize), records.Data());
        mConstantsDirty = false;
    }
}

void DynamicInstancedMesh::RecreateStream(AVirtualDevice& device) {
    if (!mInstanceBuffer) {
        mInstanceBuffer = new BaseInstanceBuffer;
    }
    // The constants go in as the initial data, so a new stream needs no separate upload.
    AVertexBuffer* stream =
        mStreamFormat ? device.Caches().Buffers().Acquire(mStreamFormat, mInstanceCount, 0, mConstants.data(),
                                                          EResourceUsage::Dynamic, EAccessFlags::ReadWrite,
                                                          EBufferState::Device, true)
                      : nullptr;
    mInstanceBuffer->Buffer(stream);
    // Clearing the flag loses nothing even without a stream, because Commit comes back here as
    // long as there is none.
    mConstantsDirty = false;
    // A merged format is kept if there is one; only a mesh that has had none needs it built, and
    // that takes a stream.
    if (stream && !MergedVertexFormat()) {
        UpdateFormat();
    }
}

// The float array is added to the base class's size whatever the scope.
std::uint64_t DynamicInstancedMesh::SizeInMemory(EMemoryScope scope) const {
    return InstancedMesh::SizeInMemory(scope) +
           WordsIn(mInstanceCount, mConstantsPerInstance) * sizeof(float);
}

} // namespace Vyr::Devices
