#pragma once

#include "vyr/foundation/Object.h"

#include <algorithm>

namespace Vyr::Devices {

/// The value of a structure parameter: a view of one structure or an array of them. It never frees the data.
class VYR_DEVICES_API AStructWrapper : public ARefCounted, public IValueEquals<AStructWrapper> {
public:
    AStructWrapper(void* data, bool owned, int count) : mData(data), mOwned(owned), mCount(count) {}

    int CurObjectCount() const override { return 0; }

    void* GetValue() const { return mData; }
    /// The size of all the data in bytes.
    virtual int GetSize() const = 0;
    /// The number of structures; 0 stands for a single one.
    virtual int GetCount() const { return mCount; }

    /// Setters skip an owned wrapper that equals the one they hold, so its data counts as unchanged.
    bool Owned() const { return mOwned; }
    void Owned(bool owned) { mOwned = owned; }

    /// Compares the address and the count, not the contents.
    bool ValueEquals(const AStructWrapper* other) const override {
        return other && other->mData == mData && other->mCount == mCount;
    }

private:
    void* mData;
    bool mOwned;
    int mCount;
};

template <class T>
class StructWrapper : public AStructWrapper {
public:
    explicit StructWrapper(T* data, bool owned = false, int count = 0) : AStructWrapper(data, owned, count) {}

    int GetSize() const override { return std::max(GetCount(), 1) * static_cast<int>(sizeof(T)); }
};

} // namespace Vyr::Devices
