/*
 * Checks the shader texts of the basic material against two tables written out here. The macro
 * table gives for each row a macro, the back-ends whose text it should change and, where needed,
 * the macros it goes with; the suite instantiated at the end feeds it, with the texts, to the
 * shared ShaderTextCheck tests. A separate test holds the Direct3D 10 text to a list of parameter
 * types and defaults. No device is created: both checks work from the constants in
 * kBasicMaterialTexts, so a change to a macro or a default there has to be matched by its row
 * here.
 */
#include "materials/DeclaredDefaults.h"
#include "shaders/BasicMaterialTexts.h"
#include "support/ShaderTextCheck.h"

namespace Vyr::Test {
namespace {

using enum EDialect;

// Which texts each macro changes: the Direct3D 10 text has them all, the others leave out what their
// back-ends lack.
const MacroTable kBasicMaterialMacros = {
    {"EXTRA_LIGHTS", All},
    {"TINT", All},
    {"SPECULAR", All},
    {"LOCAL_VIEWER", All, {"SPECULAR"}},
    {"FLIP_BACKFACING_NORMALS", All},
    {"AMBIENT_VERTEX_COLORS", All},
    {"DIFFUSE_VERTEX_COLORS", All},
    {"DIFFUSE_VERTEX_COLORS_ALPHA", All, {"DIFFUSE_VERTEX_COLORS"}},
    {"DIFFUSE_EXTRA_COLOR", All},
    {"BASE_TEXTURE", All},
    {"BASE_TEXTURE_INVERT", All, {"BASE_TEXTURE"}},
    {"DECAL_TEXTURE_MODE", All, {"BASE_TEXTURE", "DIFFUSE_VERTEX_COLORS", "AMBIENT_VERTEX_COLORS"}},
    {"REFLECTION", All, {"SPECULAR"}},
    {"SHADOW", All},
    {"SHADOW", All, {"BASE_TEXTURE", "SPECULAR"}},
    {"COMPUTE_FOG", All},
    {"NO_COLOR_INTERPOLATION", D3D10 | D3D12},
    {"CLIPPING", All},
    {"ALPHA_TEST", ~D3D9},
    {"POINT_SPRITE", D3D10 | D3D12},
    {"POINT_SPRITE", D3D10 | D3D12, {"CLIPPING"}},
    {"LIGHT_DIRECTIONAL_SINGLE", All},
    {"LIGHT_DIRECTIONAL_MULTIPLE", All},
    {"LIGHT_POINT_SINGLE", All},
    {"LIGHT_POINT_MULTIPLE", All},
    {"LIGHT_SPOT_SINGLE", All},
    {"LIGHT_SPOT_MULTIPLE", All},
    {"INSTANCED", All},
    {"SIMPLE_INSTANCED_DRAW", All, {"INSTANCED"}},
    {"DEPTH_PRIORITY", All},
    {"UV_CLIP", All},
    {"USE_IBL", All, {"SPECULAR", "REFLECTION"}},
    {"WEIGHTED_AVERAGE", All},
    {"DEPTH_PEELING_INIT", All},
    {"DEPTH_PEELING_PEEL", All},
    {"WEIGHTED_PRODUCT", All},
    {"TARGET_16BIT", All, {"WEIGHTED_PRODUCT"}},
    {"DRAW_ORDER_Z", All},
    {"DRAW_ORDER_Z", All, {"CLIPPING"}},
    {"PNTRIANGLES", D3D10 | GLSL, {"TESSELLATION"}},
    {"PNTRIANGLES", D3D10 | GLSL, {"TESSELLATION", "CLIPPING", "BASE_TEXTURE", "SHADOW"}},
    {"QUADRICBEZIER", D3D10 | GLSL, {"TESSELLATION", "BEZIER"}},
    {"CUBICBEZIER", D3D10 | GLSL, {"TESSELLATION", "BEZIER", "DIFFUSE_VERTEX_COLORS"}},
    {"RATIONALPATCHES", D3D10 | GLSL, {"TESSELLATION", "BEZIER", "CUBICBEZIER"}},
    {"LINKED_LIST_OIT", D3D10 | D3D12},
    {"STREAMOUT", D3D10, {"TESSELLATION", "PNTRIANGLES"}},
    {"STREAMOUT", D3D10, {"TESSELLATION", "BEZIER", "QUADRICBEZIER"}},
    {"LAYERED_EFFECT", All, {"DEPTH_PEELING_PEEL"}},
    {"OUTPUT_SSAO_TARGETS", ~D3D9},
    {"OUTPUT_SSAO_TARGETS", ~D3D9, {"FLIP_BACKFACING_NORMALS", "WEIGHTED_AVERAGE"}},
    {"LATLONG_ENVMAP", All, {"SPECULAR", "REFLECTION"}},
    {"VCT_VOXELIZATION", D3D10},
    {"VCT_CONETRACING", D3D10, {"BASE_TEXTURE"}},
    {"VCT_CONETRACING_G_PASS", D3D10, {"SPECULAR", "FLIP_BACKFACING_NORMALS"}},
    {"MANY_LIGHT", D3D10},
    {"CASCADED_SHADOW", D3D10},
    {"CUTOUT", All},
    {"EXPONENTIAL_VARIANCE_SHADOW", D3D10},
};

// Those of the material's own values and of the scene's that an effect may leave unsent; the unlit scale's
// type follows the text's back-end.
TEST(BasicMaterialTexts, DeclareEachParameterWithItsDefault) {
    // A value that is never sent leaves the shader running on the default its text declares, which
    // is why the numbers matter and not just the names. Each row holds name, type and default as
    // strings, with vector components parted by spaces: FogRange is a float2 of "0 10000".
    // UnlitScale has an empty type because no single type name holds for every back-end; its
    // default of 1 is still listed.
    ExpectDeclaredDefaults(Devices::kBasicMaterialTexts.direct3D10,
                           {{"GeomLOD", "float", "8"},
                            {"Tint", "float4", "1 1 1 1"},
                            {"Emissive", "float3", "0 0 0"},
                            {"Ambient", "float3", "1 1 1"},
                            {"UnlitScale", "", "1"},
                            {"Diffuse", "float3", "1 1 1"},
                            {"Opacity", "float", "1"},
                            {"Specular", "float3", "1 1 1"},
                            {"SpecularPower", "float", "32"},
                            {"BaseTextureAlphaFlag", "bool", "false"},
                            {"BaseTextureTint", "float3", "1 1 1"},
                            {"ReflectionBlend", "float", "0"},
                            {"FogColor", "float4", "1 1 1 1"},
                            {"FogRange", "float2", "0 10000"},
                            {"CutoutOpacity", "float", "0"},
                            {"DrawOrderZ", "float", "1"},
                            {"DepthPriority", "float", "0"},
                            {"DirLightCount", "int", "1"},
                            {"PointLightCount", "int", "0"},
                            {"SpotLightCount", "int", "0"},
                            {"ShadowMapSize", "int", "512"}});
}

} // namespace

// The table sits in the unnamed namespace above and is still visible here, in the same translation
// unit. DialectName is the name generator, so GoogleTest needs it to give each parameter a
// distinct name of letters, digits and underscores. BasicMaterial is the prefix that tells these
// runs from other instantiations of the same suite.
INSTANTIATE_TEST_SUITE_P(BasicMaterial, ShaderTextCheck,
                         EachText(Devices::kBasicMaterialTexts, kBasicMaterialMacros), DialectName);

} // namespace Vyr::Test
