#pragma once

// The steps that all kinds of request to the effect cache share, for the sources that implement them.

#include "vyr/effects/EffectMaps.h"
#include "vyr/effects/FXEffect.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/EffectCache.h"

#include <array>
#include <vector>

namespace Vyr::Devices {

struct EffectCache::GeneratedEffects {
    std::vector<EffectHashKey> keys;
    /// Where the next crawl resumes.
    int crawlPosition = 0;
    /// The effects of the key being crawled, kept here so that a crawl allocates nothing.
    std::vector<AutoPtr<IRenderEffect>> examined;
};

/// What differs between the three kinds of key.
template <class Key>
struct EffectKeyTraits;

template <>
struct EffectKeyTraits<EffectHashKey> {
    using Map = EffectHashMap;
    static Map* MapOf(const AVirtualDevice& device) { return device.GetFXHashMap(); }
    static void Record(IRenderEffect& effect, const EffectHashKey& key) { effect.SetHashKey(key); }
};

template <>
struct EffectKeyTraits<EffectBufferHashKey> {
    using Map = EffectBufferHashMap;
    static Map* MapOf(const AVirtualDevice& device) { return device.GetFXBufferHashMap(); }
    static void Record(IRenderEffect& effect, const EffectBufferHashKey& key) {
        effect.SetBufferHashKey(key);
    }
};

template <>
struct EffectKeyTraits<EffectSourceHashKey> {
    using Map = EffectSourceHashMap;
    static Map* MapOf(const AVirtualDevice& device) { return device.GetFXSourceHashMap(); }
    static void Record(IRenderEffect&, const EffectSourceHashKey&) {} // Effects do not keep this kind.
};

template <class Key>
EffectMap<Key>& EffectCache::Factory() const {
    return std::get<Maps<typename EffectKeyTraits<Key>::Map>>(*mMaps).factory;
}

template <class Key>
IRenderEffect* EffectCache::FindInDeviceCache(const Key& key, AVirtualDevice* device) const {
    return EffectKeyTraits<Key>::MapOf(DeviceOrOwn(device))->Find(key);
}

template <class Key>
IRenderEffect* EffectCache::FindWithAdd(const Key& key, AVirtualDevice* device) {
    if (IRenderEffect* effect = FindInDeviceCache(key, device)) {
        return effect;
    }
    // The prototype is looked up under the lock, so that it cannot be removed before it is cloned.
    const Threads::Lock lock(SyncRoot());
    IRenderEffect* prototype = Factory<Key>().Find(key);
    return prototype ? ThreadSafeAddEffect(prototype, true, key, device) : nullptr;
}

template <class Key>
IRenderEffect* EffectCache::ThreadSafeAddEffect(IRenderEffect* effect, bool isPrototype, const Key& key,
                                                AVirtualDevice* device) {
    const Threads::Lock lock(SyncRoot());
    if (IRenderEffect* present = FindInDeviceCache(key, device)) {
        return present;
    }
    const AutoPtr<IRenderEffect> offered = effect;
    if (!isPrototype) {
        AddToFactory(effect, key);
    }
    IRenderEffect* clone = AddFXToDeviceCache(effect, key, device);
    // An earlier prototype may be bound to another device, while the offered effect was compiled for this
    // one.
    return clone || effect == offered ? clone : AddFXToDeviceCache(offered, key, device);
}

template <class Key>
IRenderEffect* EffectCache::AddFXToDeviceCache(IRenderEffect* prototype, const Key& key,
                                               AVirtualDevice* device) {
    AVirtualDevice& target = DeviceOrOwn(device);
    IRenderEffect* clone = prototype->CloneEffect(target);
    if (!clone) {
        return nullptr;
    }
    EffectKeyTraits<Key>::Record(*clone, key);
    clone->Name(prototype->Name());
    if constexpr (!std::is_same_v<Key, EffectSourceHashKey>) {
        auto* compiledClone = InterfaceCast<AFXEffect>(clone);
        if (const auto* compiled = InterfaceCast<AFXEffect>(prototype); compiled && compiledClone) {
            compiledClone->SetTechnique(compiled->GetActiveTechnique());
        }
    }
    return EffectKeyTraits<Key>::MapOf(target)->Add(key, clone);
}

template <class Key>
bool EffectCache::AddToFactory(IRenderEffect*& effect, const Key& key) {
    effect = Factory<Key>().Add(key, effect);
    return true;
}

template <class Key>
bool EffectCache::RemoveFromFactory(const Key& key) {
    return Factory<Key>().Remove(key);
}

template <class Key>
bool EffectCache::RemoveFXFromDeviceCache(const Key& key, AVirtualDevice* device) {
    return EffectKeyTraits<Key>::MapOf(DeviceOrOwn(device))->Remove(key);
}

/// `compile(device)` answers a new effect, or an empty pointer when it fails.
template <class Key, class Compiler>
IRenderEffect* EffectCache::FindOrCompile(const Key& key, AVirtualDevice* device, Compiler compile) {
    if (IRenderEffect* effect = FindWithAdd(key, device)) {
        return effect;
    }

    // Threads that want the same effect wait here for the first one's prototype. The cache's own lock is
    // never taken under this one, since a clone that is made under it may compile in its turn.
    static std::array<Threads::Mutex, 17> compileLocks;
    Threads::Lock compiling(compileLocks[key.Hash() % compileLocks.size()]);
    if (Factory<Key>().Find(key)) {
        compiling.Release();
        if (IRenderEffect* clone = FindWithAdd(key, device)) {
            return clone;
        }
    }
    const AutoPtr<IRenderEffect> effect = compile(DeviceOrOwn(device));
    if (!effect) {
        return mErrorEffect;
    }
    EffectKeyTraits<Key>::Record(*effect, key);
    Factory<Key>().Add(key, effect);
    compiling.Release();
    return ThreadSafeAddEffect(effect, false, key, device);
}

} // namespace Vyr::Devices
