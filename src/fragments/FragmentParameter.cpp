/*
 * Models the two ends of a connection between fragments: an input knows its one source, an output
 * lists the inputs it feeds. The ends are set by separate calls, so whoever joins or parts them
 * must update both. Inputs may also carry duplicates that follow their name. A distribution input
 * additionally owns an alias that offers it as an output; the two hold references to each other,
 * and ReleaseRef breaks that cycle.
 */
#include "vyr/fragments/FragmentParameter.h"

#include "foundation/NewOrNull.h"
#include "fragments/ListAccess.h"
#include "vyr/fragments/Fragment.h"

namespace Vyr::Devices {

AFragmentParameter::AFragmentParameter(AFragment* owner, UString* name, EType type, int arraySize,
                                       ESubType subType)
    : AParameter(name, type, arraySize, subType), mParent(owner), mInternalName(name), mSubName(name) {}

IClone* AFragmentParameter::Clone() const {
    return new AFragmentParameter(*this);
}

void AFragmentParameter::Name(UString* name) {
    AParameter::Name(name);
    // A later rename leaves the internal name as first given; only a parameter made without a name
    // takes it from here.
    if (!mInternalName) {
        mInternalName = name;
        mSubName = name;
    }
}

InParameter::InParameter(AFragment* owner, UString* name, EType type, int arraySize, ESubType subType)
    : AFragmentParameter(owner, name, type, arraySize, subType) {}

InParameter::InParameter(UString* name, EType type, ESubType subType)
    : InParameter(nullptr, name, type, 0, subType) {}

// A copy takes over neither the connection nor the duplicates. Assignment does take the
// connection, but adds nothing to the source's own list.
InParameter::InParameter(const InParameter& other)
    : AFragmentParameter(other),
      mEvaluatedByOwner(other.mEvaluatedByOwner),
      mIsModelSpace(other.mIsModelSpace) {}

InParameter& InParameter::operator=(const InParameter& other) {
    AFragmentParameter::operator=(other);
    mConnection = other.mConnection;
    mEvaluatedByOwner = other.mEvaluatedByOwner;
    mIsModelSpace = other.mIsModelSpace;
    return *this;
}

InParameter::~InParameter() = default;

IClone* InParameter::Clone() const {
    return new InParameter(*this);
}

void InParameter::Name(UString* name) {
    AFragmentParameter::Name(name);
    if (!mDuplicates) {
        return;
    }
    for (InParameter* duplicate : *mDuplicates) {
        // The own name is already set, so two inputs that list each other stop here instead of
        // renaming one another without end.
        if (duplicate->Name() != name) {
            duplicate->Name(name);
        }
    }
}

void InParameter::Connection(OutParameter* source) {
    mConnection = source;
}

void InParameter::DuplicateList(InParameter* other) {
    if (other == this) {
        return;
    }
    if (!other) {
        mDuplicates.reset();
        return;
    }
    if (!mDuplicates) {
        mDuplicates = MakeUnique<InParameterList>();
    }
    const auto append = [this](InParameter* input) {
        if (input != this && !mDuplicates->Contains(input)) {
            mDuplicates->Add(input);
        }
    };
    // Moving the list out leaves the other input with none. If this input lists B, and C lists B
    // and D, this one ends with B, D, C.
    const std::unique_ptr<InParameterList> theirs = std::move(other->mDuplicates);
    if (theirs) {
        for (InParameter* input : *theirs) {
            append(input);
        }
    }
    append(other);
}

OutParameter::OutParameter(AFragment* owner, UString* name, EType type, int arraySize)
    : AFragmentParameter(owner, name, type, arraySize) {}

OutParameter::OutParameter(const OutParameter& other) : AFragmentParameter(other), mTraits(other.mTraits) {}

IClone* OutParameter::Clone() const {
    return new OutParameter(*this);
}

InParameter* OutParameter::Connection(int index) const {
    return ElementOrNull(mConnections, index);
}

void OutParameter::SetConnectionAt(int index, InParameter* input) {
    if (input && HasIndex(mConnections, index)) {
        mConnections.SetAt(index, input);
    }
}

void OutParameter::AddConnection(InParameter* input) {
    if (input) {
        mConnections.Add(input);
    }
}

void OutParameter::RemoveConnection(InParameter* input) {
    mConnections.Remove(input);
}

void OutParameter::RemoveConnectionAt(int index) {
    if (HasIndex(mConnections, index)) {
        mConnections.RemoveAt(index);
    }
}

void OutParameter::ClearConnections() {
    mConnections.Clear();
}

void OutParameter::ClearConnectionsTo(UString* fragmentName) {
    // Runs backwards, so that a removal does not shift entries still to be visited. Names are
    // compared as pointers, and the consumers' own source pointers stay as they are.
    for (int i = ConnectionCount() - 1; i >= 0; --i) {
        const AFragment* consumer = mConnections[i]->Parent();
        if (consumer && consumer->Name() == fragmentName) {
            mConnections.RemoveAt(i);
        }
    }
}

AliasParameter::AliasParameter(InParameter* aliased)
    : OutParameter(aliased->Parent(), aliased->Name(), aliased->Type()), mAliased(aliased) {
    StructName(aliased->StructName());
}

IClone* AliasParameter::Clone() const {
    return new AliasParameter(*this);
}

void AliasParameter::TheAliasedParameter(InParameter* input) {
    if (input) {
        Parent(input->Parent());
        Name(input->Name());
        Type(input->Type());
        StructName(input->StructName());
    }
    // Null only lets go of the input; the name, type and parent last copied from it stay.
    mAliased = input;
}

DistributionParameter::DistributionParameter(AFragment* owner, UString* name, EType type)
    : InParameter(owner, name, type), mAsOutput(new AliasParameter(this)) {}

// Each copy gets an alias of its own, since an alias refers to a single input.
DistributionParameter::DistributionParameter(const DistributionParameter& other)
    : InParameter(other), mAsOutput(new AliasParameter(this)) {}

DistributionParameter& DistributionParameter::operator=(const DistributionParameter& other) {
    InParameter::operator=(other);
    return *this;
}

DistributionParameter::~DistributionParameter() {
    // Destroyed while the alias still holds it: that reference must go without destroying it again.
    if (const AutoPtr<AliasParameter> alias = std::move(mAsOutput)) {
        // The extra reference keeps the count above zero while the alias lets go. The alias was
        // moved out beforehand, so ReleaseRef finds nothing left to reset.
        InParameter::AddRef();
        alias->TheAliasedParameter(nullptr);
    }
}

IClone* DistributionParameter::Clone() const {
    return new DistributionParameter(*this);
}

int DistributionParameter::ReleaseRef() {
    // One remaining reference is the alias's own. The count is kept in a local because the object
    // may be gone before the return.
    const int remaining = InParameter::ReleaseRef();
    if (remaining == 1) {
        // Unless someone else holds the alias, this destroys it, and with it this input.
        mAsOutput.Reset();
    }
    return remaining;
}

void DistributionParameter::Parent(AFragment* owner) {
    InParameter::Parent(owner);
    if (mAsOutput) {
        mAsOutput->Parent(owner);
    }
}

} // namespace Vyr::Devices
