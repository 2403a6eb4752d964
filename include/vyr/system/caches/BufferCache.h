#pragma once

#include "vyr/objects/PageHandle.h"
#include "vyr/system/caches/ResourceCache.h"

namespace Vyr::Devices {

class AIndexBuffer;
class AVertexBuffer;
class AVertexFormat;
class IBuffer;
class VertexBuffer;
enum class EBufferState : std::uint32_t;
enum class EElementFormat : std::uint16_t;

/// Makes a device's vertex and index buffers and keeps a list of them, through which paging and the device's
/// notifications reach each. It holds no references: every `Acquire` makes a new buffer, which belongs to
/// the caller and leaves the cache with its last reference.
///
/// `dualBuffer` asks that a buffer keep its system copy on the device; it counts only when the system's
/// dual-buffer mode was on as the cache was made.
class VYR_DEVICES_API BufferCache : public ResourceHashCache<ResourceListWithoutOwning>,
                                    public NetObjectCountImpl<BufferCache> {
public:
    VYR_COUNTED(BufferCache)

    explicit BufferCache(AVirtualDevice* device = nullptr);

    /// The cache that makes buffers for `device`, or those of no device. Null when there is none.
    static BufferCache* Of(AVirtualDevice* device);

    /// A vertex buffer of one stream, with room for at least `minCapacity` words. `format` and `data` may be
    /// null. Null for a format of several streams.
    AVertexBuffer* Acquire(AVertexFormat* format, int vertexCount, int minCapacity, const void* data,
                           EResourceUsage usage, EAccessFlags access, EBufferState state,
                           bool dualBuffer = false);
    /// The same over vertices that are in a page file already; the format is needed.
    AVertexBuffer* Acquire(AVertexFormat* format, int vertexCount, int minCapacity, const PageHandle& page,
                           EResourceUsage usage, EAccessFlags access, EBufferState state,
                           bool dualBuffer = false);
    /// A vertex buffer of as many streams as the format has, with an array of data for each. `streams` may
    /// be null. Null when any stream cannot be made.
    AVertexBuffer* Acquire(AVertexFormat* format, int vertexCount, EResourceUsage usage, EAccessFlags access,
                           EBufferState state, const float* const* streams = nullptr,
                           bool dualBuffer = false);
    /// The same with a page for each stream.
    AVertexBuffer* Acquire(AVertexFormat* format, int vertexCount, EResourceUsage usage, EAccessFlags access,
                           EBufferState state, PageHandle* const* pages, bool dualBuffer = false);
    /// A set of existing buffers, which must have one stream each, a format, and the same resource state.
    AVertexBuffer* Acquire(AVertexBuffer* const* buffers, int count);

    /// An index buffer. `data` may be null, and is converted when it has another width than `format`.
    AIndexBuffer* Acquire(int count, EElementFormat format, bool dataIsShort, const void* data,
                          EResourceUsage usage, EAccessFlags access, EBufferState state,
                          bool dualBuffer = false);
    AIndexBuffer* Acquire(int count, EElementFormat format, const PageHandle& page, EResourceUsage usage,
                          EAccessFlags access, EBufferState state, bool dualBuffer = false);

    // Empty buffers that draw from the client's memory, given by `SetClientData`. Null without a device.
    VertexBuffer* AcquireClientVertexBuffer();
    AIndexBuffer* AcquireClientIndexBuffer();

    /// The buffer that had this name when it entered the cache, or null.
    ReturnPtr<IBuffer> Acquire(UString* name);

    /// Enters a buffer that was made elsewhere. Warns and answers false for one of another cache, and for
    /// one that is here already.
    virtual bool Add(IDeviceResource* resource);

private:
    template <class Buffer>
    Buffer* Register(Buffer* buffer);
    template <class AcquireStream>
    AVertexBuffer* AcquireStreams(AVertexFormat* format, AcquireStream acquireStream);

    const bool mDualBufferMode;
};

} // namespace Vyr::Devices
