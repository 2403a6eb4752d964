// The effect instance cache lists the host's instances, of the effects above, to notify them.

#include "vyr/system/caches/EffectInstanceCache.h"

#include "vyr/effects/EffectInstance.h"

namespace Vyr::Devices {

// Shares effect instances by value, so that a request equal to an entry gets that entry. On a miss
// the request's clone is stored under the request's name, while Add hands in the caller's own
// object without a search. Search and insertion stay under one lock, which IndexOf takes again on
// the same thread.
EffectInstanceCache::EffectInstanceCache(AVirtualDevice* device) : ResourceHashCache(device) {
    Name(VYR_NAME(L"EffectInstanceCache"));
}

int EffectInstanceCache::IndexOf(const EffectInstance* instance) const {
    const Threads::Lock lock(SyncRoot());
    for (int i = 0; instance && i < Count(); ++i) {
        if (InterfaceCast<EffectInstance>(EntryAt(i))->ValueEquals(instance)) {
            return i;
        }
    }
    return -1;
}

ReturnPtr<EffectInstance> EffectInstanceCache::Acquire(const EffectInstance* instance) {
    if (!instance) {
        return nullptr;
    }
    const Threads::Lock lock(SyncRoot());
    if (const int index = IndexOf(instance); index >= 0) {
        return InterfaceCast<EffectInstance>(EntryAt(index));
    }
    // The clone is what gets shared, so the caller keeps its own instance; a failed clone is
    // answered as null and nothing is entered.
    ReturnPtr<EffectInstance> copy = static_cast<EffectInstance*>(instance->Clone());
    if (copy) {
        copy->Name(instance->Name());
        InternalAdd(copy);
    }
    return copy;
}

ReturnPtr<EffectInstance> EffectInstanceCache::Acquire(UString* name) {
    const Threads::Lock lock(SyncRoot());
    return InterfaceCast<EffectInstance>(GetResource(name));
}

bool EffectInstanceCache::Add(EffectInstance* instance) {
    return InternalAdd(instance);
}

} // namespace Vyr::Devices
