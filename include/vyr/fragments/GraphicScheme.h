#pragma once

#include "vyr/effects/EffectScheme.h"
#include "vyr/effects/OITMode.h"
#include "vyr/fragments/FragmentInstance.h"
#include "vyr/system/Types.h"

#include <vector>

namespace Vyr::Devices {

class LightSet;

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

    GraphicScheme() = default;
    /// The copy has clones of the instances; an assignment shares them.
    GraphicScheme(const GraphicScheme& other);
    GraphicScheme& operator=(const GraphicScheme& other) = default;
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
    /// @}

    /// @name Instances, in the order of their activation
    /// @{
    const _ArrayList<AFragmentInstance*>& GetSortedInstanceTable();
    /// These two read the last sorting, and do not sort.
    AFragmentInstance* GetSortedInstance(int index) const { return mSortedInstances[index]; }
    int GetSortedIndex(AFragmentInstance* instance) const { return mSortedInstances.IndexOf(instance); }
    bool IsInstanceActivated(AFragmentInstance* instance) {
        return GetSortedInstanceTable().Contains(instance);
    }
    /// The lights of the pass being drawn, which are not held. Only unlimited-light mode accepts a set, and
    /// any change of the instances clears it.
    LightSet* ActivateLightSet() const final { return mActiveLightSet; }
    void ActivateLightSet(LightSet* set);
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
    void OITMode(EOITMode mode) { mSwitches.oitMode = mode; }

    /// Whether materials also write the targets of screen-space ambient occlusion.
    bool SSAOTargets() const final { return mSwitches.ssaoTargets; }
    void SSAOTargets(bool on);

    EFeatureLevel RequiredFeatureLevel() const final;
    /// @}

    /// @name Keys
    /// Both are the empty text until their first update.
    /// @{
    /// Rebuilds the key if anything behind it changed. Apart from `ReceiveShadow`, changes are looked for
    /// only when `stamp`, the device's scene stamp, has advanced.
    void UpdateCompositeKey(int stamp);
    UString* CompositeKey() const final { return mCompositeKey; }
    /// The key of the activated instances.
    void UpdateActivateCompositeKey(int stamp);
    UString* ActivateCompositeKey() const final { return mActivateCompositeKey; }
    /// @}

    /// Lets each instance tell a newly compiled effect which of its parameters it feeds.
    virtual void DefineCBs(EffectEx* effect);
    /// Hands each instance's values to the compiled effect, the ambient shader's last.
    virtual void Activate(ADrawContext& context, EffectEx* effect, bool force);

protected:
    void SetManyLight(bool on);
    void SetUnlimitedLight(bool on);

    /// Sorts and names the instances, unless that is current; answers whether it was.
    bool SortFragmentInstances();
    void AssignUniqueIDs();

private:
    struct Switches {
        bool manyLight = false;
        bool unlimitedLight = false;
        bool receiveShadow = true;
        bool ssaoTargets = false;
        EOITMode oitMode = EOITMode::None;
    };

    void MarkInstancesChanged();
    /// Answers the position that the instance had; -1 when there was none.
    int RemoveImageBasedLighting();
    bool AnyInstanceModified() const;
    UString* BuildCompositeKey(int stamp);
    UString** NamesOf(int sortedIndex) const { return mNames.Data() + mNameStarts[sortedIndex]; }

    FragmentInstanceList mInstances;
    AutoPtr<AFragmentInstance, Atomic> mAmbientShader;
    Switches mSwitches;

    UString* mCompositeKey = VYR_NAME(L"");
    UString* mActivateCompositeKey = VYR_NAME(L"");
    int mKeyStamp = -1;
    bool mContentChanged = false;
    bool mReceiveShadowChanged = false;

    LightSet* mActiveLightSet = nullptr;
    bool mSorted = false;
    _ArrayList<AFragmentInstance*> mSortedInstances;
    ListOfPUStrings mNames;
    std::vector<int> mNameStarts; ///< Where in `mNames` the names of each sorted instance begin.
};

} // namespace Vyr::Devices

namespace Vyr::Utilities {

/// The feature level that the scheme's transparency mode needs.
VYR_DEVICES_API Devices::EFeatureLevel OITRequiredFeatureLevel(const Devices::GraphicScheme& scheme);

} // namespace Vyr::Utilities
