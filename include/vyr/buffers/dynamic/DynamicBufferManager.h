#pragma once

#include "vyr/buffers/dynamic/ConsolidateDynamicBuffer.h"
#include "vyr/buffers/dynamic/DynamicBuffer.h"

#include <memory>
#include <vector>

namespace Vyr::Devices {

class SharedDynamicBufferManager;

/// How far a device's small draws are consolidated; sizes are in bytes.
struct ConsolidationLimits {
    /// With so many, a draw that joins none flushes the least recently used.
    int MaxNumberOfConsolidatedBuffers = 1;
    /// The largest draw that is consolidated, and the smallest buffer that serves for it.
    int ConsolidatedVertexSize = 0x20000;
    int ConsolidatedIndexSize = 0xC000;
    /// Only stored.
    int MaxConsolidatedVertexSize = 0x20000;
    int MaxConsolidatedIndexSize = 0xC000;
    /// A flushed buffer with less room left is full, and goes back to its set.
    int MinConsolidatedVertexSize = 0;
    int MinConsolidatedIndexSize = 0;

    bool Allow(int vertexBytes, int indexBytes) const {
        return vertexBytes <= ConsolidatedVertexSize && indexBytes <= ConsolidatedIndexSize;
    }
};

/// Hands out one device's dynamic buffers, to the thread that draws on it. Sizes are in bytes.
class VYR_DEVICES_API DynamicBufferManager {
public:
    explicit DynamicBufferManager(AVirtualDevice* device) : mDevice(device) {}
    DynamicBufferManager(const DynamicBufferManager&) = delete;
    DynamicBufferManager& operator=(const DynamicBufferManager&) = delete;
    virtual ~DynamicBufferManager();

    /// \name Sets
    /// Removing any drops the current request and the consolidated draws that are still waiting.
    ///@{

    /// False when there is a set of these sizes and this layout. A set below `ConsolidatedVertexSize` lowers
    /// the consolidated sizes to its own.
    bool AddDynamicBufferSet(AVirtualDevice* device, int count, int vertexBytes, int indexBytes,
                             bool multiStream, bool perCommandList);
    bool RemoveDynamicBufferSet(AVirtualDevice* device, int vertexBytes, int indexBytes, bool multiStream);
    void RemoveAllDynamicBufferSets();
    int DynamicBufferSetCount() const { return static_cast<int>(mSets.size()); }
    /// That of the last set or of the shared pool, whichever is larger.
    int MaxVertexBufferSize() const;
    int MaxIndexBufferSize() const;
    ///@}

    /// \name The current request
    ///@{

    /// Finds room for a draw: in the current buffer, in the smallest set that fits, or in the shared pool,
    /// for which it may have to wait. A draw that is too large for all gets an insufficient request; the
    /// request has no buffer when there is none at all.
    DynamicBufferRequest* RequestBuffer(int vertexBytes, int indexBytes, bool multiStream);
    bool BufferRequestCapacity(int vertexBytes, int indexBytes, bool multiStream) const {
        return mRequest.CanFit(vertexBytes, indexBytes, multiStream);
    }
    DynamicBufferRequest& CurrentBuffer() { return mRequest; }
    void ResetCurrentBuffer();
    ///@}

    /// \name The shared pool
    ///@{

    /// The pool must last until the sets have been removed.
    void SetSharedDynamicBufferManager(SharedDynamicBufferManager* pool) { mSharedPool = pool; }
    /// While true, `ReleaseSharedBuffer` keeps the buffer.
    void SharedBufferInUse(bool inUse) { mSharedBufferInUse = inUse; }
    /// Whether the request holds a shared buffer that another device may be waiting for.
    bool NeedReleaseSharedBuffer() const;
    void ReleaseSharedBuffer();
    ///@}

    /// \name Consolidation
    /// The consolidated buffers are listed from the least to the most recently used.
    ///@{
    ConsolidationLimits& Limits() { return mLimits; }

    /// A buffer that the draw can be appended to, which may take a flush; null when no set has one to spare.
    ConsolidateDynamicBuffer* RequestConsolidateBuffer(ADrawContext& context, const ConsolidatedDraw& draw);
    /// A buffer that gathers such draws already, or null.
    ConsolidateDynamicBuffer* FindConsolidateBuffer(const ADrawContext& context,
                                                    const ConsolidatedDraw& draw);
    /// Draws the first buffer, and answers it if it has this layout and more than so much room left.
    /// Otherwise it goes back to its set.
    ConsolidateDynamicBuffer* FlushLeastUsed(ADrawContext& context, int vertexBytes, int indexBytes,
                                             bool multiStream);
    /// Both answer the number of buffers drawn.
    int FlushConsolidated(ADrawContext& context);
    int FlushConsolidated(ADrawContext& context, const EffectInstance* instance);

    ConsolidateDynamicBuffer* WrapDynamicBuffer(std::unique_ptr<DynamicBuffer> buffer);
    /// Deletes the entry, undrawn, and gives its dynamic buffer back to its set.
    void UnwrapConsolidatedBuffer(ConsolidateDynamicBuffer* buffer);
    void RemoveConsolidatedBuffer(int index);
    void RemoveAllConsolidatedBuffers();
    /// Empties the entry, undrawn, and counts that as a use.
    void ResetBuffer(ConsolidateDynamicBuffer* buffer);

    int ConsolidateBufferCount() const { return static_cast<int>(mConsolidated.size()); }
    /// Counts as a use.
    ConsolidateDynamicBuffer* GetConsolidateBufferByIndex(int index);
    /// The buffer that the next draw must join to keep its place in the order of draws.
    ConsolidateDynamicBuffer* LastConsolidateBuffer() const { return mLastConsolidateBuffer; }
    void LastConsolidateBuffer(ConsolidateDynamicBuffer* buffer) { mLastConsolidateBuffer = buffer; }

    bool IsBufferFull(const ConsolidateDynamicBuffer* buffer) const;
    bool IsBufferNeedRelease(const ConsolidateDynamicBuffer* buffer) const { return buffer->NeedRelease(); }
    ///@}

    /// Each reaches all buffers, and is true when all of them answer true.
    bool OnDeviceLost();
    bool OnDeviceDispose();
    bool OnDeviceRestored();

private:
    bool HoldsSharedBuffer() const { return mRequest.mBuffer && mRequest.mIsShared; }
    DynamicBufferSet* SetThatServes(int vertexBytes, int indexBytes, bool multiStream);
    void ReleaseAllHandedOut();
    bool Notify(DeviceNotification notification);

    int IndexOf(const ConsolidateDynamicBuffer* buffer) const;
    ConsolidateDynamicBuffer* TakeForConsolidation(const ConsolidatedDraw& draw);
    template <class Predicate>
    int FlushWhere(ADrawContext& context, Predicate isWanted);

    AVirtualDevice* const mDevice;
    std::vector<DynamicBufferSet> mSets; ///< Those of one layout ascend by their sizes.
    DynamicBufferRequest mRequest;
    SharedDynamicBufferManager* mSharedPool = nullptr;
    bool mSharedBufferInUse = false;

    ConsolidationLimits mLimits;
    std::vector<std::unique_ptr<ConsolidateDynamicBuffer>> mConsolidated;
    ConsolidateDynamicBuffer* mLastConsolidateBuffer = nullptr;
};

} // namespace Vyr::Devices
