/*
 * Keeps a mesh as one vertex buffer and an optional index buffer, with a primitive type and a
 * count that is derived from them. Replacing a buffer goes back through the type setter, which
 * recounts the primitives. The setters swap buffers under the mesh's mutex, and the `Safe` getters
 * take counted references under the same mutex, so a reader can go on with a buffer that has since
 * been replaced. Bounds and missing vertex fields are worked out on demand and kept, the fields in
 * a supplement tied to the vertex buffer's update stamp.
 */
#include "vyr/geometry/SimpleMesh.h"

#include "foundation/NewOrNull.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/draw/GeometryHelper.h"
#include "vyr/geometry/MeshSupplement.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/Sys.h"
#include "vyr/system/caches/BufferCache.h"
#include "vyr/system/caches/CacheManager.h"

#include <algorithm>
#include <atomic>

namespace Vyr::Devices {

namespace {

const Threads::MutexPool<> sMutexes;

/// Fills a 32-bit buffer with the triangles of a strip, whose indices may be null.
bool UnrollStrip(AIndexBuffer* strip, int triangles, AIndexBuffer& list) {
    const MappedIndices source(strip);
    const MappedIndices target(list, EAccessFlags::Write);
    // A null strip is valid and means consecutive vertices, so a failed mapping counts as an error
    // only if there was a strip to map.
    if (!target || (strip && !source)) {
        return false;
    }
    source.Visit([&](auto indices) {
        auto* output = static_cast<std::uint32_t*>(target.Data());
        int count = 0;
        GeometryHelper::CreateIndices(output, count, indices.data(), 0, triangles,
                                      EPrimitiveType::TriangleStrip);
    });
    return true;
}

} // namespace

SimpleMesh::SimpleMesh() = default;

SimpleMesh::SimpleMesh(EPrimitiveType type, AVertexBuffer* vertices, AIndexBuffer* indices, const Box3* box)
    : mIndexBuffer(indices), mVertexBuffer(vertices) {
    // The count is taken from the buffers, so they have to be in place before this call.
    SimpleMesh::PrimitiveType(type);
    if (box) {
        mModelBox = *box;
    } else if (vertices) {
        vertices->ComputeBoundingBox(mModelBox);
    }
}

SimpleMesh::SimpleMesh(const SimpleMesh& other)
    : IConsolidateableGeom(other),
      NetObjectCountImpl<SimpleMesh>(other),
      mName(other.mName),
      mModelBox(other.mModelBox) {
    // A copied mesh gets buffers of its own, unlike an assigned one. The supplement is left
    // behind, and the primitives are recounted from the clones.
    if (const AutoPtr<AVertexBuffer> vertices = other.SimpleMesh::SafeVertexBuffer()) {
        mVertexBuffer = vertices->Clone();
    }
    if (const AutoPtr<AIndexBuffer> indices = other.SimpleMesh::SafeIndexBuffer()) {
        mIndexBuffer = indices->Clone();
    }
    SimpleMesh::PrimitiveType(other.mPrimitiveType);
}

SimpleMesh& SimpleMesh::operator=(const SimpleMesh& other) {
    mPrimitiveType = other.mPrimitiveType;
    mPrimitiveCount = other.mPrimitiveCount;
    mName = other.mName;
    // Assignment shares the buffers: data written through one mesh shows in the other.
    mIndexBuffer = other.mIndexBuffer;
    mVertexBuffer = other.mVertexBuffer;
    mModelBox = other.mModelBox;
    mSupplement.reset();
    return *this;
}

// What is attached may refer to the buffers, so it goes before they do.
SimpleMesh::~SimpleMesh() {
    ClearAttachments();
}

SimpleMesh* SimpleMesh::Clone() const {
    return new SimpleMesh(*this);
}

Threads::Mutex& SimpleMesh::SyncRoot() const {
    return sMutexes.MutexFor(this);
}

void SimpleMesh::VertexBuffer(AVertexBuffer* vertices) {
    // Setting the buffer that is already held does nothing, not even a recount.
    if (vertices == mVertexBuffer) {
        return;
    }
    const Threads::Lock lock(SyncRoot());
    mVertexBuffer = vertices;
    // The supplement was derived from the old vertices and does not fit the new ones.
    mSupplement.reset();
    PrimitiveType(mPrimitiveType);
}

void SimpleMesh::IndexBuffer(AIndexBuffer* indices) {
    if (indices == mIndexBuffer) {
        return;
    }
    const Threads::Lock lock(SyncRoot());
    mIndexBuffer = indices;
    PrimitiveType(mPrimitiveType);
}

ReturnPtr<AVertexBuffer> SimpleMesh::SafeVertexBuffer() const {
    const Threads::Lock lock(SyncRoot());
    return mVertexBuffer;
}

ReturnPtr<AIndexBuffer> SimpleMesh::SafeIndexBuffer() const {
    const Threads::Lock lock(SyncRoot());
    return mIndexBuffer;
}

void SimpleMesh::PrimitiveType(EPrimitiveType type) {
    if (Topology(type) == EPrimitiveType::Reserved || Topology(type) == EPrimitiveType::Symbols) {
        // A refused type leaves the former type and count in place.
        return ObjModel::Error(L"Illegal PrimitiveType used with SimpleMesh");
    }
    // Indices take precedence over vertices: 12 indices into 8 vertices are 12 elements, so a
    // triangle list has 4 triangles. Without buffers the count is zero.
    const int elements = mIndexBuffer    ? mIndexBuffer->ElementCount()
                         : mVertexBuffer ? mVertexBuffer->VertexCount()
                                         : 0;
    // A draw on another thread may read both while a setter recounts them.
    std::atomic_ref(mPrimitiveType).store(type, std::memory_order_relaxed);
    std::atomic_ref(mPrimitiveCount).store(PrimitivesInElements(type, elements), std::memory_order_relaxed);
}

bool SimpleMesh::ConvertPrimitiveType(EPrimitiveType target) {
    if (target == PatchList(3) && PrimitiveType() == EPrimitiveType::TriangleStrip) {
        return ConvertStripToPatches();
    }
    // The base refuses types it cannot reinterpret, even when nothing would change, as from line
    // strip to line strip. The second test makes such a request succeed.
    return IConsolidateableGeom::ConvertPrimitiveType(target) || PrimitiveType() == target;
}

// Writes the strip out as separate triangles: 5 elements form 3 triangles and need 9 indices. On
// failure the mesh keeps its strip, since nothing is assigned until the new buffer is filled. A
// strip without triangles just changes its type.
bool SimpleMesh::ConvertStripToPatches() {
    const int triangles = PrimitiveCount();
    if (triangles > 0) {
        const AutoPtr<AIndexBuffer> strip = SafeIndexBuffer();
        const AutoPtr<AIndexBuffer> patches = Sys::Caches().Buffers().Acquire(
            3 * triangles, EElementFormat::Index32, false, nullptr, EResourceUsage::Default,
            EAccessFlags::Read, EBufferState::System);
        if (!patches || !UnrollStrip(strip, triangles, *patches)) {
            return false;
        }
        IndexBuffer(patches);
    }
    // Until this call the new indices are still counted as a strip, so 9 of them give 7
    // primitives. Setting the type recounts them as 3 patches.
    PrimitiveType(PatchList(3));
    return PrimitiveType() == PatchList(3);
}

int SimpleMesh::VertexCount() const {
    const AutoPtr<AVertexBuffer> vertices = SafeVertexBuffer();
    return vertices ? vertices->VertexCount() : 0;
}

AVertexFormat* SimpleMesh::VertexFormat() const {
    return mVertexBuffer ? mVertexBuffer->VertexFormat() : nullptr;
}

bool SimpleMesh::ComputeMissingVertexData(AVertexFormat* required, int) {
    const Threads::Lock lock(SyncRoot());
    if (!mVertexBuffer) {
        return false;
    }
    return !MeshSupplement::HasRequiredData(mVertexBuffer->VertexFormat(), required) ||
           DeriveMissingFields(required, mIndexBuffer);
}

// Expects a vertex buffer and the mutex held, as `ComputeMissingVertexData` provides.
bool SimpleMesh::DeriveMissingFields(const AVertexFormat* required, AIndexBuffer* indices) {
    // A supplement is good for the vertex data it was made from, so a changed stamp calls for a
    // new one.
    if (!mSupplement || mSupplementStamp != mVertexBuffer->BufferUpdateTimeStamp()) {
        mSupplement = MakeUnique<MeshSupplement>();
        mSupplementStamp = mVertexBuffer->BufferUpdateTimeStamp();
    }

    AVertexBuffer* completed = mVertexBuffer;
    const bool succeeded = mSupplement->ComputeMissingData(&completed, required, indices, mPrimitiveType);
    if (completed != mVertexBuffer) {
        completed->InstancedBuffer(mVertexBuffer->InstancedBuffer());
        // Assigned directly, because the `VertexBuffer` setter would discard the supplement just
        // used. The instanced buffer is carried over first, and the primitives are recounted
        // afterwards.
        mVertexBuffer = completed;
        PrimitiveType(mPrimitiveType);
    }
    return succeeded;
}

const Box3& SimpleMesh::ModelBox() const {
    // An empty box stands for one not computed yet. A box that has an extent is returned as it is,
    // without a look at the vertices.
    if (mModelBox.IsEmpty() && mVertexBuffer) {
        mVertexBuffer->ComputeBoundingBox(mModelBox);
    }
    return mModelBox;
}

void SimpleMesh::GetTextureDomain(vec3<float>& minimum, vec3<float>& maximum) const {
    const AutoPtr<AVertexBuffer> vertices = SafeVertexBuffer();
    if (!vertices || vertices->VertexCount() == 0) {
        return IConsolidateableGeom::GetTextureDomain(minimum, maximum);
    }
    AVertexBuffer* stream = vertices->GetSubBuffer(EVertexFieldUsage::TexCoord);
    const AVertexFormat* format = stream ? stream->VertexFormat() : nullptr;
    const int fieldIndex = format ? format->IndexOf(EVertexFieldUsage::TexCoord) : -1;
    if (fieldIndex < 0) {
        return;
    }

    const VertexField& field = format->Field(fieldIndex);
    // The result has three axes, so a fourth component is ignored.
    const int components = std::min(FloatComponents(field.FieldType()), 3);
    const MappedStream mapped(stream);
    if (!mapped) {
        // Coordinates that cannot be mapped for reading get this wide range instead of the usual 0
        // to 1.
        constexpr float kUnknownExtent = 512;
        minimum = vec3<float>(0);
        maximum = vec3<float>(kUnknownExtent);
        return;
    }
    // Axes that the field lacks keep the default. Two-component coordinates running from -1 to 3
    // give -1 to 3 in the first two axes and 0 to 1 in the third.
    IConsolidateableGeom::GetTextureDomain(minimum, maximum);
    for (int axis = 0; axis < components; ++axis) {
        const FieldView<const float> values = mapped.FieldAt<const float>(field.Offset() + axis);
        if (values.Count() > 0) {
            const auto [least, most] = std::ranges::minmax(values);
            minimum[axis] = least;
            maximum[axis] = most;
        }
    }
}

std::uint64_t SimpleMesh::SizeInMemory(EMemoryScope scope) const {
    const Threads::Lock lock(SyncRoot());
    // Covers the two buffers alone; a missing one adds nothing, and the supplement is not counted.
    return (mVertexBuffer ? mVertexBuffer->SizeInMemory(scope) : 0) +
           (mIndexBuffer ? mIndexBuffer->SizeInMemory(scope) : 0);
}

// The sub-resource number is ignored, as both buffers are stamped together.
void SimpleMesh::StampSubResource(int, int frameStamp) {
    const Threads::Lock lock(SyncRoot());
    if (mVertexBuffer) {
        mVertexBuffer->FrameStamp(frameStamp);
    }
    if (mIndexBuffer) {
        mIndexBuffer->FrameStamp(frameStamp);
    }
}

bool SimpleMesh::IntersectTest(const Ray<float>&, Objects::_Range&) {
    ObjModel::Warning(L"not implemented");
    return false;
}

} // namespace Vyr::Devices
