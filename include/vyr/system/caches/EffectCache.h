#pragma once

#include "vyr/system/caches/ResourceCache.h"

#include <memory>
#include <mutex>
#include <tuple>

namespace Vyr::Devices {

class AFragment;
class AFragmentEffectInstance;
class EffectBufferHashKey;
class EffectBufferHashMap;
class EffectHashKey;
class EffectHashMap;
class EffectSourceHashKey;
class EffectSourceHashMap;
class GraphicScheme;
class IRenderEffect;
class MaterialInstance;
class ShaderStageSet;
struct GeneratedEffectSource;
struct ShaderMacro;
struct ShaderSource;
struct ShaderSourceFile;
template <class Key>
class EffectMap;

/// Turns a request into an effect and keeps it, so that the same request gives the same object.
///
/// The *factory* maps hold one prototype per key. Each device that shares the cache (the root and its
/// per-thread devices) has maps of its own, which hold the prototypes' clones for that device. Any thread may
/// acquire; a hit takes no lock, and racing requests for one source compile it once.
///
/// Effects generated from fragments age: while memory is short the free crawl lets go of those that nothing
/// outside the cache holds and that were not drawn within the age limit. A later request compiles them again.
/// The other kinds stay until they are removed.
///
/// An effect that comes back belongs to the cache: take a reference to keep it. A null device is the cache's
/// own. When the device cannot compile a source the answer is the `ErrorEffect`, and nothing is cached.
class VYR_DEVICES_API EffectCache : public ResourceCache<ResourceListWithOwning>,
                                    public NetObjectCountImpl<EffectCache> {
public:
    VYR_COUNTED(EffectCache)

    explicit EffectCache(AVirtualDevice* device);
    ~EffectCache() override;

    /// The number of prototypes.
    int Count() const override;

    using ResourceCache::FreeCrawl;
    /// Examines `count` of the effects generated from fragments, after the entries of the resource list.
    void FreeCrawl(int count, int ageLimit) override;
    /// The effects generated from fragments that the cache keeps, and may let go of.
    int GeneratedCount() const;

    /// A built-in effect ("Stock_Solid", ...); null for an unknown name.
    IRenderEffect* Acquire(UString* stockName, AVirtualDevice* device = nullptr);
    /// An effect file, kept under `name`. A `technique` that the file lacks counts as a failure to compile.
    IRenderEffect* Acquire(UString* name, const KString& file, UString* technique, const ShaderMacro* macros,
                           int macroCount, AVirtualDevice* device = nullptr);
    /// Effect source in memory. A `technique` that it lacks gives only a warning.
    IRenderEffect* Acquire(const void* source, int size, UString* technique, const ShaderMacro* macros,
                           int macroCount, AVirtualDevice* device = nullptr);
    /// Source records. A whole effect is treated as source in memory unless the device precompiles.
    IRenderEffect* Acquire(const ShaderSource* sources, int count, const ShaderMacro* macros, int macroCount,
                           std::int64_t timeStamp, AVirtualDevice* device = nullptr);
    IRenderEffect* Acquire(const ShaderSourceFile* files, int count, const ShaderMacro* macros,
                           int macroCount, std::int64_t timeStamp, AVirtualDevice* device = nullptr);
    /// The equivalent of `effect` on `device`. Null for a null argument, and for a compiled effect that can
    /// neither be cloned nor, lacking its source, be compiled anew.
    IRenderEffect* Acquire(IRenderEffect* effect, AVirtualDevice* device);
    /// A fragment effect on `fragment` as its pixel fragment, kept under `name` or else the fragment's name.
    /// Null for a null fragment or an empty name.
    IRenderEffect* Acquire(AFragment* fragment, UString* name, AVirtualDevice* device = nullptr);
    /// The effect generated from the material's fragments for the scheme's active instances, the stage set
    /// (which may be null) and the instance's key. It is compiled once for them, under the cache's lock;
    /// while its text fails to compile the answer is the `ErrorEffect`, after the text was written into the
    /// compiler's error folder. Null for a material without a pixel fragment.
    IRenderEffect* Acquire(MaterialInstance* material, const AFragmentEffectInstance& instance,
                           GraphicScheme* scheme, ShaderStageSet* stageSet, AVirtualDevice* device = nullptr);

    /// The prototype, or null.
    IRenderEffect* Find(const EffectHashKey& key) const;
    IRenderEffect* Find(const EffectBufferHashKey& key) const;
    IRenderEffect* Find(const EffectSourceHashKey& key) const;

    /// Registers an effect that was made elsewhere, and replaces the pointer by what its device now has under
    /// the key. An effect that is not kept is destroyed unless someone holds it. Always true.
    bool Add(IRenderEffect*& effect, const EffectHashKey& key);
    bool Add(IRenderEffect*& effect, const EffectBufferHashKey& key);

    /// Drops the prototype and the device's effect; false when there was neither.
    bool RemoveEffect(UString* name, UString* technique, const ShaderMacro* macros, int macroCount,
                      AVirtualDevice* device = nullptr);
    bool RemoveEffect(const void* source, int size, UString* technique, const ShaderMacro* macros,
                      int macroCount, AVirtualDevice* device = nullptr);
    /// Drops every prototype and every device's effects. No thread may be using the cache.
    void ClearCacheAndFactory();

    /// Stands in for effects that fail to compile; none at first. An effect of another device is ignored.
    IRenderEffect* ErrorEffect() const { return mErrorEffect; }
    void ErrorEffect(IRenderEffect* effect);

    /// @name The maps of a device
    /// The cache owns a map from its making until `RemoveHashMapFromCache` empties it and hands it over.
    /// @{
    EffectHashMap* CreateDeviceEffectHashMap();
    EffectBufferHashMap* CreateDeviceEffectBufferHashMap();
    EffectSourceHashMap* CreateDeviceEffectSourceHashMap();
    void RemoveHashMapFromCache(EffectHashMap* byName, EffectBufferHashMap* byBuffer,
                                EffectSourceHashMap* bySource);
    /// @}

protected:
    /// @name The steps of a request, for each of the three kinds of key
    /// @{
    template <class Key>
    IRenderEffect* FindInDeviceCache(const Key& key, AVirtualDevice* device) const;
    /// The device's effect, cloned from the prototype if need be; null when that gives none.
    template <class Key>
    IRenderEffect* FindWithAdd(const Key& key, AVirtualDevice* device);
    /// The device's effect, cloned if need be from `effect` when that `isPrototype`, and else from the
    /// factory's prototype, which `effect` becomes when there is none.
    template <class Key>
    IRenderEffect* ThreadSafeAddEffect(IRenderEffect* effect, bool isPrototype, const Key& key,
                                       AVirtualDevice* device);
    /// Null, with nothing cached, when the prototype has no clone for the device.
    template <class Key>
    IRenderEffect* AddFXToDeviceCache(IRenderEffect* prototype, const Key& key, AVirtualDevice* device);
    /// Replaces the pointer by the prototype that the factory keeps.
    template <class Key>
    bool AddToFactory(IRenderEffect*& effect, const Key& key);
    template <class Key>
    bool RemoveFromFactory(const Key& key);
    template <class Key>
    bool RemoveFXFromDeviceCache(const Key& key, AVirtualDevice* device);
    /// @}

    /// @name The compile paths of effects generated from fragments
    /// Each wires the material into the scheme, compiles a copy of the wired graph and gives the shared
    /// fragments back as they were, whatever the outcome. The caller has applied the instance's selectors to
    /// the material, which has a pixel fragment. Compiles of all devices take turns.
    /// @{
    /// The stage compiler; `stageSet` may be null.
    static void GenerateStageCompilerSource(MaterialInstance* material,
                                            const AFragmentEffectInstance* instance, AVirtualDevice* device,
                                            UStringA* name, GraphicScheme* scheme, ShaderStageSet* stageSet,
                                            GeneratedEffectSource* out);
    /// The single-pass fragment compiler, which takes the stages that the material's graph itself names.
    static void GenerateFragmentCompilerSource(MaterialInstance* material,
                                               const AFragmentEffectInstance* instance,
                                               AVirtualDevice* device, UStringA* name, GraphicScheme* scheme,
                                               GeneratedEffectSource* out);
    /// Held around every compile path: the shared fragments, the traversal counter and the compilers'
    /// process-wide settings serve one compile at a time, whatever device it is for.
    static std::mutex& FragmentCompileMutex();
    /// @}

private:
    /// The maps for one kind of key.
    template <class Map>
    struct Maps {
        Map factory;
        _ArrayList<Map*> ofDevices;
        Threads::SpinMutex ofDevicesLock;
    };
    using AllMaps = std::tuple<Maps<EffectHashMap>, Maps<EffectBufferHashMap>, Maps<EffectSourceHashMap>>;

    AVirtualDevice& DeviceOrOwn(AVirtualDevice* device) const { return device ? *device : *VirtualDevice(); }
    template <class Key>
    EffectMap<Key>& Factory() const;
    template <class Map>
    Map* CreateDeviceMap();
    template <class Map>
    void RemoveDeviceMap(Map* map);
    template <class Key, class Compiler>
    IRenderEffect* FindOrCompile(const Key& key, AVirtualDevice* device, Compiler compile);
    template <class Key>
    bool RemoveEverywhere(const Key& key, AVirtualDevice* device);
    IRenderEffect* AcquireCompiledEquivalent(IRenderEffect& effect, AVirtualDevice& device);
    /// Runs the compile path of `Sys::FragmentCompilerVersion` under the cache's lock; false, with nothing
    /// generated, for a material without a pixel fragment.
    bool GenerateSource(MaterialInstance* material, const AFragmentEffectInstance& instance,
                        AVirtualDevice& device, UStringA* name, GraphicScheme* scheme,
                        ShaderStageSet* stageSet, GeneratedEffectSource& generated);
    /// Warns of the compiler's errors and writes the generated text into the compiler's error folder.
    static void DumpGeneratedEffect(const GeneratedEffectSource& generated, const AVirtualDevice& device);

    /// @name Letting go of effects generated from fragments
    /// @{
    /// Lists the key of an effect generated from fragments, under the cache's lock.
    void NoteGenerated(const EffectHashKey& key);
    /// The references that the maps hold on the effect under the generated key and its source.
    int ReferencesInMaps(const EffectHashKey& key, IRenderEffect& effect) const;
    /// Drops what the maps hold under the generated key and the effect's source; false when something
    /// outside the cache holds the effect, or it was drawn within the age limit.
    bool LetGoIfIdle(const EffectHashKey& key, int now, int ageLimit);
    /// @}

    const std::unique_ptr<AllMaps> mMaps;
    AutoPtr<IRenderEffect> mErrorEffect;
    /// The keys of the effects generated from fragments and what their crawl needs, under the cache's lock.
    struct GeneratedEffects;
    const std::unique_ptr<GeneratedEffects> mGenerated;
};

} // namespace Vyr::Devices
