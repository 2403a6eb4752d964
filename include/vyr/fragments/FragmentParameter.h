#pragma once

#include "vyr/effects/parameters/Parameter.h"

#include <memory>

namespace Vyr::Devices {

class AFragment;
class InParameter;
class OutParameter;

enum class EParamPrecision { Default = 0, Low = 1, Medium = 2, High = 3 };

/// The shader stage in which a parameter is declared.
enum class EParamScope {
    None = 0,
    Vertex = 1,
    Geometry = 2,
    TessellationEvaluation = 3,
    TessellationControl = 4,
    Pixel = 5,
};

class VYR_DEVICES_API InParameterList : public _ArrayList<InParameter*, RefCountedLifetime> {};

/// An input or an output of a fragment.
class VYR_DEVICES_API AFragmentParameter : public AParameter {
public:
    VYR_INTERFACE(AFragmentParameter, AParameter, L"AFragmentParameter")

    /// Marks an input that was not sharable, and that a graph has therefore named after its fragment.
    static constexpr std::uint32_t FlagRenamedByGraph = 1u << 27;

    AFragmentParameter() = default;
    AFragmentParameter(AFragment* owner, UString* name, EType type, int arraySize = 0,
                       ESubType subType = ESubType::None);
    IClone* Clone() const override;

    using AParameter::Name;
    /// The first name also becomes the internal name and the sub-name.
    void Name(UString* name) override;
    /// The name that the parameter was given first, whatever a graph calls it now.
    UString* InternalName() const { return mInternalName; }
    /// The name within its own fragment: the one it had before a graph last collected it.
    UString* SubName() const { return mSubName; }
    void SubName(UString* name) { mSubName = name; }

    /// The owning fragment, which is not held; null once that is gone.
    AFragment* Parent() const { return mParent; }
    virtual void Parent(AFragment* owner) { mParent = owner; }

    /// The name of the structure type, for a parameter that has one.
    UStringA* StructName() const { return mStructName; }
    virtual void StructName(const char* name) { mStructName = InternA(name); }
    virtual void StructName(UStringA* name) { mStructName = name; }

    UString* Description() const { return mDescription; }
    virtual void Description(const wchar_t* text) { mDescription = Intern(text); }
    virtual void Description(UString* text) { mDescription = text; }

    /// The stamp of the last traversal that came by (see `FragmentGraph::NextTraversalID`); -1 at first.
    int TraversalTag() const { return mTraversalTag; }
    void TraversalTag(int stamp) { mTraversalTag = stamp; }

    EParamPrecision Precision() const { return mPrecision; }
    void Precision(EParamPrecision precision) { mPrecision = precision; }
    EParamScope Scope() const { return mScope; }
    void Scope(EParamScope scope) { mScope = scope; }

private:
    int mTraversalTag = -1;
    AFragment* mParent = nullptr;
    UString* mDescription = nullptr;
    UString* mInternalName = nullptr;
    UString* mSubName = nullptr;
    UStringA* mStructName = nullptr;
    EParamPrecision mPrecision = EParamPrecision::Default;
    EParamScope mScope = EParamScope::None;
};

/// An input, fed by at most one output.
///
/// A connection is a reference each way, so it keeps both ends alive until it is cut. Make and cut
/// connections with `FragmentGraph::Connect` and `Disconnect`, which keep the two ends in step.
class VYR_DEVICES_API InParameter : public AFragmentParameter {
public:
    VYR_INTERFACE(InParameter, AFragmentParameter, L"InParameter")

    InParameter(AFragment* owner, UString* name, EType type, int arraySize = 0,
                ESubType subType = ESubType::None);
    /// An input that belongs to no fragment.
    InParameter(UString* name, EType type, ESubType subType = ESubType::None);
    /// The copy has neither source nor duplicates.
    InParameter(const InParameter& other);
    /// Takes the other's source, without entering that output's list, and keeps its own duplicates.
    InParameter& operator=(const InParameter& other);
    ~InParameter() override;
    IClone* Clone() const override;

    using AFragmentParameter::Name;
    /// Renames the duplicates too.
    void Name(UString* name) override;

    /// The output that feeds this input, or null. The setter changes this end only.
    OutParameter* Connection() const { return mConnection; }
    virtual void Connection(OutParameter* source);

    /// The other inputs of a graph for which this one stands because they have its name; null for none.
    virtual InParameterList* DuplicateList() const { return mDuplicates.get(); }
    /// Takes over `other` and its duplicates, so that the list stays flat. Null drops the list.
    virtual void DuplicateList(InParameter* other);

    virtual bool IsDistributor() const { return false; }

    /// Whether the owning procedure evaluates this input itself, so that interpretation does not follow it.
    virtual bool EvaluatedByOwner() const { return mEvaluatedByOwner; }
    virtual void EvaluatedByOwner(bool on) { mEvaluatedByOwner = on; }

    bool IsModelSpace() const { return mIsModelSpace; }
    void IsModelSpace(bool on) { mIsModelSpace = on; }

private:
    std::unique_ptr<InParameterList> mDuplicates;
    AutoPtr<OutParameter> mConnection;
    bool mEvaluatedByOwner = false;
    bool mIsModelSpace = false;
};

/// An output, with the inputs that it feeds in the order in which they were connected. The operations on that
/// list change this end only.
class VYR_DEVICES_API OutParameter : public AFragmentParameter {
public:
    VYR_INTERFACE(OutParameter, AFragmentParameter, L"OutParameter")

    OutParameter(AFragment* owner, UString* name, EType type, int arraySize = 0);
    /// The copy feeds nothing.
    OutParameter(const OutParameter& other);
    OutParameter& operator=(const OutParameter& other) = default;
    IClone* Clone() const override;

    const InParameterList& Connections() const { return mConnections; }
    int ConnectionCount() const { return mConnections.Count(); }
    /// Null outside the list.
    virtual InParameter* Connection(int index) const;
    virtual void SetConnectionAt(int index, InParameter* input);
    /// Appends, even an input that is listed already.
    virtual void AddConnection(InParameter* input);
    virtual void RemoveConnection(InParameter* input);
    virtual void RemoveConnectionAt(int index);
    virtual void ClearConnections();
    /// Removes the inputs whose fragment has this name.
    virtual void ClearConnectionsTo(UString* fragmentName);

    virtual bool IsAliasParameter() const { return false; }

    /// How many inputs consume this target, as interpretation counted them. Not the object's reference count.
    int GetRefCount() const { return mTraits.consumerCount; }
    void SetRefCount(int count) { mTraits.consumerCount = count; }
    void IncrementRefCount() { ++mTraits.consumerCount; }

    bool IsAccumulator() const { return mTraits.isAccumulator; }
    void IsAccumulator(bool on) { mTraits.isAccumulator = on; }
    bool IsCacheable() const { return mTraits.isCacheable; }
    void IsCacheable(bool on) { mTraits.isCacheable = on; }
    /// Whether the output is an input of its fragment as well.
    bool IsInOutParam() const { return mTraits.isInOutParam; }
    void IsInOutParam(bool on) { mTraits.isInOutParam = on; }
    int FirstConnectionIndex() const { return mTraits.firstConnectionIndex; }
    void FirstConnectionIndex(int index) { mTraits.firstConnectionIndex = index; }

private:
    struct Traits {
        bool isAccumulator = false;
        bool isCacheable = false;
        bool isInOutParam = false;
        int consumerCount = 0;
        int firstConnectionIndex = -1;
    };

    InParameterList mConnections;
    Traits mTraits;
};

/// An output that passes on the value of an input of the same fragment.
class VYR_DEVICES_API AliasParameter : public OutParameter {
public:
    VYR_INTERFACE(AliasParameter, OutParameter, L"AliasParameter")

    /// `aliased` must not be null.
    explicit AliasParameter(InParameter* aliased);
    /// The copy stands for nothing until the copy of its fragment links it again.
    AliasParameter(const AliasParameter& other) : OutParameter(other) {}
    AliasParameter& operator=(const AliasParameter& other) = default;
    IClone* Clone() const override;

    bool IsAliasParameter() const override { return true; }

    InParameter* TheAliasedParameter() const { return mAliased; }
    /// The alias also takes the input's owner, name and type.
    void TheAliasedParameter(InParameter* input);

private:
    AutoPtr<InParameter> mAliased;
};

/// An input that offers itself as an output too, through an alias of its own.
class VYR_DEVICES_API DistributionParameter : public InParameter {
public:
    VYR_INTERFACE(DistributionParameter, InParameter, L"DistributionParameter")

    DistributionParameter(AFragment* owner, UString* name, EType type);
    DistributionParameter(const DistributionParameter& other);
    /// The target keeps its own alias.
    DistributionParameter& operator=(const DistributionParameter& other);
    ~DistributionParameter() override;
    IClone* Clone() const override;

    /// The input and its alias hold each other; when only the alias is left, the input lets go of it.
    int ReleaseRef() override;

    using InParameter::Parent;
    void Parent(AFragment* owner) override;

    bool IsDistributor() const override { return true; }
    OutParameter* AsOutput() const { return mAsOutput; }

private:
    AutoPtr<AliasParameter> mAsOutput;
};

} // namespace Vyr::Devices
