/*
 * Keeps a list of indirect draw records in memory together with the device buffer that holds a
 * copy of them. mIndexed selects which of the two lists and which of the two buffers count.
 * mArgBufferValid tells whether the buffer still matches the list: edits of the records clear it,
 * storing a new buffer sets it, and HideDraws() tries to keep it by writing the same change to
 * both sides. The buffer pointers are read and replaced under a mutex found by the inventory's
 * address.
 */
#include "vyr/geometry/MultiDrawIndirectInventory.h"

#include "vyr/buffers/MappedBuffer.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/objects/Threads.h"

#include <cstddef>
#include <mutex>

namespace Vyr::Devices {
namespace {

const Threads::MutexPool<> sMutexes;

// Both record types have their instance count in the second word, so HideDraws() can patch either
// with one offset. The assertion holds the two layouts to that.
constexpr int kInstanceCountWord = 1;
static_assert(offsetof(MultiDrawIndirectArg, InstanceCount) == kInstanceCountWord * sizeof(float) &&
              offsetof(MultiDrawIndexedIndirectArg, InstanceCount) == kInstanceCountWord * sizeof(float));

Threads::Mutex& MutexOf(const AMultiDrawIndirectInventory* inventory) {
    return sMutexes.MutexFor(inventory);
}

} // namespace

AMultiDrawIndirectInventory::AMultiDrawIndirectInventory(AVirtualDevice* device, bool indexed)
    : mDevice(device), mIndexed(indexed) {}

AMultiDrawIndirectInventory::AMultiDrawIndirectInventory(const AMultiDrawIndirectInventory& other)
    : ARefCounted(),
      NetObjectCountImpl(),
      mDevice(other.mDevice),
      mIndexed(other.mIndexed),
      mIndexedDraws(other.mIndexedDraws),
      mDraws(other.mDraws),
      mIndexedArgBuffer(other.SafeIndexedDrawArgBuffer()),
      mArgBuffer(other.SafeDrawArgBuffer()) {}

AMultiDrawIndirectInventory& AMultiDrawIndirectInventory::operator=(
    const AMultiDrawIndirectInventory& other) {
    // The records are copied but neither the device nor the argument buffers, so the flag is
    // cleared to keep an old buffer from being drawn with the new records.
    mIndexed = other.mIndexed;
    mIndexedDraws = other.mIndexedDraws;
    mDraws = other.mDraws;
    mArgBufferValid = false;
    return *this;
}

AMultiDrawIndirectInventory::~AMultiDrawIndirectInventory() = default;

const void* AMultiDrawIndirectInventory::Data() const {
    // An empty list has no data to point at, so callers get null.
    if (Count() == 0) {
        return nullptr;
    }
    return mIndexed ? static_cast<const void*>(mIndexedDraws.Data()) : mDraws.Data();
}

void AMultiDrawIndirectInventory::SetCapacity(int draws) {
    // Only ever grows the list; a smaller number is ignored.
    if (draws > (mIndexed ? mIndexedDraws.Capacity() : mDraws.Capacity())) {
        mIndexed ? mIndexedDraws.SetCapacity(draws) : mDraws.SetCapacity(draws);
    }
}

void AMultiDrawIndirectInventory::Clear() {
    mIndexed ? mIndexedDraws.Clear() : mDraws.Clear();
}

void AMultiDrawIndirectInventory::RemoveDraw(int index) {
    // An index out of range changes nothing and leaves the argument buffer valid.
    if (index < 0 || index >= Count()) {
        return;
    }
    if (mIndexed) {
        mIndexedDraws.RemoveAt(index);
    } else {
        mDraws.RemoveAt(index);
    }
    mArgBufferValid = false;
}

void AMultiDrawIndirectInventory::HideDraws(const _ArrayList<int>& indices) {
    const AutoPtr<AVertexBuffer> buffer = mIndexed ? SafeIndexedDrawArgBuffer() : SafeDrawArgBuffer();
    // Patching makes sense only if the buffer matched the list before and has room for all the
    // records. Otherwise nothing is mapped, and the flag set from the mapping below becomes false.
    const bool patches = mArgBufferValid && buffer && buffer->CapacityInFloats(0) >= Count() * Stride();
    const MappedStream onDevice(patches ? buffer.Get() : nullptr, 0, EAccessFlags::Write);
    // A copy that cannot be patched is made anew by the next draw.
    mArgBufferValid = static_cast<bool>(onDevice);

    for (const int index : indices) {
        if (index < 0 || index >= Count()) {
            continue;
        }
        (mIndexed ? mIndexedDraws[index].InstanceCount : mDraws[index].InstanceCount) = 0;
        if (onDevice) {
            // With a stride of 5 words, the instance count of draw 3 is word 3 * 5 + 1 = 16. The
            // draw stays in the list with zero instances, so the indices of the others do not
            // shift.
            onDevice.Data()[index * Stride() + kInstanceCountWord] = 0; // the same bits as a float
        }
    }
}

int AMultiDrawIndirectInventory::AddDraw(unsigned vertexCount, unsigned instanceCount, unsigned startVertex,
                                         unsigned startInstance) {
    // Meant for an inventory that is not indexed, since Data() hands out mDraws only then.
    mDraws.Add({vertexCount, instanceCount, startVertex, startInstance});
    mArgBufferValid = false;
    return Count() - 1;
}

int AMultiDrawIndirectInventory::AddIndexedDraw(unsigned indexCount, unsigned instanceCount,
                                                unsigned startIndex, int baseVertex, unsigned startInstance) {
    mIndexedDraws.Add({indexCount, instanceCount, startIndex, baseVertex, startInstance});
    mArgBufferValid = false;
    return Count() - 1;
}

void AMultiDrawIndirectInventory::GetIndexedDraw(int index, unsigned& indexCount, unsigned& instanceCount,
                                                 unsigned& startIndex, int& baseVertex,
                                                 unsigned& startInstance) const {
    // For an index without an indexed draw the outputs keep the values they came with.
    if (!HasIndexedDraw(index)) {
        return;
    }
    const MultiDrawIndexedIndirectArg& draw = mIndexedDraws[index];
    indexCount = draw.IndexCount;
    instanceCount = draw.InstanceCount;
    startIndex = draw.StartIndex;
    baseVertex = draw.BaseVertex;
    startInstance = draw.StartInstance;
}

void AMultiDrawIndirectInventory::SetIndexedDraw(int index, unsigned indexCount, unsigned instanceCount,
                                                 unsigned startIndex, int baseVertex,
                                                 unsigned startInstance) {
    if (HasIndexedDraw(index)) {
        mIndexedDraws[index] = {indexCount, instanceCount, startIndex, baseVertex, startInstance};
        mArgBufferValid = false;
    }
}

void AMultiDrawIndirectInventory::OffsetIndexedDraw(int index, int baseVertexDelta, int startIndexDelta) {
    if (HasIndexedDraw(index)) {
        mIndexedDraws[index].BaseVertex += baseVertexDelta;
        // StartIndex is unsigned, and adding a negative delta works through wrap-around: 100 with
        // a delta of -40 gives 60. The delta must not reach below zero, or the result becomes a
        // huge index.
        mIndexedDraws[index].StartIndex += startIndexDelta;
        mArgBufferValid = false;
    }
}

void AMultiDrawIndirectInventory::SetArgBuffer(AutoPtr<AVertexBuffer>& held, AVertexBuffer* buffer) {
    const std::scoped_lock lock(MutexOf(this));
    // Storing null over a buffer sets the flag as well, so a reader has to check for the buffer
    // besides the flag, as UploadArguments() does.
    if (held != buffer) {
        held = buffer;
        mArgBufferValid = true;
    }
}

ReturnPtr<AVertexBuffer> AMultiDrawIndirectInventory::SafeDrawArgBuffer() const {
    const std::scoped_lock lock(MutexOf(this));
    // The returned pointer is built before the lock is released, so it cannot be read halfway
    // through a SetArgBuffer().
    return mArgBuffer;
}

ReturnPtr<AVertexBuffer> AMultiDrawIndirectInventory::SafeIndexedDrawArgBuffer() const {
    const std::scoped_lock lock(MutexOf(this));
    return mIndexedArgBuffer;
}

} // namespace Vyr::Devices
