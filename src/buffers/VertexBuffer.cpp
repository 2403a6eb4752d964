/*
 * Implements a vertex buffer whose vertices lie in one stream, and for vertex buffers in general
 * the mapping of a list of fields. A constructor or Initialize settles format, stride, count and
 * capacity through SetLayout, and only then are the contents placed, from memory by Fill or from a
 * page. Sizes are counted in floats, and the capacity limits later changes of the vertex count.
 * Methods that take a stream index serve stream 0 and refuse or ignore others. A new format or
 * start offset leaves the contents alone and flags the device buffer for binding again.
 */
#include "vyr/buffers/VertexBuffer.h"

#include "buffers/CreationCheck.h"
#include "system/DeviceOfContext.h"
#include "vyr/buffers/DeviceBuffer.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/math/Box.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/BufferCache.h"
#include "vyr/textures/Raster.h"

#include <algorithm>
#include <climits>

namespace Vyr::Devices {
namespace {

/// An access that serves both.
EAccessFlags Combine(EAccessFlags current, EAccessFlags next) {
    using enum EAccessFlags;
    if (current == next || next == None) {
        return current;
    }
    switch (current) {
        case Read: return ReadWrite;
        case Write:
        case WriteDiscard:
        // Two different ways of writing fall back to plain Write, which promises nothing about the
        // old contents: WriteDiscard with WriteNoOverwrite gives Write.
        case WriteNoOverwrite: return next == Read || next == ReadWrite ? ReadWrite : Write;
        default: return current;
    }
}

/// The streams of a list of fields.
class FieldStreams {
public:
    /// Has no fields when the list is missing or longer than the buffer's format.
    FieldStreams(const AVertexBuffer& buffer, const EVertexFieldUsage* usages, int count) {
        const AVertexFormat* format = buffer.VertexFormat();
        // The limit by the format's field count also keeps the indices within the fixed array.
        mCount = usages && format && count <= format->FieldCount() ? count : 0;
        for (int i = 0; i < mCount; ++i) {
            mStreams[i] = buffer.StreamIndex(usages[i]);
        }
    }

    int Count() const { return mCount; }
    int operator[](int field) const { return mStreams[field]; }
    /// The first field of the list that is in the same stream.
    int FirstOfStream(int field) const {
        // The search finds `field` itself at the latest, so the result is never greater than
        // `field`.
        return int(std::ranges::find(mStreams, mStreams[field]) - mStreams.begin());
    }

private:
    std::array<int, AVertexFormat::kMaxFields> mStreams{};
    int mCount;
};

} // namespace

int AVertexBuffer::msMinimumHardwareFloats = 0;

// Maps each stream once, even when several fields share it. The first field of a stream maps it
// with an access that serves all of them: a position to read and a normal to write give one
// ReadWrite mapping. The pointers lead to the stream, without the offsets of the fields.
void AVertexBuffer::Map(float** streams, const EVertexFieldUsage* usages, const EAccessFlags* access,
                        int count, EBufferState state) {
    if (!streams || !access) {
        return;
    }
    const FieldStreams fields(*this, usages, count);
    for (int i = 0; i < fields.Count(); ++i) {
        // An earlier field has already mapped this stream, and its pointer is in place because the
        // loop runs upwards.
        if (const int first = fields.FirstOfStream(i); first < i) {
            streams[i] = streams[first];
            continue;
        }
        EAccessFlags combined = access[i];
        for (int later = i + 1; later < fields.Count(); ++later) {
            if (fields[later] == fields[i]) {
                combined = Combine(combined, access[later]);
            }
        }
        streams[i] = Map(fields[i], combined, 0, 0, state);
    }
}

void AVertexBuffer::UnMap(const EVertexFieldUsage* usages, int count) {
    const FieldStreams fields(*this, usages, count);
    for (int i = 0; i < fields.Count(); ++i) {
        // Mirrors Map: with the same list of fields, each stream that was mapped once is unmapped
        // once.
        if (fields.FirstOfStream(i) == i) {
            UnMap(fields[i]);
        }
    }
}

VertexBuffer::VertexBuffer(AVirtualDevice* device, bool dualBuffer) : BufferImp(device, dualBuffer) {}

VertexBuffer::VertexBuffer(AVertexFormat* format, int vertexCount, int minCapacity, const void* data,
                           EResourceUsage usage, EAccessFlags access, EBufferState state,
                           AVirtualDevice* device, bool dualBuffer)
    : VertexBuffer(device, dualBuffer) {
    Initialize(format, vertexCount, minCapacity, data, usage, access, state);
}

VertexBuffer::VertexBuffer(AVertexFormat* format, int vertexCount, int minCapacity, const PageHandle& page,
                           EResourceUsage usage, EAccessFlags access, EBufferState state,
                           AVirtualDevice* device, bool dualBuffer)
    : VertexBuffer(device, dualBuffer) {
    Initialize(format, vertexCount, minCapacity, page, usage, access, state);
}

VertexBuffer::VertexBuffer(AVertexBuffer* source, EResourceUsage usage, EAccessFlags access,
                           EBufferState state, AVirtualDevice* device, bool dualBuffer)
    : VertexBuffer(device, dualBuffer) {
    if (!source) {
        return;
    }
    // Without a source, the constructor has already returned and the buffer stays empty and
    // unmarked.
    MarkUpdated();
    const MappedStream vertices(source);
    if (state == EBufferState::Client) {
        InitializeAsClient(access);
    } else if (vertices &&
               SetLayout(source->VertexFormat(), source->VertexCount(), source->CapacityInFloats(0))) {
        // The whole capacity is copied, so what lies behind the source's last vertex comes along
        // too.
        Fill(vertices.Data(), source->CapacityInFloats(0), usage, access, state);
    }
    CloneAttachmentsOf(*source);
}

VertexBuffer::~VertexBuffer() {
    // The view was built on this buffer, so it has to go before the resource does.
    mTextureView.reset();
    ClearAttachments();
    DisposeResource();
}

void VertexBuffer::Initialize(AVertexFormat* format, int vertexCount, int minCapacity, const void* data,
                              EResourceUsage usage, EAccessFlags access, EBufferState state) {
    MarkUpdated();
    if (state == EBufferState::Client) {
        // Format, sizes and data are not used in this state; SetClientData sets them later.
        InitializeAsClient(access);
    } else if ((format || vertexCount || minCapacity || data) &&
               SetLayout(format, vertexCount, minCapacity)) {
        Fill(data, ElementCount(), usage, access, state);
    }
}

void VertexBuffer::Initialize(AVertexFormat* format, int vertexCount, int minCapacity, const PageHandle& page,
                              EResourceUsage usage, EAccessFlags access, EBufferState state) {
    // A page needs a file and a size above 0, and the buffer needs a format and a count or a
    // capacity. Otherwise it stays unchanged, without even the mark of an update.
    const bool namesData = page.FileID() != PageHandle::UNSET && page.Size() > 0;
    if (!format || !namesData || (vertexCount <= 0 && minCapacity <= 0) ||
        !SetLayout(format, vertexCount, minCapacity)) {
        return;
    }
    MarkUpdated();
    mUsage = usage;
    mAccess = access;
    PlaceInitialPage(state, page);
    // Fill does this for data from memory; a page does not pass through Fill.
    MarkIfSmall();
}

/// False, with nothing changed, for a format of several streams and for sizes out of range.
bool VertexBuffer::SetLayout(AVertexFormat* format, int vertexCount, int minCapacity) {
    if (format && (format->StreamCount() != 1 || format->Stride() <= 0)) {
        return false;
    }
    // Without a format the buffer is a plain row of floats, and vertexCount counts single floats.
    const int stride = format ? format->Stride() : 1;
    // The product is taken in 64 bits: 200000000 vertices of 16 floats make 3200000000, which an
    // int can't hold, and are refused. A negative count gives a negative product and is refused
    // too.
    const std::int64_t words = std::int64_t(stride) * vertexCount;
    if (words < 0 || words > INT_MAX) {
        return false;
    }
    mFormat = format;
    mStride = stride;
    mVertexCount = vertexCount;
    // minCapacity can only add room: 100 vertices of 8 floats need 800, so a minimum of 500
    // changes nothing and one of 1000 gives 1000.
    mCapacity = std::max(minCapacity, int(words));
    return true;
}

/// `data` hold only so many `words`, while each copy takes the whole capacity.
void VertexBuffer::Fill(const void* data, int words, EResourceUsage usage, EAccessFlags access,
                        EBufferState state) {
    mUsage = usage;
    mAccess = access;
    if (!data || words >= mCapacity) {
        PlaceInitialData(state, data);
    } else if (AllocateSystemCopy(data, std::size_t(words) * sizeof(float))) {
        // The system copy stands in for data that are too short: with 60 words for a capacity of
        // 100, a copy straight from `data` would read 40 words past their end.
        PlaceInitialData(state, mSystemCopy);
    }

    // If no storage came about, the buffer must not pass for valid.
    if (mSystemCopy || mDeviceBuffer || mPage) {
        State(EResourceState::Valid);
        MarkIfSmall();
    }
}

void VertexBuffer::MarkIfSmall() {
    if (!mDeviceBuffer && mCapacity <= MinimumHardwareFloats()) {
        AddResourceState(EResourceState::TooSmallForDevice);
    }
}

VertexBuffer* VertexBuffer::Clone() {
    std::unique_ptr<VertexBuffer> clone(
        new VertexBuffer(this, Usage(), Access(), StateForClone(), VirtualDevice(), true));
    // A constructor can't return an error, so a clone without capacity, made from a buffer that
    // has some, counts as failed. Client buffers are exempt, because their clone is set up without
    // a layout. On failure the unique_ptr deletes the clone.
    if (!clone || FoundNoRoom(*clone, StateForClone()) ||
        (clone->mCapacity == 0 && mCapacity > 0 && BufferState() != EBufferState::Client)) {
        return nullptr;
    }
    if (auto* owner = static_cast<BufferCache*>(clone->Owner())) {
        owner->Add(clone.get());
    }
    return clone.release();
}

void VertexBuffer::VertexFormat(AVertexFormat* format) {
    if (!format || format == mFormat || format->Stride() <= 0) {
        return;
    }
    // The contents are divided anew and not converted: 240 floats are 30 vertices at a stride of 8
    // and 40 at a stride of 6. A remainder that fills no vertex is not counted.
    mVertexCount = ElementCount() / format->Stride();
    mStride = format->Stride();
    mFormat = format;
    if (mDeviceBuffer) {
        mDeviceBuffer->NeedBinding(true);
    }
}

void VertexBuffer::VertexCount(int count) {
    if (count >= 0) {
        // The count is cut to what fits, without growing the buffer: a capacity of 100 floats at a
        // stride of 8 allows 12 vertices.
        mVertexCount = std::min(count, mCapacity / mStride);
    }
}

int VertexBuffer::StreamIndex(EVertexFieldUsage usage) const {
    return mFormat && mFormat->Contains(usage) ? 0 : -1;
}

void VertexBuffer::StartOffset(int stream, int offset) {
    if (stream != 0 || offset < 0 || offset == mStartOffset) {
        return;
    }
    mStartOffset = offset;
    if (mDeviceBuffer) {
        mDeviceBuffer->NeedBinding(true);
    }
}

float* VertexBuffer::Map(int stream, EAccessFlags access, unsigned offset, unsigned count,
                         EBufferState state) {
    return stream == 0 ? static_cast<float*>(MapImpl(access, offset, count, state)) : nullptr;
}

void VertexBuffer::UnMap(int stream, unsigned offset, unsigned count) {
    if (stream == 0) {
        UnMapImpl(offset, count);
    }
}

bool VertexBuffer::Update(int stream, int offset, int count, const void* data, bool hint) {
    return stream == 0 && UpdateImpl(offset, count, data, hint);
}

void VertexBuffer::SetClientData(AVertexFormat* format, int count, const void* data) {
    // SetLayout comes last because it changes the buffer when it succeeds; a call refused by the
    // earlier conditions leaves everything as it was. Null `data` is accepted even without a
    // format.
    if (!mDeviceBuffer || (data && (!format || count < 1)) || !SetLayout(format, count, 0)) {
        return;
    }
    MarkUpdated();
    mDeviceBuffer->SetClientObject(data);
}

void VertexBuffer::ComputeBoundingBox(Box3& box) {
    // The box stays cleared when there are no vertices or no positions.
    box.Clear();
    if (mVertexCount == 0 || StreamIndex(EVertexFieldUsage::Position) != 0) {
        return;
    }
    const MappedStream vertices(this);
    Box3 bounds; // A local, which the compiler knows that no vertex aliases.
    // Positions of three components are tried first; those of two are taken as lying in the plane
    // z = 0.
    if (const auto positions = vertices.Field<const vec3<float>>(EVertexFieldUsage::Position)) {
        for (const vec3<float>& position : positions) {
            bounds.Extend(position);
        }
    } else {
        for (const vec2<float>& position : vertices.Field<const vec2<float>>(EVertexFieldUsage::Position)) {
            bounds.Extend(vec3<float>(position, 0));
        }
    }
    box = bounds;
}

ADeviceBuffer* VertexBuffer::NewDeviceBuffer(const void* data) {
    return VirtualDevice()->CreateVertexBufferObject(this, data);
}

void VertexBuffer::RefillDeviceBuffer(const void* data) {
    mDeviceBuffer->Initialize(data);
}

bool VertexBuffer::Activate(ADrawContext& context) {
    if (!ActivateDeviceBuffer(context)) {
        return false;
    }
    BindTo(context);
    return true;
}

bool VertexBuffer::ActivateOwn(ADrawContext& context, bool bind) {
    if (!ActivateOwnDeviceBuffer(context)) {
        return false;
    }
    // Without `bind`, the device buffer is made ready while the context keeps its current format
    // and streams.
    if (bind) {
        BindTo(context);
    }
    return true;
}

void VertexBuffer::BindTo(ADrawContext& context) {
    AVirtualDevice& device = DeviceOf(context);
    // The device expects an array of buffers, and the address of this local serves as an array of
    // one.
    AVertexBuffer* const stream = this;
    device.SetVertexFormat(mFormat);
    device.SetVertexBuffers(1, &stream, nullptr);
}

ReturnPtr<AVertexBuffer> VertexBuffer::ToDeviceBuffer(AVirtualDevice* device) {
    return MoveToDevice(device) ? this : nullptr;
}

IBaseRaster* VertexBuffer::AsTexture(int stream) {
    if (stream != 0) {
        return nullptr;
    }
    if (!mTextureView) {
        // A texel has at most four components, so a longer vertex can't be read as one texel.
        if (mStride > 4) {
            ObjModel::Error(L"can't activate format as texture");
        }
        // Built on the first request and kept. The buffer owns the view, so the returned pointer
        // must not be used after the buffer is gone.
        mTextureView.reset(new BufferToTexture(this, mVertexCount, mStride));
    }
    return mTextureView.get();
}

void* VertexBuffer::AsDeviceTexture(int stream) {
    if (stream != 0) {
        return nullptr;
    }
    StampFrame();
    return mDeviceBuffer ? mDeviceBuffer->AsDeviceTexture(stream) : nullptr;
}

void* VertexBuffer::AsDeviceTarget(int stream) {
    if (stream != 0) {
        return nullptr;
    }
    StampFrame();
    return mDeviceBuffer ? mDeviceBuffer->AsDeviceTarget(stream) : nullptr;
}

void VertexBuffer::PageFileHandle(int stream, PageHandle* page) {
    if (stream == 0) {
        mPage = page;
    }
}

void VertexBuffer::InitializeDeviceBufferImp(AVirtualDevice*, AVertexFormat*, int, const void*,
                                             EResourceUsage, EAccessFlags) {
    ObjModel::Warning(L"Not used anymore.");
}

} // namespace Vyr::Devices
