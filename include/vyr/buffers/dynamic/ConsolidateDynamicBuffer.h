#pragma once

#include "vyr/buffers/dynamic/DynamicBuffer.h"
#include "vyr/objects/PrimitiveType.h"

#include <memory>

namespace Vyr::Devices {

class ABlendState;
class ADepthStencilState;
class ARasterizerState;
class EffectInstance;

/// A draw that asks to be gathered with others.
struct ConsolidatedDraw {
    const EffectInstance* instance = nullptr;
    EPrimitiveType type = EPrimitiveType::None; ///< A list: strips cannot be joined.
    AVertexFormat* format = nullptr;
    int vertexBytes = 0;         ///< With several streams, those of the widest.
    int indexBytes = 0;          ///< In the device's index width; 0 for a draw without indices.
    bool preTransformed = false; ///< The positions will arrive in world space.
    bool multiStream = false;
};

/// Gathers draws that differ only in their vertices in a dynamic buffer, and draws them with one call for
/// each pass.
class VYR_DEVICES_API ConsolidateDynamicBuffer {
public:
    explicit ConsolidateDynamicBuffer(std::unique_ptr<DynamicBuffer> buffer);
    ~ConsolidateDynamicBuffer();

    DynamicBuffer& Buffer() const { return *mBuffer; }
    /// Gives up the buffer, and what was gathered in it. Nothing but destruction may follow.
    std::unique_ptr<DynamicBuffer> Unwrap();
    /// Whether the buffer was its set's last, and so must go back at the next flush.
    bool NeedRelease() const { return mNeedRelease; }
    void NeedRelease(bool need) { mNeedRelease = need; }

    const EffectInstance* EffectInst() const { return mInstance; }
    int AvailableVertexBytes() const { return mBuffer->FreeVertexBytes(); }
    int AvailableIndexBytes() const { return mBuffer->FreeIndexBytes(); }
    /// The vertices gathered since the last `Draw`: the base of the next draw's indices.
    int VertexCount() const { return mVertexCount; }
    bool HasPendingData() const { return mVertexCount > 0; }

    /// Starts to gather draws like this one, under the context's world matrix and the states now bound.
    void Begin(const ADrawContext& context, const ConsolidatedDraw& draw);
    /// Whether the bound states are the very ones of `Begin`, and, unless the vertices are pre-transformed,
    /// the world matrix is equal.
    bool Matches(const ADrawContext& context) const;
    /// Whether the draw is like those gathered, and there is room for it.
    bool CanAppend(const ADrawContext& context, const ConsolidatedDraw& draw) const;
    /// Takes in a draw that has been copied to the buffer's write offsets.
    void Commit(int vertexCount, int indexCount);

    /// Draws what was gathered since the last time, and leaves context and states as they were.
    void Draw(ADrawContext& context);
    /// Drops what was gathered, and the effect instance.
    void Reset();

private:
    std::unique_ptr<DynamicBuffer> mBuffer;
    bool mNeedRelease = false;

    AutoPtr<const EffectInstance> mInstance;
    AutoPtr<AVertexFormat> mFormat;
    EPrimitiveType mType = EPrimitiveType::None;
    bool mHasIndices = false;
    bool mIsPreTransformed = false;
    const AutoPtr<SharedMatrix> mWorld;
    AutoPtr<ABlendState> mBlendState;
    AutoPtr<ADepthStencilState> mDepthStencilState;
    AutoPtr<ARasterizerState> mRasterizerState;

    // What has not been drawn yet; it ends at the buffer's write offsets.
    int mVertexCount = 0;
    int mIndexCount = 0;
};

} // namespace Vyr::Devices
