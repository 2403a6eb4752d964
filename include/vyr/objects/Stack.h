#pragma once

#include "vyr/objects/AutoPtr.h"
#include "vyr/objects/Interfaces.h"
#include "vyr/objects/ListStorage.h"

namespace Vyr::Objects {

/// A stack of pointers to counted objects; null may be pushed. It grows like a list.
template <class T, class Lifetime>
class _Stack : public IClone, public HeapOperators, public ListStorage<T, Lifetime> {
public:
    IClone* Clone() const override { return new _Stack(*this); }

    /// False, with nothing stored, when the stack cannot grow.
    bool Push(T item) {
        if (this->IsFull() && !(this->CanGrow() && this->Reallocate(this->GrownCapacity()))) {
            return false;
        }
        this->Append(item);
        return true;
    }

    /// Null when the stack is empty.
    T Top() const { return this->IsEmpty() ? nullptr : this->mData[this->mCount - 1]; }

    /// Null when the stack is empty.
    ReturnPtr<std::remove_pointer_t<T>> Pop() {
        ReturnPtr<std::remove_pointer_t<T>> top = Top();
        if (!this->IsEmpty()) {
            this->Truncate(this->mCount - 1);
        }
        return top;
    }
};

} // namespace Vyr::Objects
