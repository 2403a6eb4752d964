// How the effect cache lets go of the effects generated from fragments when memory is short: a scene that
// keeps changing its lights or materials would otherwise keep every variant it ever drew.

#include "system/caches/EffectCacheSteps.h"
#include "vyr/objects/MemoryMonitor.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/Sys.h"
#include "vyr/system/caches/EffectCache.h"

#include <algorithm>
#include <vector>

namespace Vyr::Devices {
namespace {

/// The same test as the one by which the end of a frame chooses its harder crawl.
bool MemoryIsShort() {
    const AMemoryMonitor& monitor = *ObjModel::mMemoryMonitor;
    return std::max(monitor.DeviceMemoryPressure(), monitor.SystemMemoryPressure()) >
           ObjModel::mLowMemoryThreshold;
}

/// Calls `visit` with every map of the kind: the factory's first, then those of the devices.
template <class Maps, class Visit>
void ForEachMap(Maps& maps, Visit visit) {
    visit(maps.factory);
    const Threads::Lock lock(maps.ofDevicesLock);
    for (auto* map : maps.ofDevices) {
        visit(*map);
    }
}

} // namespace

int EffectCache::GeneratedCount() const {
    const Threads::Lock lock(SyncRoot());
    return static_cast<int>(mGenerated->keys.size());
}

void EffectCache::NoteGenerated(const EffectHashKey& key) {
    const Threads::Lock lock(SyncRoot());
    // Two threads may have compiled the same key; it is listed once.
    std::vector<EffectHashKey>& keys = mGenerated->keys;
    if (Factory<EffectHashKey>().Find(key) && std::ranges::find(keys, key) == keys.end()) {
        keys.push_back(key);
    }
}

int EffectCache::ReferencesInMaps(const EffectHashKey& key, IRenderEffect& effect) const {
    int references = 0;
    const auto count = [&](const auto& map, const auto& underKey) {
        references += map.Find(underKey) == &effect ? 1 : 0;
    };
    ForEachMap(std::get<Maps<EffectHashMap>>(*mMaps), [&](const auto& map) { count(map, key); });
    if (const EffectBufferHashKey& source = effect.GetBufferHashKey(); source.Buffer()) {
        ForEachMap(std::get<Maps<EffectBufferHashMap>>(*mMaps), [&](const auto& map) { count(map, source); });
    }
    return references;
}

bool EffectCache::LetGoIfIdle(const EffectHashKey& key, int now, int ageLimit) {
    // The effects under the key: the prototype, and the clones of devices that are not the prototype's.
    std::vector<AutoPtr<IRenderEffect>>& effects = mGenerated->examined;
    effects.clear();
    const auto gather = [&](const EffectHashMap& map) {
        IRenderEffect* effect = map.Find(key);
        const auto same = [effect](const AutoPtr<IRenderEffect>& listed) { return listed.Get() == effect; };
        if (effect && std::ranges::none_of(effects, same)) {
            effects.emplace_back(effect);
        }
    };
    ForEachMap(std::get<Maps<EffectHashMap>>(*mMaps), gather);
    // Counted with the reference that the list above holds.
    const auto idle = [&](const AutoPtr<IRenderEffect>& effect) {
        return effect->IsOverAge(now, ageLimit) && effect->RefCount() <= ReferencesInMaps(key, *effect) + 1;
    };
    if (!std::ranges::all_of(effects, idle)) {
        effects.clear();
        return false;
    }
    ForEachMap(std::get<Maps<EffectHashMap>>(*mMaps), [&](EffectHashMap& map) { map.Remove(key); });
    for (const AutoPtr<IRenderEffect>& effect : effects) {
        const EffectBufferHashKey& source = effect->GetBufferHashKey();
        if (!source.Buffer()) {
            continue;
        }
        ForEachMap(std::get<Maps<EffectBufferHashMap>>(*mMaps), [&](EffectBufferHashMap& map) {
            if (map.Find(source) == effect.Get()) {
                map.Remove(source);
            }
        });
    }
    // The effects die here, outside the maps' locks.
    effects.clear();
    return true;
}

void EffectCache::FreeCrawl(int count, int ageLimit) {
    ResourceCache::FreeCrawl(count, ageLimit);
    Threads::Lock lock;
    std::vector<EffectHashKey>& generated = mGenerated->keys;
    if (!lock.TryAcquire(SyncRoot()) || generated.empty() || !MemoryIsShort()) {
        return;
    }
    if (count >= std::ssize(generated)) {
        count = static_cast<int>(generated.size());
        mGenerated->crawlPosition = count - 1;
    }
    const int now = Sys::FrameStamp();
    // Downwards, as the resource list: the key that fills a gap has been visited already.
    int position = mGenerated->crawlPosition;
    for (; count > 0; --count, --position) {
        if (position < 0 || position >= std::ssize(generated)) {
            position = static_cast<int>(generated.size()) - 1;
        }
        if (position < 0) {
            position = 0;
            break;
        }
        // A key that was removed in another way is only unlisted.
        if (!Factory<EffectHashKey>().Find(generated[position]) ||
            LetGoIfIdle(generated[position], now, ageLimit)) {
            generated[position] = generated.back();
            generated.pop_back();
        }
    }
    mGenerated->crawlPosition = position;
}

} // namespace Vyr::Devices
