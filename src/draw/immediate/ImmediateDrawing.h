#pragma once

#include "vyr/buffers/IndexBufferBuilder.h"
#include "vyr/buffers/VertexBufferBuilder.h"
#include "vyr/buffers/dynamic/DynamicBufferManager.h"
#include "vyr/buffers/dynamic/SharedDynamicBufferManager.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/draw/InputAssembler.h"
#include "vyr/draw/SimpleDrawManager.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdarg>
#include <span>
#include <vector>

namespace Vyr::Devices {

/// The bytes of so many elements; the largest `int` for more than any buffer could take.
constexpr int SaturatedBytes(std::int64_t count, int elementSize) {
    return static_cast<int>(std::min<std::int64_t>(count * elementSize, INT_MAX));
}

inline int VertexSizeOf(const AVertexFormat& format) {
    return std::max(format.Stride(), 0) * static_cast<int>(sizeof(float));
}

/// One draw on its way into a dynamic buffer. It owns nothing.
struct ImmediateData {
    EPrimitiveType type = EPrimitiveType::None;
    const EffectInstance* instance = nullptr; ///< Null draws within whatever pass is active.
    AVertexFormat* format = nullptr;
    const void* vertices = nullptr; ///< Interleaved; null for those of the client's arrays.
    int vertexCount = 0;
    _SGenericBufferDesc indices = {};

    bool IsIndexed() const { return indices.IsPresent(); }
    int ElementCount() const { return IsIndexed() ? indices.count : vertexCount; }
    /// What one vertex takes of a buffer's capacity: with a stream for each field, that of the widest.
    int VertexSize(bool multiStream) const;
    int VertexBytes(bool multiStream) const { return SaturatedBytes(vertexCount, VertexSize(multiStream)); }
};

/// The draw manager's state and steps for drawing a client's data through dynamic buffers.
class DrawManager::ImmediateDrawing {
public:
    explicit ImmediateDrawing(DrawManager& manager) : mManager(manager) {}

    // ImmediateDrawing.cpp: the choice of a buffer.

    /// Makes sure that the device has dynamic buffers, and learns their index width.
    DynamicBufferManager& Prepare(AVirtualDevice& device);
    void InitializeDynamicBuffers(AVirtualDevice* device);
    void DrawRecords(ADrawContext& context, ImmediateData draw, int records, bool consolidate);
    void DrawRaw(ADrawContext& context, const ImmediateData& draw, bool consolidate);
    void DrawBuffers(ADrawContext& context, AVertexBuffer& vertices, AIndexBuffer* indices,
                     ImmediateData draw);

    // SystemBuffers.cpp

    /// Draws the first records by way of a vertex and an index buffer in system memory.
    void DrawThroughSystemBuffers(ADrawContext& context, EPrimitiveType type, const EffectInstance& instance,
                                  int records);

    SharedDynamicBufferManager mSharedDynamicBuffers;
    Devices::SimpleDrawManager mSimpleDrawManager;
    std::array<InputAssembler, 2> mInputAssembler;

private:
    /// How a draw is cut up to fit a buffer.
    struct Batching {
        int primitiveCount = 0;
        int primitivesPerBatch = 0;
        PrimitiveLayout layout;
    };

    std::span<const InputAssembler> Records() const {
        return std::span(mInputAssembler).first(mInputAssemblerCount);
    }
    int IndexBytes(const ImmediateData& draw) const {
        return SaturatedBytes(draw.indices.Count(), mIndexSize);
    }
    /// What moves positions while they are gathered; null for nothing.
    const ADevMatrix* PreTransform() const;

    // ImmediateDrawing.cpp
    void InitializeSharedDynamicBuffers(AVirtualDevice* device, int count, int vertexBytes, int indexBytes,
                                        bool multiStream, bool perCommandList);
    bool CanUseStreams(const ImmediateData& draw) const;
    void Submit(ADrawContext& context, const ImmediateData& draw, bool consolidate);
    bool TryToConsolidate(ADrawContext& context, ImmediateData draw);
    ConsolidateDynamicBuffer* ConsolidateBufferFor(ADrawContext& context, const ImmediateData& draw);
    void DrawAtOnce(ADrawContext& context, const ImmediateData& draw);
    DynamicBufferRequest& RequestBuffer(ADrawContext& context, const ImmediateData& draw, bool multiStream);
    bool InterleaveStreams(AVirtualDevice& device, AVertexBuffer& vertices, EBufferState state,
                           ImmediateData& draw);

    // Batches.cpp
    void FlushDynamicBuffer(ADrawContext& context, const ImmediateData& draw, DynamicBufferRequest& request);
    static Batching CalcPrimitiveCount(EPrimitiveType type, int elementCount, int capacity);
    void MultiCopyIndicesAndDraw(ADrawContext& context, const ImmediateData& draw,
                                 DynamicBufferRequest& request);
    void MultiCopyVerticesAndDraw(ADrawContext& context, const ImmediateData& draw,
                                  DynamicBufferRequest& request);
    template <class CopyBatch>
    void DrawBatches(ADrawContext& context, const ImmediateData& draw, DynamicBufferRequest& request,
                     int capacity, CopyBatch copyBatch);
    void DrawBatch(ADrawContext& context, const ImmediateData& draw, int firstElement, int primitiveCount);
    bool FinishBatch(ADrawContext& context, DynamicBufferRequest& request, bool isFull, bool isLast);
    void CloseCommands(ADrawContext& context, DynamicBuffer& buffer);
    void ConsolidateBuffer(ConsolidateDynamicBuffer& consolidated, const ImmediateData& draw);
    bool CopyVertexBatch(DynamicBuffer& buffer, const ImmediateData& draw, int first, int count) const;

    // SystemBuffers.cpp
    struct SystemBuffers;
    SystemBuffers BuildSystemStreamBuffers(const ConsolidationLimits& limits, int maxVertexBytes,
                                           EPrimitiveType type, AVertexFormat& format);
    SystemBuffers ExpandStreamData(AVertexFormat& format);
    template <class VertexAt>
    AutoPtr<AVertexBuffer> BuildVertices(AVertexFormat& format, int count, bool consolidate,
                                         VertexAt vertexAt);
    template <class IndexAt>
    AutoPtr<AIndexBuffer> BuildIndices(int count, IndexAt indexAt);
    void AddVertex(const InputAssembler& record, int vertex, EVertexFieldUsage usage);

    DrawManager& mManager;
    int mInputAssemblerCount = 0; ///< The records that the current draw uses.
    int mIndexSize = 4;           ///< In bytes, of the current device's dynamic buffers.
    bool mPreTransform = false;   ///< The current draw is being consolidated.
    unsigned mDrawCount = 0;      ///< The draws in the current command list.

    VertexBufferBuilder mVertexBuilder;
    IndexBufferBuilder mIndexBuilder;
    std::vector<std::uint32_t> mConvertScratch;
    std::vector<float> mInterleaveScratch;
};

} // namespace Vyr::Devices
