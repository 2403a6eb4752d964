/*
 * Checks the shader texts of the five line effects without a device. One test preprocesses the
 * Direct3D 10 text of the line effect under three sets of macros and reads from the remaining
 * tokens which shader each pass sets for each stage. The suites at the end run the shared text
 * check over the texts of each effect, together with the table of macros that belongs to it. A
 * macro added to one of these shaders therefore needs its row in the matching table here.
 */
#include "TechniqueStages.h"
#include "shaders/LineTexts.h"
#include "shaders/PatternedLineSegmentTexts.h"
#include "shaders/PatternedPolylineTexts.h"
#include "shaders/SolidLineSegmentTexts.h"
#include "shaders/SolidPolylineTexts.h"
#include "support/ShaderTextCheck.h"

#include <gmock/gmock.h>

namespace Vyr::Test {
namespace {

using namespace Devices;
using enum EDialect;

// Each row gives a macro, a set of dialects and, where needed, further macros that go with it. The
// sets are bit masks, so ~D3D9 stands for the dialects other than D3D9 and D3D10 | D3D12 for those
// two. A macro may have more than one row, as CLIPPING has.
const MacroTable kLineMacros = {
    {"TEXTURE", All},
    {"DRAW_ORDER_Z", All},
    {"CLIPPING", None},
    {"CLIPPING", D3D9, {"DRAW_ORDER_Z"}},
    {"VERTEX_COLORS", All},
    {"VERTEX_COLORS_ALPHA", All, {"VERTEX_COLORS"}},
    {"NO_COLOR_INTERPOLATION", ~D3D9, {"VERTEX_COLORS"}},
    {"EXTRA_COLOR", All},
    {"EXTRUSION_SM2", All},
    {"ANTIALIASING_SM2", All, {"EXTRUSION_SM2", "ANTIALIASING_GRADIENT_PASS"}},
    {"ANTIALIASING_SOLID_PASS", All, {"EXTRUSION_SM2", "ANTIALIASING_SM2"}},
    {"EXTRUSION_SM4", ~D3D9, {"TESSELLATION", "BEZIER", "CUBICBEZIER"}},
    {"ANTIALIASING_SM4", ~D3D9, {"EXTRUSION_SM4", "ANTIALIASING_SOLID_PASS"}},
    {"ANTIALIASING_GRADIENT_PASS", ~D3D9, {"EXTRUSION_SM4", "ANTIALIASING_SM4"}},
    {"LINECAP_NONE", ~D3D9, {"EXTRUSION_SM4", "LINECAP_ROUND"}},
    {"LINEJOIN_NONE", ~D3D9, {"EXTRUSION_SM4", "LINEJOIN_ROUND"}},
    {"LINECAP_ROUND",
     ~D3D9,
     {"EXTRUSION_SM4", "LINEJOIN_ROUND", "TEXTURE", "VERTEX_COLORS", "NO_COLOR_INTERPOLATION"}},
    {"LINECAP_TRIANGLE", ~D3D9, {"EXTRUSION_SM4", "LINEJOIN_BEVEL"}},
    {"LINECAP_SQUARE", ~D3D9, {"EXTRUSION_SM4", "LINEJOIN_MITER"}},
    {"LINEJOIN_BEVEL", ~D3D9, {"EXTRUSION_SM4", "LINECAP_TRIANGLE"}},
    {"LINEJOIN_MITER", ~D3D9, {"EXTRUSION_SM4", "LINECAP_SQUARE"}},
    {"LINEJOIN_ROUND", ~D3D9, {"EXTRUSION_SM4"}},
    {"LINEJOIN_DIAMOND", ~D3D9, {"EXTRUSION_SM4"}},
    {"WEIGHTED_AVERAGE", All},
    {"WEIGHTED_PRODUCT", All},
    {"TARGET_16BIT", All, {"WEIGHTED_PRODUCT"}},
    {"LINKED_LIST_OIT", D3D10 | D3D12},
    {"TESSELLATION", ~D3D9, {"BEZIER", "QUADRICBEZIER"}},
    {"BEZIER", ~D3D9, {"TESSELLATION", "QUADRICBEZIER"}},
    {"QUADRICBEZIER", ~D3D9, {"TESSELLATION", "BEZIER"}},
    {"CUBICBEZIER", ~D3D9, {"TESSELLATION", "BEZIER", "VERTEX_COLORS", "NO_COLOR_INTERPOLATION"}},
    {"RATIONALPATCHES", ~D3D9, {"TESSELLATION", "BEZIER", "CUBICBEZIER", "TEXTURE"}},
};

// Shared by the segment and the polyline, whose texts answer to the same macros. The patterned
// pair has a table of its own because it adds LINE_SCREEN_PATTERNED.
const MacroTable kSolidLineMacros = {{"DRAW_ORDER_Z", None}, {"CLIPPING", ~D3D9}};
const MacroTable kPatternedLineMacros = {
    {"DRAW_ORDER_Z", None}, {"CLIPPING", ~D3D9}, {"LINE_SCREEN_PATTERNED", All}};

} // namespace

// The Direct3D 10 passes of the line effect: a plain one that clears the geometry stage, one that tessellates
// curves at shader model 5, and for wide lines one pass for the bodies, the caps and the joins, each with the
// geometry stage that outlines them.
TEST(LineTexts, EachDirect3D10PassSetsItsStages) {
    using testing::ElementsAre;
    using testing::IsEmpty;
    const Tokens plain = Preprocessed(kLineTexts.direct3D10, {});
    // The two numbers are the places of the profile and the entry point, counted in tokens from
    // the call's name: in SetVertexShader(CompileShader(vs_4_0, VS_Solid())) they are tokens 4 and
    // 6. A bare NULL is token 2, which then serves as both. ElementsAre with one stage also means
    // that a single pass sets it.
    EXPECT_THAT(StagesSet(plain, "SetVertexShader", 4, 6), ElementsAre(Stage{"vs_4_0", "VS_Solid"}));
    EXPECT_THAT(StagesSet(plain, "SetGeometryShader", 2, 2), ElementsAre(Stage{"NULL", "NULL"}));
    EXPECT_THAT(StagesSet(plain, "SetPixelShader", 4, 6), ElementsAre(Stage{"ps_4_0", "PS_Solid"}));
    // Without the tessellation macros the text must not mention a compiled hull shader at all.
    EXPECT_THAT(StagesSet(plain, "SetHullShader", 4, 6), IsEmpty());

    const Tokens curves = Preprocessed(kLineTexts.direct3D10, {"TESSELLATION", "BEZIER", "CUBICBEZIER"});
    EXPECT_THAT(StagesSet(curves, "SetVertexShader", 4, 6), ElementsAre(Stage{"vs_5_0", "VS_Solid"}));
    EXPECT_THAT(StagesSet(curves, "SetHullShader", 4, 6), ElementsAre(Stage{"hs_5_0", "HS_Line"}));
    EXPECT_THAT(StagesSet(curves, "SetDomainShader", 4, 6), ElementsAre(Stage{"ds_5_0", "DS_Line"}));
    // Curves are shaped by the hull and domain stages, so the geometry stage is still cleared, as
    // in the plain pass.
    EXPECT_THAT(StagesSet(curves, "SetGeometryShader", 2, 2), ElementsAre(Stage{"NULL", "NULL"}));
    EXPECT_THAT(StagesSet(curves, "SetPixelShader", 4, 6), ElementsAre(Stage{"ps_5_0", "PS_Solid"}));

    const Tokens wide =
        Preprocessed(kLineTexts.direct3D10, {"EXTRUSION_SM4", "LINECAP_ROUND", "LINEJOIN_ROUND"});
    // The order matters here: bodies, caps, joins.
    EXPECT_THAT(StagesSet(wide, "SetGeometryShader", 4, 6),
                ElementsAre(Stage{"gs_4_0", "GS_WideAABodies"}, Stage{"gs_4_0", "GS_WideAARoundCaps"},
                            Stage{"gs_4_0", "GS_WideAARoundJoins"}));
    EXPECT_THAT(StagesSet(wide, "SetPixelShader", 4, 6), testing::Each(Stage{"ps_4_0", "PS_Solid"}));
    // A pass names its entry point as mere text, so this makes sure that the function itself also
    // survives preprocessing under the same macros.
    for (const char* entry : {"GS_WideAABodies", "GS_WideAARoundCaps", "GS_WideAARoundJoins"}) {
        EXPECT_TRUE(Declares(wide, entry)) << entry;
    }
}

// The first argument becomes the prefix of the test names and must differ between the
// instantiations of one suite. DialectName supplies the ending that tells the texts of one effect
// apart.
INSTANTIATE_TEST_SUITE_P(Line, ShaderTextCheck, EachText(kLineTexts, kLineMacros), DialectName);
INSTANTIATE_TEST_SUITE_P(SolidLineSegment, ShaderTextCheck,
                         EachText(kSolidLineSegmentTexts, kSolidLineMacros), DialectName);
INSTANTIATE_TEST_SUITE_P(SolidPolyline, ShaderTextCheck, EachText(kSolidPolylineTexts, kSolidLineMacros),
                         DialectName);
INSTANTIATE_TEST_SUITE_P(PatternedLineSegment, ShaderTextCheck,
                         EachText(kPatternedLineSegmentTexts, kPatternedLineMacros), DialectName);
INSTANTIATE_TEST_SUITE_P(PatternedPolyline, ShaderTextCheck,
                         EachText(kPatternedPolylineTexts, kPatternedLineMacros), DialectName);

} // namespace Vyr::Test
