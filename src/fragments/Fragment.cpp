/*
 * Manages what a fragment holds and how it is tied to the graph around it, and lets shader
 * fragments choose among their implementations. A fragment names its parent by plain pointer, and
 * the parent keeps a linked list of those who name it, so that its destructor can clear their
 * pointers. Parameters point back to their fragment in the same way and are adopted on copying and
 * disowned when dropped. Changes to the parent must therefore go through `NameParent`, which keeps
 * pointer and list in step.
 */
#include "vyr/fragments/Fragment.h"

#include "fragments/ListAccess.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/fragments/FragmentXml.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/Threads.h"

namespace Vyr::Devices {
namespace {

/// Guards the list of the fragments that name a graph as their parent. Copies of one graph's members, which
/// otherwise only read the graph, may be made on several threads at once, and each joins that list. The pool
/// is never destroyed: a host's static destructors may still release fragments after it would be.
Threads::SpinMutex& NamersMutex(const AFragment* graph) {
    static const auto* const pool = new Threads::MutexPool<Threads::SpinMutex>;
    return pool->MutexFor(graph);
}

/// The position of the first parameter with this internal name; -1 also when a foreign parameter comes first.
int IndexOfInternalName(const AParameterSet& parameters, const UString* name) {
    for (int i = 0; name && i < parameters.Count(); ++i) {
        const auto* parameter = InterfaceCast<AFragmentParameter>(parameters[i]);
        if (!parameter) {
            break;
        }
        if (parameter->InternalName() == name) {
            return i;
        }
    }
    return -1;
}

} // namespace

AFragment::AFragment(CreationType creationType) : mUID(static_cast<unsigned>(ObjModel::NextUID())) {
    mDetails.creationType = creationType;
}

// The copy gets an identifier of its own, whereas assignment takes over that of the source.
AFragment::AFragment(const AFragment& other)
    : IPlugInObject(other),
      ARefCounted(other),
      NetObjectCountImpl(other),
      mUID(static_cast<unsigned>(ObjModel::NextUID())),
      mDetails(other.mDetails),
      mInputs(other.mInputs),
      mOutputs(other.mOutputs) {
    // The copied details name a parent whose list does not contain this fragment yet. Unless the
    // pointer is cleared first, `NameParent` sees no change and returns without joining the list.
    mDetails.parent = nullptr;
    // The check for circles can be left out, since no graph can yet lie inside an object under
    // construction.
    NameParent(other.mDetails.parent);
    AdoptParameters();
}

AFragment& AFragment::operator=(const AFragment& other) {
    if (this != &other) {
        // Must precede the assignment of the lists, while the old parameters can still be reached.
        // Those that the other fragment lists too keep their parent.
        DisownParameters(mInputs, other.mInputs);
        DisownParameters(mOutputs, other.mOutputs);
        IPlugInObject::operator=(other);
        mUID = other.mUID;
        // The fragment is still linked into its old parent's list, so the old pointer is put back
        // after the details are overwritten. `Parent` then unlinks it properly, or leaves it where
        // it is if the new parent would close a circle.
        FragmentGraph* const parent = mDetails.parent;
        mDetails = other.mDetails;
        mDetails.parent = parent;
        Parent(other.mDetails.parent);
        mInputs = other.mInputs;
        mOutputs = other.mOutputs;
        mXmlCallback = other.mXmlCallback;
    }
    return *this;
}

void AFragment::Parent(FragmentGraph* graph) {
    if (CanHaveParent(graph)) {
        NameParent(graph);
    }
}

// `mNamers` has two roles: `first` heads the list of fragments that name this one, while `next`
// and `previous` are this fragment's own links in its parent's list.
void AFragment::NameParent(FragmentGraph* graph) {
    AFragment* const old = mDetails.parent;
    AFragment* const parent = graph;
    if (parent == old) {
        return;
    }
    if (old) {
        // Released before the new parent's lock is taken. Holding both could deadlock, either with
        // a thread moving a fragment the other way or when the pool gives both graphs the same
        // mutex.
        const Threads::Lock lock(NamersMutex(old));
        (mNamers.previous ? mNamers.previous->mNamers.next : old->mNamers.first) = mNamers.next;
        // With links in both directions, leaving the list takes the same time however many
        // fragments share the parent.
        if (mNamers.next) {
            mNamers.next->mNamers.previous = mNamers.previous;
        }
        mNamers.previous = mNamers.next = nullptr;
    }
    if (parent) {
        const Threads::Lock lock(NamersMutex(parent));
        // Joins at the front, so the list runs from the newest namer to the oldest.
        mNamers.next = parent->mNamers.first;
        if (mNamers.next) {
            mNamers.next->mNamers.previous = this;
        }
        parent->mNamers.first = this;
    }
    mDetails.parent = graph;
}

void AFragment::ForgetNamers() {
    const Threads::Lock lock(NamersMutex(this));
    // Clears the links and the parent directly, because `NameParent` would ask for the lock that
    // is already held here.
    while (AFragment* namer = mNamers.first) {
        mNamers.first = namer->mNamers.next;
        if (mNamers.first) {
            mNamers.first->mNamers.previous = nullptr;
        }
        namer->mNamers.previous = namer->mNamers.next = nullptr;
        namer->mDetails.parent = nullptr;
    }
}

// Climbs from the proposed parent outwards. If A contains B, giving A the parent B reaches A on
// the second step and is refused. Null is always accepted and detaches the fragment.
bool AFragment::CanHaveParent(const FragmentGraph* graph) const {
    // No graph is around itself, so the climb ends.
    for (const AFragment* level = graph; level; level = level->Parent()) {
        if (level == this) {
            ObjModel::Warning(L"a fragment graph cannot be its own parent, directly or through others: ",
                              Name() ? Name()->Text() : nullptr);
            return false;
        }
    }
    return true;
}

AFragment::~AFragment() {
    // Namers must be cleared before this object goes, or their parent pointers would dangle.
    ForgetNamers();
    NameParent(nullptr);
    // With an empty set to keep, each parameter that still names this fragment loses its parent.
    const AParameterSet none;
    DisownParameters(mInputs, none);
    DisownParameters(mOutputs, none);
}

AFragment* AFragment::Clone() const {
    return new AFragment(*this);
}

void AFragment::AdoptParameters() {
    UString* const input = InParameter::InterfaceID();
    UString* const output = OutParameter::InterfaceID();
    for (const AParameterSet* parameters : {&mInputs, &mOutputs}) {
        for (AParameter* entry : *parameters) {
            if (auto* parameter = InterfaceCast<AFragmentParameter>(entry)) {
                parameter->Parent(this);
            }
            // Nearly every parameter is a plain input or output, which its class tells at once: no alias.
            const UString* kind = entry ? entry->ClassName() : nullptr;
            if (kind == input || kind == output) {
                continue;
            }
            if (auto* alias = InterfaceCast<AliasParameter>(entry)) {
                // Ties the alias by name to the input of this very fragment, so that it does not
                // pass on the input of the fragment it was copied from.
                alias->TheAliasedParameter(AFragment::Input(alias->Name()));
            }
        }
    }
}

// A graph or a connection can hold a parameter for longer than its fragment does.
void AFragment::DisownParameters(const AParameterSet& parameters, const AParameterSet& kept) {
    for (AParameter* entry : parameters) {
        auto* parameter = InterfaceCast<AFragmentParameter>(entry);
        // A parameter that meanwhile names another fragment as its parent is left alone.
        if (parameter && parameter->Parent() == this && kept.IndexOf(parameter) < 0) {
            parameter->Parent(nullptr);
        }
    }
}

void AFragment::Name(UString* name) {
    IPlugInObject::Name(name);
    // The first name given stays the internal one: naming a fragment A and later B leaves A as its
    // internal name.
    if (!mDetails.internalName) {
        mDetails.internalName = name;
    }
}

UString* AFragment::Keyword(int index) const {
    return ElementOrNull(mDetails.keywords, index);
}

void AFragment::RemoveKeyword(int index) {
    if (HasIndex(mDetails.keywords, index)) {
        mDetails.keywords.RemoveAt(index);
    }
}

InParameter* AFragment::Input(int index) const {
    return InterfaceCast<InParameter>(mInputs[index]);
}

OutParameter* AFragment::Output(int index) const {
    return InterfaceCast<OutParameter>(mOutputs[index]);
}

AFragmentParameter* AFragment::FindInputFromName(UString* internalName) const {
    return EffectiveInput(IndexOfInternalName(mInputs, internalName));
}

AFragmentParameter* AFragment::FindOutputFromName(UString* internalName) const {
    // Follows aliases, so the answer can be an output of another fragment, or an input when the
    // alias leads to an unconnected one.
    return EffectiveOutput(IndexOfInternalName(mOutputs, internalName));
}

ReturnPtr<FromXmlCallback> AFragment::GetFromXmlCallback() const {
    return mXmlCallback;
}

void AFragment::SetFromXmlCallback(FromXmlCallback* callback) {
    mXmlCallback = callback;
}

ShadeFragment::ShadeFragment(const ShadeFragment& other)
    : AFragment(other), NetObjectCountImpl<ShadeFragment>(other), mActiveVersion(other.mActiveVersion) {
    // Reserves exactly what is needed, which also keeps `AddImplementation` from reserving its
    // typical room, as it does so only at capacity 0.
    if (!other.mImplementations.IsEmpty()) {
        mImplementations.SetCapacity(other.mImplementations.Count());
    }
    for (const ABaseImplementation* implementation : other.mImplementations) {
        // Implementations are cloned rather than shared, and the temporary pointer holds each
        // clone while it is being added.
        ShadeFragment::AddImplementation(AutoPtr(implementation->Clone()));
    }
}

void ShadeFragment::FragmentType(EFragmentType type) {
    using enum EFragmentType;
    // A type outside this list is ignored without a warning, and the fragment keeps the type it
    // had.
    switch (type) {
        case Structure:
        case Selector:
        case Choice:
        case Accum:
        case Surface:
        case Lighting:
        case GeometryShader:
        case HullShader:
        case DomainShader:
        case Plumbing:
        case Interpolant:
        case GeomInterpolant:
        case UnnamedShader: AFragment::FragmentType(type); break;
        default: break;
    }
}

ABaseImplementation* ShadeFragment::Implementation(UString* renderer, UString* language,
                                                   float languageVersion, float version) const {
    ABaseImplementation* best = nullptr;
    for (ABaseImplementation* candidate : mImplementations) {
        if (!candidate->Matches(renderer, language, languageVersion, version)) {
            continue;
        }
        // A version of 0 or more takes the first match. A negative one asks for the newest: with
        // matching versions 1, 3 and 2 the answer is 3, and among equals the earliest added wins.
        // Without a match the answer is null.
        if (version >= 0.0f) {
            return candidate;
        }
        if (!best || candidate->Version() > best->Version()) {
            best = candidate;
        }
    }
    return best;
}

ABaseImplementation* ShadeFragment::Implementation(int index) const {
    return ElementOrNull(mImplementations, index);
}

void ShadeFragment::AddImplementation(ABaseImplementation* implementation) {
    // A fragment mostly has one implementation for each language version that it serves: room for those at
    // once rather than growing twice on the way.
    constexpr int kTypicalImplementations = 5;
    if (implementation && mImplementations.IsEmpty() && mImplementations.Capacity() == 0) {
        mImplementations.SetCapacity(kTypicalImplementations);
    }
    if (implementation) {
        mImplementations.Add(implementation);
    }
}

void ShadeFragment::RemoveImplementation(int index) {
    if (HasIndex(mImplementations, index)) {
        mImplementations.RemoveAt(index);
    }
}

void AProcFragment::FragmentType(EFragmentType type) {
    // Other types leave the present one unchanged, as in `ShadeFragment`.
    if (type == EFragmentType::SceneEffect || type == EFragmentType::Procedure) {
        AFragment::FragmentType(type);
    }
}

} // namespace Vyr::Devices
