/*
 * Draws a mesh whose own indirect streams are the vertex input, while the vertex streams it was
 * built with are bound as shader resources for the vertex stage to read. Without indirect streams
 * it behaves as a SimpleMesh. Once they are set, they decide the vertex count and format and, if
 * there is no index buffer, the primitive count. The indirect streams are set and picked up for
 * drawing under the mesh's lock, and drawing itself goes on without it.
 */
#include "vyr/geometry/GeomInstance.h"

#include "vyr/draw/DrawContext.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/geometry/MultiMesh.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"

namespace Vyr::Devices {

namespace {

/// Lets the vertex stage read stream i of a buffer as its shader resource i.
class ScopedStreamResources {
public:
    // Binds one slot per stream, from 0 up, and the destructor empties the same slots. The object
    // has to live until the draw call has been made.
    ScopedStreamResources(AVirtualDevice& device, AVertexBuffer& streams)
        : mDevice(device), mCount(streams.StreamCount()) {
        for (int stream = 0; stream < mCount; ++stream) {
            device.SetShaderResource(EShaderType::Vertex, stream, streams.AsTexture(stream));
        }
    }

    // A copy would empty the slots a second time, perhaps while another draw is using them.
    ScopedStreamResources(const ScopedStreamResources&) = delete;
    ScopedStreamResources& operator=(const ScopedStreamResources&) = delete;

    ~ScopedStreamResources() {
        for (int stream = 0; stream < mCount; ++stream) {
            mDevice.SetShaderResource(EShaderType::Vertex, stream, nullptr);
        }
    }

private:
    AVirtualDevice& mDevice;
    int mCount;
};

} // namespace

GeomInstance::GeomInstance(MultiMesh* parent) : mParent(parent) {}

// The indirect streams go in through their setter, after the base has stored type and indices,
// because the setter works out the primitive count from both.
GeomInstance::GeomInstance(MultiMesh* parent, UString* name, EPrimitiveType type, AVertexFormat* required,
                           VertexBufferSet* indirectStreams, VertexBufferSet* vertexStreams,
                           AIndexBuffer* indices, const Box3* box)
    : SimpleMesh(type, vertexStreams, indices, box), mParent(parent), mRequiredFields(required) {
    mName = name;
    IndirectStreams(indirectStreams);
}

GeomInstance::GeomInstance(const GeomInstance& other)
    : SimpleMesh(other),
      NetObjectCountImpl<GeomInstance>(other),
      mParent(other.mParent),
      mRequiredFields(other.mRequiredFields) {
    IndirectStreams(other.mIndirectStreams);
}

GeomInstance& GeomInstance::operator=(const GeomInstance& other) = default;

GeomInstance::~GeomInstance() = default;

void GeomInstance::ParentMesh(MultiMesh* parent) {
    mParent = parent;
}

void GeomInstance::RequiredFields(AVertexFormat* format) {
    mRequiredFields = format;
}

void GeomInstance::IndirectStreams(VertexBufferSet* streams) {
    const Threads::Lock lock(SyncRoot());
    mIndirectStreams = streams;
    // Setting the type to its present value looks idle, but it brings the primitive count into
    // line with the new streams.
    PrimitiveType(mPrimitiveType);
}

// Compares format and index buffer by identity: an equal format held in another object does not
// match.
bool GeomInstance::Match(const AVertexFormat* required, EPrimitiveType type,
                         const AIndexBuffer* indices) const {
    return RequiredFields() == required && PrimitiveType() == type && IndexBuffer() == indices;
}

// The base runs first, and its count is then replaced. Without indices the indirect streams supply
// the elements, so 36 of their vertices make 12 primitives of a triangle list. With indices the
// base's count stands.
void GeomInstance::PrimitiveType(EPrimitiveType type) {
    SimpleMesh::PrimitiveType(type);
    if (mIndirectStreams && !mIndexBuffer) {
        mPrimitiveCount = PrimitivesInElements(mPrimitiveType, mIndirectStreams->VertexCount());
    }
}

int GeomInstance::VertexCount() const {
    const Threads::Lock lock(SyncRoot());
    return mIndirectStreams ? mIndirectStreams->VertexCount() : SimpleMesh::VertexCount();
}

AVertexFormat* GeomInstance::VertexFormat() const {
    return mIndirectStreams ? mIndirectStreams->VertexFormat() : SimpleMesh::VertexFormat();
}

std::uint64_t GeomInstance::SizeInMemory(EMemoryScope scope) const {
    const Threads::Lock lock(SyncRoot());
    return SimpleMesh::SizeInMemory(scope) + (mIndirectStreams ? mIndirectStreams->SizeInMemory(scope) : 0);
}

// The parent is stamped along with the instance, so that using any one instance marks the whole
// MultiMesh as used in that frame.
void GeomInstance::StampSubResource(int subResource, int frameStamp) {
    SimpleMesh::StampSubResource(subResource, frameStamp);
    if (mParent) {
        mParent->FrameStamp(frameStamp);
    }
}

void GeomInstance::Draw(ADrawContext& context, int lod) {
    Draw(context, lod, 0, PrimitiveCount());
}

void GeomInstance::Draw(ADrawContext& context, int lod, int start, int count) {
    Threads::Lock lock(SyncRoot());
    // Taking a reference under the lock keeps the streams alive if another thread replaces them
    // during the draw. The lock is released first, so it is not held while the device works.
    const AutoPtr<VertexBufferSet> indirectStreams = mIndirectStreams;
    lock.Release();

    if (indirectStreams) {
        DrawThrough(*indirectStreams, context, start, count);
    } else {
        SimpleMesh::Draw(context, lod, start, count);
    }
}

void GeomInstance::DrawThrough(VertexBufferSet& indirectStreams, ADrawContext& context, int start,
                               int count) {
    AVirtualDevice& device = context.VirtualDevice();
    Buffers buffers = CurrentBuffers(context);
    if (!buffers.vertices) {
        return;
    }
    // Also stamps the shared streams, which nothing activates. A buffer that stays behind fails below.
    ForceResident(context, buffers);
    // Lasts until the function returns, on every path below.
    const ScopedInUse inUse(buffers);

    if (!buffers.indices) {
        // Clears whatever index buffer an earlier draw left on the device.
        device.SetIndexBuffer(nullptr);
    } else if (!buffers.indices->Activate(context)) {
        Sys::Drawing().ImmediateDraw(context, buffers.vertices, buffers.indices, mPrimitiveType,
                                     context.ActiveEffectInstance());
        return;
    }
    // The order counts: the shared streams must be in hardware memory before they are bound as
    // resources, and the indirect streams must be on this device before they can be activated. The
    // first step that fails skips the draw.
    if (buffers.vertices->TransferToHWMemory() && indirectStreams.ToDeviceBuffer(&device) &&
        indirectStreams.Activate(context)) {
        const ScopedStreamResources shared(device, *buffers.vertices);
        DrawGeometry(context, start, count);
    }
}

} // namespace Vyr::Devices
