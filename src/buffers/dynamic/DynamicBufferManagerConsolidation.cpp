// Which consolidated buffer a draw joins, and when one is drawn and given back.

#include "foundation/NewOrNull.h"
#include "vyr/buffers/dynamic/DynamicBufferManager.h"

#include <algorithm>

namespace Vyr::Devices {

// Tries the cheapest way first: a buffer that already gathers compatible draws, then, at the
// limit, the least recently used one after it is drawn, then a fresh one from a set. Null means
// that the draw cannot be consolidated and the caller has to draw it another way.
ConsolidateDynamicBuffer* DynamicBufferManager::RequestConsolidateBuffer(ADrawContext& context,
                                                                         const ConsolidatedDraw& draw) {
    if (!draw.instance || !draw.format || LayoutOf(draw.type).overlap > 0) {
        return nullptr;
    }
    if (ConsolidateDynamicBuffer* gathering = FindConsolidateBuffer(context, draw)) {
        return gathering;
    }
    ConsolidateDynamicBuffer* buffer = nullptr;
    if (ConsolidateBufferCount() >= mLimits.MaxNumberOfConsolidatedBuffers) {
        buffer = FlushLeastUsed(context, draw.vertexBytes, draw.indexBytes, draw.multiStream);
    }
    if (!buffer) {
        buffer = TakeForConsolidation(draw);
    }
    if (buffer) {
        buffer->Begin(context, draw);
    }
    return buffer;
}

// A match moves to the back of the list, which keeps the least recently used buffer at the front
// for FlushLeastUsed. The move reorders the list, so the loop must end there.
ConsolidateDynamicBuffer* DynamicBufferManager::FindConsolidateBuffer(const ADrawContext& context,
                                                                      const ConsolidatedDraw& draw) {
    for (int i = 0; i < ConsolidateBufferCount(); ++i) {
        if (mConsolidated[i]->CanAppend(context, draw)) {
            return GetConsolidateBufferByIndex(i);
        }
    }
    return nullptr;
}

ConsolidateDynamicBuffer* DynamicBufferManager::TakeForConsolidation(const ConsolidatedDraw& draw) {
    // Asks for the usual consolidated size or the size of the draw, whichever is larger in each
    // dimension. With a usual vertex size of 1000 bytes, a draw of 1500 asks for 1500 and one of
    // 300 asks for 1000.
    DynamicBufferSet* const set =
        SetThatServes(std::max(mLimits.ConsolidatedVertexSize, draw.vertexBytes),
                      std::max(mLimits.ConsolidatedIndexSize, draw.indexBytes), draw.multiStream);
    if (!set) {
        return nullptr;
    }
    std::unique_ptr<DynamicBuffer> taken = set->TakeBuffer();
    // The set may give up the very buffer that the current request points to. Ownership moves to
    // the consolidated list, so the request must forget it, or ordinary draws would write into the
    // same buffer.
    if (mRequest.mBuffer == taken.get()) {
        mRequest = {};
    }
    taken->Reset(); // No need to wait for its fence: the first map discards.
    ConsolidateDynamicBuffer* const buffer = WrapDynamicBuffer(std::move(taken));
    // Taking the last buffer leaves the set with none for ordinary requests, so this one is marked
    // to go back as soon as FlushWhere has drawn it.
    buffer->NeedRelease(set->IsEmpty());
    return buffer;
}

ConsolidateDynamicBuffer* DynamicBufferManager::FlushLeastUsed(ADrawContext& context, int vertexBytes,
                                                               int indexBytes, bool multiStream) {
    if (mConsolidated.empty()) {
        return nullptr;
    }
    ConsolidateDynamicBuffer& buffer = *mConsolidated.front();
    buffer.Draw(context);
    // Reuse needs strictly more room than the draw takes: with 600 vertex bytes left, a draw of
    // 600 sends the buffer home. Null then tells the caller to take another, and the list is one
    // shorter by that time.
    if (buffer.AvailableVertexBytes() > vertexBytes && buffer.AvailableIndexBytes() > indexBytes &&
        buffer.Buffer().IsMultiStream() == multiStream && !IsBufferFull(&buffer)) {
        return GetConsolidateBufferByIndex(0);
    }
    RemoveConsolidatedBuffer(0);
    return nullptr;
}

template <class Predicate>
int DynamicBufferManager::FlushWhere(ADrawContext& context, Predicate isWanted) {
    int drawn = 0;
    // Runs backwards because a removal shifts only the entries behind it, which have been visited.
    // Removing entry 1 of three moves entry 2 to place 1, and the loop goes on with 0.
    for (int i = ConsolidateBufferCount() - 1; i >= 0; --i) {
        ConsolidateDynamicBuffer& buffer = *mConsolidated[i];
        if (!buffer.HasPendingData() || !isWanted(buffer)) {
            continue;
        }
        buffer.Draw(context);
        ++drawn;
        if (IsBufferFull(&buffer) || IsBufferNeedRelease(&buffer)) {
            RemoveConsolidatedBuffer(i);
        }
    }
    return drawn;
}

int DynamicBufferManager::FlushConsolidated(ADrawContext& context) {
    return FlushWhere(context, [](const ConsolidateDynamicBuffer&) { return true; });
}

int DynamicBufferManager::FlushConsolidated(ADrawContext& context, const EffectInstance* instance) {
    return FlushWhere(
        context, [&](const ConsolidateDynamicBuffer& buffer) { return buffer.EffectInst() == instance; });
}

// One exhausted side is enough, since a draw needs both vertices and indices. A buffer with
// exactly the minimum left is not full.
bool DynamicBufferManager::IsBufferFull(const ConsolidateDynamicBuffer* buffer) const {
    return buffer->AvailableVertexBytes() < mLimits.MinConsolidatedVertexSize ||
           buffer->AvailableIndexBytes() < mLimits.MinConsolidatedIndexSize;
}

// The list

int DynamicBufferManager::IndexOf(const ConsolidateDynamicBuffer* buffer) const {
    const auto found =
        std::ranges::find_if(mConsolidated, [&](const auto& entry) { return entry.get() == buffer; });
    return found != mConsolidated.end() ? static_cast<int>(found - mConsolidated.begin()) : -1;
}

ConsolidateDynamicBuffer* DynamicBufferManager::GetConsolidateBufferByIndex(int index) {
    if (index < 0 || index >= ConsolidateBufferCount()) {
        return nullptr;
    }
    // Moves the entry to the back and keeps the order of the others: index 0 of A, B, C gives B,
    // C, A. Indices obtained before this call may now name other buffers.
    const auto entry = mConsolidated.begin() + index;
    std::rotate(entry, entry + 1, mConsolidated.end());
    return mConsolidated.back().get();
}

ConsolidateDynamicBuffer* DynamicBufferManager::WrapDynamicBuffer(std::unique_ptr<DynamicBuffer> buffer) {
    return mConsolidated.emplace_back(MakeUnique<ConsolidateDynamicBuffer>(std::move(buffer))).get();
}

// Nothing is drawn here, so gathered data that is still wanted must be drawn first, as
// FlushLeastUsed and FlushWhere do. A buffer that is not in the list is left alone.
void DynamicBufferManager::UnwrapConsolidatedBuffer(ConsolidateDynamicBuffer* buffer) {
    const int index = IndexOf(buffer);
    if (index < 0) {
        return;
    }
    if (mLastConsolidateBuffer == buffer) {
        mLastConsolidateBuffer = nullptr;
    }
    // The dynamic buffer is moved out first, because the erase destroys its wrapper and leaves the
    // parameter dangling.
    std::unique_ptr<DynamicBuffer> unwrapped = buffer->Unwrap();
    mConsolidated.erase(mConsolidated.begin() + index);

    // The home set is found by exact capacities and stream kind. If that set no longer exists, the
    // dynamic buffer is destroyed on return.
    const auto home = std::ranges::find_if(mSets, [&](const DynamicBufferSet& set) {
        return set.Is(unwrapped->VertexCapacity(), unwrapped->IndexCapacity(), unwrapped->IsMultiStream());
    });
    if (home != mSets.end()) {
        home->ReturnBuffer(std::move(unwrapped));
    }
}

void DynamicBufferManager::RemoveConsolidatedBuffer(int index) {
    if (index >= 0 && index < ConsolidateBufferCount()) {
        UnwrapConsolidatedBuffer(mConsolidated[index].get());
    }
}

void DynamicBufferManager::RemoveAllConsolidatedBuffers() {
    while (!mConsolidated.empty()) {
        UnwrapConsolidatedBuffer(mConsolidated.back().get());
    }
}

void DynamicBufferManager::ResetBuffer(ConsolidateDynamicBuffer* buffer) {
    // An unknown buffer has index -1, for which the lookup gives null, so it is not reset. A known
    // one also becomes the most recently used.
    if (GetConsolidateBufferByIndex(IndexOf(buffer))) {
        buffer->Reset();
    }
}

} // namespace Vyr::Devices
