// A graphic scheme gathers the lights of a scene and wires them into a material's fragments. Its header stays
// with the fragments, which hand a scheme on; what it does with the lights is here, above them.

#include "vyr/fragments/GraphicScheme.h"

#include "vyr/buffers/VertexBuffer.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/fragments/Fragment.h"
#include "vyr/fragments/FragmentConnectData.h"
#include "vyr/fragments/MaterialInstance.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/lights/LightSet.h"
#include "vyr/lights/PhotometricLight.h"
#include "vyr/lights/TargetInstances.h"
#include "vyr/lights/VoxelConeTracingSetting.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/KString.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/states/StateCaches.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/LightCache.h"
#include "vyr/textures/TextureInstance.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace Vyr::Devices {
namespace {

constexpr int kNoStamp = -1;

/// Hands out the revisions of what schemes activate, never the same twice.
std::atomic<unsigned> gActivationRevisions{0};

bool FeedsAmbient(const AFragmentInstance& instance) {
    return instance.TargetParamName() == VYR_NAME(L"ambientIn");
}

bool IsImageBasedLighting(AFragmentInstance& instance) {
    return instance.GetInterface(VYR_NAME(L"IBLInstance")) != nullptr;
}

LightInstance* AsLight(AFragmentInstance* instance) {
    return InterfaceCast<LightInstance>(instance);
}

/// The instance's switch is read only where it is one: an instance may answer the environment's identifier
/// for its place in the order without being one.
EnvironmentInstance* AsEnvironment(AFragmentInstance* instance) {
    return dynamic_cast<EnvironmentInstance*>(instance);
}

/// Shadow-casting lights first, then the other lights, the other environments and the rest. Within a kind
/// the order only has to keep equal keys together, and to be the same for all schemes, so that they can
/// share their compiled effects.
std::tuple<bool, bool, bool, std::uintptr_t> SortRank(AFragmentInstance* instance) {
    const bool isEnvironment = instance->GetInterface(VYR_NAME(L"EnvironmentInstance")) != nullptr;
    const LightInstance* light = AsLight(instance);
    const UString* key = instance->Key(kNoStamp, ADrawContext::EmptyGraphicScheme());
    return {!isEnvironment, !light, !(light && light->Shadower()), reinterpret_cast<std::uintptr_t>(key)};
}

/// Lights rank by the text of their key, which is the same in every run, not by where the key lies in memory,
/// which is not. A light without a fragment, or without a key, has nothing to wire and goes last, so that it
/// takes no input of a light that has one.
std::pair<bool, std::wstring_view> KeyRank(AFragmentInstance* instance) {
    const UString* key = instance->Key(kNoStamp, ADrawContext::EmptyGraphicScheme());
    return key && instance->ShaderFragment() ? std::pair(false, key->View())
                                             : std::pair(true, std::wstring_view());
}

/// Outside unlimited-light mode the lights keep the places that lights hold among the other instances, but
/// take them in the order of their keys, lights of one key in the order they were added: equal sets of
/// lights then wire alike and share their compiled effects, whatever order the host added them in.
void OrderLightsByKey(_ArrayList<AFragmentInstance*>& sorted) {
    std::vector<int> places;
    std::vector<AFragmentInstance*> lights;
    for (int i = 0; i < sorted.Count(); ++i) {
        if (AsLight(sorted[i])) {
            places.push_back(i);
            lights.push_back(sorted[i]);
        }
    }
    std::ranges::stable_sort(lights, {}, KeyRank);
    for (std::size_t k = 0; k < places.size(); ++k) {
        sorted[places[k]] = lights[k];
    }
}

UString* ConeTracingKeyOf(const VoxelConeTracingSetting* setting) {
    return setting ? setting->Key() : nullptr;
}

} // namespace

LightSetCache& GraphicScheme::LightSetTable() {
    static LightSetCache table;
    return table;
}

EnvironmentInstance* GraphicScheme::CreateAmbientShader() {
    const AutoPtr<AFragment> fragment = ObjModel::Factory().CreateAs<AFragment>(VYR_NAME(L"ambientShader"));
    if (!fragment) {
        return nullptr;
    }
    auto* ambient = new EnvironmentInstance;
    ambient->ShaderFragment(fragment);
    ambient->TargetParamName(VYR_NAME(L"ambientIn"));
    ambient->Name(VYR_NAME(L"ambientShader"));
    return ambient;
}

GraphicScheme::GraphicScheme() : mAmbientShader(CreateAmbientShader()) {
    if (AFragmentInstance* ambient = mAmbientShader) {
        mInstances.Add(ambient);
        // The first key names it, so that effects compiled with it are not taken for those of a scheme
        // without it.
        mContentChanged = true;
    }
}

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
    for (AFragmentInstance* instance : other.mInstances) {
        const AutoPtr<AFragmentInstance> clone = instance->Clone();
        if (!clone || !mInstances.Add(clone)) {
            continue;
        }
        if (FeedsAmbient(*clone)) {
            mAmbientShader = clone;
        }
        if (LightInstance* light = AsLight(clone)) {
            mLights.Add(light);
        }
        // The fields name the listed instances, so that the setters find them.
        if (instance == other.mOITInstance.Get()) {
            mOITInstance = static_cast<OITInstance*>(clone.Get());
        } else if (instance == other.mSSAOTargetInstance.Get()) {
            mSSAOTargetInstance = static_cast<SSAOTargetInstance*>(clone.Get());
        }
    }
    if (const VoxelConeTracingSetting* setting = other.mVoxelConeTracing) {
        mVoxelConeTracing = new VoxelConeTracingSetting(*setting);
        mConeTracingKey = setting->Key();
    }
    mNativeStart = other.mNativeStart;
    mNativeCount = other.mNativeCount;
    mShadowedStart = other.mShadowedStart;
    mShadowedCount = other.mShadowedCount;
    // The clone of the ambient shader holds the source's sum; the first sorting tells whether lights change
    // it, as does a sum the source still owes.
    mLightsChanged = other.mLightsChanged;
    CountActivationChange();
}

GraphicScheme& GraphicScheme::operator=(const GraphicScheme& other) {
    if (this == &other) {
        return *this;
    }
    IPlugInObject::operator=(other);
    mInstances = other.mInstances;
    mLights = other.mLights;
    mAmbientShader = other.mAmbientShader;
    mSwitches = other.mSwitches;
    mOITInstance = other.mOITInstance;
    mSSAOTargetInstance = other.mSSAOTargetInstance;
    mVoxelConeTracing = other.mVoxelConeTracing;
    mConeTracingKey = other.mConeTracingKey;
    mCompositeKey = other.mCompositeKey;
    mActivateCompositeKey = other.mActivateCompositeKey;
    mKeyStamp = other.mKeyStamp;
    mContentChanged = other.mContentChanged;
    mReceiveShadowChanged = other.mReceiveShadowChanged;
    mActiveLightSet = other.mActiveLightSet;
    mSorted = false;
    // The shared ambient shader holds the source's sum, unless the source still owes one; the lights taken
    // count as new to the next sorting.
    mLightsChanged = other.mLightsChanged;
    mSortedAnyLight = false;
    mAmbientStamp = -1;
    mLightDataFrame = -1;
    CountActivationChange();
    return *this;
}

GraphicScheme::~GraphicScheme() {
    mInstances.Clear();
}

void GraphicScheme::MarkInstancesChanged() {
    mContentChanged = true;
    mSorted = false;
    mActiveLightSet = nullptr;
    CountActivationChange();
}

void GraphicScheme::CountActivationChange() {
    mActivationRevision = gActivationRevisions.fetch_add(1, std::memory_order_relaxed) + 1;
}

int GraphicScheme::FindImageBasedLighting() const {
    int index = InstanceCount() - 1;
    while (index >= 0 && !IsImageBasedLighting(*Instance(index))) {
        --index;
    }
    return index;
}

bool GraphicScheme::AddInstance(AFragmentInstance* instance, int position) {
    if (!instance || mInstances.Contains(instance)) {
        return false;
    }
    // Every refusal is known before the image-based lighting that the instance would replace goes.
    const int replaced = IsImageBasedLighting(*instance) ? FindImageBasedLighting() : -1;
    AFragmentInstance* leaving = replaced >= 0 ? Instance(replaced) : nullptr;
    const int at = replaced >= 0 && replaced < position ? position - 1 : position;
    const bool feedsAmbient = FeedsAmbient(*instance);
    if (at < 0 || at > InstanceCount() - (leaving ? 1 : 0) ||
        (feedsAmbient && mAmbientShader && mAmbientShader != leaving)) {
        return false;
    }
    if (leaving) {
        RemoveInstance(leaving);
    }
    // A light missing from the light list would be drawn by no pass, so it takes its place there first; the
    // instance list holds a reference, which a refusal must not have taken and dropped again.
    LightInstance* light = AsLight(instance);
    int lightAt = -1;
    if (light) {
        lightAt = mLights.Count();
        for (int i = at; i < InstanceCount(); ++i) {
            if (LightInstance* next = AsLight(Instance(i))) {
                lightAt = mLights.IndexOf(next);
                break;
            }
        }
        if (!mLights.Insert(lightAt, light)) {
            return false;
        }
    }
    if (!mInstances.Insert(at, instance)) {
        if (light) {
            mLights.RemoveAt(lightAt);
        }
        return false;
    }
    if (light) {
        mLightsChanged = true;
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
    if (instance == mOITInstance.Get()) {
        mOITInstance.Reset();
    }
    if (instance == mSSAOTargetInstance.Get()) {
        mSSAOTargetInstance.Reset();
    }
    if (LightInstance* light = AsLight(instance)) {
        mLights.Remove(light);
        mLightsChanged = true;
    }
    mSortedInstances.Remove(instance);
    mEnabledLights.Clear();
    mInstances.RemoveAt(index);
    MarkInstancesChanged();
    return true;
}

void GraphicScheme::RemoveAllInstances() {
    mSortedInstances.Clear();
    mEnabledLights.Clear();
    mLights.Clear();
    mOITInstance.Reset();
    mSSAOTargetInstance.Reset();
    mInstances.Clear();
    mAmbientShader.Reset();
    mLightsChanged = true;
    MarkInstancesChanged();
}

void GraphicScheme::SetManyLight(bool on) {
    mContentChanged |= std::exchange(mSwitches.manyLight, on) != on;
}

void GraphicScheme::SetUnlimitedLight(bool on) {
    if (std::exchange(mSwitches.unlimitedLight, on) != on) {
        mSorted = false;
        CountActivationChange();
    }
    if (!on) {
        ActivateLightSet(nullptr);
    }
}

void GraphicScheme::ManyLightEnable(bool on) {
    SetUnlimitedLight(!on);
    SetManyLight(on);
}

void GraphicScheme::ReceiveShadow(bool on) {
    if (std::exchange(mSwitches.receiveShadow, on) != on) {
        mReceiveShadowChanged = true;
        CountActivationChange();
    }
}

void GraphicScheme::OITMode(EOITMode mode) {
    mSwitches.oitMode = mode;
    if (OITInstance* current = mOITInstance; current && current->OITMode() == mode) {
        return;
    }
    if (const AutoPtr<OITInstance> old = mOITInstance; old) {
        RemoveInstance(old);
        mOITInstance.Reset();
    }
    const int value = static_cast<int>(mode);
    if (value >= 1 && value <= 8) {
        const AutoPtr<OITInstance> instance = new OITInstance;
        instance->OITMode(mode);
        if (AddInstance(instance)) {
            mOITInstance = instance;
        }
    }
}

void GraphicScheme::SSAOTargets(bool on) {
    const bool present = mSSAOTargetInstance != nullptr;
    if (on == mSwitches.ssaoTargets && present == on) {
        return;
    }
    mSwitches.ssaoTargets = on;
    mContentChanged = true;
    if (on && !present) {
        const AutoPtr<SSAOTargetInstance> instance = new SSAOTargetInstance;
        instance->ShaderFragment(
            AutoPtr<AFragment>(ObjModel::Factory().CreateAs<AFragment>(VYR_NAME(L"SSAOMRTPixelOutput"))));
        if (AddInstance(instance)) {
            mSSAOTargetInstance = instance;
        }
    } else if (!on && present) {
        const AutoPtr<SSAOTargetInstance> old = mSSAOTargetInstance;
        RemoveInstance(old);
        mSSAOTargetInstance.Reset();
    }
}

void GraphicScheme::VoxelConeTracing(VoxelConeTracingSetting* setting) {
    if (setting != mVoxelConeTracing.Get()) {
        mVoxelConeTracing = setting;
        CountActivationChange();
    }
}

void GraphicScheme::ActivateLightSet(LightSet* set) {
    if ((!set || mSwitches.unlimitedLight) && std::exchange(mActiveLightSet, set) != set) {
        CountActivationChange();
    }
}

EFeatureLevel GraphicScheme::RequiredFeatureLevel() const {
    const EFeatureLevel level = Utilities::OITRequiredFeatureLevel(*this);
    const VoxelConeTracingSetting* setting = mVoxelConeTracing;
    if (!setting) {
        return level;
    }
    const bool compute = setting->Mode() == EVoxelConeTracingMode::Voxelization ||
                         setting->Mode() == EVoxelConeTracingMode::ConeTracing;
    return std::max(level, compute ? EFeatureLevel::Level5_0 : EFeatureLevel::Level2_0);
}

const _ArrayList<AFragmentInstance*>& GraphicScheme::GetSortedInstanceTable() {
    SortFragmentInstances();
    return mSortedInstances;
}

bool GraphicScheme::SortFragmentInstances() {
    if (mSorted) {
        return true;
    }
    mSortedInstances.Clear();
    // A light or another environment switched off is drawn as if it were not listed; the ambient shader,
    // which the scheme feeds, always is.
    for (AFragmentInstance* instance : mInstances) {
        const EnvironmentInstance* environment = AsEnvironment(instance);
        if (!environment || environment->Enabled() || instance == mAmbientShader) {
            mSortedInstances.Add(instance);
        }
    }
    if (mSwitches.unlimitedLight) {
        std::ranges::sort(mSortedInstances, {}, SortRank);
    } else {
        OrderLightsByKey(mSortedInstances);
    }
    CountLights();
    // Lights switched on or off change the sum of the ambient colours. A sorting that keeps the lights, as
    // the first of a scheme without lights does, leaves the ambient input as it is: with its own default
    // until some light gives the scheme a sum.
    mLightsChanged |= TakeSortedLights();
    AssignUniqueIDs();
    // A photometric light writes its fragment's inputs at every activation.
    mActivationRepeats = std::ranges::none_of(mSortedInstances, [](AFragmentInstance* instance) {
        return InterfaceCast<PhotometricLightInstance>(instance) != nullptr;
    });
    mSorted = true;
    return false;
}

bool GraphicScheme::TakeSortedLights() {
    const bool any = std::ranges::any_of(
        mSortedInstances, [](AFragmentInstance* instance) { return AsLight(instance) != nullptr; });
    return std::exchange(mSortedAnyLight, any) || any;
}

void GraphicScheme::CountLights() {
    mNativeStart = mNativeCount = mShadowedStart = mShadowedCount = 0;
    mEnabledLights.Clear();
    if (mSwitches.unlimitedLight) {
        for (int i = 0; i < mSortedInstances.Count(); ++i) {
            if (const LightInstance* light = AsLight(mSortedInstances[i])) {
                const bool shadowed = light->Shadower() != nullptr;
                if ((shadowed ? mShadowedCount : mNativeCount)++ == 0) {
                    (shadowed ? mShadowedStart : mNativeStart) = i;
                }
            }
        }
        return;
    }
    // Disabled lights are not drawn in this mode either.
    for (LightInstance* light : mLights) {
        if (light->Enabled()) {
            mEnabledLights.Add(light);
        }
    }
    mNativeCount = mEnabledLights.Count();
    if (mNativeCount > 0 && mEnabledLights[0]->Shadower()) {
        mNativeCount -= 1;
        mShadowedCount = 1;
        mNativeStart = 1;
    }
}

void GraphicScheme::AssignUniqueIDs() {
    CountActivationChange();
    AFragmentInstance::UniqueIDGenerator& generator = mIDGenerator;
    generator.Reset();
    mNames.Clear();
    mNameStarts.clear();
    if (mAmbientShader) {
        mAmbientShader->UniqueID(generator, mNames);
    }
    for (AFragmentInstance* instance : mSortedInstances) {
        const bool namedAlready = instance == mAmbientShader;
        mNameStarts.push_back(namedAlready ? 0 : mNames.Count());
        if (!namedAlready) {
            instance->UniqueID(generator, mNames);
        }
    }
}

void GraphicScheme::NameLightSet(LightSet& set) {
    SortFragmentInstances();
    set.mNames.Clear();
    set.mNameStarts.clear();
    mIDGenerator.Reset();
    if (mAmbientShader) {
        mAmbientShader->UniqueID(mIDGenerator, set.mNames);
    }
    for (const int index : set) {
        AFragmentInstance* instance = mSortedInstances[index];
        const bool namedAlready = instance == mAmbientShader;
        set.mNameStarts.push_back(namedAlready ? 0 : set.mNames.Count());
        if (!namedAlready) {
            instance->UniqueID(mIDGenerator, set.mNames);
        }
    }
    // The instances keep the name they were given last, which spares naming them again; they take the
    // scheme's back.
    AssignUniqueIDs();
}

template <class Visit>
void GraphicScheme::ForEachActivated(Visit visit) {
    SortFragmentInstances();
    if (const LightSet* set = mActiveLightSet) {
        const bool named = set->IsNamed();
        for (int position = 0; position < set->Count(); ++position) {
            const int index = (*set)[position];
            UString** names = named ? set->NamesAt(position) : NamesOf(index);
            visit(index, names);
        }
        return;
    }
    for (int i = 0; i < mSortedInstances.Count(); ++i) {
        visit(i, NamesOf(i));
    }
}

bool GraphicScheme::IsInstanceActivated(AFragmentInstance* instance) {
    SortFragmentInstances();
    const int index = mSortedInstances.IndexOf(instance);
    return index >= 0 && (!mActiveLightSet || mActiveLightSet->Contains(index));
}

LightInstance* GraphicScheme::LightAt(int position) const {
    if (mSwitches.unlimitedLight) {
        return position >= 0 && position < mSortedInstances.Count() ? AsLight(mSortedInstances[position])
                                                                    : nullptr;
    }
    return position >= 0 && position < mEnabledLights.Count() ? mEnabledLights[position] : nullptr;
}

LightInstance* GraphicScheme::SetLightAt(int positionInSet) const {
    const LightSet& set = *mActiveLightSet;
    if (positionInSet < 0 || positionInSet >= set.Count()) {
        return nullptr;
    }
    const int index = set[positionInSet];
    return index >= 0 && index < mSortedInstances.Count() ? AsLight(mSortedInstances[index]) : nullptr;
}

int GraphicScheme::ActivatedLightCount() {
    SortFragmentInstances();
    const LightSet* set = mActiveLightSet;
    return set ? set->mShadowedCount + set->mNativeCount : mShadowedCount + mNativeCount;
}

LightInstance* GraphicScheme::GetActivatedLight(int index) {
    if (index < 0 || index >= ActivatedLightCount()) {
        return nullptr;
    }
    if (const LightSet* set = mActiveLightSet) {
        return SetLightAt((set->mShadowedCount > 0 ? set->mShadowedStart : set->mNativeStart) + index);
    }
    if (mSwitches.unlimitedLight) {
        return LightAt((mShadowedCount > 0 ? mShadowedStart : mNativeStart) + index);
    }
    return LightAt(index);
}

LightInstance* GraphicScheme::GetActivatedNativeLight(int index) {
    SortFragmentInstances();
    if (const LightSet* set = mActiveLightSet) {
        return index >= 0 && index < set->mNativeCount ? SetLightAt(set->mNativeStart + index) : nullptr;
    }
    return index >= 0 && index < mNativeCount ? LightAt(mNativeStart + index) : nullptr;
}

LightInstance* GraphicScheme::GetActivatedShadowedLight(int index) {
    SortFragmentInstances();
    if (const LightSet* set = mActiveLightSet) {
        return index >= 0 && index < set->mShadowedCount ? SetLightAt(set->mShadowedStart + index) : nullptr;
    }
    return index >= 0 && index < mShadowedCount ? LightAt(mShadowedStart + index) : nullptr;
}

int GraphicScheme::NativeLightCount() {
    SortFragmentInstances();
    return mNativeCount;
}

int GraphicScheme::NativeLightStart() {
    SortFragmentInstances();
    return mNativeStart;
}

int GraphicScheme::ShadowedLightCount() {
    SortFragmentInstances();
    return mShadowedCount;
}

int GraphicScheme::ShadowedLightStart() {
    SortFragmentInstances();
    return mShadowedStart;
}

bool GraphicScheme::AnyInstanceModified() const {
    return std::ranges::any_of(mInstances, [this](const AFragmentInstance* instance) {
        return instance->ModifiedTag(AFragmentInstance::WHOLE_INSTANCE) > mKeyStamp;
    });
}

UString* GraphicScheme::BuildCompositeKey(std::int64_t stamp) {
    KString key;
    const auto append = [&key](const UString* term) { key.Add(key.IsEmpty() ? "" : "_", term); };
    for (AFragmentInstance* instance : mSortedInstances) {
        append(instance->Key(stamp, *this));
    }
    mConeTracingKey = ConeTracingKeyOf(mVoxelConeTracing);
    if (mConeTracingKey) {
        append(mConeTracingKey);
    }
    if (mSwitches.manyLight) {
        append(VYR_NAME(L"ManyLight"));
    }
    return Intern(key.View());
}

void GraphicScheme::RebuildCompositeKey(std::int64_t stamp) {
    // Taking the setting away is a change as well as changing its mode.
    const bool coneTracingChanged = ConeTracingKeyOf(mVoxelConeTracing) != mConeTracingKey;
    if (stamp <= mKeyStamp && !mReceiveShadowChanged && !coneTracingChanged) {
        return;
    }
    // What a light's setters wrote reaches the effects through the light's tag; what was written after the
    // light was drawn in this scene waits for the next.
    for (AFragmentInstance* instance : mInstances) {
        if (LightInstance* light = AsLight(instance)) {
            light->StampChanges(stamp);
        } else if (EnvironmentInstance* environment = AsEnvironment(instance)) {
            environment->StampSwitch(stamp);
        }
    }
    if (!mContentChanged && AnyInstanceModified()) {
        MarkInstancesChanged();
    }
    // An instance that is also in another scheme may have been given another name there since.
    if (SortFragmentInstances()) {
        AssignUniqueIDs();
    }
    if (mContentChanged || mReceiveShadowChanged || coneTracingChanged) {
        mCompositeKey = BuildCompositeKey(stamp);
        mContentChanged = false;
        mReceiveShadowChanged = false;
    }
    mKeyStamp = stamp;
}

void GraphicScheme::UpdateActivateCompositeKey(std::int64_t stamp) {
    UpdateCompositeKey(stamp);
    const LightSet* set = mActiveLightSet;
    if (!set) {
        mActivateCompositeKey = mCompositeKey;
        return;
    }
    // A set named on its own names its instances after their keys alone, so that sets of the same keys share
    // one compiled effect; the names of another set follow the instances' places in the scheme.
    const bool named = set->IsNamed();
    KString key;
    for (const int index : *set) {
        if (!key.IsEmpty()) {
            key.Add("_");
        }
        key.Add(mSortedInstances[index]->Key(stamp, *this));
        if (!named) {
            key.Add(index);
        }
    }
    mActivateCompositeKey = Intern(key.View());
}

void GraphicScheme::DefineCBs(EffectEx* effect) {
    // The activated instances alone: those of a light set share their names with the instances of other sets.
    ForEachActivated([&](int index, UString** names) { mSortedInstances[index]->DefineCBs(effect, names); });
}

void GraphicScheme::Activate(ADrawContext& context, EffectEx* effect, bool force) {
    const std::int64_t sceneStamp = context.VirtualDevice().SceneStamp();
    AFragmentInstance* ambient = mAmbientShader;
    // A light that left, as well as one that changed, changes the sum, which is made again only then.
    bool refresh = std::exchange(mLightsChanged, false);
    ForEachActivated([&](int index, UString** names) {
        AFragmentInstance* instance = mSortedInstances[index];
        if (!instance || instance == ambient) {
            return;
        }
        if (const LightInstance* light = AsLight(instance); light && ambient && !refresh) {
            const std::int64_t modified = light->ModifiedTag(AFragmentInstance::WHOLE_INSTANCE);
            const std::int64_t realized = ambient->RealizedTag(AFragmentInstance::WHOLE_INSTANCE);
            refresh = realized < modified && realized != sceneStamp;
        }
        instance->Activate(context, effect, names, force);
    });
    if (!ambient) {
        return;
    }
    if (refresh) {
        const vec3<float> sum = SumAmbient();
        for (int set = 0; set < ambient->ParameterSetCount(); ++set) {
            AParameter* parameter = ambient->Parameters(set)[VYR_NAME(L"ambientIn")];
            if (parameter && parameter->Type() == EParameterType::Color) {
                parameter->Value(sum);
                break;
            }
        }
        ambient->StampModified(AFragmentInstance::WHOLE_INSTANCE, sceneStamp);
    }
    UString** names = mNames.Data();
    ambient->Activate(context, effect, names, force);
}

vec3<float> GraphicScheme::SumAmbient() {
    vec3<float> sum{0, 0, 0};
    ForEachActivated([&](int index, UString**) {
        AFragmentInstance* instance = mSortedInstances[index];
        if (const LightInstance* light = AsLight(instance); light && instance != mAmbientShader) {
            sum += light->LightProperties().AddedAmbientColor();
        }
    });
    return sum;
}

vec3<float> GraphicScheme::UpdateAmbientShader(std::int64_t stamp) {
    if (stamp >= 0 && stamp <= mAmbientStamp) {
        return mAmbientColor;
    }
    mAmbientColor = SumAmbient();
    mAmbientStamp = stamp;
    return mAmbientColor;
}

void GraphicScheme::FindFirstShadower(AFragment*& fragment, UString*& name) {
    fragment = nullptr;
    name = nullptr;
    // The last shadowed light answers: the many-light loop takes its shadower.
    ForEachActivated([&](int index, UString** names) {
        const LightInstance* light = AsLight(mSortedInstances[index]);
        if (AShadower* shadower = light ? light->Shadower() : nullptr) {
            fragment = shadower->ShaderFragment();
            name = names[1];
        }
    });
}

AFragment* GraphicScheme::ConnectFragments(MaterialInstance* material, FragmentConnectData& record) {
    SortFragmentInstances();
    AFragment* root = material ? material->ShaderFragment() : nullptr;
    if (!root) {
        return nullptr;
    }
    if (mSwitches.manyLight && mSwitches.oitMode == EOITMode::None &&
        ConnectManyLights(*material, record, root)) {
        return root;
    }
    if (AParameter* environment = root->Input(VYR_NAME(L"environmentSelector"))) {
        environment->AsInt(0);
    }
    // Before the wiring feeds it: a material without this input takes no lights, and leaves none out.
    const bool takesLights = root->Input(VYR_NAME(L"light0")) != nullptr;
    AAttachable scratch;
    ForEachActivated([&](int index, UString** names) {
        if (AFragmentInstance* instance = mSortedInstances[index]) {
            instance->ConnectToGraph(root, material, scratch, record.mConnectedInputs, names, *this);
        }
    });
    if (takesLights) {
        WarnOfUnwiredLights();
    }
    FeedUnfedLightInputs(*root);
    return root;
}

void GraphicScheme::WarnOfUnwiredLights() {
    ForEachActivated([&](int index, UString**) {
        LightInstance* light = AsLight(mSortedInstances[index]);
        if (!light || light->LightProperties().IsDegenerate()) {
            return;
        }
        const AFragment* fragment = light->ShaderFragment();
        const OutParameter* output = fragment ? fragment->Output(0) : nullptr;
        if (output && output->ConnectionCount() > 0) {
            return;
        }
        // A light that has a fragment found no input left; one of a kind without a fragment has nothing to
        // wire.
        const auto type = static_cast<std::size_t>(light->LightProperties().Type());
        if (fragment || type >= LightTypeNames.size()) {
            WarnOfDroppedLights();
            return;
        }
        const std::uint32_t bit = 1u << type;
        if (!(std::exchange(mWarnedLightDrops, mWarnedLightDrops | bit) & bit)) {
            ObjModel::Warning(L"Lights of this type have no shade fragment and are not drawn.",
                              LightTypeNames[type]);
        }
    });
}

void GraphicScheme::WarnOfDroppedLights() {
    if (!(std::exchange(mWarnedLightDrops, mWarnedLightDrops | kTooManyLightsWarned) &
          kTooManyLightsWarned)) {
        ObjModel::Warning(L"The material takes no more lights: the scheme's further lights are not drawn.");
    }
}

void GraphicScheme::UpdateLightInfo(ADrawContext& context) {
    context.VirtualDevice().Caches().LightShadingData().Acquire(context, mLights, mLightInfoArray, mIESAtlas);
}

AVertexBuffer* GraphicScheme::GetLightInfoArray(ADrawContext& context) {
    if (const int frame = Sys::FrameStamp(); frame != mLightDataFrame) {
        UpdateLightInfo(context);
        mLightDataFrame = frame;
    }
    return mLightInfoArray;
}

TextureInstance* GraphicScheme::GetIESAtlasTexture(ADrawContext& context) {
    GetLightInfoArray(context);
    return mIESAtlas;
}

ASamplerState* GraphicScheme::GetIESAtlasSampler(ADrawContext& context) {
    return context.VirtualDevice().Caches().SamplerStates().Acquire(ETextureFilter::Linear,
                                                                    ETextureAddress::Border);
}

LightSetList* GraphicScheme::QueryLightSets(UString* schemeKey, UString* effectKey) {
    LightSetList** found = LightSetTable().Find({schemeKey, effectKey});
    return found ? *found : nullptr;
}

void GraphicScheme::AddLightSets(UString* schemeKey, UString* effectKey, LightSetList* list) {
    LightSetTable().Add({schemeKey, effectKey}, list);
}

void GraphicScheme::ClearLightSetTable() {
    LightSetTable().RemoveAllLightSets();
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
