#pragma once

#include "vyr/effects/parameters/Parameter.h"
#include "vyr/fragments/FragmentInstance.h"
#include "vyr/objects/Threads.h"

#include <array>
#include <atomic>

namespace Vyr::Devices {

class AFragmentEffectInstance;
class AVirtualDevice;
class IRenderEffect;
class ParameterValues;
class ShaderStageSet;

/// A selector input of a fragment graph, and its index in the material's parameter set; -1 when the graph
/// does not expose the input, whose value then stays as it is.
struct SelectParameter {
    AutoPtr<AParameter> input;
    int index = -1;
};

using SelectParameterList = _ArrayList<SelectParameter>;

/// The shade fragments of one material: a pixel fragment and up to seventeen more, the parameter set gathered
/// from their inputs, and the selectors that pick branches of their graphs. It names the effect that the
/// effect cache compiles from it, and at each draw hands its values to that effect.
///
/// The parameter set, the selectors and the name are caches of the fragments, rebuilt on demand after any
/// fragment changes. The fragments are set from one thread at a time; devices on several threads may key and
/// draw the material at once, and compiles hold the process-wide compile lock.
class VYR_DEVICES_API MaterialInstance : public AFragmentInstanceBase,
                                         public NetObjectCountImpl<MaterialInstance> {
public:
    VYR_OBJECT(MaterialInstance, AFragmentInstanceBase, L"MaterialInstance")

    /// The fragment slots that follow the pixel fragment, in the order of the name and the constant blocks.
    enum class ESlot {
        Normal,
        Normal2,
        Vertex,
        Geometry,
        Gloss,
        Gloss2,
        RotationAngle,
        RotationAngle2,
        Reflectance,
        Reflectance2,
        Roughness,
        Roughness2,
        Anisotropy,
        Anisotropy2,
        PositionInstancing,
        NormalInstancing,
        VectorInstancing,
    };
    static constexpr int SLOT_COUNT = 17;

    /// The names of the two boolean parameters that `BuildParameters` adds: "Instanced" and "MultiDraw".
    static UString* gInstancedFlag;
    static UString* gMultiDrawFlag;

    MaterialInstance();
    explicit MaterialInstance(AFragment* pixel);
    /// The fragments in the order pixel, normal, second normal, vertex, geometry, gloss, second gloss,
    /// rotation angle, second rotation angle, reflectance, second reflectance, roughness, second roughness,
    /// anisotropy, second anisotropy. Any of them may be null.
    MaterialInstance(AFragment* pixel, AFragment* normal, AFragment* normal2, AFragment* vertex,
                     AFragment* geometry, AFragment* gloss, AFragment* gloss2, AFragment* rotationAngle,
                     AFragment* rotationAngle2, AFragment* reflectance, AFragment* reflectance2,
                     AFragment* roughness, AFragment* roughness2, AFragment* anisotropy,
                     AFragment* anisotropy2);
    /// Shares the fragments and copies the name; the parameter set and the selectors are built anew.
    MaterialInstance(const MaterialInstance& other);
    /// Shares the fragments, the parameter set and the selectors.
    MaterialInstance& operator=(const MaterialInstance& other);
    ~MaterialInstance() override;
    MaterialInstance* Clone() const override { return new MaterialInstance(*this); }
    UString* SuperClass() const override { return VYR_NAME(L"Material"); }

    /// The name of the material's fragments, made once: each slot's fragment name, or the slot's label for a
    /// fragment without one, joined by "_" with nothing for an empty slot. A name that was set stays. The
    /// instances of the material's effect ask for it from any thread.
    UString* Name() const override;
    void Name(UString* name) override { AFragmentInstanceBase::Name(name); }

    using AFragmentInstanceBase::ShaderFragment;
    void ShaderFragment(AFragment* fragment) override;

    /// Index 0 is the set that `BuildParameters` built; before that, and for any other index, the shared
    /// empty set.
    AParameterSet& Parameters(int index) override;

    /// The parameter set, built from the fragments' inputs when there is none: the first fragment that brings
    /// a name wins. Also finds the selectors of the fragments that are graphs.
    virtual AParameterSet& BuildParameters();

    /// @name The fragment slots
    /// Each setter takes a reference on the new fragment, lets go of the old one and discards the caches,
    /// even for the fragment it holds.
    /// @{
    virtual void NormalShader(AFragment* fragment) { SetSlot(ESlot::Normal, fragment); }
    virtual AFragment* NormalShader() const { return Slot(ESlot::Normal); }
    virtual void NormalShader2(AFragment* fragment) { SetSlot(ESlot::Normal2, fragment); }
    virtual AFragment* NormalShader2() const { return Slot(ESlot::Normal2); }
    virtual void GlossShader(AFragment* fragment) { SetSlot(ESlot::Gloss, fragment); }
    virtual AFragment* GlossShader() const { return Slot(ESlot::Gloss); }
    virtual void GlossShader2(AFragment* fragment) { SetSlot(ESlot::Gloss2, fragment); }
    virtual AFragment* GlossShader2() const { return Slot(ESlot::Gloss2); }
    virtual void RotationAngleShader(AFragment* fragment) { SetSlot(ESlot::RotationAngle, fragment); }
    virtual AFragment* RotationAngleShader() const { return Slot(ESlot::RotationAngle); }
    virtual void RotationAngleShader2(AFragment* fragment) { SetSlot(ESlot::RotationAngle2, fragment); }
    virtual AFragment* RotationAngleShader2() const { return Slot(ESlot::RotationAngle2); }
    virtual void ReflectanceShader(AFragment* fragment) { SetSlot(ESlot::Reflectance, fragment); }
    virtual AFragment* ReflectanceShader() const { return Slot(ESlot::Reflectance); }
    virtual void ReflectanceShader2(AFragment* fragment) { SetSlot(ESlot::Reflectance2, fragment); }
    virtual AFragment* ReflectanceShader2() const { return Slot(ESlot::Reflectance2); }
    virtual void RoughnessShader(AFragment* fragment) { SetSlot(ESlot::Roughness, fragment); }
    virtual AFragment* RoughnessShader() const { return Slot(ESlot::Roughness); }
    virtual void RoughnessShader2(AFragment* fragment) { SetSlot(ESlot::Roughness2, fragment); }
    virtual AFragment* RoughnessShader2() const { return Slot(ESlot::Roughness2); }
    virtual void AnisotropyShader(AFragment* fragment) { SetSlot(ESlot::Anisotropy, fragment); }
    virtual AFragment* AnisotropyShader() const { return Slot(ESlot::Anisotropy); }
    virtual void AnisotropyShader2(AFragment* fragment) { SetSlot(ESlot::Anisotropy2, fragment); }
    virtual AFragment* AnisotropyShader2() const { return Slot(ESlot::Anisotropy2); }
    virtual void VertexShader(AFragment* fragment) { SetSlot(ESlot::Vertex, fragment); }
    virtual AFragment* VertexShader() const { return Slot(ESlot::Vertex); }
    virtual void GeometryShader(AFragment* fragment) { SetSlot(ESlot::Geometry, fragment); }
    virtual AFragment* GeometryShader() const { return Slot(ESlot::Geometry); }

    /// The generators of instanced drawing, which the compiler uses in place of its own.
    void PositionInsShader(AFragment* fragment) { SetSlot(ESlot::PositionInstancing, fragment); }
    AFragment* PositionInsShader() const { return Slot(ESlot::PositionInstancing); }
    void NormalInsShader(AFragment* fragment) { SetSlot(ESlot::NormalInstancing, fragment); }
    AFragment* NormalInsShader() const { return Slot(ESlot::NormalInstancing); }
    void VectorInsShader(AFragment* fragment) { SetSlot(ESlot::VectorInstancing, fragment); }
    AFragment* VectorInsShader() const { return Slot(ESlot::VectorInstancing); }
    /// @}

    /// Writes the selector values found in `values` into the selector inputs of the graphs, and marks those
    /// inputs changed. Selectors that the graphs do not expose keep their values.
    virtual void SetSelectors(const ParameterValues& values);

    /// Hands the values, or with `force` all of them, to the compiled effect and to the scheme's instances.
    virtual void Activate(ADrawContext& context, EffectEx* effect, const ParameterValues& values, bool force);
    /// The scheme's share of `Activate`, for a draw whose material values the compiled effect holds already.
    void ActivateScheme(ADrawContext& context, EffectEx* effect, bool force);

    /// The compiled effect of this material in `scheme`, from the device's effect cache, which compiles it on
    /// a miss. Without a scheme, a shared scheme without instances. Null when it cannot be made.
    virtual IRenderEffect* CreateEffect(AVirtualDevice& device, GraphicScheme* scheme,
                                        ShaderStageSet* stageSet, const AFragmentEffectInstance& instance);

    /// Gives `effect` (made when null) the compiled effect of the context's scheme and stage set, and defines
    /// its constant blocks. False when the effect already had it, in which case nothing changes.
    virtual bool CreateEffectAndMaps(ADrawContext& context, AutoPtr<EffectEx>& effect,
                                     const AFragmentEffectInstance& instance);

    virtual const SelectParameterList& SelectParams() const { return mSelectParams; }

    /// The value of "Instanced" or "MultiDraw" in `values`; false before `BuildParameters`.
    bool InstancedFlag(const ParameterValues& values) const;
    bool MultiDrawFlag(const ParameterValues& values) const;

    /// Lets go of the shared scheme without instances.
    static void ClearEmptyGraphicScheme();

protected:
    /// Discards the parameter set, the selectors and the name.
    virtual void ShaderChanged();

private:
    static constexpr int SlotIndex(ESlot slot) { return static_cast<int>(slot); }
    AFragment* Slot(ESlot slot) const { return mSlots[SlotIndex(slot)]; }
    void SetSlot(ESlot slot, AFragment* fragment);
    /// The pixel fragment and then the seventeen slots, read through the getters where there are virtual
    /// ones.
    std::array<AFragment*, SLOT_COUNT + 1> FragmentsInNameOrder() const;
    void AddParametersOf(const AFragment* fragment);
    bool FlagValue(UString* name, const ParameterValues& values) const;
    static GraphicScheme& EmptyGraphicScheme(AVirtualDevice& device);
    /// The scheme's key, joined with the stage set's when that is not empty. Devices on other threads may
    /// draw the material at the same time.
    UString* SchemeKeyFor(UString* schemeKey, const ShaderStageSet* stageSet);

    struct JoinedKey {
        UString* schemeKey = nullptr;
        UString* stageKey = nullptr;
        UString* joined = nullptr;
    };

    AutoPtr<AParameterSet> mParameters;
    SelectParameterList mSelectParams;
    std::array<AutoPtr<AFragment, Atomic>, SLOT_COUNT> mSlots;
    JoinedKey mSchemeKeyCache;
    Threads::SpinMutex mSchemeKeyTurn;
    /// The name made from the fragments, apart from a name that was set: keys on several threads make it.
    mutable std::atomic<UString*> mMadeName{nullptr};
};

} // namespace Vyr::Devices
