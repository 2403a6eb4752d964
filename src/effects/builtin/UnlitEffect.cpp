// The unlit effects draw a variant that cannot override opacity with the context's extra alpha held at one;
// setting it reaches up to the draw context.

#include "vyr/effects/builtin/UnlitEffect.h"

#include "effects/builtin/UnlitProgram.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/objects/Scope.h"

namespace Vyr::Devices {

// Passes fixedMacros on to the base unchanged, and fills the texture index map once the base has
// been built.
AUnlitEffect::AUnlitEffect(AVirtualDevice& device, const BuiltInProgram& program, std::int64_t fixedMacros)
    : ABuiltInEffect(device, program, fixedMacros) {
    InitializeTextureIndexMap();
}

void AUnlitEffect::Translate(ValueTranslator& values) const {
    ABuiltInEffect::Translate(values);
    // The shader slot takes a yes or no, not the mode itself: Decal is written as true, every
    // other mode as false. This follows the base translation so that the comparison is what the
    // slot holds in the end.
    if (Sends(values, UnlitParameter::TextureBlendMode)) {
        values.Write(
            SlotOf(UnlitParameter::TextureBlendMode),
            values.Source().AsInt(UnlitParameter::TextureBlendMode) == ToBits(TextureBlendMode::Decal));
    }
}

// An instance whose opacity may be overridden draws with the context as it is. Otherwise the extra
// alpha is 1 during the base update and is put back afterwards: with extra {0.2, 0.4, 0.6, 0.5}
// the variant sees {0.2, 0.4, 0.6, 1}.
void AUnlitEffect::UpdateVariant(ADrawContext& context, const ABuiltInEffectInstance& instance,
                                 const EffectInstance& variantInstance) {
    if (static_cast<const AUnlitEffectInstance&>(instance).OpacityOverrideable()) {
        return ABuiltInEffect::UpdateVariant(context, instance, variantInstance);
    }
    const vec4<float> extra = context.ExtraColorAndAlpha();
    // The guard is set up before the context is changed, so the old value returns even if the
    // update throws. It captures `extra` by reference, which works because `extra` is declared
    // earlier and is destroyed later.
    const ScopeExit restore([&] { context.ExtraColorAndAlpha(extra); });
    context.ExtraColorAndAlpha({extra.xyz(), 1});
    ABuiltInEffect::UpdateVariant(context, instance, variantInstance);
}

vec3<float> AUnlitEffectInstance::Color() const {
    return Get<UnlitParameter::kTable, UnlitParameter::Color>();
}

void AUnlitEffectInstance::Color(const vec3<float>& color) {
    SetInUnitRange(UnlitParameter::Color, color);
}

AUnlitEffect::ColorSource AUnlitEffectInstance::ColorSource() const {
    return Get<AUnlitEffect::ColorSource>(UnlitParameter::ColorSource);
}

void AUnlitEffectInstance::ColorSource(AUnlitEffect::ColorSource source) {
    Set(UnlitParameter::ColorSource, source);
}

bool AUnlitEffectInstance::VertexColorAlphaFlag() const {
    return Get<UnlitParameter::kTable, UnlitParameter::VertexColorAlphaFlag>();
}

// With vertex colors as the source, this flag alone makes IsTransparent answer true, whatever
// alpha the vertices hold.
void AUnlitEffectInstance::VertexColorAlphaFlag(bool use) {
    Set<UnlitParameter::kTable, UnlitParameter::VertexColorAlphaFlag>(use);
}

float AUnlitEffectInstance::Opacity() const {
    return Get<UnlitParameter::kTable, UnlitParameter::Opacity>();
}

void AUnlitEffectInstance::Opacity(float opacity) {
    SetInUnitRange(UnlitParameter::Opacity, opacity);
}

bool AUnlitEffectInstance::TextureAlphaFlag() const {
    return Get<UnlitParameter::kTable, UnlitParameter::TextureAlphaFlag>();
}

void AUnlitEffectInstance::TextureAlphaFlag(bool use) {
    Set<UnlitParameter::kTable, UnlitParameter::TextureAlphaFlag>(use);
}

AUnlitEffect::TextureBlendMode AUnlitEffectInstance::TextureBlendMode() const {
    return Get<AUnlitEffect::TextureBlendMode>(UnlitParameter::TextureBlendMode);
}

// Only the difference between Decal and the other modes reaches the shader through Translate.
void AUnlitEffectInstance::TextureBlendMode(AUnlitEffect::TextureBlendMode mode) {
    Set(UnlitParameter::TextureBlendMode, mode);
}

bool AUnlitEffectInstance::UseDrawOrderZ() const {
    return Get<UnlitParameter::kTable, UnlitParameter::UseDrawOrderZ>();
}

void AUnlitEffectInstance::UseDrawOrderZ(bool use) {
    Set<UnlitParameter::kTable, UnlitParameter::UseDrawOrderZ>(use);
}

TextureInstance* AUnlitEffectInstance::Texture() const {
    return Values().AsTexture(UnlitParameter::Texture);
}

void AUnlitEffectInstance::Texture(TextureInstance* texture) {
    Values().AsTexture(UnlitParameter::Texture, texture);
}

// Any one of four reasons is enough. The alpha of vertex colors and of the texture is judged by
// the flags, not by the data, so a fully opaque texture with its flag set still counts as
// transparent. The extra alpha counts only if it may override the opacity, in step with
// UpdateVariant: opacity 1 and extra alpha 0.5 stay opaque when it may not.
bool AUnlitEffectInstance::IsTransparent(const ADrawContext& context, const vec4<float>* color) const {
    return Opacity() < 1 || (mOpacityOverrideable && ExtraAlpha(context, color) < 1) ||
           (ColorSource() == AUnlitEffect::ColorSource::VertexColors && VertexColorAlphaFlag()) ||
           (Texture() && TextureAlphaFlag());
}

} // namespace Vyr::Devices
