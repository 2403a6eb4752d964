#include "vyr/buffers/dynamic/DynamicBuffer.h"

#include "buffers/DeviceOfContext.h"
#include "vyr/buffers/IndexBuffer.h"
#include "vyr/buffers/VertexBufferSet.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/BufferCache.h"
#include "vyr/system/caches/CacheAccess.h"

#include <numeric>
#include <span>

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

DynamicBuffer::~DynamicBuffer() = default;

void DynamicBuffer::CreateStorage() {
    BufferCache& cache = mDevice->GetBufferCache();
    const auto usage = mIsPerCommandList ? EResourceUsage::DynamicPerCommandList : EResourceUsage::Dynamic;
    for (AutoPtr<AVertexBuffer>& stream : std::span(mStreams).first(StreamCount())) {
        stream = cache.Acquire(nullptr, 0, mVertexCapacity / kWordSize, nullptr, usage, EAccessFlags::Write,
                               EBufferState::Device, /*dualBuffer=*/true);
    }
    mStreamSet.Reset();
    mStreamSetSource.Reset();

    const bool isShort = mDevice->Caps()->ShortIndex();
    mIndexSize = isShort ? sizeof(std::uint16_t) : sizeof(std::uint32_t);
    if (mIndexCapacity > 0) {
        mIndexBuffer = cache.Acquire(mIndexCapacity / mIndexSize + mIndexCapacity % mIndexSize,
                                     isShort ? EElementFormat::Index16 : EElementFormat::Index32, isShort,
                                     nullptr, usage, EAccessFlags::Write, EBufferState::Device,
                                     /*dualBuffer=*/true);
    }
}

void DynamicBuffer::VirtualDevice(AVirtualDevice* device) {
    // One native device cannot draw from the storage of another.
    const bool changesRoot = device->VyrDevice() != mDevice->VyrDevice();
    mDevice = device;
    if (changesRoot) {
        CreateStorage();
    }
    mVertexCounter = mIndexCounter = device->CommandListCounter();
}

int DynamicBuffer::FreeVertexBytes() const {
    return mVertexCapacity -
           std::accumulate(mStreamOffsets.begin(), mStreamOffsets.begin() + StreamCount(), 0);
}

bool DynamicBuffer::CanFit(int vertexBytes, int indexBytes, bool multiStream) const {
    return multiStream == mIsMultiStream && vertexBytes <= FreeVertexBytes() &&
           indexBytes <= FreeIndexBytes();
}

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
    mStreamOffsets = {};
    mIndexOffset = 0;
    mFence = 0;
}

void DynamicBuffer::WaitForFence() const {
    if (mFence != 0) {
        mDevice->WaitForExecution(mFence);
    }
}

EAccessFlags DynamicBuffer::AccessAt(int offset, std::uint64_t& counterAtLastMap) const {
    bool discard = offset == 0;
    if (mIsPerCommandList) {
        const std::uint64_t counter = mDevice->CommandListCounter();
        discard |= std::exchange(counterAtLastMap, counter) != counter;
    }
    return discard ? EAccessFlags::WriteDiscard : EAccessFlags::WriteNoOverwrite;
}

bool DynamicBuffer::IsStale() const {
    return mIsPerCommandList && mVertexCounter != mDevice->CommandListCounter();
}

float* DynamicBuffer::MapVertexStream(int bytes, int stream) {
    AVertexBuffer* const buffer = mStreams[stream];
    const int offset = mStreamOffsets[stream];
    return buffer ? buffer->Map(0, AccessAt(offset, mVertexCounter), offset / kWordSize, bytes / kWordSize)
                  : nullptr;
}

void DynamicBuffer::UnMapVertexStream(int bytes, int stream) {
    if (AVertexBuffer* const buffer = mStreams[stream]) {
        buffer->UnMap(0, mStreamOffsets[stream] / kWordSize, bytes / kWordSize);
    }
}

void* DynamicBuffer::MapIndexStream(int bytes) {
    return mIndexBuffer ? mIndexBuffer->Map(AccessAt(mIndexOffset, mIndexCounter), mIndexOffset / mIndexSize,
                                            bytes / mIndexSize)
                        : nullptr;
}

void DynamicBuffer::UnMapIndexStream(int bytes) {
    if (mIndexBuffer) {
        mIndexBuffer->UnMap(mIndexOffset / mIndexSize, bytes / mIndexSize);
    }
}

/// The streams that the format's fields need, as one vertex buffer.
VertexBufferSet& DynamicBuffer::StreamSetFor(AVertexFormat& format) {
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
    if (AVertexBuffer* const vertices = mIsMultiStream ? &StreamSetFor(*format) : mStreams[0].Get()) {
        if (!mIsMultiStream) {
            vertices->StartOffset(0, startBytes / kWordSize);
            vertices->VertexFormat(format);
        }
        vertices->VertexCount(vertexCount);
        vertices->Activate(context);
    }
    if (!useIndices || !mIndexBuffer || !mIndexBuffer->Activate(context)) {
        DeviceOf(context).SetIndexBuffer(nullptr);
    }
}

bool DynamicBuffer::Notify(DeviceNotification notification) {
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
            std::make_unique<DynamicBuffer>(device, vertexBytes, indexBytes, multiStream, perCommandList));
    }
}

bool DynamicBufferSet::Is(int vertexBytes, int indexBytes, bool multiStream) const {
    return mVertexSize == vertexBytes && mIndexSize == indexBytes && mIsMultiStream == multiStream;
}

bool DynamicBufferSet::CanServe(int vertexBytes, int indexBytes, bool multiStream) const {
    return !IsEmpty() && mVertexSize >= vertexBytes && mIndexSize >= indexBytes &&
           mIsMultiStream == multiStream;
}

DynamicBuffer* DynamicBufferSet::NextBuffer() {
    if (IsEmpty()) {
        return nullptr;
    }
    DynamicBuffer& buffer = *mBuffers[mCurrent];
    buffer.WaitForFence();
    buffer.Reset();
    mCurrent = (mCurrent + 1) % mBuffers.size();
    return &buffer;
}

std::unique_ptr<DynamicBuffer> DynamicBufferSet::TakeBuffer() {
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
