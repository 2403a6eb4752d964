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

// clang-format off
namespace SharedParameter {
enum : int { Color, UseDrawOrderZ, Count };
} // namespace SharedParameter

namespace SolidParameter {
enum : int { LineWidth = SharedParameter::Count, HalfFilterWidth, LeftCapType, RightCapType, LineColor };
} // namespace SolidParameter

namespace SolidSlot {
enum : int { LineWidth, HalfFilterWidth, LeftCapType, RightCapType, LineColor };
} // namespace SolidSlot

namespace PatternedParameter {
enum : int {
    LineScreenPatterned = SharedParameter::Count, LineWidth, HalfFilterWidth, DashDotPatternIndex,
    LeftCapType, RightCapType, LineColor, Period, Texture, Scale
};
} // namespace PatternedParameter

namespace PatternedSlot {
enum : int {
    LineWidth, HalfFilterWidth, DashDotPatternIndex, LeftCapType, RightCapType,
    LineColor, Period, Texture, TextureSampler, Scale
};
} // namespace PatternedSlot

BuiltInProgram SolidProgram(const char* name, const ShaderTexts& texts) {
    return {.name = name,
            .texts = texts,
            .macros = {"DRAW_ORDER_Z", "CLIPPING"},
            .semantics = InternAll({L"LineWidth", L"HalfFilterWidth", L"LeftCapType", L"RightCapType", L"LineColor"})};
}

BuiltInProgram PatternedProgram(const char* name, const ShaderTexts& texts) {
    return {.name = name,
            .texts = texts,
            .macros = {"DRAW_ORDER_Z", "CLIPPING", "LINE_SCREEN_PATTERNED"},
            .semantics = InternAll({
                L"LineWidth", L"HalfFilterWidth", L"DashDotPatternIndex", L"LeftCapType", L"RightCapType",
                L"LineColor", L"Period", L"Texture", L"TextureSampler", L"Scale"})};
}
// clang-format on

const BuiltInProgram& SolidLineSegmentProgram() {
    static const BuiltInProgram program = SolidProgram("SolidLineSegment", kSolidLineSegmentTexts);
    return program;
}

const BuiltInProgram& SolidPolylineProgram() {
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
    : ABuiltInEffect(device, program) {
    // No shader reads this; lines are drawn in "LineColor".
    DeclareParameter(L"Color", vec3<float>(1), EParameterType::Color);
    DeclareParameter(L"UseDrawOrderZ", false);
}

EPrimitiveType AStyledLineEffect::RequiredPrimitiveType(EPrimitiveType type, ShaderStageSet*) {
    return OnlyLineLists(type);
}

SpecializationKey AStyledLineEffectInstance::ComputeSpecializationKey(const ADrawContext* context) const {
    SpecializationKey key;
    key.Define(Macro::DRAW_ORDER_Z, UseDrawOrderZ());
    key.Define(Macro::CLIPPING, HasEnabledClipPlane(context));
    return key;
}

vec4<float> AStyledLineEffectInstance::LineColor() const {
    return Get<vec4<float>>(Style().lineColor);
}

void AStyledLineEffectInstance::LineColor(const vec4<float>& color) {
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
    return Get<bool>(SharedParameter::UseDrawOrderZ);
}

void AStyledLineEffectInstance::UseDrawOrderZ(bool use) {
    Set(SharedParameter::UseDrawOrderZ, use);
}

// ---- Solid lines

ASolidLineEffect::ASolidLineEffect(AVirtualDevice& device, const BuiltInProgram& program)
    : AStyledLineEffect(device, program) {
    DeclareParameter(L"LineWidth", 1.0f);
    DeclareParameter(L"HalfFilterWidth", 1.0f);
    DeclareParameter(L"LeftCapType", ROUND_CAP);
    DeclareParameter(L"RightCapType", ROUND_CAP);
    DeclareParameter(L"LineColor", vec4<float>(1));
    InitializeTextureIndexMap();
}

void ASolidLineEffect::Translate(ValueTranslator& values) const {
    values.Copy<float>(SolidParameter::LineWidth, SolidSlot::LineWidth);
    values.Copy<float>(SolidParameter::HalfFilterWidth, SolidSlot::HalfFilterWidth);
    values.Copy<float>(SolidParameter::LeftCapType, SolidSlot::LeftCapType);
    values.Copy<float>(SolidParameter::RightCapType, SolidSlot::RightCapType);
    values.Copy<vec4<float>>(SolidParameter::LineColor, SolidSlot::LineColor);
}

AStyledLineEffectInstance::StyleParameters ASolidLineEffectInstance::Style() const {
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
    DeclareParameter(L"LineScreenPatterned", false);
    DeclareParameter(L"LineWidth", 1.0f);
    DeclareParameter(L"HalfFilterWidth", 1.0f);
    DeclareParameter(L"DashDotPatternIndex", 0.0f);
    DeclareParameter(L"LeftCapType", ROUND_CAP);
    DeclareParameter(L"RightCapType", ROUND_CAP);
    DeclareParameter(L"LineColor", vec4<float>(1));
    DeclareParameter(L"Period", 1.0f);
    DeclareParameter(L"Texture", EParameterType::Texture2);
    DeclareParameter(L"Scale", 1.0f);
    InitializeTextureIndexMap();
}

void APatternedLineEffect::Translate(ValueTranslator& values) const {
    values.Copy<float>(PatternedParameter::LineWidth, PatternedSlot::LineWidth);
    values.Copy<float>(PatternedParameter::HalfFilterWidth, PatternedSlot::HalfFilterWidth);
    values.Copy<float>(PatternedParameter::DashDotPatternIndex, PatternedSlot::DashDotPatternIndex);
    values.Copy<float>(PatternedParameter::LeftCapType, PatternedSlot::LeftCapType);
    values.Copy<float>(PatternedParameter::RightCapType, PatternedSlot::RightCapType);
    values.Copy<vec4<float>>(PatternedParameter::LineColor, PatternedSlot::LineColor);
    values.Copy<float>(PatternedParameter::Period, PatternedSlot::Period);
    values.Copy<float>(PatternedParameter::Scale, PatternedSlot::Scale);
    if (values.Source().AsTexture(PatternedParameter::Texture)) {
        values.CopyTexture(PatternedParameter::Texture,
                           {PatternedSlot::Texture, PatternedSlot::TextureSampler});
    }
}

AStyledLineEffectInstance::StyleParameters APatternedLineEffectInstance::Style() const {
    return {PatternedParameter::LineColor, PatternedParameter::LineWidth, PatternedParameter::HalfFilterWidth,
            PatternedParameter::LeftCapType, PatternedParameter::RightCapType};
}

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
    return Get<float>(PatternedParameter::DashDotPatternIndex);
}

void APatternedLineEffectInstance::DashDotPatternIndex(float v) {
    Set(PatternedParameter::DashDotPatternIndex, v);
}

float APatternedLineEffectInstance::Period() const {
    return Get<float>(PatternedParameter::Period);
}

void APatternedLineEffectInstance::Period(float period) {
    Set(PatternedParameter::Period, period);
}

float APatternedLineEffectInstance::Scale() const {
    return Get<float>(PatternedParameter::Scale);
}

void APatternedLineEffectInstance::Scale(float scale) {
    Set(PatternedParameter::Scale, scale);
}

bool APatternedLineEffectInstance::LineScreenPatterned() const {
    return Get<bool>(PatternedParameter::LineScreenPatterned);
}

void APatternedLineEffectInstance::LineScreenPatterned(bool inPixels) {
    Set(PatternedParameter::LineScreenPatterned, inPixels);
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
