/*
 * Splits lit drawing into passes that add up on the target, with one light set active in each.
 * InitLightPasses gets the sets from the effect; then, until Terminated, a caller runs BeginPass,
 * draws, runs EndPass and moves on with NextPass. Pass 0 draws with the states it finds, pass 1
 * binds additive ones, and EndPass of the last pass restores the earlier states. The light sets
 * hold indices into the scheme's sorted instances, so they mean something only together with that
 * scheme.
 */
#include "vyr/lights/LightSet.h"

#include "vyr/effects/EffectInstance.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/states/DeviceState.h"
#include "vyr/system/VirtualDevice.h"

#include <algorithm>

namespace Vyr::Devices {

// Keeps a first position and a count per kind, which describes a range only while the lights of a
// kind stand together after the sort. Positions are in this set, not in the scheme: indices {5, 2,
// 7} sort to {2, 5, 7}, and if just 2 has a shadower, the shadowed range is start 0, count 1 and
// the native one start 1, count 2.
void LightSet::SortIndices(GraphicScheme& scheme) {
    std::sort(begin(), end());
    mShadowedStart = mShadowedCount = mNativeStart = mNativeCount = 0;
    for (int k = 0; k < Count(); ++k) {
        const auto* light = InterfaceCast<LightInstance>(scheme.GetSortedInstance((*this)[k]));
        if (!light) {
            continue;
        }
        const bool shadowed = light->Shadower() != nullptr;
        int& start = shadowed ? mShadowedStart : mNativeStart;
        int& count = shadowed ? mShadowedCount : mNativeCount;
        if (count++ == 0) {
            start = k;
        }
    }
}

// Copies the sets themselves, because ClearAllLightSets deletes what its list points to, and two
// lists sharing a set would delete it twice.
LightSetList::LightSetList(const LightSetList& other) : _ArrayList() {
    for (const LightSet* set : other) {
        Add(new LightSet(*set));
    }
}

void LightSetList::ClearAllLightSets() {
    for (LightSet* set : *this) {
        delete set;
    }
    Clear();
}

void LightSetCache::RemoveAllLightSets() {
    for (auto& entry : *this) {
        delete entry.value;
    }
    Clear();
}

LightSeparator::LightSeparator(const LightSeparator& other)
    : IClone(),
      IBaseInterface(),
      NetObjectCountImpl<LightSeparator>(),
      mLightSets(other.mLightSets),
      mPass(other.mPass),
      mScheme(other.mScheme),
      mEffectInstance(other.mEffectInstance) {}

LightSeparator& LightSeparator::operator=(const LightSeparator& other) {
    mLightSets = other.mLightSets;
    mPass = other.mPass;
    mScheme = other.mScheme;
    mEffectInstance = other.mEffectInstance;
    mStateSetter = other.mStateSetter;
    return *this;
}

bool LightSeparator::InitLightPasses(GraphicScheme* scheme, const EffectInstance* instance) {
    if (!scheme || !instance) {
        return false;
    }
    mScheme = scheme;
    mEffectInstance = instance;
    IRenderEffect* effect = instance->Effect();
    LightSetList* sets = effect ? effect->CreateLightSets(scheme) : nullptr;
    if (!sets || sets->IsEmpty()) {
        mLightSets = nullptr;
        return false;
    }
    mLightSets = sets;
    mPass = 0;
    return true;
}

bool LightSeparator::Terminated() const {
    return !mLightSets || mPass >= mLightSets->Count();
}

void LightSeparator::NextPass() {
    if (mLightSets && mPass < mLightSets->Count()) {
        ++mPass;
    }
}

// Later passes are added to the first, so a term scaled by this counts once in the sum.
float LightSeparator::UnlitScale() const {
    return mLightSets && mPass == 0 ? 1.0f : 0.0f;
}

bool LightSeparator::BeginPass(AVirtualDevice& device) {
    if (!mLightSets) {
        return false;
    }
    mStateSetter.Initialization(device);
    // The pass indexes the list directly, so Terminated must be false here.
    mScheme->ActivateLightSet((*mLightSets)[mPass]);
    if (mPass != 1) {
        return true;
    }
    // A setter that still finds its states bound has just bound its additive states again.
    if (!mStateSetter.CommitIfValid(false)) {
        SetAdditiveStates(device);
        mStateSetter.CommitNewStates();
    }
    return true;
}

void LightSeparator::SetAdditiveStates(AVirtualDevice& device) {
    // Later passes redraw the same geometry, so they touch just the pixels whose depth the first
    // pass left.
    mStateSetter.DepthFunction(ECompare::Equal);
    const ABlendState* current = device.BlendState();
    if (!current) {
        return;
    }
    // Without independent blending, target 0 governs all the targets.
    const int targets = current->IndependentBlendEnable() ? std::max(device.TargetCount(), 1) : 1;
    for (int i = 0; i < std::min(targets, ABlendState::MAX_RENDER_TARGETS); ++i) {
        // A target that already blends keeps its own source factor; an opaque one gets One, so 0.3
        // on the target and 0.2 from this pass give 0.5.
        if (!current->BlendEnable(i)) {
            mStateSetter.SourceBlend(i, EBlend::One);
        }
        mStateSetter.SetBlendEnable(i, true);
        mStateSetter.BlendOperation(i, EBlendOperation::Add);
        mStateSetter.DestinationBlend(i, EBlend::One);
        // Alpha stays as the first pass wrote it, rather than growing with the number of passes.
        mStateSetter.SetWriteMask(i, current->WriteMask(i) & ~EColorWriteEnable::Alpha);
    }
}

void LightSeparator::EndPass() {
    if (!mLightSets) {
        return;
    }
    // A single set never reaches pass 1 and so has nothing to restore. The test reads mPass, so
    // EndPass must come before NextPass.
    if (mPass >= 1 && mPass == mLightSets->Count() - 1) {
        mStateSetter.RestorePreviousState();
    }
    mScheme->ActivateLightSet(nullptr);
}

} // namespace Vyr::Devices
