#pragma once

// What the sources of the unlit effects share. `Macro` is an effect's enumeration of macros and `Slot` that
// of its semantics; both effects use the same names, at different places.

#include "effects/builtin/BuiltInProgram.h"
#include "vyr/effects/builtin/UnlitEffect.h"

namespace Vyr::Devices {

/// The indices of the parameters that `AUnlitEffect` declares.
namespace UnlitParameter {
enum : int {
    Color,
    ColorSource,
    VertexColorAlphaFlag,
    Opacity,
    Texture,
    TextureAlphaFlag,
    TextureBlendMode,
    UseDrawOrderZ,
    Count
};
} // namespace UnlitParameter

template <Enumeration Macro>
void DefineUnlit(SpecializationKey& key, const AUnlitEffectInstance& instance) {
    key.Define(Macro::TEXTURE, instance.Texture() != nullptr);
    key.Define(Macro::DRAW_ORDER_Z, instance.UseDrawOrderZ());

    const AUnlitEffect::ColorSource source = instance.ColorSource();
    key.Define(Macro::EXTRA_COLOR, source == AUnlitEffect::ColorSource::ExtraColor);
    if (source == AUnlitEffect::ColorSource::VertexColors) {
        key.Define(Macro::VERTEX_COLORS);
        key.Define(Macro::VERTEX_COLORS_ALPHA, instance.VertexColorAlphaFlag());
    }
}

template <Enumeration Macro, Enumeration Slot>
void TranslateUnlit(ValueTranslator& values, int textureTintSlot = ValueTranslator::kNoSlot) {
    if (!values.VariantDefines(Macro::VERTEX_COLORS) && !values.VariantDefines(Macro::EXTRA_COLOR)) {
        values.Copy<vec3<float>>(UnlitParameter::Color, Slot::Color);
    }
    values.Copy<float>(UnlitParameter::Opacity, Slot::Opacity);
    if (values.VariantDefines(Macro::TEXTURE)) {
        values.CopyTexture(UnlitParameter::Texture,
                           {Slot::Texture, Slot::TextureSampler, Slot::TextureTransform, Slot::TextureFlag,
                            textureTintSlot});
        values.Copy<bool>(UnlitParameter::TextureAlphaFlag, Slot::TextureAlphaFlag);
        values.Write(Slot::TextureDecalFlag, values.Source().AsInt(UnlitParameter::TextureBlendMode) ==
                                                 ToBits(AUnlitEffect::TextureBlendMode::Decal));
    }
}

} // namespace Vyr::Devices
