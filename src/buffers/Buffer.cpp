/*
 * Copies a buffer's name, state and owner, finds the cache it belongs to, and links it to an
 * instanced buffer kept as an attachment under one tag. The link is read and written under a spin
 * lock that a shared pool picks for the buffer. A link to another buffer is counted while one to
 * itself is a plain pointer, and both the getter and the cloning depend on that difference.
 */
#include "vyr/buffers/Buffer.h"

#include "vyr/objects/Threads.h"
#include "vyr/system/Sys.h"
#include "vyr/system/caches/BufferCache.h"
#include "vyr/system/caches/CacheManager.h"

namespace Vyr::Devices {
namespace {

const Threads::MutexPool<Threads::SpinMutex> gInstancedBufferMutexes;

} // namespace

UString* const IBuffer::mpInstancedBufferTag = Intern(L"InstancedBufferTag");
std::atomic<unsigned> IBuffer::mTimeStampGenerator{0};

IBuffer::IBuffer(const IBuffer& other)
    : IDeviceResource(other),
      mName(other.mName),
      mBufferState(other.mBufferState.load()),
      mOwner(other.mOwner) {}

IBuffer& IBuffer::operator=(const IBuffer& other) {
    IDeviceResource::operator=(other);
    mName = other.mName;
    mBufferState = other.mBufferState.load();
    mOwner = other.mOwner;
    return *this;
}

AResourceCache* IBuffer::Owner() const {
    const ACacheManager* caches = DeviceOrSystemCaches();
    if (!caches) {
        return nullptr;
    }
    // A stored owner counts only while the buffer has a virtual device; otherwise the shared
    // buffer cache answers for it.
    return mOwner && VirtualDevice() ? mOwner : &caches->Buffers();
}

void IBuffer::InstancedBuffer(IBuffer* buffer) {
    // The previous buffer may die with its attachment, which must not happen under a spin lock.
    AutoPtr<ARefCounted> previous;
    const Threads::Lock lock(gInstancedBufferMutexes.MutexFor(this));
    previous = GetAttachmentRefCountedData(mpInstancedBufferTag);
    RemoveAttachment(mpInstancedBufferTag);
    if (buffer == this) {
        // A counted reference to itself would keep the buffer alive for ever.
        AddAttachment(mpInstancedBufferTag, buffer);
    } else if (buffer) {
        AddRefCountedAttachment(mpInstancedBufferTag, buffer);
    }
}

IBuffer* IBuffer::InstancedBuffer() const {
    const Threads::Lock lock(gInstancedBufferMutexes.MutexFor(this));
    if (void* self = GetAttachmentData(mpInstancedBufferTag)) {
        return static_cast<IBuffer*>(self);
    }
    return static_cast<IBuffer*>(
        InterfaceCast<IDeviceResource>(GetAttachmentRefCountedData(mpInstancedBufferTag)));
}

void IBuffer::CloneAttachmentsOf(const IBuffer& source) {
    CloneAttachments(source);
    // A plain pointer to the source would dangle once the source is gone.
    if (source.InstancedBuffer() == &source) {
        // The getter has released the source's spin lock by now, so the two locks are not held
        // together.
        InstancedBuffer(this);
    }
}

void IBuffer::StampFrame() {
    FrameStamp(Sys::FrameStamp());
}

} // namespace Vyr::Devices
