// A pooled buffer gathers meshes and draws by itself. This half of it lives with the draw, whose context and
// steps it uses, as it does the geometry.

#include "draw/DrawScopes.h"
#include "draw/DrawSteps.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/buffers/VertexBufferSet.h"
#include "vyr/buffers/dynamic/DynamicBufferPool.h"
#include "vyr/buffers/dynamic/ElementCopy.h"
#include "vyr/buffers/dynamic/VertexCopy.h"
#include "vyr/draw/GeometryHelper.h"
#include "vyr/draw/RenderGeom.h"
#include "vyr/objects/KString.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/caches/BufferCache.h"

namespace Vyr::Devices {
namespace {

// Lists and strips fall into one class, as a strip can be unrolled to join a list. Only the hash
// uses these numbers.
int PrimitiveClass(EPrimitiveType type) {
    switch (type) {
        case EPrimitiveType::PointList: return 0;
        case EPrimitiveType::LineList:
        case EPrimitiveType::LineStrip: return 1;
        case EPrimitiveType::TriangleList:
        case EPrimitiveType::TriangleStrip: return 2;
        case EPrimitiveType::Symbols: return 3;
        default: return 4;
    }
}

/// Unlike `ValueEquals`, this sorts neither format.
bool HaveSameLayout(const AVertexFormat& a, const AVertexFormat& b) {
    // Both formats need the same number of matching fields, but (position, normal) equals (normal,
    // position). The order may differ because CopyVertexData is given both formats.
    return std::ranges::is_permutation(
        a.Fields(), b.Fields(), [](const VertexField& x, const VertexField& y) { return x.ValueEquals(&y); });
}

bool Fail(const wchar_t* warning) {
    ObjModel::Warning(warning);
    return false;
}

bool FailToMap() {
    return Fail(L"Failed Map to source and output buffers");
}

bool FailToFit(const wchar_t* kind, std::int64_t required, int available) {
    const KString warning = KString(L"Insufficient Dynamic ") + kind + L" Buffer Memory. REQ:" + required +
                            L" AVAIL:" + available;
    return Fail(warning.Text());
}

/// Without source indices, the strip's vertices count in their order.
template <class Index>
void UnrollStrip(Index* output, const MappedIndices& source, int base, int primitiveCount,
                 EPrimitiveType type) {
    // Visit passes the indices in their own width, so one body serves 16-bit and 32-bit sources.
    // The count written is dropped, as primitiveCount already fixes it.
    source.Visit([&](auto indices) {
        int written = 0;
        GeometryHelper::CreateIndices(output, written, indices.data(), base, primitiveCount, Topology(type));
    });
}

} // namespace

ImmediateDrawKey::ImmediateDrawKey() = default;
ImmediateDrawKey::ImmediateDrawKey(const EffectInstance* instance, EPrimitiveType type)
    : mInstance(instance), mType(type) {}
ImmediateDrawKey::ImmediateDrawKey(const ImmediateDrawKey&) = default;
ImmediateDrawKey& ImmediateDrawKey::operator=(const ImmediateDrawKey&) = default;
ImmediateDrawKey::~ImmediateDrawKey() = default;

std::size_t ImmediateDrawKey::Hash() const {
    constexpr std::size_t kFactor = 37;
    // For an instance at address 1000 and triangles this gives (1000 + 1369) * 37 + 2 = 87655. The
    // classes run from 0 to 4, below the factor, so they do not run into the value of a
    // neighbouring address.
    return (reinterpret_cast<std::uintptr_t>(mInstance.Get()) + kFactor * kFactor) * kFactor +
           PrimitiveClass(mType);
}

/// A geometry's buffers, and what they will take up. It is false for a geometry that has none to offer.
struct DynamicBuffer2::Piece {
    explicit Piece(IRenderGeom* geometry) {
        const auto* const mesh = InterfaceCast<IConsolidateableGeom>(geometry);
        // Leaving early keeps format null, which is what makes the piece false.
        if (!mesh || !(vertices = mesh->SafeVertexBuffer())) {
            return;
        }
        indices = mesh->SafeIndexBuffer();
        format = vertices->VertexFormat();
        type = mesh->PrimitiveType();
        listType = UnrolledType(type);

        const int elements = indices ? indices->IndexCount() : vertices->VertexCount();
        // Takes the smaller of what the mesh claims and what its elements allow: a triangle list
        // that claims 3 triangles but has 8 elements yields 2.
        primitiveCount = std::min(mesh->PrimitiveCount(), PrimitivesInElements(type, elements));
        // Elements beyond the last whole primitive would shift those of the next piece.
        const int listElements = ElementsInPrimitives(listType, primitiveCount);
        // Unrolling needs indices, so a strip becomes indexed even if it came without them: 6
        // strip vertices make 4 triangles, 12 indices and still 6 vertices. An unindexed triangle
        // list of 8 vertices keeps 6 and has no indices.
        const bool isIndexed = indices || listType != type;
        vertexCount = isIndexed ? vertices->VertexCount() : listElements;
        indexCount = isIndexed ? listElements : 0;
    }

    explicit operator bool() const { return format != nullptr; }

    AutoPtr<AVertexBuffer> vertices;
    AutoPtr<AIndexBuffer> indices;
    // Not owned: it comes from the vertex buffer, which the AutoPtr above keeps alive.
    const AVertexFormat* format = nullptr;
    EPrimitiveType type = EPrimitiveType::None;
    EPrimitiveType listType = EPrimitiveType::None;
    int primitiveCount = 0;
    int vertexCount = 0;
    int indexCount = 0;
};

// Buffers that are not dynamic are not mapped for writing here, so they are staged whatever the
// caller asks, and UploadStaging fills them with Update.
DynamicBuffer2::DynamicBuffer2(AVirtualDevice* device, int vertexFloats, int indexCount, bool shortIndices,
                               bool staging, bool dynamic)
    : mIsDynamic(dynamic), mIsStaged(staging || !dynamic) {
    BufferCache& cache = device->GetBufferCache();
    const EResourceUsage usage = dynamic ? EResourceUsage::Dynamic : EResourceUsage::Default;
    mVertexBuffer = cache.Acquire(nullptr, 0, vertexFloats, nullptr, usage, EAccessFlags::Write,
                                  EBufferState::Device, /*dualBuffer=*/true);
    mIndexBuffer = cache.Acquire(indexCount, shortIndices ? EElementFormat::Index16 : EElementFormat::Index32,
                                 shortIndices, nullptr, usage, EAccessFlags::Write, EBufferState::Device,
                                 /*dualBuffer=*/true);
    if (mIsStaged) {
        // Vertex staging is sized in floats and index staging in bytes; the offsets in
        // AppendVertices and AppendIndices count the same way.
        mVertexStaging.resize(FreeFloats());
        mIndexStaging.resize(mIndexBuffer ? mIndexBuffer->CapacityInBytes() : 0);
    }
}

DynamicBuffer2::~DynamicBuffer2() {
    // The device may still have them bound, and would keep their memory until it binds others.
    if (mVertexBuffer) {
        mVertexBuffer->DisposeResource();
    }
    if (mIndexBuffer) {
        mIndexBuffer->DisposeResource();
    }
}

int DynamicBuffer2::FreeFloats() const {
    // mFormat may still be null while there are no vertices, hence the test. With room for 1000
    // floats and 20 vertices of 8 floats, 840 remain.
    const int used = mVertexCount > 0 ? mVertexCount * mFormat->Stride() : 0;
    return mVertexBuffer ? mVertexBuffer->CapacityInFloats(0) - used : 0;
}

// Zero without an index buffer, so Append turns indexed pieces away before AppendIndices would
// dereference it.
int DynamicBuffer2::FreeIndices() const {
    return mIndexBuffer ? mIndexBuffer->ElementCount() - mIndexCount : 0;
}

// Offset 0 starts a new batch, and discarding lets the device go on reading the old contents.
// Later writes promise not to touch data in use, which holds because each piece goes behind the
// ones before it.
EAccessFlags DynamicBuffer2::AccessAt(int offset) const {
    return offset == 0 ? EAccessFlags::WriteDiscard : EAccessFlags::WriteNoOverwrite;
}

/// Whether one draw call can take both the piece and what has been gathered.
bool DynamicBuffer2::CanJoin(const Piece& piece) const {
    if (IsEmpty()) {
        return true;
    }
    const bool isIndexed = piece.indexCount > 0;
    // Indices are raised by the vertices already gathered, so the sum has to stay within what a
    // short index can address.
    const bool indicesWouldWrap = isIndexed && mIndexBuffer && mIndexBuffer->HasShortIndex() &&
                                  mVertexCount + piece.vertexCount > kVerticesOfShortIndices;
    // Types whose primitives overlap would be linked across the seam between two pieces. A format
    // of several streams holds one piece only, as the stream starts are recorded for that piece
    // alone.
    return piece.listType == mListType && LayoutOf(mListType).overlap == 0 &&
           isIndexed == (mIndexCount > 0) && !indicesWouldWrap && mFormat->StreamCount() == 1 &&
           HaveSameLayout(*mFormat, *piece.format);
}

bool DynamicBuffer2::CanFit(IRenderGeom* geometry, bool strict) const {
    if (!mKey.EffectInst() || !geometry) {
        return false;
    }
    const Piece piece(geometry);
    if (piece && !CanJoin(piece)) {
        return false;
    }
    // An empty buffer may have no format yet, or that of the last batch, so the effect's required
    // format gives the estimate.
    const int stride = (IsEmpty() ? mKey.EffectInst()->RequiredVertexFormat(nullptr) : *mFormat).Stride();
    int indexCount = piece.indices ? piece.indices->IndexCount() : 0;
    // A triangle strip of 100 indices counts as 100 so far but unrolls to 98 triangles, or 294
    // indices, which only the strict check takes into account. Append tests the real need again.
    if (strict) {
        indexCount = std::max(indexCount, ElementsInPrimitives(piece.listType, piece.primitiveCount));
    }
    return std::int64_t{geometry->VertexCount()} * stride <= FreeFloats() && indexCount <= FreeIndices();
}

// Type and size are checked before anything is written. The counts move only after both copies
// succeed, so a piece that fails to map does not become part of the batch.
bool DynamicBuffer2::Append(IRenderGeom* geometry, const ADevMatrix* world) {
    const Piece piece(geometry);
    if (!piece) {
        return Fail(L"Mesh (pRenderGeom) does not implement IConsolidateableGeom");
    }
    if (piece.primitiveCount < 1) {
        return true;
    }
    // Refused without a warning, since an emptied buffer can take the same piece.
    if (!CanJoin(piece)) {
        return false;
    }
    if (const auto floats = std::int64_t{piece.vertexCount} * piece.format->Stride(); floats > FreeFloats()) {
        return FailToFit(L"Vertex", floats, FreeFloats());
    }
    if (piece.indexCount > FreeIndices()) {
        return FailToFit(L"Index", piece.indexCount, FreeIndices());
    }

    // Waits for device work recorded earlier before memory is written again. The exchange clears
    // the fence, so further pieces do not wait for it a second time.
    if (const std::uint64_t fence = std::exchange(mFence, 0)) {
        mVertexBuffer->VirtualDevice()->WaitForExecution(fence);
    }
    // Has to precede the copies, which compute their offsets from mFormat's stride.
    AdoptFormat(*piece.format);
    if (!AppendVertices(piece, world) || (piece.indexCount > 0 && !AppendIndices(piece))) {
        return FailToMap();
    }
    // Until here the counts served as write positions and as the base of the new indices. After a
    // mesh of 4 vertices and 6 indices, the next writes from vertex 4 and index 6 and adds 4 to
    // its indices.
    mListType = piece.listType;
    mPrimitiveCount += piece.primitiveCount;
    mVertexCount += piece.vertexCount;
    mIndexCount += piece.indexCount;
    return true;
}

void DynamicBuffer2::AdoptFormat(const AVertexFormat& source) {
    if (mFormat && HaveSameLayout(*mFormat, source)) {
        return;
    }
    // A clone, because the stream conversions below must not alter the mesh's own format.
    mFormat = source.Clone();
    mFormat->VirtualDevice(mVertexBuffer->VirtualDevice());
    if (source.StreamCount() == 1) {
        return;
    }
    if (source.FieldCount() <= DynamicBuffer::kMaxStreams) {
        mFormat->ToMultiStream();
    } else {
        mFormat->ToSingleStream();
    }
}

bool DynamicBuffer2::AppendVertices(const Piece& piece, const ADevMatrix* world) {
    MappedVertices source(piece.vertices);
    std::array<const float*, AVertexFormat::kMaxFields> streams = {};
    for (int i = 0; i < piece.format->StreamCount(); ++i) {
        const MappedStream& stream = source.Stream(i);
        // A missing or short stream is caught before the destination is mapped, so the copy does
        // not read past the source.
        if (!stream || stream.VertexCount() < piece.vertexCount) {
            return false;
        }
        streams[i] = stream.Data();
    }

    // In floats: 20 gathered vertices of stride 8 put the next piece at 160.
    const int start = mVertexCount * mFormat->Stride();
    const int floats = piece.vertexCount * mFormat->Stride();
    const MappedStream mapped(mIsStaged ? nullptr : mVertexBuffer.Get(), 0, AccessAt(start), start, floats);
    float* const destination = mIsStaged ? mVertexStaging.data() + start : mapped.Data();
    if (destination) {
        // Where each stream begins is recorded for Bind; with a single stream there is nothing to
        // record.
        unsigned* const starts = mFormat->StreamCount() > 1 ? mStreamStarts.data() : nullptr;
        Utilities::CopyVertexData(streams.data(), *piece.format, destination, floats, *mFormat,
                                  piece.vertexCount, starts, world);
    }
    return destination != nullptr;
}

bool DynamicBuffer2::AppendIndices(const Piece& piece) {
    const int size = mIndexBuffer->ElementSizeBytes();
    const MappedIndices source(piece.indices);
    const MappedIndices mapped(mIsStaged ? nullptr : mIndexBuffer.Get(), AccessAt(mIndexCount), mIndexCount,
                               piece.indexCount);
    void* const destination = mIsStaged ? mIndexStaging.data() + mIndexCount * size : mapped.Data();
    // An unindexed strip has no source indices, which is fine; only indices that exist and cannot
    // be mapped are a failure.
    if (!destination || (piece.indices && !source)) {
        return false;
    }
    // A piece of unchanged type gets here only with indices of its own, so piece.indices is not
    // null in this branch.
    if (piece.type == piece.listType) {
        CopyIndices(destination, size, source.Data(), piece.indices->ElementSizeBytes(), piece.indexCount,
                    mVertexCount);
    } else if (mIndexBuffer->HasShortIndex()) {
        UnrollStrip(static_cast<std::uint16_t*>(destination), source, mVertexCount, piece.primitiveCount,
                    piece.type);
    } else {
        UnrollStrip(static_cast<std::uint32_t*>(destination), source, mVertexCount, piece.primitiveCount,
                    piece.type);
    }
    return true;
}

// Sends the whole batch at once from offset 0, so a dynamic buffer can be discarded rather than
// appended to.
void DynamicBuffer2::UploadStaging() {
    const int floats = mVertexCount * mFormat->Stride();
    if (!mIsDynamic) {
        mVertexBuffer->Update(0, 0, floats, mVertexStaging.data());
    } else if (const MappedStream vertices{mVertexBuffer, 0, EAccessFlags::WriteDiscard, 0,
                                           unsigned(floats)}) {
        std::copy_n(mVertexStaging.data(), floats, vertices.Data());
    }

    if (mIndexCount == 0) {
        return;
    }
    if (!mIsDynamic) {
        mIndexBuffer->Update(0, mIndexCount, mIndexStaging.data());
    } else if (const MappedIndices indices{mIndexBuffer, EAccessFlags::WriteDiscard, 0,
                                           unsigned(mIndexCount)}) {
        std::memcpy(indices.Data(), mIndexStaging.data(), mIndexCount * mIndexBuffer->ElementSizeBytes());
    }
}

void DynamicBuffer2::Bind(ADrawContext& context) {
    AVirtualDevice& device = context.VirtualDevice();
    mVertexBuffer->VertexFormat(mFormat);
    mVertexBuffer->VertexCount(mVertexCount);
    if (const int streamCount = mFormat->StreamCount(); streamCount == 1) {
        mVertexBuffer->Activate(context);
    } else {
        // The same buffer is added once per stream, each time with the offset that AppendVertices
        // recorded.
        const AutoPtr<VertexBufferSet> streams = new VertexBufferSet(&device, mFormat, streamCount);
        streams->IsSingleBufferMultiStream(true);
        for (int stream = 0; stream < streamCount; ++stream) {
            streams->Add(mVertexBuffer);
            streams->StartOffset(stream, mStreamStarts[stream]);
        }
        streams->Activate(context);
    }
    // An index buffer left from an earlier draw would otherwise stay bound for an unindexed batch.
    if (mIndexCount == 0 || !mIndexBuffer->Activate(context)) {
        device.SetIndexBuffer(nullptr);
    }
}

void DynamicBuffer2::Flush(ADrawContext& context, SharedMatrix* world) {
    if (IsEmpty()) {
        return;
    }
    AVirtualDevice& device = context.VirtualDevice();
    if (mVertexBuffer->VirtualDevice()->VyrDevice() != device.VyrDevice()) {
        ObjModel::Warning(L"DynamicBuffer2 does not support sharing between VirtualDevices");
    }
    if (mIsStaged) {
        UploadStaging();
    }
    AnnounceColorKind(context, *mFormat);
    Bind(context);
    // Without an instance nothing is drawn, but the batch is still dropped below. The scopes hold
    // the world matrix and the active instance for all passes, each of which draws the whole
    // batch.
    if (const EffectInstance* const instance = mKey.EffectInst()) {
        const ScopedWorldMatrix scopedWorld(context, world);
        const ScopedActiveInstance active(context, instance);
        ForEachPass(context, *instance, [&] { device.Draw(mListType, 0, mPrimitiveCount); });
    }
    device.SetVertexFormat(nullptr, /*force=*/true);
    device.SetIndexBuffer(nullptr);

    // With the key cleared, CanFit refuses until a new one is set. Counts of zero make the next
    // write discard; mFormat stays, so a mesh of the same layout needs no new clone.
    mKey = {};
    mPrimitiveCount = mVertexCount = mIndexCount = 0;
}

bool DynamicBuffer2::Notify(DeviceNotification notification) {
    // Both results are computed first: joined in one &&, a failing vertex buffer would keep the
    // notification from the index buffer. A missing buffer counts as success.
    const bool verticesSucceeded = !mVertexBuffer || (*mVertexBuffer.*notification)();
    const bool indicesSucceeded = !mIndexBuffer || (*mIndexBuffer.*notification)();
    return verticesSucceeded && indicesSucceeded;
}

bool DynamicBuffer2::OnDeviceLost() {
    return Notify(&IDeviceResource::OnDeviceLost);
}

bool DynamicBuffer2::OnDeviceDispose() {
    return Notify(&IDeviceResource::OnDeviceDispose);
}

bool DynamicBuffer2::OnDeviceRestored() {
    return Notify(&IDeviceResource::OnDeviceRestored);
}

} // namespace Vyr::Devices
