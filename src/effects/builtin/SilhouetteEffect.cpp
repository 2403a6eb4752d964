#include "vyr/effects/builtin/SilhouetteEffect.h"

#include "effects/builtin/BuiltInProgram.h"
#include "shaders/SilhouetteTexts.h"
#include "vyr/effects/EffectDrawContext.h"

namespace Vyr::Devices {

namespace {

namespace Parameter {
enum : int { DiffuseColor, DrawEdge, PatternTexture };
} // namespace Parameter

enum class Macro { PATTERN, CLIPPING, LOCAL_VIEWER };

namespace Slot {
enum : int { DiffuseColor, DrawEdge, PatternTexture, PatternSampler, PatternTransform };
} // namespace Slot

const BuiltInProgram& SilhouetteProgram() {
    static const BuiltInProgram program{
        .name = "Silhouette",
        .texts = kSilhouetteTexts,
        .macros = {"PATTERN", "CLIPPING", "LOCAL_VIEWER"},
        .semantics = InternAll(
            {L"DiffuseColor", L"DrawEdge", L"PatternTexture", L"PatternSampler", L"PatternTransform"}),
        .stagesName = "Silhouette12",
        .stages = {{EShaderType::Vertex, "SilhouetteVS"},
                   {EShaderType::Geometry, "SilhouetteGS"},
                   {EShaderType::Pixel, "SilhouettePS"}}};
    return program;
}

bool IsPerspective(const ADevMatrix* projection) {
    return projection && (projection->M14 != 0 || projection->M24 != 0 || projection->M34 != 0);
}

} // namespace

SilhouetteEffect::SilhouetteEffect(AVirtualDevice& device) : ABuiltInEffect(device, SilhouetteProgram()) {
    DeclareParameter(L"DiffuseColor", vec3<float>(1), EParameterType::Color);
    DeclareParameter(L"DrawEdge", false);
    DeclareParameter(L"PatternTexture", EParameterType::Texture2).AsTexture(nullptr);
    for (AParameter* parameter : Parameters()) {
        parameter->Semantic(parameter->Name());
    }
    // No InitializeTextureIndexMap: the pattern is not one of a material's textures.
}

IRenderEffect* SilhouetteEffect::CloneEffect(AVirtualDevice& device) {
    return new SilhouetteEffect(device);
}

ABuiltInEffectInstance* SilhouetteEffect::MakeInstance(unsigned id) {
    return new SilhouetteEffectInstance(*this, id);
}

void SilhouetteEffect::Translate(ValueTranslator& values) const {
    values.Copy<vec3<float>>(Parameter::DiffuseColor, Slot::DiffuseColor);
    values.Copy<bool>(Parameter::DrawEdge, Slot::DrawEdge);
    if (values.VariantDefines(Macro::PATTERN)) {
        values.CopyTexture(Parameter::PatternTexture,
                           {Slot::PatternTexture, Slot::PatternSampler, Slot::PatternTransform});
    }
}

SilhouetteEffectInstance* SilhouetteEffectInstance::Clone() const {
    return new SilhouetteEffectInstance(*this);
}

SpecializationKey SilhouetteEffectInstance::ComputeSpecializationKey(const ADrawContext* context) const {
    SpecializationKey key{.sources = SourceBit(EShaderType::Vertex) | SourceBit(EShaderType::Geometry) |
                                     SourceBit(EShaderType::Pixel)};
    key.Define(Macro::PATTERN, PatternMap() != nullptr);
    key.Define(Macro::CLIPPING, HasEnabledClipPlane(context));
    key.Define(Macro::LOCAL_VIEWER, context && IsPerspective(EffectView(*context).ProjMatrix()));
    return key;
}

bool SilhouetteEffectInstance::IsTransparent(const ADrawContext&, const vec4<float>*) const {
    return PatternMap() != nullptr;
}

vec3<float> SilhouetteEffectInstance::DiffuseColor() const {
    return Get<vec3<float>>(Parameter::DiffuseColor);
}

void SilhouetteEffectInstance::DiffuseColor(const vec3<float>& color) {
    Set(Parameter::DiffuseColor, color);
}

bool SilhouetteEffectInstance::DrawEdge() const {
    return Get<bool>(Parameter::DrawEdge);
}

void SilhouetteEffectInstance::DrawEdge(bool draw) {
    Set(Parameter::DrawEdge, draw);
}

TextureInstance* SilhouetteEffectInstance::PatternMap() const {
    return Values().AsTexture(Parameter::PatternTexture);
}

void SilhouetteEffectInstance::PatternMap(TextureInstance* pattern) {
    Values().AsTexture(Parameter::PatternTexture, pattern);
}

} // namespace Vyr::Devices
