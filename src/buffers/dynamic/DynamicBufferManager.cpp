/*
 * Keeps dynamic buffers in sets ordered by size and hands out one current buffer at a time through
 * mRequest. RequestBuffer keeps the current buffer while it still fits, then tries the first set
 * that can serve, then the shared pool, and at last gives out a buffer marked as insufficient. A
 * shared buffer is on loan from the pool, and consolidated buffers are taken out of their sets, so
 * both are given back before sets are removed.
 */
#include "vyr/buffers/dynamic/DynamicBufferManager.h"

#include "vyr/buffers/dynamic/SharedDynamicBufferManager.h"
#include "vyr/system/DeviceResource.h"

#include <algorithm>

namespace Vyr::Devices {

DynamicBufferManager::~DynamicBufferManager() {
    RemoveAllDynamicBufferSets();
}

bool DynamicBufferManager::AddDynamicBufferSet(AVirtualDevice* device, int count, int vertexBytes,
                                               int indexBytes, bool multiStream, bool perCommandList) {
    // Finds the first set of the same stream kind that is at least as large, comparing vertex
    // sizes first and index sizes on a tie; the new set goes in before it. With sets of 1000/200
    // and 4000/800, a set of 2000/400 lands between them. An exact match is a duplicate and is
    // refused.
    const auto position = std::ranges::find_if(mSets, [&](const DynamicBufferSet& set) {
        return set.IsMultiStream() == multiStream &&
               std::pair(set.VertexSize(), set.IndexSize()) >= std::pair(vertexBytes, indexBytes);
    });
    if (position != mSets.end() && position->Is(vertexBytes, indexBytes, multiStream)) {
        return false;
    }
    mSets.emplace(position, device, count, vertexBytes, indexBytes, multiStream, perCommandList);

    if (vertexBytes < mLimits.ConsolidatedVertexSize) {
        mLimits.ConsolidatedVertexSize = mLimits.MaxConsolidatedVertexSize = vertexBytes;
        mLimits.ConsolidatedIndexSize = mLimits.MaxConsolidatedIndexSize = indexBytes;
    }
    return true;
}

/// Leaves every buffer where it belongs: in its set or in the shared pool.
void DynamicBufferManager::ReleaseAllHandedOut() {
    RemoveAllConsolidatedBuffers();
    // ReleaseSharedBuffer keeps a buffer that is marked as in use, so the mark goes first. That
    // call also empties the request, so the reset after it cannot touch a buffer that is already
    // back in the pool.
    mSharedBufferInUse = false;
    ReleaseSharedBuffer();
    ResetCurrentBuffer();
    mRequest = {};
}

bool DynamicBufferManager::RemoveDynamicBufferSet(AVirtualDevice*, int vertexBytes, int indexBytes,
                                                  bool multiStream) {
    ReleaseAllHandedOut();
    return std::erase_if(mSets, [&](const DynamicBufferSet& set) {
               return set.Is(vertexBytes, indexBytes, multiStream);
           }) > 0;
}

void DynamicBufferManager::RemoveAllDynamicBufferSets() {
    ReleaseAllHandedOut();
    mSets.clear();
}

int DynamicBufferManager::MaxVertexBufferSize() const {
    return std::max(mSets.empty() ? 0 : mSets.back().VertexSize(),
                    mSharedPool ? mSharedPool->VertexBufferSize() : 0);
}

int DynamicBufferManager::MaxIndexBufferSize() const {
    return std::max(mSets.empty() ? 0 : mSets.back().IndexSize(),
                    mSharedPool ? mSharedPool->IndexBufferSize() : 0);
}

DynamicBufferSet* DynamicBufferManager::SetThatServes(int vertexBytes, int indexBytes, bool multiStream) {
    const auto found = std::ranges::find_if(mSets, [&](const DynamicBufferSet& set) {
        return set.CanServe(vertexBytes, indexBytes, multiStream);
    });
    return found != mSets.end() ? &*found : nullptr;
}

DynamicBufferRequest* DynamicBufferManager::RequestBuffer(int vertexBytes, int indexBytes, bool multiStream) {
    if (mRequest.CanFit(vertexBytes, indexBytes, multiStream)) {
        mRequest = {mRequest.mBuffer, vertexBytes, indexBytes, /*mIsInsufficient=*/false, mRequest.mIsShared};
        if (multiStream) {
            ResetCurrentBuffer(); // Its streams are always bound from their starts.
        }
        // The result points at the member itself, so the next request overwrites what the caller
        // holds.
        return &mRequest;
    }

    // A shared buffer would be lost otherwise, and the pool may have no other to give.
    mSharedBufferInUse = false;
    ReleaseSharedBuffer();

    if (DynamicBufferSet* set = SetThatServes(vertexBytes, indexBytes, multiStream)) {
        mRequest = {set->NextBuffer(), vertexBytes, indexBytes};
    } else if (mSharedPool && mSharedPool->HasBuffers()) {
        mSharedPool->RequestBuffer(mRequest, vertexBytes, indexBytes, multiStream);
        mRequest.mBuffer->VirtualDevice(mDevice);
    } else {
        // Nothing can serve the request, so the last set gives a buffer, or null if there are no
        // sets. Callers must check mIsInsufficient before they fill it.
        DynamicBuffer* const largest = mSets.empty() ? nullptr : mSets.back().NextBuffer();
        mRequest = {largest, vertexBytes, indexBytes, /*mIsInsufficient=*/true};
    }
    return &mRequest;
}

void DynamicBufferManager::ResetCurrentBuffer() {
    if (mRequest.mBuffer) {
        mRequest.mBuffer->Reset();
    }
}

bool DynamicBufferManager::NeedReleaseSharedBuffer() const {
    // True when no buffer is waiting in the pool, where a further request would block until one
    // comes back.
    return HoldsSharedBuffer() && mSharedPool->IsEmpty();
}

void DynamicBufferManager::ReleaseSharedBuffer() {
    if (HoldsSharedBuffer() && !mSharedBufferInUse) {
        // The exchange empties the request before the buffer enters the queue, because another
        // thread may take it from there at once.
        mSharedPool->ReleaseBuffer(std::exchange(mRequest, {}).mBuffer);
    }
}

bool DynamicBufferManager::Notify(DeviceNotification notification) {
    bool succeeded = true;
    for (DynamicBufferSet& set : mSets) {
        // The &= does not short-circuit, so the remaining buffers are still notified after one has
        // failed.
        succeeded &= set.Notify(notification);
    }
    // These buffers have left their sets, so the loop above does not reach them.
    for (const auto& consolidated : mConsolidated) {
        succeeded &= consolidated->Buffer().Notify(notification);
    }
    return succeeded;
}

bool DynamicBufferManager::OnDeviceLost() {
    return Notify(&IDeviceResource::OnDeviceLost);
}

bool DynamicBufferManager::OnDeviceDispose() {
    return Notify(&IDeviceResource::OnDeviceDispose);
}

bool DynamicBufferManager::OnDeviceRestored() {
    for (const auto& consolidated : mConsolidated) {
        consolidated->Reset(); // What it had gathered went with the device.
    }
    return Notify(&IDeviceResource::OnDeviceRestored);
}

} // namespace Vyr::Devices
