#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/List.h"

#include <cstdint>

namespace Vyr::Devices {

class AVertexBuffer;
class AVirtualDevice;

/// The arguments of one indexed draw, as graphics interfaces read them from a buffer.
struct MultiDrawIndexedIndirectArg {
    std::uint32_t IndexCount = 0;
    std::uint32_t InstanceCount = 0;
    std::uint32_t StartIndex = 0;
    std::int32_t BaseVertex = 0;
    std::uint32_t StartInstance = 0;

    bool operator==(const MultiDrawIndexedIndirectArg&) const = default;
};

/// The same for a draw without indices.
struct MultiDrawIndirectArg {
    std::uint32_t VertexCount = 0;
    std::uint32_t InstanceCount = 0;
    std::uint32_t StartVertex = 0;
    std::uint32_t StartInstance = 0;

    bool operator==(const MultiDrawIndirectArg&) const = default;
};

static_assert(sizeof(MultiDrawIndexedIndirectArg) == 20 && sizeof(MultiDrawIndirectArg) == 16,
              "devices read the records as they are");

/// The sub-draws of a multi-draw indirect mesh, and the device's copy of them. Of its two lists the one that
/// `Indexed` chooses is active. Only the argument buffers may be set and taken by several threads at once.
class VYR_DEVICES_API AMultiDrawIndirectInventory : public ARefCounted,
                                                    public NetObjectCountImpl<AMultiDrawIndirectInventory> {
public:
    VYR_OBJECT(AMultiDrawIndirectInventory, ARefCounted, L"AMultiDrawIndirectInventory")

    /// The device is not referenced.
    AMultiDrawIndirectInventory(AVirtualDevice* device, bool indexed);
    /// Neither copy has a valid argument buffer, so hiding its draws never hides the source's.
    AMultiDrawIndirectInventory(const AMultiDrawIndirectInventory& other);
    AMultiDrawIndirectInventory& operator=(const AMultiDrawIndirectInventory& other);
    ~AMultiDrawIndirectInventory() override;

    /// @name The active list
    /// An index that names no draw is ignored.
    /// @{
    bool Indexed() const { return mIndexed; }
    int Count() const { return mIndexed ? mIndexedDraws.Count() : mDraws.Count(); }
    int StrideBytes() const {
        return mIndexed ? sizeof(MultiDrawIndexedIndirectArg) : sizeof(MultiDrawIndirectArg);
    }
    /// The records back to back; null without any.
    const void* Data() const;

    /// Reserves room for so many draws.
    void SetCapacity(int draws);
    virtual void Clear();
    /// The later draws move down.
    virtual void RemoveDraw(int index);
    /// Gives the draws no instances, in a valid argument buffer too.
    virtual void HideDraws(const _ArrayList<int>& indices);
    /// @}

    /// @name One list each
    /// Adding answers `Count` minus 1. An index that names no draw is ignored.
    /// @{
    virtual int AddDraw(unsigned vertexCount, unsigned instanceCount, unsigned startVertex,
                        unsigned startInstance);
    virtual int AddIndexedDraw(unsigned indexCount, unsigned instanceCount, unsigned startIndex,
                               int baseVertex, unsigned startInstance);
    virtual void GetIndexedDraw(int index, unsigned& indexCount, unsigned& instanceCount,
                                unsigned& startIndex, int& baseVertex, unsigned& startInstance) const;
    virtual void SetIndexedDraw(int index, unsigned indexCount, unsigned instanceCount, unsigned startIndex,
                                int baseVertex, unsigned startInstance);
    virtual void OffsetIndexedDraw(int index, int baseVertexDelta, int startIndexDelta);
    /// @}

    /// @name The device's copy
    /// Setting another buffer declares that it holds the present records.
    /// @{
    bool ArgBufferValid() const { return mArgBufferValid; }
    AVertexBuffer* DrawArgBuffer() const { return mArgBuffer; }
    void DrawArgBuffer(AVertexBuffer* buffer) { SetArgBuffer(mArgBuffer, buffer); }
    AVertexBuffer* IndexedDrawArgBuffer() const { return mIndexedArgBuffer; }
    void IndexedDrawArgBuffer(AVertexBuffer* buffer) { SetArgBuffer(mIndexedArgBuffer, buffer); }
    ReturnPtr<AVertexBuffer> SafeDrawArgBuffer() const;
    ReturnPtr<AVertexBuffer> SafeIndexedDrawArgBuffer() const;
    /// @}

protected:
    /// In words.
    int Stride() const { return StrideBytes() / static_cast<int>(sizeof(std::uint32_t)); }

    AVirtualDevice* mDevice;

private:
    bool HasIndexedDraw(int index) const { return index >= 0 && index < mIndexedDraws.Count(); }
    void SetArgBuffer(AutoPtr<AVertexBuffer>& held, AVertexBuffer* buffer);

    bool mIndexed;
    bool mArgBufferValid = false;
    _ArrayList<MultiDrawIndexedIndirectArg> mIndexedDraws;
    _ArrayList<MultiDrawIndirectArg> mDraws;
    AutoPtr<AVertexBuffer> mIndexedArgBuffer;
    AutoPtr<AVertexBuffer> mArgBuffer;
};

} // namespace Vyr::Devices
