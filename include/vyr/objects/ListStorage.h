#pragma once

#include "vyr/objects/Memory.h"

#include <climits>
#include <type_traits>
#include <utility>

namespace Vyr::Objects {

/// The lifetime policy for values, and for pointers that a list does not own.
struct NoLifetime {
    template <class T>
    static void Acquire(const T&) {}

    /// Empties a slot that leaves the used range. Only records are reset; plain values stay as they are.
    template <class T>
    static void Vacate(T& slot) {
        if constexpr (!std::is_trivially_default_constructible_v<T>) {
            slot.~T();
            ::new (static_cast<void*>(&slot)) T;
        }
    }
};

/// The lifetime policy for pointers to counted objects: each non-null entry holds one reference.
struct RefCountedLifetime {
    template <class T>
    static void Acquire(T* object) {
        if (object) {
            object->AddRef();
        }
    }

    template <class T>
    static void Release(T* object) {
        if (object) {
            object->ReleaseRef();
        }
    }

    /// The slot is null before the release, so an object that is being destroyed never finds itself listed.
    template <class T>
    static void Vacate(T*& slot) {
        Release(std::exchange(slot, nullptr));
    }
};

/// The array behind the lists and the stack. All its slots are constructed, used or not. It never throws:
/// without memory an operation answers false and changes nothing, and a copy comes out empty.
template <class T, class Lifetime>
class ListStorage {
public:
    int Count() const { return mCount; }
    int Capacity() const { return mCapacity; }
    bool IsEmpty() const { return mCount == 0; }

    /// Keeps the storage. References are given back last first.
    void Clear() { Truncate(0); }

protected:
    static constexpr bool kCounted = std::is_same_v<Lifetime, RefCountedLifetime>;

    ListStorage() = default;
    ListStorage(const ListStorage& other) { *this = other; }
    ListStorage(ListStorage&& other) noexcept { Swap(other); }

    ~ListStorage() {
        if constexpr (kCounted) {
            Clear();
        }
        FreeSlots(mData, mCapacity);
    }

    /// Takes the other's capacity too.
    ListStorage& operator=(const ListStorage& other) {
        if (this == &other) {
            return *this;
        }
        Clear();
        if (Reallocate(other.mCapacity) || mCapacity >= other.mCount) {
            for (int i = 0; i < other.mCount; ++i) {
                Append(other.mData[i]);
            }
        }
        return *this;
    }

    ListStorage& operator=(ListStorage&& other) noexcept {
        ListStorage taken(std::move(other));
        Swap(taken);
        return *this;
    }

    bool IsFull() const { return mCount >= mCapacity; }
    bool CanGrow() const { return mCount < INT_MAX; }
    int GrownCapacity() const { return mCount < INT_MAX / 2 ? 2 * mCount + 2 : INT_MAX; }

    /// There must be room.
    template <class Item>
    void Append(Item&& item) {
        Lifetime::Acquire(item);
        const int index = mCount;
        mData[index] = std::forward<Item>(item);
        mCount = index + 1;
    }

    void Truncate(int count) {
        if constexpr (kCounted) {
            // The count drops first: a destructor that runs here may take further entries out of this list.
            while (mCount > count) {
                Lifetime::Vacate(mData[--mCount]);
            }
        } else {
            InitItems(count, mCount);
            mCount = count;
        }
    }

    /// Resets the slots from `first` up to, but not including, `last`.
    void InitItems(int first, int last) {
        if constexpr (!std::is_trivially_default_constructible_v<T>) {
            for (int i = first; i < last; ++i) {
                NoLifetime::Vacate(mData[i]);
            }
        }
    }

    bool Reallocate(int capacity) {
        if (capacity == mCapacity) {
            return true;
        }
        T* slots = capacity > 0 ? MakeSlots(capacity) : nullptr;
        if (!slots && capacity != 0) {
            return false;
        }
        if (mCount > capacity) {
            Truncate(capacity);
        }
        MoveItems(mData, slots, mCount);
        FreeSlots(std::exchange(mData, slots), std::exchange(mCapacity, capacity));
        return true;
    }

    T* mData = nullptr;
    int mCount = 0;
    int mCapacity = 0;

private:
    static T* MakeSlots(int count) {
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        T* slots = VyrAllocateArray<T>(static_cast<std::size_t>(count));
        if constexpr (!std::is_trivially_default_constructible_v<T>) {
            for (int i = 0; slots && i < count; ++i) {
                ::new (static_cast<void*>(slots + i)) T;
            }
        }
        return slots;
    }

    static void FreeSlots(T* slots, int count) {
        if constexpr (!std::is_trivially_destructible_v<T>) {
            for (int i = 0; i < count; ++i) {
                slots[i].~T();
            }
        }
        if (slots) {
            VyrDelete(slots);
        }
    }

    static void MoveItems(T* __restrict from, T* __restrict to, int count) {
        for (int i = 0; i < count; ++i) {
            to[i] = std::move(from[i]);
        }
    }

    void Swap(ListStorage& other) {
        std::swap(mData, other.mData);
        std::swap(mCount, other.mCount);
        std::swap(mCapacity, other.mCapacity);
    }
};

} // namespace Vyr::Objects
