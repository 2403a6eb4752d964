#pragma once

#include "vyr/objects/List.h"
#include "vyr/objects/UString.h"

namespace Vyr::Objects {

/// Hashes numbers and pointers by value and interned texts by their hash code; all compare by identity.
template <class Key>
struct _Hasher {
    std::uint64_t Hash(Key key) const {
        if constexpr (std::is_convertible_v<Key, const UString*> ||
                      std::is_convertible_v<Key, const UStringA*>) {
            return HashCodeOf(key);
        } else if constexpr (std::is_pointer_v<Key>) {
            return reinterpret_cast<std::uintptr_t>(key);
        } else {
            return static_cast<std::uint64_t>(key);
        }
    }

    bool Equals(Key a, Key b) const { return a == b; }
};

struct UStringPair {
    bool operator==(const UStringPair&) const = default;

    UString* first = nullptr;
    UString* second = nullptr;
};

struct UStringPairHasher {
    std::uint64_t Hash(const UStringPair& key) const {
        return HashCodeOf(key.second) + (HashCodeOf(key.first) + 851u) * 37u;
    }

    bool Equals(const UStringPair& a, const UStringPair& b) const { return a == b; }
};

/// A chained hash table. The number of buckets changes only on request, keys may repeat, and iteration goes
/// bucket by bucket, each in insertion order. The hasher gives `Hash(key)`, `Hash(entry)` and
/// `Equals(entry, key)`. Nothing locks. A table that could not get its buckets stays empty.
template <class Entry, class Key, class Hasher>
class _HashTable : public IClone, public HeapOperators {
    template <class Table, class Element>
    class BasicIterator;

public:
    using ValueList = _ArrayList<Entry, NoLifetime>;
    using Iterator = BasicIterator<_HashTable, Entry>;
    using ConstIterator = BasicIterator<const _HashTable, const Entry>;

    static constexpr int DEFAULT_BUCKET_COUNT = 41;

    explicit _HashTable(int bucketCount = DEFAULT_BUCKET_COUNT, const Hasher& hasher = Hasher())
        : mBuckets(MakeBuckets(bucketCount)), mHasher(hasher) {}
    explicit _HashTable(const Hasher& hasher) : _HashTable(DEFAULT_BUCKET_COUNT, hasher) {}
    explicit _HashTable(const _HashTable* other) : _HashTable(*other) {}
    _HashTable(const _HashTable& other) : IClone(), mHasher(other.mHasher) { *this = other; }

    _HashTable& operator=(const _HashTable& other) {
        mBuckets = other.mBuckets;
        mHasher = other.mHasher;
        // Counted afresh, since a bucket that could not be copied is empty.
        mCount = 0;
        for (const ValueList& bucket : mBuckets) {
            mCount += bucket.Count();
        }
        return *this;
    }

    int Count() const { return mCount; }
    int Count(int bucket) const { return mBuckets[bucket].Count(); }
    /// The number of buckets.
    int Capacity() const { return mBuckets.Count(); }

    /// Stores the entry behind any with the same key. Null when there is no memory for it.
    Entry* Add(const Key& key, const Entry& entry) {
        ValueList* bucket = BucketOf(key);
        if (!bucket || !bucket->Add(entry)) {
            return nullptr;
        }
        ++mCount;
        return &(*bucket)[bucket->Count() - 1];
    }

    Entry* FindOrAdd(const Key& key, const Entry& entry) {
        Entry* found = _Find(key);
        return found ? found : Add(key, entry);
    }

    bool Contains(const Key& key) const { return _Find(key) != nullptr; }

    /// Removes the first entry with this key; false when there is none.
    bool Remove(const Key& key) {
        const Entry* found = _Find(key);
        if (!found) {
            return false;
        }
        --mCount;
        ValueList* bucket = BucketOf(key);
        return bucket->RemoveAt(static_cast<int>(found - bucket->Data()));
    }

    /// Keeps the buckets and their storage.
    void Clear() {
        for (ValueList& bucket : mBuckets) {
            bucket.Clear();
        }
        mCount = 0;
    }

    /// Spreads the entries over so many buckets. False, with nothing changed, when memory runs out.
    bool SetCapacity(int bucketCount) {
        if (bucketCount == Capacity()) {
            return true;
        }
        _ArrayList<ValueList> buckets = MakeBuckets(bucketCount);
        if (buckets.IsEmpty()) {
            return false;
        }
        for (const Entry& entry : *this) {
            if (!buckets[BucketIndex(mHasher.Hash(entry), bucketCount)].Add(entry)) {
                return false;
            }
        }
        mBuckets = std::move(buckets);
        return true;
    }

    /// The entry at a position of the iteration order, or null.
    Entry* ValueAt(int index) const {
        if (index < 0) {
            return nullptr;
        }
        for (const ValueList& bucket : mBuckets) {
            if (index < bucket.Count()) {
                return bucket.Data() + index;
            }
            index -= bucket.Count();
        }
        return nullptr;
    }

    /// Starts before the first entry: call `MoveNext` first.
    Iterator GetIterator() { return Iterator(*this); }
    ConstIterator GetIterator() const { return ConstIterator(*this); }

    struct End {};
    Iterator begin() { return ++GetIterator(); }
    ConstIterator begin() const { return ++GetIterator(); }
    End end() const { return {}; }

protected:
    Entry* _Find(const Key& key) const {
        if (ValueList* bucket = BucketOf(key)) {
            for (Entry& entry : *bucket) {
                if (mHasher.Equals(entry, key)) {
                    return &entry;
                }
            }
        }
        return nullptr;
    }

private:
    template <class Table, class Element>
    class BasicIterator {
    public:
        explicit BasicIterator(Table& table) : mTable(&table) {}

        bool MoveNext() {
            ++mPosition;
            while (!AtEnd() && mPosition >= mTable->Count(mBucket)) {
                ++mBucket;
                mPosition = 0;
            }
            return !AtEnd();
        }

        Element& Current() const { return mTable->mBuckets[mBucket][mPosition]; }

        Element& operator*() const { return Current(); }
        bool operator==(End) const { return AtEnd(); }
        BasicIterator& operator++() {
            MoveNext();
            return *this;
        }

    private:
        bool AtEnd() const { return mBucket >= mTable->Capacity(); }

        Table* mTable;
        int mBucket = 0;
        int mPosition = -1;
    };

    static _ArrayList<ValueList> MakeBuckets(int count) {
        _ArrayList<ValueList> buckets(count);
        buckets.SetCount(buckets.Capacity());
        return buckets;
    }

    static int BucketIndex(std::uint64_t hash, int bucketCount) {
        return static_cast<int>(hash % static_cast<std::uint64_t>(bucketCount));
    }

    ValueList* BucketOf(const Key& key) const {
        return mBuckets.IsEmpty() ? nullptr : mBuckets.Data() + BucketIndex(mHasher.Hash(key), Capacity());
    }

    _ArrayList<ValueList> mBuckets;
    [[no_unique_address]] Hasher mHasher;
    int mCount = 0;
};

/// The entry of a map.
template <class Key, class Value>
struct _KeyValue {
    Key key;
    Value value;
};

/// Lets a hasher of keys serve a table of `_KeyValue` entries.
template <class Key, class Value, class KeyHasher>
struct _KeyValueHasher {
    _KeyValueHasher(const KeyHasher& hasher = KeyHasher()) : keys(hasher) {}

    std::uint64_t Hash(const Key& key) const { return keys.Hash(key); }
    std::uint64_t Hash(const _KeyValue<Key, Value>& entry) const { return keys.Hash(entry.key); }
    bool Equals(const _KeyValue<Key, Value>& entry, const Key& key) const {
        return keys.Equals(entry.key, key);
    }

    [[no_unique_address]] KeyHasher keys;
};

/// Values by key; note that the value type comes first. Keys are never owned. Iterates over `_KeyValue`s.
template <class Value, class Key, class Hasher>
class _HashMap : public _HashTable<_KeyValue<Key, Value>, Key, _KeyValueHasher<Key, Value, Hasher>> {
    using Entry = _KeyValue<Key, Value>;
    using Table = _HashTable<Entry, Key, _KeyValueHasher<Key, Value, Hasher>>;

public:
    using Table::Table;

    IClone* Clone() const override { return new _HashMap(*this); }

    /// Both answer the stored value, or null when there is no memory for it.
    Value* Add(const Key& key, const Value& value) { return ValueOf(Table::Add(key, Entry{key, value})); }
    Value* FindOrAdd(const Key& key, const Value& value) {
        Entry* found = this->_Find(key);
        return found ? &found->value : Add(key, value);
    }

    /// `FindOrAdd` with a default value. Without memory it answers a scratch value that is not in the map.
    Value& operator[](const Key& key) {
        if (Value* value = FindOrAdd(key, Value())) {
            return *value;
        }
        return mScratch = Value();
    }

    /// The first value under this key, or null. A null name is never found.
    Value* Find(const Key& key) const {
        if constexpr (std::is_convertible_v<Key, const UString*>) {
            if (!key) {
                return nullptr;
            }
        }
        return ValueOf(this->_Find(key));
    }

    /// The value at a position of the iteration order, or null.
    Value* ValueAt(int index) const { return ValueOf(Table::ValueAt(index)); }

    /// The key at a position of the iteration order (a pointer to it, unless it is one), or null.
    auto KeyAt(int index) const {
        const Entry* entry = Table::ValueAt(index);
        if constexpr (std::is_pointer_v<Key>) {
            return entry ? entry->key : nullptr;
        } else {
            return entry ? &entry->key : nullptr;
        }
    }

private:
    static Value* ValueOf(Entry* entry) { return entry ? &entry->value : nullptr; }

    Value mScratch{};
};

} // namespace Vyr::Objects
