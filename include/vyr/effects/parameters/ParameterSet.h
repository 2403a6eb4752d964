#pragma once

#include "vyr/effects/parameters/Parameter.h"

namespace Vyr::Devices {

class VYR_DEVICES_API ParameterList : public _ArrayList<AParameter*, RefCountedLifetime> {
public:
    using _ArrayList::_ArrayList;
};

/// An ordered collection of parameters, each held by one reference. A parameter's position in its effect's
/// set is its index in every `ParameterValues`. Built on one thread, then only read.
class VYR_DEVICES_API AParameterSet : public ARefCounted,
                                      public IClone,
                                      public IEnumerable,
                                      public AAttachable,
                                      public NetObjectCountImpl<AParameterSet> {
public:
    VYR_OBJECT(AParameterSet, ARefCounted, L"AParameterSet")

    AParameterSet() = default;
    /// Holds a clone of every parameter, and no attachments.
    AParameterSet(const AParameterSet& other);
    /// Shares the other's parameters.
    AParameterSet& operator=(const AParameterSet& other);
    IClone* Clone() const override;

    virtual void DisposeResource() {}

    /// Appends without looking for duplicates.
    virtual void Add(AParameter* parameter);
    virtual void Add(const AParameterSet& other);
    /// Appends unless the set has a parameter of that name.
    virtual bool AddIfUnique(AParameter* parameter);
    virtual bool AddIfUnique(const AParameterSet& other);
    virtual void RemoveAt(int index);
    virtual void Remove(AParameter* parameter);
    virtual void Clear();

    int Count() const { return mParameters.Count(); }
    /// Null outside the set.
    AParameter* operator[](int index) const {
        return index >= 0 && index < Count() ? mParameters[index] : nullptr;
    }
    AParameter* operator[](const UString* name) const { return (*this)[IndexOfName(name)]; }
    AParameter* const* begin() const { return mParameters.begin(); }
    AParameter* const* end() const { return mParameters.end(); }
    /// Copies at most `capacity` pointers, without references, and answers how many.
    int ToArray(int capacity, AParameter** parameters) const;
    /// The caller owns the iterator.
    IIterator* GetIterator() override;

    /// @name Lookups
    /// The first match, or -1. Membership goes by name, `IndexOf` by identity; semantics ignore case.
    /// @{
    bool Contains(const UString* name) const { return IndexOfName(name) >= 0; }
    bool Contains(const AParameter* parameter) const { return IndexOfName(parameter) >= 0; }
    int IndexOf(const AParameter* parameter) const;
    int IndexOfName(const AParameter* parameter) const;
    int IndexOfName(const UString* name) const;
    int IndexOfSemantic(const UString* semantic) const;
    /// @}

private:
    ParameterList mParameters;
};

/// A set that remembers which of its parameters other sets hold too.
class VYR_DEVICES_API ASharedParameterSet : public AParameterSet,
                                            public NetObjectCountImpl<ASharedParameterSet> {
public:
    VYR_COUNTED_OBJECT(ASharedParameterSet)

    void RemoveAt(int index) override;
    void Remove(AParameter* parameter) override;
    /// Forgets what is shared; the parameters stay in the set.
    void Clear() override;

    virtual void AddShared(AParameter* parameter);
    virtual bool IsShared(const AParameter* parameter) const;

private:
    void Unshare(AParameter* parameter);

    ParameterList mShared;
};

/// Starts before the first parameter. It does not hold the set.
class VYR_DEVICES_API ParameterSetIterator : public IIterator {
public:
    explicit ParameterSetIterator(const AParameterSet& set) : mSet(set) {}

    void Reset() override { mPosition = -1; }
    bool MoveNext() override;
    void* Next() override { return MoveNext() ? Current() : nullptr; }
    void* Current() override { return mSet[mPosition]; }

private:
    const AParameterSet& mSet;
    int mPosition = -1;
};

} // namespace Vyr::Devices
