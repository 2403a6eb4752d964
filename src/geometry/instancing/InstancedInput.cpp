/*
 * Binds a vertex input made of a mesh's own streams plus one instance stream, and prepares the
 * parts of it. The merged format comes from the cache of the instance stream's device, or is a
 * clone where there is no cache. ScopedInstancedInput saves the bound format, indices and streams,
 * binds the new ones and puts the saved ones back when it ends, so a draw has to be issued inside
 * its scope and only when it tests true.
 */
#include "geometry/instancing/InstancedInput.h"

#include "vyr/draw/DrawContext.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/caches/CachesOf.h"
#include "vyr/system/caches/FormatCache.h"

#include <algorithm>

namespace Vyr::Devices {

AVertexFormat* ShareMergedFormat(const AVertexFormat& merged, const AVertexBuffer* instanceStream) {
    ACacheManager* caches = instanceStream ? CachesOf(instanceStream->VirtualDevice()) : nullptr;
    return caches ? caches->VertexFormats().Acquire(&merged) : merged.Clone();
}

AutoPtr<AVertexBuffer> InstanceStreamFor(AVirtualDevice& device, BaseInstanceBuffer* instances) {
    const AutoPtr<AVertexBuffer> stream = StreamOf(instances);
    const ADeviceCaps& caps = *device.Caps();
    if (!stream || !caps.SupportsInstanceData() || !caps.SupportsInstanceDataOnDevice()) {
        return stream;
    }
    const AutoPtr<AVertexBuffer> resident = stream->ToDeviceBuffer(&device);
    if (!resident || !resident->TransferToHWMemory()) {
        return nullptr;
    }
    // The moved stream replaces the one in the instance buffer, so that the next draw starts from
    // it instead of moving the data again.
    if (resident != stream) {
        instances->Buffer(resident);
    }
    return resident;
}

ScopedInstancedInput::ScopedInstancedInput(ADrawContext& context, AVertexFormat* format,
                                           AVertexBuffer& vertices, AIndexBuffer* indices,
                                           AVertexBuffer& instances)
    : mDevice(context.VirtualDevice()),
      mSavedFormat(mDevice.BoundVertexFormat()),
      mSavedIndices(mDevice.BoundIndexBuffer()),
      mSavedStreamCount(std::min(mDevice.BoundVertexBufferCount(), kMaxStreams)) {
    for (int stream = 0; stream < mSavedStreamCount; ++stream) {
        mSavedStreams[stream] = mDevice.BoundVertexBuffer(stream);
    }
    // The first step that fails stops the rest. The destructor restores the saved state whatever
    // mIsBound says, so a binding that got only halfway is undone too.
    mIsBound = format && vertices.TransferToHWMemory() && mDevice.SetVertexFormat(format) &&
               BindStreams(vertices, instances) &&
               (indices ? indices->Activate(context) : mDevice.SetIndexBuffer(nullptr));
}

ScopedInstancedInput::~ScopedInstancedInput() {
    std::array<AVertexBuffer*, kMaxStreams> streams;
    std::ranges::copy(mSavedStreams, streams.begin());
    mDevice.SetVertexFormat(mSavedFormat);
    mDevice.SetIndexBuffer(mSavedIndices);
    mDevice.SetVertexBuffers(mSavedStreamCount, streams.data());
}

bool ScopedInstancedInput::BindStreams(AVertexBuffer& vertices, AVertexBuffer& instances) {
    const int last = vertices.StreamCount();
    // The instances need a slot of their own after the vertex streams: two vertex streams take
    // slots 0 and 1, the instances take slot 2, and three streams are set.
    if (last >= kMaxStreams) {
        return false;
    }
    std::array<AVertexBuffer*, kMaxStreams> streams;
    std::array<unsigned, kMaxStreams> offsets;
    for (int stream = 0; stream < last; ++stream) {
        streams[stream] = vertices[stream];
        offsets[stream] = streams[stream] ? vertices.StartOffset(stream) : 0;
    }
    streams[last] = &instances;
    offsets[last] = instances.StartOffset(0);
    return mDevice.SetVertexBuffers(last + 1, streams.data(), offsets.data());
}

} // namespace Vyr::Devices
