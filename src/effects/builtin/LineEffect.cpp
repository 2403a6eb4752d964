/*
 * Defines the line effect: plain lines, wide lines with caps, joins and antialiasing, and Bezier
 * curves drawn by tessellation. The instance's settings and the draw context become a key, and for
 * Direct3D 12 stage records `UpdateShaders` turns that key into lists of entry names, one name in
 * each list for each pass. The order of the macros, of the stages and of the entry names is shared
 * between several places here and has to change in all of them together. Some setters change a
 * second setting too, or depend on what the device supports.
 */
#include "vyr/effects/builtin/LineEffect.h"

#include "effects/builtin/TransparencyMacros.h"
#include "effects/builtin/UnlitProgram.h"
#include "shaders/LineTexts.h"
#include "vyr/effects/EffectDrawContext.h"
#include "vyr/effects/EffectScheme.h"
#include "vyr/states/DeviceState.h"
#include "vyr/system/VirtualDevice.h"

#include <algorithm>
#include <array>
#include <numbers>

namespace Vyr::Devices {

namespace {

namespace LineParameter {
constexpr const auto& kTable = LineEffect::kParameters;
// The indices are looked up by name at compile time, as enumerators need constant values. Rows may
// therefore be moved in the table, but a renamed row must be renamed here as well.
enum : int {
    AntialiasEnabled = RowIndex(kTable, L"Antialias enabled"),
    ExtrusionEnabled = RowIndex(kTable, L"Extrusion enabled"),
    UseShaderModel4 = RowIndex(kTable, L"Use shader model 4"),
    LOD = RowIndex(kTable, L"LOD"),
    MiterAngleLimit = RowIndex(kTable, L"Miter Angle Limit"),
    MiterLengthLimit = RowIndex(kTable, L"Miter Length Limit"),
    LineCap = RowIndex(kTable, L"Line Cap"),
    LineJoin = RowIndex(kTable, L"Line Join"),
    BezierCurveEnabled = RowIndex(kTable, L"Bezier Curve Tessellation Enabled")
};
} // namespace LineParameter

// clang-format off
enum class Macro {
    // The order is that of the strings in `LineProgram`. Within it the caps and the joins each
    // form an unbroken run that starts with its `NONE`, which `MacroFor` relies on.
    TEXTURE, DRAW_ORDER_Z, CLIPPING, VERTEX_COLORS, VERTEX_COLORS_ALPHA, EXTRA_COLOR, NO_COLOR_INTERPOLATION,
    ANTIALIASING_SOLID_PASS, ANTIALIASING_GRADIENT_PASS,
    EXTRUSION_SM2, EXTRUSION_SM4, ANTIALIASING_SM2, ANTIALIASING_SM4,
    LINECAP_NONE, LINECAP_ROUND, LINECAP_TRIANGLE, LINECAP_SQUARE,
    LINEJOIN_NONE, LINEJOIN_BEVEL, LINEJOIN_ROUND, LINEJOIN_MITER, LINEJOIN_DIAMOND,
    LINKED_LIST_OIT, WEIGHTED_AVERAGE, WEIGHTED_PRODUCT, TARGET_16BIT,
    TESSELLATION, BEZIER, RATIONALPATCHES, QUADRICBEZIER, CUBICBEZIER
};


const BuiltInProgram& LineProgram() {
    // The five stages stand in the order that `UpdateShaders` uses for its `entries`, and their
    // number is `kStageCount`.
    static const BuiltInProgram program{
        .name = "Line",
        .texts = kLineTexts,
        .macros = {
            "TEXTURE", "DRAW_ORDER_Z", "CLIPPING", "VERTEX_COLORS", "VERTEX_COLORS_ALPHA", "EXTRA_COLOR", "NO_COLOR_INTERPOLATION",
            "ANTIALIASING_SOLID_PASS", "ANTIALIASING_GRADIENT_PASS",
            "EXTRUSION_SM2", "EXTRUSION_SM4", "ANTIALIASING_SM2", "ANTIALIASING_SM4",
            "LINECAP_NONE", "LINECAP_ROUND", "LINECAP_TRIANGLE", "LINECAP_SQUARE",
            "LINEJOIN_NONE", "LINEJOIN_BEVEL", "LINEJOIN_ROUND", "LINEJOIN_MITER", "LINEJOIN_DIAMOND",
            "LINKED_LIST_OIT", "WEIGHTED_AVERAGE", "WEIGHTED_PRODUCT", "TARGET_16BIT",
            "TESSELLATION", "BEZIER", "RATIONALPATCHES", "QUADRICBEZIER", "CUBICBEZIER"},
        .parameters = LineEffect::kParameters,
        .stagesName = "Line12",
        .stages = {
            {EShaderType::Vertex, nullptr}, {EShaderType::Geometry, nullptr}, {EShaderType::Pixel, nullptr},
            {EShaderType::Hull, nullptr}, {EShaderType::Domain, nullptr}},
        .wholeEffectStage = EShaderType::Unknown};
    return program;
}
// clang-format on

constexpr int kStageCount = 5;
// One bit for each record: (1 << 5) - 1 = 31.
constexpr std::int64_t kAllSources = (1 << kStageCount) - 1;

using BezierCurveType = LineEffect::BezierCurveType;

/// 0 for what is no curve.
int ControlPointCount(BezierCurveType type) {
    switch (type) {
        case BezierCurveType::Quadratic:
        case BezierCurveType::RationalQuadratic: return 3;
        case BezierCurveType::Cubic:
        case BezierCurveType::RationalCubic: return 4;
        default: return 0;
    }
}

/// The macros from `none` to `last` stand in the order of the type's values. Any other value counts as none.
template <Enumeration Type>
Macro MacroFor(Type type, Macro none, Macro last) {
    const int place = ToBits(type);
    // `LINECAP_NONE` is 13 and `LINECAP_SQUARE` 16, so cap types 1 to 3 give 14 to 16. A type of 4
    // would give 17, which is `LINEJOIN_NONE`; the upper bound keeps it from running into the
    // joins and returns `LINECAP_NONE`.
    return place > 0 && place <= ToBits(last) - ToBits(none) ? static_cast<Macro>(ToBits(none) + place)
                                                             : none;
}

// Wide lines are made in one of two ways, and the key gets the macro of one of them. Caps and
// joins have macros in the shader model 4 way alone, so with the other the instance's `LineCap`
// and `LineJoin` do not affect the key.
void DefineExtrusion(SpecializationKey& key, const LineEffectInstance& instance, bool transparentPass) {
    const bool inGeometryStages = instance.UseShaderModel4();
    key.Define(inGeometryStages ? Macro::EXTRUSION_SM4 : Macro::EXTRUSION_SM2);
    if (inGeometryStages) {
        key.Define(MacroFor(instance.LineCap(), Macro::LINECAP_NONE, Macro::LINECAP_SQUARE));
        key.Define(MacroFor(instance.LineJoin(), Macro::LINEJOIN_NONE, Macro::LINEJOIN_DIAMOND));
    }
    if (instance.AntialiasEnabled()) {
        key.Define(inGeometryStages ? Macro::ANTIALIASING_SM4 : Macro::ANTIALIASING_SM2);
        // An antialiased line has one variant for the transparent pass and one for the other
        // passes. Without antialiasing neither macro is set, and the pass makes no difference
        // here.
        key.Define(transparentPass ? Macro::ANTIALIASING_GRADIENT_PASS : Macro::ANTIALIASING_SOLID_PASS);
    }
}

void DefineCurve(SpecializationKey& key, BezierCurveType type) {
    // No curve means 0 points and leaves the key as it is. A rational cubic has 4 and defines
    // `TESSELLATION`, `BEZIER`, `CUBICBEZIER` and `RATIONALPATCHES`.
    if (const int points = ControlPointCount(type)) {
        key.Define(Macro::TESSELLATION);
        key.Define(Macro::BEZIER);
        key.Define(points == 3 ? Macro::QUADRICBEZIER : Macro::CUBICBEZIER);
        key.Define(Macro::RATIONALPATCHES,
                   type == BezierCurveType::RationalQuadratic || type == BezierCurveType::RationalCubic);
    }
}

} // namespace

LineEffect::LineEffect(AVirtualDevice& device) : AUnlitEffect(device, LineProgram()) {}

IRenderEffect* LineEffect::CloneEffect(AVirtualDevice& device) {
    return new LineEffect(device);
}

ABuiltInEffectInstance* LineEffect::MakeInstance(unsigned id) {
    return new LineEffectInstance(*this, id);
}

EPrimitiveType LineEffect::RequiredPrimitiveType(EPrimitiveType type, ShaderStageSet*) {
    // Anything but a line list, with or without adjacency, gives `None`; this includes line
    // strips.
    return OnlyLineLists(type);
}

void LineEffect::PrepareSources(const SpecializationKey& key) {
    // The second test also guards the access in `UpdateShaders`, which takes `kStageCount` records
    // from this pointer: a program compiled as a whole effect has a single one.
    if (VirtualDevice()->IsNextGen() && GetShaderSource()->Kind == EShaderSourceKind::Stage) {
        UpdateShaders(key);
    }
}

// Gives each stage record its entry names for this key. The name at a given place is the same pass
// in every record, so all five lists must grow together, which is why names are added through
// `addPass` alone.
void LineEffect::UpdateShaders(const SpecializationKey& key) {
    static const std::pair<Macro, UStringA*> kOutlineStages[] = {
        {Macro::EXTRUSION_SM4, InternA("GS_WideAABodies")},
        {Macro::LINECAP_ROUND, InternA("GS_WideAARoundCaps")},
        {Macro::LINECAP_TRIANGLE, InternA("GS_WideAATriangleCaps")},
        {Macro::LINECAP_SQUARE, InternA("GS_WideAASquareCaps")},
        {Macro::LINEJOIN_BEVEL, InternA("GS_WideAABevelJoins")},
        {Macro::LINEJOIN_ROUND, InternA("GS_WideAARoundJoins")},
        {Macro::LINEJOIN_MITER, InternA("GS_WideAAMiteredJoins")},
        {Macro::LINEJOIN_DIAMOND, InternA("GS_WideAADiamondJoins")}};
    UStringA* const none = VYR_NAME_A("");

    const std::span records(GetShaderSource(), kStageCount);
    const auto addPass = [&](UStringA* geometry, UStringA* hull, UStringA* domain) {
        // In the order of the records: vertex, geometry, pixel, hull, domain. A stage that the
        // pass leaves out takes `none`, so that its list does not fall behind the others.
        const std::array entries = {VYR_NAME_A("VS_Solid"), geometry, VYR_NAME_A("PS_Solid"), hull, domain};
        for (int stage = 0; stage < kStageCount; ++stage) {
            records[stage].EntryNames.Add(entries[stage]);
        }
    };

    for (ShaderSource& record : records) {
        // The records are used again for each key; without this the passes of the previous key
        // would remain in front.
        record.EntryNames.Clear();
    }
    // Extrusion is tested before tessellation, so a key that defines both gets the outline passes
    // and no hull or domain stage.
    if (key.Defines(Macro::EXTRUSION_SM4)) {
        for (const auto& [macro, geometry] : kOutlineStages) {
            if (key.Defines(macro)) {
                addPass(geometry, none, none);
            }
        }
    } else if (key.Defines(Macro::TESSELLATION)) {
        addPass(none, VYR_NAME_A("HS_Line"), VYR_NAME_A("DS_Line"));
    } else {
        addPass(none, none, none);
    }
}

LineEffectInstance* LineEffectInstance::Clone() const {
    return new LineEffectInstance(*this);
}

SpecializationKey LineEffectInstance::ComputeSpecializationKey(const ADrawContext* context) const {
    SpecializationKey key{.sources = kAllSources};
    DefineUnlit<Macro>(key, *this);
    DefineCurve(key, BezierCurveEnabled());
    if (ExtrusionEnabled()) {
        // Without a context the pass counts as not transparent, and an antialiased line gets the
        // solid variant.
        DefineExtrusion(key, *this, context && EffectView(*context).TransparentPass());
    }
    // The macros below depend on the device's state or on the effect scheme. With no context they
    // stay undefined, and the required feature level is not touched.
    if (context) {
        const ARasterizerState* rasterizer = BoundRasterizerState(context);
        // If no rasterizer state is bound, colours are interpolated.
        key.Define(Macro::NO_COLOR_INTERPOLATION, rasterizer && !rasterizer->ColorInterpolationEnable());
        key.Define(Macro::CLIPPING, HasEnabledClipPlane(context));

        const IEffectScheme& scheme = EffectView(*context).EffectScheme();
        DefineTransparency<Macro>(key, scheme.OITMode());
        // Computing the key thus has a side effect on the instance: it may come to need a higher
        // feature level because of the scheme it is drawn with.
        RaiseRequiredFeatureLevel(scheme.RequiredFeatureLevel());
    }
    return key;
}

EPrimitiveType LineEffectInstance::RequiredPrimitiveType(EPrimitiveType type, ShaderStageSet* stages) const {
    const int points = ControlPointCount(BezierCurveEnabled());
    // A curve is drawn as patches of 3 or 4 control points, whatever type the caller asked about.
    // Other lines follow the rule of the base class.
    return points > 0 ? PatchList(points) : AUnlitEffectInstance::RequiredPrimitiveType(type, stages);
}

bool LineEffectInstance::ExtrusionEnabled() const {
    return Get<LineParameter::kTable, LineParameter::ExtrusionEnabled>();
}

void LineEffectInstance::ExtrusionEnabled(bool enabled) {
    Set<LineParameter::kTable, LineParameter::ExtrusionEnabled>(enabled);
}

bool LineEffectInstance::AntialiasEnabled() const {
    return Get<LineParameter::kTable, LineParameter::AntialiasEnabled>();
}

void LineEffectInstance::AntialiasEnabled(bool enabled) {
    Set<LineParameter::kTable, LineParameter::AntialiasEnabled>(enabled);
    // The antialiasing macros are defined by `DefineExtrusion`, which runs only for extruded
    // lines, so antialiasing needs extrusion. Switching it off switches extrusion off too; a
    // caller who wants wide lines without antialiasing has to call `ExtrusionEnabled(true)`
    // afterwards.
    ExtrusionEnabled(enabled);
}

bool LineEffectInstance::UseShaderModel4() const {
    return Get<LineParameter::kTable, LineParameter::UseShaderModel4>();
}

bool LineEffectInstance::UseShaderModel4(bool use) {
    // A device below level 4.0 stores false even when asked for true. The result is the value now
    // held, so the caller can tell whether the request took effect.
    Set(LineParameter::UseShaderModel4, use && DeviceSupports(EFeatureLevel::Level4_0));
    return UseShaderModel4();
}

LineCapType LineEffectInstance::LineCap() const {
    return Get<LineCapType>(LineParameter::LineCap);
}

void LineEffectInstance::LineCap(LineCapType cap) {
    Set(LineParameter::LineCap, cap);
}

LineJoinType LineEffectInstance::LineJoin() const {
    return Get<LineJoinType>(LineParameter::LineJoin);
}

void LineEffectInstance::LineJoin(LineJoinType join) {
    Set(LineParameter::LineJoin, join);
}

int LineEffectInstance::Lod() const {
    return Get<LineParameter::kTable, LineParameter::LOD>();
}

void LineEffectInstance::Lod(int level) {
    // Levels out of range are moved to the nearest end: -3 becomes 0.
    Set<LineParameter::kTable, LineParameter::LOD>(std::clamp(level, 0, MAX_LOD));
}

float LineEffectInstance::MiterAngleLimit() const {
    return Get<LineParameter::kTable, LineParameter::MiterAngleLimit>();
}

void LineEffectInstance::MiterAngleLimit(float angle) {
    Set<LineParameter::kTable, LineParameter::MiterAngleLimit>(angle);
}

float LineEffectInstance::MiterLengthLimit() const {
    return Get<LineParameter::kTable, LineParameter::MiterLengthLimit>();
}

void LineEffectInstance::MiterLengthLimit(float pixels) {
    Set<LineParameter::kTable, LineParameter::MiterLengthLimit>(pixels);
}

BezierCurveType LineEffectInstance::BezierCurveEnabled() const {
    return Get<BezierCurveType>(LineParameter::BezierCurveEnabled);
}

void LineEffectInstance::BezierCurveEnabled(BezierCurveType type) {
    // On a device below level 5.0 the call changes nothing, and the earlier type remains; there is
    // no result to tell so. Curves need this level because hull and domain shaders came with
    // shader model 5.
    if (DeviceSupports(EFeatureLevel::Level5_0)) {
        Set(LineParameter::BezierCurveEnabled, type);
        // The requirement follows the type in both directions: choosing `None` sets it to level
        // 2.0, not to what it was before the curve.
        RequiredFeatureLevel(type != BezierCurveType::None ? EFeatureLevel::Level5_0
                                                           : EFeatureLevel::Level2_0);
    }
}

} // namespace Vyr::Devices
