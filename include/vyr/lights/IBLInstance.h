#pragma once

#include "vyr/lights/LightInstance.h"

namespace Vyr::Devices {

class OutParameter;

/// The scene's image-based lighting: environment fragments for the material's diffuse, specular (two lobes)
/// and transmitted environment inputs. With an image-based shadower, small shadow graphs darken each term.
///
/// The host gives it its fragments; the library makes none.
class VYR_DEVICES_API IBLInstance : public EnvironmentInstance, public NetObjectCountImpl<IBLInstance> {
public:
    VYR_OBJECT(IBLInstance, EnvironmentInstance, L"IBLInstance")

    /// The parameter sets, by the fragment whose inputs they are.
    enum ESet : int {
        IRRADIANCE = 0,
        SPECULAR,
        SPECULAR_COPY,
        TRANSMITTED,
        IMPORTANCE,
        IMPORTANCE_COPY,
        SET_COUNT
    };

    IBLInstance();
    /// The copy shares the fragments, graphs and shadower.
    IBLInstance(const IBLInstance& other);
    ~IBLInstance() override;

    IBLInstance* Clone() const override { return new IBLInstance(*this); }
    UString* SuperClass() const override { return EnvironmentInstance::InterfaceID(); }

    int ParameterSetCount() const override { return SET_COUNT; }
    AParameterSet& Parameters(int index) override;

    void UniqueID(UniqueIDGenerator& generator, ListOfPUStrings& names) override;
    void Activate(ADrawContext& context, EffectEx* effect, UString**& names, bool force) override;
    UString* Key(std::int64_t stamp, const GraphicScheme& scheme) override;
    bool ConnectToGraph(AFragment*& root, MaterialInstance* material, AAttachable& scratch,
                        _ArrayList<InParameter*>& connectedInputs, UString** names,
                        const GraphicScheme& scheme) override;
    void DefineCBs(EffectEx* effect, UString**& names) override;

    bool UseImportanceSampling() const { return mUseImportanceSampling; }
    void UseImportanceSampling(bool on) { mUseImportanceSampling = on; }

    AFragment* IrradianceShader() const { return mIrradiance; }
    void IrradianceShader(AFragment* fragment);
    /// Also makes the copy "environmentSpecular2" for the second lobe; null clears both.
    AFragment* SpecularShader() const { return mSpecular; }
    void SpecularShader(AFragment* fragment);
    AFragment* SpecularCopy() const { return mSpecularCopy; }
    AFragment* TransmittedIrradianceShader() const { return mTransmitted; }
    void TransmittedIrradianceShader(AFragment* fragment);
    /// Also makes the copy "environmentSpecularImportanceSampling2".
    AFragment* ImportanceSamplingShader() const { return mImportance; }
    AFragment* ImportanceSamplingCopy() const { return mImportanceCopy; }
    void ImportanceSamplingShader(AFragment* fragment);

    /// Must be an image-based shadower. Assigning another one changes the key.
    AShadower* Shadower() const { return mShadower; }
    void Shadower(AShadower* shadower);

protected:
    UString* generateKey() override;
    /// Adapts the shadower's colour combination and makes the shadow graphs, once.
    virtual void CreateAdditionalShadowGraph();
    void ConnectEnvIrradianceWithShadowFragment(OutParameter* source, InParameter*& dest,
                                                _ArrayList<InParameter*>& connectedInputs);
    void ConnectEnvSpecularWithShadowFragment(OutParameter* source, InParameter*& dest,
                                              _ArrayList<InParameter*>& connectedInputs, AFragment* graph);

private:
    /// Where each fragment's unique name lies among the instance's names; -1 for a fragment that is not set.
    struct NameSlots {
        int shadower = -1, irradiance = -1, specular = -1, specularCopy = -1, importance = -1,
            importanceCopy = -1, transmitted = -1;
        /// The instance's own name and those of the fragments that are set.
        int count = 1;
    };
    NameSlots Slots() const;

    void ConnectShadowerToIrradiance(UString** names, const NameSlots& slots,
                                     _ArrayList<InParameter*>& connectedInputs);
    void ConnectIrradiance(MaterialInstance& material, AFragment& target, UString** names,
                           const NameSlots& slots, _ArrayList<InParameter*>& connectedInputs);
    /// The first lobe into "SpecularEnv" and the second into "SpecularEnv1", each importance-sampled when
    /// that is on and the material has all five of the lobe's shaders.
    void ConnectSpecularLobes(MaterialInstance& material, AFragment& target, UString** names,
                              const NameSlots& slots, _ArrayList<InParameter*>& connectedInputs);
    /// Puts the shadow graph between the term and `dest`, fed by the material's normal `source`; `dest` then
    /// names the graph's "start", which the term is to feed. False, changing nothing, when the graph, the
    /// normal or the destination is missing.
    bool ConnectShadowGraph(OutParameter* source, InParameter*& dest,
                            _ArrayList<InParameter*>& connectedInputs, AFragment* graph,
                            UString* sourceInput);

    AutoPtr<AFragment, Atomic> mIrradiance;
    AFragmentInstance::BaseName mIrradianceName;
    AutoPtr<AFragment, Atomic> mSpecular;
    AutoPtr<AFragment, Atomic> mSpecularCopy;
    AFragmentInstance::BaseName mSpecularName;
    AFragmentInstance::BaseName mSpecularCopyName;
    AutoPtr<AFragment, Atomic> mTransmitted;
    AFragmentInstance::BaseName mTransmittedName;
    bool mUseImportanceSampling = false;
    AutoPtr<AFragment, Atomic> mImportance;
    AutoPtr<AFragment, Atomic> mImportanceCopy;
    AFragmentInstance::BaseName mImportanceName;
    AFragmentInstance::BaseName mImportanceCopyName;
    AutoPtr<AShadower, Atomic> mShadower;
    AutoPtr<AFragment, Atomic> mIrradianceShadowGraph;
    AutoPtr<AFragment, Atomic> mSpecularShadowGraphs[2];
    AutoPtr<AFragment, Atomic> mShadowIrradiance;
    bool mShadowerChanged = false;
};

} // namespace Vyr::Devices
