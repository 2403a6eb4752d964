#pragma once

/// The indices of the parameters that `AUnlitEffect` declares.
namespace Vyr::Devices::UnlitParameter {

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

} // namespace Vyr::Devices::UnlitParameter
