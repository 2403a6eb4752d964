#pragma once

// Flat tables for per-vertex and per-edge data, which run to millions of entries.

#include "vyr/objects/List.h"
#include "vyr/objects/Object.h"

#include <algorithm>
#include <span>
#include <vector>

namespace Vyr::Objects {

/// An array of bits. Indices are not checked.
class VYR_OBJECTS_API BitArray {
public:
    BitArray() = default;
    /// All bits start clear.
    explicit BitArray(int length) { Length(length); }

    int Length() const { return mLength; }
    /// Gained bits are clear; without `keep`, all are.
    void Length(int length, bool keep = true);

    bool operator[](int index) const { return (mWords[WordOf(index)] & MaskOf(index)) != 0; }
    void Set(int index) { mWords[WordOf(index)] |= MaskOf(index); }
    void Clear(int index) { mWords[WordOf(index)] &= ~MaskOf(index); }
    void Set(int index, bool on) { on ? Set(index) : Clear(index); }

    void SetAll();
    void ClearAll();
    void Invert();
    int NumberSet() const;

    bool operator==(const BitArray&) const = default;

private:
    using Word = std::uint64_t;
    static constexpr std::size_t kWordBits = 64;

    static std::size_t WordOf(int index) { return static_cast<std::size_t>(index) / kWordBits; }
    static Word MaskOf(int index) { return Word{1} << (static_cast<std::size_t>(index) % kWordBits); }

    void ClearBitsPastEnd();

    std::vector<Word> mWords;
    int mLength = 0;
};

/// An array of numbers that grows geometrically. Indices are not checked.
template <class T>
class NumberTable {
public:
    NumberTable() = default;
    /// So many zeros.
    explicit NumberTable(int count) { Count(count); }

    int Count() const { return static_cast<int>(mValues.size()); }
    /// Gained entries are 0.
    void Count(int count) { mValues.resize(static_cast<std::size_t>(std::max(count, 0))); }
    int Capacity() const { return static_cast<int>(mValues.capacity()); }
    void Reserve(int capacity) { mValues.reserve(static_cast<std::size_t>(std::max(capacity, 0))); }

    void Append(T value) { mValues.push_back(value); }
    void SetAll(T value) { std::fill(mValues.begin(), mValues.end(), value); }
    void CopyFrom(const NumberTable& other) { mValues = other.mValues; }

    T& operator[](int index) { return mValues[static_cast<std::size_t>(index)]; }
    const T& operator[](int index) const { return mValues[static_cast<std::size_t>(index)]; }
    T* Data() { return mValues.data(); }
    const T* Data() const { return mValues.data(); }

    T* begin() { return Data(); }
    T* end() { return Data() + Count(); }
    const T* begin() const { return Data(); }
    const T* end() const { return Data() + Count(); }

    bool operator==(const NumberTable&) const = default;

private:
    std::vector<T> mValues;
};

class VYR_OBJECTS_API IntTable : public NumberTable<int> {
public:
    using NumberTable::NumberTable;

    /// In an ascending table: the position of the value, or -1.
    int Lookup(int value) const;
    /// In an ascending table: the position at which the value is or would be inserted.
    int FindPosition(int value) const;

    /// Gives `out` the entries whose bit in `deleted` is not set, cut or padded to `newCount`.
    void CloneAndDelete(const BitArray& deleted, int newCount, IntTable& out) const;
    /// Gives `out` the entries, cut or padded to `newCount`.
    void CloneAndResize(int newCount, IntTable& out) const;
};

class VYR_OBJECTS_API FloatTable : public NumberTable<float> {
public:
    using NumberTable::NumberTable;

    /// Gives `order` the positions of the values, smallest first; equal values keep their order.
    void GetSortingPermutation(IntTable& order) const;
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
    void SetSetsSize(int total) { mMembers.Count(total); }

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
