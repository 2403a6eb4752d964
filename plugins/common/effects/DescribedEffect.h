#pragma once

#include "common/BackEndDevice.h"
#include "common/effect_text/EffectDescription.h"
#include "vyr/effects/FXEffect.h"

#include <memory>
#include <span>
#include <vector>

namespace Vyr::Devices {

/// What the effects of all our back-ends share: it turns the description of an effect text into parameters,
/// techniques and vertex formats, and sends the values to a target that the subclass supplies.
///
/// The first technique starts active. An unsigned parameter arrives at the target as an int with the same
/// bits, a vector of bools or unsigneds as an int vector, and a smaller matrix in the top left of a 4x4 one.
class DescribedEffect : public AFXEffect {
public:
    const EffectText::EffectDescription& Description() const { return *mDescription; }

    void Activate(ADrawContext& context, bool nested) override;
    void Update(ADrawContext& context, const EffectInstance& instance) override;
    void ActivatePass(ADrawContext& context, int pass) override {
        ARenderEffect::ActivatePass(context, pass);
    }
    /// Ignores a technique that the effect does not have, so that one is always active.
    void SetTechnique(int technique) override;
    /// Also has a clone for the other per-thread devices of the same root.
    IRenderEffect* CloneEffect(AVirtualDevice& device) override;

protected:
    DescribedEffect(AVirtualDevice& device, EffectDescriptionPtr description);
    ~DescribedEffect() override;

    const EffectDescriptionPtr& SharedDescription() const { return mDescription; }
    /// The parameter made from each of the description's, in its order; null where the effect has none. The
    /// activation context of each is its declaration until the subclass gives it one of its own.
    std::span<const AutoPtr<AParameter>> DeclaredParameters() const { return mDeclared; }
    /// What `Update` does, with the values sent to `target`: a subclass that knows its target at compile
    /// time calls this without asking `ActivationTarget`. The effect is stamped first, which no activation
    /// reads, so that the activation is the last call and returns straight to the caller.
    void UpdateWith(ADrawContext& context, const EffectInstance& instance,
                    IParameterActivationTarget& target) {
        ARenderEffect::Update(context, instance);
        ActivateParameters(context, instance, &target);
    }

    /// Receives the values during `Update`.
    virtual IParameterActivationTarget& ActivationTarget() = 0;
    /// A new effect of this class and description on a device with the same root; null on failure.
    virtual DescribedEffect* NewSibling(AVirtualDevice& device) const = 0;

private:
    void AddParameters();
    void AddTechnique(const EffectText::Technique& technique);

    EffectDescriptionPtr mDescription; ///< Shared with the clones for other threads' devices.
    std::vector<AutoPtr<AVertexFormat>> mHeldFormats;
    std::vector<AutoPtr<AParameter>> mDeclared;
};

} // namespace Vyr::Devices
