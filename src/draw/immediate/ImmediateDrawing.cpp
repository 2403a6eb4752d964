// Decides for each immediate draw whether it is gathered or drawn at once, and finds it a buffer.

#include "draw/immediate/ImmediateDrawing.h"

#include "draw/DrawSteps.h"
#include "draw/immediate/Strips.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/buffers/dynamic/ElementCopy.h"
#include "vyr/buffers/dynamic/VertexCopy.h"
#include "vyr/objects/MemoryMonitor.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/Sys.h"
#include "vyr/system/caches/CacheAccess.h"

#include <optional>

namespace Vyr::Devices {
namespace {

using DataCopyTask = Utilities::CopyDataTask;

// Sizes are in bytes, so the number of indices depends on their width: 0x18000 bytes hold 49,152
// indices of two bytes or 24,576 of four.
struct BufferKind {
    int count;
    int vertexBytes;
    int indexBytes;
    bool perCommandList = false;
};

constexpr BufferKind kSmallBuffers{2, 0x40000, 0x18000};
constexpr BufferKind kLargeBuffers{2, 0x200000, 0xBF000};
constexpr BufferKind kSharedBuffers{1, 0x2800000, 0x1000000};
constexpr BufferKind kLargeMultiStreamBuffers{1, 0x200000, 0xBF000};

// Takes a described kind whole or not at all. A count of 3 with zero index bytes is incomplete, so
// the caller's built-in kind applies and its count replaces the 3 as well.
std::optional<BufferKind> Described(int kind) {
    const DynamicBufferSetDesc& description = Sys::DynamicBufferSetDescription();
    const BufferKind described{description.mCount[kind], description.mVertexBytes[kind],
                               description.mIndexBytes[kind], description.mPerFrame[kind]};
    const bool isComplete = described.count > 0 && described.vertexBytes > 0 && described.indexBytes > 0;
    return isComplete ? std::optional(described) : std::nullopt;
}

DynamicBufferManager& BuffersOf(const ADrawContext& context) {
    return *context.VirtualDevice().DynamicBufferManager(/*create=*/true);
}

/// While memory is short, data that a map has to load from disk do not stay.
EBufferState StateForReading() {
    const bool isShort =
        ObjModel::mMemoryMonitor->SystemMemoryPressure() > ObjModel::mThresholdForHighCPUMemoryPressure;
    return isShort ? EBufferState::Transient : EBufferState::System;
}

} // namespace

// With fields of 12, 12 and 8 bytes, a vertex counts as 12 bytes in streams and as 32 interleaved.
// The size asked of a buffer has to be the one for the layout in which the vertices will be
// written.
int ImmediateData::VertexSize(bool multiStream) const {
    if (!multiStream) {
        return VertexSizeOf(*format);
    }
    int widest = 0;
    for (const VertexField& field : format->Fields()) {
        widest = std::max(widest, field.SizeInMemory());
    }
    return widest;
}

// The device's buffers

DynamicBufferManager& DrawManager::ImmediateDrawing::Prepare(AVirtualDevice& device) {
    DynamicBufferManager& buffers = *device.DynamicBufferManager(/*create=*/true);
    if (buffers.DynamicBufferSetCount() == 0) {
        InitializeDynamicBuffers(&device);
    }
    // Read again for each draw, since the next one may be for another device. IndexBytes
    // multiplies by it, so Prepare has to run before a draw is measured.
    mIndexSize = device.Caps()->ShortIndex() ? sizeof(std::uint16_t) : sizeof(std::uint32_t);
    return buffers;
}

void DrawManager::ImmediateDrawing::InitializeDynamicBuffers(AVirtualDevice* device) {
    DynamicBufferManager& buffers = *device->DynamicBufferManager(/*create=*/true);
    const auto addSet = [&](const BufferKind& kind, bool multiStream) {
        buffers.AddDynamicBufferSet(device, kind.count, kind.vertexBytes, kind.indexBytes, multiStream,
                                    kind.perCommandList);
    };
    addSet(Described(DynamicBufferSetDesc::kSmall).value_or(kSmallBuffers), false);
    addSet(Described(DynamicBufferSetDesc::kLarge).value_or(kLargeBuffers), false);

    const BufferKind shared = Described(DynamicBufferSetDesc::kShared).value_or(kSharedBuffers);
    InitializeSharedDynamicBuffers(device, shared.count, shared.vertexBytes, shared.indexBytes,
                                   /*multiStream=*/false, shared.perCommandList);
    // The manager keeps the address of a member, so this object has to outlive the manager's use
    // of it.
    buffers.SetSharedDynamicBufferManager(&mSharedDynamicBuffers);

    if (!mManager.UseMultiStreamBuffers()) {
        return;
    }
    // One described set takes the place of both built-in ones.
    if (const std::optional<BufferKind> described = Described(DynamicBufferSetDesc::kMultiStream)) {
        addSet(*described, true);
    } else {
        addSet(kSmallBuffers, true);
        addSet(kLargeMultiStreamBuffers, true);
    }
}

void DrawManager::ImmediateDrawing::InitializeSharedDynamicBuffers(AVirtualDevice* device, int count,
                                                                   int vertexBytes, int indexBytes,
                                                                   bool multiStream, bool perCommandList) {
    mSharedDynamicBuffers.Initialize(device, count, vertexBytes, indexBytes, multiStream, perCommandList);
}

// The three sources of vertices

void DrawManager::ImmediateDrawing::DrawRecords(ADrawContext& context, ImmediateData draw, int records,
                                                bool consolidate) {
    const ConsolidationLimits& limits = Prepare(context.VirtualDevice()).Limits();
    mManager.WorldMatrix(context.WorldMatrix());
    mInputAssemblerCount = records;
    const InputAssembler& first = mInputAssembler[0];
    // Two records of 4 positions make 8 vertices, taken from the records in turn. The first record
    // alone sets the count and the indices, so the second must have at least as many elements.
    draw.vertexCount = first.positions.Count() * records;
    draw.indices = first.indices;

    // Indices would keep a strip that is too large to be gathered anyway from being drawn in batches.
    const bool mayBeGathered = consolidate && draw.VertexBytes(false) <= limits.ConsolidatedVertexSize;
    // Strips with lengths of their own are unrolled whatever their size, others only to become
    // lists, which alone can be gathered. A strip left without indices can still be cut up when
    // its vertices outgrow the largest buffer, where DrawAtOnce gives up on an indexed draw.
    if (const EPrimitiveType list = UnrolledType(draw.type);
        list != draw.type && (first.stripLengths.IsPresent() || mayBeGathered)) {
        UnrollStrips(draw.type, first.indices, draw.ElementCount(), first.stripLengths, mConvertScratch);
        if (mConvertScratch.empty()) {
            return;
        }
        // From here the draw points into the scratch, which holds four-byte indices whatever the
        // client's width. The scratch must not change until Submit returns.
        draw.type = list;
        draw.indices = {mConvertScratch.data(), static_cast<int>(mConvertScratch.size()),
                        sizeof(std::uint32_t)};
    }
    Submit(context, draw, consolidate);
}

void DrawManager::ImmediateDrawing::DrawRaw(ADrawContext& context, const ImmediateData& draw,
                                            bool consolidate) {
    Prepare(context.VirtualDevice());
    mManager.WorldMatrix(context.WorldMatrix());
    Submit(context, draw, consolidate);
}

void DrawManager::ImmediateDrawing::DrawBuffers(ADrawContext& context, AVertexBuffer& vertices,
                                                AIndexBuffer* indices, ImmediateData draw) {
    Prepare(context.VirtualDevice());
    const EBufferState state = StateForReading();
    // The mappings have to last until the draw is done, because the draw holds bare pointers into
    // them. A null index buffer means an unindexed draw; only one that is given and cannot be
    // mapped ends the draw here.
    const MappedIndices mappedIndices(indices, EAccessFlags::Read, 0, 0, state);
    if (indices && !mappedIndices) {
        return;
    }
    draw.indices = {mappedIndices.Data(), mappedIndices.Count(), indices ? indices->ElementSizeBytes() : 0};
    draw.vertexCount = vertices.VertexCount();

    if (vertices.StreamCount() > 1) {
        if (InterleaveStreams(context.VirtualDevice(), vertices, state, draw)) {
            DrawAtOnce(context, draw);
        }
    } else if (const MappedStream stream{vertices, 0, EAccessFlags::Read, 0, 0, state}) {
        draw.format = vertices.VertexFormat();
        draw.vertices = stream.Data();
        DrawAtOnce(context, draw);
    }
}

/// Gives the draw a single-stream copy of the vertices, and its format.
bool DrawManager::ImmediateDrawing::InterleaveStreams(AVirtualDevice& device, AVertexBuffer& vertices,
                                                      EBufferState state, ImmediateData& draw) {
    VertexFormat combined;
    // The whole format is built before any vertex is copied, because its stride decides where each
    // vertex begins. Both loops must visit the streams in the same order, or the data would miss
    // the offsets given here.
    for (int stream = 0; stream < vertices.StreamCount(); ++stream) {
        const AVertexFormat* const format = vertices[stream] ? vertices[stream]->VertexFormat() : nullptr;
        if (!format) {
            return false;
        }
        // By their offsets, not by their order: a sorted format lists its fields in another than the data's.
        const int start = std::max(combined.Stride(), 0);
        // The start is taken before the stream's fields are added, since they raise the combined
        // stride. With 3 floats in stream 0 and 2 in stream 1, the second stream starts at 3 and
        // the stride ends as 5.
        for (const VertexField& field : format->Fields()) {
            VertexField placed = field;
            placed.StreamIndex(0);
            placed.Offset(start + OffsetInStream(field, *format));
            if (combined.AddField(placed) < 0) {
                return false;
            }
        }
    }

    const int stride = combined.Stride();
    // Grows but never shrinks, so later draws reuse the memory. Strides count floats, as the
    // scratch does, and the product is widened because it could overflow an int.
    mInterleaveScratch.resize(std::max(mInterleaveScratch.size(), std::size_t(stride) * draw.vertexCount));
    float* destination = mInterleaveScratch.data();
    for (int stream = 0; stream < vertices.StreamCount(); ++stream) {
        const MappedStream source(vertices, stream, EAccessFlags::Read, 0, 0, state);
        if (!source) {
            return false;
        }
        // Fills one stream's part of each vertex, stepping by the full stride. The smaller count
        // keeps a short stream from being read past its end.
        ForVertexRanges(std::min(draw.vertexCount, source.VertexCount()), /*serial=*/false,
                        DataCopyTask{stride, source.Stride(), source.Stride(), destination, source.Data()});
        destination += source.Stride();
    }
    draw.format = AcquireFormat(&device, &combined);
    draw.vertices = mInterleaveScratch.data();
    return true;
}

// Gathered, or drawn at once

const ADevMatrix* DrawManager::ImmediateDrawing::PreTransform() const {
    // Gathered draws with different world matrices can share a buffer only if their positions are
    // moved beforehand. TryToConsolidate sets the flag and DrawAtOnce takes it back.
    const bool moves = mPreTransform && mManager.EnableConsolidation() && mManager.WorldTransform();
    return moves ? mManager.WorldMatrix() : nullptr;
}

// Field i goes into stream i, so a format may not have more fields than there are streams. The
// copy into streams reads the arrays of a single record, which rules out interleaved vertices and
// pairs of records.
bool DrawManager::ImmediateDrawing::CanUseStreams(const ImmediateData& draw) const {
    return mManager.UseMultiStreamBuffers() && !draw.vertices && mInputAssemblerCount == 1 &&
           draw.format->FieldCount() <= DynamicBuffer::kMaxStreams;
}

void DrawManager::ImmediateDrawing::Submit(ADrawContext& context, const ImmediateData& draw,
                                           bool consolidate) {
    // Draws gathered before the change go out first, so that none made after it can join them.
    if (std::exchange(mManager.mSettingsChanged, false)) {
        mManager.FlushConsolidated(context);
    }
    if (draw.VertexBytes(false) < 1 || (consolidate && TryToConsolidate(context, draw))) {
        return;
    }
    // Gathered draws were made earlier, so they have to reach the device before this one.
    if (mManager.PreserveDrawOrder()) {
        mManager.FlushConsolidated(context);
    }
    DrawAtOnce(context, draw);
}

bool DrawManager::ImmediateDrawing::TryToConsolidate(ADrawContext& context, ImmediateData draw) {
    // Lists can be joined end to end, while a strip goes on from the elements before it and would
    // grow primitives between two draws. A draw without an instance depends on the pass that is
    // active now, so it cannot be put off.
    const auto [step, overlap] = LayoutOf(draw.type);
    const bool isList = step > 0 && overlap == 0;
    if (!isList || !draw.instance ||
        !BuffersOf(context).Limits().Allow(draw.VertexBytes(false), IndexBytes(draw))) {
        return false;
    }
    if (!draw.vertices) {
        // Asking for it with the client's arrays switches it on for good.
        mManager.mEnableConsolidation = true;
    }

    // Elements beyond the last whole primitive would shift those of the next draw.
    int& elementCount = draw.IsIndexed() ? draw.indices.count : draw.vertexCount;
    // With a step of 3, 8 elements become 6. The draw is a copy, so DrawAtOnce still sees all 8 if
    // no buffer is found.
    elementCount -= elementCount % step;
    if (elementCount == 0) {
        // No whole primitive is left, which counts as done; false would send the draw on to
        // DrawAtOnce.
        return true;
    }
    ConsolidateDynamicBuffer* const buffer = ConsolidateBufferFor(context, draw);
    if (buffer) {
        // Set before the vertices are gathered, since PreTransform answers null without it.
        mPreTransform = true;
        ConsolidateBuffer(*buffer, draw);
    }
    return buffer != nullptr;
}

ConsolidateDynamicBuffer* DrawManager::ImmediateDrawing::ConsolidateBufferFor(ADrawContext& context,
                                                                              const ImmediateData& draw) {
    DynamicBufferManager& buffers = BuffersOf(context);
    const auto describe = [&](bool multiStream) {
        return ConsolidatedDraw{.instance = draw.instance,
                                .type = draw.type,
                                .format = draw.format,
                                .vertexBytes = draw.VertexBytes(multiStream),
                                .indexBytes = IndexBytes(draw),
                                .preTransformed = !draw.vertices && mManager.WorldTransform(),
                                .multiStream = multiStream};
    };
    const auto request = [&] {
        ConsolidateDynamicBuffer* const streams =
            CanUseStreams(draw) ? buffers.RequestConsolidateBuffer(context, describe(true)) : nullptr;
        return streams ? streams : buffers.RequestConsolidateBuffer(context, describe(false));
    };
    // Where order does not matter, the manager may choose among its buffers. Otherwise only the
    // last one is open, and null makes Submit flush it before drawing at once.
    if (!mManager.PreserveDrawOrder()) {
        return request();
    }

    // Only a run of like draws can be gathered without overtaking another.
    if (ConsolidateDynamicBuffer* const last = buffers.LastConsolidateBuffer()) {
        // Measured for the layout that the last buffer already has, since the byte count differs
        // between the two.
        const bool multiStream = last->Buffer().IsMultiStream() && CanUseStreams(draw);
        return last->CanAppend(context, describe(multiStream)) ? last : nullptr;
    }
    mManager.FlushConsolidated(context);
    buffers.LastConsolidateBuffer(request());
    return buffers.LastConsolidateBuffer();
}

void DrawManager::ImmediateDrawing::DrawAtOnce(ADrawContext& context, const ImmediateData& draw) {
    DynamicBufferManager& buffers = BuffersOf(context);
    // Any index may name any vertex, so only the indices can be cut into batches.
    if (!draw.format || (draw.IsIndexed() && draw.VertexBytes(false) > buffers.MaxVertexBufferSize())) {
        return;
    }
    // The flag may still be set from a gathered draw, and would have these positions moved as
    // well.
    mPreTransform = false;
    const bool wantsStreams = CanUseStreams(draw);
    DynamicBufferRequest& request = RequestBuffer(context, draw, wantsStreams);
    // The request belongs to the manager and is answered anew by each call, so this reference also
    // shows the results that are ignored below. The second call asks for the interleaved size, say
    // 32 bytes a vertex instead of 12.
    if (wantsStreams && !(request.mBuffer && request.mBuffer->IsMultiStream())) {
        RequestBuffer(context, draw, false);
    }
    if (!request.mBuffer) {
        mManager.FlushConsolidated(context); // Which gives back the buffers of sets that it has emptied.
        RequestBuffer(context, draw, false);
    }
    // A draw that wanted streams can make do with an interleaved buffer, but one that cannot use
    // streams must not be written into a multi-stream buffer.
    if (request.mBuffer && (wantsStreams || !request.mBuffer->IsMultiStream())) {
        FlushDynamicBuffer(context, draw, request);
    }
    // Done even when no buffer was found, so that a release that is due does not wait for a draw
    // that succeeds.
    buffers.SharedBufferInUse(false);
    if (buffers.NeedReleaseSharedBuffer()) {
        buffers.ReleaseSharedBuffer();
    }
}

/// Answers the manager's one request, after fencing the buffer that it leaves.
DynamicBufferRequest& DrawManager::ImmediateDrawing::RequestBuffer(ADrawContext& context,
                                                                   const ImmediateData& draw,
                                                                   bool multiStream) {
    DynamicBufferManager& buffers = BuffersOf(context);
    const int vertexBytes = draw.VertexBytes(multiStream);
    const DynamicBufferRequest& current = buffers.CurrentBuffer();
    // Looked at before the new request, which may replace the current buffer. Commands are closed
    // only for a buffer that holds data and is about to be left; one with room goes on being
    // filled.
    if (current.HasData() && !current.CanFit(vertexBytes, IndexBytes(draw), multiStream)) {
        CloseCommands(context, *current.mBuffer);
    }
    return *buffers.RequestBuffer(vertexBytes, IndexBytes(draw), multiStream);
}

} // namespace Vyr::Devices
