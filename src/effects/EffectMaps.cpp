/*
 * Keeps render effects in a concurrent hash table, one for each distinct key, and holds a
 * reference on every effect stored. Adding, finding and removing lock just the entry concerned
 * through a TBB accessor, while clearing and the device notifications work on the whole table.
 */
#include "vyr/effects/EffectMaps.h"

#include "foundation/NewOrNull.h"
#include "vyr/effects/RenderEffect.h"

#include <oneapi/tbb/concurrent_hash_map.h>

#include <memory>
#include <utility>

namespace Vyr::Devices {

template <class Key>
struct EffectKeyCompare {
    static std::size_t hash(const Key& key) { return key.Hash(); }
    static bool equal(const Key& a, const Key& b) { return a == b; }
};

template <class Key>
/// Its nodes come from the standard allocator, whose hand-overs between threads the thread sanitizer sees.
struct EffectMap<Key>::Table
    : tbb::concurrent_hash_map<Key, AutoPtr<IRenderEffect>, EffectKeyCompare<Key>,
                               std::allocator<std::pair<const Key, AutoPtr<IRenderEffect>>>> {
    // The capacity preallocates buckets; it does not limit the number of entries.
    explicit Table(int capacity) : Table::concurrent_hash_map(capacity) {}
};

template <class Key>
EffectMap<Key>::EffectMap() : mTable(MakeUnique<Table>(Capacity())) {}

template <class Key>
EffectMap<Key>::~EffectMap() = default;

// The first effect added under a key wins, and later callers get that one back instead of their
// own. The accessor locks the new entry until its effect is set, so no finder sees it empty.
template <class Key>
IRenderEffect* EffectMap<Key>::Add(const Key& key, IRenderEffect* effect) {
    const AutoPtr<IRenderEffect> candidate = effect;
    typename Table::accessor entry;
    if (mTable->insert(entry, key)) {
        entry->second = candidate;
    }
    return entry->second;
}

template <class Key>
IRenderEffect* EffectMap<Key>::Find(const Key& key) const {
    typename Table::const_accessor entry;
    return mTable->find(entry, key) ? entry->second.Get() : nullptr;
}

template <class Key>
bool EffectMap<Key>::Remove(const Key& key) {
    // Released only after its key is gone, and outside the entry's lock.
    AutoPtr<IRenderEffect> effect;
    typename Table::accessor entry;
    if (!mTable->find(entry, key)) {
        return false;
    }
    // Moving the effect out needs the write accessor, which hides the emptied entry until the
    // erase has unlinked it.
    effect = std::move(entry->second);
    return mTable->erase(entry);
}

template <class Key>
int EffectMap<Key>::Size() const {
    return static_cast<int>(mTable->size());
}

template <class Key>
void EffectMap<Key>::ClearAll() {
    mTable->clear();
}

template <class Key>
void EffectMap<Key>::OnDeviceLost() {
    // TBB does not allow iteration alongside inserts or erases from other threads.
    for (const auto& [key, effect] : *mTable) {
        effect->OnDeviceLost();
    }
}

template <class Key>
void EffectMap<Key>::OnDeviceRestored() {
    for (const auto& [key, effect] : *mTable) {
        effect->OnDeviceRestored();
    }
}

// The member templates are defined in this source file, so a map over another key type needs its
// own instantiation here.
template class EffectMap<EffectHashKey>;
template class EffectMap<EffectBufferHashKey>;
template class EffectMap<EffectSourceHashKey>;

} // namespace Vyr::Devices
