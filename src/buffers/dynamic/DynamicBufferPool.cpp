// A buffer pool asks each mesh that it takes for its primitive type, and so reaches up to the draw, which
// declares what a render item draws.

#include "vyr/buffers/dynamic/DynamicBufferPool.h"

#include "foundation/NewOrNull.h"
#include "system/DeviceOfContext.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/draw/RenderGeom.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/math/DevMatrix.h"
#include "vyr/system/DeviceNames.h"
#include "vyr/system/VirtualDevice.h"

#include <algorithm>
#include <climits>

namespace Vyr::Devices {
namespace {

using enum EFinishCommandOptions;

/// After a buffer has been drawn: a device with command lists fences it; any other is told `otherwise`.
void FinishDraw(ADrawContext& context, DynamicBuffer2& buffer, EFinishCommandOptions otherwise = Default) {
    AVirtualDevice& device = DeviceOf(context);
    // The commands are finished before the counter is read, so the fence gets the counter's value
    // as it stands after the close.
    device.FinishCommands(device.IsNextGen() ? Close : otherwise, context);
    if (device.IsNextGen()) {
        buffer.Fence(device.CommandListCounter());
    }
}

int Saturated(unsigned count) {
    // Clamps before the conversion, as a count above INT_MAX would otherwise turn negative:
    // 3000000000 becomes 2147483647.
    return static_cast<int>(std::min<unsigned>(count, INT_MAX));
}

} // namespace

void DynamicBufferPool::Initialize(AVirtualDevice* device, unsigned vertexFloats, unsigned indexCount,
                                   unsigned count, bool ring, bool shortIndices, bool staging, bool dynamic) {
    constexpr unsigned kDefaultCount = 4;
    // The first call decides the layout; later ones change nothing until Clear has emptied the
    // pool. A count of zero gives four buffers, and larger counts are capped at kMaxBuffers.
    if (IsInitialized()) {
        return;
    }
    mIsRing = ring;
    mBuffers.resize(count == 0 ? kDefaultCount : std::min(count, kMaxBuffers));
    for (auto& buffer : mBuffers) {
        buffer = MakeUnique<DynamicBuffer2>(device, Saturated(vertexFloats), Saturated(indexCount),
                                            shortIndices, staging, dynamic);
    }
}

// Meshes with up to `MinimumHardwareFloats` are never given device buffers, so those must fit.
void DynamicBufferPool::InitializeByDefault(AVirtualDevice& device) {
    constexpr unsigned kVertexFloats = 0x100000, kLeastIndices = 1024;
    constexpr unsigned kLeastDx12VertexFloats = 0x300000, kDx12Indices = 0x20000;
    // A negative minimum counts as zero, since it would become huge as an unsigned number. A
    // minimum of 50000 floats gives 100000 floats and as many indices; a minimum of 400 gives 800
    // floats but 1024 indices. On Dx12, eight times 50000 is below the floor, so 0x300000 floats
    // are used.
    const unsigned smallMeshFloats = std::max(AVertexBuffer::MinimumHardwareFloats(), 0);
    unsigned vertexFloats = smallMeshFloats > 0 ? 2 * smallMeshFloats : kVertexFloats;
    unsigned indexCount = std::max(vertexFloats, kLeastIndices);
    if (device.ClassName() == DeviceNames::Dx12()) {
        vertexFloats = std::max(8 * smallMeshFloats, kLeastDx12VertexFloats);
        indexCount = kDx12Indices;
    }
    Initialize(&device, vertexFloats, indexCount, /*count=*/2, /*ring=*/true, /*shortIndices=*/false,
               /*staging=*/false, /*dynamic=*/true);
}

void DynamicBufferPool::Clear() {
    mBuffers.clear();
    mCurrent = 0;
    mIsRing = false;
}

/// Goes round the ring once. On success the current buffer has the key and room for the geometry.
bool DynamicBufferPool::MoveToBufferFor(const ImmediateDrawKey& key, IRenderGeom* geometry) {
    for (int tried = 0; tried < BufferCount(); ++tried, MoveOn()) {
        DynamicBuffer2& buffer = Current();
        // What a buffer has gathered is in world space, and cannot be drawn under the geometry's matrix.
        if (!buffer.IsEmpty()) {
            continue;
        }
        // The key is set before the fit is tested and taken back on refusal, so a buffer that is
        // passed over keeps no key. The return skips the loop's MoveOn, which leaves the chosen
        // buffer current.
        buffer.Key(key);
        if (buffer.CanFit(geometry, /*strict=*/false)) {
            return true;
        }
        buffer.Key({});
    }
    return false;
}

bool DynamicBufferPool::ImmediateDraw(ADrawContext& context, const EffectInstance* instance,
                                      IRenderGeom* geometry, SharedMatrix* world) {
    constexpr int kAttempts = 2;
    if (!instance || !geometry) {
        return false;
    }
    // Held for the whole draw, so that the first use initializes the pool once and no other
    // immediate draw moves the current buffer in between. FlushAll runs under this lock and takes
    // none itself.
    const Threads::Lock lock(mLock);
    AVirtualDevice& device = DeviceOf(context);
    if (!IsInitialized()) {
        InitializeByDefault(device);
    }
    const ImmediateDrawKey key(instance, geometry->PrimitiveType());
    // The first attempt can fail merely because the buffers still hold gathered geometry. FlushAll
    // draws that, and the second attempt goes round again; a mesh that fits nowhere fails both
    // times and ends in the warning.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (!MoveToBufferFor(key, geometry)) {
            FlushAll(context);
            continue;
        }
        DynamicBuffer2& buffer = Current();
        const bool appended = buffer.Append(geometry);
        buffer.Flush(context, world);
        buffer.Key({});
        if (appended) {
            // At the end of the ring the commands are executed before its first buffer comes up
            // again; a device with command lists closes its list instead. MoveOn comes last
            // because IsAtLastBuffer looks at the current buffer.
            FinishDraw(context, buffer, IsAtLastBuffer() ? Execute : Default);
            MoveOn();
            return true;
        }
        // The append failed, so the pending commands are executed and the next attempt starts from
        // the same buffer.
        device.FinishCommands(Execute, context);
    }
    ObjModel::Warning(L"ImmediateDraw failed: Insufficient Dynamic Buffers in Pool");
    return false;
}

// Adds the geometry to the current buffer if it can share one draw with what is there. An empty
// buffer takes on the new key; a filled one must already have it. The matrix is applied while
// appending, which is why gathered buffers are later flushed without one.
bool DynamicBufferPool::Gather(const ImmediateDrawKey& key, IRenderGeom* geometry, const ADevMatrix* world) {
    DynamicBuffer2& buffer = Current();
    if (buffer.IsEmpty()) {
        buffer.Key(key);
    }
    return buffer.Key() == key && buffer.CanFit(geometry, /*strict=*/true) && buffer.Append(geometry, world);
}

void DynamicBufferPool::Draw(ADrawContext& context, const ImmediateDrawKey& key, IRenderGeom* geometry,
                             SharedMatrix* world) {
    DynamicBuffer2& buffer = Current();
    // A ring postpones drawing: it gathers until the key changes or the room runs out, then
    // flushes, moves on and gathers into the next buffer. Other pools append untransformed
    // geometry and draw it at once under its own matrix.
    if (mIsRing) {
        if (Gather(key, geometry, world)) {
            return;
        }
        buffer.Flush(context);
        FinishDraw(context, buffer);
    } else {
        buffer.Key(key);
        if (!buffer.CanFit(geometry, /*strict=*/false)) {
            return;
        }
        if (buffer.Append(geometry)) {
            buffer.Flush(context, world);
            FinishDraw(context, buffer);
        }
    }
    buffer.Key({});
    MoveOn();
    // In a ring the geometry has not been stored yet at this point, as the flush above drew just
    // the earlier ones. This is its second and last chance.
    if (mIsRing && !Gather(key, geometry, world)) {
        ObjModel::Warning(L"ImmediateDraw failed: Mesh is too large to fit in Dynamic Buffer\n");
    }
}

void DynamicBufferPool::Advance(ADrawContext& context) {
    AVirtualDevice& device = DeviceOf(context);
    DynamicBuffer2& buffer = Current();
    buffer.Flush(context);
    buffer.Key({});
    // The last buffer takes precedence here: it executes even on a device with command lists,
    // where FinishDraw would close.
    device.FinishCommands(IsAtLastBuffer() ? Execute : device.IsNextGen() ? Close : Default, context);
    if (device.IsNextGen()) {
        buffer.Fence(device.CommandListCounter());
    }
    if (mIsRing) {
        MoveOn();
    }
}

void DynamicBufferPool::FlushAll(ADrawContext& context) {
    // Outside a ring, Draw and ImmediateDraw flush what they append at once, so there is nothing
    // gathered to draw.
    if (!mIsRing) {
        return;
    }
    for (const auto& buffer : mBuffers) {
        if (!buffer->IsEmpty()) {
            buffer->Flush(context);
            FinishDraw(context, *buffer);
        }
    }
    // Gathering starts over at the first buffer, whichever one was current before.
    mCurrent = 0;
}

bool DynamicBufferPool::Notify(DeviceNotification notification) {
    bool succeeded = true;
    for (const auto& buffer : mBuffers) {
        // Does not stop at a failure, so the later buffers are notified too.
        succeeded &= buffer->Notify(notification);
    }
    return succeeded;
}

bool DynamicBufferPool::OnDeviceLost() {
    return Notify(&IDeviceResource::OnDeviceLost);
}

bool DynamicBufferPool::OnDeviceDispose() {
    return Notify(&IDeviceResource::OnDeviceDispose);
}

bool DynamicBufferPool::OnDeviceRestored() {
    return Notify(&IDeviceResource::OnDeviceRestored);
}

} // namespace Vyr::Devices
