#pragma once

// Growable arrays. A full list grows to twice its count plus two and never shrinks by itself. Indices are not
// checked, nothing locks, and running out of memory shows as a false or null result.

#include "vyr/objects/Interfaces.h"
#include "vyr/objects/ListStorage.h"

#include <concepts>

namespace Vyr::Objects {

/// One slot of a counted list. Assigning through it keeps the references right.
template <class T>
class RefCountedValueRef {
public:
    explicit RefCountedValueRef(T*& slot) : mSlot(&slot) {}
    RefCountedValueRef(const RefCountedValueRef&) = default;

    RefCountedValueRef& operator=(const RefCountedValueRef& other) { return *this = other.Get(); }
    RefCountedValueRef& operator=(T* object) {
        RefCountedLifetime::Acquire(object);
        RefCountedLifetime::Release(std::exchange(*mSlot, object));
        return *this;
    }

    T* Get() const { return *mSlot; }
    operator T*() const { return *mSlot; }
    T* operator->() const { return *mSlot; }

private:
    T** mSlot;
};

/// What all kinds of list share; they differ in how an element leaves.
template <class T, class Lifetime>
class _ListBase : public IClone, public HeapOperators, public ListStorage<T, Lifetime> {
protected:
    using Storage = ListStorage<T, Lifetime>;
    using Storage::kCounted;
    using Storage::mCapacity;
    using Storage::mCount;
    using Storage::mData;

public:
    /// Starts before the first element.
    class Iterator {
    public:
        explicit Iterator(const _ListBase& list) : mList(&list) {}

        bool MoveNext() { return ++mIndex < mList->Count(); }
        const T& Current() const { return (*mList)[mIndex]; }

    private:
        const _ListBase* mList;
        int mIndex = -1;
    };

    _ListBase() = default;
    explicit _ListBase(int capacity) { this->Reallocate(capacity); }
    explicit _ListBase(const _ListBase* other) : _ListBase(*other) {}

    /// Always a `_ListBase`, whatever kind of list this is.
    IClone* Clone() const override { return new _ListBase(*this); }

    /// Makes room for exactly so many elements, dropping those that no longer fit.
    virtual bool SetCapacity(int capacity) { return this->Reallocate(capacity); }

    /// `item` may be one of the list's own elements.
    bool Add(const T& item) {
        if (this->IsFull()) [[unlikely]] {
            return GrowAndAdd(item);
        }
        this->Append(item);
        return true;
    }

    /// Sets the count within the capacity. Gained slots of a counted list are null; others keep what they
    /// held.
    void SetCount(int count) {
        if (count < mCount) {
            this->Truncate(count);
            return;
        }
        if constexpr (kCounted) {
            for (int i = mCount; i < count && i < mCapacity; ++i) {
                mData[i] = nullptr;
            }
        }
        mCount = count;
    }

    const T& operator[](int index) const { return mData[index]; }

    /// A reference to the element; for a counted list, a `RefCountedValueRef`.
    decltype(auto) operator[](int index) {
        if constexpr (kCounted) {
            return RefCountedValueRef(mData[index]);
        } else {
            return mData[index];
        }
    }

    const T& GetAt(int index) const { return mData[index]; }
    decltype(auto) GetAt(int index) { return (*this)[index]; }
    void SetAt(int index, const T& item) { (*this)[index] = item; }

    /// The first position of an equal element, or -1.
    int IndexOf(const T& item) const {
        for (int i = 0; i < mCount; ++i) {
            if (ItemEquals(mData[i], item)) {
                return i;
            }
        }
        return -1;
    }

    bool Contains(const T& item) const { return IndexOf(item) >= 0; }

    /// Null while the capacity is 0. Writing here bypasses the references of a counted list.
    T* Data() const { return mData; }

    Iterator GetIterator() const { return Iterator(*this); }

    const T* begin() const { return mData; }
    const T* end() const { return mData + mCount; }
    std::conditional_t<kCounted, const T*, T*> begin() { return mData; }
    std::conditional_t<kCounted, const T*, T*> end() { return mData + mCount; }

protected:
    static bool ItemEquals(const T& a, const T& b) { return a == b; }

private:
    // By value: growing frees the storage that the item may lie in.
    [[gnu::noinline]] bool GrowAndAdd(T item) {
        if (!this->CanGrow() || !SetCapacity(this->GrownCapacity())) {
            return false;
        }
        this->Append(std::move(item));
        return true;
    }
};

/// A list that keeps its order.
template <class T, class Lifetime>
class _ArrayList : public _ListBase<T, Lifetime> {
    using Base = _ListBase<T, Lifetime>;

public:
    using Base::Base;

    /// Puts the item before `index`, which may be the count.
    bool Insert(int index, const T& item) {
        if (!this->Add(item)) {
            return false;
        }
        T* const slots = this->mData;
        T added = std::move(slots[this->mCount - 1]);
        for (int i = this->mCount - 1; i > index; --i) {
            slots[i] = std::move(slots[i - 1]);
        }
        slots[index] = std::move(added);
        return true;
    }

    bool RemoveAt(int index) {
        T* const slots = this->mData;
        T removed = std::move(slots[index]);
        const int last = --this->mCount;
        for (int i = index; i < last; ++i) {
            slots[i] = std::move(slots[i + 1]);
        }
        this->InitItems(last, last + 1);
        if constexpr (Base::kCounted) {
            Lifetime::Release(removed);
        }
        return true;
    }

    /// Removes the first equal element; false when there is none.
    bool Remove(const T& item) {
        const int index = this->IndexOf(item);
        return index >= 0 && RemoveAt(index);
    }

    template <std::same_as<T> Item>
    bool Remove(const Item* item) {
        return Remove(*item);
    }
};

/// A list that fills a hole with its last element, in constant time.
template <class T, class Lifetime>
class _UnorderedList : public _ListBase<T, Lifetime> {
    using Base = _ListBase<T, Lifetime>;

public:
    using Base::Base;

    bool RemoveAt(int index) {
        // The element leaves from the end, so that the list is whole again before any destructor runs.
        const int last = this->mCount - 1;
        if (index != last) {
            std::swap(this->mData[index], this->mData[last]);
        }
        this->Truncate(last);
        return true;
    }

    /// Removes the first equal element; false when there is none.
    bool Remove(const T& item) {
        const int index = this->IndexOf(item);
        return index >= 0 && RemoveAt(index);
    }
};

/// A list of pointers in which each keeps its index: removal leaves a null.
template <class T, class Lifetime>
class _FixedList : public _ListBase<T, Lifetime> {
    using Base = _ListBase<T, Lifetime>;

public:
    /// With `reuse`, `Add` fills the first null slot before it appends.
    explicit _FixedList(bool reuse = true) : mReuse(reuse) {}
    _FixedList(int capacity, bool reuse) : Base(capacity), mReuse(reuse) {}
    _FixedList(const _FixedList* other, bool reuse) : Base(other), mReuse(reuse) {}

    /// The index that the item got, or -1.
    int Add(const T& item) {
        if (const int hole = mReuse ? this->IndexOf(nullptr) : -1; hole >= 0) {
            this->SetAt(hole, item);
            return hole;
        }
        return Base::Add(item) ? this->mCount - 1 : -1;
    }

    bool RemoveAt(int index) {
        this->SetAt(index, nullptr);
        return true;
    }

    bool Remove(const T& item) {
        const int index = this->IndexOf(item);
        return index >= 0 && RemoveAt(index);
    }

    /// The entries that are not null.
    int EffectiveCount() const {
        int count = 0;
        for (const T& item : *this) {
            count += item != nullptr;
        }
        return count;
    }

private:
    bool mReuse;
};

} // namespace Vyr::Objects
