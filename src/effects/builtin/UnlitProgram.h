#pragma once

// What the sources of the unlit effects share. `Macro` is an effect's enumeration of macros; both effects use
// the same names, at different places.

#include "effects/builtin/BuiltInProgram.h"
#include "vyr/effects/builtin/UnlitEffect.h"

namespace Vyr::Devices {

/// The indices of the parameters that `AUnlitEffect` declares.
namespace UnlitParameter {
constexpr std::array kTable = AUnlitEffect::UnlitParameters(nullptr);
enum : int {
    Color = RowIndex(kTable, L"Color"),
    ColorSource = RowIndex(kTable, L"Color Source"),
    VertexColorAlphaFlag = RowIndex(kTable, L"VertexColorAlphaFlag"),
    Opacity = RowIndex(kTable, L"Opacity"),
    Texture = RowIndex(kTable, L"Texture"),
    TextureAlphaFlag = RowIndex(kTable, L"Texture Alpha Flag"),
    TextureBlendMode = RowIndex(kTable, L"Texture Blend Mode"),
    UseDrawOrderZ = RowIndex(kTable, L"UseDrawOrderZ")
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

} // namespace Vyr::Devices
