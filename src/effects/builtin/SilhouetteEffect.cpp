/*
 * Wraps a program of vertex, geometry and pixel stages, whose variant depends on a pattern
 * texture, on enabled clip planes and on the kind of projection. The effect supplies the program
 * and makes the instances, and each instance holds the values and computes the key that picks the
 * variant. The pattern counts twice: it selects a macro and it makes the instance transparent. The
 * colour and the edge flag are plain values that leave the key alone.
 */
#include "vyr/effects/builtin/SilhouetteEffect.h"

#include "effects/builtin/BuiltInProgram.h"
#include "shaders/SilhouetteTexts.h"
#include "vyr/effects/EffectDrawContext.h"

namespace Vyr::Devices {

namespace {

namespace Parameter {
constexpr const auto& kTable = SilhouetteEffect::kParameters;
enum : int {
    DiffuseColor = RowIndex(kTable, L"DiffuseColor"),
    DrawEdge = RowIndex(kTable, L"DrawEdge"),
    PatternTexture = RowIndex(kTable, L"PatternTexture")
};
} // namespace Parameter

// Kept in the order of the names in SilhouetteProgram, since a macro is known by its position.
enum class Macro { PATTERN, CLIPPING, LOCAL_VIEWER };

const BuiltInProgram& SilhouetteProgram() {
    static const BuiltInProgram program{.name = "Silhouette",
                                        .texts = kSilhouetteTexts,
                                        .macros = {"PATTERN", "CLIPPING", "LOCAL_VIEWER"},
                                        .parameters = SilhouetteEffect::kParameters,
                                        .stagesName = "Silhouette12",
                                        .stages = {{EShaderType::Vertex, "SilhouetteVS"},
                                                   {EShaderType::Geometry, "SilhouetteGS"},
                                                   {EShaderType::Pixel, "SilhouettePS"}}};
    return program;
}

// For a point taken as a row vector, these three entries make w depend on its position. An
// orthographic projection has zeros there and keeps w constant, so it gives false, as does a
// missing matrix.
bool IsPerspective(const ADevMatrix* projection) {
    return projection && (projection->M14 != 0 || projection->M24 != 0 || projection->M34 != 0);
}

} // namespace

SilhouetteEffect::SilhouetteEffect(AVirtualDevice& device) : ABuiltInEffect(device, SilhouetteProgram()) {
    // Each parameter's semantic is replaced by its own name, so the two are the same for the whole
    // effect.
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

SilhouetteEffectInstance* SilhouetteEffectInstance::Clone() const {
    return new SilhouetteEffectInstance(*this);
}

// All three stages are asked for in every variant, the geometry stage included. Without a context
// the projection is unknown, and LOCAL_VIEWER stays undefined.
SpecializationKey SilhouetteEffectInstance::ComputeSpecializationKey(const ADrawContext* context) const {
    SpecializationKey key{.sources = SourceBit(EShaderType::Vertex) | SourceBit(EShaderType::Geometry) |
                                     SourceBit(EShaderType::Pixel)};
    key.Define(Macro::PATTERN, PatternMap() != nullptr);
    key.Define(Macro::CLIPPING, HasEnabledClipPlane(context));
    key.Define(Macro::LOCAL_VIEWER, context && IsPerspective(EffectView(*context).ProjMatrix()));
    return key;
}

// The same test as for the PATTERN macro, so the two agree. Neither the context nor the colour
// passed in has a say.
bool SilhouetteEffectInstance::IsTransparent(const ADrawContext&, const vec4<float>*) const {
    return PatternMap() != nullptr;
}

vec3<float> SilhouetteEffectInstance::DiffuseColor() const {
    return Get<Parameter::kTable, Parameter::DiffuseColor>();
}

void SilhouetteEffectInstance::DiffuseColor(const vec3<float>& color) {
    Set<Parameter::kTable, Parameter::DiffuseColor>(color);
}

bool SilhouetteEffectInstance::DrawEdge() const {
    return Get<Parameter::kTable, Parameter::DrawEdge>();
}

void SilhouetteEffectInstance::DrawEdge(bool draw) {
    Set<Parameter::kTable, Parameter::DrawEdge>(draw);
}

TextureInstance* SilhouetteEffectInstance::PatternMap() const {
    return Values().AsTexture(Parameter::PatternTexture);
}

// Setting or clearing the pattern changes both the variant and the answer of IsTransparent; null
// removes it.
void SilhouetteEffectInstance::PatternMap(TextureInstance* pattern) {
    Values().AsTexture(Parameter::PatternTexture, pattern);
}

} // namespace Vyr::Devices
