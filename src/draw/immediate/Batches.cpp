// Copies a draw into the buffer that was found for it: to be drawn now, batch by batch, or later with others.
// A draw brings the graphic scheme's key up to date, and so reaches up to the fragments.

#include "draw/DrawSteps.h"
#include "draw/immediate/Gathering.h"
#include "draw/immediate/ImmediateDrawing.h"
#include "vyr/buffers/dynamic/ElementCopy.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/DeviceCaps.h"

namespace Vyr::Devices {
namespace {

// The missing spaces are meant: a host may match these texts.
constexpr const wchar_t* kVertexCopyFailed =
    L"Copy vertices data fail, immediate mode might not work correctlybecause of some problems of graphic "
    L"system.";
constexpr const wchar_t* kVertexBatchFailed =
    L"Copy vertices data fail, immediate mode might not work correctly because of some problems of graphic "
    L"system.";
constexpr const wchar_t* kIndexCopyFailed =
    L"Copy indices data fail, immediate mode might not work correctlybecause of some problems of graphic "
    L"system.";

// Passes the result through, so that a copy and its warning fit into one condition.
bool WarnUnless(bool succeeded, const wchar_t* warning) {
    if (!succeeded) {
        ObjModel::Warning(warning);
    }
    return succeeded;
}

/// Converts to the buffer's index width; 16 bits keep the low half.
bool CopyIndexBatch(DynamicBuffer& buffer, const _SGenericBufferDesc& indices, int first, int count,
                    int baseVertex) {
    return buffer.WriteIndices(count * buffer.IndexSize(), [&](void* destination) {
        CopyIndices(destination, buffer.IndexSize(), indices.At(first), indices.elementSize, count,
                    baseVertex);
    });
}

} // namespace

bool DrawManager::ImmediateDrawing::CopyVertexBatch(DynamicBuffer& buffer, const ImmediateData& draw,
                                                    int first, int count) const {
    // Without a ready vertex array the vertices are gathered from the host's records; a buffer
    // with several streams reads record 0 alone, an interleaved one is given all of them.
    if (!draw.vertices) {
        return buffer.IsMultiStream() ? CopyInputAssemblerStreams(buffer, *draw.format, Records()[0], first,
                                                                  count, PreTransform())
                                      : CopyInputAssemblerInterleaved(buffer, *draw.format, Records(), first,
                                                                      count, PreTransform());
    }
    // A ready array already has the interleaved layout, so its bytes are copied as they stand. The
    // wide type keeps the byte offset of a late batch from being worked out in int.
    const std::ptrdiff_t size = draw.VertexSize(false);
    return buffer.WriteVertices(count * size, 0, [&](float* destination) {
        std::memcpy(destination, static_cast<const std::byte*>(draw.vertices) + first * size, count * size);
    });
}

void DrawManager::ImmediateDrawing::ConsolidateBuffer(ConsolidateDynamicBuffer& consolidated,
                                                      const ImmediateData& draw) {
    DynamicBuffer& buffer = consolidated.Buffer();
    const int indexCount = draw.indices.Count();
    // The vertices gathered so far are the base of the new indices: with 100 pending, the draw's
    // index 0 has to mean vertex 100, because everything is drawn from one start. The counts move
    // on only after both copies succeeded, so a half-copied draw never joins the pending ones.
    if (WarnUnless(CopyVertexBatch(buffer, draw, 0, draw.vertexCount), kVertexCopyFailed) &&
        (indexCount == 0 ||
         WarnUnless(CopyIndexBatch(buffer, draw.indices, 0, indexCount, consolidated.VertexCount()),
                    kIndexCopyFailed))) {
        consolidated.Commit(draw.vertexCount, indexCount);
    }
}

void DrawManager::ImmediateDrawing::FlushDynamicBuffer(ADrawContext& context, const ImmediateData& draw,
                                                       DynamicBufferRequest& request) {
    AnnounceColorKind(context, *draw.format);
    if (draw.instance) {
        context.ActiveEffectInstance(draw.instance);
    }
    AVirtualDevice& device = context.VirtualDevice();
    context.ActiveGraphicScheme().UpdateCompositeKey(device.SceneStamp());

    if (draw.IsIndexed()) {
        MultiCopyIndicesAndDraw(context, draw, request);
    } else {
        MultiCopyVerticesAndDraw(context, draw, request);
    }
    // Checked once the whole draw is through. An instance with several passes adds several draws
    // at a time, so the count can step over the limit without ever being equal to it.
    if (device.IsNextGen() && mDrawCount >= MAX_DRAW_LIMIT) {
        CloseCommands(context, *request.mBuffer);
    }
}

/// `capacity` is in elements.
auto DrawManager::ImmediateDrawing::CalcPrimitiveCount(EPrimitiveType type, int elementCount, int capacity)
    -> Batching {
    // What to make of a type without a topology is for the device to say.
    const EPrimitiveType counted = LayoutOf(type).step > 0 ? type : EPrimitiveType::PointList;
    // The same formula gives the total and the share of one batch. A triangle strip of 10 elements
    // has 8 triangles, and a capacity of 7 elements holds 5 of them.
    Batching batching{PrimitivesInElements(counted, elementCount), PrimitivesInElements(counted, capacity),
                      LayoutOf(counted)};

    // A batch that began with an odd triangle would be wound the other way round.
    const bool alternates = Topology(type) == EPrimitiveType::TriangleStrip ||
                            Topology(type) == EPrimitiveType::TriangleStripAdjacency;
    // A draw that fits into one batch starts at its first element and needs no rounding. In the
    // example above 5 becomes 4, so that the second batch starts at element 4, on an even
    // triangle.
    if (alternates && batching.primitiveCount > batching.primitivesPerBatch) {
        batching.primitivesPerBatch -= batching.primitivesPerBatch % 2;
    }
    return batching;
}

/// `copyBatch(first, count)` writes so many of the draw's elements and binds the buffer; false ends the draw.
template <class CopyBatch>
void DrawManager::ImmediateDrawing::DrawBatches(ADrawContext& context, const ImmediateData& draw,
                                                DynamicBufferRequest& request, int capacity,
                                                CopyBatch copyBatch) {
    DynamicBuffer& buffer = *request.mBuffer;
    const auto [total, perBatch, layout] = CalcPrimitiveCount(draw.type, draw.ElementCount(), capacity);
    // A buffer too small for a single primitive gives 0 per batch; without the second condition
    // the loop would never move on.
    for (int done = 0; done < total && perBatch > 0;) {
        const int primitives = std::min(total - done, perBatch);
        // The overlap repeats the elements that neighbouring batches share. A line strip of 10
        // points with room for 4 makes 9 lines, 3 per batch, and the batches begin at points 0, 3
        // and 6 with 4 points each.
        const int elements = primitives * layout.step + layout.overlap;
        if (!copyBatch(done * layout.step, elements)) {
            return;
        }
        // The byte offset becomes a count of indices. Without indices the first element is 0,
        // since the vertex format was bound at the batch's own start.
        DrawBatch(context, draw, draw.IsIndexed() ? buffer.IndexOffset() / mIndexSize : 0, primitives);
        done += primitives;

        const bool isFull = primitives == perBatch || (draw.IsIndexed() && buffer.IsMultiStream());
        if (FinishBatch(context, request, isFull, /*isLast=*/done == total)) {
            // Moves past what was written only if the buffer goes on being filled; after a reset
            // there is nothing to step over. An indexed draw steps over all its vertices at once,
            // as they were copied once for all batches.
            buffer.Advance(*draw.format, draw.IsIndexed() ? draw.vertexCount : elements,
                           draw.IsIndexed() ? elements : 0);
        }
    }
}

void DrawManager::ImmediateDrawing::MultiCopyIndicesAndDraw(ADrawContext& context, const ImmediateData& draw,
                                                            DynamicBufferRequest& request) {
    DynamicBuffer& buffer = *request.mBuffer;
    // Read before the batches begin: each of them binds the vertices from here, while the buffer's
    // own offset may change with a reset in between.
    const int start = buffer.StreamOffset(0);
    // The vertices of an indexed draw cannot be split, because any index may refer to any of them.
    // If they do not all fit, nothing is drawn, and no warning is given in that case.
    if (draw.VertexBytes(buffer.IsMultiStream()) > buffer.FreeVertexBytes() ||
        !WarnUnless(CopyVertexBatch(buffer, draw, 0, draw.vertexCount), kVertexCopyFailed)) {
        return;
    }
    // The vertices outlast the resets between batches: only a map discards.
    DrawBatches(context, draw, request, buffer.IndexCapacity() / mIndexSize, [&](int first, int count) {
        // The base is 0 because the vertices are bound from their own start.
        if (!WarnUnless(CopyIndexBatch(buffer, draw.indices, first, count, 0), kIndexCopyFailed)) {
            return false;
        }
        buffer.SetVertexFormat(context, draw.format, start, draw.vertexCount, /*useIndices=*/true);
        return true;
    });
}

void DrawManager::ImmediateDrawing::MultiCopyVerticesAndDraw(ADrawContext& context, const ImmediateData& draw,
                                                             DynamicBufferRequest& request) {
    DynamicBuffer& buffer = *request.mBuffer;
    // Here the vertices themselves are split, and each batch copies its own; those shared by two
    // batches of a strip are copied twice.
    const int capacity = buffer.VertexCapacity() / draw.VertexSize(buffer.IsMultiStream());
    DrawBatches(context, draw, request, capacity, [&](int first, int count) {
        if (!WarnUnless(CopyVertexBatch(buffer, draw, first, count), kVertexBatchFailed)) {
            return false;
        }
        buffer.SetVertexFormat(context, draw.format, buffer.StreamOffset(0), count, /*useIndices=*/false);
        return true;
    });
}

void DrawManager::ImmediateDrawing::DrawBatch(ADrawContext& context, const ImmediateData& draw,
                                              int firstElement, int primitiveCount) {
    AVirtualDevice& device = context.VirtualDevice();
    // Runs once per pass, so mDrawCount counts calls to the device and not batches. A draw without
    // an instance is issued once, with the effect that is already active.
    const auto issue = [&] {
        device.Draw(draw.type, firstElement, primitiveCount);
        mDrawCount += device.IsNextGen() ? 1 : 0;
    };
    if (draw.instance) {
        ForEachPass(context, *draw.instance, issue);
    } else {
        issue();
    }
}

/// Submits the batch as far as the device needs it. Answers whether later draws are to be appended to it.
bool DrawManager::ImmediateDrawing::FinishBatch(ADrawContext& context, DynamicBufferRequest& request,
                                                bool isFull, bool isLast) {
    AVirtualDevice& device = context.VirtualDevice();
    DynamicBuffer& buffer = *request.mBuffer;
    if (request.mIsShared) {
        // Keeps the shared buffer marked as in use between the batches of one draw: for three
        // batches it is told true, true, false.
        device.DynamicBufferManager(/*create=*/true)->SharedBufferInUse(!isLast);
    }

    if (!device.IsNextGen()) {
        // Comes before the reset below, so the commands that use the batch are finished with
        // before the buffer starts over.
        if (!buffer.IsPerCommandList() && (request.mIsShared || device.Caps()->FinishAfterBatch())) {
            device.FinishCommands(EFinishCommandOptions::Execute, context);
        }
        if (isFull) {
            buffer.Reset();
        }
        return !isFull;
    }

    // Further batches follow, so this one is executed and its space given up. That is also why the
    // answer is true for the last batch alone: only its elements are still in the buffer to be
    // stepped over.
    if (!isLast) {
        device.FinishCommands(EFinishCommandOptions::Execute, context);
        mDrawCount = 0;
        buffer.Reset();
    } else if (request.mIsShared) {
        CloseCommands(context, buffer); // The next to borrow the buffer waits for this fence.
    }
    return isLast;
}

/// Ends the command list, and fences the buffer with it.
void DrawManager::ImmediateDrawing::CloseCommands(ADrawContext& context, DynamicBuffer& buffer) {
    AVirtualDevice& device = context.VirtualDevice();
    device.FinishCommands(EFinishCommandOptions::Close, context);
    buffer.Fence(device.CommandListCounter());
    // The limit applies to one command list, so the count starts over with the next.
    mDrawCount = 0;
}

} // namespace Vyr::Devices
