// The buffer cache makes and lists the vertex and index buffers of the buffers above.

#include "vyr/system/caches/BufferCache.h"

#include "buffers/CreationCheck.h"
#include "vyr/buffers/IndexBuffer.h"
#include "vyr/buffers/VertexBufferSet.h"
#include "vyr/system/caches/CachesOf.h"
#include "vyr/system/caches/FormatCache.h"

#include <memory>
#include <vector>

namespace Vyr::Devices {
namespace {

/// The new buffer; or null, and no buffer, when its data could not be stored.
template <class Buffer>
Buffer* IfStored(Buffer* buffer, EBufferState state) {
    // Takes ownership at once, so a buffer that found no room is deleted on return. This runs
    // before `Register`, which keeps a failed buffer out of the cache.
    std::unique_ptr<Buffer> owned(buffer);
    return owned && !FoundNoRoom(*owned, state) ? owned.release() : nullptr;
}

} // namespace

BufferCache& AVirtualDevice::GetBufferCache() const {
    // The override wins over the device's own cache manager, so the cache that makes a buffer can
    // differ from the one found by `Of`.
    return mBufferCacheOverride ? *mBufferCacheOverride : Caches().Buffers();
}

BufferCache::BufferCache(AVirtualDevice* device)
    : ResourceHashCache(device), mDualBufferMode(Sys::EnableDualBufferMode()) {
    Name(VYR_NAME(L"BufferCache"));
}

// Null when the device has no cache manager, so the result needs a test.
BufferCache* BufferCache::Of(AVirtualDevice* device) {
    ACacheManager* caches = CachesOf(device);
    return caches ? &caches->Buffers() : nullptr;
}

/// Enters a new buffer in the cache that it will look for itself in, which need not be this one.
template <class Buffer>
Buffer* BufferCache::Register(Buffer* buffer) {
    // A null buffer passes straight through. If no cache is found, the buffer is still returned,
    // just not listed.
    if (BufferCache* cache = buffer ? Of(VirtualDevice()) : nullptr) {
        cache->InternalAdd(buffer);
    }
    return buffer;
}

// Makes a single buffer. A null format is accepted, but one with several streams is refused; those
// go through `AcquireStreams`, which calls this for one stream at a time.
AVertexBuffer* BufferCache::Acquire(AVertexFormat* format, int vertexCount, int minCapacity, const void* data,
                                    EResourceUsage usage, EAccessFlags access, EBufferState state,
                                    bool dualBuffer) {
    if (format && format->StreamCount() != 1) {
        return nullptr;
    }
    return Register(IfStored(new VertexBuffer(format, vertexCount, minCapacity, data, usage, access, state,
                                              VirtualDevice(), dualBuffer && mDualBufferMode),
                             state));
}

AVertexBuffer* BufferCache::Acquire(AVertexFormat* format, int vertexCount, int minCapacity,
                                    const PageHandle& page, EResourceUsage usage, EAccessFlags access,
                                    EBufferState state, bool dualBuffer) {
    // Stricter than the overload above: a format is required here. The page is supplied by the
    // caller, and the result does not go through `IfStored`.
    if (!format || format->StreamCount() != 1) {
        return nullptr;
    }
    return Register(new VertexBuffer(format, vertexCount, minCapacity, page, usage, access, state,
                                     VirtualDevice(), dualBuffer && mDualBufferMode));
}

/// One buffer, or a set with a member for each stream, from `acquireStream(streamFormat, stream)`.
template <class AcquireStream>
AVertexBuffer* BufferCache::AcquireStreams(AVertexFormat* format, AcquireStream acquireStream) {
    // A null format counts as 0 streams and ends in null. With one stream the plain buffer is
    // returned, so callers must not expect a set.
    const int streamCount = format ? format->StreamCount() : 0;
    if (streamCount == 1) {
        return acquireStream(format, 0);
    }
    ACacheManager* caches = CachesOf(VirtualDevice());
    if (streamCount < 1 || !caches) {
        return nullptr;
    }

    // The owning pointer deletes a half-built set on the early return below.
    std::unique_ptr<VertexBufferSet> set(new VertexBufferSet(VirtualDevice(), format, streamCount));
    for (int stream = 0; set && stream < streamCount; ++stream) {
        // For a format of three streams this asks for the single-stream formats 0, 1 and 2 in
        // turn. Both local pointers drop their references at the end of the pass, so a member
        // lives on through the reference of the set.
        const AutoPtr<AVertexFormat> streamFormat = caches->VertexFormats().Acquire(format, stream);
        const AutoPtr<AVertexBuffer> member = streamFormat ? acquireStream(streamFormat, stream) : nullptr;
        set->Add(member);
        // Shows whether `Add` took the member: after stream 1 the count must be 2, and if it is
        // still 1 the whole request fails, so no set with a gap is returned.
        if (set->StreamCount() <= stream) {
            return nullptr;
        }
    }
    return set.release();
}

AVertexBuffer* BufferCache::Acquire(AVertexFormat* format, int vertexCount, EResourceUsage usage,
                                    EAccessFlags access, EBufferState state, const float* const* streams,
                                    bool dualBuffer) {
    return AcquireStreams(format, [&](AVertexFormat* streamFormat, int stream) {
        // Without an array of streams, or with a null entry in it, the buffer is made with no
        // initial data.
        const void* data = streams ? streams[stream] : nullptr;
        return Acquire(streamFormat, vertexCount, 0, data, usage, access, state, dualBuffer);
    });
}

AVertexBuffer* BufferCache::Acquire(AVertexFormat* format, int vertexCount, EResourceUsage usage,
                                    EAccessFlags access, EBufferState state, PageHandle* const* pages,
                                    bool dualBuffer) {
    return AcquireStreams(format, [&](AVertexFormat* streamFormat, int stream) {
        // Here a missing page is a failure, unlike missing data in the overload above: the stream
        // gets no buffer and the whole request gives null.
        const PageHandle* page = pages ? pages[stream] : nullptr;
        return page ? Acquire(streamFormat, vertexCount, 0, *page, usage, access, state, dualBuffer)
                    : nullptr;
    });
}

// Groups existing buffers into a set, one stream for each, in the order given. The set itself is
// not entered in the cache.
AVertexBuffer* BufferCache::Acquire(AVertexBuffer* const* buffers, int count) {
    ACacheManager* caches = CachesOf(VirtualDevice());
    if (!buffers || count < 1 || !caches) {
        return nullptr;
    }

    std::vector<const AVertexFormat*> formats;
    for (const AVertexBuffer* buffer : std::span(buffers, count)) {
        // Each buffer must have a format, hold exactly one stream and share the state of the
        // first. The null test comes first, so `buffers[0]` is known to exist before its state is
        // read.
        if (!buffer || !buffer->VertexFormat() || buffer->StreamCount() != 1 ||
            buffer->State() != buffers[0]->State()) {
            return nullptr;
        }
        formats.push_back(buffer->VertexFormat());
    }
    // Combines the members' formats, in the same order as the buffers, into the one that describes
    // the whole set.
    AVertexFormat* format = caches->VertexFormats().Acquire(formats.data(), count);
    auto* set = format ? new VertexBufferSet(VirtualDevice(), format, count) : nullptr;
    for (int i = 0; set && i < count; ++i) {
        set->Add(buffers[i]);
    }
    return set;
}

AIndexBuffer* BufferCache::Acquire(int count, EElementFormat format, bool dataIsShort, const void* data,
                                   EResourceUsage usage, EAccessFlags access, EBufferState state,
                                   bool dualBuffer) {
    // Follows the path of the vertex buffers: make, check that the data was stored, then list.
    return Register(IfStored(new AIndexBuffer(count, format, dataIsShort, data, usage, access, state,
                                              VirtualDevice(), dualBuffer && mDualBufferMode),
                             state));
}

AIndexBuffer* BufferCache::Acquire(int count, EElementFormat format, const PageHandle& page,
                                   EResourceUsage usage, EAccessFlags access, EBufferState state,
                                   bool dualBuffer) {
    return Register(new AIndexBuffer(count, format, page, usage, access, state, VirtualDevice(),
                                     dualBuffer && mDualBufferMode));
}

// Starts with no format, no vertices and no data. The last argument is a fixed true, so
// `mDualBufferMode` has no say here, and a cache without a device gives null.
VertexBuffer* BufferCache::AcquireClientVertexBuffer() {
    if (!VirtualDevice()) {
        return nullptr;
    }
    return Register(new VertexBuffer(nullptr, 0, 0, nullptr, EResourceUsage::Default, EAccessFlags::Read,
                                     EBufferState::Client, VirtualDevice(), true));
}

AIndexBuffer* BufferCache::AcquireClientIndexBuffer() {
    if (!VirtualDevice()) {
        return nullptr;
    }
    // Also passes true whatever the mode, and starts with a count of 0.
    return Register(new AIndexBuffer(0, EElementFormat::Index32, true, nullptr, EResourceUsage::Default,
                                     EAccessFlags::Read, EBufferState::Client, VirtualDevice(), true));
}

ReturnPtr<IBuffer> BufferCache::Acquire(UString* name) {
    // The reference is taken under the lock, where the buffer's last release cannot overtake it.
    const Threads::Lock lock(SyncRoot());
    // A resource of that name that is not a buffer gives null, as does an unknown name. The
    // returned pointer is built before the lock is released.
    return dynamic_cast<IBuffer*>(GetResource(name));
}

bool BufferCache::Add(IDeviceResource* resource) {
    // A named buffer that is here already would otherwise be refused for its name, without a word.
    const Threads::Lock lock(SyncRoot());
    // A resource that is already here skips this class's own `InternalAdd` and goes to the one of
    // `ResourceCache`. The lock covers both the test and the add, so the answer still holds when
    // it is used.
    return Contains(resource) ? ResourceCache::InternalAdd(resource) : InternalAdd(resource);
}

} // namespace Vyr::Devices
