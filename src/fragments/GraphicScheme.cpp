/*
 * Holds the fragment instances of a scheme, orders them, numbers their names and joins their keys
 * into one composite key. Changes mostly set flags, and SortFragmentInstances and
 * UpdateCompositeKey do the work later. The sorted table, the name list and the name starts are
 * built together and read by the same index, which is why DefineCBs and Activate sort first. At
 * most one instance is kept as the ambient shader; it is named first and activated last.
 */
#include "vyr/fragments/GraphicScheme.h"

#include "vyr/draw/DrawContext.h"
#include "vyr/objects/KString.h"

#include <algorithm>
#include <utility>

namespace Vyr::Devices {
namespace {

constexpr int kNoStamp = -1;

bool FeedsAmbient(const AFragmentInstance& instance) {
    return instance.TargetParamName() == VYR_NAME(L"ambientIn");
}

bool IsImageBasedLighting(AFragmentInstance& instance) {
    return instance.GetInterface(VYR_NAME(L"IBLInstance")) != nullptr;
}

/// Environments come first. Within a kind the order only has to keep equal keys together, and to be the same
/// for all schemes, so that they can share their compiled effects.
std::pair<bool, std::uintptr_t> SortRank(AFragmentInstance* instance) {
    const bool isEnvironment = instance->GetInterface(VYR_NAME(L"EnvironmentInstance")) != nullptr;
    const UString* key = instance->Key(kNoStamp, ADrawContext::EmptyGraphicScheme());
    // False sorts before true, hence the negation. Keys are interned, so equal keys have the same
    // address.
    return {!isEnvironment, reinterpret_cast<std::uintptr_t>(key)};
}

} // namespace

GraphicScheme::GraphicScheme(const GraphicScheme& other)
    : ARefCounted(),
      IPlugInObject(),
      AAttachable(),
      NetObjectCountImpl(),
      mSwitches(other.mSwitches),
      mCompositeKey(other.mCompositeKey),
      mActivateCompositeKey(other.mActivateCompositeKey),
      mContentChanged(other.mContentChanged),
      mReceiveShadowChanged(other.mReceiveShadowChanged),
      mActiveLightSet(other.mActiveLightSet) {
    // Instances are cloned, not shared, and the ambient shader must point at the clone. The sorted
    // table and the names are left out, as they belong to the other scheme's instances.
    for (const AFragmentInstance* instance : other.mInstances) {
        const AutoPtr<AFragmentInstance> clone = instance->Clone();
        if (clone && mInstances.Add(clone) && FeedsAmbient(*clone)) {
            mAmbientShader = clone;
        }
    }
}

void GraphicScheme::MarkInstancesChanged() {
    mContentChanged = true;
    mSorted = false;
    mActiveLightSet = nullptr;
}

int GraphicScheme::RemoveImageBasedLighting() {
    int index = InstanceCount() - 1;
    while (index >= 0 && !IsImageBasedLighting(*Instance(index))) {
        --index;
    }
    if (index >= 0) {
        RemoveInstance(Instance(index));
    }
    return index;
}

bool GraphicScheme::AddInstance(AFragmentInstance* instance, int position) {
    if (!instance || mInstances.Contains(instance)) {
        return false;
    }
    if (IsImageBasedLighting(*instance)) {
        // With the old one at 1 and a position of 3, the removal moves everything behind it down,
        // so the same place is now 2. An old one at 3 or later changes nothing.
        if (const int replaced = RemoveImageBasedLighting(); replaced >= 0 && replaced < position) {
            --position;
        }
    }
    const bool feedsAmbient = FeedsAmbient(*instance);
    // A position equal to the count appends. A second ambient instance is refused, and the ambient
    // field is set only once the insertion has worked.
    if (position < 0 || position > InstanceCount() || (feedsAmbient && mAmbientShader) ||
        !mInstances.Insert(position, instance)) {
        return false;
    }
    if (feedsAmbient) {
        mAmbientShader = instance;
    }
    MarkInstancesChanged();
    return true;
}

bool GraphicScheme::RemoveInstance(AFragmentInstance* instance) {
    const int index = mInstances.IndexOf(instance);
    if (index < 0) {
        return false;
    }
    if (instance == mAmbientShader) {
        mAmbientShader.Reset();
    }
    // The sorted table holds plain pointers, so the instance leaves it before mInstances gives up
    // its reference, which may be the last.
    mSortedInstances.Remove(instance);
    mInstances.RemoveAt(index);
    MarkInstancesChanged();
    return true;
}

void GraphicScheme::RemoveAllInstances() {
    mSortedInstances.Clear();
    mInstances.Clear();
    mAmbientShader.Reset();
    MarkInstancesChanged();
}

void GraphicScheme::SetManyLight(bool on) {
    mContentChanged |= std::exchange(mSwitches.manyLight, on) != on;
}

void GraphicScheme::SetUnlimitedLight(bool on) {
    if (std::exchange(mSwitches.unlimitedLight, on) != on) {
        // The ranked order is used only with unlimited lights, so the table has to be rebuilt when
        // the switch flips.
        mSorted = false;
    }
    if (!on) {
        mActiveLightSet = nullptr;
    }
}

void GraphicScheme::ManyLightEnable(bool on) {
    SetUnlimitedLight(!on);
    SetManyLight(on);
}

void GraphicScheme::ReceiveShadow(bool on) {
    mReceiveShadowChanged |= std::exchange(mSwitches.receiveShadow, on) != on;
}

void GraphicScheme::SSAOTargets(bool on) {
    mContentChanged |= std::exchange(mSwitches.ssaoTargets, on) != on;
}

void GraphicScheme::ActivateLightSet(LightSet* set) {
    if (!set || mSwitches.unlimitedLight) {
        mActiveLightSet = set;
    }
}

EFeatureLevel GraphicScheme::RequiredFeatureLevel() const {
    return Utilities::OITRequiredFeatureLevel(*this);
}

const _ArrayList<AFragmentInstance*>& GraphicScheme::GetSortedInstanceTable() {
    SortFragmentInstances();
    return mSortedInstances;
}

// Returns whether the table was already in order. False means that it was rebuilt and its names
// assigned just now.
bool GraphicScheme::SortFragmentInstances() {
    if (mSorted) {
        return true;
    }
    mSortedInstances.Clear();
    for (AFragmentInstance* instance : mInstances) {
        mSortedInstances.Add(instance);
    }
    if (mSwitches.unlimitedLight) {
        std::ranges::stable_sort(mSortedInstances, {}, SortRank);
    }
    AssignUniqueIDs();
    mSorted = true;
    return false;
}

void GraphicScheme::AssignUniqueIDs() {
    AFragmentInstance::UniqueIDGenerator generator;
    mNames.Clear();
    mNameStarts.clear();
    if (mAmbientShader) {
        mAmbientShader->UniqueID(generator, mNames);
    }
    for (AFragmentInstance* instance : mSortedInstances) {
        const bool namedAlready = instance == mAmbientShader;
        // If the ambient shader is second of three and each instance adds one name, the starts are
        // 1, 0, 2, because its own name was added first.
        mNameStarts.push_back(namedAlready ? 0 : mNames.Count());
        if (!namedAlready) {
            instance->UniqueID(generator, mNames);
        }
    }
}

bool GraphicScheme::AnyInstanceModified() const {
    return std::ranges::any_of(mInstances, [this](const AFragmentInstance* instance) {
        return instance->ModifiedTag(AFragmentInstance::WHOLE_INSTANCE) > mKeyStamp;
    });
}

// Needs the sorted table to be current, since its order is the order of the terms. "paint_1" and
// "sun" with many lights give "paint_1_sun_ManyLight".
UString* GraphicScheme::BuildCompositeKey(int stamp) {
    KString key;
    const auto append = [&key](const UString* term) { key.Add(key.IsEmpty() ? "" : "_", term); };
    for (AFragmentInstance* instance : mSortedInstances) {
        append(instance->Key(stamp, *this));
    }
    if (mSwitches.manyLight) {
        append(VYR_NAME(L"ManyLight"));
    }
    return Intern(key.View());
}

void GraphicScheme::UpdateCompositeKey(int stamp) {
    // Changes to instances wait for a newer stamp; only a changed shadow switch gets through
    // without one.
    if (stamp <= mKeyStamp && !mReceiveShadowChanged) {
        return;
    }
    // A modification made on an instance itself sets no flag here, so the tags are compared with
    // the last key stamp. Marking the change also drops the active light set.
    if (!mContentChanged && AnyInstanceModified()) {
        MarkInstancesChanged();
    }
    // An instance that is also in another scheme may have been given another name there since.
    if (SortFragmentInstances()) {
        AssignUniqueIDs();
    }
    if (mContentChanged || mReceiveShadowChanged) {
        mCompositeKey = BuildCompositeKey(stamp);
        mContentChanged = false;
        mReceiveShadowChanged = false;
    }
    mKeyStamp = stamp;
}

void GraphicScheme::UpdateActivateCompositeKey(int stamp) {
    UpdateCompositeKey(stamp);
    mActivateCompositeKey = mCompositeKey;
}

void GraphicScheme::DefineCBs(EffectEx* effect) {
    SortFragmentInstances();
    for (int i = 0; i < mSortedInstances.Count(); ++i) {
        // The instance advances the pointer it is given, so each one gets a fresh pointer to its
        // own first name.
        UString** names = NamesOf(i);
        mSortedInstances[i]->DefineCBs(effect, names);
    }
}

void GraphicScheme::Activate(ADrawContext& context, EffectEx* effect, bool force) {
    SortFragmentInstances();
    for (int i = 0; i < mSortedInstances.Count(); ++i) {
        if (mSortedInstances[i] != mAmbientShader) {
            UString** names = NamesOf(i);
            mSortedInstances[i]->Activate(context, effect, names, force);
        }
    }
    if (mAmbientShader) {
        // Its names start the list, since AssignUniqueIDs adds them before all others.
        UString** names = mNames.Data();
        mAmbientShader->Activate(context, effect, names, force);
    }
}

} // namespace Vyr::Devices

namespace Vyr::Utilities {

Devices::EFeatureLevel OITRequiredFeatureLevel(const Devices::GraphicScheme& scheme) {
    using Devices::EFeatureLevel;
    switch (scheme.OITMode()) {
        using enum Devices::EOITMode;
        case WeightedAverage:
        case DepthPeelingInit:
        case DepthPeelingInitSupportLayeredEffect:
        case DepthPeelingPeel:
        case DepthPeelingPeelSupportLayeredEffect:
        case WeightedProduct: return EFeatureLevel::Level2_0;
        case WeightedProduct16Bit: return EFeatureLevel::Level2_1;
        case LinkedList: return EFeatureLevel::Level5_0;
        default: return EFeatureLevel::Null;
    }
}

} // namespace Vyr::Utilities
