#pragma once

#include "vyr/buffers/dynamic/DynamicBuffer.h"
#include "vyr/objects/PrimitiveType.h"
#include "vyr/objects/Threads.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The buffers through which whole meshes are streamed. Unlike those of the dynamic buffer manager, they are
// measured in floats and in indices.

namespace Vyr::Devices {

class EffectInstance;
class IRenderGeom;

/// What pieces must share to be drawn together: the effect instance, which is held, and the class of their
/// primitives. A list and its strip are of one class.
class VYR_DEVICES_API ImmediateDrawKey {
public:
    ImmediateDrawKey();
    ImmediateDrawKey(const EffectInstance* instance, EPrimitiveType type);
    ImmediateDrawKey(const ImmediateDrawKey& other);
    ImmediateDrawKey& operator=(const ImmediateDrawKey& other);
    ~ImmediateDrawKey();

    const EffectInstance* EffectInst() const { return mInstance; }
    EPrimitiveType PrimitiveType() const { return mType; }
    bool IsEmpty() const { return !mInstance && mType == EPrimitiveType::None; }

    std::size_t Hash() const;
    bool operator==(const ImmediateDrawKey& other) const { return Hash() == other.Hash(); }

private:
    AutoPtr<const EffectInstance> mInstance;
    EPrimitiveType mType = EPrimitiveType::None;
};

/// A vertex and an index buffer in which pieces of geometry with one key are gathered into a single list.
class VYR_DEVICES_API DynamicBuffer2 {
public:
    /// @param staging  Gathers in system memory and uploads at the flush. Always so unless `dynamic`.
    DynamicBuffer2(AVirtualDevice* device, int vertexFloats, int indexCount, bool shortIndices, bool staging,
                   bool dynamic);
    DynamicBuffer2(const DynamicBuffer2&) = delete;
    DynamicBuffer2& operator=(const DynamicBuffer2&) = delete;
    virtual ~DynamicBuffer2();

    const ImmediateDrawKey& Key() const { return mKey; }
    void Key(const ImmediateDrawKey& key) { mKey = key; }
    bool IsEmpty() const { return mPrimitiveCount == 0; }
    /// What the next `Append` waits for; 0 for nothing.
    void Fence(std::uint64_t fence) { mFence = fence; }

    /// Whether the buffer has a key, and the piece can join those gathered and has room.
    /// @param strict  Also counts the indices that unrolling a strip will make.
    bool CanFit(IRenderGeom* geometry, bool strict) const;
    /// Copies the piece, moved by `world` unless that is null. False leaves the buffer as it was; unless the
    /// piece only cannot join those gathered, a warning says why.
    bool Append(IRenderGeom* geometry, const ADevMatrix* world = nullptr);
    /// Draws what was gathered under a world matrix (null is the identity), and drops it and the key.
    void Flush(ADrawContext& context, SharedMatrix* world = nullptr);

    bool Notify(DeviceNotification notification);
    bool OnDeviceLost();
    bool OnDeviceDispose();
    bool OnDeviceRestored();

private:
    struct Piece;

    int FreeFloats() const;
    int FreeIndices() const;
    EAccessFlags AccessAt(int offset) const;
    bool CanJoin(const Piece& piece) const;
    void AdoptFormat(const AVertexFormat& source);
    bool AppendVertices(const Piece& piece, const ADevMatrix* world);
    bool AppendIndices(const Piece& piece);
    void UploadStaging();
    void Bind(ADrawContext& context);

    AutoPtr<AVertexBuffer> mVertexBuffer;
    AutoPtr<AIndexBuffer> mIndexBuffer;
    const bool mIsDynamic;
    const bool mIsStaged;
    std::vector<float> mVertexStaging;
    std::vector<std::byte> mIndexStaging;
    std::uint64_t mFence = 0;

    ImmediateDrawKey mKey;
    /// A copy of the pieces' format; with several streams, of one piece that lies field by field. It outlasts
    /// the flush, since the next piece is likely to have it too.
    AutoPtr<AVertexFormat> mFormat;
    std::array<unsigned, DynamicBuffer::kMaxStreams + 1> mStreamStarts = {};
    EPrimitiveType mListType = EPrimitiveType::None;
    int mPrimitiveCount = 0;
    int mVertexCount = 0;
    int mIndexCount = 0;
};

/// One device's ring of `DynamicBuffer2`. Several threads may call `ImmediateDraw`; everything else is for
/// one thread, while no other uses the pool.
class VYR_DEVICES_API DynamicBufferPool {
public:
    static constexpr unsigned kMaxBuffers = 32;

    /// Does nothing to a pool that is initialised. A count of 0 stands for 4.
    /// @param ring  Whether queued pieces are moved into world space, and so can share a draw.
    void Initialize(AVirtualDevice* device, unsigned vertexFloats, unsigned indexCount, unsigned count,
                    bool ring, bool shortIndices, bool staging, bool dynamic);
    bool IsInitialized() const { return !mBuffers.empty(); }
    int BufferCount() const { return static_cast<int>(mBuffers.size()); }
    /// Deletes the buffers, undrawn.
    void Clear();

    /// Draws the geometry at once; false, with a warning, when no buffer takes it. A pool that is not
    /// initialised initialises itself.
    bool ImmediateDraw(ADrawContext& context, const EffectInstance* instance, IRenderGeom* geometry,
                       SharedMatrix* world);

    /// \name Queued drawing
    /// These need an initialised pool.
    ///@{

    /// One piece of a group. One that is too large is dropped, in ring mode with a warning.
    void Draw(ADrawContext& context, const ImmediateDrawKey& key, IRenderGeom* geometry, SharedMatrix* world);
    /// Ends a group, and draws what is left of it.
    void Advance(ADrawContext& context);
    ///@}

    /// In ring mode, draws every buffer that holds something and returns to the first.
    void FlushAll(ADrawContext& context);

    bool Notify(DeviceNotification notification);
    bool OnDeviceLost();
    bool OnDeviceDispose();
    bool OnDeviceRestored();

private:
    DynamicBuffer2& Current() const { return *mBuffers[mCurrent]; }
    bool IsAtLastBuffer() const { return mCurrent + 1 == mBuffers.size(); }
    void MoveOn() { mCurrent = IsAtLastBuffer() ? 0 : mCurrent + 1; }
    void InitializeByDefault(AVirtualDevice& device);
    bool MoveToBufferFor(const ImmediateDrawKey& key, IRenderGeom* geometry);
    bool Gather(const ImmediateDrawKey& key, IRenderGeom* geometry, const ADevMatrix* world);

    std::vector<std::unique_ptr<DynamicBuffer2>> mBuffers;
    std::size_t mCurrent = 0;
    bool mIsRing = false;
    Threads::Mutex mLock;
};

} // namespace Vyr::Devices
