#pragma once

// The half of BufferImp that gives access to the data and carries a write to every copy of them.

#include "buffers/BufferResidency.h"
#include "vyr/objects/Threads.h"

namespace Vyr::Devices {

/// Orders the readers of a buffer, so that the first may load its data and the last may free them.
inline const Threads::MutexPool<> sReaderMutexes;

template <class Base>
Threads::Mutex& BufferImp<Base>::ReadersMutex() const {
    return sReaderMutexes.MutexFor(this);
}

template <class Base>
bool BufferImp<Base>::IsMappable(EAccessFlags access) const {
    return !IsDeviceBufferLive() || mDeviceBuffer->IsMappable(access);
}

template <class Base>
void* BufferImp<Base>::MapDeviceBuffer(EAccessFlags access, unsigned first, unsigned count) {
    return IsDeviceBufferLive() ? mDeviceBuffer->Map(access, first, count) : nullptr;
}

template <class Base>
void BufferImp<Base>::UnMapDeviceBuffer() {
    if (IsDeviceBufferLive()) {
        mDeviceBuffer->UnMap();
    }
}

template <class Base>
bool BufferImp<Base>::IsValidRange(unsigned first, unsigned count) const {
    return (first == 0 || count != 0) && std::uint64_t(first) + count <= MappableCount();
}

template <class Base>
void* BufferImp<Base>::MapImpl(EAccessFlags access, unsigned first, unsigned count, EBufferState state) {
    const std::shared_lock paging(mPagingLock);
    this->StampFrame();
    const bool valid =
        (state == EBufferState::System || state == EBufferState::Transient) && IsValidRange(first, count);

    if (access == EAccessFlags::Read) {
        const Threads::Lock lock(ReadersMutex());
        // Readers share one mapping, so each maps everything.
        std::byte* data = mGate.EnterRead() && valid ? MapBuffer(access, 0, 0, state) : nullptr;
        return data ? data + ByteOffset(first) : nullptr;
    }

    if (!mGate.EnterWrite()) {
        return nullptr;
    }
    std::byte* data = valid ? MapBuffer(access, first, count, state) : nullptr;
    mWriteSucceeded = data != nullptr;
    mWriteEnd = first + count;
    mGate.EstablishWrite();
    return data;
}

/// The address of element `first` in the copy that is cheapest to reach.
template <class Base>
std::byte* BufferImp<Base>::MapBuffer(EAccessFlags access, unsigned first, unsigned count,
                                      EBufferState state) {
    if (!mSystemCopy && mMappedBuffer) {
        return mMappedBuffer + ByteOffset(first);
    }
    if (!mSystemCopy && CanMapDevice(access)) {
        return MapThroughDevice(access, first, count, state);
    }
    return LoadSystemCopy(state) ? mSystemCopy + ByteOffset(first) : nullptr;
}

template <class Base>
bool BufferImp<Base>::CanMapDevice(EAccessFlags access) const {
    if (!mDeviceBuffer || (access != EAccessFlags::WriteDiscard && !IsDeviceBufferLive())) {
        return false;
    }
    // A write that went straight to the device would make the page useless.
    return mDeviceBuffer->IsMappable(access) && !PageIsOnlyReadableCopy();
}

template <class Base>
std::byte* BufferImp<Base>::MapThroughDevice(EAccessFlags access, unsigned first, unsigned count,
                                             EBufferState state) {
    if (!EnsureResident()) {
        return nullptr;
    }
    if (void* data = mDeviceBuffer->Map(access, first, count)) {
        this->BufferState(EBufferState::DeviceMapped);
        return static_cast<std::byte*>(data);
    }
    if (Has(EBufferState::DeviceMapped)) {
        return nullptr; // Other readers are using the mapping, and the last of them ends it.
    }

    mDeviceBuffer->UnMap();
    if (!ReadBackSystemCopy()) {
        return nullptr;
    }
    // An index buffer's copy is only a shadow of its device buffer, and goes with the mapping.
    if (this->BufferType() == EBufferType::Vertex) {
        this->BufferState(state);
    }
    return mSystemCopy + ByteOffset(first);
}

template <class Base>
void BufferImp<Base>::UnMapImpl(unsigned first, unsigned count) {
    switch (mGate.LeaveWrite()) {
        case MapGate::ELeave::Left: break;
        case MapGate::ELeave::NotWriting: {
            const Threads::Lock lock(ReadersMutex());
            if (mGate.HasOneReader()) {
                EndMapping();
            }
            mGate.LeaveRead();
            break;
        }
        case MapGate::ELeave::MustCommit: {
            // After a refusal the range may be the refused caller's, which says nothing about the write.
            const bool wholeBuffer = mGate.TakeContended() || count == 0 || !IsValidRange(first, count);
            const bool wroteRange = mWriteSucceeded && !wholeBuffer;
            if (mWriteSucceeded && wholeBuffer) {
                CommitWrite(0,
                            std::min(std::max(unsigned(this->ElementCount()), mWriteEnd), MappableCount()));
            } else if (wroteRange) {
                CommitWrite(first, count);
            }
            EndMapping(wroteRange ? first : 0, wroteRange ? count : 0);
            mGate.EndExclusive();
        }
    }
}

/// Frees whatever existed only for the mapping.
template <class Base>
void BufferImp<Base>::EndMapping(unsigned writtenFirst, unsigned writtenCount) {
    if (mSystemCopy && !Has(EBufferState::System)) {
        DestroySystemMemoryBuffer();
    }
    if (Has(EBufferState::DeviceMapped) && writtenCount > 0) {
        mDeviceBuffer->UnMapWritten(writtenFirst, writtenCount);
        this->ChangeState(EBufferState::None, EBufferState::DeviceMapped);
    } else if (Has(EBufferState::DeviceMapped)) {
        mDeviceBuffer->UnMap();
        this->ChangeState(EBufferState::None, EBufferState::DeviceMapped);
    }
    mMappedBuffer = nullptr;
}

/// Brings the other copies into line with the one that was written to, or drops them.
template <class Base>
void BufferImp<Base>::CommitWrite(unsigned first, unsigned count) {
    MarkUpdated();
    if (!mSystemCopy) {
        // The write went to the device, by a mapping of our own or by one that `MappedBuffer` was told of.
        if (mDeviceBuffer) {
            ReleaseDiskPage();
        }
        return;
    }

    // A vertex buffer that is not resident in system memory is uploaded whole when it is next drawn.
    const bool keepsDeviceCopy =
        Has(EBufferState::Device) && (Has(EBufferState::System) || this->BufferType() == EBufferType::Index);
    const bool uploaded =
        keepsDeviceCopy &&
        (count == 0 || mDeviceBuffer->Update(int(first), int(count), mSystemCopy + ByteOffset(first), false));
    if (!uploaded) {
        ReleaseDeviceBuffer();
    }

    if (Has(EBufferState::Transient)) {
        if (!StorePage(mSystemCopy, true)) {
            KeepSystemCopy();
        }
    } else {
        ReleaseDiskPage();
        if (!uploaded) {
            KeepSystemCopy();
        }
    }
}

template <class Base>
bool BufferImp<Base>::UpdateImpl(int first, int count, const void* data, bool hint) {
    if (!data || first < 0 || count < 0 || std::int64_t(first) + count > MappableCount()) {
        return false;
    }
    const std::shared_lock paging(mPagingLock);
    if (!mGate.TryBeginExclusive()) {
        return false;
    }
    const ScopeExit leave([&] { mGate.EndExclusive(); });

    if (!mSystemCopy && mDeviceBuffer) {
        return UpdateDevice(first, count, data, hint);
    }

    this->StampFrame();
    std::byte* elements = MapBuffer(EAccessFlags::Write, 0, 0, EBufferState::Transient);
    if (elements) {
        std::memcpy(elements + ByteOffset(first), data, ByteOffset(count));
        CommitWrite(first, count);
    }
    EndMapping();
    return elements != nullptr;
}

template <class Base>
bool BufferImp<Base>::UpdateDevice(int first, int count, const void* data, bool hint) {
    // The page is loaded before anything changes, so that a disk that fails leaves the copies alike.
    if (!EnsureResident() || (PageIsOnlyReadableCopy() && !LoadSystemCopy(EBufferState::Transient))) {
        return false;
    }
    const ScopeExit end([&] { EndMapping(); });
    MarkUpdated();
    if (!mDeviceBuffer->Update(first, count, data, hint)) {
        return false;
    }

    if (!mSystemCopy) {
        ReleaseDiskPage();
        return true;
    }
    std::memcpy(mSystemCopy + ByteOffset(first), data, ByteOffset(count));
    if (!StorePage(mSystemCopy, true)) {
        KeepSystemCopy();
    }
    return true;
}

template <class Base>
bool BufferImp<Base>::MoveToDevice(AVirtualDevice* device) {
    if (!device) {
        return false;
    }
    this->StampFrame();
    AVirtualDevice* root = device->VyrDevice() ? device->VyrDevice() : device;
    const auto belongs = [&] { return this->VirtualDevice() == device || this->VirtualDevice() == root; };
    if (belongs() && this->IsHwBuffer()) {
        return true;
    }

    const Threads::Lock lock(ReadersMutex());
    if (!belongs()) {
        ChangeOwningDevice(root);
    }
    if (this->IsHwBuffer()) {
        return true;
    }
    return Has(EBufferState::System) ? RealizeToHWMemory(!Has(EBufferState::DualBuffer)) : PageToHWMemory();
}

} // namespace Vyr::Devices
