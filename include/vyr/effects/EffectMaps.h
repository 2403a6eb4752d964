#pragma once

#include "vyr/effects/EffectKeys.h"

#include <memory>

namespace Vyr::Devices {

class IRenderEffect;

/// Effects under their keys, each held by one reference. `Add`, `Find` and `Remove` may run on any threads
/// at once; the operations that visit every entry need the map to themselves.
template <class Key>
class VYR_DEVICES_API EffectMap {
public:
    EffectMap();
    ~EffectMap();

    /// Answers the effect that the map keeps: `effect`, or the one that was there first. In that case
    /// `effect` is destroyed unless someone holds it.
    IRenderEffect* Add(const Key& key, IRenderEffect* effect);
    /// No reference is taken; null when absent.
    IRenderEffect* Find(const Key& key) const;
    bool Remove(const Key& key);
    int Size() const;
    /// The number of entries for which room is made at first.
    int Capacity() const { return 41; }

    void ClearAll();
    void OnDeviceLost();
    void OnDeviceRestored();

private:
    struct Table;
    std::unique_ptr<Table> mTable;
};

extern template class EffectMap<EffectHashKey>;
extern template class EffectMap<EffectBufferHashKey>;
extern template class EffectMap<EffectSourceHashKey>;

class VYR_DEVICES_API EffectHashMap : public EffectMap<EffectHashKey> {};
class VYR_DEVICES_API EffectBufferHashMap : public EffectMap<EffectBufferHashKey> {};
class VYR_DEVICES_API EffectSourceHashMap : public EffectMap<EffectSourceHashKey> {};

} // namespace Vyr::Devices
