/*
 * Lends dynamic buffers from a queue that several threads can use. RequestBuffer passes ownership
 * out as a raw pointer and ReleaseBuffer takes it back, while a separate total keeps counting the
 * buffers on loan.
 */
#include "vyr/buffers/dynamic/SharedDynamicBufferManager.h"

#include "foundation/NewOrNull.h"

#include <oneapi/tbb/concurrent_queue.h>

#include <atomic>

namespace Vyr::Devices {

struct SharedDynamicBufferManager::Queue {
    tbb::concurrent_bounded_queue<std::unique_ptr<DynamicBuffer>> waiting;
    std::atomic<int> total = 0; ///< Counts those on loan too.
};

SharedDynamicBufferManager::SharedDynamicBufferManager() : mQueue(MakeUnique<Queue>()) {}

SharedDynamicBufferManager::~SharedDynamicBufferManager() {
    RemoveAllSharedBuffers();
}

void SharedDynamicBufferManager::Initialize(AVirtualDevice* device, int count, int vertexBytes,
                                            int indexBytes, bool multiStream, bool perCommandList) {
    const Threads::Lock lock(mLock);
    // Tests and sets the flag in one step; repeated calls do nothing until RemoveAllSharedBuffers
    // clears it.
    if (std::exchange(mIsInitialized, true)) {
        return;
    }
    mVertexBufferSize = vertexBytes;
    mIndexBufferSize = indexBytes;
    mSupportsMultiStream = multiStream;
    AddDynamicBuffers(device, count, vertexBytes, indexBytes, multiStream, perCommandList);
}

bool SharedDynamicBufferManager::AddDynamicBuffers(AVirtualDevice* device, int count, int vertexBytes,
                                                   int indexBytes, bool multiStream, bool perCommandList) {
    for (int i = 0; i < count; ++i) {
        mQueue->waiting.push(
            MakeUnique<DynamicBuffer>(device, vertexBytes, indexBytes, multiStream, perCommandList));
        // Counted after the push, so HasBuffers does not report a buffer before it has reached the
        // queue.
        ++mQueue->total;
    }
    return true;
}

void SharedDynamicBufferManager::RemoveAllSharedBuffers() {
    const Threads::Lock lock(mLock);
    // Reaches just the waiting buffers; those on loan stay with their borrowers and in the total.
    // The fence is awaited before a buffer is destroyed.
    for (std::unique_ptr<DynamicBuffer> buffer; mQueue->waiting.try_pop(buffer);) {
        buffer->WaitForFence();
        --mQueue->total;
    }
    mVertexBufferSize = mIndexBufferSize = 0;
    mSupportsMultiStream = mIsInitialized = false;
}

void SharedDynamicBufferManager::RequestBuffer(DynamicBufferRequest& request, int vertexBytes, int indexBytes,
                                               bool multiStream) {
    std::unique_ptr<DynamicBuffer> buffer;
    // Blocks while all buffers are on loan, until one is returned. No lock is held meanwhile.
    mQueue->waiting.pop(buffer);
    buffer->WaitForFence();
    buffer->Reset();
    // A buffer that is too small is lent all the same, marked as insufficient, and must still be
    // returned.
    const bool fits = buffer->CanFit(vertexBytes, indexBytes, multiStream);
    request = {buffer.release(), vertexBytes, indexBytes, /*mIsInsufficient=*/!fits, /*mIsShared=*/true};
}

void SharedDynamicBufferManager::ReleaseBuffer(DynamicBuffer* buffer) {
    if (buffer) {
        // The queue owns the pointer again from here, so a buffer must be returned once per loan.
        mQueue->waiting.emplace(buffer);
    }
}

bool SharedDynamicBufferManager::IsEmpty() const {
    return mQueue->waiting.empty();
}

bool SharedDynamicBufferManager::HasBuffers() const {
    // With four buffers all on loan this is true and IsEmpty is too: a request would wait, not
    // fail.
    return mQueue->total > 0;
}

} // namespace Vyr::Devices
