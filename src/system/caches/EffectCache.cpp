// The effect cache builds the stock effects and the effects of shader sources and files, and so reaches up
// to the effects.

#include "vyr/system/caches/EffectCache.h"

#include "effects/builtin/StockEffects.h"
#include "foundation/NewOrNull.h"
#include "system/caches/EffectCacheSteps.h"
#include "vyr/effects/ShaderSource.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/caches/CacheManager.h"

#include <vector>

namespace Vyr::Devices {
namespace {

bool IsName(const UString* name) {
    return !ViewOf(name).empty();
}

AutoPtr<AFXEffect> CompileFile(AVirtualDevice& device, const KString& file, UString* technique,
                               const ShaderMacro* macros, int macroCount) {
    // A next-gen device needs the technique while compiling. The others compile the whole file,
    // and the technique is selected afterwards.
    if (device.IsNextGen()) {
        return device.NewFXEffect(file, KString(technique), macros, macroCount);
    }
    AutoPtr<AFXEffect> effect = device.NewFXEffect(file, macros, macroCount);
    // Without a technique the effect keeps the one it was created with.
    if (effect && technique) {
        const int index = effect->Techniques().IndexOf(technique);
        // An unknown technique fails the request, and the AutoPtr lets go of the compiled effect.
        if (index < 0) {
            return nullptr;
        }
        effect->SetTechnique(index);
    }
    return effect;
}

AutoPtr<AFXEffect> CompileBuffer(AVirtualDevice& device, const void* source, int size, UString* technique,
                                 const ShaderMacro* macros, int macroCount) {
    if (device.IsNextGen()) {
        return device.NewFXEffect(source, size, KString(technique), macros, macroCount);
    }
    AutoPtr<AFXEffect> effect = device.NewFXEffect(source, size, macros, macroCount);
    if (effect && technique) {
        const int index = effect->Techniques().IndexOf(technique);
        if (index < 0) {
            ObjModel::Warning(L"Unable to find the specified technique.", technique->Text());
        }
        effect->SetTechnique(index);
    }
    return effect;
}

// The key keeps its macros as a list, while the compilers take a pointer and a count. No list
// gives an empty array and thus a count of 0.
std::vector<ShaderMacro> ArrayOf(const ShaderMacros* macros) {
    std::vector<ShaderMacro> array;
    if (macros) {
        for (const ShaderMacro& macro : *macros) {
            array.push_back(macro);
        }
    }
    return array;
}

/// An effect that was never acquired by name is told from others by its address, which stays its own because
/// the factory then holds it.
EffectHashKey KeyOfEquivalent(const IRenderEffect& effect) {
    const EffectHashKey& own = effect.GetHashKey();
    if (own.Name()) {
        return EffectHashKey(own.Name(), own.SecondName());
    }
    // A value already in the key goes before the address, which is used only when that value is 0.
    const std::int64_t origin = own.Value() != 0 ? own.Value() : reinterpret_cast<std::intptr_t>(&effect);
    return EffectHashKey(nullptr, own.SecondName(), nullptr, 0, origin);
}

} // namespace

EffectCache::EffectCache(AVirtualDevice* device)
    : ResourceCache(device), mMaps(MakeUnique<AllMaps>()), mGenerated(MakeUnique<GeneratedEffects>()) {
    Name(VYR_NAME(L"EffectCache"));
}

// The effects are let go first, and only then are the device maps deleted that are still listed.
// The list holds plain pointers, so nothing else here would free them.
EffectCache::~EffectCache() {
    mErrorEffect.Reset();
    ClearCacheAndFactory();
    const auto deleteDeviceMaps = [](const auto& maps) {
        for (const auto* map : maps.ofDevices) {
            delete map;
        }
    };
    std::apply([&](const auto&... maps) { (deleteDeviceMaps(maps), ...); }, *mMaps);
}

// Counts the entries of the factory maps, not different effects: one that is listed both by name
// and by source counts twice. The maps of the devices are left out.
int EffectCache::Count() const {
    return std::apply([](const auto&... maps) { return (maps.factory.Size() + ...); }, *mMaps);
}

void EffectCache::ClearCacheAndFactory() {
    const Threads::Lock lock(SyncRoot());
    Clear();
    mGenerated->keys.clear();
    const auto clear = [](auto& maps) {
        maps.factory.ClearAll();
        // The device maps are emptied but not deleted, because their pointers were handed out by
        // the Create methods below and may still be in use.
        for (auto* map : maps.ofDevices) {
            map->ClearAll();
        }
    };
    std::apply([&](auto&... maps) { (clear(maps), ...); }, *mMaps);
}

IRenderEffect* EffectCache::Acquire(UString* stockName, AVirtualDevice* device) {
    if (!IsName(stockName)) {
        return nullptr;
    }
    // A stock effect is keyed by its name alone, without technique or macros.
    const EffectHashKey key(stockName);
    if (IRenderEffect* effect = FindWithAdd(key, device)) {
        return effect;
    }
    const AutoPtr<IRenderEffect> effect = NewStockEffect(stockName, DeviceOrOwn(device));
    if (!effect) {
        return nullptr;
    }
    // Name and key are set before the effect is added, since other threads can find it from then
    // on.
    effect->Name(stockName);
    effect->SetHashKey(key);
    // The result can be another effect than the one made here: this method holds no lock between
    // the lookup and the add, so another thread may have added the same key meanwhile.
    return ThreadSafeAddEffect(effect, false, key, device);
}

IRenderEffect* EffectCache::Acquire(UString* name, const KString& file, UString* technique,
                                    const ShaderMacro* macros, int macroCount, AVirtualDevice* device) {
    if (!IsName(name)) {
        return nullptr;
    }
    // The file is not part of the key. Two requests with the same name, technique and macros mean
    // the same effect even if their files differ, so a name must stand for one file.
    return FindOrCompile(
        EffectHashKey(name, technique, macros, macroCount), device,
        [&](AVirtualDevice& compiler) { return CompileFile(compiler, file, technique, macros, macroCount); });
}

IRenderEffect* EffectCache::Acquire(const void* source, int size, UString* technique,
                                    const ShaderMacro* macros, int macroCount, AVirtualDevice* device) {
    const EffectBufferHashKey key(source, size, technique, macros, macroCount);
    return FindOrCompile(key, device, [&](AVirtualDevice& compiler) {
        return CompileBuffer(compiler, source, size, technique, macros, macroCount);
    });
}

IRenderEffect* EffectCache::Acquire(const ShaderSource* sources, int count, const ShaderMacro* macros,
                                    int macroCount, std::int64_t timeStamp, AVirtualDevice* device) {
    AVirtualDevice& target = DeviceOrOwn(device);
    // With precompiling off, a source that is a whole effect is handled as a plain buffer in the
    // target device's own cache. Only the first source is used then, and the time stamp does not
    // enter the key.
    if (count > 0 && sources[0].Kind == EShaderSourceKind::Effect && !target.EnablePrecompiling()) {
        return target.Caches().Effects().Acquire(sources[0].Text, sources[0].Length, nullptr, macros,
                                                 macroCount, &target);
    }
    const EffectSourceHashKey key(sources, count, macros, macroCount, timeStamp);
    return FindOrCompile(key, device, [&](AVirtualDevice& compiler) {
        return compiler.NewFXEffect(sources, count, macros, macroCount, timeStamp);
    });
}

IRenderEffect* EffectCache::Acquire(const ShaderSourceFile* files, int count, const ShaderMacro* macros,
                                    int macroCount, std::int64_t timeStamp, AVirtualDevice* device) {
    const EffectSourceHashKey key(files, count, macros, macroCount, timeStamp);
    return FindOrCompile(key, device, [&](AVirtualDevice& compiler) {
        return compiler.NewFXEffect(files, count, macros, macroCount, timeStamp);
    });
}

IRenderEffect* EffectCache::Acquire(IRenderEffect* effect, AVirtualDevice* device) {
    // Here a null device is refused, while the other overloads take the cache's own device for it.
    if (!effect || !device) {
        return nullptr;
    }
    // An effect that already belongs to the device is returned as it is, without touching the
    // maps.
    if (effect->VirtualDevice() == device) {
        return effect;
    }
    // Compiled effects need a clone or a new compilation for the other device. Effects of other
    // kinds are added under their equivalent key without asking for a clone.
    if (InterfaceCast<AFXEffect>(effect)) {
        return AcquireCompiledEquivalent(*effect, *device);
    }
    const EffectHashKey key = KeyOfEquivalent(*effect);
    IRenderEffect* present = FindInDeviceCache(key, device);
    return present ? present : ThreadSafeAddEffect(effect, false, key, device);
}

// Tries the cheapest way first: an equivalent the device already has, then a clone, and last a new
// compilation from the source kept in the buffer key.
IRenderEffect* EffectCache::AcquireCompiledEquivalent(IRenderEffect& effect, AVirtualDevice& device) {
    const auto findOrClone = [&](const auto& key) {
        IRenderEffect* present = FindInDeviceCache(key, &device);
        return present ? present : ThreadSafeAddEffect(&effect, true, key, &device);
    };
    const EffectBufferHashKey& source = effect.GetBufferHashKey();
    // Without a source nothing can be compiled again, so a clone under the effect's name is the
    // only way left; an effect with neither source nor name gives null.
    if (!source.Buffer()) {
        return effect.GetHashKey().Name() ? findOrClone(effect.GetHashKey()) : nullptr;
    }
    if (IRenderEffect* clone = findOrClone(source)) {
        return clone;
    }
    const std::vector<ShaderMacro> macros = ArrayOf(source.Macros());
    // The name in a buffer key is the technique it was built with, so it goes where CompileBuffer
    // takes the technique.
    const AutoPtr<AFXEffect> compiled = CompileBuffer(device, source.Buffer(), source.Size(), source.Name(),
                                                      macros.data(), static_cast<int>(macros.size()));
    return compiled ? ThreadSafeAddEffect(compiled, true, source, &device) : nullptr;
}

// The three Find methods search the factory maps only, so an effect that is merely in a device's
// map is not found.
IRenderEffect* EffectCache::Find(const EffectHashKey& key) const {
    return Factory<EffectHashKey>().Find(key);
}

IRenderEffect* EffectCache::Find(const EffectBufferHashKey& key) const {
    return Factory<EffectBufferHashKey>().Find(key);
}

IRenderEffect* EffectCache::Find(const EffectSourceHashKey& key) const {
    return Factory<EffectSourceHashKey>().Find(key);
}

// The effect must not be null. On return it points to the one the cache kept, which may differ
// from the one offered; the result is true in both cases, so a caller has to compare the pointers
// to tell.
bool EffectCache::Add(IRenderEffect*& effect, const EffectHashKey& key) {
    // Holds the offered effect until the method ends, even if the cache keeps another in its
    // place.
    const AutoPtr<IRenderEffect> offered = effect;
    effect = ThreadSafeAddEffect(offered, false, key, offered->VirtualDevice());
    return true;
}

bool EffectCache::Add(IRenderEffect*& effect, const EffectBufferHashKey& key) {
    const AutoPtr<IRenderEffect> offered = effect;
    effect = ThreadSafeAddEffect(offered, false, key, offered->VirtualDevice());
    return true;
}

template <class Key>
bool EffectCache::RemoveEverywhere(const Key& key, AVirtualDevice* device) {
    const Threads::Lock lock(SyncRoot());
    // Kept in a variable so that both removals run. Written as one expression with the device
    // first, a hit there would skip the factory and leave the effect to be found again.
    const bool wasOnDevice = RemoveFXFromDeviceCache(key, device);
    return RemoveFromFactory(key) || wasOnDevice;
}

bool EffectCache::RemoveEffect(UString* name, UString* technique, const ShaderMacro* macros, int macroCount,
                               AVirtualDevice* device) {
    // Technique and macros must be those of the request that made the effect, as they are part of
    // its key.
    return IsName(name) && RemoveEverywhere(EffectHashKey(name, technique, macros, macroCount), device);
}

bool EffectCache::RemoveEffect(const void* source, int size, UString* technique, const ShaderMacro* macros,
                               int macroCount, AVirtualDevice* device) {
    return source && size > 0 &&
           RemoveEverywhere(EffectBufferHashKey(source, size, technique, macros, macroCount), device);
}

void EffectCache::ErrorEffect(IRenderEffect* effect) {
    // An effect of another device is ignored and the present error effect stays; null clears it.
    if (!effect || effect->VirtualDevice() == VirtualDevice()) {
        mErrorEffect = effect;
    }
}

template <class Map>
Map* EffectCache::CreateDeviceMap() {
    auto& maps = std::get<Maps<Map>>(*mMaps);
    auto* map = new (std::nothrow) Map;
    // The list is changed under the same lock under which the eviction code walks it, so a map
    // cannot come or go during a walk.
    const Threads::Lock lock(maps.ofDevicesLock);
    maps.ofDevices.Add(map);
    return map;
}

template <class Map>
void EffectCache::RemoveDeviceMap(Map* map) {
    // Null is allowed, so RemoveHashMapFromCache also works for a device that has only some of the
    // three maps.
    if (map) {
        map->ClearAll();
        auto& maps = std::get<Maps<Map>>(*mMaps);
        const Threads::Lock lock(maps.ofDevicesLock);
        maps.ofDevices.Remove(map);
    }
}

EffectHashMap* EffectCache::CreateDeviceEffectHashMap() {
    return CreateDeviceMap<EffectHashMap>();
}

EffectBufferHashMap* EffectCache::CreateDeviceEffectBufferHashMap() {
    return CreateDeviceMap<EffectBufferHashMap>();
}

EffectSourceHashMap* EffectCache::CreateDeviceEffectSourceHashMap() {
    return CreateDeviceMap<EffectSourceHashMap>();
}

void EffectCache::RemoveHashMapFromCache(EffectHashMap* byName, EffectBufferHashMap* byBuffer,
                                         EffectSourceHashMap* bySource) {
    RemoveDeviceMap(byName);
    RemoveDeviceMap(byBuffer);
    RemoveDeviceMap(bySource);
}

} // namespace Vyr::Devices
