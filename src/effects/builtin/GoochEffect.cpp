#include "vyr/effects/builtin/GoochEffect.h"

#include "effects/builtin/BuiltInProgram.h"
#include "shaders/GoochTexts.h"
#include "vyr/effects/EffectDrawContext.h"

namespace Vyr::Devices {

namespace {

enum class Macro {
    WARM_COOL_COLOR_SOURCE_LITERAL,
    VERTEX_COLORS,
    VERTEX_COLORS_ALPHA,
    EXTRA_COLOR,
    LIGHT_DIR_FROM_SYSTEM,
    FLIP_BACKFACING_NORMALS
};

namespace Slot {
enum : int {
    HighlightColor,
    WarmColor,
    CoolColor,
    BaseColor,
    Opacity,
    DiffuseWarm,
    DiffuseCool,
    Shininess,
    LightDirection
};
} // namespace Slot

const BuiltInProgram& GoochProgram() {
    static const BuiltInProgram program{
        .name = "Gooch",
        .texts = kGoochTexts,
        .macros = {"WARM_COOL_COLOR_SOURCE_LITERAL", "VERTEX_COLORS", "VERTEX_COLORS_ALPHA", "EXTRA_COLOR",
                   "LIGHT_DIR_FROM_SYSTEM", "FLIP_BACKFACING_NORMALS"},
        .semantics = InternAll({L"HighlightColor", L"WarmColor", L"CoolColor", L"BaseColor", L"Opacity",
                                L"DiffuseWarm", L"DiffuseCool", L"Shininess", L"LightDirectionParameter"})};
    return program;
}

} // namespace

GoochEffect::GoochEffect(AVirtualDevice& device) : ABuiltInEffect(device, GoochProgram()) {
    DeclareParameter(L"Highlight Color", vec3<float>(1), EParameterType::Color);
    DeclareParameter(L"Warm Cool Color Source Literal", true);
    DeclareParameter(L"Vertex Color Source", ToBits(ColorSource::Parameter));
    DeclareParameter(L"VertexColorAlphaFlag", false);
    DeclareParameter(L"Warm Color", vec3<float>(0.9f, 0.9f, 0.4f), EParameterType::Color);
    DeclareParameter(L"Cool Color", vec3<float>(0.2f, 0.2f, 0.6f), EParameterType::Color);
    DeclareParameter(L"Base Color", vec3<float>(0), EParameterType::Color);
    DeclareSlider(L"Opacity", 1.0f, 0.0f, 1.0f, 0.1f);
    DeclareParameter(L"Diffuse Warm", 0.65f);
    DeclareParameter(L"Diffuse Cool", 0.1f);
    DeclareParameter(L"Shininess", 50.0f);
    DeclareParameter(L"Light Direction From System", false);
    DeclareParameter(L"Light Direction", EParameterType::Float3);
    InitializeTextureIndexMap();
}

IRenderEffect* GoochEffect::CloneEffect(AVirtualDevice& device) {
    return new GoochEffect(device);
}

ABuiltInEffectInstance* GoochEffect::MakeInstance(unsigned id) {
    return new GoochEffectInstance(*this, id);
}

void GoochEffect::Translate(ValueTranslator& values) const {
    using Instance = GoochEffectInstance;
    values.Copy<vec3<float>>(Instance::HighlightColorID, Slot::HighlightColor);
    if (values.VariantDefines(Macro::WARM_COOL_COLOR_SOURCE_LITERAL)) {
        values.Copy<vec3<float>>(Instance::WarmColorID, Slot::WarmColor);
        values.Copy<vec3<float>>(Instance::CoolColorID, Slot::CoolColor);
    }
    if (!values.VariantDefines(Macro::VERTEX_COLORS) && !values.VariantDefines(Macro::EXTRA_COLOR)) {
        values.Copy<vec3<float>>(Instance::BaseColorID, Slot::BaseColor);
    }
    if (!values.VariantDefines(Macro::VERTEX_COLORS_ALPHA)) {
        values.Copy<float>(Instance::OpacityID, Slot::Opacity);
    }
    values.Copy<float>(Instance::DiffuseWarmID, Slot::DiffuseWarm);
    values.Copy<float>(Instance::DiffuseCoolID, Slot::DiffuseCool);
    values.Copy<float>(Instance::ShininessID, Slot::Shininess);
    if (!values.VariantDefines(Macro::LIGHT_DIR_FROM_SYSTEM) && values.IsDue(Instance::LightDirectionID)) {
        values.Write(Slot::LightDirection, Normalize(values.Source().AsFloat3(Instance::LightDirectionID)));
    }
}

GoochEffectInstance* GoochEffectInstance::Clone() const {
    return new GoochEffectInstance(*this);
}

SpecializationKey GoochEffectInstance::ComputeSpecializationKey(const ADrawContext* context) const {
    const bool vertexColors = VertexColorSource() == GoochEffect::ColorSource::VertexColors;
    SpecializationKey key;
    key.Define(Macro::WARM_COOL_COLOR_SOURCE_LITERAL, WarmCoolColorSourceLiteral());
    key.Define(Macro::VERTEX_COLORS, vertexColors);
    key.Define(Macro::VERTEX_COLORS_ALPHA, vertexColors && VertexColorAlphaFlag());
    key.Define(Macro::EXTRA_COLOR, VertexColorSource() == GoochEffect::ColorSource::ExtraColor);
    key.Define(Macro::LIGHT_DIR_FROM_SYSTEM, LightDirFromSystem());
    key.Define(Macro::FLIP_BACKFACING_NORMALS, context && EffectView(*context).FlipBackFacingNormals());
    return key;
}

bool GoochEffectInstance::IsTransparent(const ADrawContext& context, const vec4<float>* color) const {
    return Opacity() < 1 || ExtraAlpha(context, color) < 1 ||
           (VertexColorSource() == GoochEffect::ColorSource::VertexColors && VertexColorAlphaFlag());
}

} // namespace Vyr::Devices
