#pragma once

#include "vyr/foundation/Object.h"

#include <atomic>
#include <memory>

namespace Vyr::Devices {

class EffectInstance;
class ThreadSpecificEffectInstances;

/// What an effect keeps with one of its instances. The instance owns it.
class VYR_DEVICES_API IEffectData : public IClone {
public:
    /// Drops whatever can be made again.
    virtual void Clear() = 0;
    virtual void Delete() { delete this; }
};

/// Constant buffers that a back-end keeps for one instance; the library only stores and deletes it.
class VYR_DEVICES_API IInstanceConstantsCache {
public:
    virtual ~IInstanceConstantsCache() = default;
};

/// The data of a specialisation effect: for each drawing thread, the instance of the compiled variant into
/// which that thread translates the values.
class VYR_DEVICES_API NestedEffectData : public IEffectData, public NetObjectCountImpl<NestedEffectData> {
public:
    VYR_COUNTED(NestedEffectData)

    NestedEffectData();
    ~NestedEffectData() override;
    /// A new, empty one: copies of an instance never share variant instances.
    IClone* Clone() const override;

    /// The calling thread's variant instance, which is held; null until that thread sets one.
    EffectInstance* LocalInstance() const;
    void LocalInstance(EffectInstance* instance);
    /// Marks the values of every thread's instance dirty; safe while those threads draw.
    void SetDirty();
    /// The owner has one set of dirty marks for all threads. The first thread to see them clears them, and
    /// hands them on to every thread's instance.
    void TakeDirtyMarks(const EffectInstance& owner);
    /// Releases every thread's instance; no thread may be drawing with it.
    void Clear() override;

    IInstanceConstantsCache* ConstantsCache() const { return mConstantsCache.load(); }
    /// Takes `cache` over and deletes another that was there.
    void ConstantsCache(IInstanceConstantsCache* cache);

private:
    std::unique_ptr<ThreadSpecificEffectInstances> mInstances;
    std::atomic<IInstanceConstantsCache*> mConstantsCache = nullptr;
};

} // namespace Vyr::Devices
