#pragma once

#include "vyr/objects/Interfaces.h"
#include "vyr/objects/List.h"
#include "vyr/objects/Threads.h"

#include <unordered_map>

namespace Vyr::Objects {

/// Makes objects by name, as clones of registered prototypes. May be used from any thread.
class VYR_OBJECTS_API ClassFactory {
public:
    ClassFactory() = default;
    ClassFactory(const ClassFactory&) = delete;
    ClassFactory& operator=(const ClassFactory&) = delete;
    ~ClassFactory();

    /// Takes over a prototype (a counted one by a reference) and files it under its own `Name`. If the name
    /// is null or taken, the newcomer is released and the answer is false.
    bool AddObject(IClone* prototype);
    bool AddObject(UString* name, IClone* prototype);

    /// Releases a prototype, as a plug-in must before it goes. False for an unknown name.
    bool RemoveObject(UString* name);
    void Clear();

    bool Contains(UString* name) const;

    /// A new object that the caller owns; null for an unknown name.
    IClone* Create(UString* name) const;

    /// As `Create`, but also null when the prototype is no `T`.
    template <class T>
    T* CreateAs(UString* name) const {
        const Threads::Lock lock(mMutex);
        IClone* prototype = Find(name);
        return dynamic_cast<T*>(prototype) ? dynamic_cast<T*>(prototype->Clone()) : nullptr;
    }

    /// Appends the names of the prototypes with that `SuperClass`, in the order of their registration.
    void ClassList(UString* superClass, ListOfPUStrings& names) const;

private:
    IClone* Find(UString* name) const;

    mutable Threads::Mutex mMutex;
    std::unordered_map<UString*, IClone*> mPrototypes;
    ListOfPUStrings mNames;
};

} // namespace Vyr::Objects
