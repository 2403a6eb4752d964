#pragma once

#include "vyr/buffers/VertexBuffer.h"
#include "vyr/objects/List.h"

#include <array>

namespace Vyr::Devices {

/// A vertex buffer of several streams: one member buffer for each, optionally tagged with a name.
///
/// The set has no storage of its own. It forwards an operation to the member of the stream, or to all members
/// in turn; a null member counts as a stream that is not there.
class VYR_DEVICES_API VertexBufferSet : public AVertexBuffer, public NetObjectCountImpl<VertexBufferSet> {
public:
    VYR_OBJECT(VertexBufferSet, AVertexBuffer, L"VertexBufferSet")

    using VertexBufferList = _ArrayList<AVertexBuffer*, RefCountedLifetime>;
    using UStringList = _ArrayList<UString*>;

    /// The number of streams that can have a start offset.
    static constexpr int kMaxStartOffsets = 16;

    /// An empty set with room for `capacity` members.
    VertexBufferSet(AVirtualDevice* device, AVertexFormat* format, int capacity);
    /// Skips the buffers that are null. Usage and access are those of the first.
    VertexBufferSet(AVirtualDevice* device, AVertexFormat* format, int count, AVertexBuffer* const* buffers);
    /// Shares the members of `other`.
    VertexBufferSet(AVirtualDevice* device, const VertexBufferSet& other, EResourceUsage usage,
                    EAccessFlags access);

    /// Ignores null.
    void Add(AVertexBuffer* buffer, UString* tag = nullptr);
    /// Later members move down one stream.
    void Remove(AVertexBuffer* buffer);
    void SetBuffer(int index, AVertexBuffer* buffer);
    void Set(int index, UString* tag, AVertexBuffer* buffer);
    /// The member with a reference of its own, taken under a lock.
    ReturnPtr<AVertexBuffer> SafeBuffer(int index) const;

    UString* Tag(int index) const;
    void SetTag(int index, UString* tag);
    int IndexOf(UString* tag) const;
    bool Contains(UString* tag) const { return IndexOf(tag) >= 0; }
    AVertexBuffer* Buffer(UString* tag) const { return Member(IndexOf(tag)); }

    /// Whether all streams lie in one buffer, each from a start offset that the set keeps.
    bool IsSingleBufferMultiStream() const { return mIsSingleBuffer; }
    void IsSingleBufferMultiStream(bool single) { mIsSingleBuffer = single; }

    using AVertexBuffer::Contains;
    using AVertexBuffer::Map;
    using AVertexBuffer::UnMap;
    using AVertexBuffer::VertexFormat;
    using AVertexBuffer::VertexToBufferIndex;

    /// The members keep their own formats.
    void VertexFormat(AVertexFormat* format) override { mFormat = format; }
    /// The largest count among the members.
    int VertexCount() const override;
    void VertexCount(int count) override;
    int ElementCount() const override;
    unsigned BufferUpdateTimeStamp() const override;
    /// Shares the members.
    VertexBufferSet* Clone() override;

    int StreamCount() const override { return mMembers.Count(); }
    AVertexBuffer* operator[](int stream) override { return Member(stream); }
    const AVertexBuffer* operator[](int stream) const override { return Member(stream); }
    int IndexOf(const AVertexBuffer* buffer) const override;
    int StreamIndex(EVertexFieldUsage usage) const override;
    int StartOffset(int stream) const override;
    void StartOffset(int stream, int offset) override;
    int CapacityInFloats(int stream) const override;
    int Stride(int stream) const override;
    int VertexToBufferIndex(int stream, int vertex) const override;

    float* Map(int stream, EAccessFlags access, unsigned offset = 0, unsigned count = 0,
               EBufferState state = EBufferState::Transient) override;
    void UnMap(int stream, unsigned offset = 0, unsigned count = 0) override;
    bool Update(int stream, int offset, int count, const void* data, bool hint = false) override;
    void ComputeBoundingBox(Box3& box) override;

    bool Activate(ADrawContext& context) override;
    /// Answers the set even when a member could not reach the device; `Activate` tells.
    ReturnPtr<AVertexBuffer> ToDeviceBuffer(AVirtualDevice* device) override;

    IBaseRaster* AsTexture(int stream) override;
    void* AsDeviceTexture(int stream) override;
    void* AsDeviceTarget(int stream) override;
    std::byte* SysBuffer(int stream) const override;
    PageHandle* PageFileHandle(int stream) const override;
    void PageFileHandle(int stream, PageHandle* page) override;
    // Only a set of one member has these; any other reports an error.
    ADeviceBuffer* DeviceBuffer() const override;
    void* DeviceObject() const override;

    // States are read from the first member and written to all.
    EBufferState BufferState() const override;
    void BufferState(EBufferState bits) override;
    EResourceState State() const override;
    void State(EResourceState state) override;
    bool IsHwBuffer() const override;

    // Each stops at the first member that fails.
    bool HasValidDiskBuffer() const override;
    bool PageToDisk() override;
    bool TransferToHWMemory() override;
    bool PageSysToDisk(EBufferState state) override;
    bool PageToSysMemory(EBufferState state) override;
    bool PageHWToDisk() override;
    bool PageToHWMemory() override;
    bool RealizeToSysMemory(bool releaseDevice) override;
    bool RealizeToHWMemory(bool releaseSystem) override;

    std::uint64_t SizeInMemory(EMemoryScope scope) const override;
    bool OnDeviceLost() override;
    bool OnDeviceDispose() override;
    bool OnDeviceRestored() override;
    void DisposeResource() override;
    /// The members are in the cache themselves, and age there.
    bool DisposeOld(int, int, float, float) override { return false; }

protected:
    void* MapImpl(EAccessFlags, unsigned, unsigned, EBufferState) override { return nullptr; }
    void UnMapImpl(unsigned, unsigned) override {}
    void* MapDeviceBuffer(EAccessFlags, unsigned, unsigned) override { return nullptr; }

private:
    bool InRange(int stream) const { return stream >= 0 && stream < mMembers.Count(); }
    AVertexBuffer* Member(int stream) const { return InRange(stream) ? mMembers[stream] : nullptr; }
    AVertexBuffer* FirstMember() const;
    unsigned MapOffset(int stream) const;

    VertexBufferList mMembers;
    UStringList mTags; // Parallel to the members.
    bool mIsSingleBuffer = false;
    // The device reads an offset for each stream, also for those that cannot be given one.
    std::array<unsigned, AVertexFormat::kMaxFields> mStartOffsets{};
};

} // namespace Vyr::Devices
