/*
 * Hands out shader stage sets shared by name or by content, adding an entry when none fits. A set
 * asked for by content is stored as a clone named after its composite key, so that a later request
 * with the same key finds it by name. Lookup and adding happen under one lock, so threads that ask
 * at once do not add the same set twice.
 */
#include "vyr/fragments/ShaderStageSetCache.h"

#include "vyr/fragments/ShaderStageSet.h"

namespace Vyr::Devices {

ShaderStageSetCache::ShaderStageSetCache(AVirtualDevice* device) : ResourceCache(device) {
    Name(VYR_NAME(L"ShaderStageSetCache"));
}

ShaderStageSet* ShaderStageSetCache::SetAt(int index) const {
    return static_cast<ShaderStageSet*>(EntryAt(index));
}

int ShaderStageSetCache::IndexOf(const ShaderStageSet* set) const {
    return IndexOf(static_cast<const ICacheableResource*>(set));
}

int ShaderStageSetCache::IndexOf(UString* name) const {
    // A set's identifier is its name.
    return name ? IndexOf(static_cast<const void*>(name)) : -1;
}

ShaderStageSet* ShaderStageSetCache::Acquire(UString* name) {
    const Threads::Lock lock(SyncRoot());
    if (ShaderStageSet* cached = SetAt(IndexOf(name))) {
        return cached;
    }
    const AutoPtr<ShaderStageSet> set = new ShaderStageSet;
    if (set) {
        set->Name(name);
    }
    return InternalAdd(set) ? set.Get() : nullptr;
}

ShaderStageSet* ShaderStageSetCache::Acquire(const ShaderStageSet* set) {
    if (!set) {
        return nullptr;
    }
    const Threads::Lock lock(SyncRoot());
    // The key is tried first, then the object itself, so a set that is in the cache under some
    // other name is also found.
    for (const int index : {IndexOf(set->CompositeKey()), IndexOf(set)}) {
        if (index >= 0) {
            return SetAt(index);
        }
    }
    const AutoPtr<ShaderStageSet> copy = set->Clone();
    if (!copy) {
        return nullptr;
    }
    // The key is refreshed on the clone because the caller's set is const, and the lookup is then
    // repeated with the result.
    copy->UpdateCompositeKey(0);
    // The caller's key may have been out of date.
    if (ShaderStageSet* cached = SetAt(IndexOf(copy->CompositeKey()))) {
        return cached;
    }
    copy->Name(copy->CompositeKey());
    return InternalAdd(copy) ? copy.Get() : nullptr;
}

} // namespace Vyr::Devices
