#pragma once

#include "vyr/draw/sampling/SamplePointSet.h"
#include "vyr/fragments/FragmentInstance.h"
#include "vyr/lights/LightProperties.h"
#include "vyr/lights/Shadower.h"
#include "vyr/objects/math/DevMatrix.h"

#include <utility>

namespace Vyr::Devices {

/// A fragment instance that feeds one input of the material, named by its target input: the scheme's ambient
/// shader, image-based lighting and every light are ones.
class VYR_DEVICES_API EnvironmentInstance : public AFragmentInstance,
                                            public NetObjectCountImpl<EnvironmentInstance> {
public:
    VYR_OBJECT(EnvironmentInstance, AFragmentInstance, L"EnvironmentInstance")

    EnvironmentInstance();
    /// The copy has its own light-to-world matrix.
    EnvironmentInstance(const EnvironmentInstance& other);
    EnvironmentInstance& operator=(const EnvironmentInstance&) = delete;
    ~EnvironmentInstance() override;

    EnvironmentInstance* Clone() const override { return new EnvironmentInstance(*this); }
    UString* SuperClass() const override { return VYR_NAME(L"Environment"); }

    /// Connects the fragment's first output to the target input when their types agree.
    bool ConnectToGraph(AFragment*& root, MaterialInstance* material, AAttachable& scratch,
                        _ArrayList<InParameter*>& connectedInputs, UString** names,
                        const GraphicScheme& scheme) override;

    bool Enabled() const { return mEnabled; }
    /// A light or an environment switched is a change of the schemes that hold it, which they take at their
    /// next scene; one switched off is drawn as if it were not in them.
    void Enabled(bool on) { mSwitched |= std::exchange(mEnabled, on) != on; }
    /// Stamps the instance modified at the scene stamp `stamp` when it was switched since, so that every
    /// scheme holding it sorts and keys again. Called by each scheme that keys with the instance; a scheme
    /// that keyed with it in this scene already would not see a tag of the same stamp, so a switch made
    /// since waits for the next scene.
    void StampSwitch(std::int64_t stamp);
    bool IsPhysicalLight() const { return mIsPhysicalLight; }
    void IsPhysicalLight(bool on) { mIsPhysicalLight = on; }

    /// Writes into the held matrix, which whoever supplied it may share.
    void LightWorld(const mat4<float>& matrix);
    /// Holds that matrix in place of the one before.
    void LightWorld(SharedMatrix* matrix);
    SharedMatrix* LightWorld() const { return mLightWorld; }

private:
    bool mEnabled = true;
    bool mSwitched = false;
    /// The scene stamp at which a scheme last keyed with the instance.
    std::int64_t mKeyedStamp = -1;
    bool mIsPhysicalLight = false;
    AutoPtr<SharedMatrix, Atomic> mLightWorld;
};

/// One scene light: its properties, its standard fragment, and an optional shadower and sample points.
///
/// It feeds the material's inputs "light0", "light1" and so on in the order in which the scheme wires the
/// lights. A shadow light feeds "shadowIrradiance" instead, through its altered shadower.
class VYR_DEVICES_API LightInstance : public EnvironmentInstance, public NetObjectCountImpl<LightInstance> {
public:
    VYR_OBJECT(LightInstance, EnvironmentInstance, L"LightInstance")

    /// The attachment on the wiring's scratch that counts the lights wired so far.
    static UString* LightCountAttachment() { return VYR_NAME(L"LightInstance_Attach_Light_count"); }

    /// A light of type User, without fragment.
    LightInstance();
    LightInstance(ELightType type, bool shadow);
    explicit LightInstance(const BasicLightValues& values);
    /// The copy shares the fragment, so that both write the same inputs, and clones the shadowers.
    LightInstance(const LightInstance& other);
    ~LightInstance() override;

    LightInstance* Clone() const override { return new LightInstance(*this); }
    UString* SuperClass() const override { return VYR_NAME(L"Light"); }

    /// Interns the names of the standard fragments.
    static void InitStaticVariables();
    /// A new copy of the type's standard fragment from the class factory; null for a type that has none.
    static AFragment* CreateStandardLightFragment(ELightType type);
    /// A shadow-map shadower on the standard fragment, which samples with point filtering.
    static AShadower* CreateStandardShadowInstance();

    using EnvironmentInstance::ShaderFragment;
    /// Also links the light values to the fragment's inputs.
    void ShaderFragment(AFragment* fragment) override;
    ALocale* Locale() const override { return mLightProperties.Locale(); }
    void Locale(ALocale* locale) { mLightProperties.DefaultLocale(locale); }

    void UniqueID(UniqueIDGenerator& generator, ListOfPUStrings& names) override;
    void Activate(ADrawContext& context, EffectEx* effect, UString**& names, bool force) override;
    UString* Key(std::int64_t stamp, const GraphicScheme& scheme) override;
    bool ConnectToGraph(AFragment*& root, MaterialInstance* material, AAttachable& scratch,
                        _ArrayList<InParameter*>& connectedInputs, UString** names,
                        const GraphicScheme& scheme) override;
    void DefineCBs(EffectEx* effect, UString**& names) override;

    BasicLightProperties& LightProperties() { return mLightProperties; }
    const BasicLightProperties& LightProperties() const { return mLightProperties; }
    /// Stamps the light, or its shadower, modified at the scene stamp `stamp` when values were written
    /// through the properties, or straight into the light's or its shadower's fragment, since, so that every
    /// effect that holds them copies them again. Values written after the light was activated in that scene
    /// wait for the next one.
    void StampChanges(std::int64_t stamp);

    /// Fills the light's record for the light cache, its position in the context's world locale. False, with
    /// nothing written, for a light whose values are not all finite.
    virtual bool GetShadingData(ADrawContext& context, LightShadingData& record) const;

    /// The view from sample point `sample` of the light (from its origin for an index outside the samples).
    mat4<float> LightView(int sample) const;
    /// The third row of the light-to-world matrix.
    vec3<float> Direction() const;
    /// The translation of the light-to-world matrix.
    vec3<float> Position() const;
    vec3<float> EffectivePosition(int sample) const;
    /// A directional light's samples tilt its direction by up to about a degree.
    vec3<float> EffectiveDirection(int sample) const;

    void Samples(SamplePointSet<vec3<float>>* samples) { mSamples = samples; }
    SamplePointSet<vec3<float>>* Samples() const { return mSamples; }

    /// Holds the shadower, makes this light its parent and links the shadow values to its fragment.
    void Shadower(AShadower* shadower);
    AShadower* Shadower() const { return mShadower; }

protected:
    AShadower* AlterShadower() const { return mAlterShadower; }
    /// The fragment's key, which the form with a scheme extends.
    using AFragmentInstance::generateKey;
    UString* generateKey(const GraphicScheme& scheme);
    /// Off for a light that writes its fragment's inputs itself at each draw, and stamps what it wants sent.
    void WatchInputWrites(bool on) { mWatchesInputWrites = on; }
    /// Whether what the light draws from, kept outside its properties, changed since the last call. Asked
    /// once a scene by each scheme that holds the light, before the light's first activation in it.
    virtual bool TakeOwnChanges() { return false; }

private:
    /// Sample point `sample`, or the origin.
    vec3<float> SampleAt(int sample) const;
    ADevMatrix World() const;

    BasicLightProperties mLightProperties;
    AutoPtr<SamplePointSet<vec3<float>>, Atomic> mSamples;
    AutoPtr<AShadower, Atomic> mShadower;
    AutoPtr<AShadower, Atomic> mAlterShadower;
    /// The scene stamp of the last activation.
    std::int64_t mActivationStamp = -1;
    /// Whether the key was made for a scheme that receives shadows: a light may be in schemes of both kinds,
    /// whose keys for it differ as their wirings do.
    bool mKeyReceivesShadow = true;
    /// Whether values that the host wrote straight into the inputs of the fragment, or of the shadower's,
    /// count as written through the properties.
    bool mWatchesInputWrites = true;
};

} // namespace Vyr::Devices
