/*
 * Declares the fields of one process-wide table of interned string pointers from macro lists, so
 * that adding a name means adding one line. Each list calls a macro passed in as X with an
 * identifier and its text; the lists are joined into one, and the table expands that to declare a
 * pointer for each entry. A second set of structs gathers such pointers by channel, so that code
 * handling a channel can find its parameter names without building strings.
 * `InitializeMarvaneMaterialNames` has to run before any entry or record is used; after it,
 * readers share the table through a const reference and compare pointers.
 */
#pragma once

// Every name that the Marvane materials use: the fragments they copy and register, the inputs they connect,
// the parameters they write, their keywords, renderer and languages. Each entry is an interned name, compared
// by identity; entries of equal texts are one entry.

#include "vyr/foundation/Fwd.h"

#include <vector>

namespace Vyr::Devices {

// X(entry, text) for each plain name, grouped by what it names.
#define VYR_MARVANE_IDENTITY_NAMES(X)             \
    X(guard, "marvane material")                  \
    X(marvaneCombiner, "marvane combiner")        \
    X(utility, "utility")                         \
    X(VyrRenderer, "VyrRenderer")                 \
    X(HLSL, "HLSL")                               \
    X(GLSL, "GLSL")                               \
    X(ExtraColorAndAlpha, "ExtraColorAndAlpha")   \
    X(EnableTranslucency, "EnableTranslucency")   \
    X(ThicknessMap, "ThicknessMap")               \
    X(ThicknessMapSampler, "ThicknessMapSampler") \
    X(ViewportPixelSize, "ViewportPixelSize")

// The first argument becomes a C++ member name in `MarvaneNameTable` and the second is the string
// itself, so the first must be a valid identifier, while the text may be anything, as with `guard`
// and "marvane material" above. Identifiers are case-sensitive: `NDotV` here and `NdotV` among the
// fragment inputs are two members with two texts. Code that takes one for the other still compiles
// and then compares against the wrong name.
#define VYR_MARVANE_LIBRARY_NAMES(X)                                      \
    X(irradiance, "irradiance")                                           \
    X(lightSelector8, "lightSelector8")                                   \
    X(accumLight, "accumLight")                                           \
    X(faceForwardIntrinsicConditional, "faceForwardIntrinsicConditional") \
    X(faceForwardSelect, "faceForwardSelect")                             \
    X(HVector, "HVector")                                                 \
    X(unclampedShaderGeom, "unclampedShaderGeom")                         \
    X(normalMapTransform, "normalMapTransform")                           \
    X(texture2Transform, "texture2Transform")                             \
    X(xOfFloat4, "xOfFloat4")                                             \
    X(yOfFloat4, "yOfFloat4")                                             \
    X(wOfFloat4, "wOfFloat4")                                             \
    X(averageOfFloat3, "averageOfFloat3")                                 \
    X(FToF3, "FToF3")                                                     \
    X(saturateFloat3, "saturateFloat3")                                   \
    X(float3Selector4, "float3Selector4")                                 \
    X(CutoutClip, "CutoutClip")                                           \
    X(alphaTest, "alphaTest")                                             \
    X(NDotV, "NDotV")

// Some entries differ from an entry of the fragment inputs by the case of one letter:
// `Translucency` and `translucency`, `Thickness` and `thickness`, `Emission` and `emission`. Both
// forms exist as members, so a slip in the first letter is not caught when compiling. Check which
// group the member comes from when editing code that uses these names.
#define VYR_MARVANE_FRAGMENT_NAMES(X)                                       \
    X(MVCombiner, "MVCombiner")                                             \
    X(MVMetalCombiner, "MVMetalCombiner")                                   \
    X(Fresnel_Schlick, "Fresnel_Schlick")                                   \
    X(HVector_Local, "HVector_Local")                                       \
    X(Rotate_Z, "Rotate_Z")                                                 \
    X(aSqrd, "aSqrd")                                                       \
    X(AlphaToPhong, "AlphaToPhong")                                         \
    X(RoughnessToAlpha, "RoughnessToAlpha")                                 \
    X(Fresnel_Rough, "Fresnel_Rough")                                       \
    X(IORToReflectance, "IORToReflectance")                                 \
    X(ComputeOpacity, "ComputeOpacity")                                     \
    X(ColorToIlluminance, "ColorToIlluminance")                             \
    X(PassFloat, "PassFloat")                                               \
    X(PassFloat3, "PassFloat3")                                             \
    X(PassFloat4, "PassFloat4")                                             \
    X(PassInt, "PassInt")                                                   \
    X(PassConstFloat, "PassConstFloat")                                     \
    X(TransformVector, "TransformVector")                                   \
    X(NormalizeVector, "NormalizeVector")                                   \
    X(SelectNormal, "SelectNormal")                                         \
    X(heightMapTransform2, "heightMapTransform2")                           \
    X(MarvaneMetalShadowFactor, "MarvaneMetalShadowFactor")                 \
    X(ComputeFinalOpacity, "ComputeFinalOpacity")                           \
    X(DiffuseLobe, "DiffuseLobe")                                           \
    X(TransparentDiffuseLobe, "TransparentDiffuseLobe")                     \
    X(MicrofacetLobe, "MicrofacetLobe")                                     \
    X(NDF_Beckmann, "NDF_Beckmann")                                         \
    X(G1_Beckmann, "G1_Beckmann")                                           \
    X(NDF_GGX, "NDF_GGX")                                                   \
    X(G1_GGX, "G1_GGX")                                                     \
    X(Evaluate_G, "Evaluate_G")                                             \
    X(BRDF_Opaque, "BRDF_Opaque")                                           \
    X(BRDF_Opaque_Diffuse, "BRDF_Opaque_Diffuse")                           \
    X(BRDF_Opaque_Specular, "BRDF_Opaque_Specular")                         \
    X(BRDF_Metal, "BRDF_Metal")                                             \
    X(BRDF_Layered, "BRDF_Layered")                                         \
    X(BRDF_Transparent, "BRDF_Transparent")                                 \
    X(BRDF_Glazing, "BRDF_Glazing")                                         \
    X(Environment_Opaque, "Environment_Opaque")                             \
    X(Environment_Metal, "Environment_Metal")                               \
    X(Environment_Layered, "Environment_Layered")                           \
    X(Environment_Transparent, "Environment_Transparent")                   \
    X(Environment_Glazing, "Environment_Glazing")                           \
    X(Environment_Ambient, "Environment_Ambient")                           \
    X(Translucency, "Translucency")                                         \
    X(Thickness, "Thickness")                                               \
    X(Emission, "Emission")                                                 \
    X(TilingOverallTransf, "TilingOverallTransf")                           \
    X(TilingMap, "TilingMap")                                               \
    X(TilingNormalDistort, "TilingNormalDistort")                           \
    X(TilingNormalPassThrough, "TilingNormalPassThrough")                   \
    X(TilingSubMaterialRelocate, "TilingSubMaterialRelocate")               \
    X(TilingAlignTexture, "TilingAlignTexture")                             \
    X(TilingRandomness, "TilingRandomness")                                 \
    X(TilingTextureRotation, "TilingTextureRotation")                       \
    X(TilingAntiAlias, "TilingAntiAlias")                                   \
    X(MarvaneGlazingTransmissionAdjust, "MarvaneGlazingTransmissionAdjust") \
    X(MarvaneGlazingComputeOpaque, "MarvaneGlazingComputeOpaque")           \
    X(Perlin_MultibandInoise, "Perlin_MultibandInoise")                     \
    X(Perlin_MultibandInoise_3F, "Perlin_MultibandInoise_3F")

// Each line but the last must end in a backslash with nothing after it, otherwise the list stops
// early and the remaining lines are parsed as ordinary code. Do not put a // comment inside a
// list: lines are spliced before comments are removed, so the comment would swallow the entries
// after it. Notes belong above the #define, as here.
#define VYR_MARVANE_WOOD_FRAGMENT_NAMES(X)                  \
    X(GetXYLength, "GetXYLength")                           \
    X(ScaleZ, "ScaleZ")                                     \
    X(DistortCurly, "DistortCurly")                         \
    X(Distort3DPerlin, "Distort3DPerlin")                   \
    X(Distort3DCosineRadialDir, "Distort3DCosineRadialDir") \
    X(DistortRadiusLength, "DistortRadiusLength")           \
    X(ComputeEarlyWoodRatio, "ComputeEarlyWoodRatio")       \
    X(ComputeEarlyWoodRatioAA, "ComputeEarlyWoodRatioAA")   \
    X(DistortColor, "DistortColor")                         \
    X(LateColor, "LateColor")                               \
    X(DiffuseAlbedo, "DiffuseAlbedo")                       \
    X(ComputeWoodWeight, "ComputeWoodWeight")               \
    X(WoodUtilities, "WoodUtilities")                       \
    X(Weight2DNeighborImpulses, "Weight2DNeighborImpulses") \
    X(DarkenColorWithPores, "DarkenColorWithPores")         \
    X(DarkenColorWithRays, "DarkenColorWithRays")           \
    X(ComputeSurfaceRoughness, "ComputeSurfaceRoughness")   \
    X(LatewoodHeightVariation, "LatewoodHeightVariation")   \
    X(PoreHeightVariation, "PoreHeightVariation")           \
    X(SumHeightVariation, "SumHeightVariation")             \
    X(OffsetPositionLeft, "OffsetPositionLeft")             \
    X(OffsetPositionRight, "OffsetPositionRight")           \
    X(WoodBumpHeight, "WoodBumpHeight")                     \
    X(TangentToWorld, "TangentToWorld")                     \
    X(ComputeTB, "ComputeTB")                               \
    X(ExpandStructTB, "ExpandStructTB")                     \
    X(RingFractions, "RingFractions")                       \
    X(FallAndRise, "FallAndRise")                           \
    X(MinInverseUnitExtent, "MinInverseUnitExtent")         \
    X(LatewoodDepthVariation, "LatewoodDepthVariation")     \
    X(PoreDepthVariation, "PoreDepthVariation")

// Entries as short as these are easily hit by macros from other headers. X receives its arguments
// after macro expansion, so if a header included earlier defines a macro with the name of an
// entry, the member is declared under the replacement text or does not compile at all. Keep
// headers that define such short macros out of the includes that come before this one.
#define VYR_MARVANE_CONNECTED_INPUT_NAMES(X) \
    X(Nw, "Nw")                              \
    X(Vw, "Vw")                              \
    X(Tw, "Tw")                              \
    X(Bw, "Bw")                              \
    X(VwLocal, "VwLocal")                    \
    X(C_4F, "C_4F")                          \
    X(U0, "U0")                              \
    X(PosS, "PosS")                          \
    X(Pt, "Pt")                              \
    X(Npt, "Npt")                            \
    X(Tpt, "Tpt")                            \
    X(Bpt, "Bpt")                            \
    X(selector, "selector")                  \
    X(lightIrradiance, "lightIrradiance")    \
    X(lightDiffuse, "lightDiffuse")          \
    X(otherNormal, "otherNormal")            \
    X(Lw, "Lw")                              \
    X(Hw, "Hw")                              \
    X(N, "N")                                \
    X(f, "f")                                \
    X(cutout, "cutout")

// Many of these are a channel name followed by `_value`, such as `SurfaceAlbedo` and
// `SurfaceAlbedo_value`, but the pattern does not hold throughout. `SurfaceCutout` is a channel
// name with no such entry, `TranslucentDepth_value` has no entry among the channel names, and
// `IORToReflectance_ior` has another ending. So do not derive a parameter name from a channel
// name; take it from the `values` of the channel's record.
#define VYR_MARVANE_VALUE_NAMES(X)                                      \
    X(SurfaceNDF_value, "SurfaceNDF_value")                             \
    X(SurfaceAlbedo_value, "SurfaceAlbedo_value")                       \
    X(SurfaceRough_value, "SurfaceRough_value")                         \
    X(SurfaceAniso_value, "SurfaceAniso_value")                         \
    X(SurfaceRotation_value, "SurfaceRotation_value")                   \
    X(SurfaceDiffuse_value, "SurfaceDiffuse_value")                     \
    X(SurfaceReflect_value, "SurfaceReflect_value")                     \
    X(TranslucentDepth_value, "TranslucentDepth_value")                 \
    X(TranslucentWeight_value, "TranslucentWeight_value")               \
    X(EmissveLuminance_value, "EmissveLuminance_value")                 \
    X(EmissiveWeight_value, "EmissiveWeight_value")                     \
    X(LayeredFraction_value, "LayeredFraction_value")                   \
    X(BottomNDF_value, "BottomNDF_value")                               \
    X(BottomReflect_value, "BottomReflect_value")                       \
    X(BottomRough_value, "BottomRough_value")                           \
    X(BottomAniso_value, "BottomAniso_value")                           \
    X(BottomRotation_value, "BottomRotation_value")                     \
    X(IORToReflectance_ior, "IORToReflectance_ior")                     \
    X(GlazingTransmissionColor_value, "GlazingTransmissionColor_value") \
    X(GlazingTransmissionRoughness_value, "GlazingTransmissionRoughness_value")

// This list reaches the table through `VYR_MARVANE_WOOD_NAMES`, which expands it in its own second
// line. It must not be added to `VYR_MARVANE_NAMES` as well, because each entry would then be
// declared twice in the table and the struct would not compile. The noise and cosine settings come
// in threes, one entry each for bands, frequencies and weights, for example
// `WoodRingNoiseBands_value`, `WoodRingNoiseFrequencies_value` and `WoodRingNoiseWeights_value`.
#define VYR_MARVANE_WOOD_VALUE_NAMES(X)                                                     \
    X(WoodFiberCosineBands_value, "WoodFiberCosineBands_value")                             \
    X(WoodFiberCosineFrequencies_value, "WoodFiberCosineFrequencies_value")                 \
    X(WoodFiberCosineWeights_value, "WoodFiberCosineWeights_value")                         \
    X(WoodFiberNoiseScaleZ_value, "WoodFiberNoiseScaleZ_value")                             \
    X(WoodFiberNoiseBands_value, "WoodFiberNoiseBands_value")                               \
    X(WoodFiberNoiseFrequencies_value, "WoodFiberNoiseFrequencies_value")                   \
    X(WoodFiberNoiseWeights_value, "WoodFiberNoiseWeights_value")                           \
    X(WoodRingNoiseBands_value, "WoodRingNoiseBands_value")                                 \
    X(WoodRingNoiseFrequencies_value, "WoodRingNoiseFrequencies_value")                     \
    X(WoodRingNoiseWeights_value, "WoodRingNoiseWeights_value")                             \
    X(WoodRingThickness_value, "WoodRingThickness_value")                                   \
    X(WoodLatewoodRatio_value, "WoodLatewoodRatio_value")                                   \
    X(WoodEarlywoodSharpness_value, "WoodEarlywoodSharpness_value")                         \
    X(WoodLatewoodSharpness_value, "WoodLatewoodSharpness_value")                           \
    X(WoodEarlywoodColor_value, "WoodEarlywoodColor_value")                                 \
    X(WoodEarlywoodColorNoiseBands_value, "WoodEarlywoodColorNoiseBands_value")             \
    X(WoodEarlywoodColorNoiseFrequencies_value, "WoodEarlywoodColorNoiseFrequencies_value") \
    X(WoodEarlywoodColorNoiseWeights_value, "WoodEarlywoodColorNoiseWeights_value")         \
    X(WoodUseManualLatewoodColor_value, "WoodUseManualLatewoodColor_value")                 \
    X(WoodManualLatewoodColor_value, "WoodManualLatewoodColor_value")                       \
    X(WoodLatewoodColorPower_value, "WoodLatewoodColorPower_value")                         \
    X(WoodLatewoodColorNoiseBands_value, "WoodLatewoodColorNoiseBands_value")               \
    X(WoodLatewoodColorNoiseFrequencies_value, "WoodLatewoodColorNoiseFrequencies_value")   \
    X(WoodLatewoodColorNoiseWeights_value, "WoodLatewoodColorNoiseWeights_value")           \
    X(WoodDiffuseNoiseScaleZ_value, "WoodDiffuseNoiseScaleZ_value")                         \
    X(WoodDiffuseNoiseBands_value, "WoodDiffuseNoiseBands_value")                           \
    X(WoodDiffuseNoiseFrequencies_value, "WoodDiffuseNoiseFrequencies_value")               \
    X(WoodDiffuseNoiseWeights_value, "WoodDiffuseNoiseWeights_value")                       \
    X(WoodPoreType_value, "WoodPoreType_value")                                             \
    X(WoodPoreRadius_value, "WoodPoreRadius_value")                                         \
    X(WoodPoreCellSize_value, "WoodPoreCellSize_value")                                     \
    X(WoodPoreColorPower_value, "WoodPoreColorPower_value")                                 \
    X(WoodRaySegLengthZ_value, "WoodRaySegLengthZ_value")                                   \
    X(WoodRayNumSlices_value, "WoodRayNumSlices_value")                                     \
    X(WoodRayEllipseRadiusRatio_value, "WoodRayEllipseRadiusRatio_value")                   \
    X(WoodRayEllipseRadius_value, "WoodRayEllipseRadius_value")                             \
    X(WoodRayColorPower_value, "WoodRayColorPower_value")                                   \
    X(WoodUseGrooveRoughness_value, "WoodUseGrooveRoughness_value")                         \
    X(WoodGrooveRoughness_value, "WoodGrooveRoughness_value")                               \
    X(WoodLatewoodBumpDepth_value, "WoodLatewoodBumpDepth_value")

// X is handed on to the nested list by name. That works because a function-like macro is expanded
// only where a parenthesis follows it, so the inner list receives the macro itself and applies it
// to its own entries. `WoodPoreDepth_value` stands here and not in the nested list, so code that
// expands only `VYR_MARVANE_WOOD_VALUE_NAMES` does not see it. The last two entries differ in
// letter case alone and are separate members with separate texts.
#define VYR_MARVANE_WOOD_NAMES(X)                                       \
    X(WOOD_SURFACE_REFLECT, "WOOD_SURFACE_REFLECT")                     \
    VYR_MARVANE_WOOD_VALUE_NAMES(X)                                     \
    X(WoodWeight, "WoodWeight")                                         \
    X(WoodUtilityFuncs, "WoodUtilityFuncs")                             \
    X(WoodPoreWeight, "WoodPoreWeight")                                 \
    X(WoodPoreDepth_value, "WoodPoreDepth_value")                       \
    X(inoise_perm_texture, "inoise_perm_texture")                       \
    X(inoise_perm_texture_sampler, "inoise_perm_texture_sampler")       \
    X(inoise_grad_texture, "inoise_grad_texture")                       \
    X(inoise_grad_texture_sampler, "inoise_grad_texture_sampler")       \
    X(inoise_p, "inoise_p")                                             \
    X(inoise_bands, "inoise_bands")                                     \
    X(inoise_weights, "inoise_weights")                                 \
    X(inoise_frequencies, "inoise_frequencies")                         \
    X(inoise_perm_texture_3f, "inoise_perm_texture_3f")                 \
    X(inoise_perm_texture_3f_sampler, "inoise_perm_texture_3f_sampler") \
    X(inoise_grad_texture_3f, "inoise_grad_texture_3f")                 \
    X(inoise_grad_texture_3f_sampler, "inoise_grad_texture_3f_sampler") \
    X(inoise_p_3f, "inoise_p_3f")                                       \
    X(ZScale, "ZScale")                                                 \
    X(WoodCurlyScale, "WoodCurlyScale")                                 \
    X(Noise, "Noise")                                                   \
    X(RadiusLength, "RadiusLength")                                     \
    X(EarlyColor, "EarlyColor")                                         \
    X(EarlyWoodRatio, "EarlyWoodRatio")                                 \
    X(DiffAlbedo, "DiffAlbedo")                                         \
    X(Vector, "Vector")                                                 \
    X(BumpNormal, "BumpNormal")                                         \
    X(HeightLeft, "HeightLeft")                                         \
    X(HeightRight, "HeightRight")                                       \
    X(HeightBack, "HeightBack")                                         \
    X(HeightFront, "HeightFront")                                       \
    X(Matrix, "Matrix")                                                 \
    X(Nt, "Nt")                                                         \
    X(tangentBitangent, "tangentBitangent")                             \
    X(ringFractions, "ringFractions")                                   \
    X(fallRise, "fallRise")                                             \
    X(invUnitExt, "invUnitExt")                                         \
    X(latewoodDepthVar, "latewoodDepthVar")                             \
    X(poreDepthVar, "poreDepthVar")                                     \
    X(TextureInverseWorldAdjoint, "TextureInverseWorldAdjoint")         \
    X(textureinverseworldadjoint, "textureinverseworldadjoint")

// These begin with a small letter, while the tiling fragments in `VYR_MARVANE_FRAGMENT_NAMES`
// begin with a capital. The two sets do not mirror each other: the fragment is
// `TilingOverallTransf`, the entry here `tilingOverallTransform`. Copy each spelling as it stands,
// since a name interned from a different spelling is a different pointer and matches nothing.
#define VYR_MARVANE_TILING_NAMES(X)                       \
    X(tilingOverallTransform, "tilingOverallTransform")   \
    X(uv2tile, "uv2tile")                                 \
    X(tile2uv, "tile2uv")                                 \
    X(tilingRepeatRange, "tilingRepeatRange")             \
    X(tilingUVTransform, "tilingUVTransform")             \
    X(tileInfo, "tileInfo")                               \
    X(tilingUV, "tilingUV")                               \
    X(tilingUVAlignmentOffset, "tilingUVAlignmentOffset") \
    X(tilingAAFactor, "tilingAAFactor")                   \
    X(tilingRandomAxis, "tilingRandomAxis")               \
    X(tilingRandomAlignmentOffset, "tilingRandomAlignmentOffset")

// Several entries have a twin in another group that differs only in case: `roughness` and
// `anisotropy` among the channel names, `enableTranslucency` among the identity names, `NdotV`
// among the library names. Case varies inside this group too, as in `layeredFL1` and `LayeredFL2`.
// The text of `ExtraOpacity` is also the parameter name given for
// `MarvaneMaterialEffectInstance::ExtraOpacity`, so the two have to stay equal.
#define VYR_MARVANE_FRAGMENT_INPUT_NAMES(X)             \
    X(GPUStage, "GPUStage")                             \
    X(shadowIrradiance, "shadowIrradiance")             \
    X(value, "value")                                   \
    X(L, "L")                                           \
    X(diffuseI, "diffuseI")                             \
    X(directDiffuseI, "directDiffuseI")                 \
    X(ANISO_ENV, "ANISO_ENV")                           \
    X(selectionIndex, "selectionIndex")                 \
    X(NL_NV_NH_VH, "NL_NV_NH_VH")                       \
    X(NL_NV_NH_VH_BOTTOM, "NL_NV_NH_VH_BOTTOM")         \
    X(brdf, "brdf")                                     \
    X(emission, "emission")                             \
    X(outRadianceEnv, "outRadianceEnv")                 \
    X(translucency, "translucency")                     \
    X(opacity, "opacity")                               \
    X(map, "map")                                       \
    X(samp, "samp")                                     \
    X(texTransform, "texTransform")                     \
    X(bumpScale, "bumpScale")                           \
    X(bumpOffset, "bumpOffset")                         \
    X(cosAngle, "cosAngle")                             \
    X(vec, "vec")                                       \
    X(alpha, "alpha")                                   \
    X(cosTheta, "cosTheta")                             \
    X(physicallyBasedDiffuse, "physicallyBasedDiffuse") \
    X(D, "D")                                           \
    X(G, "G")                                           \
    X(F, "F")                                           \
    X(normal, "normal")                                 \
    X(g_NL, "g_NL")                                     \
    X(g_NV, "g_NV")                                     \
    X(diffuse, "diffuse")                               \
    X(specular, "specular")                             \
    X(albedo, "albedo")                                 \
    X(radiance, "radiance")                             \
    X(Fl, "Fl")                                         \
    X(Fv, "Fv")                                         \
    X(botSpecular, "botSpecular")                       \
    X(absorptionCompensate, "absorptionCompensate")     \
    X(directRadiance, "directRadiance")                 \
    X(transmissionCompensate, "transmissionCompensate") \
    X(NDFType, "NDFType")                               \
    X(envFL, "envFL")                                   \
    X(layeredFL1, "layeredFL1")                         \
    X(LayeredFL2, "LayeredFL2")                         \
    X(ambientIn, "ambientIn")                           \
    X(ambientLitFactor, "ambientLitFactor")             \
    X(environmentSelector, "environmentSelector")       \
    X(IrradianceEnv, "IrradianceEnv")                   \
    X(SpecularEnv, "SpecularEnv")                       \
    X(FresnelApplied, "FresnelApplied")                 \
    X(FresnelApplied2, "FresnelApplied2")               \
    X(SpecularEnv1, "SpecularEnv1")                     \
    X(TransIrradianceEnv, "TransIrradianceEnv")         \
    X(roughness, "roughness")                           \
    X(anisotropy, "anisotropy")                         \
    X(frAlpha, "frAlpha")                               \
    X(ior, "ior")                                       \
    X(NdotV, "NdotV")                                   \
    X(transFR, "transFR")                               \
    X(TransmissionFresnel, "TransmissionFresnel")       \
    X(TransmissionColor, "TransmissionColor")           \
    X(illuminance, "illuminance")                       \
    X(thickness, "thickness")                           \
    X(reflectionVector, "reflectionVector")             \
    X(GlazingF0, "GlazingF0")                           \
    X(TransmissionAlpha, "TransmissionAlpha")           \
    X(RGBColor, "RGBColor")                             \
    X(ExtraOpacity, "ExtraOpacity")                     \
    X(enableTranslucency, "enableTranslucency")

// `SurfaceRough` and `Roughness`, or `SurfaceAniso` and `Anisotropy`, are unrelated pointers, and
// a lookup with one never finds a record kept under the other. Being listed here does not give a
// name a record either: `MarvaneNameTable::Record` can return null, so check its result before
// using it.
#define VYR_MARVANE_CHANNEL_NAMES(X)                                \
    X(Bump, "Bump")                                                 \
    X(Bump2, "Bump2")                                               \
    X(BottomVectorDots, "BottomVectorDots")                         \
    X(BottomFaceforward, "BottomFaceforward")                       \
    X(SurfaceAlbedo, "SurfaceAlbedo")                               \
    X(SurfaceNDF, "SurfaceNDF")                                     \
    X(BottomNDF, "BottomNDF")                                       \
    X(SurfaceReflect, "SurfaceReflect")                             \
    X(BottomReflect, "BottomReflect")                               \
    X(SurfaceRotation, "SurfaceRotation")                           \
    X(BottomRotation, "BottomRotation")                             \
    X(SurfaceRough, "SurfaceRough")                                 \
    X(BottomRough, "BottomRough")                                   \
    X(SurfaceAniso, "SurfaceAniso")                                 \
    X(BottomAniso, "BottomAniso")                                   \
    X(LayeredFraction, "LayeredFraction")                           \
    X(SurfaceDiffuse, "SurfaceDiffuse")                             \
    X(SurfaceCutout, "SurfaceCutout")                               \
    X(TransparentAbsorptionColor, "TransparentAbsorptionColor")     \
    X(TranslucentWeight, "TranslucentWeight")                       \
    X(EmissiveWeight, "EmissiveWeight")                             \
    X(WoodCurlyPattern, "WoodCurlyPattern")                         \
    X(GlazingTransmissionColor, "GlazingTransmissionColor")         \
    X(GlazingTransmissionRoughness, "GlazingTransmissionRoughness") \
    X(RotationAngle, "RotationAngle")                               \
    X(RotationAngle2, "RotationAngle2")                             \
    X(Reflectance, "Reflectance")                                   \
    X(Reflectance2, "Reflectance2")                                 \
    X(Roughness, "Roughness")                                       \
    X(Roughness2, "Roughness2")                                     \
    X(Anisotropy, "Anisotropy")                                     \
    X(Anisotropy2, "Anisotropy2")

// The order of the groups, and of the entries within them, is the order of the members in
// `MarvaneNameTable`. Inserting an entry moves each later one, and `records` too, by the size of a
// pointer, which is 8 bytes in a 64-bit build. Everything that includes this header must therefore
// be rebuilt together with the library that exports the table. An identifier may occur once across
// all groups, or the struct does not compile; two different identifiers may share a text and then
// hold the same pointer.
#define VYR_MARVANE_NAMES(X)             \
    VYR_MARVANE_IDENTITY_NAMES(X)        \
    VYR_MARVANE_LIBRARY_NAMES(X)         \
    VYR_MARVANE_FRAGMENT_NAMES(X)        \
    VYR_MARVANE_WOOD_FRAGMENT_NAMES(X)   \
    VYR_MARVANE_CONNECTED_INPUT_NAMES(X) \
    VYR_MARVANE_VALUE_NAMES(X)           \
    VYR_MARVANE_WOOD_NAMES(X)            \
    VYR_MARVANE_TILING_NAMES(X)          \
    VYR_MARVANE_FRAGMENT_INPUT_NAMES(X)  \
    VYR_MARVANE_CHANNEL_NAMES(X)

/// The parameters of a textured channel: its texture, sampler, texture-coordinate transform, tint and invert
/// switch. The last two are null for the tiling channels, which have none.
struct MarvaneTextureNames {
    // Holds the name of the texture parameter, not a texture. Test it for null before using the
    // group, since a channel without a texture leaves all five fields null. The table's own member
    // `map` is something else, the single name "map", whereas this one belongs to the channel of
    // the record.
    UString* map = nullptr;
    // Set and null together with `map`, so one test of `map` covers both. The texture and its
    // sampler are separate parameters, and code that binds a texture under `map` has to set the
    // sampler under this name as well.
    UString* samp = nullptr;
    // Present for tiling channels too, unlike the two fields below, so a textured channel can have
    // its texture-coordinate transform written without asking what kind of channel it is.
    UString* texTransform = nullptr;
    // Needs a null test of its own: a tiling channel has a non-null `map` but null here. Code that
    // takes a set `map` as proof of a tint would pass a null name on for those channels.
    UString* texTint = nullptr;
    // Null in the same cases as `texTint`, so for a tiling channel both writes are skipped. It
    // names the parameter that holds the switch; a non-null pointer says that the channel can be
    // inverted, not that it is.
    UString* texInvert = nullptr;
};

/// The parameters of a bump channel.
struct MarvaneBumpNames {
    // A non-null value marks the record as that of a bump channel, because the whole group stays
    // null for the others. Test this rather than comparing the channel with `Bump` and `Bump2`, so
    // that the test keeps following the records.
    UString* map = nullptr;
    // Goes with `map` above and is null whenever that is. The field has the same name as the one
    // in `MarvaneTextureNames`, but the two structs are unrelated types, so code for one group
    // cannot take the other by mistake.
    UString* samp = nullptr;
    // Plays the same part as in `MarvaneTextureNames`. A bump channel has no tint or invert name,
    // so code shared between the two groups can rely only on `map`, `samp` and this field.
    UString* texTransform = nullptr;
    // The one field that the texture group lacks. The table also has an entry `bumpOffset`, but a
    // record carries no field for it, so code that needs that name has to take it from the table.
    UString* bumpScale = nullptr;
};

/// One channel's names: the parameters of its literal values, and of its texture or bump map.
struct MarvaneChannelRecord {
    // The key by which `MarvaneNameTable::Record` finds the record. It is not unique in the table:
    // two records hold `SurfaceReflect` and two hold `SurfaceDiffuse`. A loop over all records
    // meets those channels twice, so work that must happen once per channel needs a guard or has
    // to go through `Record`.
    UString* channel = nullptr;
    // Names of parameters, not the values themselves. The number differs by channel, and a record
    // starts with none, so loop over the vector and do not index its first element without
    // checking that it is not empty. The pointers are held raw, so copying a record copies the
    // pointers and leaves the names shared.
    std::vector<UString*> values;
    // Held by value, so the group itself is there in every record; whether the channel has a
    // texture shows only in its fields, with `texture.map` as the one to test.
    MarvaneTextureNames texture; ///< All null for a channel without a texture.
    // Also held by value and independent of `texture`: neither group tells anything about the
    // other, so test `bump.map` separately.
    MarvaneBumpNames bump;       ///< All null unless the channel is a bump channel.
};

// The entries are generated, so a search for the declaration of a member such as `HVector` ends in
// the lists above. No entry may be called `records` or `Record`, which are taken here. Before the
// table is filled every entry is null, so comparing any two of them gives equal: `Nw == Vw` would
// be true. A missing call to `InitializeMarvaneMaterialNames` can thus show up as wrong matches
// rather than as a crash, and `Record` has no records to search.
struct VYR_DEVICES_API MarvaneNameTable {
// Turns X(GPUStage, "GPUStage") into `UString* GPUStage = nullptr;`. The text is dropped here, so
// declaring the table interns nothing; to fill it, the same list has to be expanded with a macro
// that uses the second argument. The semicolon is part of the macro because the lists put no
// separator between entries. The macro is undefined right after its use, so it does not leak into
// files that include this header.
#define VYR_MARVANE_ENTRY(entry, text) UString* entry = nullptr;
    // Expands to all the members at once, from `guard` to `Anisotropy2`, ahead of `records`. An
    // identifier listed twice in any of the groups is a redeclared member and fails to compile at
    // this point, although the cause lies in the lists.
    VYR_MARVANE_NAMES(VYR_MARVANE_ENTRY)
#undef VYR_MARVANE_ENTRY

    /// In the order of the channels; SurfaceReflect and SurfaceDiffuse have two records of equal names.
    std::vector<MarvaneChannelRecord> records;

    /// The first record of the channel; null for a name that has none.
    const MarvaneChannelRecord* Record(const UString* channel) const;
};

/// Fills the table once per process; later calls return at once. Threads that call it while it is being
/// filled wait until it is complete.
VYR_DEVICES_API void InitializeMarvaneMaterialNames();

/// The table: every entry null until `InitializeMarvaneMaterialNames` has run, then never changed.
VYR_DEVICES_API const MarvaneNameTable& MarvaneNames();

} // namespace Vyr::Devices
