/*
 * Hands out room in shared vertex and index buffers by appending at moving offsets. A caller asks
 * CanFit, maps a stream, writes, unmaps, steps past the data with Advance, and has SetVertexFormat
 * bind the buffers for the draw. A map at offset zero discards the old contents, while later maps
 * promise to leave earlier data alone. Mappings can also be held open over several writes, and are
 * then committed by ReleaseMappings. DynamicBufferSet gives out such buffers in turn and waits for
 * a buffer's fence before its room is used again.
 */
#include "vyr/buffers/dynamic/DynamicBuffer.h"

#include "foundation/NewOrNull.h"
#include "system/DeviceOfContext.h"
#include "vyr/buffers/IndexBuffer.h"
#include "vyr/buffers/VertexBufferSet.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/BufferCache.h"
#include "vyr/system/caches/CacheAccess.h"

#include <numeric>
#include <span>
#include <utility>

namespace Vyr::Devices {
namespace {

constexpr int kWordSize = sizeof(float);

} // namespace

DynamicBuffer::DynamicBuffer(AVirtualDevice* device, int vertexBytes, int indexBytes, bool multiStream,
                             bool perCommandList)
    : mDevice(device),
      mVertexCapacity(vertexBytes),
      mIndexCapacity(indexBytes),
      mIsMultiStream(multiStream),
      mIsPerCommandList(perCommandList) {
    CreateStorage();
    mVertexCounter = mIndexCounter = device->CommandListCounter();
}

DynamicBuffer::~DynamicBuffer() {
    ReleaseMappings();
}

void DynamicBuffer::CreateStorage() {
    BufferCache& cache = mDevice->GetBufferCache();
    const auto usage = mIsPerCommandList ? EResourceUsage::DynamicPerCommandList : EResourceUsage::Dynamic;
    for (AutoPtr<AVertexBuffer>& stream : std::span(mStreams).first(StreamCount())) {
        stream = cache.Acquire(nullptr, 0, mVertexCapacity / kWordSize, nullptr, usage, EAccessFlags::Write,
                               EBufferState::Device, /*dualBuffer=*/true);
    }
    // The set refers to the streams just replaced, so StreamSetFor has to build a new one.
    mStreamSet.Reset();
    mStreamSetSource.Reset();

    const bool isShort = mDevice->Caps()->ShortIndex();
    mIndexSize = isShort ? sizeof(std::uint16_t) : sizeof(std::uint32_t);
    if (mIndexCapacity > 0) {
        // Adding the remainder leaves room for a last partial index: 101 bytes of 16-bit indices
        // become 50 + 1 = 51.
        mIndexBuffer = cache.Acquire(mIndexCapacity / mIndexSize + mIndexCapacity % mIndexSize,
                                     isShort ? EElementFormat::Index16 : EElementFormat::Index32, isShort,
                                     nullptr, usage, EAccessFlags::Write, EBufferState::Device,
                                     /*dualBuffer=*/true);
    }
}

void DynamicBuffer::VirtualDevice(AVirtualDevice* device) {
    // One native device cannot draw from the storage of another.
    const bool changesRoot = device->VyrDevice() != mDevice->VyrDevice();
    // Held mappings belong to the present buffers and must be closed before CreateStorage replaces
    // them.
    ReleaseMappings();
    mDevice = device;
    if (changesRoot) {
        CreateStorage();
    }
    mVertexCounter = mIndexCounter = device->CommandListCounter();
}

// All streams draw on one allowance, though each buffer has the full capacity. With 1000 bytes and
// two streams at 300 and 200, 500 are free.
int DynamicBuffer::FreeVertexBytes() const {
    return mVertexCapacity -
           std::accumulate(mStreamOffsets.begin(), mStreamOffsets.begin() + StreamCount(), 0);
}

bool DynamicBuffer::CanFit(int vertexBytes, int indexBytes, bool multiStream) const {
    return multiStream == mIsMultiStream && vertexBytes <= FreeVertexBytes() &&
           indexBytes <= FreeIndexBytes();
}

// Steps past data already written. A mapping that is not held must be unmapped first, as the unmap
// reads the old offset. In a single stream, 4 vertices with a stride of 8 words add 4 * 8 * 4 =
// 128 bytes; with several streams, field i adds its own size to stream i.
void DynamicBuffer::Advance(const AVertexFormat& format, int vertexCount, int indexCount) {
    if (mIsMultiStream) {
        for (int stream = 0; stream < std::min(format.FieldCount(), kMaxStreams); ++stream) {
            mStreamOffsets[stream] += vertexCount * format[stream].SizeInMemory();
        }
    } else {
        mStreamOffsets[0] += vertexCount * format.Stride() * kWordSize;
    }
    mIndexOffset += indexCount * mIndexSize;
}

void DynamicBuffer::Reset() {
    // Comes first, because the number of bytes to commit is reckoned from the offsets cleared
    // below.
    ReleaseMappings();
    mStreamOffsets = {};
    mIndexOffset = 0;
    mFence = 0;
}

void DynamicBuffer::WaitForFence() const {
    if (mFence != 0) {
        mDevice->WaitForExecution(mFence);
    }
}

// Appending maps without overwrite, since the device may still be reading what lies before the
// offset. Discard is chosen at offset zero and, in per-command-list mode, when the counter differs
// from the stored one. The exchange runs at offset zero too, so the stored counter stays current.
EAccessFlags DynamicBuffer::AccessAt(int offset, std::uint64_t& counterAtLastMap) const {
    bool discard = offset == 0;
    if (mIsPerCommandList) {
        const std::uint64_t counter = mDevice->CommandListCounter();
        discard |= std::exchange(counterAtLastMap, counter) != counter;
    }
    return discard ? EAccessFlags::WriteDiscard : EAccessFlags::WriteNoOverwrite;
}

bool DynamicBuffer::HasCounterMoved(std::uint64_t counterAtLastMap) const {
    return mIsPerCommandList && counterAtLastMap != mDevice->CommandListCounter();
}

bool DynamicBuffer::IsStale() const {
    return HasCounterMoved(mVertexCounter);
}

float* DynamicBuffer::MapVertexRange(int stream, int offset, int bytes) {
    AVertexBuffer* const buffer = mStreams[stream];
    return buffer ? buffer->Map(0, AccessAt(offset, mVertexCounter), offset / kWordSize, bytes / kWordSize)
                  : nullptr;
}

void DynamicBuffer::UnMapVertexRange(int stream, int offset, int bytes) {
    if (AVertexBuffer* const buffer = mStreams[stream]) {
        buffer->UnMap(0, offset / kWordSize, bytes / kWordSize);
    }
}

void* DynamicBuffer::MapIndexRange(int offset, int bytes) {
    return mIndexBuffer
               ? mIndexBuffer->Map(AccessAt(offset, mIndexCounter), offset / mIndexSize, bytes / mIndexSize)
               : nullptr;
}

void DynamicBuffer::UnMapIndexRange(int offset, int bytes) {
    if (mIndexBuffer) {
        mIndexBuffer->UnMap(offset / mIndexSize, bytes / mIndexSize);
    }
}

/// The address of so many bytes at `offset` in the held mapping, which `open(offset, bytes)` makes when there
/// is none; a map that `open` could not make it has already unmapped.
template <class Open>
std::byte* DynamicBuffer::MapHeld(HeldMapping& held, int offset, int bytes, int capacity,
                                  std::uint64_t counter, Open open) {
    if (held.data && HasCounterMoved(counter)) {
        ReleaseMappings(); // A new command list discards at its first map.
    }
    if (!held.data) {
        // Maps all the rest of the buffer, so later requests need no new map. Held from 200 of
        // 1000 bytes, a request for 100 bytes at 320 gets the data pointer plus 120. One for 700
        // bytes there would pass the end and gets null, while the mapping stays held.
        held = {open(offset, capacity - offset), offset};
    }
    return held.data && offset + bytes <= capacity ? held.data + (offset - held.start) : nullptr;
}

float* DynamicBuffer::MapVertexStream(int bytes, int stream) {
    const int offset = mStreamOffsets[stream];
    if (!mHoldsMappings) {
        return MapVertexRange(stream, offset, bytes);
    }
    const auto open = [&](int from, int size) {
        float* const data = MapVertexRange(stream, from, size);
        if (!data) {
            UnMapVertexRange(stream, from, size);
        }
        return reinterpret_cast<std::byte*>(data);
    };
    return reinterpret_cast<float*>(
        MapHeld(mHeldStreams[stream], offset, bytes, mVertexCapacity, mVertexCounter, open));
}

// Held mappings are left for ReleaseMappings to commit. Otherwise the offset must still be the one
// used for the map, so Advance may not come in between.
void DynamicBuffer::UnMapVertexStream(int bytes, int stream) {
    if (!mHoldsMappings) {
        UnMapVertexRange(stream, mStreamOffsets[stream], bytes);
    }
}

void* DynamicBuffer::MapIndexStream(int bytes) {
    if (!mHoldsMappings) {
        return MapIndexRange(mIndexOffset, bytes);
    }
    const auto open = [&](int from, int size) {
        void* const data = MapIndexRange(from, size);
        if (!data) {
            UnMapIndexRange(from, size);
        }
        return static_cast<std::byte*>(data);
    };
    return MapHeld(mHeldIndices, mIndexOffset, bytes, mIndexCapacity, mIndexCounter, open);
}

void DynamicBuffer::UnMapIndexStream(int bytes) {
    if (!mHoldsMappings) {
        UnMapIndexRange(mIndexOffset, bytes);
    }
}

void DynamicBuffer::HoldMappings(bool hold) {
    if (!hold) {
        ReleaseMappings();
    }
    mHoldsMappings = hold;
}

// Commits only the bytes up to the current offset: a mapping opened at 200, with the offset now at
// 520, is unmapped with 320. Data not yet counted by Advance are left out. Each record is emptied
// as it is read, so a second call does nothing.
void DynamicBuffer::ReleaseMappings() {
    for (int stream = 0; stream < kMaxStreams; ++stream) {
        if (const HeldMapping held = std::exchange(mHeldStreams[stream], {}); held.data) {
            UnMapVertexRange(stream, held.start, mStreamOffsets[stream] - held.start);
        }
    }
    if (const HeldMapping held = std::exchange(mHeldIndices, {}); held.data) {
        UnMapIndexRange(held.start, mIndexOffset - held.start);
    }
}

/// The streams that the format's fields need, as one vertex buffer.
VertexBufferSet& DynamicBuffer::StreamSetFor(AVertexFormat& format) {
    // The set is reused while the same format object comes back. Otherwise the format is cloned,
    // because ToMultiStream rewrites streams and offsets that the caller still needs.
    if (mStreamSetSource != &format) {
        const AutoPtr<AVertexFormat> separated = format.Clone();
        separated->ToMultiStream();
        const int count = std::min(format.FieldCount(), kMaxStreams);
        mStreamSet = new VertexBufferSet(mDevice, separated, count);
        for (int stream = 0; stream < count && mStreams[stream]; ++stream) {
            mStreams[stream]->VertexFormat(AcquireFormat(mDevice, separated, stream));
            mStreamSet->Add(mStreams[stream]);
        }
        mStreamSetSource = &format;
    }
    return *mStreamSet;
}

void DynamicBuffer::SetVertexFormat(ADrawContext& context, AVertexFormat* format, int startBytes,
                                    int vertexCount, bool useIndices) {
    ReleaseMappings(); // The device draws only what has been committed.
    if (AVertexBuffer* const vertices = mIsMultiStream ? &StreamSetFor(*format) : mStreams[0].Get()) {
        if (!mIsMultiStream) {
            vertices->StartOffset(0, startBytes / kWordSize);
            vertices->VertexFormat(format);
        }
        vertices->VertexCount(vertexCount);
        vertices->Activate(context);
    }
    // The device could otherwise keep the index buffer of an earlier draw, so it is cleared for a
    // draw without indices and when activation fails.
    if (!useIndices || !mIndexBuffer || !mIndexBuffer->Activate(context)) {
        DeviceOf(context).SetIndexBuffer(nullptr);
    }
}

// Passes one device event to the index buffer and the streams. A failure does not keep later
// streams from hearing of it, as &= evaluates both sides. After a restore the offsets return to
// zero, so the next map discards.
bool DynamicBuffer::Notify(DeviceNotification notification) {
    ReleaseMappings();
    bool succeeded = !mIndexBuffer || (*mIndexBuffer.*notification)();
    for (AVertexBuffer* stream : mStreams) {
        succeeded &= !stream || (stream->*notification)();
    }
    if (notification == &IDeviceResource::OnDeviceRestored) {
        Reset();
    }
    return succeeded;
}

bool DynamicBuffer::OnDeviceLost() {
    return Notify(&IDeviceResource::OnDeviceLost);
}

bool DynamicBuffer::OnDeviceDispose() {
    return Notify(&IDeviceResource::OnDeviceDispose);
}

bool DynamicBuffer::OnDeviceRestored() {
    return Notify(&IDeviceResource::OnDeviceRestored);
}

// DynamicBufferSet

DynamicBufferSet::DynamicBufferSet(AVirtualDevice* device, int count, int vertexBytes, int indexBytes,
                                   bool multiStream, bool perCommandList)
    : mVertexSize(vertexBytes), mIndexSize(indexBytes), mIsMultiStream(multiStream) {
    for (int i = 0; i < count; ++i) {
        mBuffers.push_back(
            MakeUnique<DynamicBuffer>(device, vertexBytes, indexBytes, multiStream, perCommandList));
    }
}

bool DynamicBufferSet::Is(int vertexBytes, int indexBytes, bool multiStream) const {
    return mVertexSize == vertexBytes && mIndexSize == indexBytes && mIsMultiStream == multiStream;
}

// Larger sizes will do here, while Is() wants the exact ones.
bool DynamicBufferSet::CanServe(int vertexBytes, int indexBytes, bool multiStream) const {
    return !IsEmpty() && mVertexSize >= vertexBytes && mIndexSize >= indexBytes &&
           mIsMultiStream == multiStream;
}

DynamicBuffer* DynamicBufferSet::NextBuffer() {
    if (IsEmpty()) {
        return nullptr;
    }
    DynamicBuffer& buffer = *mBuffers[mCurrent];
    // The wait must precede Reset(), which forgets the fence, and any new write over data the
    // device may still read.
    buffer.WaitForFence();
    buffer.Reset();
    mCurrent = (mCurrent + 1) % mBuffers.size();
    return &buffer;
}

std::unique_ptr<DynamicBuffer> DynamicBufferSet::TakeBuffer() {
    // Takes the buffer after the next one, so the next keeps its turn unless it is the only one.
    // With three buffers and mCurrent at 2, position 0 goes and mCurrent drops to 1, still naming
    // the same buffer. The set must not be empty, or the remainder divides by zero.
    const std::size_t position = (mCurrent + 1) % mBuffers.size();
    std::unique_ptr<DynamicBuffer> buffer = std::move(mBuffers[position]);
    mBuffers.erase(mBuffers.begin() + position);
    if (position < mCurrent) {
        --mCurrent;
    }
    return buffer;
}

void DynamicBufferSet::ReturnBuffer(std::unique_ptr<DynamicBuffer> buffer) {
    mBuffers.insert(mCurrent > 0 ? mBuffers.begin() + (mCurrent - 1) : mBuffers.end(), std::move(buffer));
}

bool DynamicBufferSet::Notify(DeviceNotification notification) {
    bool succeeded = true;
    for (const auto& buffer : mBuffers) {
        succeeded &= buffer->Notify(notification);
    }
    return succeeded;
}

bool DynamicBufferSet::OnDeviceLost() {
    return Notify(&IDeviceResource::OnDeviceLost);
}

bool DynamicBufferSet::OnDeviceDispose() {
    return Notify(&IDeviceResource::OnDeviceDispose);
}

bool DynamicBufferSet::OnDeviceRestored() {
    return Notify(&IDeviceResource::OnDeviceRestored);
}

} // namespace Vyr::Devices
