#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/List.h"

#include <cstdint>

namespace Vyr::Devices {

class AVirtualDevice;

/// The sub-draws of a multi-draw mesh, as records of 32-bit words: element count, instance count, start index
/// (indexed inventories only), base or start vertex, start instance. `AVirtualDevice::NewMultiDrawInventory`
/// makes one. One thread at a time fills it.
class VYR_DEVICES_API AMultiDrawInventory : public ARefCounted,
                                            public NetObjectCountImpl<AMultiDrawInventory> {
public:
    VYR_OBJECT(AMultiDrawInventory, ARefCounted, L"AMultiDrawInventory")

    bool Indexed() const { return mIndexed; }
    int Count() const { return mWords.Count() / Stride(); }
    int StrideBytes() const { return Stride() * static_cast<int>(sizeof(std::uint32_t)); }

    /// The records back to back; null without any.
    const std::uint32_t* Data() const { return Count() > 0 ? mWords.Data() : nullptr; }

    /// Reserves room for so many draws.
    void SetCapacity(int draws);
    virtual void Clear() { mWords.Clear(); }

    /// Answers the new draw's index. A negative base vertex is given, and answered, in two's complement.
    virtual int AddDraw(unsigned elementCount, unsigned instanceCount, unsigned startIndex,
                        unsigned baseVertex, unsigned startInstance);

    /// An index beyond the end first adds empty draws up to it; a negative one is ignored.
    virtual void SetDraw(int index, unsigned elementCount, unsigned instanceCount, unsigned startIndex,
                         unsigned baseVertex, unsigned startInstance);

    /// False, with nothing written, for a draw that does not exist.
    bool GetDraw(int index, unsigned& elementCount, unsigned& instanceCount, unsigned& startIndex,
                 unsigned& baseVertex, unsigned& startInstance) const;

    /// Despite its name, the sum of the draws' element counts. 0 unless they all exist.
    int PrimitiveCount(int first, int count) const;

protected:
    /// The device is not referenced.
    AMultiDrawInventory(AVirtualDevice* device, bool indexed) : mDevice(device), mIndexed(indexed) {}

    /// In words.
    int Stride() const { return mIndexed ? 5 : 4; }

    AVirtualDevice* mDevice;

private:
    bool mIndexed;
    _ArrayList<std::uint32_t> mWords;
};

} // namespace Vyr::Devices
