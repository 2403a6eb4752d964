#include "vyr/effects/builtin/GradientEffect.h"

#include "effects/builtin/BuiltInProgram.h"
#include "shaders/GradientTexts.h"
#include "vyr/effects/EffectDrawContext.h"

namespace Vyr::Devices {

namespace {

enum class Macro { CLIPPING, ALPHA_TEST, DRAW_ORDER_Z };

namespace Slot {
enum : int { Type, Color1, Color2, Transform };
} // namespace Slot

const BuiltInProgram& GradientProgram() {
    static const BuiltInProgram program{
        .name = "Gradient",
        .texts = kGradientTexts,
        .macros = {"CLIPPING", "ALPHA_TEST", "DRAW_ORDER_Z"},
        .semantics = InternAll({L"Type", L"Color1", L"Color2", L"Transform"})};
    return program;
}

} // namespace

GradientEffect::GradientEffect(AVirtualDevice& device) : ABuiltInEffect(device, GradientProgram()) {
    DeclareParameter(L"Type", ToBits(GradientType::LINEAR));
    DeclareParameter(L"Color 1", vec4<float>(1, 1, 1, 1), EParameterType::ColorAlpha);
    DeclareParameter(L"Color 2", vec4<float>(0, 0, 0, 1), EParameterType::ColorAlpha);
    DeclareParameter(L"Invert Flag", false);
    DeclareParameter(L"Transform", mat4<float>());
    DeclareParameter(L"UseDrawOrderZ", false);
}

IRenderEffect* GradientEffect::CloneEffect(AVirtualDevice& device) {
    return new GradientEffect(device);
}

ABuiltInEffectInstance* GradientEffect::MakeInstance(unsigned id) {
    return new GradientEffectInstance(*this, id);
}

void GradientEffect::Translate(ValueTranslator& values) const {
    values.Copy<int>(TypeID, Slot::Type);
    if (values.IsDue(Color1ID) || values.IsDue(Color2ID) || values.IsDue(InvertFlagID)) {
        const ParameterValues& source = values.Source();
        const bool inverted = source.AsBool(InvertFlagID);
        values.Write(Slot::Color1, source.AsFloat4(inverted ? Color2ID : Color1ID));
        values.Write(Slot::Color2, source.AsFloat4(inverted ? Color1ID : Color2ID));
    }
    values.Copy<mat4<float>>(TransformID, Slot::Transform);
}

GradientEffectInstance* GradientEffectInstance::Clone() const {
    return new GradientEffectInstance(*this);
}

SpecializationKey GradientEffectInstance::ComputeSpecializationKey(const ADrawContext* context) const {
    SpecializationKey key;
    key.Define(Macro::CLIPPING, HasEnabledClipPlane(context));
    key.Define(Macro::ALPHA_TEST, context && EffectView(*context).AlphaTestEnabled());
    key.Define(Macro::DRAW_ORDER_Z, UseDrawOrderZ());
    return key;
}

bool GradientEffectInstance::IsTransparent(const ADrawContext& context, const vec4<float>* color) const {
    return Color1().w < 1 || Color2().w < 1 || ExtraAlpha(context, color) < 1;
}

} // namespace Vyr::Devices
