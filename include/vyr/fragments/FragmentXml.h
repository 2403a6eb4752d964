#pragma once

// What a host needs beside `AFragment::ToXML` and `FromXML` to load fragment documents.

#include "vyr/fragments/Fragment.h"

namespace Vyr::Devices {

/// The member that a graph document asks for.
class VYR_DEVICES_API FromXmlContext {
public:
    /// What the graph will call the member.
    const KString& SubFragmentName() const { return mName; }
    void SubFragmentName(const wchar_t* name) { mName = name; }
    /// The internal name of the fragment that is wanted.
    const KString& SubFragmentRefName() const { return mRefName; }
    void SubFragmentRefName(const wchar_t* name) { mRefName = name; }
    /// The graph that is being read.
    AFragment* CurrentFragment() const { return mCurrentFragment; }
    void CurrentFragment(AFragment* fragment) { mCurrentFragment = fragment; }

private:
    KString mName;
    KString mRefName;
    AutoPtr<AFragment> mCurrentFragment;
};

/// Lets a host supply the members of a graph that is being read; see `AFragment::SetFromXmlCallback`.
class VYR_DEVICES_API FromXmlCallback : public ARefCounted, public NetObjectCountImpl<FromXmlCallback> {
public:
    VYR_COUNTED_OBJECT(FromXmlCallback)

    /// A fragment with the wanted internal name, which the graph adopts; null leaves it to the class factory.
    virtual AFragment* OnAcquireSubFragment(FromXmlContext&) { return nullptr; }
};

class VYR_DEVICES_API FragmentHelper {
public:
    /// The class of the fragment that a document holds, "ShadeFragment" or "FragmentGraph"; null when the
    /// text does not parse or names none.
    static UString* GetFragmentClassName(const char* text);
};

/// The parameter type that documents call by this name; `Undefined` for any other text.
VYR_DEVICES_API AParameter::EType StringAToParamType(const char* name);

} // namespace Vyr::Devices
