/*
 * Builds the effects that draw solid and patterned lines, as single segments or as polylines, from
 * shader texts, macro names and parameter tables. Each concrete effect hands its base constructor
 * a program that is built once and then shared by reference. An instance stores its settings by
 * row index in the parameter table; the accessors common to both families ask the virtual Style()
 * for these indices, because the solid and the patterned table are separate.
 * ComputeSpecializationKey then turns some of the values, together with the clip planes of the
 * draw context, into the macros that select a shader variant.
 */
#include "vyr/effects/builtin/StyledLineEffects.h"

#include "effects/builtin/BuiltInProgram.h"
#include "shaders/PatternedLineSegmentTexts.h"
#include "shaders/PatternedPolylineTexts.h"
#include "shaders/SolidLineSegmentTexts.h"
#include "shaders/SolidPolylineTexts.h"

namespace Vyr::Devices {

namespace {

/// Only patterned lines have the last.
enum class Macro { DRAW_ORDER_Z, CLIPPING, LINE_SCREEN_PATTERNED };

namespace SharedParameter {
// One index serves solid and patterned instances alike, so the shared rows must stand at the same
// places in both families' tables.
constexpr const auto& kTable = AStyledLineEffect::kStyledParameters;
// Enumerator values must be constant expressions, so the rows are looked up by name at compile
// time and cost nothing at run time.
enum : int { Color = RowIndex(kTable, L"Color"), UseDrawOrderZ = RowIndex(kTable, L"UseDrawOrderZ") };
} // namespace SharedParameter

namespace SolidParameter {
constexpr const auto& kTable = ASolidLineEffect::kParameters;
enum : int {
    LineWidth = RowIndex(kTable, L"LineWidth"),
    HalfFilterWidth = RowIndex(kTable, L"HalfFilterWidth"),
    LeftCapType = RowIndex(kTable, L"LeftCapType"),
    RightCapType = RowIndex(kTable, L"RightCapType"),
    LineColor = RowIndex(kTable, L"LineColor")
};
} // namespace SolidParameter

namespace PatternedParameter {
constexpr const auto& kTable = APatternedLineEffect::kParameters;
// The names that also occur in SolidParameter are looked up again here, since a row may have
// another place in this table. Code that serves both families must therefore go through Style()
// and not use either enumeration directly.
enum : int {
    LineScreenPatterned = RowIndex(kTable, L"LineScreenPatterned"),
    LineWidth = RowIndex(kTable, L"LineWidth"),
    HalfFilterWidth = RowIndex(kTable, L"HalfFilterWidth"),
    DashDotPatternIndex = RowIndex(kTable, L"DashDotPatternIndex"),
    LeftCapType = RowIndex(kTable, L"LeftCapType"),
    RightCapType = RowIndex(kTable, L"RightCapType"),
    LineColor = RowIndex(kTable, L"LineColor"),
    Period = RowIndex(kTable, L"Period"),
    Texture = RowIndex(kTable, L"Texture"),
    Scale = RowIndex(kTable, L"Scale")
};
} // namespace PatternedParameter

// The macro names stand in the order of the Macro enumerators: DRAW_ORDER_Z is 0 and CLIPPING is
// 1. The third enumerator has no name here, so a solid instance must never define it in its key.
BuiltInProgram SolidProgram(const char* name, const ShaderTexts& texts) {
    return {.name = name,
            .texts = texts,
            .macros = {"DRAW_ORDER_Z", "CLIPPING"},
            .parameters = ASolidLineEffect::kParameters};
}

// Adds the third name at position 2, the value of Macro::LINE_SCREEN_PATTERNED. A new macro has to
// be entered at the same position in the enumeration and in this list.
BuiltInProgram PatternedProgram(const char* name, const ShaderTexts& texts) {
    return {.name = name,
            .texts = texts,
            .macros = {"DRAW_ORDER_Z", "CLIPPING", "LINE_SCREEN_PATTERNED"},
            .parameters = APatternedLineEffect::kParameters};
}

// The local static is built on the first call, which the language makes thread-safe, and lives
// until the program exits. Effects can therefore share the reference that is returned.
const BuiltInProgram& SolidLineSegmentProgram() {
    static const BuiltInProgram program = SolidProgram("SolidLineSegment", kSolidLineSegmentTexts);
    return program;
}

const BuiltInProgram& SolidPolylineProgram() {
    // The program is const once it is built, so the lambda completes a mutable copy first. It is
    // the only one of the four line programs that names its vertex and pixel stages.
    static const BuiltInProgram program = [] {
        BuiltInProgram polyline = SolidProgram("SolidPolyline", kSolidPolylineTexts);
        polyline.stagesName = "SolidPolyline12";
        polyline.stages = {{EShaderType::Vertex, "VS_SolidPolyline"},
                           {EShaderType::Pixel, "PS_SolidPolyline"}};
        polyline.wholeEffectStage = EShaderType::Unknown;
        return polyline;
    }();
    return program;
}

const BuiltInProgram& PatternedLineSegmentProgram() {
    static const BuiltInProgram program =
        PatternedProgram("PatternedLineSegment", kPatternedLineSegmentTexts);
    return program;
}

const BuiltInProgram& PatternedPolylineProgram() {
    static const BuiltInProgram program = PatternedProgram("PatternedPolyline", kPatternedPolylineTexts);
    return program;
}

} // namespace

AStyledLineEffect::AStyledLineEffect(AVirtualDevice& device, const BuiltInProgram& program)
    : ABuiltInEffect(device, program) {}

EPrimitiveType AStyledLineEffect::RequiredPrimitiveType(EPrimitiveType type, ShaderStageSet*) {
    return OnlyLineLists(type);
}

// Holds the part of the key that both families share; the patterned instance extends it. With draw
// order on and no clip plane enabled, DRAW_ORDER_Z is given true and CLIPPING false. The second
// value depends on the context, so one instance can need different variants in different draws.
SpecializationKey AStyledLineEffectInstance::ComputeSpecializationKey(const ADrawContext* context) const {
    SpecializationKey key;
    key.Define(Macro::DRAW_ORDER_Z, UseDrawOrderZ());
    key.Define(Macro::CLIPPING, HasEnabledClipPlane(context));
    return key;
}

// Style() is answered by the derived instance, so this one body reads the right row of either
// table. The other style accessors below work the same way.
vec4<float> AStyledLineEffectInstance::LineColor() const {
    return Get<vec4<float>>(Style().lineColor);
}

void AStyledLineEffectInstance::LineColor(const vec4<float>& color) {
    // A color with one of its first three components outside the unit range is dropped without
    // notice and the old color stays: {1.2, 0, 0, 1} changes nothing. The fourth component is not
    // part of the test.
    if (IsInUnitRange(color.xyz())) {
        Set(Style().lineColor, color);
    }
}

float AStyledLineEffectInstance::LineWidth() const {
    return Get<float>(Style().lineWidth);
}

void AStyledLineEffectInstance::LineWidth(float pixels) {
    Set(Style().lineWidth, pixels);
}

float AStyledLineEffectInstance::HalfFilterWidth() const {
    return Get<float>(Style().halfFilterWidth);
}

void AStyledLineEffectInstance::HalfFilterWidth(float pixels) {
    Set(Style().halfFilterWidth, pixels);
}

float AStyledLineEffectInstance::LeftCapType() const {
    return Get<float>(Style().leftCapType);
}

void AStyledLineEffectInstance::LeftCapType(float type) {
    Set(Style().leftCapType, type);
}

float AStyledLineEffectInstance::RightCapType() const {
    return Get<float>(Style().rightCapType);
}

void AStyledLineEffectInstance::RightCapType(float type) {
    Set(Style().rightCapType, type);
}

bool AStyledLineEffectInstance::UseDrawOrderZ() const {
    // Uses the shared table instead of Style(), as this row does not belong to the style
    // parameters.
    return Get<SharedParameter::kTable, SharedParameter::UseDrawOrderZ>();
}

void AStyledLineEffectInstance::UseDrawOrderZ(bool use) {
    Set<SharedParameter::kTable, SharedParameter::UseDrawOrderZ>(use);
}

// ---- Solid lines

ASolidLineEffect::ASolidLineEffect(AVirtualDevice& device, const BuiltInProgram& program)
    : AStyledLineEffect(device, program) {
    // The map is filled here and not in AStyledLineEffect, whose constructor only passes its
    // arguments on. The patterned base does the same for itself.
    InitializeTextureIndexMap();
}

AStyledLineEffectInstance::StyleParameters ASolidLineEffectInstance::Style() const {
    // The values are matched to the fields of StyleParameters by position alone. Two swapped
    // indices would still compile, and an accessor would then read or write the wrong row.
    return {SolidParameter::LineColor, SolidParameter::LineWidth, SolidParameter::HalfFilterWidth,
            SolidParameter::LeftCapType, SolidParameter::RightCapType};
}

SolidLineSegmentEffect::SolidLineSegmentEffect(AVirtualDevice& device)
    : ASolidLineEffect(device, SolidLineSegmentProgram()) {}

ABuiltInEffectInstance* SolidLineSegmentEffect::MakeInstance(unsigned id) {
    return new SolidLineSegmentEffectInstance(*this, id);
}

SolidPolylineEffect::SolidPolylineEffect(AVirtualDevice& device)
    : ASolidLineEffect(device, SolidPolylineProgram()) {}

ABuiltInEffectInstance* SolidPolylineEffect::MakeInstance(unsigned id) {
    return new SolidPolylineEffectInstance(*this, id);
}

// ---- Patterned lines

APatternedLineEffect::APatternedLineEffect(AVirtualDevice& device, const BuiltInProgram& program)
    : AStyledLineEffect(device, program) {
    InitializeTextureIndexMap();
}

// Sends the single texture value to two slots of the shader program, those of its semantics 0 and
// 1. The base translation comes first and handles the parameters in general.
void APatternedLineEffect::Translate(ValueTranslator& values) const {
    ABuiltInEffect::Translate(values);
    // Without a texture there is nothing to copy, and both slots stay as the base translation left
    // them.
    if (values.Source().AsTexture(PatternedParameter::Texture)) {
        values.CopyTexture(PatternedParameter::Texture,
                           {SlotOf(PatternedParameter::Texture, 0), SlotOf(PatternedParameter::Texture, 1)});
    }
}

AStyledLineEffectInstance::StyleParameters APatternedLineEffectInstance::Style() const {
    return {PatternedParameter::LineColor, PatternedParameter::LineWidth, PatternedParameter::HalfFilterWidth,
            PatternedParameter::LeftCapType, PatternedParameter::RightCapType};
}

// Takes the shared key and adds the macro that only patterned programs name. An instance with draw
// order off, no clip plane and LineScreenPatterned on thus differs from the plain variant in this
// last macro alone.
SpecializationKey APatternedLineEffectInstance::ComputeSpecializationKey(const ADrawContext* context) const {
    SpecializationKey key = AStyledLineEffectInstance::ComputeSpecializationKey(context);
    key.Define(Macro::LINE_SCREEN_PATTERNED, LineScreenPatterned());
    return key;
}

TextureInstance* APatternedLineEffectInstance::Texture() const {
    return Values().AsTexture(PatternedParameter::Texture);
}

void APatternedLineEffectInstance::Texture(TextureInstance* texture) {
    Values().AsTexture(PatternedParameter::Texture, texture);
}

float APatternedLineEffectInstance::DashDotPatternIndex() const {
    return Get<PatternedParameter::kTable, PatternedParameter::DashDotPatternIndex>();
}

void APatternedLineEffectInstance::DashDotPatternIndex(float v) {
    Set<PatternedParameter::kTable, PatternedParameter::DashDotPatternIndex>(v);
}

float APatternedLineEffectInstance::Period() const {
    return Get<PatternedParameter::kTable, PatternedParameter::Period>();
}

void APatternedLineEffectInstance::Period(float period) {
    Set<PatternedParameter::kTable, PatternedParameter::Period>(period);
}

float APatternedLineEffectInstance::Scale() const {
    return Get<PatternedParameter::kTable, PatternedParameter::Scale>();
}

void APatternedLineEffectInstance::Scale(float scale) {
    Set<PatternedParameter::kTable, PatternedParameter::Scale>(scale);
}

bool APatternedLineEffectInstance::LineScreenPatterned() const {
    return Get<PatternedParameter::kTable, PatternedParameter::LineScreenPatterned>();
}

// The flag does more than store a value: ComputeSpecializationKey reads it, so changing it makes
// the instance ask for another shader variant.
void APatternedLineEffectInstance::LineScreenPatterned(bool inPixels) {
    Set<PatternedParameter::kTable, PatternedParameter::LineScreenPatterned>(inPixels);
}

PatternedLineSegmentEffect::PatternedLineSegmentEffect(AVirtualDevice& device)
    : APatternedLineEffect(device, PatternedLineSegmentProgram()) {}

ABuiltInEffectInstance* PatternedLineSegmentEffect::MakeInstance(unsigned id) {
    return new PatternedLineSegmentEffectInstance(*this, id);
}

PatternedPolylineEffect::PatternedPolylineEffect(AVirtualDevice& device)
    : APatternedLineEffect(device, PatternedPolylineProgram()) {}

ABuiltInEffectInstance* PatternedPolylineEffect::MakeInstance(unsigned id) {
    return new PatternedPolylineEffectInstance(*this, id);
}

} // namespace Vyr::Devices
