/*
 * Declares the advanced material's names once, as X-macro lists, and expands those lists into two
 * views that cannot drift apart: an accessor function per entry and a struct with one pointer per
 * entry. A list line pairs a C++ identifier with the text to intern, and `VYR_AM_NAMES` joins the
 * lists into one sequence of 200 entries. Code that reads the struct has to call
 * `InitializeAdvancedMaterialNames` first, whereas an accessor makes its name on demand. Since the
 * entries share one struct, an identifier may occur only once across all the lists, though a text
 * may recur.
 */
#pragma once

// Every name that the advanced material uses: the fragments it copies and registers, the inputs it connects,
// the parameters it writes and reads back, its keywords, renderer, languages and semantics. Each entry is an
// interned name, compared by identity. An entry stands for one role; entries of equal texts in different
// roles hold the same object.

#include "vyr/foundation/Fwd.h"

namespace Vyr::Devices {

// X(entry, text), in the order in which the table is filled.
#define VYR_AM_IDENTITY_NAMES(X)                        \
    X(guard, "advanced material")                       \
    X(combiner, "combiner")                             \
    X(utility, "utility")                               \
    X(VyrRenderer, "VyrRenderer")                       \
    X(HLSL, "HLSL")                                     \
    X(GLSL, "GLSL")                                     \
    X(ExtraColorAndAlpha, "ExtraColorAndAlpha")         \
    X(ExtraOverrideAlphaSemantic, "ExtraOverrideAlpha") \
    X(UnlitScaleSemantic, "UnlitScale")                 \
    X(UseVertexColor, "UseVertexColor")

// Each identifier here spells its own text. `irradiance` takes the plain identifier, so the input
// of the same text has to be called `irradianceInput` further down. Keep notes above the list
// rather than inside it: the backslashes join the lines before comments are removed, so a `//`
// comment within would swallow every entry after it.
#define VYR_AM_FRAGMENT_NAMES(X)                                          \
    X(lightSelector8, "lightSelector8")                                   \
    X(accumLight, "accumLight")                                           \
    X(irradiance, "irradiance")                                           \
    X(HVector, "HVector")                                                 \
    X(shaderGeom, "shaderGeom")                                           \
    X(shaderAnisoGeom, "shaderAnisoGeom")                                 \
    X(lambertianDiffuse, "lambertianDiffuse")                             \
    X(orenNayarDiffuse, "orenNayarDiffuse")                               \
    X(orenNayarAB, "orenNayarAB")                                         \
    X(DGF, "DGF")                                                         \
    X(schlickFIor2, "schlickFIor2")                                       \
    X(customF2, "customF2")                                               \
    X(texture2Transform, "texture2Transform")                             \
    X(normalMapTransform, "normalMapTransform")                           \
    X(heightMapTransform, "heightMapTransform")                           \
    X(faceForwardIntrinsicConditional, "faceForwardIntrinsicConditional") \
    X(wOfFloat4, "wOfFloat4")                                             \
    X(yOfFloat4, "yOfFloat4")                                             \
    X(averageOfFloat3, "averageOfFloat3")                                 \
    X(AMCombiner, "AMCombiner")                                           \
    X(AMWardIso, "AMWardIso")                                             \
    X(AMWardAniso, "AMWardAniso")                                         \
    X(AMBlinnPhong, "AMBlinnPhong")                                       \
    X(alphaTest, "alphaTest")                                             \
    X(UVClip3, "UVClip3")                                                 \
    X(UVClip4, "UVClip4")                                                 \
    X(CutoutClip, "CutoutClip")                                           \
    X(adjustBumpAmount, "adjustBumpAmount")                               \
    X(glossPassThrough, "glossPassThrough")                               \
    X(glossBlinnPhongToPhongExponent, "glossBlinnPhongToPhongExponent")   \
    X(glossWardToPhongExponent, "glossWardToPhongExponent")

// Inputs keep the plain identifier where an identity name or a channel has the same text:
// `ExtraOverrideAlpha` and `UnlitScale` stand here, and their counterparts carry the suffix
// `Semantic`. The exception is `irradianceInput`, which gives way to the fragment `irradiance`.
// Code that picks the wrong one of such a pair still compiles and gets an equal name, so the
// mistake shows only when one of the texts changes.
#define VYR_AM_INPUT_NAMES(X)                     \
    X(Nw, "Nw")                                   \
    X(U0, "U0")                                   \
    X(Vw, "Vw")                                   \
    X(VwLocal, "VwLocal")                         \
    X(C_4F, "C_4F")                               \
    X(irradianceInput, "irradiance")              \
    X(selector, "selector")                       \
    X(diffuseI, "diffuseI")                       \
    X(scaledDiffuse, "scaledDiffuse")             \
    X(specularI, "specularI")                     \
    X(scaledSpecular, "scaledSpecular")           \
    X(AmbientLevel, "AmbientLevel")               \
    X(ambientIn, "ambientIn")                     \
    X(IrradianceEnv, "IrradianceEnv")             \
    X(EmissiveColor, "EmissiveColor")             \
    X(DiffuseLevel, "DiffuseLevel")               \
    X(DiffuseColor, "DiffuseColor")               \
    X(DiffuseLight, "DiffuseLight")               \
    X(SpecularLevel, "SpecularLevel")             \
    X(SpecularGlossiness, "SpecularGlossiness")   \
    X(SpecularFalloff, "SpecularFalloff")         \
    X(SpecularColor, "SpecularColor")             \
    X(SpecularLight, "SpecularLight")             \
    X(SpecularEnv, "SpecularEnv")                 \
    X(SpecularEnvDisabled, "SpecularEnvDisabled") \
    X(TransparencyColor, "TransparencyColor")     \
    X(TransparencyLevel, "TransparencyLevel")     \
    X(cutout, "cutout")                           \
    X(Extra, "Extra")                             \
    X(ExtraOverrideAlpha, "ExtraOverrideAlpha")   \
    X(UnlitScale, "UnlitScale")                   \
    X(anisotropy, "anisotropy")                   \
    X(f0, "f0")                                   \
    X(f1, "f1")                                   \
    X(value, "value")                             \
    X(D, "D")                                     \
    X(L, "L")                                     \
    X(Lw, "Lw")                                   \
    X(Hw, "Hw")                                   \
    X(NX, "NX")                                   \
    X(NL_NV_NH_VH, "NL_NV_NH_VH")                 \
    X(HT_HB, "HT_HB")                             \
    X(ab, "ab")                                   \
    X(uvClipTransform, "uvClipTransform")         \
    X(color, "color")                             \
    X(bumpScale, "bumpScale")                     \
    X(bumpAmount, "bumpAmount")                   \
    X(bumpAdjust, "bumpAdjust")                   \
    X(energyConservation, "energyConservation")   \
    X(specularIsMetal, "specularIsMetal")         \
    X(GPUStage, "GPUStage")                       \
    X(physicallyBasedDiffuse, "physicallyBasedDiffuse")

// Four entries end in `Channel` because the inputs already use `DiffuseColor`, `DiffuseLevel`,
// `SpecularColor` and `SpecularLevel` as identifiers; the suffix is not part of the text. `Cutout`
// and `BumpAmount` need none, as they differ from the inputs `cutout` and `bumpAmount` by case, so
// take care with the first letter.
#define VYR_AM_CHANNEL_NAMES(X)                   \
    X(DiffuseColorChannel, "DiffuseColor")        \
    X(DiffuseLevelChannel, "DiffuseLevel")        \
    X(SpecularColorChannel, "SpecularColor")      \
    X(SpecularLevelChannel, "SpecularLevel")      \
    X(SpecularGloss, "SpecularGloss")             \
    X(ReflectivityNormal, "ReflectivityNormal")   \
    X(ReflectivityGrazing, "ReflectivityGrazing") \
    X(TranspColor, "TranspColor")                 \
    X(TranspLevel, "TranspLevel")                 \
    X(Bump, "Bump")                               \
    X(BumpAmount, "BumpAmount")                   \
    X(BumpAmountAdjust, "BumpAmountAdjust")       \
    X(Bump2, "Bump2")                             \
    X(BumpAmount2, "BumpAmount2")                 \
    X(BumpAmountAdjust2, "BumpAmountAdjust2")     \
    X(Cutout, "Cutout")

// The five parameters of a texture channel, and of a bump channel.
#define VYR_AM_TEXTURE_GROUP(X, C)          \
    X(C##_map, #C "_map")                   \
    X(C##_samp, #C "_samp")                 \
    X(C##_texTransform, #C "_texTransform") \
    X(C##_texTint, #C "_texTint")           \
    X(C##_texInvert, #C "_texInvert")
// The first three suffixes match those of a texture channel, but a scale and an offset take the
// place of tint and invert. `Bump2` gives `Bump2_map`, `Bump2_samp`, `Bump2_texTransform`,
// `Bump2_bumpScale` and `Bump2_bumpOffset`; there is no `Bump2_texTint` to ask for.
#define VYR_AM_BUMP_GROUP(X, B)             \
    X(B##_map, #B "_map")                   \
    X(B##_samp, #B "_samp")                 \
    X(B##_texTransform, #B "_texTransform") \
    X(B##_bumpScale, #B "_bumpScale")       \
    X(B##_bumpOffset, #B "_bumpOffset")

// The groups take a channel's text, not its entry: `DiffuseColor` yields the entry
// `DiffuseColor_map` with the text "DiffuseColor_map", while `DiffuseColorChannel` would yield a
// different parameter name. The text reaches X as two adjacent literals, "DiffuseColor" "_map",
// which the compiler joins later, so an X must not turn its text argument into a string with `#`.
// The two adjust channels have a single parameter each and are written out. Twelve texture groups,
// two bump groups and five single names make 75 entries.
#define VYR_AM_PARAMETER_NAMES(X)                                   \
    VYR_AM_TEXTURE_GROUP(X, DiffuseColor)                           \
    VYR_AM_TEXTURE_GROUP(X, DiffuseLevel)                           \
    X(diffuseRoughness, "diffuseRoughness")                         \
    VYR_AM_TEXTURE_GROUP(X, SpecularColor)                          \
    VYR_AM_TEXTURE_GROUP(X, SpecularLevel)                          \
    VYR_AM_TEXTURE_GROUP(X, SpecularGloss)                          \
    VYR_AM_TEXTURE_GROUP(X, ReflectivityNormal)                     \
    VYR_AM_TEXTURE_GROUP(X, ReflectivityGrazing)                    \
    X(fresnelPower, "fresnelPower")                                 \
    X(ior, "ior")                                                   \
    VYR_AM_TEXTURE_GROUP(X, TranspColor)                            \
    VYR_AM_TEXTURE_GROUP(X, TranspLevel)                            \
    VYR_AM_BUMP_GROUP(X, Bump)                                      \
    VYR_AM_BUMP_GROUP(X, Bump2)                                     \
    VYR_AM_TEXTURE_GROUP(X, BumpAmount)                             \
    X(BumpAmountAdjust_bumpAdjust, "BumpAmountAdjust_bumpAdjust")   \
    VYR_AM_TEXTURE_GROUP(X, BumpAmount2)                            \
    X(BumpAmountAdjust2_bumpAdjust, "BumpAmountAdjust2_bumpAdjust") \
    VYR_AM_TEXTURE_GROUP(X, Cutout)

// `texture2Transform_map` has the form of a group's parameter but is written out, because
// `texture2Transform` is a fragment and none of the other four group parameters is listed for it.
#define VYR_AM_BLEND_NAMES(X)                                 \
    X(multiplyFloat4, "multiplyFloat4")                       \
    X(lerpColorToMap, "lerpColorToMap")                       \
    X(lerpColorToMapAlpha, "lerpColorToMapAlpha")             \
    X(lerpFloatToMap, "lerpFloatToMap")                       \
    X(lerpColorWithMap, "lerpColorWithMap")                   \
    X(lerpFloatWithMap, "lerpFloatWithMap")                   \
    X(multiplyColorWithMap, "multiplyColorWithMap")           \
    X(multiplyFloatWithMapAlpha, "multiplyFloatWithMapAlpha") \
    X(multiplyMapWithMap, "multiplyMapWithMap")               \
    X(mixMapWithTint, "mixMapWithTint")                       \
    X(multiplyAlphaWithMapAlpha, "multiplyAlphaWithMapAlpha") \
    X(blendcolor1, "blendcolor1")                             \
    X(blendcolor2, "blendcolor2")                             \
    X(factor, "factor")                                       \
    X(blendmap, "blendmap")                                   \
    X(texture2Transform_map, "texture2Transform_map")

// Nothing separates one entry from the next, so the X passed in has to bring its own semicolon or
// comma. The order here is also the order of the struct's members: an entry added in the middle
// moves those behind it, and code built against the old layout would then read the wrong names
// through the exported table.
#define VYR_AM_NAMES(X)       \
    VYR_AM_IDENTITY_NAMES(X)  \
    VYR_AM_FRAGMENT_NAMES(X)  \
    VYR_AM_INPUT_NAMES(X)     \
    VYR_AM_CHANNEL_NAMES(X)   \
    VYR_AM_PARAMETER_NAMES(X) \
    VYR_AM_BLEND_NAMES(X)

/// One accessor per entry: the interned name, made on first use.
namespace AdvancedMaterialName {
// The text is dropped here, since a declaration needs only the identifier: `X(irradianceInput,
// "irradiance")` becomes the declaration of `irradianceInput()`.
#define VYR_AM_ACCESSOR(entry, text) VYR_DEVICES_API UString* entry();
// No semicolon follows, as each expansion ends with its own.
VYR_AM_NAMES(VYR_AM_ACCESSOR)
#undef VYR_AM_ACCESSOR
} // namespace AdvancedMaterialName

// Keep this struct to `UString*` members from the lists. The count below is its size divided by
// that of a pointer: with 8-byte pointers, 200 entries take 1600 bytes and give 200. A further
// member of another type would be counted as if it were a name.
struct AdvancedMaterialNameTable {
// The initialiser makes an entry null from construction, so a read before the fill yields null
// rather than an indeterminate pointer.
#define VYR_AM_ENTRY(entry, text) UString* entry = nullptr;
    // Two entries with the same identifier fail to compile here as a repeated member. The
    // accessors would not reveal it, because declaring the same function twice is legal.
    VYR_AM_NAMES(VYR_AM_ENTRY)
#undef VYR_AM_ENTRY
};

/// The number of entries of the table.
inline constexpr int kAdvancedMaterialNameCount = sizeof(AdvancedMaterialNameTable) / sizeof(UString*);

/// Fills the table once per process; later calls return at once. A thread that calls it while another fills
/// the table waits until the table is complete.
VYR_DEVICES_API void InitializeAdvancedMaterialNames();

/// The table: every entry null until `InitializeAdvancedMaterialNames` has run, then never changed.
VYR_DEVICES_API const AdvancedMaterialNameTable& AdvancedMaterialNames();

} // namespace Vyr::Devices
