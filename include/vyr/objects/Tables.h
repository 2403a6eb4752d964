#pragma once

// Flat tables for per-vertex and per-edge data, which run to millions of entries.

#include "vyr/objects/List.h"
#include "vyr/objects/Object.h"

#include <algorithm>
#include <climits>
#include <span>

namespace Vyr::Objects {

/// An array of bits, stored by words on the system's heap. Indices are not checked.
class VYR_OBJECTS_API BitArray {
public:
    BitArray() = default;
    /// All bits start clear; without memory the array is empty.
    explicit BitArray(int length) { Length(length); }
    /// A copy that gets no memory comes out empty.
    BitArray(const BitArray& other);
    BitArray(BitArray&&) noexcept = default;
    /// Without memory the array stays as it was.
    BitArray& operator=(const BitArray& other);
    BitArray& operator=(BitArray&&) noexcept = default;

    int Length() const { return mLength; }
    /// Gained bits are clear; without `keep`, all are. False, with nothing changed, when memory runs out.
    bool Length(int length, bool keep = true);

    bool operator[](int index) const { return (mWords[WordOf(index)] & MaskOf(index)) != 0; }
    void Set(int index) { mWords[WordOf(index)] |= MaskOf(index); }
    void Clear(int index) { mWords[WordOf(index)] &= ~MaskOf(index); }
    void Set(int index, bool on) { on ? Set(index) : Clear(index); }

    void SetAll();
    void ClearAll();
    void Invert();
    int NumberSet() const;

    bool operator==(const BitArray& other) const;

private:
    using Word = std::uint64_t;
    static constexpr int kWordBits = 64;

    static int WordOf(int index) { return index / kWordBits; }
    static Word MaskOf(int index) { return Word{1} << (index % kWordBits); }

    /// Keeps the bits past the length clear, so that whole words can be counted and compared.
    void ClearBitsPastEnd();

    _ArrayList<Word> mWords;
    int mLength = 0;
};

/// An array of numbers on the system's heap that grows geometrically. Indices are not checked; the
/// operations that need memory answer false, with nothing changed, when there is none.
template <class T>
class NumberTable {
public:
    NumberTable() = default;
    /// So many zeros; without memory the table is empty.
    explicit NumberTable(int count) { Count(count); }

    int Count() const { return mValues.Count(); }
    /// Gained entries are 0.
    bool Count(int count) {
        count = std::max(count, 0);
        const int old = Count();
        if (count > Capacity() && !mValues.SetCapacity(std::max(count, GrownCapacity()))) {
            return false;
        }
        mValues.SetCount(count);
        std::fill(begin() + std::min(old, count), end(), T{});
        return true;
    }
    int Capacity() const { return mValues.Capacity(); }
    bool Reserve(int capacity) { return capacity <= Capacity() || mValues.SetCapacity(capacity); }

    bool Append(T value) { return mValues.Add(value); }
    void SetAll(T value) { std::fill(begin(), end(), value); }
    /// Takes the other's capacity too.
    bool CopyFrom(const NumberTable& other) {
        _ArrayList<T> copy(other.mValues);
        if (copy.Count() != other.Count()) {
            return false;
        }
        mValues = std::move(copy);
        return true;
    }

    T& operator[](int index) { return mValues[index]; }
    const T& operator[](int index) const { return mValues[index]; }
    T* Data() { return mValues.Data(); }
    const T* Data() const { return mValues.Data(); }

    T* begin() { return Data(); }
    T* end() { return Data() + Count(); }
    const T* begin() const { return Data(); }
    const T* end() const { return Data() + Count(); }

    bool operator==(const NumberTable& other) const { return std::ranges::equal(*this, other); }

private:
    int GrownCapacity() const { return Count() < INT_MAX / 2 ? 2 * Count() + 2 : INT_MAX; }

    _ArrayList<T> mValues;
};

class VYR_OBJECTS_API IntTable : public NumberTable<int> {
public:
    using NumberTable::NumberTable;

    /// In an ascending table: the position of the value, or -1.
    int Lookup(int value) const;
    /// In an ascending table: the position at which the value is or would be inserted.
    int FindPosition(int value) const;

    /// Gives `out` the entries whose bit in `deleted` is not set, cut or padded to `newCount`. Without memory
    /// `out` stays as it was and the answer is false.
    bool CloneAndDelete(const BitArray& deleted, int newCount, IntTable& out) const;
    /// Gives `out` the entries, cut or padded to `newCount`; false when memory runs out.
    bool CloneAndResize(int newCount, IntTable& out) const;
};

class VYR_OBJECTS_API FloatTable : public NumberTable<float> {
public:
    using NumberTable::NumberTable;

    /// Gives `order` the positions of the values, smallest first; equal values keep their order. False, with
    /// `order` unchanged, when memory runs out.
    bool GetSortingPermutation(IntTable& order) const;
};

/// Many small sets of numbers in one array. Set i runs from its start to the start of set i + 1.
class ArrayOfSets {
public:
    ArrayOfSets() = default;
    explicit ArrayOfSets(int setCount) : mStarts(setCount) {}

    int Count() const { return mStarts.Count(); }

    int& Start(int set) { return mStarts[set]; }
    int Start(int set) const { return mStarts[set]; }

    /// The number of members of all sets together.
    int SetsSize() const { return mMembers.Count(); }
    bool SetSetsSize(int total) { return mMembers.Count(total); }

    int& Member(int position) { return mMembers[position]; }
    int Member(int position) const { return mMembers[position]; }

    std::span<const int> operator[](int set) const {
        const int end = set + 1 < Count() ? mStarts[set + 1] : SetsSize();
        return {mMembers.Data() + mStarts[set], mMembers.Data() + end};
    }

private:
    IntTable mStarts;
    IntTable mMembers;
};

/// A list of floats that can be shared.
class VYR_OBJECTS_API ListOfFloats : public _ArrayList<float>,
                                     public ARefCounted,
                                     public NetObjectCountImpl<ListOfFloats> {
public:
    VYR_COUNTED_OBJECT(ListOfFloats)

    using _ArrayList::_ArrayList;
};

} // namespace Vyr::Objects
