/*
 * Keeps a buffer's data in up to three copies, a block of system memory, a device buffer and a
 * page on disk, with state flags that tell which of them count. A draw pulls the data towards the
 * device through `TransferToHWMemory`, from a resident system copy or else from the page. Memory
 * pressure pushes them the other way through `DisposeOld`. The moves make the new copy before they
 * free the old one, and they rely on each write having updated or dropped the page, since a page
 * of the right size is taken as current.
 */
#pragma once

// The half of BufferImp that makes the copies of the data and moves them between device, memory and disk.

#include "platform/HugePages.h"
#include "vyr/buffers/BufferImp.h"
#include "vyr/buffers/DeviceBuffer.h"
#include "vyr/buffers/Pager.h"
#include "vyr/objects/MemoryMonitor.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/Scope.h"
#include "vyr/system/DeviceNames.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/BufferCache.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>

namespace Vyr::Devices {

using ByteBlock = std::unique_ptr<std::byte, VyrDeleter>;

/// A block whose bytes from `filled` on are zero; the caller fills those before. Null when out of memory.
inline ByteBlock AllocateBlock(std::size_t size, std::size_t filled) {
    ByteBlock block(VyrAllocateArray<std::byte>(size));
    if (block) {
        Platform::AdviseHugePages(block.get(), size); // Before the first touch, which faults the pages in.
        // `filled` must not exceed `size`, or the unsigned difference would wrap. With a size of
        // 4096 and 1000 bytes filled, the last 3096 are cleared.
        std::memset(block.get() + filled, 0, size - filled);
    } else {
        ObjModel::HandleOutOfMemory();
    }
    return block;
}

inline bool ReadPage(const PageHandle& page, void* data) {
    BinaryPager* pager = DiskManager::BinaryPager(true);
    // The pager gets the address of this function's own parameter, so the caller's pointer cannot
    // change. After a failure the contents of the block are unknown, and both callers drop it.
    if (pager && pager->LoadPage(&page, &data)) {
        return true;
    }
    ObjModel::Warning(L"Cannot read a buffer from its page file.");
    return false;
}

template <class Base>
BufferImp<Base>::BufferImp(AVirtualDevice* device, bool dualBuffer)
    : Base(device, dualBuffer ? EBufferState::DualBuffer : EBufferState::None) {}

template <class Base>
BufferImp<Base>::~BufferImp() = default;

template <class Base>
std::uint64_t BufferImp<Base>::SizeInMemory(EMemoryScope scope) const {
    // `All` is the size of the data themselves, not the sum of the copies. A system copy is also
    // reported at that size, although its block can be larger if it was loaded from a larger page.
    switch (scope) {
        case EMemoryScope::All: return LogicalSize();
        case EMemoryScope::System: return mSystemCopy ? LogicalSize() : 0;
        case EMemoryScope::Device:
            return mDeviceBuffer ? mDeviceBuffer->DeviceSizeInMemory(LogicalSize()) : 0;
        case EMemoryScope::PageFile: return mPage ? std::max(mPage->Size(), 0) : 0;
    }
    return 0;
}

template <class Base>
bool BufferImp<Base>::IsDynamic() const {
    return this->Usage() == EResourceUsage::Dynamic || this->Usage() == EResourceUsage::DynamicPerCommandList;
}

// Creation

template <class Base>
void BufferImp<Base>::PlaceInitialData(EBufferState state, const void* data) {
    bool needsSystemCopy = false; // Also wherever the wanted place cannot take the data.
    // `DualBuffer` is masked out because it goes along with a place and is not one itself; left
    // in, it would match none of the cases.
    switch (state & ~EBufferState::DualBuffer) {
        case EBufferState::Disk:
        case EBufferState::DeviceFromDisk: needsSystemCopy = !StorePage(data, false); break;
        case EBufferState::System:
        case EBufferState::DeviceAndSystem: needsSystemCopy = true; break;
        case EBufferState::Device:
            if (!this->VirtualDevice()) {
                break;
            }
            mDeviceBuffer = NewDeviceBuffer(data);
            if (mDeviceBuffer) {
                this->BufferState(EBufferState::Device);
            }
            // Either failure leads to a system copy: no device buffer came about, or it needs a
            // page beside it and the page could not be written.
            needsSystemCopy = !mDeviceBuffer || (mDeviceBuffer->NeedsDiskCopy() && !StorePage(data, false));
            break;
        default: ObjModel::Warning(L"Invalid buffer state!");
    }

    // A system copy that exists already is kept as it stands, without `data` being copied into it.
    // Otherwise one is allocated and filled, or zeroed if `data` is null.
    if (!needsSystemCopy) {
        DestroySystemMemoryBuffer();
    } else if (mSystemCopy || AllocateSystemCopy(data, LogicalSize())) {
        KeepSystemCopy();
    }
}

template <class Base>
void BufferImp<Base>::PlaceInitialPage(EBufferState state, const PageHandle& page) {
    mPage = const_cast<PageHandle*>(&page); // Shared by its count; the buffer keeps it current.
    bool loaded = false;
    switch (state & ~EBufferState::DualBuffer) {
        case EBufferState::Disk: break;
        case EBufferState::System: loaded = PageToSysMemory(EBufferState::System); break;
        case EBufferState::Device: loaded = PageToHWMemory(); break;
        default: ObjModel::Warning(L"Invalid buffer state."); return;
    }
    // The page still holds the data after a failed load, so the buffer counts as being on disk,
    // and a later `TransferToHWMemory` tries the page again.
    if (!loaded) {
        this->BufferState(EBufferState::Disk);
    }
}

// No copy of the client's data is made: the device buffer is created without any, and the access
// is only noted. `DisposeOld` leaves a buffer alone while its state is exactly `Client`.
template <class Base>
void BufferImp<Base>::InitializeAsClient(EAccessFlags access) {
    this->ResetState(EBufferState::Client);
    this->mAccess = access;
    if (this->VirtualDevice()) {
        mDeviceBuffer = NewDeviceBuffer(nullptr);
    }
}

template <class Base>
EBufferState BufferImp<Base>::StateForClone() const {
    using enum EBufferState;
    const EBufferState state = this->BufferState() & ~DualBuffer;
    // These two are compared whole, so any further flag sends the buffer on to the tests below.
    if (state == Client || state == DeviceFromDisk) {
        return state;
    }
    // Must come before the test for the device alone, which a buffer in both places would pass
    // too. An evicted buffer counts as a device one, and what has neither a device nor a system
    // flag, such as a transient copy, ends as `Disk`.
    if (Has(DeviceAndSystem)) {
        return DeviceAndSystem;
    }
    if (HasAny(state, Device | Evicted)) {
        return Device;
    }
    return Has(System) ? System : Disk;
}

// The system copy

template <class Base>
bool BufferImp<Base>::AllocateSystemCopy(const void* data, std::size_t size) {
    // The block covers the whole buffer even if less is supplied: 1000 bytes of data for a buffer
    // of 1200 give a block of 1200 with the last 200 zeroed. Without data all of it is zeroed.
    const std::size_t total = std::max(size, LogicalSize());
    ByteBlock block = AllocateBlock(total, data ? size : 0);
    if (!block) {
        return false;
    }
    if (data) {
        std::memcpy(block.get(), data, size);
    }
    // There must be no system copy yet, for the old pointer would be overwritten and not freed.
    // The size is remembered so that the monitor is later reduced by exactly what is added here,
    // even if the logical size has changed. The state flags are left to the caller.
    mSystemCopy = block.release();
    mSystemCopySize = total;
    ObjModel::mMemoryMonitor->AddToSystemMemory(std::int64_t(total));
    return true;
}

// Also called when there is no system copy; the remembered size is then 0 and the monitor's total
// stays as it is.
template <class Base>
void BufferImp<Base>::DestroySystemMemoryBuffer() {
    VyrDelete(std::exchange(mSystemCopy, nullptr));
    ObjModel::mMemoryMonitor->ReduceFromSystemMemory(std::int64_t(std::exchange(mSystemCopySize, 0)));
    this->ChangeState(EBufferState::None, EBufferState::System | EBufferState::Transient);
}

/// Makes the system copy a resident one, however it came about.
template <class Base>
void BufferImp<Base>::KeepSystemCopy() {
    // `EndMapping` frees a system copy that lacks `System`, so this flag is what lets the copy
    // outlive a mapping.
    this->ChangeState(EBufferState::System, EBufferState::Transient);
}

template <class Base>
bool BufferImp<Base>::LoadSystemCopy(EBufferState state) {
    // An existing copy is taken as it is, and its state is not changed to the one asked for.
    if (mSystemCopy) {
        return true;
    }
    if (!HasPage() || mPage->Size() <= 0 || !AllocateSystemCopy(nullptr, std::size_t(mPage->Size()))) {
        return false;
    }
    // On failure the block has to go, since a non-null `mSystemCopy` is taken everywhere as
    // holding the data.
    if (!ReadPage(*mPage, mSystemCopy)) {
        DestroySystemMemoryBuffer();
        return false;
    }
    // Only `Transient` is passed on; any other request makes the copy resident.
    this->BufferState(state == EBufferState::Transient ? state : EBufferState::System);
    return true;
}

/// Makes a system copy from the device buffer. The state does not tell of it yet.
template <class Base>
bool BufferImp<Base>::ReadBackSystemCopy() {
    const void* data = mDeviceBuffer->Map(EAccessFlags::Read, 0, 0);
    // Runs after the return value is worked out, so the copying is done while the mapping still
    // stands. It also runs if `Map` gave null. Nobody else may be reading through the device
    // mapping, because this would end it for them too.
    const ScopeExit unmap([&] { mDeviceBuffer->UnMap(); });
    return data && AllocateSystemCopy(data, LogicalSize());
}

// The page

/// Makes the page hold `data`, or zeros for null. Unless they have `changed`, a page that exists holds them.
template <class Base>
bool BufferImp<Base>::StorePage(const void* data, bool changed) {
    const std::size_t size = LogicalSize();
    if (size == 0) {
        return false;
    }
    // Lives until the function returns, as `data` points into it while the page is written.
    const ByteBlock zeros = data ? nullptr : AllocateBlock(size, 0);
    if (!data) {
        data = zeros.get();
    }

    // The pager takes sizes as `int`, so a buffer of 2147483648 bytes, one more than `INT_MAX`, is
    // treated like one without a pager: nothing is stored and the caller must keep the data
    // elsewhere.
    BinaryPager* pager = size <= INT_MAX ? DiskManager::BinaryPager(true) : nullptr;
    bool stored = false;
    // A page of the same size is reused, and written only if the data have changed; if that update
    // fails, no new page is tried. A page of another size, or none, leads to a new one.
    if (pager && HasPage() && mPage->Size() == int(size)) {
        stored = !changed || pager->UpdatePage(mPage, data, int(size));
    } else if (PageHandle* page = pager ? pager->CreatePageHandle(data, int(size)) : nullptr) {
        mPage = page;
        stored = true;
    }

    if (stored) {
        this->BufferState(EBufferState::Disk);
        return true;
    }
    ObjModel::Warning(L"Cannot write a buffer to its page file.");
    // After a change the old page holds outdated data and must not be read again. Without a change
    // it is left in place.
    if (changed) {
        ReleaseDiskPage();
    }
    return false;
}

template <class Base>
void BufferImp<Base>::ReleaseDiskPage() {
    if (HasPage()) {
        mPage.Reset();
    }
    this->ChangeState(EBufferState::None, EBufferState::Disk);
}

/// Whether the data could not be read again if the page were dropped. Dynamic buffers never need to be.
template <class Base>
bool BufferImp<Base>::PageIsOnlyReadableCopy() const {
    // `IsMappable` also answers true when no device buffer is live, so liveness has to be asked
    // first. For a static buffer with a page, no system copy and a device buffer that cannot be
    // read, the result is true, and `CanMapDevice` then refuses a direct write.
    return HasPage() && !mSystemCopy && !IsDynamic() &&
           !(IsDeviceBufferLive() && IsMappable(EAccessFlags::Read));
}

// The device buffer

template <class Base>
void* BufferImp<Base>::DeviceObject() const {
    return mDeviceBuffer ? mDeviceBuffer->DeviceObject() : nullptr;
}

template <class Base>
void* BufferImp<Base>::AsUnorderedAccessView(int view) {
    // Asking for a view counts as use, so the stamp is renewed even if there is no device buffer
    // and the result is null.
    this->StampFrame();
    return mDeviceBuffer ? mDeviceBuffer->AsUnorderedAccessView(view) : nullptr;
}

template <class Base>
void* BufferImp<Base>::AsShaderResourceView(int view) {
    this->StampFrame();
    return mDeviceBuffer ? mDeviceBuffer->AsShaderResourceView(view) : nullptr;
}

// There must be no device buffer yet, for the old one would be overwritten without its `Delete`;
// both callers check. Without a virtual device nothing happens.
template <class Base>
void BufferImp<Base>::CreateDeviceBuffer(const void* data) {
    const AVirtualDevice* device = this->VirtualDevice();
    if (!device) {
        return;
    }
    mDeviceBuffer = NewDeviceBuffer(data);
    if (!mDeviceBuffer) {
        return;
    }

    // These back-ends draw a client buffer from the client's memory, which is not on the device.
    const bool staysWithClient =
        this->BufferState() == EBufferState::Client &&
        (device->ClassName() == DeviceNames::Dx11() || device->ClassName() == DeviceNames::Dx12());
    if (!staysWithClient) {
        MarkOnDevice();
    }
}

template <class Base>
void BufferImp<Base>::InitializeDeviceBuffer(const void* data) {
    RefillDeviceBuffer(data);
    if (this->VirtualDevice()) {
        MarkOnDevice();
    }
}

template <class Base>
void BufferImp<Base>::MarkOnDevice() {
    // An index buffer without elements gets no mark here. `Upload` sets the flag afterwards by
    // whether the device buffer is live.
    if (this->BufferType() == EBufferType::Index && this->ElementCount() < 1) {
        return;
    }
    this->BufferState(EBufferState::Device);
    this->AddResourceState(EResourceState::OnDevice);
}

template <class Base>
bool BufferImp<Base>::Upload(const void* data) {
    if (mDeviceBuffer) {
        InitializeDeviceBuffer(data);
    } else {
        CreateDeviceBuffer(data);
    }
    // Liveness decides in the end, whatever the calls above have marked: a device buffer that did
    // not come to life loses the `Device` flag, so the next transfer tries again.
    const bool live = IsDeviceBufferLive();
    if (live) {
        this->BufferState(EBufferState::Device);
    } else {
        this->ChangeState(EBufferState::None, EBufferState::Device);
    }
    return live;
}

template <class Base>
bool BufferImp<Base>::EnsureResident() {
    // True means that nothing stands evicted, not that there is a device buffer. Callers that need
    // one must check for it themselves.
    if (!mDeviceBuffer || !Has(EBufferState::Evicted)) {
        return true;
    }
    if (!mDeviceBuffer->MakeResident()) {
        return false;
    }
    this->ChangeState(EBufferState::Device, EBufferState::Evicted);
    return true;
}

template <class Base>
void BufferImp<Base>::ReleaseDeviceBuffer() {
    // The address may lie in the device buffer's mapping, so it must not outlast it.
    mMappedBuffer = nullptr;
    if (mDeviceBuffer) {
        // The member is null before `Delete` runs, so nothing reached from there finds a buffer
        // that is on its way out.
        std::exchange(mDeviceBuffer, nullptr)->Delete();
    }
    this->ChangeState(EBufferState::None,
                      EBufferState::Device | EBufferState::Evicted | EBufferState::DeviceMapped);
}

template <class Base>
void BufferImp<Base>::ReleaseGPUResource() {
    if (IsDeviceBufferLive()) {
        mDeviceBuffer->ReleaseGPUResource();
    }
}

template <class Base>
bool BufferImp<Base>::ActivateDeviceBuffer(ADrawContext& context) {
    // As `StampFrame`, without a call of its own at each draw.
    this->FrameStamp(Sys::FrameStamp());
    // Always asked, for a subclass may bring its data to the device its own way.
    if (!TransferToHWMemory() || !mDeviceBuffer) {
        return false;
    }
    mDeviceBuffer->Activate(context);
    return true;
}

template <class Base>
bool BufferImp<Base>::ActivateOwnDeviceBuffer(ADrawContext& context) {
    // The qualified calls here are bound at compile time and pass over any override, and a set
    // `Device` flag saves the transfer call altogether. It therefore suits only a class that does
    // not bring its data to the device its own way; `ActivateDeviceBuffer` serves the others.
    this->IDeviceResource::FrameStamp(Sys::FrameStamp());
    if ((!HasAll(this->IBuffer::BufferState(), EBufferState::Device) && !BufferImp::TransferToHWMemory()) ||
        !mDeviceBuffer) {
        return false;
    }
    mDeviceBuffer->Activate(context);
    return true;
}

template <class Base>
void BufferImp<Base>::ChangeOwningDevice(AVirtualDevice* device) {
    // The cache must be left before the device changes, because `Owner` looks at the virtual
    // device to decide which cache to name. Afterwards it could name one that the buffer was never
    // in.
    AResourceCache* previousOwner = this->Owner();
    if (previousOwner) {
        previousOwner->Remove(this);
    }
    this->VirtualDevice(device);
    if (mDeviceBuffer) {
        mDeviceBuffer->VirtualDevice(device);
    }

    // A buffer that belonged to no cache before joins none now.
    BufferCache* owner = previousOwner ? BufferCache::Of(device) : nullptr;
    this->Owner(owner);
    if (owner) {
        owner->Add(this);
    }
}

// Paging

template <class Base>
bool BufferImp<Base>::PageToDisk() {
    // The device comes first, since `PageHWToDisk` also deals with a buffer that has a system copy
    // besides.
    if (Has(EBufferState::Device)) {
        return PageHWToDisk();
    }
    return Has(EBufferState::System) && PageSysToDisk(EBufferState::FreeSystemCopy);
}

template <class Base>
bool BufferImp<Base>::TransferToHWMemory() {
    // An evicted buffer has lost this flag, so it goes on to one of the two calls below, which
    // both begin by making it resident again.
    if (Has(EBufferState::Device)) {
        return true;
    }
    return Has(EBufferState::System) ? RealizeToHWMemory(true) : PageToHWMemory();
}

template <class Base>
bool BufferImp<Base>::PageSysToDisk(EBufferState state) {
    // Passing false means that a page of the right size is trusted to match and is not written
    // again. The page is secured before the memory is freed, so a failure leaves the system copy
    // untouched.
    if (IsMapped() || !mSystemCopy || !StorePage(mSystemCopy, false)) {
        return false;
    }
    if (state == EBufferState::FreeSystemCopy) {
        DestroySystemMemoryBuffer();
    } else {
        KeepSystemCopy();
    }
    return true;
}

template <class Base>
bool BufferImp<Base>::PageToSysMemory(EBufferState state) {
    return !IsMapped() && LoadSystemCopy(state);
}

template <class Base>
bool BufferImp<Base>::PageHWToDisk() {
    if (IsMapped() || IsDynamic() || !IsDeviceBufferLive()) {
        return false;
    }
    if (Has(EBufferState::Evicted)) {
        return true;
    }
    // Eviction is tried first, because the device buffer keeps its data and no page has to be
    // written. The flag moves from `Device` to `Evicted`, which `EnsureResident` later reverses.
    if (mDeviceBuffer->Evict()) {
        this->ChangeState(EBufferState::Evicted, EBufferState::Device);
        return true;
    }

    // The page is written from the cheapest source: the system copy if there is one, nothing at
    // all if a page exists, and only then the device's memory.
    if (mSystemCopy) {
        if (!StorePage(mSystemCopy, false)) {
            return false;
        }
    } else if (!HasPage()) {
        const void* data = mDeviceBuffer->Map(EAccessFlags::Read, 0, 0);
        // Ends the mapping at the close of this block, after `StorePage` has read from it and
        // before the device buffer is released.
        const ScopeExit unmap([&] { mDeviceBuffer->UnMap(); });
        if (!data || !StorePage(data, false)) {
            return false;
        }
    }
    ReleaseDeviceBuffer();
    this->BufferState(EBufferState::Disk);
    return true;
}

template <class Base>
bool BufferImp<Base>::PageToHWMemory() {
    if (IsMapped() || !EnsureResident()) {
        return false;
    }
    // This covers a buffer that was only evicted and has just become resident; no page is read for
    // it.
    if (IsDeviceBufferLive()) {
        return true;
    }
    // The block lives only for the upload, so the buffer ends up without a system copy.
    const ByteBlock data = ReadPageIntoBlock();
    return data && Upload(data.get());
}

/// The page's contents in a block of at least `LogicalSize` bytes that the memory monitor does not count.
template <class Base>
ByteBlock BufferImp<Base>::ReadPageIntoBlock() const {
    if (!HasPage() || mPage->Size() <= 0) {
        return nullptr;
    }
    const auto pageSize = std::size_t(mPage->Size());
    ByteBlock block = AllocateBlock(std::max(pageSize, LogicalSize()), pageSize);
    return block && ReadPage(*mPage, block.get()) ? std::move(block) : nullptr;
}

template <class Base>
bool BufferImp<Base>::RealizeToSysMemory(bool releaseDevice) {
    // With false, a device buffer that cannot be mapped for reading gives its data back only by
    // way of the page.
    return MoveToSystemMemory(releaseDevice, false);
}

template <class Base>
bool BufferImp<Base>::MoveToSystemMemory(bool releaseDevice, bool evenIfUnmappable) {
    if (IsMapped()) {
        return false;
    }
    if (!mSystemCopy) {
        if (IsDynamic() || !IsDeviceBufferLive() || LogicalSize() == 0) {
            return false;
        }
        // A readable device buffer is the source even if a page exists. An unreadable one falls
        // back on its page, and without a page it is read only if the caller insists, as
        // `DisposeOld` does when device memory is full.
        const bool readable = IsMappable(EAccessFlags::Read);
        if (!readable && HasPage()) {
            if (!LoadSystemCopy(EBufferState::System)) {
                return false;
            }
        } else if (!(readable || evenIfUnmappable) || !EnsureResident() || !ReadBackSystemCopy()) {
            return false;
        }
        this->StampFrame(); // Or the new copy would be the next to go to disk.
    }
    // Needed after a read-back, which sets no flag, and for a copy that was only transient. The
    // device buffer goes after this, once the data are held here.
    KeepSystemCopy();
    if (releaseDevice) {
        ReleaseDeviceBuffer();
    }
    return true;
}

template <class Base>
bool BufferImp<Base>::RealizeToHWMemory(bool releaseSystem) {
    // Only a writer stands in the way. Readers may go on, since their system copy is left in place
    // further down.
    if (IsMappedWrite() || !EnsureResident()) {
        return false;
    }
    const bool wasLive = IsDeviceBufferLive();
    if (!wasLive && !(mSystemCopy && Upload(mSystemCopy))) {
        return false;
    }
    // Readers hold addresses in the system copy.
    if (!mSystemCopy || IsMapped()) {
        return true;
    }

    // What the device cannot give back must stay readable somewhere: on disk, or failing that, here.
    if (!IsMappable(EAccessFlags::Read) && !HasPage()) {
        if (releaseSystem || !wasLive) {
            PageSysToDisk(EBufferState::FreeSystemCopy);
        }
    } else if (releaseSystem) {
        DestroySystemMemoryBuffer();
    }
    return true;
}

template <class Base>
bool BufferImp<Base>::DisposeOld(int currentFrame, int maxAge, float systemPressure, float devicePressure) {
    // The two pressures are judged apart, so one call can page out the system copy, the device
    // buffer, both or neither. The result is false on each path and does not tell what was freed.
    const bool pageSystem = systemPressure >= ObjModel::mThresholdForCPUMemoryPaging;
    const bool pageDevice = devicePressure >= ObjModel::mThresholdForGPUMemoryPaging;
    if (!(pageSystem || pageDevice) || HasAny(this->State(), EResourceState::InUse) || IsDynamic() ||
        this->BufferState() == EBufferState::Client) {
        return false;
    }

    // Whoever holds the lock is using the buffer, and the crawl, which holds its cache's, must not wait.
    const std::unique_lock lock(mPagingLock, std::try_to_lock);
    if (!lock || IsMapped()) {
        return false;
    }

    // Past the paging threshold only a buffer over age is moved; past the high one its age no
    // longer matters.
    const bool overAge = this->IsOverAge(currentFrame, maxAge);
    const bool systemIsFull = systemPressure >= ObjModel::mThresholdForHighCPUMemoryPressure;
    const bool deviceIsFull = devicePressure >= ObjModel::mThresholdForHighGPUMemoryPressure;

    const bool pagedOut =
        pageSystem && (overAge || systemIsFull) && PageSysToDisk(EBufferState::FreeSystemCopy);
    if (pageDevice && (overAge || deviceIsFull)) {
        // Once the system copy has gone to its page, the device buffer can be dropped without
        // reading it back. Otherwise a buffer without a page moves to system memory while there is
        // room: one that lives only on a full device, with system pressure low, ends up there and
        // not on disk. In the remaining cases it is evicted or paged.
        if (pagedOut) {
            ReleaseDeviceBuffer();
        } else if (!HasPage() && !systemIsFull) {
            MoveToSystemMemory(true, deviceIsFull);
        } else {
            PageHWToDisk();
        }
    }
    return false;
}

// Device loss

template <class Base>
void BufferImp<Base>::DisposeResource() {
    // Has to be read first, because the calls below clear these very flags.
    const EBufferState kept = this->BufferState() & (EBufferState::Disk | EBufferState::System);
    ReleaseDeviceBuffer();
    DestroySystemMemoryBuffer();
    ReleaseDiskPage();
    this->BufferState(kept); // They go on telling where the buffer was.
}

template <class Base>
bool BufferImp<Base>::OnDeviceLost() {
    // The device buffer decides whether the loss concerns it; if not, all copies stay. The result
    // is true either way.
    if (mDeviceBuffer && mDeviceBuffer->OnDeviceLostRelease()) {
        DisposeResource();
    }
    return true;
}

template <class Base>
bool BufferImp<Base>::OnDeviceDispose() {
    if (mDeviceBuffer && mDeviceBuffer->OnDeviceDisposeRelease()) {
        DisposeResource();
    }
    return true;
}

template <class Base>
bool BufferImp<Base>::OnDeviceRestored() {
    if (!mDeviceBuffer && IsDynamic()) {
        // The system copy may be null here, and the device buffer is then created without data.
        CreateDeviceBuffer(mSystemCopy);
    }
    return true;
}

} // namespace Vyr::Devices
