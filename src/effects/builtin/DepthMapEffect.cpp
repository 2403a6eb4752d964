/*
 * Defines the effect that draws depth maps and the instance that holds its settings. The instance
 * turns its flags and the draw context into a key, the key selects a variant of the program, and
 * `Translate` then copies the values that this variant takes. The depth ranges are handled apart
 * from the other parameters, since they matter to the linear and radial variants alone.
 */
#include "vyr/effects/builtin/DepthMapEffect.h"

#include "effects/builtin/BuiltInProgram.h"
#include "shaders/DepthMapTexts.h"

namespace Vyr::Devices {

namespace {

// The enumerators stand in the same order as the names in `macros` below, because a macro's value
// is its place in that list. `INSTANCED` is 4 and its name is the fifth. Add or move both
// together.
enum class Macro { SLOPE_BIAS, LINEAR, RADIAL, CLIPPING, INSTANCED, CSMMV, NO_PS, NO_CLIP };

const BuiltInProgram& DepthMapProgram() {
    // Built once, on the first call, and kept until the program ends, so that a reference to it
    // stays valid for every effect made from it.
    static const BuiltInProgram program{
        .name = "DepthMap",
        .texts = kDepthMapTexts,
        .macros = {"SLOPE_BIAS", "LINEAR", "RADIAL", "CLIPPING", "INSTANCED", "CSMMV", "NO_PS", "NO_CLIP"},
        .parameters = DepthMapEffect::kParameters,
        // The text has only the vertex and the pixel stage, and no key selects the others.
        .stagesName = "DepthMap12",
        .stages = {{EShaderType::Vertex, "VS_DepthMap"},
                   {EShaderType::Geometry, "GS_PointSprite"},
                   {EShaderType::Pixel, "PS_DepthMap"},
                   {EShaderType::Hull, "HS_DepthMap"},
                   {EShaderType::Domain, "DS_DepthMap"}}};
    return program;
}

} // namespace

DepthMapEffect::DepthMapEffect(AVirtualDevice& device) : ABuiltInEffect(device, DepthMapProgram()) {}

IRenderEffect* DepthMapEffect::CloneEffect(AVirtualDevice& device) {
    // The new effect takes nothing from this one but its class; it is built afresh for the given
    // device.
    return new DepthMapEffect(device);
}

ABuiltInEffectInstance* DepthMapEffect::MakeInstance(unsigned id) {
    return new DepthMapEffectInstance(*this, id);
}

void DepthMapEffect::Translate(ValueTranslator& values) const {
    ABuiltInEffect::Translate(values);
    // The key defines one of these two macros at most, as both come from the same `Type()`. With
    // neither, no range is copied here.
    if (values.VariantDefines(Macro::LINEAR) || values.VariantDefines(Macro::RADIAL)) {
        // A variant gets either the array of ranges, one for each cascade, or the single range.
        // Both calls copy nothing when their parameter is not due.
        if (Sends(values, RangesID)) {
            values.CopyArray<vec2<float>>(RangesID, SlotOf(RangesID), kCascadeCount);
        } else {
            values.Copy<vec2<float>>(RangeID, SlotOf(RangeID));
        }
    }
}

DepthMapEffectInstance* DepthMapEffectInstance::Clone() const {
    return new DepthMapEffectInstance(*this);
}

SpecializationKey DepthMapEffectInstance::ComputeSpecializationKey(const ADrawContext* context) const {
    // Source bits follow the order of `stages`: the vertex record is the first and gives 1, the
    // pixel record is the third and gives 4, so the key asks for 5.
    SpecializationKey key{.sources = SourceBit(EShaderType::Vertex) | SourceBit(EShaderType::Pixel)};
    key.Define(Macro::SLOPE_BIAS, SlopeBiasFlag());
    key.Define(Macro::LINEAR, Type() == DepthMapEffect::Type::Linear);
    key.Define(Macro::RADIAL, Type() == DepthMapEffect::Type::Radial);
    // Clipping is the one macro here that depends on the context; a null context leaves it
    // undefined.
    key.Define(Macro::CLIPPING, HasEnabledClipPlane(context));
    key.Define(Macro::INSTANCED, InstancedFlag());
    key.Define(Macro::CSMMV, EnableCSM4MV());
    key.Define(Macro::NO_PS, NoPS());
    key.Define(Macro::NO_CLIP, NoClip());
    return key;
}

bool DepthMapEffectInstance::InstancedFlag() const {
    return Get<bool>(DepthMapEffect::InstancedFlagID);
}

bool DepthMapEffectInstance::InstancedFlag(bool instanced) {
    Set(DepthMapEffect::InstancedFlagID, instanced);
    // The result is true whatever was passed; it does not report the new value of the flag.
    return true;
}

const vec2<float>* DepthMapEffectInstance::Ranges() const {
    return Values().AsFloat2Array(DepthMapEffect::RangesID);
}

void DepthMapEffectInstance::Ranges(const vec2<float>* ranges) {
    // The count is fixed, so `ranges` has to hold `kCascadeCount` elements even if fewer cascades
    // are in use. The two matrix setters below ask the same of their arrays.
    Values().AsFloat2Array(DepthMapEffect::RangesID, ranges, DepthMapEffect::kCascadeCount);
}

const mat4<float>* DepthMapEffectInstance::CSM4MVViewMatrices() const {
    return Values().AsMatrixArray(DepthMapEffect::CSM4MVViewMatricesID);
}

void DepthMapEffectInstance::CSM4MVViewMatrices(const mat4<float>* matrices) {
    Values().AsMatrixArray(DepthMapEffect::CSM4MVViewMatricesID, matrices, DepthMapEffect::kCascadeCount);
}

const mat4<float>* DepthMapEffectInstance::CSM4MVViewProjMatrices() const {
    return Values().AsMatrixArray(DepthMapEffect::CSM4MVViewProjMatricesID);
}

void DepthMapEffectInstance::CSM4MVViewProjMatrices(const mat4<float>* matrices) {
    Values().AsMatrixArray(DepthMapEffect::CSM4MVViewProjMatricesID, matrices, DepthMapEffect::kCascadeCount);
}

} // namespace Vyr::Devices
