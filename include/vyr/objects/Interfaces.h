#pragma once

// The small interfaces and mix-in bases that the system's classes are composed of.

#include "vyr/objects/Memory.h"

#include <type_traits>

namespace Vyr::Objects {

/// An object that can be asked, by interned identifier, which classes it belongs to.
class VYR_OBJECTS_API IBaseInterface {
public:
    virtual ~IBaseInterface() = default;

    /// This object as the class with that identifier, or null. `InterfaceCast` does the conversion.
    virtual void* GetInterface(UString* /*id*/) { return nullptr; }
    virtual UString* ClassName() const = 0;
};

/// The object as a `T`; null if it is null or no `T`.
template <class T, class Object>
auto InterfaceCast(Object* object) -> std::conditional_t<std::is_const_v<Object>, const T, T>* {
    auto* queried = const_cast<std::remove_const_t<Object>*>(object);
    return queried ? static_cast<T*>(queried->GetInterface(T::InterfaceID())) : nullptr;
}

class VYR_OBJECTS_API IClone {
public:
    virtual ~IClone() = default;

    /// A new copy that the caller owns (a counted one has no reference yet), or null.
    virtual IClone* Clone() const = 0;
};

/// An object that is destroyed by the module that made it.
class VYR_OBJECTS_API IDelete {
public:
    virtual ~IDelete() = default;
    virtual void Delete() { delete this; }
};

/// Lets a `std::unique_ptr` own an object that ends with `Delete`.
struct CallDelete {
    template <class T>
    void operator()(T* object) const {
        object->Delete();
    }
};

class VYR_OBJECTS_API IDisposeResource {
public:
    virtual ~IDisposeResource() = default;

    /// Lets go of whatever the object holds on a device.
    virtual void DisposeResource() = 0;
};

/// A class whose objects the caches can find by value.
template <class T>
class IValueEquals {
public:
    virtual ~IValueEquals() = default;

    /// Compares exactly, field by field; false for null.
    virtual bool ValueEquals(const T* other) const = 0;
};

class VYR_OBJECTS_API AUniqueName {
public:
    AUniqueName() = default;
    explicit AUniqueName(UString* name) : mName(name) {}
    virtual ~AUniqueName() = default;

    virtual UString* Name() const { return mName; }
    virtual void Name(UString* name) { mName = name; }

private:
    UString* mName = nullptr;
};

class ACategory {
public:
    UString* Category() const { return mCategory; }
    void Category(UString* category) { mCategory = category; }

private:
    UString* mCategory = nullptr;
};

/// An object with a name that is meant for people.
class VYR_OBJECTS_API IUIName {
public:
    virtual ~IUIName() = default;

    /// Copies the text; null removes the name.
    virtual void UIName(const KString* name) = 0;
    virtual const KString* UIName() const = 0;
};

/// A prototype for the class factory, which files it under its `Name` and lists it under its `SuperClass`.
class VYR_OBJECTS_API IPlugInObject : public AUniqueName, public IClone {
public:
    using AUniqueName::AUniqueName;

    virtual UString* SuperClass() const = 0;
};

class VYR_OBJECTS_API IIterator {
public:
    virtual ~IIterator() = default;

    virtual void Reset() = 0;
    /// False at the end.
    virtual bool MoveNext() = 0;
    /// Steps like `MoveNext` and answers an element; null at the end.
    virtual void* Next() = 0;
    virtual void* Current() = 0;
};

class VYR_OBJECTS_API IEnumerable {
public:
    virtual ~IEnumerable() = default;

    /// A new iterator that the caller owns.
    virtual IIterator* GetIterator() = 0;
};

class VYR_OBJECTS_API IReadDataStream {
public:
    virtual ~IReadDataStream() = default;

    virtual bool Open() = 0;
    /// Moves to a byte offset from the start.
    virtual bool Seek(std::int64_t offset) = 0;
    /// The bytes read; 0 or less at the end or on failure.
    virtual int Read(void* buffer, int bytes) = 0;
    virtual void Close() = 0;
};

/// The owner of a block of memory; `Delete` frees both.
template <class T>
class IMemoryWrapper : public IDelete, public HeapOperators {
public:
    T* Data() const { return mData; }

protected:
    explicit IMemoryWrapper(T* data) : mData(data) {}

private:
    T* mData;
};

/// Owns an array of plain elements that came from `VyrAllocate`.
template <class T, class Element>
class MemoryArrayWrapper final : public IMemoryWrapper<T> {
    static_assert(std::is_trivially_destructible_v<Element>);

public:
    explicit MemoryArrayWrapper(Element* block) : IMemoryWrapper<T>(block) {}
    MemoryArrayWrapper(const MemoryArrayWrapper&) = delete;
    MemoryArrayWrapper& operator=(const MemoryArrayWrapper&) = delete;
    ~MemoryArrayWrapper() override { VyrDelete(this->Data()); }
};

} // namespace Vyr::Objects
