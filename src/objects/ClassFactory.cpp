/*
 * Holds prototypes by name, from which objects are created. The map serves the lookup, while the
 * list of names serves enumeration and clearing, so both must change together under the mutex.
 * Methods call one another while they hold it, as Clear does with RemoveObject, so it has to be a
 * mutex that one thread can lock repeatedly.
 */
#include "vyr/objects/ClassFactory.h"

#include "vyr/objects/RefCounted.h"

namespace Vyr::Objects {
namespace {

void Acquire(IClone* prototype) {
    if (auto* counted = dynamic_cast<ARefCounted*>(prototype)) {
        counted->AddRef();
    }
}

// The reference count is asked first, because a counted prototype may have other holders and must
// not be deleted outright.
void Release(IClone* prototype) {
    if (auto* counted = dynamic_cast<ARefCounted*>(prototype)) {
        counted->ReleaseRef();
    } else if (auto* deletable = dynamic_cast<IDelete*>(prototype)) {
        deletable->Delete();
    } else {
        delete prototype;
    }
}

} // namespace

ClassFactory::~ClassFactory() {
    Clear();
}

bool ClassFactory::AddObject(IClone* prototype) {
    const auto* named = dynamic_cast<const AUniqueName*>(prototype);
    return AddObject(named ? named->Name() : nullptr, prototype);
}

bool ClassFactory::AddObject(UString* name, IClone* prototype) {
    const Threads::Lock lock(mMutex);
    // A prototype already registered under this name is refused without a release, which could
    // destroy the registered object.
    if (!prototype || Find(name) == prototype) {
        return false;
    }
    // From here on the factory has taken the prototype over, even if it refuses it. Without a
    // name, or with one in use, an uncounted prototype is destroyed and a counted one loses the
    // reference just added.
    Acquire(prototype);
    if (!name || Find(name) || !mNames.Add(name)) {
        Release(prototype);
        return false;
    }
    mPrototypes.emplace(name, prototype);
    return true;
}

bool ClassFactory::RemoveObject(UString* name) {
    const Threads::Lock lock(mMutex);
    // The extracted node keeps the pointer, so both containers are up to date before the release
    // runs foreign code.
    const auto removed = mPrototypes.extract(name);
    if (!removed) {
        return false;
    }
    mNames.Remove(name);
    Release(removed.mapped());
    return true;
}

void ClassFactory::Clear() {
    const Threads::Lock lock(mMutex);
    while (!mNames.IsEmpty()) {
        RemoveObject(mNames[mNames.Count() - 1]);
    }
}

bool ClassFactory::Contains(UString* name) const {
    const Threads::Lock lock(mMutex);
    return Find(name) != nullptr;
}

IClone* ClassFactory::Create(UString* name) const {
    return CreateAs<IClone>(name);
}

// Appends to names without clearing it. Prototypes that are no plug-ins are passed over, and the
// superclass is compared by pointer.
void ClassFactory::ClassList(UString* superClass, ListOfPUStrings& names) const {
    const Threads::Lock lock(mMutex);
    for (UString* name : mNames) {
        const auto* plugIn = dynamic_cast<const IPlugInObject*>(Find(name));
        if (plugIn && plugIn->SuperClass() == superClass) {
            names.Add(name);
        }
    }
}

IClone* ClassFactory::Find(UString* name) const {
    const auto found = mPrototypes.find(name);
    return found != mPrototypes.end() ? found->second : nullptr;
}

} // namespace Vyr::Objects
