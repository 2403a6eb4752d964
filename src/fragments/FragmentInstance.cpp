/*
 * Ties a shader fragment to the names, change stamps and key that a graphic scheme works with.
 * Assigning a fragment sets a base name without any numbered suffix, and UniqueID later adds a
 * numbered one to a list, from which DefineCBs and Activate take it again. Setters stamp
 * modifications, Key compares those stamps to see whether its cached text still holds, and
 * Activate brings the realized tags up to date before it calls the effect.
 */
#include "vyr/fragments/FragmentInstance.h"

#include "fragments/ValueTypes.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/fragments/EffectEx.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/system/VirtualDevice.h"

namespace Vyr::Devices {
namespace {

constexpr std::wstring_view kUniqueSuffix = L"_fiu";
constexpr std::size_t kShortestUniqueName = std::wstring_view(L"a_0_fiu").size();

/// "<name>_<digits>_fiu" gives the name; any other text gives itself.
UString* WithoutUniqueSuffix(UString* name) {
    std::wstring_view text = ViewOf(name);
    if (text.size() < kShortestUniqueName || !text.ends_with(kUniqueSuffix)) {
        return name;
    }
    text.remove_suffix(kUniqueSuffix.size());
    // For "metal_12_fiu" the text is now "metal_12": the last non-digit is the underscore, so
    // "metal" is interned. For "metalx12_fiu" it is the x, and the name comes back unchanged.
    const std::size_t separator = text.find_last_not_of(L"0123456789");
    return separator != text.npos && text[separator] == L'_' ? Intern(text.substr(0, separator)) : name;
}

} // namespace

AParameterSet AFragmentInstanceBase::mEmptyParams;
std::atomic<unsigned> AFragmentInstanceBase::sChanges = 0;

AFragmentInstanceBase::AFragmentInstanceBase() = default;
AFragmentInstanceBase::~AFragmentInstanceBase() = default;

AFragmentInstanceBase::AFragmentInstanceBase(const AFragmentInstanceBase& other)
    : ARefCounted(),
      IPlugInObject(),
      AAttachable(),
      NetObjectCountImpl(),
      mKey(other.mKey),
      mKeyStamp(other.mKeyStamp),
      mCBInstances(other.mCBInstances),
      mShaderFragment(other.mShaderFragment),
      mModifiedTag(other.mModifiedTag),
      mRealizedTag(other.mRealizedTag) {}

AFragmentInstanceBase& AFragmentInstanceBase::operator=(const AFragmentInstanceBase& other) {
    if (this != &other) {
        IPlugInObject::operator=(other);
        CloneAttachments(other);
        mKey = other.mKey;
        mKeyStamp = other.mKeyStamp;
        mCBInstances = other.mCBInstances;
        mShaderFragment = other.mShaderFragment;
        mModifiedTag = other.mModifiedTag;
        mRealizedTag = other.mRealizedTag;
        CountChange();
    }
    return *this;
}

void AFragmentInstanceBase::ShaderFragment(AFragment* fragment) {
    mShaderFragment = fragment;
    CountChange();
}

// Only index 0 has parameters. Any other index, or a missing fragment, gets the static empty set,
// which all instances share, so callers must not add to it.
AParameterSet& AFragmentInstanceBase::Parameters(int index) {
    AFragment* fragment = mShaderFragment;
    return index == 0 && fragment ? fragment->Inputs() : mEmptyParams;
}

void AFragmentInstanceBase::StampModified(int index, std::int64_t stamp) {
    CountChange();
    mModifiedTag = stamp;
    if (HasBlock(index)) {
        mCBInstances[index].modifiedTag = stamp;
    }
}

void AFragmentInstanceBase::SetRealizedTag(int index, std::int64_t tag) {
    CountChange();
    mRealizedTag = tag;
    if (HasBlock(index)) {
        mCBInstances[index].realizedTag = tag;
    }
}

void AFragmentInstance::BaseName::Name(UString* text) {
    if (text != mName) {
        // Stripping first keeps suffixes from piling up when a name made by MakeUnique comes back
        // in. The ID of -1 matches no count, so the next MakeUnique builds a new name.
        mName = WithoutUniqueSuffix(text);
        mUniqueName = mName;
        mUniqueID = -1;
    }
}

UString* AFragmentInstance::BaseName::MakeUnique(NameCounts& counts) {
    if (!mName) {
        return mUniqueName;
    }
    // With a count of 2, "metal" becomes "metal_2_fiu" and the count goes to 3. An unchanged
    // number keeps the text already held.
    if (const int use = counts[mName]++; use != mUniqueID) {
        mUniqueName = Intern(KString().Add(mName, '_', use, kUniqueSuffix).View());
        mUniqueID = use;
    }
    return mUniqueName;
}

void AFragmentInstance::ShaderFragment(AFragment* fragment) {
    AFragmentInstanceBase::ShaderFragment(fragment);
    if (!fragment) {
        return;
    }
    if (!Name()) {
        Name(fragment->Name());
    }
    mBaseName.Name(fragment->Name());
    fragment->Name(mBaseName.Name());
}

void AFragmentInstance::UniqueID(UniqueIDGenerator& generator, ListOfPUStrings& names) {
    names.Add(generator.MakeUnique(mBaseName));
}

UString* AFragmentInstance::Key(std::int64_t stamp, const GraphicScheme&) {
    // The second stamp test limits a stale key to one rebuild per stamp. With a modification at 9
    // and a key from 7, a call with 8 rebuilds, further calls with 8 reuse that key, and a call
    // with 9 rebuilds again.
    if (!mKey || (mKeyStamp < ModifiedTag(WHOLE_INSTANCE) && mKeyStamp != stamp)) {
        mKey = generateKey();
        mKeyStamp = stamp;
    }
    return mKey;
}

UString* AFragmentInstance::generateKey() {
    const auto* graph = InterfaceCast<FragmentGraph>(ShaderFragment());
    if (!graph) {
        return ShaderFragment() ? mBaseName.Name() : nullptr;
    }
    KString key(mBaseName.Name());
    // Selector values belong to the key, so that two settings of one graph differ: "paint" with
    // selectors 1 and 0 gives "paint_1_0".
    for (const AFragment* member : graph->Fragments()) {
        if (member->FragmentType() == EFragmentType::Selector) {
            key.Add('_', SelectorValue(member->Input(0)));
        }
    }
    return Intern(key.View());
}

void AFragmentInstance::DefineCBs(EffectEx* effect, UString**& names) {
    if (!effect) {
        return;
    }
    UString* name = *names++;
    if (const AFragment* fragment = ShaderFragment()) {
        effect->DefineCBs(this, name, *fragment, name, 0);
    }
}

void AFragmentInstance::MarkRealized(std::int64_t sceneStamp) {
    const std::int64_t realized = RealizedTag(WHOLE_INSTANCE);
    if (realized >= ModifiedTag(WHOLE_INSTANCE) || realized == sceneStamp) {
        return;
    }
    // With a scene stamp of 8, a block modified at 5 and realized at 3 is set to 8, while one
    // already realized at 5 keeps its tag.
    for (CBInstance& block : mCBInstances) {
        if (block.realizedTag < block.modifiedTag && block.modifiedTag != sceneStamp) {
            block.realizedTag = sceneStamp;
        }
    }
    SetRealizedTag(WHOLE_INSTANCE, sceneStamp);
}

void AFragmentInstance::Activate(ADrawContext& context, EffectEx* effect, UString**& names, bool force) {
    MarkRealized(context.VirtualDevice().SceneStamp());
    UString* name = *names++;
    if (effect) {
        effect->UpdateCBs(context, this, name, nullptr, force);
    }
}

} // namespace Vyr::Devices
