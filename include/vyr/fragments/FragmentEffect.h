#pragma once

#include "vyr/effects/EffectInstance.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/fragments/EffectEx.h"
#include "vyr/objects/HashTable.h"

#include <atomic>
#include <memory>
#include <vector>

namespace Vyr::Devices {

class AFragment;
class GraphicScheme;
class AFragmentEffectInstance;
class MaterialInstance;
class ShaderStageSet;

/// An effect whose shaders are generated from shade fragments.
///
/// It owns a material made of up to fifteen fragments. At each draw it asks the effect cache for the effect
/// compiled from that material for the context's graphic scheme, its stage set and the drawn instance's key,
/// and forwards activation, passes, updates, formats and topologies to that compiled effect. Like every
/// effect, it draws on one thread at a time.
class VYR_DEVICES_API AFragmentEffect : public ARenderEffect, public NetObjectCountImpl<AFragmentEffect> {
public:
    VYR_OBJECT(AFragmentEffect, ARenderEffect, L"Vyr.Devices.AFragmentEffect")

    explicit AFragmentEffect(AVirtualDevice& device);
    ~AFragmentEffect() override;

    /// Makes the material, unless there is one or `pixel` is null, and takes its parameters. The fragments
    /// are in the order of `MaterialInstance`'s constructor; all but the pixel fragment may be null.
    void Initialize(AFragment* pixel, AFragment* normal = nullptr, AFragment* normal2 = nullptr,
                    AFragment* vertex = nullptr, AFragment* geometry = nullptr, AFragment* gloss = nullptr,
                    AFragment* gloss2 = nullptr, AFragment* rotationAngle = nullptr,
                    AFragment* rotationAngle2 = nullptr, AFragment* reflectance = nullptr,
                    AFragment* reflectance2 = nullptr, AFragment* roughness = nullptr,
                    AFragment* roughness2 = nullptr, AFragment* anisotropy = nullptr,
                    AFragment* anisotropy2 = nullptr);

    /// A clone for `device` whose material uses the fragments of these classes, any of which may be null,
    /// to place, orient and transform instances. With a `name` the clone is kept in the device's effect
    /// cache under it, and belongs to the cache; without one the caller holds it. Null when no clone can be
    /// made.
    IRenderEffect* GenerateInstantiableEffect(AVirtualDevice& device, UString* name,
                                              UString* positionGenerator, UString* normalGenerator,
                                              UString* vectorGenerator);

    /// @name The material's fragments; null without a material
    /// @{
    AFragment* PixelShader() const;
    AFragment* NormalShader() const;
    AFragment* NormalShader2() const;
    AFragment* VertexShader() const;
    AFragment* GeomShader() const;
    AFragment* GlossShader() const;
    AFragment* GlossShader2() const;
    AFragment* RotationAngleShader() const;
    AFragment* RotationAngleShader2() const;
    AFragment* ReflectanceShader() const;
    AFragment* ReflectanceShader2() const;
    AFragment* RoughnessShader() const;
    AFragment* RoughnessShader2() const;
    AFragment* AnisotropyShader() const;
    AFragment* AnisotropyShader2() const;
    /// @}

    /// The pixel fragment's name, from `Initialize`.
    virtual UString* FragmentName() const { return mFragmentName; }
    MaterialInstance* Material() const { return mMaterial; }

    /// Null without a material.
    const EffectInstance& DefaultInstance() override;
    /// Null without a material.
    EffectInstance* NewInstance() override;
    /// That of the effect compiled for the instance, or for the default one; the position alone when none
    /// can be compiled.
    AVertexFormat& RequiredVertexFormat(const EffectInstance* instance, ShaderStageSet* stages) override;
    /// That of the compiled effect; none when none can be compiled.
    EPrimitiveType RequiredPrimitiveType(EPrimitiveType type, ShaderStageSet* stages) override;

    void Activate(ADrawContext& context, bool nested) override;
    void Terminate() override;
    /// Finds the compiled effect for the instance, an `AFragmentEffectInstance` of this effect, makes it the
    /// active one and hands it the instance's values.
    void Update(ADrawContext& context, const EffectInstance& instance) override;
    /// 0 while no compiled effect is active.
    int GetPassCount(ADrawContext& context) const override;
    void ActivatePass(ADrawContext& context, int pass) override;

    /// Splits the scheme's lights into groups of at most eight for which an effect compiles, and keeps the
    /// split in the scheme's light-set table. Null for a scheme without lights.
    LightSetList* CreateLightSets(GraphicScheme* scheme) override;

    /// A new effect for `device` on the same fragments; the instancing generators are not carried over.
    IRenderEffect* CloneEffect(AVirtualDevice& device) override;

protected:
    /// The compiled effect that serves this one now; null between compiles and after a failed one.
    IRenderEffect* ActiveEffect() const { return mActiveEffect; }

    /// A new effect of the class `Effect` for `device`, under this one's name and on the same fragments.
    template <class Effect>
    Effect* CloneAs(AVirtualDevice& device) const {
        auto* clone = new Effect(device);
        clone->Name(Name());
        clone->Initialize(PixelShader(), NormalShader(), NormalShader2(), VertexShader(), GeomShader(),
                          GlossShader(), GlossShader2(), RotationAngleShader(), RotationAngleShader2(),
                          ReflectanceShader(), ReflectanceShader2(), RoughnessShader(), RoughnessShader2(),
                          AnisotropyShader(), AnisotropyShader2());
        return clone;
    }

private:
    void SetupInstanceShaders(UString* positionGenerator, UString* normalGenerator, UString* vectorGenerator);
    void ReInitialize();
    /// Stamps the material modified and takes its parameters.
    void TakeMaterialParameters();
    void ChangeActiveEffect(ADrawContext& context, IRenderEffect* compiled);
    /// The update of a draw that is not steady: finds the compiled effect anew and records the marks.
    void UpdateWhole(ADrawContext& context, const AFragmentEffectInstance& drawn);
    /// The update of an instance other than the one of the last whole update.
    void UpdateOther(ADrawContext& context, const EffectInstance& instance);
    /// Activates the scheme on the steady draw's record as a whole update would, and records its marks.
    void ActivateSchemeAgain(ADrawContext& context);

    /// The marks of change that a whole update draws from. A draw with all the same marks finds the same
    /// compiled effect, which holds the material's values already: only the scheme's instances are brought up
    /// to date. The record's keys and effect instance are told by its count of writes, kept with the scheme's
    /// marks.
    struct DrawMarks {
        const AFragmentEffectInstance* instance = nullptr;
        /// Tells the instance from one made later at the same place, or from itself before it took another's
        /// contents, with their effect and id.
        std::uint64_t instanceSerial = 0;
        unsigned valuesRevision = 0;
        unsigned records = 0;
        std::int64_t materialModified = -1;
        const AVirtualDevice* device = nullptr;
        std::int64_t sceneStamp = -1;
        const GraphicScheme* scheme = nullptr;
        UString* schemeKey = nullptr;
        const ShaderStageSet* stages = nullptr;
        UString* stageKey = nullptr;
        /// Whether the device clips by itself, which its capabilities fix for its life.
        bool clipsOnDevice = false;
        bool clipPlanes = false;
    };
    /// What the scheme's last activation on the record left. While all of it holds, activating the scheme
    /// again in the same scene would hand nothing new to the effect.
    struct SchemeMarks {
        unsigned revision = 0;
        unsigned changes = 0;
        unsigned writes = 0;
        const ALocale* worldLocale = nullptr;
        bool repeats = false;

        bool operator==(const SchemeMarks&) const = default;
    };
    /// The last whole update of a draw that can be repeated so.
    struct SteadyDraw {
        DrawMarks marks;
        SchemeMarks scheme;
        /// Held by the instance of `marks` while its serial and its count of records stand.
        EffectEx* record = nullptr;
        EffectInstance* compiledInstance = nullptr;
        IRenderEffect* compiled = nullptr;
    };
    DrawMarks MarksOf(ADrawContext& context, const AFragmentEffectInstance& drawn) const;
    GraphicScheme* SteadyScheme(ADrawContext& context, const AFragmentEffectInstance& drawn) const;
    static SchemeMarks SchemeMarksOf(ADrawContext& context, const EffectEx& record);

    AutoPtr<IRenderEffect, Atomic> mActiveEffect;
    AutoPtr<MaterialInstance, Atomic> mMaterial;
    UString* mFragmentName = nullptr;
    UString* mStageKey;
    SteadyDraw mSteady;
};

/// The instance of an `AFragmentEffect`: its values, the key of the compiled effect that they select, the
/// vertex format that key requires, and, for each device, the record that binds the values to the compiled
/// effect.
class VYR_DEVICES_API AFragmentEffectInstance : public EffectInstance,
                                                public NetObjectCountImpl<AFragmentEffectInstance> {
public:
    VYR_OBJECT(AFragmentEffectInstance, EffectInstance, L"AFragmentEffectInstance")

    AFragmentEffectInstance(IRenderEffect& effect, unsigned id);
    /// Shares the required format and the keys. The records are cloned, and each is bound again to the
    /// compiled effect at the copy's first update on its device, so that the copy's values reach it.
    AFragmentEffectInstance(const AFragmentEffectInstance& other);
    AFragmentEffectInstance& operator=(const AFragmentEffectInstance&) = delete;
    ~AFragmentEffectInstance() override;
    IClone* Clone() const override { return new AFragmentEffectInstance(*this); }

    /// The name of the compiled effect that the values select, for the scene `stamp`: made once per stamp
    /// and value change, and then a lock and two comparisons. With a `device` that has clip planes set, the
    /// key of the variant that clips. Any thread.
    UString* Key(std::int64_t stamp, MaterialInstance& material, AVirtualDevice* device) const;

    /// @name Instanced drawing and multi-draw
    /// By the values of the effect's parameters "Instanced" and "MultiDraw"; false, and for the setters
    /// nothing set, when the effect has no such parameter.
    /// @{
    bool InstancedFlag(bool on) override;
    bool InstancedFlag() const override;
    bool MultiDrawFlag(bool on) override;
    bool MultiDrawFlag() const override;
    bool SupportsMultiDraw() const override;
    /// @}

    void ClearCachedEffect(AVirtualDevice* device) override;

protected:
    /// The key text; the material's name twice when it has selectors, then a value per selector.
    UString* GenerateKey(MaterialInstance& material, bool clipPlanes) const;
    /// The device's record, or null.
    ReturnPtr<EffectEx> GetCachedEffect(AVirtualDevice* device) const;
    void SetCachedEffect(AVirtualDevice* device, AutoPtr<EffectEx>& record) const;

private:
    friend class AFragmentEffect;

    /// The records by `AVirtualDevice::ThreadID`.
    using EffectExHashTable = _HashMap<AutoPtr<EffectEx>, int>;
    /// What a key was made from, so that a new stamp over the same values finds the same key without
    /// building its text again.
    struct KeySource {
        UString* material = nullptr;
        std::vector<int> selectors;
        bool instanced = false;
        bool multiDraw = false;
        UString* key = nullptr;
    };

    /// Whether the keys of `device` name the clipping planes.
    static bool ClipPlanesInUse(const AVirtualDevice* device);
    Threads::SpinMutex& SpinLock() const;
    int FlagIndex(UString* name) const;
    bool Flag(UString* name) const;
    bool Flag(UString* name, bool on);
    /// The key, from the last one made from the same values when there is one. Holds the spin lock.
    UString* KeyFor(MaterialInstance& material, bool clipPlanes) const;
    bool SourceMatches(const KeySource& source, MaterialInstance& material) const;
    void RecordSource(KeySource& source, MaterialInstance& material, UString* key) const;

    mutable AutoPtr<AVertexFormat, Atomic> mRequiredFormat;
    mutable UString* mKey = nullptr;
    mutable UString* mClipPlaneKey = nullptr;
    mutable std::int64_t mKeyStamp = -1;
    mutable bool mFormatDirty = true;
    /// The composite key of the stage set for which the format was found.
    mutable UString* mFormatStageKey = nullptr;
    mutable EffectExHashTable mEffects{41};
    /// Counts the changes of `mEffects`.
    mutable std::atomic<unsigned> mEffectsRevision = 0;
    mutable KeySource mKeySource;
    mutable KeySource mClipPlaneKeySource;
};

} // namespace Vyr::Devices
