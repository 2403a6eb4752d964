#pragma once

#include "vyr/effects/OITMode.h"
#include "vyr/fragments/FragmentInstance.h"

namespace Vyr::Devices {

/// Wraps the material's colour in the output fragment of an order-independent-transparency technique. With
/// the scheme's ambient-occlusion targets on, it also writes them, but not in linked-list mode.
class VYR_DEVICES_API OITInstance : public AFragmentInstance, public NetObjectCountImpl<OITInstance> {
public:
    VYR_OBJECT(OITInstance, AFragmentInstance, L"OITInstance")

    OITInstance() = default;
    /// The copy has the source's mode and fragment, and builds its own replacement graph.
    OITInstance(const OITInstance& other);
    OITInstance& operator=(const OITInstance&) = delete;
    ~OITInstance() override;

    OITInstance* Clone() const override { return new OITInstance(*this); }
    // The spelling is the one by which the class is registered.
    UString* SuperClass() const override { return VYR_NAME(L"OrderIndependentTransparecy"); }

    EOITMode OITMode() const { return mMode; }
    /// Takes the mode's output fragment from the class factory. A mode outside 1 to 8 leaves no fragment.
    void OITMode(EOITMode mode);
    /// The input of the output fragment that takes the material's colour.
    UString* ColorInput() const { return mColorInput; }

    bool ConnectToGraph(AFragment*& root, MaterialInstance* material, AAttachable& scratch,
                        _ArrayList<InParameter*>& connectedInputs, UString** names,
                        const GraphicScheme& scheme) override;

private:
    /// The mode's graph with its final output writing the ambient-occlusion targets as well.
    AFragment* ReplaceSSAOMRTFragment();

    UString* mColorInput = nullptr;
    EOITMode mMode = EOITMode::None;
    AutoPtr<AFragment, Atomic> mReplacement;
    EOITMode mReplacementMode = EOITMode::None;
};

/// Routes the material's colour into an output that also writes depth and normal for screen-space ambient
/// occlusion. It steps aside while transparency is drawn.
class VYR_DEVICES_API SSAOTargetInstance : public AFragmentInstance,
                                           public NetObjectCountImpl<SSAOTargetInstance> {
public:
    VYR_OBJECT(SSAOTargetInstance, AFragmentInstance, L"SSAOTargetInstance")

    SSAOTargetInstance() = default;
    SSAOTargetInstance(const SSAOTargetInstance& other) = default;

    SSAOTargetInstance* Clone() const override { return new SSAOTargetInstance(*this); }
    UString* SuperClass() const override { return VYR_NAME(L"SSAOTarget"); }

    bool ConnectToGraph(AFragment*& root, MaterialInstance* material, AAttachable& scratch,
                        _ArrayList<InParameter*>& connectedInputs, UString** names,
                        const GraphicScheme& scheme) override;
};

} // namespace Vyr::Devices
