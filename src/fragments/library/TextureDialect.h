#pragma once

// Texture lookups in the shared dialect. HLSL takes a texture and a sampler, GLSL one combined sampler, and
// each language and version spells a lookup its own way, so a body writes these words and each form gets its
// own expansion before it is lowered:
//
//     TEX2(t, s), TEXCUBE(t, s), TEX3(t, s)   the pair as parameters (GLSL: one sampler t)
//     SAMPLE2(t, s, uv)                       the sampler's own level (HLSL 9 tex2D, 10 Sample, GLSL
//     texture2D) SAMPLE2_LOD0(t, s, uv)                  level 0 (GLSL 2.0 takes the sampler's own level)
//     SAMPLE2_LEVEL(t, s, uv, level)          an explicit level
//     SAMPLECUBE(t, s, d), SAMPLECUBE_LOD0(t, s, d), SAMPLECUBE_BIAS(t, s, d, bias), SAMPLE3_LOD0(t, s, c)
//
// An argument is any expression; the words may nest.

#include "fragments/library/Definitions.h"

namespace Vyr::Devices::FragmentLibrary {

/// The body with its texture words spelled for the form (the rest is lowered later).
std::string ExpandTextures(std::string_view body, EForm form);

/// Gives every form of the definition the body expanded for it.
Definition& Sampled(Definition& definition, std::string_view body);

/// The identity default of a texture transform or an environment transform.
inline constexpr Param kTexTransform = In("texTransform", EType::Float4x4).Identity().Own();
inline constexpr Param kU0 = In("U0", EType::Float3).Var().Sem("uvset").Index(0);

} // namespace Vyr::Devices::FragmentLibrary
