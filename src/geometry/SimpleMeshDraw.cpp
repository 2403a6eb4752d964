// How a simple mesh reaches the device: from buffers that are resident there, or else by immediate drawing.

#include "vyr/buffers/DeviceBuffer.h"
#include "vyr/buffers/IndexBuffer.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/ImmediateDrawHandler.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/objects/MemoryMonitor.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/states/StateSettings.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"

#include <atomic>
#include <typeinfo>

namespace Vyr::Devices {

namespace {

/// Whether `object` is of class `Exact` itself, so that its virtual functions are that class's own. The
/// classes asked about have their type records here alone, so the records' addresses are compared, without
/// the names that types defined apart in several libraries would need; a miss would only send the draw the
/// general way.
template <class Exact, class Object>
bool IsExactly(const Object& object) {
    return &typeid(object) == &typeid(Exact);
}

/// `MarkInUse` for a buffer whose state is the resource's own.
bool MarkOwnInUse(IDeviceResource& buffer) {
    const EResourceState state = buffer.IDeviceResource::State();
    if (HasAny(state, EResourceState::InUse)) [[unlikely]] {
        return true;
    }
    buffer.IDeviceResource::State(state | EResourceState::InUse);
    return false;
}

void UnmarkOwnInUse(IDeviceResource& buffer, bool wasInUse) {
    if (!wasInUse) [[likely]] {
        buffer.IDeviceResource::State(buffer.IDeviceResource::State() & ~EResourceState::InUse);
    }
}

/// Whether the device holds the buffer's data, by the state of the buffer's own.
bool OnDevice(const IBuffer& buffer) {
    return HasAny(buffer.IBuffer::BufferState(), EBufferState::Device);
}

/// The device half of a buffer of class `Plain` itself that holds the data, or else null.
template <class Plain>
ADeviceBuffer* HeldOnDevice(const Plain& buffer) {
    return OnDevice(buffer) ? buffer.Plain::DeviceBuffer() : nullptr;
}

/// Answers whether the buffer, which may be null, was in use already.
bool MarkInUse(IDeviceResource* buffer) {
    const EResourceState state = buffer ? buffer->State() : EResourceState::InUse;
    if (HasAny(state, EResourceState::InUse)) {
        return true;
    }
    buffer->State(state | EResourceState::InUse);
    return false;
}

void UnmarkInUse(IDeviceResource* buffer, bool wasInUse) {
    if (buffer && !wasInUse) {
        buffer->State(buffer->State() & ~EResourceState::InUse);
    }
}

/// Whether binding the buffers, which the record holds as the only stream and as the indices if there are
/// any, would leave the record as it is: the format is theirs, the stream has no offset of its own, and there
/// are no indices where the mesh has none. The device's setters are then left uncalled, unless the device
/// records each call that a host makes.
[[gnu::always_inline]] inline bool HoldsAsBound(const AVirtualDevice& device,
                                                const _SDeviceStateSettings& bound,
                                                const AVertexBuffer& vertices, const AIndexBuffer* indices) {
    return !bound.VertexStreamOffsets[0] && bound.VertexFormat.Get() == vertices.VertexFormat() &&
           (indices || !bound.IndexBuffer) && !device.MayRecordCalls();
}

/// A buffer that cannot be moved stays as it is.
template <class Buffer>
bool MoveToDevice(AutoPtr<Buffer, Atomic>& buffer, AVirtualDevice& device) {
    const AutoPtr<Buffer> resident = buffer ? buffer->ToDeviceBuffer(&device) : nullptr;
    if (resident) {
        buffer = resident;
    }
    return resident != nullptr;
}

} // namespace

[[gnu::always_inline]] inline void SimpleMesh::DrawOn(AVirtualDevice& device, int start, int count) {
    // Read once each, as a setter on another thread may be recounting them.
    const EPrimitiveType type = std::atomic_ref(mPrimitiveType).load(std::memory_order_relaxed);
    if (count < 1) {
        count = std::atomic_ref(mPrimitiveCount).load(std::memory_order_relaxed) - start;
    }
    if (count > 0) {
        device.Draw(type, FirstElementOf(type, start), count);
    }
}

// The device's record keeps a reference to each buffer bound there, and only a draw on the device's own
// thread changes it. A mesh whose buffers it holds already can therefore be drawn without references of its
// own, as long as nothing on the way binds others: plain buffers bind themselves alone, and a plain mesh
// issues the draw alone. With those classes known, their own functions are called without a look-up, and
// buffers whose data the device holds need no more than their frame stamped and their device halves
// activated. Buffers that lack their data there once marked in use are left to `DrawBoundAnew`.
[[gnu::always_inline]] inline bool SimpleMesh::DrawBound(ADrawContext& context, int start, int count) {
    if (!IsExactly<SimpleMesh>(*this)) [[unlikely]] {
        return false;
    }
    AVertexBuffer* vertices = nullptr;
    AIndexBuffer* indices = nullptr;
    {
        Threads::Lock<> lock;
        if (!context.ThreadSafe()) [[unlikely]] {
            lock.Acquire(SyncRoot());
        }
        vertices = mVertexBuffer.Get();
        indices = mIndexBuffer.Get();
    }
    // Compared before either is touched: a buffer that the record holds is alive.
    AVirtualDevice& device = context.VirtualDevice();
    const _SDeviceStateSettings& bound = device.DeviceStateSettings();
    if (!vertices || bound.VertexStreamCount != 1 || bound.VertexStreams[0].Get() != vertices ||
        (indices && bound.IndexBuffer.Get() != indices) || !IsExactly<Devices::VertexBuffer>(*vertices) ||
        (indices && !IsExactly<AIndexBuffer>(*indices))) [[unlikely]] {
        return false;
    }
    if (!OnDevice(*vertices) || (indices && !OnDevice(*indices))) [[unlikely]] {
        return false;
    }

    auto& plainVertices = static_cast<Devices::VertexBuffer&>(*vertices);
    const bool verticesWereInUse = MarkOwnInUse(plainVertices);
    const bool indicesWereInUse = indices && MarkOwnInUse(*indices);
    // Read once they are marked, as paging may have taken the data away before.
    ADeviceBuffer* const vertexData = HeldOnDevice(plainVertices);
    ADeviceBuffer* const indexData = indices ? HeldOnDevice(*indices) : nullptr;
    if (!vertexData || (indices && !indexData)) [[unlikely]] {
        return DrawBoundAnew(context, plainVertices, verticesWereInUse, indices, indicesWereInUse, start,
                             count);
    }
    const bool bind = !HoldsAsBound(device, bound, plainVertices, indices);
    // As the buffers' own `ActivateOwn` for data on the device.
    const int frame = Sys::FrameStamp();
    plainVertices.IDeviceResource::FrameStamp(frame);
    vertexData->Activate(context);
    if (bind) [[unlikely]] {
        plainVertices.BindTo(context);
    }
    if (indices) {
        indices->IDeviceResource::FrameStamp(frame);
        indexData->Activate(context);
        if (bind) [[unlikely]] {
            device.SetIndexBuffer(indices);
        }
    } else if (bind) [[unlikely]] {
        device.SetIndexBuffer(nullptr);
    }
    DrawOn(device, start, count);
    UnmarkOwnInUse(plainVertices, verticesWereInUse);
    if (indices) {
        UnmarkOwnInUse(*indices, indicesWereInUse);
    }
    return true;
}

bool SimpleMesh::DrawBoundAnew(ADrawContext& context, Devices::VertexBuffer& vertices, bool verticesWereInUse,
                               AIndexBuffer* indices, bool indicesWereInUse, int start, int count) {
    const auto unmark = [&] {
        UnmarkOwnInUse(vertices, verticesWereInUse);
        if (indices) {
            UnmarkOwnInUse(*indices, indicesWereInUse);
        }
    };
    AVirtualDevice& device = context.VirtualDevice();
    const bool bind = !HoldsAsBound(device, device.DeviceStateSettings(), vertices, indices);
    const bool verticesBound = vertices.ActivateOwn(context, bind);
    const bool indicesBound = verticesBound && (!indices || indices->ActivateOwn(context, bind));
    if (indicesBound) {
        if (!indices && bind) {
            device.SetIndexBuffer(nullptr);
        }
        DrawOn(device, start, count);
        unmark();
        return true;
    }
    // As `BindAndDraw` fails; the record has not changed yet, so the buffers still live to be held.
    const Buffers buffers{&vertices, indices};
    unmark();
    if (verticesBound) {
        device.SetIndexBuffer(nullptr);
    }
    DrawImmediately(context, buffers);
    return true;
}

void SimpleMesh::Draw(ADrawContext& context, int lod) {
    // A plain mesh has no other `Draw` of the range to call.
    if (!DrawBound(context, 0, 0)) {
        Draw(context, lod, 0, 0);
    }
}

void SimpleMesh::Draw(ADrawContext& context, int, int start, int count) {
    if (DrawBound(context, start, count)) {
        return;
    }
    Buffers buffers = CurrentBuffers(context);
    if (!buffers.vertices) {
        return;
    }
    const bool resident = buffers.AreResident();
    const bool prefersImmediate =
        !resident && HasAny(buffers.vertices->State(), EResourceState::TooSmallForDevice);
    if (prefersImmediate && DrawImmediately(context, buffers)) {
        return;
    }
    if ((resident || MakeResident(context, buffers)) && BindAndDraw(context, buffers, start, count)) {
        return;
    }
    if (!prefersImmediate) {
        DrawImmediately(context, buffers);
    }
}

void SimpleMesh::DrawGeometry(ADrawContext& context, int start, int count) {
    DrawOn(context.VirtualDevice(), start, count);
}

SimpleMesh::Buffers SimpleMesh::CurrentBuffers(const ADrawContext& context) const {
    Threads::Lock<> lock;
    if (!context.ThreadSafe()) {
        lock.Acquire(SyncRoot());
    }
    return {mVertexBuffer, mIndexBuffer};
}

bool SimpleMesh::MakeResident(const ADrawContext& context, Buffers& buffers) {
    return ObjModel::mMemoryMonitor->DeviceMemoryPressure() < ObjModel::mThresholdForHighGPUMemoryPressure &&
           ForceResident(context, buffers);
}

bool SimpleMesh::ForceResident(const ADrawContext& context, Buffers& buffers) {
    const Threads::Lock lock(SyncRoot());
    AVirtualDevice& device = context.VirtualDevice();
    if (!MoveToDevice(mVertexBuffer, device) ||
        (mIndexBuffer && !mIndexBuffer->IsHwBuffer() && !MoveToDevice(mIndexBuffer, device))) {
        return false;
    }
    buffers = {mVertexBuffer, mIndexBuffer};
    return true;
}

bool SimpleMesh::BindAndDraw(ADrawContext& context, const Buffers& buffers, int start, int count) {
    const ScopedInUse inUse(buffers);
    if (!buffers.vertices->Activate(context)) {
        return false;
    }
    const bool indexed = buffers.indices && buffers.indices->Activate(context);
    if (!indexed) {
        context.VirtualDevice().SetIndexBuffer(nullptr);
        if (buffers.indices) {
            return false;
        }
    }
    DrawGeometry(context, start, count);
    return true;
}

bool SimpleMesh::DrawImmediately(ADrawContext& context, const Buffers& buffers) {
    IImmediateDrawHandler* handler = Sys::ImmediateDrawHandler();
    const ScopedInUse inUse(buffers);
    return handler && handler->Draw(context, this, context.WorldMatrix());
}

bool SimpleMesh::Buffers::AreResident() const {
    return vertices->IsHwBuffer() && (!indices || indices->IsHwBuffer());
}

SimpleMesh::ScopedInUse::ScopedInUse(const Buffers& buffers) : mBuffers(buffers) {
    SetDontFlushStates(buffers.vertices, mVerticesWereInUse, buffers.indices, mIndicesWereInUse);
}

SimpleMesh::ScopedInUse::~ScopedInUse() {
    RestoreDontFlushStates(mBuffers.vertices, mVerticesWereInUse, mBuffers.indices, mIndicesWereInUse);
}

void SimpleMesh::SetDontFlushStates(AVertexBuffer* vertices, bool& verticesWereInUse, AIndexBuffer* indices,
                                    bool& indicesWereInUse) {
    verticesWereInUse = MarkInUse(vertices);
    indicesWereInUse = MarkInUse(indices);
}

void SimpleMesh::RestoreDontFlushStates(AVertexBuffer* vertices, bool verticesWereInUse,
                                        AIndexBuffer* indices, bool indicesWereInUse) {
    UnmarkInUse(vertices, verticesWereInUse);
    UnmarkInUse(indices, indicesWereInUse);
}

} // namespace Vyr::Devices
