#pragma once

#include "vyr/objects/Interfaces.h"

#include <atomic>

namespace Vyr::Objects {

/// Base of shared objects. The count starts at 0, is never copied, and may be changed from any thread; the
/// release that brings it back to 0 destroys the object. Counted objects live on the heap, held by `AutoPtr`.
class VYR_OBJECTS_API ARefCounted : public IBaseInterface, public HeapOperators {
public:
    ARefCounted() = default;
    ARefCounted(const ARefCounted&) : IBaseInterface() {}
    ARefCounted& operator=(const ARefCounted&) { return *this; }

    static UString* InterfaceID();
    /// Null: every chain of identifiers ends here.
    void* GetInterface(UString* id) override;
    UString* ClassName() const override;

    /// Destroys the object whatever its count.
    virtual void Delete();

    /// Both answer the new count.
    virtual int AddRef();
    virtual int ReleaseRef();

    virtual int RefCount() const;
    virtual void RefCount(int count);

    /// How many objects of this object's class are alive.
    virtual int CurObjectCount() const = 0;

protected:
    std::atomic<int> mRefCount = 0;
};

} // namespace Vyr::Objects
