/*
 * Presents a list of vertex buffers, one per stream, as a single vertex buffer. A call for one
 * stream finds the member at that index and passes the call on to the member's own stream 0; a
 * call for the whole buffer goes through the members or asks the first one that is not null.
 * Members and tags are parallel lists that share an index and must change together. In
 * single-buffer mode the set keeps the start offsets itself and adds them when mapping. Activate
 * moves the members to device memory, then hands format, buffers and offsets to the device.
 */
#include "vyr/buffers/VertexBufferSet.h"

#include "system/DeviceOfContext.h"
#include "vyr/buffers/DeviceBuffer.h"
#include "vyr/foundation/Ranges.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/math/Box.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"

#include <algorithm>

namespace Vyr::Devices {
namespace {

const Threads::MutexPool<Threads::SpinMutex> gSetMutexes;

/// Calls an operation on each member, up to the first that answers false.
template <class Operation, class... Arguments>
bool ForAll(const VertexBufferSet::VertexBufferList& members, Operation operation, Arguments... arguments) {
    // A null member counts as success, so the answer for a set without members is true. Members
    // after a failing one are not called, while the earlier ones keep the effect of the operation.
    return std::ranges::all_of(
        members, [&](AVertexBuffer* member) { return !member || (member->*operation)(arguments...); });
}

} // namespace

// A negative capacity is raised to 0 before it reaches the lists.
VertexBufferSet::VertexBufferSet(AVirtualDevice* device, AVertexFormat* format, int capacity)
    : AVertexBuffer(device, EBufferState::None),
      mMembers(std::max(capacity, 0)),
      mTags(std::max(capacity, 0)) {
    mFormat = format;
    mAccess = EAccessFlags::ReadWrite;
}

VertexBufferSet::VertexBufferSet(AVirtualDevice* device, AVertexFormat* format, int count,
                                 AVertexBuffer* const* buffers)
    : VertexBufferSet(device, format, count) {
    // The count must be positive before the span is made, as a negative one would turn into a huge
    // size.
    if (!buffers || count < 1) {
        return;
    }
    // Add skips null entries, so later buffers move up: {A, null, B} makes B member 1, not 2.
    for (AVertexBuffer* buffer : std::span(buffers, count)) {
        Add(buffer);
    }
    // Usage and access follow the first entry of the array. If that is null, the values from the
    // delegated constructor stay, even when later entries were added.
    if (buffers[0]) {
        mUsage = buffers[0]->Usage();
        mAccess = buffers[0]->Access();
    }
}

// Usage and access are parameters so that a copy can differ from its source in them; Clone passes
// on the set's own.
VertexBufferSet::VertexBufferSet(AVirtualDevice* device, const VertexBufferSet& other, EResourceUsage usage,
                                 EAccessFlags access)
    : AVertexBuffer(device, EBufferState::None),
      mMembers(other.mMembers),
      mTags(other.mTags),
      mIsSingleBuffer(other.mIsSingleBuffer) {
    mFormat = other.mFormat;
    mUsage = usage;
    mAccess = access;
}

VertexBufferSet* VertexBufferSet::Clone() {
    return new VertexBufferSet(VirtualDevice(), *this, Usage(), Access());
}

// Members and tags

void VertexBufferSet::Add(AVertexBuffer* buffer, UString* tag) {
    // The tag goes in first. If the buffer then cannot be added, the tags are cut back to the
    // number of members: with 3 members, a failed Add has 4 tags for a moment and then 3 again. If
    // the tag fails, the buffer is not tried.
    if (buffer && mTags.Add(tag) && !mMembers.Add(buffer)) {
        mTags.SetCount(mMembers.Count());
    }
}

void VertexBufferSet::Remove(AVertexBuffer* buffer) {
    // The index is looked up once, before either list changes, and used for both. The streams
    // behind the removed one move down by one.
    if (const int index = IndexOf(buffer); index >= 0) {
        mTags.RemoveAt(index);
        mMembers.RemoveAt(index);
    }
}

void VertexBufferSet::SetBuffer(int index, AVertexBuffer* buffer) {
    // Unlike Add, this accepts null, which leaves a gap and keeps the other streams in place. That
    // is why the methods below test each member or go through NonNull.
    if (InRange(index)) {
        mMembers.SetAt(index, buffer);
    }
}

void VertexBufferSet::Set(int index, UString* tag, AVertexBuffer* buffer) {
    SetTag(index, tag);
    SetBuffer(index, buffer);
}

ReturnPtr<AVertexBuffer> VertexBufferSet::SafeBuffer(int index) const {
    // The returned pointer is constructed before the lock is released, so the member is read and
    // wrapped under the lock.
    const Threads::Lock lock(gSetMutexes.MutexFor(this));
    return Member(index);
}

UString* VertexBufferSet::Tag(int index) const {
    return InRange(index) ? mTags[index] : nullptr;
}

void VertexBufferSet::SetTag(int index, UString* tag) {
    if (InRange(index)) {
        mTags[index] = tag;
    }
}

int VertexBufferSet::IndexOf(UString* tag) const {
    // Entries can hold a null tag, but a search for null answers -1 and does not find them.
    return tag ? mTags.IndexOf(tag) : -1;
}

int VertexBufferSet::IndexOf(const AVertexBuffer* buffer) const {
    const auto found = std::ranges::find(mMembers, buffer);
    // The null test matters because the list can contain gaps, which a search for null would
    // match. For a buffer that was added twice this gives the first index, so Remove takes out
    // that one.
    return buffer && found != mMembers.end() ? int(found - mMembers.begin()) : -1;
}

AVertexBuffer* VertexBufferSet::FirstMember() const {
    auto members = NonNull(mMembers);
    return members.empty() ? nullptr : members.front();
}

// One stream

int VertexBufferSet::StreamIndex(EVertexFieldUsage usage) const {
    // Goes from usage to field and from field to stream; -1 stands for a missing format as well as
    // a missing field.
    const int field = mFormat ? mFormat->IndexOf(usage) : -1;
    return field >= 0 ? mFormat->Field(field).StreamIndex() : -1;
}

int VertexBufferSet::StartOffset(int stream) const {
    const AVertexBuffer* member = Member(stream);
    if (!member || stream >= kMaxStartOffsets) {
        return -1;
    }
    // In single-buffer mode the offset belongs to the set, otherwise to the member. The limit on
    // the stream above holds in both modes, although only the set's array needs it.
    return mIsSingleBuffer ? int(mStartOffsets[stream]) : member->StartOffset(0);
}

void VertexBufferSet::StartOffset(int stream, int offset) {
    AVertexBuffer* member = Member(stream);
    if (!member || stream >= kMaxStartOffsets) {
        return;
    }
    if (mIsSingleBuffer) {
        mStartOffsets[stream] = unsigned(offset);
    } else {
        member->StartOffset(0, offset);
    }
}

// Like Stride and VertexToBufferIndex, this answers -1 when the stream has no member.
int VertexBufferSet::CapacityInFloats(int stream) const {
    const AVertexBuffer* member = Member(stream);
    return member ? member->CapacityInFloats(0) : -1;
}

int VertexBufferSet::Stride(int stream) const {
    const AVertexBuffer* member = Member(stream);
    return member ? member->Stride(0) : -1;
}

int VertexBufferSet::VertexToBufferIndex(int stream, int vertex) const {
    const AVertexBuffer* member = Member(stream);
    return member ? member->VertexToBufferIndex(0, vertex) : -1;
}

unsigned VertexBufferSet::MapOffset(int stream) const {
    // Zero outside single-buffer mode, where the set has no offset of its own to add.
    return mIsSingleBuffer && stream < kMaxStartOffsets ? mStartOffsets[stream] : 0;
}

float* VertexBufferSet::Map(int stream, EAccessFlags access, unsigned offset, unsigned count,
                            EBufferState state) {
    AVertexBuffer* member = Member(stream);
    // With a start offset of 256, a request for offset 64 reaches the member as 320.
    return member ? member->Map(0, access, offset + MapOffset(stream), count, state) : nullptr;
}

void VertexBufferSet::UnMap(int stream, unsigned offset, unsigned count) {
    if (AVertexBuffer* member = Member(stream)) {
        // Has to shift the offset exactly as Map does, so that both calls name the same range of
        // the member. With a count of 0 no range is given, and the offset is passed as 0 without
        // the shift.
        member->UnMap(0, count ? offset + MapOffset(stream) : 0, count);
    }
}

bool VertexBufferSet::Update(int stream, int offset, int count, const void* data, bool hint) {
    AVertexBuffer* member = Member(stream);
    return member && member->Update(0, offset, count, data, hint);
}

IBaseRaster* VertexBufferSet::AsTexture(int stream) {
    AVertexBuffer* member = Member(stream);
    return member ? member->AsTexture(0) : nullptr;
}

void* VertexBufferSet::AsDeviceTexture(int stream) {
    AVertexBuffer* member = Member(stream);
    return member ? member->AsDeviceTexture(0) : nullptr;
}

void* VertexBufferSet::AsDeviceTarget(int stream) {
    AVertexBuffer* member = Member(stream);
    return member ? member->AsDeviceTarget(0) : nullptr;
}

std::byte* VertexBufferSet::SysBuffer(int stream) const {
    const AVertexBuffer* member = Member(stream);
    return member ? member->SysBuffer(0) : nullptr;
}

PageHandle* VertexBufferSet::PageFileHandle(int stream) const {
    const AVertexBuffer* member = Member(stream);
    return member ? member->PageFileHandle(0) : nullptr;
}

void VertexBufferSet::PageFileHandle(int stream, PageHandle* page) {
    if (AVertexBuffer* member = Member(stream)) {
        member->PageFileHandle(0, page);
    }
}

ADeviceBuffer* VertexBufferSet::DeviceBuffer() const {
    // One device buffer can stand for the set only if there is a single stream. In other cases an
    // error is reported and the result is null, so callers must be ready for that.
    if (StreamCount() == 1 && Member(0)) {
        return Member(0)->DeviceBuffer();
    }
    ObjModel::Error(L"no device buffer in a set");
    return nullptr;
}

void* VertexBufferSet::DeviceObject() const {
    if (StreamCount() == 1 && Member(0)) {
        return Member(0)->DeviceObject();
    }
    ObjModel::Error(L"no device object in a set");
    return nullptr;
}

// All streams

int VertexBufferSet::VertexCount() const {
    // The largest count wins: members with 100 and 80 vertices give 100, and a set without members
    // gives 0.
    int count = 0;
    for (const AVertexBuffer* member : NonNull(mMembers)) {
        count = std::max(count, member->VertexCount());
    }
    return count;
}

void VertexBufferSet::VertexCount(int count) {
    for (AVertexBuffer* member : NonNull(mMembers)) {
        member->VertexCount(count);
    }
}

int VertexBufferSet::ElementCount() const {
    const AVertexBuffer* first = FirstMember();
    // Combines the first member's vertex count with the stride of the set's format, not of the
    // member's. The count can therefore be smaller than the maximum that VertexCount reports.
    return first && mFormat ? first->VertexCount() * mFormat->Stride() : 0;
}

unsigned VertexBufferSet::BufferUpdateTimeStamp() const {
    unsigned stamp = 0;
    for (const AVertexBuffer* member : NonNull(mMembers)) {
        // The newest stamp counts, so an update of one member shows up as an update of the set.
        stamp = std::max(stamp, member->BufferUpdateTimeStamp());
    }
    return stamp;
}

std::uint64_t VertexBufferSet::SizeInMemory(EMemoryScope scope) const {
    std::uint64_t size = 0;
    for (const AVertexBuffer* member : NonNull(mMembers)) {
        // Counts list entries, not distinct buffers: one that serves two streams is added twice.
        size += member->SizeInMemory(scope);
    }
    return size;
}

void VertexBufferSet::ComputeBoundingBox(Box3& box) {
    // Cleared first, so the box stays empty if no member has positions. The member's own format is
    // asked, and the search ends at the first one that contains them.
    box.Clear();
    for (AVertexBuffer* member : NonNull(mMembers)) {
        const AVertexFormat* format = member->VertexFormat();
        if (format && format->Contains(EVertexFieldUsage::Position)) {
            member->ComputeBoundingBox(box);
            return;
        }
    }
}

bool VertexBufferSet::Activate(ADrawContext& context) {
    if (!mFormat) {
        return false;
    }
    // The loop goes on after a failure, unlike ForAll, so the remaining members still get their
    // frame stamp and their transfer in this call.
    bool allOnDevice = true;
    for (AVertexBuffer* member : NonNull(mMembers)) {
        member->FrameStamp(Sys::FrameStamp());
        if (ADeviceBuffer* buffer = member->TransferToHWMemory() ? member->DeviceBuffer() : nullptr) {
            buffer->Activate(context);
        } else {
            allOnDevice = false;
        }
    }
    // Format and buffers are set only when each member has a device buffer, so a partly
    // transferred set does not replace what the device has bound. Members activated so far stay
    // activated.
    if (!allOnDevice) {
        return false;
    }

    AVirtualDevice& device = DeviceOf(context);
    device.SetVertexFormat(mFormat);
    // Passes the list with its gaps, so that an index in it remains the stream number. Null
    // offsets tell the device that the set has none of its own.
    device.SetVertexBuffers(StreamCount(), mMembers.Data(), mIsSingleBuffer ? mStartOffsets.data() : nullptr);
    return true;
}

ReturnPtr<AVertexBuffer> VertexBufferSet::ToDeviceBuffer(AVirtualDevice* device) {
    for (int stream = 0; stream < StreamCount(); ++stream) {
        AVertexBuffer* member = Member(stream);
        const ReturnPtr<AVertexBuffer> moved = member ? member->ToDeviceBuffer(device) : nullptr;
        // A member is replaced only by a different, non-null buffer; if the move yields null, the
        // old one stays. The set changes in place and returns itself.
        if (moved && moved != member) {
            SetBuffer(stream, moved);
        }
    }
    return this;
}

EBufferState VertexBufferSet::BufferState() const {
    // The first member speaks for all of them, whereas the setter below reaches each one. Members
    // that were changed individually can therefore differ from this answer.
    const AVertexBuffer* first = FirstMember();
    return first ? first->BufferState() : EBufferState::None;
}

void VertexBufferSet::BufferState(EBufferState bits) {
    for (AVertexBuffer* member : NonNull(mMembers)) {
        member->BufferState(bits);
    }
}

EResourceState VertexBufferSet::State() const {
    const AVertexBuffer* first = FirstMember();
    return first ? first->State() : EResourceState::Unusable;
}

void VertexBufferSet::State(EResourceState state) {
    for (AVertexBuffer* member : NonNull(mMembers)) {
        member->State(state);
    }
}

bool VertexBufferSet::IsHwBuffer() const {
    // ForAll is true for a set without members, so the extra test makes such a set answer false.
    // HasValidDiskBuffer has no such test and answers true.
    return FirstMember() && ForAll(mMembers, &IBuffer::IsHwBuffer);
}

bool VertexBufferSet::HasValidDiskBuffer() const {
    return ForAll(mMembers, &IBuffer::HasValidDiskBuffer);
}

bool VertexBufferSet::PageToDisk() {
    return ForAll(mMembers, &IBuffer::PageToDisk);
}

bool VertexBufferSet::TransferToHWMemory() {
    // Stops at the first member that fails, and those before it remain transferred. The paging and
    // realizing methods below behave the same way.
    return ForAll(mMembers, &IBuffer::TransferToHWMemory);
}

bool VertexBufferSet::PageSysToDisk(EBufferState state) {
    return ForAll(mMembers, &IBuffer::PageSysToDisk, state);
}

bool VertexBufferSet::PageToSysMemory(EBufferState state) {
    return ForAll(mMembers, &IBuffer::PageToSysMemory, state);
}

bool VertexBufferSet::PageHWToDisk() {
    return ForAll(mMembers, &IBuffer::PageHWToDisk);
}

bool VertexBufferSet::PageToHWMemory() {
    return ForAll(mMembers, &IBuffer::PageToHWMemory);
}

bool VertexBufferSet::RealizeToSysMemory(bool releaseDevice) {
    return ForAll(mMembers, &IBuffer::RealizeToSysMemory, releaseDevice);
}

bool VertexBufferSet::RealizeToHWMemory(bool releaseSystem) {
    return ForAll(mMembers, &IBuffer::RealizeToHWMemory, releaseSystem);
}

bool VertexBufferSet::OnDeviceLost() {
    // Device events go to all members and their results are ignored, so one that fails does not
    // keep the rest from being told. The same holds for the two methods below.
    std::ranges::for_each(NonNull(mMembers), &IBuffer::OnDeviceLost);
    return true;
}

bool VertexBufferSet::OnDeviceDispose() {
    std::ranges::for_each(NonNull(mMembers), &IBuffer::OnDeviceDispose);
    return true;
}

bool VertexBufferSet::OnDeviceRestored() {
    std::ranges::for_each(NonNull(mMembers), &IBuffer::OnDeviceRestored);
    return true;
}

void VertexBufferSet::DisposeResource() {
    // Releases the members' resources but keeps the members in the list, so streams and tags are
    // unchanged.
    std::ranges::for_each(NonNull(mMembers), &IBuffer::DisposeResource);
}

} // namespace Vyr::Devices
