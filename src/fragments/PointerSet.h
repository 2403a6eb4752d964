#pragma once

// A set of pointers held in one block of memory.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vyr::Devices {

/// Pointers, kept by open addressing in one table that is at most half full: a set that a walk fills and
/// drops costs one allocation or a few, where a node-based set costs one for each pointer it holds.
template <class T>
class PointerSet {
public:
    /// Room for so many pointers before the table grows.
    explicit PointerSet(std::size_t expected = 0) { Rehash(std::bit_ceil(2 * expected + 2)); }

    /// False when the set held the pointer already. Null is never held.
    bool Insert(const T* pointer) {
        if (!pointer) {
            return false;
        }
        std::size_t at = SlotOf(pointer);
        for (; mSlots[at]; at = (at + 1) & (mSlots.size() - 1)) {
            if (mSlots[at] == pointer) {
                return false;
            }
        }
        mSlots[at] = pointer;
        if (2 * ++mCount > mSlots.size()) {
            Rehash(2 * mSlots.size());
        }
        return true;
    }

    bool Contains(const T* pointer) const {
        for (std::size_t at = SlotOf(pointer); pointer && mSlots[at]; at = (at + 1) & (mSlots.size() - 1)) {
            if (mSlots[at] == pointer) {
                return true;
            }
        }
        return false;
    }

    std::size_t Size() const { return mCount; }

private:
    std::size_t SlotOf(const T* pointer) const {
        constexpr std::uint64_t kMix = 0x9e3779b97f4a7c15u;
        return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(pointer) * kMix) >> 32) &
               (mSlots.size() - 1);
    }

    void Rehash(std::size_t size) {
        std::vector<const T*> old(size, nullptr);
        old.swap(mSlots);
        mCount = 0;
        for (const T* pointer : old) {
            if (pointer) {
                Insert(pointer);
            }
        }
    }

    std::vector<const T*> mSlots; ///< A power of two long; null marks a free slot.
    std::size_t mCount = 0;
};

} // namespace Vyr::Devices
