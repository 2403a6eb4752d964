/*
 * Supplies an unlit effect whose many options are compiled into separate shader variants. An
 * instance's setters store the options, and ComputeSpecializationKey turns them, together with the
 * state of the draw context, into macros and a set of shader stages. Tessellation needs the most
 * care: its setters keep PN triangles and Bezier patches from being on together, adjust the
 * required feature level, and decide the patch size in RequiredPrimitiveType. Whether depth is
 * output is fixed when the effect is constructed and is carried over to its copies.
 */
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
constexpr const auto& kTable = SolidEffect::kParameters;
enum : int {
    InstancedFlag = RowIndex(kTable, L"Instanced Flag"),
    AntialiasEnabled = RowIndex(kTable, L"Antialias enabled"),
    ExtrusionEnabled = RowIndex(kTable, L"Extrusion enabled"),
    LineLengthLODEnabled = RowIndex(kTable, L"Line Length LOD enabled"),
    LLLODAmount = RowIndex(kTable, L"Line Length LOD amount"),
    PNTriangleEnabled = RowIndex(kTable, L"PN Triangle Tessellation Enabled"),
    BezierPatchEnabled = RowIndex(kTable, L"Bezier Patch Tessellation Enabled"),
    StreamOutEnabled = RowIndex(kTable, L"Stream Out Enabled"),
    TintColor = RowIndex(kTable, L"TintColor")
};
} // namespace SolidParameter

// clang-format off
enum class Macro {
    // Each value is a bit position in the macro mask, and the list has to keep the same order as
    // the names in SolidProgram. Inserting a macro in only one of them would shift the meaning of
    // those after it.
    TEXTURE, DRAW_ORDER_Z, OUTPUT_DEPTH, WEIGHTED_AVERAGE, DEPTH_PEELING_INIT, DEPTH_PEELING_PEEL,
    INSTANCED, CLIPPING, POINT_SPRITE, LINKED_LIST_OIT, VERTEX_COLORS, VERTEX_COLORS_ALPHA,
    EXTRA_COLOR, NO_COLOR_INTERPOLATION, ANTIALIASING_SOLID_PASS, ANTIALIASING_GRADIENT_PASS,
    LINE_LENGTH_LOD, EXTRUSION, WEIGHTED_PRODUCT, TARGET_16BIT, TESSELLATION, PNTRIANGLES,
    BEZIER, RATIONALPATCHES, QUADRICBEZIER, CUBICBEZIER, ALPHA_TEST, TEXTURE_INVERT,
    STREAMOUT, LAYERED_EFFECT, TINT_COLOR
};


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
        .parameters = SolidEffect::kParameters,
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

// A tint of exactly (1, 1, 1, 1) counts as no tint, so untinted drawing keeps the variant without
// TINT_COLOR. TEXTURE_INVERT needs a texture that asks for it.
void DefineColor(SpecializationKey& key, const SolidEffectInstance& instance) {
    DefineUnlit<Macro>(key, instance);
    key.Define(Macro::TEXTURE_INVERT, instance.Texture() && instance.Texture()->Invert());
    key.Define(Macro::TINT_COLOR, instance.TintColor() != vec4<float>(1));
}

// Adds to the stages already in the key, so the caller has to set the basic ones first. PN
// triangles take precedence over Bezier patches. A RationalCubic patch, for example, defines
// BEZIER, CUBICBEZIER, RATIONALPATCHES and TESSELLATION, and adds the hull and domain stages.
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
        // Without tessellation the key stays as it was, and the stream-out option is not looked
        // at.
        return;
    }
    key.Define(Macro::TESSELLATION);
    key.sources |= SourceBit(EShaderType::Hull) | SourceBit(EShaderType::Domain);
    if (instance.StreamOutEnabled()) {
        key.Define(Macro::STREAMOUT);
        // The pixel stage is taken out again, so a variant that streams out its vertices has none.
        key.sources &= ~SourceBit(EShaderType::Pixel);
    }
}

void DefineDrawState(SpecializationKey& key, const ADrawContext& context) {
    key.Define(Macro::CLIPPING, HasEnabledClipPlane(&context));
    key.Define(Macro::ALPHA_TEST, EffectView(context).AlphaTestEnabled());
    // With no rasterizer state bound, colours stay interpolated and points are not expanded.
    if (const ARasterizerState* rasterizer = BoundRasterizerState(&context)) {
        key.Define(Macro::NO_COLOR_INTERPOLATION, !rasterizer->ColorInterpolationEnable());
        // Any size other than exactly 1 needs the geometry stage, which is GS_PointSprite in this
        // program. Points of size 1 go without it.
        if (rasterizer->PointSize() != 1.0f) {
            key.Define(Macro::POINT_SPRITE);
            key.sources |= SourceBit(EShaderType::Geometry);
        }
    }
}

} // namespace

// The flag becomes a mask with the one bit of its macro: OUTPUT_DEPTH stands at position 2, so
// true gives 4 and false gives 0.
SolidEffect::SolidEffect(AVirtualDevice& device, bool outputDepth)
    : AUnlitEffect(device, SolidProgram(), std::int64_t{outputDepth} << ToBits(Macro::OUTPUT_DEPTH)) {}

// Only the device and the depth choice are taken over; everything else is built anew by the main
// constructor.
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

SolidEffectInstance* SolidEffectInstance::Clone() const {
    return new SolidEffectInstance(*this);
}

// The vertex and pixel stages come first because DefineTessellation may remove the pixel stage. A
// null context leaves the macros for transparency and draw state undefined, so such a key
// describes the instance's own options only.
SpecializationKey SolidEffectInstance::ComputeSpecializationKey(const ADrawContext* context) const {
    SpecializationKey key{.sources = SourceBit(EShaderType::Vertex) | SourceBit(EShaderType::Pixel)};
    DefineColor(key, *this);
    DefineTessellation(key, *this);
    key.Define(Macro::INSTANCED, InstancedFlag());
    key.Define(Macro::EXTRUSION, ExtrusionEnabled());
    key.Define(Macro::LINE_LENGTH_LOD, LineLengthLODEnabled());
    // At most one of the two antialiasing macros is defined: the gradient one in a transparent
    // pass, the solid one otherwise and also without a context. With antialiasing off, neither is.
    key.Define(context && EffectView(*context).TransparentPass() ? Macro::ANTIALIASING_GRADIENT_PASS
                                                                 : Macro::ANTIALIASING_SOLID_PASS,
               AntialiasEnabled());
    if (context) {
        const IEffectScheme& scheme = EffectView(*context).EffectScheme();
        DefineTransparency<Macro>(key, scheme.OITMode());
        // Beyond building the key, this raises the instance's required feature level to suit the
        // scheme.
        RaiseRequiredFeatureLevel(scheme.RequiredFeatureLevel());
        DefineDrawState(key, *context);
    }
    return key;
}

// The cases are tested in the order of DefineTessellation, so that the patch size matches the hull
// shader of the chosen variant. PN triangles take 3 control points, cubic patches a 4 x 4 grid of
// 16 and quadratic ones a 3 x 3 grid of 9. Rational patches have the same sizes as the plain ones.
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
    return Get<SolidParameter::kTable, SolidParameter::InstancedFlag>();
}

// The result is true for either value of the flag.
bool SolidEffectInstance::InstancedFlag(bool instanced) {
    Set<SolidParameter::kTable, SolidParameter::InstancedFlag>(instanced);
    return true;
}

bool SolidEffectInstance::AntialiasEnabled() const {
    return Get<SolidParameter::kTable, SolidParameter::AntialiasEnabled>();
}

// Extrusion follows antialiasing in both directions. To have one without the other, call
// ExtrusionEnabled afterwards; called before, its value is overwritten here.
void SolidEffectInstance::AntialiasEnabled(bool enabled) {
    Set<SolidParameter::kTable, SolidParameter::AntialiasEnabled>(enabled);
    ExtrusionEnabled(enabled);
}

bool SolidEffectInstance::ExtrusionEnabled() const {
    return Get<SolidParameter::kTable, SolidParameter::ExtrusionEnabled>();
}

void SolidEffectInstance::ExtrusionEnabled(bool enabled) {
    Set<SolidParameter::kTable, SolidParameter::ExtrusionEnabled>(enabled);
}

bool SolidEffectInstance::LineLengthLODEnabled() const {
    return Get<SolidParameter::kTable, SolidParameter::LineLengthLODEnabled>();
}

void SolidEffectInstance::LineLengthLODEnabled(bool enabled) {
    Set<SolidParameter::kTable, SolidParameter::LineLengthLODEnabled>(enabled);
}

float SolidEffectInstance::LLLODAmount() const {
    return Get<SolidParameter::kTable, SolidParameter::LLLODAmount>();
}

// Unlike the switch in LineLengthLODEnabled, the amount is not part of the key, so changing it
// does not call for another variant.
void SolidEffectInstance::LLLODAmount(float pixels) {
    Set<SolidParameter::kTable, SolidParameter::LLLODAmount>(pixels);
}

vec4<float> SolidEffectInstance::TintColor() const {
    return Get<SolidParameter::kTable, SolidParameter::TintColor>();
}

void SolidEffectInstance::TintColor(const vec4<float>& tint) {
    Set<SolidParameter::kTable, SolidParameter::TintColor>(tint);
}

template <class T>
void SolidEffectInstance::SetTessellationValue(int parameter, T value) {
    // On a device below level 5.0 the call does nothing, and the getter goes on returning the old
    // value.
    if (!DeviceSupports(EFeatureLevel::Level5_0)) {
        return;
    }
    Set(parameter, value);
    // Read after the new value is stored, so that it counts. The level falls back to 2.0 only once
    // all three options are off: turning PN triangles off while stream-out is on keeps 5.0.
    const bool anyIsOn =
        PNTriangleEnabled() || BezierPatchEnabled() != BezierPatchType::None || StreamOutEnabled();
    RequiredFeatureLevel(anyIsOn ? EFeatureLevel::Level5_0 : EFeatureLevel::Level2_0);
}

bool SolidEffectInstance::PNTriangleEnabled() const {
    return Get<SolidParameter::kTable, SolidParameter::PNTriangleEnabled>();
}

// Turning this on is silently ignored while a Bezier patch type is set; turning it off always goes
// through to SetTessellationValue.
void SolidEffectInstance::PNTriangleEnabled(bool enabled) {
    if (!enabled || BezierPatchEnabled() == BezierPatchType::None) {
        SetTessellationValue(SolidParameter::PNTriangleEnabled, enabled);
    }
}

BezierPatchType SolidEffectInstance::BezierPatchEnabled() const {
    return Get<BezierPatchType>(SolidParameter::BezierPatchEnabled);
}

// The counterpart of the rule for PN triangles. To go from those to cubic patches, call
// PNTriangleEnabled(false) first and then pass Cubic; in the other order the patch type stays
// None.
void SolidEffectInstance::BezierPatchEnabled(BezierPatchType type) {
    if (type == BezierPatchType::None || !PNTriangleEnabled()) {
        SetTessellationValue(SolidParameter::BezierPatchEnabled, type);
    }
}

bool SolidEffectInstance::StreamOutEnabled() const {
    return Get<SolidParameter::kTable, SolidParameter::StreamOutEnabled>();
}

// Stream-out excludes neither kind of tessellation, so it needs no check against them.
void SolidEffectInstance::StreamOutEnabled(bool enabled) {
    SetTessellationValue(SolidParameter::StreamOutEnabled, enabled);
}

} // namespace Vyr::Devices
