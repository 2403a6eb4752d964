// The uber material's program under the keys that an instance can reach: each macro alone, with the
// macros it refines, and rows that put the material's features together with each lighting mode, so that
// every pair of features that a key can hold meets in some row.

#include "materials/DeclaredDefaults.h"
#include "shaders/SorbelTexts.h"
#include "support/ShaderTextCheck.h"

namespace Vyr::Test {
namespace {

using enum EDialect;

// A table row carries one of these masks as its second field. `using enum` lets the enumerators
// stand unqualified here, and the `|` has to work in a constant expression, since the result is
// constexpr. A macro that belongs to one dialect takes kOnly11 instead, as MANY_LIGHT,
// SHARP_SHADOW and CASCADED_SHADOW do. A macro given the wrong mask would be listed for a text it
// isn't meant for, so settle the dialect before adding the row.
constexpr EDialect kBoth = D3D11 | D3D12;
/// What the Direct3D 12 text leaves out.
constexpr EDialect kOnly11 = D3D11;

// The material's features that a key can hold at once; each lighting row below adds them all.
const std::vector<std::string> kMaterial = {
    "DIFFUSE_COLOR_MAP",
    "BUMPMAP",
    "BUMP_AMOUNT_MAP",
    "BUMPMAP2",
    "BUMP2_IS_NORMAL",
    "FACE_FORWARD",
    "BUMP_EXCLUDE_DIFFUSE",
    "COMPUTE_ROUGHNESS",
    "COMPUTE_SPECULAR",
    "COMPUTE_ANISO",
    "DIFFUSE_LEVEL_MAP",
    "CUSTOM_REFLECTIVITY",
    "F0_MAP",
    "F1_MAP",
    "F02_MAP",
    "TRANSPARENCY_COLOR_MAP",
    "TRANSPARENCY_LEVEL_MAP",
    "TRANSPARENCY_COLOR2_MAP",
    "TRANSPARENCY_LEVEL2_MAP",
    "CUTOUT_OPACITY",
    "CUTOUT_OPACITY_MAP",
    "TINT_COLOR",
    "UVCLIP",
    "SPECULAR_COLOR_MAP",
    "SPECULAR_LEVEL_MAP",
    "SPECULAR_GLOSSINESS_MAP",
    "SPECULAR_LEVEL2_MAP",
    "DIFFUSE_COLOR2_MAP",
    "LERP_FACTOR_MAP",
};

// Builds a row's companion list from a shared one. The first list is taken by value, so each call
// works on its own copy and kMaterial stays as it is for the next row. Nothing is sorted and
// duplicates are kept: kMaterial has 29 names, so the MANY_LIGHT row, which adds three, ends up
// with 32. It runs while kUberMacros is being built, which works because kMaterial is defined
// earlier in the same source and namespace-scope objects are initialised there from top to bottom.
std::vector<std::string> With(std::vector<std::string> macros, std::initializer_list<std::string> more) {
    // Appending at the end keeps the shared names first and the row's own names after them, in the
    // order in which the row writes them. An empty `more` leaves the list unchanged.
    macros.insert(macros.end(), more);
    // A parameter returned by value is moved out, so the shared strings are copied once, on the
    // way in, and not again here.
    return macros;
}

// Each row names a macro, its dialects and the macros that go with it. Companions are spelled out
// even where another row implies them: F0_MAP lists COMPUTE_SPECULAR next to CUSTOM_REFLECTIVITY,
// whose own row already asks for it. A name may head two rows, as MULTIPLE_LIGHT does, once with
// its prerequisite and once with the whole material, so the name alone is no key. The wide rows
// split alternatives: one pairs IBL_IRRADIANCE_CUBE with IBL_RADIANCE_LATLONG, the next
// IBL_IRRADIANCE_LATLONG with IBL_RADIANCE_CUBE. A new material macro needs its own row and, if it
// can join the others, a place in kMaterial.
const MacroTable kUberMacros = {
    {"DIFFUSE_COLOR_MAP", kBoth},
    {"DIFFUSE_COLOR_VERTEX", kBoth},
    {"DIFFUSE_COLOR_EXTRA", kBoth},
    {"BUMPMAP", kBoth},
    {"BUMP_IS_NORMAL", kBoth, {"BUMPMAP"}},
    {"BUMP_AMOUNT_MAP", kBoth, {"BUMPMAP"}},
    {"BUMPMAP2", kBoth},
    {"BUMP2_IS_NORMAL", kBoth, {"BUMPMAP2"}},
    {"BUMP_AMOUNT2_MAP", kBoth, {"BUMPMAP2"}},
    {"FACE_FORWARD", kBoth},
    {"BUMP_EXCLUDE_DIFFUSE", kBoth, {"BUMPMAP2"}},
    {"COMPUTE_ROUGHNESS", kBoth, {"DISCRETE_LIGHT"}},
    {"COMPUTE_SPECULAR", kBoth},
    {"PHONG_SPECULAR", kBoth, {"COMPUTE_SPECULAR", "DISCRETE_LIGHT"}},
    {"COMPUTE_ANISO", kBoth, {"COMPUTE_SPECULAR", "DISCRETE_LIGHT"}},
    {"DIFFUSE_LEVEL_MAP", kBoth},
    {"CUSTOM_REFLECTIVITY", kBoth, {"COMPUTE_SPECULAR"}},
    {"F0_MAP", kBoth, {"COMPUTE_SPECULAR", "CUSTOM_REFLECTIVITY"}},
    {"F1_MAP", kBoth, {"COMPUTE_SPECULAR", "CUSTOM_REFLECTIVITY"}},
    {"TRANSPARENCY_COLOR_MAP", kBoth},
    {"TRANSPARENCY_LEVEL_MAP", kBoth},
    {"TRANSPARENCY_COLOR2_MAP", kBoth},
    {"TRANSPARENCY_LEVEL2_MAP", kBoth},
    {"TRANSPARENCY_COLOR_VERTEX", kBoth},
    {"TRANSPARENCY_COLOR_EXTRA", kBoth},
    {"UBER_SHADOW", kBoth, {"DISCRETE_LIGHT", "MULTIPLE_LIGHT"}},
    {"CUTOUT_OPACITY_MAP", kBoth, {"CUTOUT_OPACITY"}},
    {"TINT_COLOR", kBoth},
    {"ALPHA_TEST", kBoth},
    {"UVCLIP", kBoth},
    {"IBL_IRRADIANCE_LATLONG", kBoth},
    {"IBL_IRRADIANCE_CUBE", kBoth},
    {"IBL_GLOSS", kBoth, {"COMPUTE_SPECULAR"}},
    {"IBL_RADIANCE_LATLONG", kBoth, {"COMPUTE_SPECULAR"}},
    {"IBL_RADIANCE_CUBE", kBoth, {"COMPUTE_SPECULAR", "IBL_GLOSS"}},
    {"SPECULAR_COLOR_MAP", kBoth, {"COMPUTE_SPECULAR"}},
    {"SPECULAR_LEVEL_MAP", kBoth, {"COMPUTE_SPECULAR"}},
    {"SPECULAR_GLOSSINESS_MAP", kBoth, {"COMPUTE_SPECULAR"}},
    {"DISCRETE_LIGHT", kBoth},
    {"MULTIPLE_LIGHT", kBoth, {"DISCRETE_LIGHT"}},
    {"DIFFUSE_COLOR2_MAP", kBoth},
    {"DIFFUSE_AS_TRANSPARENT", kBoth},
    {"LERP_FACTOR_MAP", kBoth},
    {"SPECULAR_LEVEL2_MAP", kBoth, {"COMPUTE_SPECULAR"}},
    {"F02_MAP", kBoth, {"COMPUTE_SPECULAR", "CUSTOM_REFLECTIVITY"}},
    {"INSTANCED", kOnly11},
    {"CLIPPING", kBoth},
    {"CUTOUT_OPACITY", kBoth},
    {"WEIGHTED_AVERAGE", kBoth},
    {"WEIGHTED_PRODUCT", kBoth},
    {"TARGET_16BIT", kBoth, {"WEIGHTED_PRODUCT"}},
    {"VCT_VOXELIZATION", kOnly11, {"FACE_FORWARD", "DISCRETE_LIGHT"}},
    {"VCT_CONETRACING", kOnly11, {"FACE_FORWARD", "COMPUTE_SPECULAR", "DISCRETE_LIGHT"}},
    {"EARLY_DEPTH_TEST", kOnly11, {"VCT_CONETRACING"}},
    {"MANY_LIGHT", kOnly11, {"COMPUTE_SPECULAR"}},
    {"SHARP_SHADOW", kOnly11, {"VCT_CONETRACING", "DISCRETE_LIGHT"}},
    {"CASCADED_SHADOW", kOnly11, {"VCT_CONETRACING", "DISCRETE_LIGHT"}},
    {"EXPONENTIAL_VARIANCE_SHADOW", kOnly11, {"VCT_CONETRACING", "MANY_LIGHT"}},
    {"VCT_CONETRACING_G_PASS", kOnly11, {"FACE_FORWARD", "COMPUTE_SPECULAR", "DISCRETE_LIGHT"}},
    {"CUTOUT_OPACITY_VERTEX_ALPHA", kBoth, {"CUTOUT_OPACITY"}},
    // Every material feature with every lighting mode, shadows and outputs.
    {"MULTIPLE_LIGHT", kBoth,
     With(kMaterial, {"DISCRETE_LIGHT", "UBER_SHADOW", "ALPHA_TEST", "CLIPPING", "IBL_IRRADIANCE_CUBE",
                      "IBL_GLOSS", "IBL_RADIANCE_LATLONG"})},
    {"WEIGHTED_PRODUCT", kBoth,
     With(kMaterial,
          {"DISCRETE_LIGHT", "INSTANCED", "IBL_IRRADIANCE_LATLONG", "IBL_RADIANCE_CUBE", "TARGET_16BIT"})},
    {"WEIGHTED_AVERAGE", kBoth,
     With(kMaterial, {"DIFFUSE_AS_TRANSPARENT", "PHONG_SPECULAR", "DISCRETE_LIGHT"})},
    {"MANY_LIGHT", kOnly11, With(kMaterial, {"IBL_GLOSS", "CLIPPING", "INSTANCED"})},
    {"VCT_CONETRACING", kOnly11,
     With(kMaterial, {"MANY_LIGHT", "CASCADED_SHADOW", "EARLY_DEPTH_TEST", "DIFFUSE_COLOR_VERTEX"})},
    {"VCT_CONETRACING_G_PASS", kOnly11,
     With(kMaterial, {"DISCRETE_LIGHT", "MULTIPLE_LIGHT", "SHARP_SHADOW", "TRANSPARENCY_COLOR_EXTRA"})},
    {"VCT_VOXELIZATION",
     kOnly11,
     {"DIFFUSE_COLOR_MAP", "DIFFUSE_LEVEL_MAP", "FACE_FORWARD", "DISCRETE_LIGHT", "MULTIPLE_LIGHT",
      "CUTOUT_OPACITY", "CUTOUT_OPACITY_VERTEX_ALPHA", "TINT_COLOR", "DIFFUSE_COLOR2_MAP", "LERP_FACTOR_MAP",
      "DIFFUSE_AS_TRANSPARENT", "INSTANCED", "EARLY_DEPTH_TEST", "EXPONENTIAL_VARIANCE_SHADOW"}},
};

// The material's values and the scene's that a variant may be drawn without. A map's companions are declared
// once for every map, in one macro.
TEST(UberTexts, DeclareEachParameterWithItsDefault) {
    // Each entry gives a parameter's name, its type and its default as text, and it is the
    // Direct3D 11 text that is checked. Names such as Name##MapTransform keep the paste operator
    // because that is how they stand inside a macro body before preprocessing; an expanded name
    // would not be found there. A default changed in the shader has to be changed here as well,
    // and so does a type: DirLightCount is an int of 1 while PointLightCount starts at 0.
    ExpectDeclaredDefaults(Devices::kSorbelTexts.direct3D11,
                           {
                               {"EmissiveColor", "float3", "0 0 0"},
                               {"AmbientLevel", "float", "1"},
                               {"UsePhysicallyBasedDiffuse", "bool", "false"},
                               {"IndexOfRefraction", "float", "1.5"},
                               {"EnergyConservation", "bool", "false"},
                               {"SpecularIsMetal", "bool", "false"},
                               {"IsDecalAppearance", "bool", "false"},
                               {"DiffuseBlendMethod", "int", "0"},
                               {"SpecularLevelBlendMethod", "int", "0"},
                               {"F0BlendMethod", "int", "0"},
                               {"TransparencyColorBlendMethod", "int", "0"},
                               {"TransparencyLevelBlendMethod", "int", "0"},
                               {"DiffuseRoughness", "float", "0.2"},
                               {"Anisotropy", "float", "1"},
                               {"DiffuseColor", "float3", "0 0 0"},
                               {"DiffuseColor2", "float3", "0 0 0"},
                               {"LerpFactor", "float", "1"},
                               {"DiffuseLevel", "float", "1"},
                               {"SpecularColor", "float3", "0 0 0"},
                               {"SpecularLevel", "float", "1"},
                               {"SpecularLevel2", "float", "1"},
                               {"SpecularGlossiness", "float", "1"},
                               {"TransparencyColor", "float3", "1 1 1"},
                               {"TransparencyColor2", "float3", "1 1 1"},
                               {"TransparencyLevel", "float", "0"},
                               {"TransparencyLevel2", "float", "0"},
                               {"TransparencyLevelFade", "float", "0"},
                               {"CutoutOpacity", "float", "1"},
                               {"BumpMapTransform", "float4x4", "identity"},
                               {"BumpMapOffset", "float2", "0.001 0.001"},
                               {"BumpAmount", "float", "1"},
                               {"BumpAmountMapAdjust", "float", "0.01"},
                               {"BumpMap2Transform", "float4x4", "identity"},
                               {"BumpMap2Offset", "float2", "0.001 0.001"},
                               {"BumpAmount2", "float", "1"},
                               {"BumpAmount2MapAdjust", "float", "0.01"},
                               {"F0", "float", "0.5"},
                               {"F02", "float", "0.5"},
                               {"F1", "float", "1"},
                               {"TintColor", "float4", "1 1 1 1"},
                               {"UVClipTransform", "float4x4", "identity"},
                               {"Name##MapTransform", "float4x4", "identity"},
                               {"Name##MapTint", "float3", "1 1 1"},
                               {"Name##MapInvert", "bool", "false"},
                               {"DepthPriority", "float", "0"},
                               {"UberAmbientColor", "float3", "0.1 0.1 0.1"},
                               {"DirLightCount", "int", "1"},
                               {"PointLightCount", "int", "0"},
                               {"SpotLightCount", "int", "0"},
                               {"AlphaTestFunction", "int", "8"},
                               {"AlphaTestReference", "float", "1"},
                               {"ShadowMapSize", "int", "512"},
                           });
}

} // namespace

// Runs the parameterised checks of ShaderTextCheck over what EachText makes of the Sorbel texts
// and the table above. GoogleTest evaluates the generator when it registers the tests, after main
// has started, so kUberMacros is fully built by then, whatever the order in which source files are
// initialised. DialectName supplies the last part of each test's name; GoogleTest needs those
// names to be unique within the suite and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Uber, ShaderTextCheck, EachText(Devices::kSorbelTexts, kUberMacros), DialectName);

} // namespace Vyr::Test
