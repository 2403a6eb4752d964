/*
 * Drives a compute program that reads one level of a texture and writes up to four smaller levels
 * in a single run. Computing the instance's specialization key also works out how many levels that
 * run can produce, and the instance keeps the count. Translate then passes on the texture, the
 * sampler and the count, and UpdateVariant points each output at its level. Both read the kept
 * count, so the key has to be computed before them. A longer chain takes several runs, with
 * SrcMipLevel moved on by the count each time.
 */
#include "vyr/effects/builtin/MipmapGenerationEffect.h"

#include "effects/builtin/BuiltInProgram.h"
#include "shaders/MipmapGenerationTexts.h"
#include "vyr/states/DeviceState.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/textures/Raster.h"

#include <algorithm>
#include <bit>

namespace Vyr::Devices {

namespace {

constexpr int kOutputCount = 4;

namespace Parameter {
// The rows are looked up by name at compile time, so the names here have to match those in
// kParameters, while the order of the table is free to change.
constexpr const auto& kTable = MipmapGenerationEffect::kParameters;
enum : int {
    SrcMip = RowIndex(kTable, L"SrcMip"),
    SrcMipLevel = RowIndex(kTable, L"SrcMipLevel"),
    TexelSize = RowIndex(kTable, L"TexelSize")
};
} // namespace Parameter

/// Where the four outputs are among the semantics of the source.
constexpr int kFirstOutput = 2;

// The order has to match the macro names in MipmapProgram. The four NON_POWER_OF_TWO values must
// also stay consecutive, because ParityMacro reaches them by adding 0 to 3 to the first.
enum class Macro {
    CONVERT_TO_SRGB,
    NON_POWER_OF_TWO_0,
    NON_POWER_OF_TWO_1,
    NON_POWER_OF_TWO_2,
    NON_POWER_OF_TWO_3
};

const BuiltInProgram& MipmapProgram() {
    static const BuiltInProgram program{
        .name = "MipmapGeneration",
        .texts = kMipmapGenerationTexts,
        .macros = {"CONVERT_TO_SRGB", "NON_POWER_OF_TWO_0", "NON_POWER_OF_TWO_1", "NON_POWER_OF_TWO_2",
                   "NON_POWER_OF_TWO_3"},
        .parameters = MipmapGenerationEffect::kParameters,
        .stagesName = "MipmapGeneration12",
        .stages = {{EShaderType::Compute, "CS_MipmapGeneration"}}};
    return program;
}

// The shift is clamped because shifting a 32-bit int by a negative amount or by 32 and more is
// undefined. A side never drops below 1: 5 gives 2 at level 1 and 1 at level 4, where the shift
// alone would give 0.
unsigned SideAtLevel(int side, int level) {
    return std::max(side >> std::clamp(level, 0, 31), 1);
}

/// A level of that size, and those below it that halve exactly. A side of 1 stays 1, and is no obstacle.
int LevelsPerDispatch(unsigned width, unsigned height) {
    // The lowest set bit of the combined sides tells how often both halve without a remainder. For
    // 12 x 8 the OR is 12, with two trailing zeros, so three levels fit: 12 x 8, 6 x 4 and 3 x 2.
    // With both sides at 1 the OR is 0, whose 32 trailing zeros would wrongly give four levels,
    // hence the separate case.
    const unsigned sides = (width > 1 ? width : 0) | (height > 1 ? height : 0);
    return sides == 0 ? 1 : std::min(1 + std::countr_zero(sides), kOutputCount);
}

// An odd width adds 1 and an odd height adds 2, so exactly one of the four macros is chosen: 4 x 4
// gives _0, 5 x 4 gives _1, 4 x 5 gives _2 and 5 x 5 gives _3.
Macro ParityMacro(unsigned width, unsigned height) {
    return static_cast<Macro>(ToBits(Macro::NON_POWER_OF_TWO_0) + width % 2 + 2 * (height % 2));
}

} // namespace

MipmapGenerationEffect::MipmapGenerationEffect(AVirtualDevice& device)
    : ABuiltInEffect(device, MipmapProgram()) {
    InitializeTextureIndexMap();
}

IRenderEffect* MipmapGenerationEffect::CloneEffect(AVirtualDevice& device) {
    return new MipmapGenerationEffect(device);
}

ABuiltInEffectInstance* MipmapGenerationEffect::MakeInstance(unsigned id) {
    return new MipmapGenerationEffectInstance(*this, id);
}

// SrcMip covers six slots: the texture, its sampler, then the four outputs from kFirstOutput on.
// SrcMipLevel covers two: the level and the generated count.
void MipmapGenerationEffect::Translate(ValueTranslator& values) const {
    const auto& instance = static_cast<const MipmapGenerationEffectInstance&>(values.Instance());
    if (values.IsDue(Parameter::SrcMip)) {
        values.Write(SlotOf(Parameter::SrcMip, 0), instance.SrcMip());
        // Sampling is linear and clamped whatever sampler state the source texture carries; that
        // state only decides CONVERT_TO_SRGB.
        values.Write(SlotOf(Parameter::SrcMip, 1),
                     AcquireSamplerState(VirtualDevice(), ETextureFilter::Linear, ETextureAddress::Clamp));
    }
    values.Copy<int>(Parameter::SrcMipLevel, SlotOf(Parameter::SrcMipLevel, 0));
    ABuiltInEffect::Translate(values);
    // The count depends on the texture's size as well as on the level, so a change to either one
    // makes it due. The outputs all get the source texture itself, and only their level sets them
    // apart.
    if (values.IsDue(Parameter::SrcMip) || values.IsDue(Parameter::SrcMipLevel)) {
        values.Write(SlotOf(Parameter::SrcMipLevel, 1), instance.GeneratedMipCount());
        for (int output = 0; output < kOutputCount; ++output) {
            values.Write(SlotOf(Parameter::SrcMip, kFirstOutput + output), instance.SrcMip());
        }
    }
}

// The levels are set at every update, since all instances share the variant's parameters.
void MipmapGenerationEffect::UpdateVariant(ADrawContext& context, const ABuiltInEffectInstance& instance,
                                           const EffectInstance& variantInstance) {
    const auto& own = static_cast<const MipmapGenerationEffectInstance&>(instance);
    const SpecializedEffect& variant = *CurrentVariant();
    for (int output = 0; output < kOutputCount; ++output) {
        // A negative index means that the variant has no parameter for this output.
        if (const int index = variant.ParameterIndices()[SlotOf(Parameter::SrcMip, kFirstOutput + output)];
            index >= 0) {
            // An output that is not written repeats the last level that is.
            const int level = own.SrcMipLevel() + std::min(output + 1, own.GeneratedMipCount());
            // With source level 3 and a count of 2, the outputs get levels 4, 5, 5 and 5.
            variant.Effect()->Parameters()[index]->Index(level);
        }
    }
    ABuiltInEffect::UpdateVariant(context, instance, variantInstance);
}

MipmapGenerationEffectInstance* MipmapGenerationEffectInstance::Clone() const {
    return new MipmapGenerationEffectInstance(*this);
}

// Although const, this updates mGeneratedMipCount, which Translate and UpdateVariant rely on.
// Without a texture it returns an empty key and leaves the count as it was.
SpecializationKey MipmapGenerationEffectInstance::ComputeSpecializationKey(const ADrawContext*) const {
    // The count has to stay the one that the variant was given.
    if (!Values().IsDirty()) {
        return {LastKey()};
    }
    const TextureInstance* source = SrcMip();
    const IBaseRaster* texture = source ? source->TheTexture() : nullptr;
    if (!texture) {
        return {};
    }
    const int firstLevel = SrcMipLevel() + 1;
    const unsigned width = SideAtLevel(texture->Width(), firstLevel);
    const unsigned height = SideAtLevel(texture->Height(), firstLevel);
    const int chainLength =
        std::bit_width(static_cast<unsigned>(std::max(texture->Width(), texture->Height())));
    // The second bound matters when the source is already the last level. A 256 x 256 texture has
    // 9 levels; from level 8, firstLevel is 9 and the count becomes 0, where LevelsPerDispatch
    // alone would still say 1.
    mGeneratedMipCount = std::min(LevelsPerDispatch(width, height), chainLength - firstLevel);

    SpecializationKey key;
    key.Define(Macro::CONVERT_TO_SRGB, source->SamplerState() && source->SamplerState()->LinearizeSRGB());
    key.Define(ParityMacro(width, height));
    return key;
}

TextureInstance* MipmapGenerationEffectInstance::SrcMip() const {
    return Values().AsTexture(Parameter::SrcMip);
}

void MipmapGenerationEffectInstance::SrcMip(TextureInstance* texture) {
    Values().AsTexture(Parameter::SrcMip, texture);
}

int MipmapGenerationEffectInstance::SrcMipLevel() const {
    return Get<Parameter::kTable, Parameter::SrcMipLevel>();
}

void MipmapGenerationEffectInstance::SrcMipLevel(int level) {
    Set<Parameter::kTable, Parameter::SrcMipLevel>(level);
}

vec2<float> MipmapGenerationEffectInstance::TexelSize() const {
    return Get<Parameter::kTable, Parameter::TexelSize>();
}

// Nothing here derives this from the texture or the level, so the caller has to keep it in step
// with both.
void MipmapGenerationEffectInstance::TexelSize(vec2<float> size) {
    Set<Parameter::kTable, Parameter::TexelSize>(size);
}

} // namespace Vyr::Devices
