#pragma once

#include "vyr/buffers/dynamic/DynamicBuffer.h"
#include "vyr/objects/Threads.h"

#include <memory>

namespace Vyr::Devices {

/// The few very large dynamic buffers that all devices of the process take turns with. Any thread may request
/// and release. Sizes are in bytes.
class VYR_DEVICES_API SharedDynamicBufferManager {
public:
    SharedDynamicBufferManager();
    virtual ~SharedDynamicBufferManager();

    /// Fills the pool. Further calls do nothing until `RemoveAllSharedBuffers`.
    void Initialize(AVirtualDevice* device, int count, int vertexBytes, int indexBytes, bool multiStream,
                    bool perCommandList);
    bool AddDynamicBuffers(AVirtualDevice* device, int count, int vertexBytes, int indexBytes,
                           bool multiStream, bool perCommandList);
    /// Deletes the buffers that are not on loan.
    void RemoveAllSharedBuffers();

    /// Lends a buffer to the request, also one that is too small for it. While all are on loan it waits, with
    /// no limit.
    void RequestBuffer(DynamicBufferRequest& request, int vertexBytes, int indexBytes, bool multiStream);
    /// Ends a loan.
    void ReleaseBuffer(DynamicBuffer* buffer);

    /// Whether a request would have to wait.
    bool IsEmpty() const;
    /// Whether there is any buffer, here or on loan; without one a request would wait for ever.
    bool HasBuffers() const;
    int VertexBufferSize() const { return mVertexBufferSize; }
    int IndexBufferSize() const { return mIndexBufferSize; }
    bool SupportsMultiStream() const { return mSupportsMultiStream; }

private:
    struct Queue;

    const std::unique_ptr<Queue> mQueue;
    Threads::Mutex mLock; ///< Lets one thread fill or drain the pool.
    int mVertexBufferSize = 0;
    int mIndexBufferSize = 0;
    bool mSupportsMultiStream = false;
    bool mIsInitialized = false;
};

} // namespace Vyr::Devices
