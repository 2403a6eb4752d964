#pragma once

#include "vyr/effects/EffectScheme.h"
#include "vyr/effects/OITMode.h"
#include "vyr/fragments/FragmentInstance.h"
#include "vyr/objects/HashTable.h"
#include "vyr/objects/math/Vector.h"
#include "vyr/system/Types.h"

#include <vector>

namespace Vyr::Devices {

class AVertexBuffer;
class ASamplerState;
class EnvironmentInstance;
struct FragmentConnectData;
class FragmentGraph;
class LightInstance;
class LightSet;
class LightSetCache;
class LightSetList;
class MaterialInstance;
class OITInstance;
class SSAOTargetInstance;
class TextureInstance;
class VoxelConeTracingSetting;

/// The scene's side of shading: the fragment instances that every material drawn with the scheme is wired to,
/// and the switches that change the generated shaders. Its composite key names all that for the effect cache.
///
/// Sorting, names and keys are made on demand by whoever asks, and there is no lock.
class VYR_DEVICES_API GraphicScheme : public ARefCounted,
                                      public IPlugInObject,
                                      public AAttachable,
                                      public IEffectScheme,
                                      public NetObjectCountImpl<GraphicScheme> {
public:
    VYR_OBJECT(GraphicScheme, ARefCounted, L"GraphicScheme")

    /// Holds only the ambient shader, when the library has its fragment.
    GraphicScheme();
    /// The copy has clones of the instances; an assignment shares them.
    GraphicScheme(const GraphicScheme& other);
    GraphicScheme& operator=(const GraphicScheme& other);
    ~GraphicScheme() override;
    GraphicScheme* Clone() const override { return new GraphicScheme(*this); }
    UString* SuperClass() const override { return InterfaceID(); }

    /// @name Instances, in the order of their insertion
    /// @{
    /// Refuses null, an instance that is listed, a second ambient shader and a position outside 0 to the
    /// count. An image-based-lighting instance replaces the one before it.
    bool AddInstance(AFragmentInstance* instance) { return AddInstance(instance, InstanceCount()); }
    bool AddInstance(AFragmentInstance* instance, int position);
    bool RemoveInstance(AFragmentInstance* instance);
    void RemoveAllInstances();
    int InstanceCount() const { return mInstances.Count(); }
    AFragmentInstance* Instance(int index) const { return mInstances[index]; }
    /// The instance that feeds the input "ambientIn", or null.
    AFragmentInstance* AmbientShader() const { return mAmbientShader; }
    /// The listed lights, enabled or not, in the order of the instances.
    int LightCount() const { return mLights.Count(); }
    LightInstance* Light(int index) const { return mLights[index]; }
    /// An environment instance on the library's "ambientShader" fragment; null when it has none.
    static EnvironmentInstance* CreateAmbientShader();
    /// @}

    /// @name Instances, in the order of their activation
    /// @{
    const _ArrayList<AFragmentInstance*>& GetSortedInstanceTable();
    /// These two read the last sorting, and do not sort.
    AFragmentInstance* GetSortedInstance(int index) const { return mSortedInstances[index]; }
    int GetSortedIndex(AFragmentInstance* instance) const { return mSortedInstances.IndexOf(instance); }
    /// Whether the instance is sorted and, while a light set is active, in the set.
    bool IsInstanceActivated(AFragmentInstance* instance);
    /// Gives the set's instances the unique names that they would have if they were the scheme's only
    /// instances, the ambient shader's first, so that the passes of lights of the same keys compile alike.
    void NameLightSet(LightSet& set);

    /// The lights of the pass being drawn, which are not held. Only unlimited-light mode accepts a set, and
    /// any change of the instances clears it.
    LightSet* ActivateLightSet() const final { return mActiveLightSet; }
    void ActivateLightSet(LightSet* set);
    /// @}

    /// @name Lights that are drawn
    /// Disabled lights are never activated. Shadow-casting lights come first; outside unlimited-light mode
    /// only the first listed light can be one. The getters answer null for an index outside their count.
    /// @{
    int ActivatedLightCount();
    LightInstance* GetActivatedLight(int index);
    LightInstance* GetActivatedNativeLight(int index);
    LightInstance* GetActivatedShadowedLight(int index);
    int NativeLightCount();
    int NativeLightStart();
    int ShadowedLightCount();
    int ShadowedLightStart();
    /// @}

    /// @name Switches
    /// @{
    /// All lights in one pass, or as many passes as they need. A new scheme is in neither mode, but switching
    /// one of them either way switches the other the opposite way.
    bool ManyLightEnable() const final { return mSwitches.manyLight; }
    void ManyLightEnable(bool on);
    bool UnlimitedLightEnable() const final { return mSwitches.unlimitedLight; }
    void UnlimitedLightEnable(bool on) { ManyLightEnable(!on); }

    bool ReceiveShadow() const final { return mSwitches.receiveShadow; }
    void ReceiveShadow(bool on);
    /// Whether `ReceiveShadow` has changed since the composite key was built.
    bool ReceiveShadowChanged() const { return mReceiveShadowChanged; }

    EOITMode OITMode() const final { return mSwitches.oitMode; }
    /// Lists a transparency instance for the modes 1 to 8, in place of the one before.
    void OITMode(EOITMode mode);
    OITInstance* GetOITInstance() const { return mOITInstance; }

    /// Whether materials also write the targets of screen-space ambient occlusion.
    bool SSAOTargets() const final { return mSwitches.ssaoTargets; }
    void SSAOTargets(bool on);
    SSAOTargetInstance* GetSSAOTargetInstance() const { return mSSAOTargetInstance; }

    /// Held; null switches cone tracing off.
    VoxelConeTracingSetting* VoxelConeTracing() const { return mVoxelConeTracing; }
    void VoxelConeTracing(VoxelConeTracingSetting* setting);

    EFeatureLevel RequiredFeatureLevel() const final;
    /// @}

    /// @name Keys
    /// Both are the empty text until their first update.
    /// @{
    /// Rebuilds the key if anything behind it changed. Apart from `ReceiveShadow`, changes are looked for
    /// only when `stamp`, the device's scene stamp, has advanced.
    void UpdateCompositeKey(std::int64_t stamp) {
        // Every draw asks; within a scene, without a setting of cone tracing before or now, the key stands
        // unless the reception of shadows changed.
        if (stamp > mKeyStamp || mReceiveShadowChanged || mConeTracingKey || mVoxelConeTracing.Get()) {
            RebuildCompositeKey(stamp);
        }
    }
    UString* CompositeKey() const final { return mCompositeKey; }
    /// The key of the activated instances.
    void UpdateActivateCompositeKey(std::int64_t stamp);
    UString* ActivateCompositeKey() const final { return mActivateCompositeKey; }
    /// @}

    /// @name Wiring a material for a compile
    /// @{
    /// Joins the material's fragments to those of the activated instances and answers the fragment whose
    /// first output is the root to compile: the material's pixel fragment, or one put in front of it; null
    /// without a pixel fragment. Records every change in `record` but one: inputs "light0" and
    /// "shadowIrradiance" that nobody fed are fed by null lights, which the scheme keeps for the next call.
    AFragment* ConnectFragments(MaterialInstance* material, FragmentConnectData& record);
    /// Undoes what `ConnectFragments` recorded, for a compile graph built on its root.
    void DisconnectFragments(FragmentGraph* graph, FragmentConnectData& record);
    /// @}

    /// Warns, once for the scheme, that a material takes no more of its lights and leaves the rest out.
    void WarnOfDroppedLights();

    /// Lets each instance tell a newly compiled effect which of its parameters it feeds.
    virtual void DefineCBs(EffectEx* effect);
    /// Hands each activated instance's values to the compiled effect, the ambient shader's last, with the sum
    /// of the activated lights' ambient colours.
    virtual void Activate(ADrawContext& context, EffectEx* effect, bool force);
    /// Changes with all that `Activate` walks apart from the instances' own values: the sorted instances and
    /// their names, the light set, the reception of shadows, lights that come or go; and with the setting of
    /// cone tracing. No two states of any schemes share a revision.
    unsigned ActivationRevision() const { return mActivationRevision; }
    /// Whether `Activate`, called again in the same scene with nothing changed, would do nothing: false while
    /// an activated instance refreshes its fragment at every draw.
    bool ActivationRepeats() const { return mActivationRepeats; }
    /// The sum of the activated lights' ambient colours, kept for a stamp; a negative stamp always sums.
    virtual vec3<float> UpdateAmbientShader(std::int64_t stamp);

    /// @name Light data for shaders
    /// @{
    /// Has the device's light cache write the records of the lights and make their photometric atlas.
    void UpdateLightInfo(ADrawContext& context);
    /// Both bring the light data up to date once per frame.
    AVertexBuffer* GetLightInfoArray(ADrawContext& context);
    TextureInstance* GetIESAtlasTexture(ADrawContext& context);
    /// Linear filtering, clamped to the border.
    static ASamplerState* GetIESAtlasSampler(ADrawContext& context);
    /// @}

    /// @name The light sets of effects, by scheme key and effect key
    /// The table owns its lists. It has no lock: it serves the drawing thread.
    /// @{
    static LightSetList* QueryLightSets(UString* schemeKey, UString* effectKey);
    /// Adds an entry even for a pair that has one; the older one keeps answering.
    static void AddLightSets(UString* schemeKey, UString* effectKey, LightSetList* list);
    static void ClearLightSetTable();
    /// @}

protected:
    void SetManyLight(bool on);
    void SetUnlimitedLight(bool on);

    /// Sorts and names the instances, unless that is current; answers whether it was.
    bool SortFragmentInstances();
    void AssignUniqueIDs();
    /// The fragment and the unique name of the last activated light's shadower; null and null without one.
    void FindFirstShadower(AFragment*& fragment, UString*& name);
    /// Replaces the chain of lights by one shader loop over the light data. False, with nothing changed,
    /// when the material's graph lacks what the loop needs or the library lacks a fragment of the loop.
    bool ConnectManyLights(MaterialInstance& material, FragmentConnectData& record, AFragment*& root);
    /// Feeds the root's inputs "light0" and "shadowIrradiance", if nothing does, from the null lights.
    void FeedUnfedLightInputs(const AFragment& root);
    /// Warns once for each kind of activated light that the wiring left out: lights beyond those the material
    /// takes, and each type of light that has no fragment.
    void WarnOfUnwiredLights();

private:
    struct Switches {
        bool manyLight = false;
        bool unlimitedLight = false;
        bool receiveShadow = true;
        bool ssaoTargets = false;
        EOITMode oitMode = EOITMode::None;
    };

    void MarkInstancesChanged();
    void CountActivationChange();
    /// The work of `UpdateCompositeKey` once it may have to look.
    void RebuildCompositeKey(std::int64_t stamp);
    /// The last listed image-based-lighting instance; -1 when there is none.
    int FindImageBasedLighting() const;
    bool AnyInstanceModified() const;
    UString* BuildCompositeKey(std::int64_t stamp);
    UString** NamesOf(int sortedIndex) const { return mNames.Data() + mNameStarts[sortedIndex]; }
    void CountLights();
    /// Notes whether the sorted list holds lights; answers whether it or the last sorting did, so that the
    /// ambient sum may differ.
    bool TakeSortedLights();
    /// The sorted instances that are drawn, by their sorted index.
    template <class Visit>
    void ForEachActivated(Visit visit);
    /// The light at a position of the sorted list, or of the enabled lights outside unlimited-light mode.
    LightInstance* LightAt(int position) const;
    LightInstance* SetLightAt(int positionInSet) const;
    vec3<float> SumAmbient();
    static LightSetCache& LightSetTable();

    FragmentInstanceList mInstances;
    _ArrayList<LightInstance*> mLights;
    AutoPtr<AFragmentInstance, Atomic> mAmbientShader;
    Switches mSwitches;
    AutoPtr<OITInstance, Atomic> mOITInstance;
    AutoPtr<SSAOTargetInstance, Atomic> mSSAOTargetInstance;
    AutoPtr<VoxelConeTracingSetting, Atomic> mVoxelConeTracing;
    UString* mConeTracingKey = nullptr;

    UString* mCompositeKey = VYR_NAME(L"");
    UString* mActivateCompositeKey = VYR_NAME(L"");
    std::int64_t mKeyStamp = -1;
    bool mContentChanged = false;
    bool mReceiveShadowChanged = false;

    /// The light-type bits of the lights left out of a wiring that were warned of, and one bit for lights
    /// beyond what a material takes: each is said once in the scheme's life.
    static constexpr std::uint32_t kTooManyLightsWarned = 1u << 31;
    std::uint32_t mWarnedLightDrops = 0;

    LightSet* mActiveLightSet = nullptr;
    bool mSorted = false;
    _ArrayList<AFragmentInstance*> mSortedInstances;
    /// Outside unlimited-light mode, the enabled lights in the order of the list.
    _ArrayList<LightInstance*> mEnabledLights;
    ListOfPUStrings mNames;
    AFragmentInstance::UniqueIDGenerator mIDGenerator; ///< Reset for each naming; kept for its storage.
    std::vector<int> mNameStarts; ///< Where in `mNames` the names of each sorted instance begin.
    int mNativeStart = 0;
    int mNativeCount = 0;
    int mShadowedStart = 0;
    int mShadowedCount = 0;

    std::int64_t mAmbientStamp = -1;
    vec3<float> mAmbientColor{0, 0, 0};
    /// Set by every change of the lights, so that the ambient sum is sent again.
    bool mLightsChanged = false;
    /// Whether the last sorting kept a light.
    bool mSortedAnyLight = false;
    unsigned mActivationRevision = 0;
    bool mActivationRepeats = false;

    /// Feed the light and shadow inputs that no instance fed; made on first need.
    AutoPtr<AFragment> mNullLight;
    AutoPtr<AFragment> mNullShadow;

    AutoPtr<AVertexBuffer> mLightInfoArray;
    AutoPtr<TextureInstance> mIESAtlas;
    int mLightDataFrame = -1;
};

} // namespace Vyr::Devices

namespace Vyr::Utilities {

/// The feature level that the scheme's transparency mode needs.
VYR_DEVICES_API Devices::EFeatureLevel OITRequiredFeatureLevel(const Devices::GraphicScheme& scheme);

} // namespace Vyr::Utilities
