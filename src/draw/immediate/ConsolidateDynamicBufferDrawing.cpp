// A consolidated buffer draws by itself. This half of it lives with the draw, whose context and steps it
// uses.

#include "draw/DrawScopes.h"
#include "draw/DrawSteps.h"
#include "vyr/buffers/dynamic/ConsolidateDynamicBuffer.h"
#include "vyr/buffers/dynamic/ElementCopy.h"
#include "vyr/states/DeviceState.h"

#include <cstring>

namespace Vyr::Devices {

ConsolidateDynamicBuffer::ConsolidateDynamicBuffer(std::unique_ptr<DynamicBuffer> buffer)
    : mBuffer(std::move(buffer)), mWorld(new SharedMatrix) {
    mBuffer->HoldMappings(true); // Its draws come one by one, and are drawn together.
}

ConsolidateDynamicBuffer::~ConsolidateDynamicBuffer() = default;

// Notes the conditions of the first draw in a run. CanAppend holds later draws against them, and
// Draw puts them back in place, whatever the context has changed to by then.
void ConsolidateDynamicBuffer::Begin(const ADrawContext& context, const ConsolidatedDraw& draw) {
    mInstance = draw.instance;
    mFormat = draw.format;
    mType = draw.type;
    mHasIndices = draw.indexBytes != 0;
    mIsPreTransformed = draw.preTransformed;
    // Copied by value, since the context's matrix may change before the run is drawn.
    // Pre-transformed vertices have the world matrix in them already and must not get it twice.
    mWorld->Set(mIsPreTransformed ? ADevMatrix::Identity() : *context.WorldMatrix());

    const AVirtualDevice& device = context.VirtualDevice();
    mBlendState = device.BlendState();
    mDepthStencilState = device.DepthStencilState();
    mRasterizerState = device.RasterizerState();
}

bool ConsolidateDynamicBuffer::Matches(const ADrawContext& context) const {
    const AVirtualDevice& device = context.VirtualDevice();
    // Compares bytes, so 0.0 and -0.0 count as different; that merely ends a run early.
    // Pre-transformed draws with different world matrices can share one run.
    return (mIsPreTransformed || std::memcmp(context.WorldMatrix()->m, mWorld->m, sizeof mWorld->m) == 0) &&
           device.BlendState() == mBlendState && device.DepthStencilState() == mDepthStencilState &&
           device.RasterizerState() == mRasterizerState;
}

bool ConsolidateDynamicBuffer::CanAppend(const ADrawContext& context, const ConsolidatedDraw& draw) const {
    // After Reset there is no instance, and nothing can be appended until Begin is called.
    const bool isAlike = mInstance && draw.instance == mInstance && draw.type == mType &&
                         draw.format == mFormat && (draw.indexBytes != 0) == mHasIndices &&
                         draw.preTransformed == mIsPreTransformed;
    if (!isAlike || !mBuffer->CanFit(draw.vertexBytes, draw.indexBytes, draw.multiStream)) {
        return false;
    }
    // Appended indices are raised by the vertices already pending, and 16 bits reach no further
    // than 65535. An index beyond that would lose its upper half and point at another draw's
    // vertex.
    if (mHasIndices && mBuffer->IndexSize() == sizeof(std::uint16_t)) {
        // The stride is in floats: 8 of them make 32 bytes, so 3200 bytes are 100 vertices. With
        // several streams the bytes are divided by the size of a position alone.
        const int vertexSize = draw.multiStream ? sizeof(vec3<float>) : mFormat->Stride() * sizeof(float);
        if (mVertexCount + draw.vertexBytes / vertexSize > kVerticesOfShortIndices) {
            return false;
        }
    }
    return !(HasPendingData() && mBuffer->IsStale()) && Matches(context);
}

void ConsolidateDynamicBuffer::Commit(int vertexCount, int indexCount) {
    mBuffer->Advance(*mFormat, vertexCount, indexCount);
    mVertexCount += vertexCount;
    mIndexCount += indexCount;
}

void ConsolidateDynamicBuffer::Draw(ADrawContext& context) {
    if (!HasPendingData()) {
        return;
    }
    // Taken and cleared at once, so the next draw that is appended counts from zero again.
    const int vertexCount = std::exchange(mVertexCount, 0);
    const int indexCount = std::exchange(mIndexCount, 0);
    // Commit has moved the offsets past the pending data, so the start is found by stepping back.
    // At byte 4800, 100 vertices of 8 floats start at 4800 - 3200 = 1600; at index byte 1200 with
    // 2-byte indices, 150 indices start at 600 - 150 = 450.
    const int startBytes = mBuffer->StreamOffset(0) - vertexCount * mFormat->Stride() * int(sizeof(float));
    const int firstElement = mHasIndices ? mBuffer->IndexOffset() / mBuffer->IndexSize() - indexCount : 0;
    const int primitiveCount = PrimitivesInElements(mType, mHasIndices ? indexCount : vertexCount);

    AVirtualDevice& device = context.VirtualDevice();
    const ScopedWorldMatrix world(context, mWorld);
    const ScopedNoWorldLocale locale(context);
    const ScopedActiveInstance active(context, mInstance);
    const ScopedRenderStates states(device, mBlendState, mDepthStencilState, mRasterizerState);
    AnnounceColorKind(context, *mFormat);
    mBuffer->SetVertexFormat(context, mFormat, startBytes, vertexCount, mHasIndices);
    ForEachPass(context, *mInstance, [&] { device.Draw(mType, firstElement, primitiveCount); });
    device.FinishCommands(EFinishCommandOptions::Execute, context);

    if (mBuffer->IsMultiStream()) {
        mBuffer->Reset();
    }
}

// Leaves this object without a buffer, so none of its other methods may be called afterwards.
std::unique_ptr<DynamicBuffer> ConsolidateDynamicBuffer::Unwrap() {
    mBuffer->HoldMappings(false);
    return std::move(mBuffer);
}

// Drops pending draws without drawing them; call Draw first if they are wanted.
void ConsolidateDynamicBuffer::Reset() {
    mInstance.Reset();
    mType = EPrimitiveType::None;
    mVertexCount = mIndexCount = 0;
    mBuffer->Reset();
}

} // namespace Vyr::Devices
