/*
 * Checks shader texts by their tokens after preprocessing. The two written-out tests preprocess a
 * text with chosen macros, and StagesSet then reads which profile and entry point each pass gives
 * to a stage. The macro tables serve the second half: EachText joins each table to its texts at
 * the end of the file, and ShaderTextCheck is instantiated once for each such pair.
 */
#include "TechniqueStages.h"
#include "shaders/DepthMapTexts.h"
#include "shaders/GoochTexts.h"
#include "shaders/GradientTexts.h"
#include "shaders/HatchTexts.h"
#include "shaders/MipmapGenerationTexts.h"
#include "shaders/SilhouetteTexts.h"
#include "shaders/SymbolSetTexts.h"
#include "shaders/ZebraTexts.h"
#include "support/ShaderTextCheck.h"

#include <gmock/gmock.h>

namespace Vyr::Test {
namespace {

using namespace Devices;
using enum EDialect;

// A row holds a macro and a set of dialects, and may add a list of other macros. Names may repeat:
// CSMMV has three rows on Direct3D 10, each with a different list, so rows must not be merged by
// name.
const MacroTable kDepthMapMacros = {
    {"SLOPE_BIAS", All},
    {"LINEAR", All},
    {"RADIAL", All, {"NO_CLIP"}},
    {"CLIPPING", D3D12},
    {"NO_CLIP", D3D10 | D3D12, {"CLIPPING"}},
    {"INSTANCED", D3D10},
    {"NO_PS", D3D10},
    {"CSMMV", D3D10, {"NO_PS"}},
    {"CSMMV", D3D10, {"LINEAR", "INSTANCED"}},
    {"CSMMV", D3D10, {"RADIAL", "NO_CLIP"}},
};

const MacroTable kGoochMacros = {
    {"WARM_COOL_COLOR_SOURCE_LITERAL", All},
    {"VERTEX_COLORS", All},
    {"VERTEX_COLORS_ALPHA", All, {"VERTEX_COLORS"}},
    {"EXTRA_COLOR", All},
    {"LIGHT_DIR_FROM_SYSTEM", All},
    {"FLIP_BACKFACING_NORMALS", All},
};

// CLIPPING on its own leaves out Direct3D 9, while the row that lists DRAW_ORDER_Z covers all
// dialects.
const MacroTable kGradientMacros = {
    {"CLIPPING", ~D3D9},
    {"ALPHA_TEST", ~D3D9},
    {"DRAW_ORDER_Z", All},
    {"CLIPPING", All, {"DRAW_ORDER_Z"}},
};

const MacroTable kHatchMacros = {{"LOCAL_VIEWER", All}, {"FLIP_BACKFACING_NORMALS", All}};

// The four NON_POWER_OF_TWO macros are listed with an empty set of dialects, unlike
// CONVERT_TO_SRGB.
const MacroTable kMipmapMacros = {
    {"CONVERT_TO_SRGB", All},     {"NON_POWER_OF_TWO_0", None}, {"NON_POWER_OF_TWO_1", None},
    {"NON_POWER_OF_TWO_2", None}, {"NON_POWER_OF_TWO_3", None},
};

const MacroTable kSilhouetteMacros = {{"PATTERN", All}, {"CLIPPING", All}, {"LOCAL_VIEWER", All}};

const MacroTable kZebraMacros = {
    {"ZEBRA_SPHERICAL", All},          {"ZEBRA_HIGHLIGHT_RINGS", All},     {"ZEBRA_STRIPE_TUNNEL_NORM", All},
    {"ZEBRA_STRIPE_TUNNEL_REFL", All}, {"ZEBRA_LATITUDE_RINGS_NORM", All}, {"ZEBRA_LATITUDE_RINGS_REFL", All},
};

} // namespace

// The Direct3D 10 depth map's cascaded pass draws through its geometry stage at shader model 5, and the pass
// without a pixel stage clears it.
TEST(DepthMapTexts, TheCascadedPassAndThePassWithoutColourSetTheirStages) {
    using testing::ElementsAre;
    // Offsets count tokens from the setter's name, brackets and commas included: in
    // "SetVertexShader ( CompileShader ( vs_5_0 , VS_DepthMap" the profile is at 4 and the entry
    // at 6. ElementsAre also fixes the number of passes that set the stage, here one.
    const Tokens cascaded = Preprocessed(kDepthMapTexts.direct3D10, {"CSMMV", "LINEAR"});
    EXPECT_THAT(StagesSet(cascaded, "SetVertexShader", 4, 6), ElementsAre(Stage{"vs_5_0", "VS_DepthMap"}));
    EXPECT_THAT(StagesSet(cascaded, "SetGeometryShader", 4, 6), ElementsAre(Stage{"gs_5_0", "GS_DepthMap"}));
    EXPECT_THAT(StagesSet(cascaded, "SetPixelShader", 4, 6), ElementsAre(Stage{"ps_5_0", "PS_DepthMap"}));
    const Tokens depthOnly = Preprocessed(kDepthMapTexts.direct3D10, {"NO_PS"});
    // A cleared stage reads "SetPixelShader ( NULL )", with its one argument at offset 2. Both
    // offsets point there, so the stage comes out as NULL twice; 4 and 6 would read past the call.
    EXPECT_THAT(StagesSet(depthOnly, "SetPixelShader", 2, 2), ElementsAre(Stage{"NULL", "NULL"}));
    EXPECT_THAT(StagesSet(depthOnly, "SetGeometryShader", 2, 2), ElementsAre(Stage{"NULL", "NULL"}));
}

// Both techniques of the symbol set set both stages, and on Direct3D 10 clear the geometry stage; the
// silhouette's one pass draws through its own.
TEST(SymbolSetAndSilhouetteTexts, EachPassSetsItsStages) {
    using testing::ElementsAre;
    const Tokens symbols9 = Preprocessed(kSymbolSetTexts.direct3D9, {});
    // Direct3D 9 assigns its stages: in "VertexShader = compile vs_2_0 VS_Symbol" the profile is
    // at 3 and the entry at 4.
    EXPECT_THAT(StagesSet(symbols9, "VertexShader", 3, 4),
                ElementsAre(Stage{"vs_2_0", "VS_Symbol"}, Stage{"vs_2_0", "VS_OrderedSymbol"}));
    // The two techniques differ in their vertex entry alone and share the pixel entry.
    EXPECT_THAT(StagesSet(symbols9, "PixelShader", 3, 4),
                ElementsAre(Stage{"ps_2_0", "PS_Symbol"}, Stage{"ps_2_0", "PS_Symbol"}));
    const Tokens symbols = Preprocessed(kSymbolSetTexts.direct3D10, {});
    EXPECT_THAT(StagesSet(symbols, "SetVertexShader", 4, 6),
                ElementsAre(Stage{"vs_4_0", "VS_Symbol"}, Stage{"vs_4_0", "VS_OrderedSymbol"}));
    EXPECT_THAT(StagesSet(symbols, "SetGeometryShader", 2, 2),
                ElementsAre(Stage{"NULL", "NULL"}, Stage{"NULL", "NULL"}));
    EXPECT_THAT(StagesSet(symbols, "SetPixelShader", 4, 6), testing::Each(Stage{"ps_4_0", "PS_Symbol"}));
    const Tokens silhouette = Preprocessed(kSilhouetteTexts.direct3D10, {});
    EXPECT_THAT(StagesSet(silhouette, "SetVertexShader", 4, 6), ElementsAre(Stage{"vs_4_0", "SilhouetteVS"}));
    // This geometry stage is compiled and not cleared, so the offsets are 4 and 6 again.
    EXPECT_THAT(StagesSet(silhouette, "SetGeometryShader", 4, 6),
                ElementsAre(Stage{"gs_4_0", "SilhouetteGS"}));
    EXPECT_THAT(StagesSet(silhouette, "SetPixelShader", 4, 6), ElementsAre(Stage{"ps_4_0", "SilhouettePS"}));
}

// The first argument is the prefix that tells the instantiations of one suite apart, so each needs
// its own.
INSTANTIATE_TEST_SUITE_P(DepthMap, ShaderTextCheck, EachText(kDepthMapTexts, kDepthMapMacros), DialectName);
INSTANTIATE_TEST_SUITE_P(Gooch, ShaderTextCheck, EachText(kGoochTexts, kGoochMacros), DialectName);
INSTANTIATE_TEST_SUITE_P(Gradient, ShaderTextCheck, EachText(kGradientTexts, kGradientMacros), DialectName);
INSTANTIATE_TEST_SUITE_P(Hatch, ShaderTextCheck, EachText(kHatchTexts, kHatchMacros), DialectName);
INSTANTIATE_TEST_SUITE_P(Mipmap, ShaderTextCheck, EachText(kMipmapGenerationTexts, kMipmapMacros),
                         DialectName);
INSTANTIATE_TEST_SUITE_P(Silhouette, ShaderTextCheck, EachText(kSilhouetteTexts, kSilhouetteMacros),
                         DialectName);
INSTANTIATE_TEST_SUITE_P(Zebra, ShaderTextCheck, EachText(kZebraTexts, kZebraMacros), DialectName);

} // namespace Vyr::Test
