/*
 * Defines an effect that blends between two colours, and its instance. Inverting the gradient
 * needs no variant of its own: `Translate` exchanges the two colours on their way into the
 * variant, while the instance keeps them as they were set. The key therefore covers clipping, the
 * alpha test and draw order alone.
 */
#include "vyr/effects/builtin/GradientEffect.h"

#include "effects/builtin/BuiltInProgram.h"
#include "shaders/GradientTexts.h"
#include "vyr/effects/EffectDrawContext.h"

namespace Vyr::Devices {

namespace {

enum class Macro { CLIPPING, ALPHA_TEST, DRAW_ORDER_Z };

const BuiltInProgram& GradientProgram() {
    static const BuiltInProgram program{.name = "Gradient",
                                        .texts = kGradientTexts,
                                        .macros = {"CLIPPING", "ALPHA_TEST", "DRAW_ORDER_Z"},
                                        .parameters = GradientEffect::kParameters};
    return program;
}

} // namespace

GradientEffect::GradientEffect(AVirtualDevice& device) : ABuiltInEffect(device, GradientProgram()) {}

IRenderEffect* GradientEffect::CloneEffect(AVirtualDevice& device) {
    return new GradientEffect(device);
}

ABuiltInEffectInstance* GradientEffect::MakeInstance(unsigned id) {
    return new GradientEffectInstance(*this, id);
}

void GradientEffect::Translate(ValueTranslator& values) const {
    // The base class goes first, so that the two colour slots end up with what is written below.
    ABuiltInEffect::Translate(values);
    // A change of any of the three values rewrites both slots. When inverted, a new `Color1`
    // belongs in the slot of `Color2`, and a change of the flag moves both colours.
    if (values.IsDue(Color1ID) || values.IsDue(Color2ID) || values.IsDue(InvertFlagID)) {
        const ParameterValues& source = values.Source();
        const bool inverted = source.AsBool(InvertFlagID);
        // With the flag set, the slot of `Color1` takes the value of `Color2` and the next line
        // does the reverse; without it, each colour goes to its own slot.
        values.Write(SlotOf(Color1ID), source.AsFloat4(inverted ? Color2ID : Color1ID));
        values.Write(SlotOf(Color2ID), source.AsFloat4(inverted ? Color1ID : Color2ID));
    }
}

GradientEffectInstance* GradientEffectInstance::Clone() const {
    return new GradientEffectInstance(*this);
}

SpecializationKey GradientEffectInstance::ComputeSpecializationKey(const ADrawContext* context) const {
    SpecializationKey key;
    key.Define(Macro::CLIPPING, HasEnabledClipPlane(context));
    // A null context counts as having no alpha test, just as it counts as having no clip plane.
    key.Define(Macro::ALPHA_TEST, context && EffectView(*context).AlphaTestEnabled());
    key.Define(Macro::DRAW_ORDER_Z, UseDrawOrderZ());
    return key;
}

bool GradientEffectInstance::IsTransparent(const ADrawContext& context, const vec4<float>* color) const {
    // Both colours are tested, so the answer does not depend on whether the gradient is inverted.
    return Color1().w < 1 || Color2().w < 1 || ExtraAlpha(context, color) < 1;
}

} // namespace Vyr::Devices
