#pragma once

#include "vyr/buffers/BufferImp.h"
#include "vyr/buffers/VertexFormat.h"

#include <memory>

namespace Vyr::Devices {

class BufferToTexture;
class IBaseRaster;

/// The vertices of one or more streams. Offsets, counts of data, strides and capacities are in 32-bit words.
/// For a stream that the buffer does not have, operations answer -1, null or false, or do nothing.
class VYR_DEVICES_API AVertexBuffer : public IBuffer, public NetObjectCountImpl<AVertexBuffer> {
public:
    VYR_OBJECT(AVertexBuffer, IDeviceResource, L"AVertexBuffer")

    /// A buffer with no more words than this is marked as too small for a device buffer of its own.
    static int MinimumHardwareFloats() { return msMinimumHardwareFloats; }
    static void MinimumHardwareFloats(int floats) { msMinimumHardwareFloats = floats; }

    EBufferType BufferType() const override { return EBufferType::Vertex; }
    EElementFormat ElementFormat() const override { return EElementFormat::Index32; }
    int ElementSizeBytes() const override { return sizeof(float); }
    AVertexBuffer* Clone() override = 0;

    AVertexFormat* VertexFormat() const { return mFormat; }
    /// Reinterprets the data.
    virtual void VertexFormat(AVertexFormat* format) = 0;
    virtual int VertexCount() const = 0;
    /// Never goes beyond the capacity.
    virtual void VertexCount(int count) = 0;

    virtual int StreamCount() const = 0;
    /// The single-stream buffer that holds a stream.
    virtual AVertexBuffer* operator[](int stream) = 0;
    virtual const AVertexBuffer* operator[](int stream) const = 0;
    virtual int IndexOf(const AVertexBuffer* buffer) const = 0;
    virtual bool Contains(const AVertexBuffer* buffer) const { return IndexOf(buffer) >= 0; }
    /// The stream that holds a field.
    virtual int StreamIndex(EVertexFieldUsage usage) const = 0;
    virtual AVertexBuffer* GetSubBuffer(EVertexFieldUsage usage) { return (*this)[StreamIndex(usage)]; }

    /// Where the stream's vertices start when they are drawn.
    virtual int StartOffset(int stream) const = 0;
    virtual void StartOffset(int stream, int offset) = 0;
    virtual int CapacityInFloats(int stream) const = 0;
    virtual int Stride(int stream) const = 0;
    /// The word at which a vertex starts.
    virtual int VertexToBufferIndex(int stream, int vertex) const = 0;
    int VertexToBufferIndex(int vertex) const { return VertexToBufferIndex(0, vertex); }

    /// The address of word `offset`; (0, 0) maps everything. Null for a bad range, for data that cannot be
    /// reached, for a read during a write, and for a write during any other map. Every call, also one that
    /// fails, must be followed by one `UnMap`; the guards of MappedBuffer.h see to that.
    /// @param state  `Transient` or `System`: whether a copy that has to be loaded from disk stays
    /// afterwards.
    virtual float* Map(int stream, EAccessFlags access, unsigned offset = 0, unsigned count = 0,
                       EBufferState state = EBufferState::Transient) = 0;
    /// After a write, names the words that changed; (0, 0) stands for all vertices.
    virtual void UnMap(int stream, unsigned offset = 0, unsigned count = 0) = 0;
    /// Maps, once each, the streams that hold `count` fields, with an access that serves all fields of the
    /// stream. `streams[i]` becomes the start of the stream of `usages[i]`: the caller adds the field's
    /// offset.
    virtual void Map(float** streams, const EVertexFieldUsage* usages, const EAccessFlags* access, int count,
                     EBufferState state = EBufferState::Transient);
    virtual void UnMap(const EVertexFieldUsage* usages, int count);
    /// False for a bad range and while the stream is mapped.
    virtual bool Update(int stream, int offset, int count, const void* data, bool hint = false) = 0;

    /// Sets `box` to the bounds of the positions; empty without any.
    virtual void ComputeBoundingBox(Box3& box) = 0;

    /// Brings the vertices to the device and binds them with their format.
    virtual bool Activate(ADrawContext& context) = 0;
    /// Hands the buffer to `device` and brings it there. Answers the buffer, or null on failure.
    virtual ReturnPtr<AVertexBuffer> ToDeviceBuffer(AVirtualDevice* device) = 0;

    /// The stream as one row of texels, which needs a stride of 1 to 4. The buffer owns the view.
    virtual IBaseRaster* AsTexture(int stream) = 0;
    virtual void* AsDeviceTexture(int stream) = 0;
    virtual void* AsDeviceTarget(int stream) = 0;
    /// The copy in system memory, if there is one.
    virtual std::byte* SysBuffer(int stream) const = 0;
    virtual PageHandle* PageFileHandle(int stream) const = 0;
    virtual void PageFileHandle(int stream, PageHandle* page) = 0;

protected:
    AVertexBuffer(AVirtualDevice* device, EBufferState state) : IBuffer(device, state) {}
    AVertexBuffer(const AVertexBuffer&) = default;
    AVertexBuffer& operator=(const AVertexBuffer&) = default;

    AutoPtr<AVertexFormat, Atomic> mFormat;

private:
    static int msMinimumHardwareFloats;
};

extern template class BufferImp<AVertexBuffer>;

/// A vertex buffer of one stream, made by `BufferCache::Acquire`.
class VYR_DEVICES_API VertexBuffer : public BufferImp<AVertexBuffer>,
                                     public NetObjectCountImpl<VertexBuffer> {
public:
    VYR_OBJECT(VertexBuffer, AVertexBuffer, L"VertexBuffer")

    ~VertexBuffer() override;

    using AVertexBuffer::Map;
    using AVertexBuffer::UnMap;
    using AVertexBuffer::VertexFormat;
    using AVertexBuffer::VertexToBufferIndex;

    int ElementCount() const override { return mVertexCount * mStride; }
    VertexBuffer* Clone() override;

    /// The vertex count changes with the stride. Ignores null.
    void VertexFormat(AVertexFormat* format) override;
    int VertexCount() const override { return mVertexCount; }
    void VertexCount(int count) override;

    int StreamCount() const override { return 1; }
    AVertexBuffer* operator[](int stream) override { return stream == 0 ? this : nullptr; }
    const AVertexBuffer* operator[](int stream) const override { return stream == 0 ? this : nullptr; }
    int IndexOf(const AVertexBuffer* buffer) const override { return buffer == this ? 0 : -1; }
    int StreamIndex(EVertexFieldUsage usage) const override;

    int StartOffset() const { return mStartOffset; }
    int StartOffset(int stream) const override { return stream == 0 ? mStartOffset : -1; }
    void StartOffset(int stream, int offset) override;
    int CapacityInFloats(int stream) const override { return stream == 0 ? mCapacity : -1; }
    int Stride() const { return mStride; }
    int Stride(int stream) const override { return stream == 0 ? mStride : -1; }
    int VertexToBufferIndex(int stream, int vertex) const override {
        return stream == 0 ? vertex * mStride : -1;
    }

    float* Map(int stream, EAccessFlags access, unsigned offset = 0, unsigned count = 0,
               EBufferState state = EBufferState::Transient) override;
    void UnMap(int stream, unsigned offset = 0, unsigned count = 0) override;
    bool Update(int stream, int offset, int count, const void* data, bool hint = false) override;
    /// Points a client buffer at the client's vertices.
    virtual void SetClientData(AVertexFormat* format, int count, const void* data);

    void ComputeBoundingBox(Box3& box) override;
    bool Activate(ADrawContext& context) override;
    ReturnPtr<AVertexBuffer> ToDeviceBuffer(AVirtualDevice* device) override;

    IBaseRaster* AsTexture(int stream) override;
    void* AsDeviceTexture(int stream) override;
    void* AsDeviceTarget(int stream) override;
    std::byte* SysBuffer(int stream) const override { return stream == 0 ? mSystemCopy : nullptr; }
    PageHandle* PageFileHandle(int stream) const override { return stream == 0 ? mPage.Get() : nullptr; }
    void PageFileHandle(int stream, PageHandle* page) override;

    /// Obsolete: only warns.
    virtual void InitializeDeviceBufferImp(AVirtualDevice* device, AVertexFormat* format, int vertexCount,
                                           const void* data, EResourceUsage usage, EAccessFlags access);

protected:
    friend class BufferCache;

    VertexBuffer(AVirtualDevice* device, bool dualBuffer);
    VertexBuffer(AVertexFormat* format, int vertexCount, int minCapacity, const void* data,
                 EResourceUsage usage, EAccessFlags access, EBufferState state, AVirtualDevice* device,
                 bool dualBuffer);
    VertexBuffer(AVertexFormat* format, int vertexCount, int minCapacity, const PageHandle& page,
                 EResourceUsage usage, EAccessFlags access, EBufferState state, AVirtualDevice* device,
                 bool dualBuffer);
    /// Copies the vertices and attachments of `source`; stays empty when they cannot be read.
    VertexBuffer(AVertexBuffer* source, EResourceUsage usage, EAccessFlags access, EBufferState state,
                 AVirtualDevice* device, bool dualBuffer);

    /// `data`, if any, hold `vertexCount` vertices; the rest of the capacity starts as zeros.
    void Initialize(AVertexFormat* format, int vertexCount, int minCapacity, const void* data,
                    EResourceUsage usage, EAccessFlags access, EBufferState state);
    void Initialize(AVertexFormat* format, int vertexCount, int minCapacity, const PageHandle& page,
                    EResourceUsage usage, EAccessFlags access, EBufferState state);

    std::size_t LogicalSize() const override { return std::size_t(mCapacity) * sizeof(float); }
    unsigned MappableCount() const override { return unsigned(mCapacity); }
    ADeviceBuffer* NewDeviceBuffer(const void* data) override;
    void RefillDeviceBuffer(const void* data) override;

private:
    friend class SimpleMesh;

    /// `Activate` of a buffer that is of this class itself, and of no subclass. Without `bind` the device is
    /// left as it is, for a caller that knows it holds this buffer, its format and no offset bound already.
    bool ActivateOwn(ADrawContext& context, bool bind);
    void BindTo(ADrawContext& context);
    bool SetLayout(AVertexFormat* format, int vertexCount, int minCapacity);
    void Fill(const void* data, int words, EResourceUsage usage, EAccessFlags access, EBufferState state);
    void MarkIfSmall();

    int mVertexCount = 0;
    int mStride = 1;
    int mCapacity = 0;
    int mStartOffset = 0;
    std::unique_ptr<BufferToTexture> mTextureView;
};

} // namespace Vyr::Devices
