#pragma once

#include "vyr/buffers/BufferImp.h"

namespace Vyr::Devices {

extern template class BufferImp<IBuffer>;

/// A buffer of 16-bit or 32-bit vertex indices, made by `BufferCache::Acquire`.
class VYR_DEVICES_API AIndexBuffer : public BufferImp<IBuffer>, public NetObjectCountImpl<AIndexBuffer> {
public:
    VYR_OBJECT(AIndexBuffer, IDeviceResource, L"AIndexBuffer")

    ~AIndexBuffer() override;

    EBufferType BufferType() const override { return EBufferType::Index; }
    EElementFormat ElementFormat() const override { return mFormat; }
    /// Reinterprets the data: count and capacity stay.
    virtual void ElementFormat(EElementFormat format) { mFormat = format; }
    int ElementSizeBytes() const override { return HasShortIndex() ? 2 : 4; }
    bool HasShortIndex() const { return mFormat == EElementFormat::Index16; }

    int ElementCount() const override { return mCount; }
    /// Ignores a count that does not fit the capacity.
    virtual void ElementCount(int count);
    int IndexCount() const { return mCount; }
    int CapacityInBytes() const { return mCapacityInBytes; }

    /// The first index to draw from.
    int StartOffset() const { return mStartOffset; }
    /// Ignores an offset beyond the count.
    void StartOffset(int offset);
    /// Added to every index when the buffer is appended to a builder.
    int VertexIndexOffset() const { return mVertexIndexOffset; }
    void VertexIndexOffset(int offset) { mVertexIndexOffset = offset; }

    /// The address of index `first`; (0, 0) maps everything. Null for a bad range, for data that cannot be
    /// reached, for a read during a write, and for a write during any other map. Every call, also one that
    /// fails, must be followed by one `UnMap`; `MappedIndices` sees to that.
    /// @param state  `Transient` or `System`: whether a copy that has to be loaded from disk stays
    /// afterwards.
    virtual void* Map(EAccessFlags access, unsigned first = 0, unsigned count = 0,
                      EBufferState state = EBufferState::Transient);
    /// After a write, names the indices that changed; (0, 0) stands for all.
    virtual void UnMap(unsigned first = 0, unsigned count = 0);
    /// Overwrites indices with `data` of the buffer's width. False for a bad range and while mapped.
    virtual bool Update(int first, int count, const void* data, bool hint = false);
    /// Points a client buffer at the client's indices.
    virtual void SetClientData(EElementFormat format, int count, const void* data);

    /// Brings the indices to the device and binds them.
    virtual bool Activate(ADrawContext& context);
    /// Hands the buffer to `device` and brings it there. Answers the buffer, or null on failure.
    virtual ReturnPtr<AIndexBuffer> ToDeviceBuffer(AVirtualDevice* device);
    AIndexBuffer* Clone() override;

    virtual void* AsDeviceTexture();
    virtual void* AsDeviceTarget();
    /// The copy in system memory, if there is one.
    virtual std::byte* SysBuffer() const { return mSystemCopy; }
    virtual PageHandle* PageFileHandle() const { return mPage; }
    virtual void PageFileHandle(PageHandle* page) { mPage = page; }

    /// Obsolete: only warns.
    virtual void InitializeDeviceBufferImp(AVirtualDevice* device, int count, EElementFormat format,
                                           bool dataIsShort, const void* data, EResourceUsage usage,
                                           EAccessFlags access);

protected:
    friend class BufferCache;

    AIndexBuffer(AVirtualDevice* device, bool dualBuffer);
    AIndexBuffer(int count, EElementFormat format, bool dataIsShort, const void* data, EResourceUsage usage,
                 EAccessFlags access, EBufferState state, AVirtualDevice* device, bool dualBuffer);
    AIndexBuffer(int count, EElementFormat format, const PageHandle& page, EResourceUsage usage,
                 EAccessFlags access, EBufferState state, AVirtualDevice* device, bool dualBuffer);
    /// Copies the indices and attachments of `source`; stays empty when they cannot be read.
    AIndexBuffer(AIndexBuffer* source, EResourceUsage usage, EAccessFlags access, EBufferState state,
                 AVirtualDevice* device, bool dualBuffer);

    std::size_t LogicalSize() const override { return std::size_t(mCapacityInBytes); }
    unsigned MappableCount() const override;
    ADeviceBuffer* NewDeviceBuffer(const void* data) override;
    void RefillDeviceBuffer(const void* data) override;

private:
    friend class SimpleMesh;

    /// `Activate` of a buffer that is of this class itself, and of no subclass. Without `bind` the device is
    /// left as it is, for a caller that knows it holds this buffer bound already.
    bool ActivateOwn(ADrawContext& context, bool bind);
    void Initialize(int count, EElementFormat format, bool dataIsShort, const void* data,
                    EResourceUsage usage, EAccessFlags access, EBufferState state);
    bool Describe(int count, EElementFormat format, EResourceUsage usage, EAccessFlags access);
    bool SetSize(int count, EElementFormat format);
    bool CreateSystemIndexBuffer(const void* data, bool dataIsShort, int count);

    EElementFormat mFormat = EElementFormat::Index32;
    int mCount = 0;
    int mCapacityInBytes = 0;
    int mStartOffset = 0;
    int mVertexIndexOffset = 0;
};

} // namespace Vyr::Devices
