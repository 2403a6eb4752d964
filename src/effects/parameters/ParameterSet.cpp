/*
 * Keeps an ordered list of parameters that is searched by identity, name or semantic, and a
 * variant that also remembers which of its parameters are shared. Entries may be null: the
 * searches pass over them and answer -1 when nothing matches. Adding, removing, clearing and
 * assigning in AParameterSet call the static AParameter::NoteActivationChange, so new code that
 * changes mParameters has to call it too. In ASharedParameterSet, mShared is a second list that
 * must follow removals from the first.
 */
#include "vyr/effects/parameters/ParameterSet.h"

#include "vyr/objects/Text.h"

#include <algorithm>

namespace Vyr::Devices {
namespace {

template <class Predicate>
int FindIndex(const AParameterSet& set, Predicate matches) {
    const auto found =
        std::ranges::find_if(set, [&](const AParameter* entry) { return entry && matches(*entry); });
    return found != set.end() ? static_cast<int>(found - set.begin()) : -1;
}

} // namespace

AParameterSet::AParameterSet(const AParameterSet& other)
    : ARefCounted(), IClone(), IEnumerable(), AAttachable(), NetObjectCountImpl(other) {
    if (other.Count() > 0) {
        mParameters.SetCapacity(other.Count());
    }
    // Copying clones the parameters, so the two sets hold different objects, while assignment
    // takes over the other's entries without Clone.
    for (const AParameter* parameter : other) {
        mParameters.Add(parameter ? static_cast<AParameter*>(parameter->Clone()) : nullptr);
    }
}

IClone* AParameterSet::Clone() const {
    return new AParameterSet(*this);
}

AParameterSet& AParameterSet::operator=(const AParameterSet& other) {
    ARefCounted::operator=(other);
    AAttachable::operator=(other);
    NetObjectCountImpl::operator=(other);
    mParameters = other.mParameters;
    AParameter::NoteActivationChange();
    return *this;
}

void AParameterSet::Add(AParameter* parameter) {
    mParameters.Add(parameter);
    AParameter::NoteActivationChange();
}

void AParameterSet::Add(const AParameterSet& other) {
    // By index and up to the present count, since the other set may be this one.
    for (int i = 0, count = other.Count(); i < count; ++i) {
        Add(other[i]);
    }
}

bool AParameterSet::AddIfUnique(AParameter* parameter) {
    if (Contains(parameter)) {
        return false;
    }
    Add(parameter);
    return true;
}

bool AParameterSet::AddIfUnique(const AParameterSet& other) {
    for (int i = 0, count = other.Count(); i < count; ++i) {
        AddIfUnique(other[i]);
    }
    return true;
}

void AParameterSet::RemoveAt(int index) {
    // Also takes the -1 that IndexOf answers for a parameter outside the set, which makes Remove
    // do nothing then.
    if (index >= 0 && index < Count()) {
        mParameters.RemoveAt(index);
        AParameter::NoteActivationChange();
    }
}

void AParameterSet::Remove(AParameter* parameter) {
    RemoveAt(IndexOf(parameter));
}

void AParameterSet::Clear() {
    mParameters.Clear();
    AParameter::NoteActivationChange();
}

int AParameterSet::ToArray(int capacity, AParameter** parameters) const {
    // With 3 parameters a capacity of 8 copies 3, a capacity of 2 copies 2, and a negative one
    // copies none.
    const int count = std::clamp(capacity, 0, Count());
    std::copy_n(begin(), count, parameters);
    return count;
}

IIterator* AParameterSet::GetIterator() {
    return new (std::nothrow) ParameterSetIterator(*this);
}

int AParameterSet::IndexOf(const AParameter* parameter) const {
    return FindIndex(*this, [&](const AParameter& entry) { return &entry == parameter; });
}

int AParameterSet::IndexOfName(const AParameter* parameter) const {
    return FindIndex(*this,
                     [&](const AParameter& entry) { return parameter && entry.Name() == parameter->Name(); });
}

int AParameterSet::IndexOfName(const UString* name) const {
    // Compares the UString pointer, not its text, so the caller needs the same interned string
    // that the parameter holds; IndexOfSemantic compares text without regard to case.
    return FindIndex(*this, [&](const AParameter& entry) { return name && entry.Name() == name; });
}

int AParameterSet::IndexOfSemantic(const UString* semantic) const {
    return FindIndex(*this, [&](const AParameter& entry) {
        return semantic && entry.Semantic() && EqualsNoCase(entry.Semantic()->View(), semantic->View());
    });
}

void ASharedParameterSet::RemoveAt(int index) {
    Unshare((*this)[index]);
    AParameterSet::RemoveAt(index);
}

void ASharedParameterSet::Remove(AParameter* parameter) {
    const int index = IndexOf(parameter);
    Unshare(parameter);
    // The base is called directly, as Unshare has been done already; an index of -1 is ignored
    // there.
    AParameterSet::RemoveAt(index);
}

void ASharedParameterSet::Clear() {
    mShared.Clear();
}

void ASharedParameterSet::AddShared(AParameter* parameter) {
    Add(parameter);
    mShared.Add(parameter);
}

bool ASharedParameterSet::IsShared(const AParameter* parameter) const {
    return std::ranges::find(mShared, parameter) != mShared.end();
}

void ASharedParameterSet::Unshare(AParameter* parameter) {
    if (const int index = mShared.IndexOf(parameter); index >= 0) {
        mShared.RemoveAt(index);
    }
}

bool ParameterSetIterator::MoveNext() {
    // With 3 entries, position 1 moves on to 2; at 2 the answer is false and the position stays.
    if (mPosition + 1 >= mSet.Count()) {
        return false;
    }
    ++mPosition;
    return true;
}

} // namespace Vyr::Devices
