#include "vyr/effects/builtin/SolidEffect.h"

#include "effects/builtin/TransparencyMacros.h"
#include "effects/builtin/UnlitProgram.h"
#include "shaders/SolidTexts.h"
#include "vyr/effects/EffectDrawContext.h"
#include "vyr/effects/EffectScheme.h"
#include "vyr/states/DeviceState.h"

namespace Vyr::Devices {

namespace {

namespace SolidParameter {
enum : int {
    InstancedFlag = UnlitParameter::Count,
    AntialiasEnabled,
    ExtrusionEnabled,
    LineLengthLODEnabled,
    LLLODAmount,
    PNTriangleEnabled,
    BezierPatchEnabled,
    StreamOutEnabled,
    TintColor
};
} // namespace SolidParameter

// clang-format off
enum class Macro {
    TEXTURE, DRAW_ORDER_Z, OUTPUT_DEPTH, WEIGHTED_AVERAGE, DEPTH_PEELING_INIT, DEPTH_PEELING_PEEL,
    INSTANCED, CLIPPING, POINT_SPRITE, LINKED_LIST_OIT, VERTEX_COLORS, VERTEX_COLORS_ALPHA,
    EXTRA_COLOR, NO_COLOR_INTERPOLATION, ANTIALIASING_SOLID_PASS, ANTIALIASING_GRADIENT_PASS,
    LINE_LENGTH_LOD, EXTRUSION, WEIGHTED_PRODUCT, TARGET_16BIT, TESSELLATION, PNTRIANGLES,
    BEZIER, RATIONALPATCHES, QUADRICBEZIER, CUBICBEZIER, ALPHA_TEST, TEXTURE_INVERT,
    STREAMOUT, LAYERED_EFFECT, TINT_COLOR
};

namespace Slot {
enum Index : int {
    Color, Opacity, Texture, TextureSampler, TextureTransform, TextureFlag,
    TextureTint, TextureAlphaFlag, TextureDecalFlag, LLLODAmount, TintColor
};
} // namespace Slot

const BuiltInProgram& SolidProgram() {
    static const BuiltInProgram program{
        .name = "Solid",
        .texts = kSolidTexts,
        .macros = {
            "TEXTURE", "DRAW_ORDER_Z", "OUTPUT_DEPTH", "WEIGHTED_AVERAGE", "DEPTH_PEELING_INIT", "DEPTH_PEELING_PEEL",
            "INSTANCED", "CLIPPING", "POINT_SPRITE", "LINKED_LIST_OIT", "VERTEX_COLORS", "VERTEX_COLORS_ALPHA",
            "EXTRA_COLOR", "NO_COLOR_INTERPOLATION", "ANTIALIASING_SOLID_PASS", "ANTIALIASING_GRADIENT_PASS",
            "LINE_LENGTH_LOD", "EXTRUSION", "WEIGHTED_PRODUCT", "TARGET_16BIT", "TESSELLATION", "PNTRIANGLES",
            "BEZIER", "RATIONALPATCHES", "QUADRICBEZIER", "CUBICBEZIER", "ALPHA_TEST", "TEXTURE_INVERT",
            "STREAMOUT", "LAYERED_EFFECT", "TINT_COLOR"},
        .semantics = InternAll({
            L"Color", L"Opacity", L"Texture", L"TextureSampler", L"TextureTransform", L"TextureFlag",
            L"TextureTint", L"TextureAlphaFlag", L"TextureDecalFlag", L"LLLODAmount", L"TintColor"}),
        .stagesName = "Solid12",
        .stages = {
            {EShaderType::Vertex, "VS_Solid"}, {EShaderType::Geometry, "GS_PointSprite"},
            {EShaderType::Pixel, "PS_Solid"}, {EShaderType::Hull, "HS_Solid"}, {EShaderType::Domain, "DS_Solid"}},
        .wholeEffectStage = EShaderType::Unknown};
    return program;
}
// clang-format on

using BezierPatchType = SolidEffect::BezierPatchType;

bool IsQuadratic(BezierPatchType type) {
    return type == BezierPatchType::Quadratic || type == BezierPatchType::RationalQuadratic;
}

bool IsCubic(BezierPatchType type) {
    return type == BezierPatchType::Cubic || type == BezierPatchType::RationalCubic;
}

void DefineColor(SpecializationKey& key, const SolidEffectInstance& instance) {
    DefineUnlit<Macro>(key, instance);
    key.Define(Macro::TEXTURE_INVERT, instance.Texture() && instance.Texture()->Invert());
    key.Define(Macro::TINT_COLOR, instance.TintColor() != vec4<float>(1));
}

void DefineTessellation(SpecializationKey& key, const SolidEffectInstance& instance) {
    const BezierPatchType patch = instance.BezierPatchEnabled();
    if (instance.PNTriangleEnabled()) {
        key.Define(Macro::PNTRIANGLES);
    } else if (IsQuadratic(patch) || IsCubic(patch)) {
        key.Define(Macro::BEZIER);
        key.Define(IsCubic(patch) ? Macro::CUBICBEZIER : Macro::QUADRICBEZIER);
        key.Define(Macro::RATIONALPATCHES,
                   patch == BezierPatchType::RationalQuadratic || patch == BezierPatchType::RationalCubic);
    } else {
        return;
    }
    key.Define(Macro::TESSELLATION);
    key.sources |= SourceBit(EShaderType::Hull) | SourceBit(EShaderType::Domain);
    if (instance.StreamOutEnabled()) {
        key.Define(Macro::STREAMOUT);
        key.sources &= ~SourceBit(EShaderType::Pixel);
    }
}

void DefineDrawState(SpecializationKey& key, const ADrawContext& context) {
    key.Define(Macro::CLIPPING, HasEnabledClipPlane(&context));
    key.Define(Macro::ALPHA_TEST, EffectView(context).AlphaTestEnabled());
    if (const ARasterizerState* rasterizer = BoundRasterizerState(&context)) {
        key.Define(Macro::NO_COLOR_INTERPOLATION, !rasterizer->ColorInterpolationEnable());
        if (rasterizer->PointSize() != 1.0f) {
            key.Define(Macro::POINT_SPRITE);
            key.sources |= SourceBit(EShaderType::Geometry);
        }
    }
}

} // namespace

SolidEffect::SolidEffect(AVirtualDevice& device, bool outputDepth)
    : AUnlitEffect(device, SolidProgram(), std::int64_t{outputDepth} << ToBits(Macro::OUTPUT_DEPTH)) {
    DeclareParameter(L"Instanced Flag", false);
    DeclareParameter(L"Antialias enabled", false);
    DeclareParameter(L"Extrusion enabled", false);
    DeclareParameter(L"Line Length LOD enabled", false);
    DeclareParameter(L"Line Length LOD amount", 1.0f);
    DeclareParameter(L"PN Triangle Tessellation Enabled", false);
    DeclareParameter(L"Bezier Patch Tessellation Enabled", ToBits(BezierPatchType::None));
    DeclareParameter(L"Stream Out Enabled", false);
    DeclareParameter(L"TintColor", vec4<float>(1), EParameterType::ColorAlpha);
}

SolidEffect::SolidEffect(const SolidEffect& other)
    : SolidEffect(*other.VirtualDevice(), other.OutputsDepth()) {}

IRenderEffect* SolidEffect::CloneEffect(AVirtualDevice& device) {
    return new SolidEffect(device, OutputsDepth());
}

ABuiltInEffectInstance* SolidEffect::MakeInstance(unsigned id) {
    return new SolidEffectInstance(*this, id);
}

AVertexFormat& SolidEffect::StreamOutFormat(const EffectInstance* instance) {
    const SpecializationKey key = KeyForFormats(instance);
    return StreamOutFormatForKey(key.macros, key.sources, nullptr);
}

void SolidEffect::Translate(ValueTranslator& values) const {
    TranslateUnlit<Macro, Slot::Index>(values, Slot::TextureTint);
    if (values.VariantDefines(Macro::LINE_LENGTH_LOD)) {
        values.Copy<float>(SolidParameter::LLLODAmount, Slot::LLLODAmount);
    }
    if (values.VariantDefines(Macro::TINT_COLOR)) {
        values.Copy<vec4<float>>(SolidParameter::TintColor, Slot::TintColor);
    }
}

SolidEffectInstance* SolidEffectInstance::Clone() const {
    return new SolidEffectInstance(*this);
}

SpecializationKey SolidEffectInstance::ComputeSpecializationKey(const ADrawContext* context) const {
    SpecializationKey key{.sources = SourceBit(EShaderType::Vertex) | SourceBit(EShaderType::Pixel)};
    DefineColor(key, *this);
    DefineTessellation(key, *this);
    key.Define(Macro::INSTANCED, InstancedFlag());
    key.Define(Macro::EXTRUSION, ExtrusionEnabled());
    key.Define(Macro::LINE_LENGTH_LOD, LineLengthLODEnabled());
    key.Define(context && EffectView(*context).TransparentPass() ? Macro::ANTIALIASING_GRADIENT_PASS
                                                                 : Macro::ANTIALIASING_SOLID_PASS,
               AntialiasEnabled());
    if (context) {
        const IEffectScheme& scheme = EffectView(*context).EffectScheme();
        DefineTransparency<Macro>(key, scheme.OITMode());
        RaiseRequiredFeatureLevel(scheme.RequiredFeatureLevel());
        DefineDrawState(key, *context);
    }
    return key;
}

EPrimitiveType SolidEffectInstance::RequiredPrimitiveType(EPrimitiveType type, ShaderStageSet* stages) const {
    if (PNTriangleEnabled()) {
        return PatchList(3);
    }
    if (IsCubic(BezierPatchEnabled())) {
        return PatchList(4 * 4);
    }
    return IsQuadratic(BezierPatchEnabled()) ? PatchList(3 * 3)
                                             : AUnlitEffectInstance::RequiredPrimitiveType(type, stages);
}

bool SolidEffectInstance::InstancedFlag() const {
    return Get<bool>(SolidParameter::InstancedFlag);
}

bool SolidEffectInstance::InstancedFlag(bool instanced) {
    Set(SolidParameter::InstancedFlag, instanced);
    return true;
}

bool SolidEffectInstance::AntialiasEnabled() const {
    return Get<bool>(SolidParameter::AntialiasEnabled);
}

void SolidEffectInstance::AntialiasEnabled(bool enabled) {
    Set(SolidParameter::AntialiasEnabled, enabled);
    ExtrusionEnabled(enabled);
}

bool SolidEffectInstance::ExtrusionEnabled() const {
    return Get<bool>(SolidParameter::ExtrusionEnabled);
}

void SolidEffectInstance::ExtrusionEnabled(bool enabled) {
    Set(SolidParameter::ExtrusionEnabled, enabled);
}

bool SolidEffectInstance::LineLengthLODEnabled() const {
    return Get<bool>(SolidParameter::LineLengthLODEnabled);
}

void SolidEffectInstance::LineLengthLODEnabled(bool enabled) {
    Set(SolidParameter::LineLengthLODEnabled, enabled);
}

float SolidEffectInstance::LLLODAmount() const {
    return Get<float>(SolidParameter::LLLODAmount);
}

void SolidEffectInstance::LLLODAmount(float pixels) {
    Set(SolidParameter::LLLODAmount, pixels);
}

vec4<float> SolidEffectInstance::TintColor() const {
    return Get<vec4<float>>(SolidParameter::TintColor);
}

void SolidEffectInstance::TintColor(const vec4<float>& tint) {
    Set(SolidParameter::TintColor, tint);
}

template <class T>
void SolidEffectInstance::SetTessellationValue(int parameter, T value) {
    if (!DeviceSupports(EFeatureLevel::Level5_0)) {
        return;
    }
    Set(parameter, value);
    const bool anyIsOn =
        PNTriangleEnabled() || BezierPatchEnabled() != BezierPatchType::None || StreamOutEnabled();
    RequiredFeatureLevel(anyIsOn ? EFeatureLevel::Level5_0 : EFeatureLevel::Level2_0);
}

bool SolidEffectInstance::PNTriangleEnabled() const {
    return Get<bool>(SolidParameter::PNTriangleEnabled);
}

void SolidEffectInstance::PNTriangleEnabled(bool enabled) {
    if (!enabled || BezierPatchEnabled() == BezierPatchType::None) {
        SetTessellationValue(SolidParameter::PNTriangleEnabled, enabled);
    }
}

BezierPatchType SolidEffectInstance::BezierPatchEnabled() const {
    return Get<BezierPatchType>(SolidParameter::BezierPatchEnabled);
}

void SolidEffectInstance::BezierPatchEnabled(BezierPatchType type) {
    if (type == BezierPatchType::None || !PNTriangleEnabled()) {
        SetTessellationValue(SolidParameter::BezierPatchEnabled, type);
    }
}

bool SolidEffectInstance::StreamOutEnabled() const {
    return Get<bool>(SolidParameter::StreamOutEnabled);
}

void SolidEffectInstance::StreamOutEnabled(bool enabled) {
    SetTessellationValue(SolidParameter::StreamOutEnabled, enabled);
}

} // namespace Vyr::Devices
