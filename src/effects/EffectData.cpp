#include "vyr/effects/EffectData.h"

#include "foundation/NewOrNull.h"
#include "vyr/effects/EffectInstance.h"

#include <oneapi/tbb/enumerable_thread_specific.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace Vyr::Devices {

/// One effect instance for each thread. A thread reads its own without a lock.
class ThreadSpecificEffectInstances {
public:
    EffectInstance* Local() { return mSlots.local(); }

    void Local(EffectInstance* instance) {
        AutoPtr<EffectInstance>& slot = mSlots.local();
        const AutoPtr<EffectInstance> old = slot; // Released outside the lock.
        const Threads::Lock lock(mLock);
        std::erase(mInstances, old.Get());
        if (instance) {
            mInstances.push_back(instance);
        }
        slot = instance;
    }

    void SetDirty() {
        const Threads::Lock lock(mLock);
        for (const EffectInstance* instance : mInstances) {
            instance->Values().SetIsDirty(true);
        }
    }

    void Clear() {
        mInstances.clear();
        mSlots.clear();
    }

private:
    /// From the standard allocator, as every table shared between threads here (see
    /// ThreadSpecificContextPool).
    tbb::enumerable_thread_specific<AutoPtr<EffectInstance>, std::allocator<AutoPtr<EffectInstance>>> mSlots;
    /// What the slots hold. They cannot be walked themselves while a thread may be making its own.
    std::vector<const EffectInstance*> mInstances;
    Threads::SpinMutex mLock;
};

NestedEffectData::NestedEffectData() : mInstances(MakeUnique<ThreadSpecificEffectInstances>()) {}

NestedEffectData::~NestedEffectData() {
    ConstantsCache(nullptr);
}

IClone* NestedEffectData::Clone() const {
    return new (std::nothrow) NestedEffectData;
}

EffectInstance* NestedEffectData::LocalInstance() const {
    return mInstances->Local();
}

void NestedEffectData::LocalInstance(EffectInstance* instance) {
    mInstances->Local(instance);
}

void NestedEffectData::SetDirty() {
    mInstances->SetDirty();
}

void NestedEffectData::TakeDirtyMarks(const EffectInstance& owner) {
    ParameterValues& values = owner.Values();
    if (values.IsDirty()) {
        const Threads::Lock lock(owner.SyncRoot());
        if (values.IsDirty()) {
            SetDirty();
            values.ClearDirty();
        }
    }
}

void NestedEffectData::Clear() {
    mInstances->Clear();
}

void NestedEffectData::ConstantsCache(IInstanceConstantsCache* cache) {
    if (IInstanceConstantsCache* old = mConstantsCache.exchange(cache); old != cache) {
        delete old;
    }
}

} // namespace Vyr::Devices
