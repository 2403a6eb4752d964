#include "TechniqueStages.h"
#include "shaders/SolidTexts.h"
#include "support/ShaderTextCheck.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace Vyr::Test {
namespace {

using enum EDialect;

const MacroTable kSolidMacros = {
    {"TEXTURE", All},
    {"TEXTURE_INVERT", All, {"TEXTURE"}},
    {"DRAW_ORDER_Z", All},
    {"CLIPPING", All, {"DRAW_ORDER_Z"}},
    {"INSTANCED", All},
    {"VERTEX_COLORS", All},
    {"VERTEX_COLORS_ALPHA", All, {"VERTEX_COLORS"}},
    {"NO_COLOR_INTERPOLATION", D3D10 | D3D12, {"VERTEX_COLORS"}},
    {"EXTRA_COLOR", All},
    {"TINT_COLOR", D3D10},
    {"ALPHA_TEST", ~D3D9},
    {"OUTPUT_DEPTH", D3D10 | D3D12},
    {"OUTPUT_DEPTH", D3D10 | D3D12, {"TEXTURE"}},
    {"OUTPUT_DEPTH", D3D10 | D3D12, {"INSTANCED", "VERTEX_COLORS"}},
    {"POINT_SPRITE", ~D3D9},
    {"POINT_SPRITE", ~D3D9, {"CLIPPING", "VERTEX_COLORS"}},
    {"EXTRUSION", All},
    {"ANTIALIASING_SOLID_PASS", ~D3D12},
    {"ANTIALIASING_GRADIENT_PASS", ~D3D12, {"EXTRUSION"}},
    {"LINE_LENGTH_LOD", All},
    {"WEIGHTED_AVERAGE", ~D3D12},
    {"WEIGHTED_PRODUCT", ~D3D12},
    {"TARGET_16BIT", ~D3D12, {"WEIGHTED_PRODUCT"}},
    {"DEPTH_PEELING_INIT", ~D3D12},
    {"DEPTH_PEELING_PEEL", ~D3D12},
    {"LAYERED_EFFECT", ~D3D12, {"DEPTH_PEELING_PEEL", "TEXTURE"}},
    {"LINKED_LIST_OIT", D3D10 | D3D12},
    {"TESSELLATION", ~D3D9, {"PNTRIANGLES"}},
    {"PNTRIANGLES", ~D3D9, {"TESSELLATION", "CLIPPING", "INSTANCED", "POINT_SPRITE"}},
    {"STREAMOUT", D3D10 | D3D12, {"TESSELLATION", "PNTRIANGLES"}},
    {"BEZIER", D3D10 | GLSL, {"TESSELLATION", "QUADRICBEZIER"}},
    {"QUADRICBEZIER", D3D10 | GLSL, {"TESSELLATION", "BEZIER"}},
    {"CUBICBEZIER", D3D10 | GLSL, {"TESSELLATION", "BEZIER", "STREAMOUT"}},
    {"RATIONALPATCHES", ~D3D9, {"TESSELLATION", "BEZIER", "CUBICBEZIER", "TEXTURE", "VERTEX_COLORS"}},
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Solid, ShaderTextCheck, EachText(Devices::kSolidTexts, kSolidMacros), DialectName);

// The number that follows each `word` (and the tokens between, such as "<", "SurfacePoint", ","), in order.
static std::vector<std::string> CountsAfter(const Tokens& tokens, const std::string& word, std::size_t skip) {
    std::vector<std::string> counts;
    for (auto at = tokens.begin(); (at = std::find(at, tokens.end(), word)) != tokens.end(); ++at) {
        if (std::distance(at, tokens.end()) > static_cast<std::ptrdiff_t>(skip)) {
            counts.push_back(at[static_cast<std::ptrdiff_t>(skip)]);
        }
    }
    return counts;
}

// A patch list of a Bezier patch holds the square of its order in points; the hull and domain stages take
// exactly as many, or the draw is refused (Direct3D) or reads past the patch (OpenGL).
TEST(SolidTexts, ABezierPatchsStagesTakeTheSquareOfItsOrderInPoints) {
    for (const auto& [order, points] : {std::pair{"QUADRICBEZIER", "9"}, std::pair{"CUBICBEZIER", "16"}}) {
        SCOPED_TRACE(order);
        const std::vector<std::string> macros = {"TESSELLATION", "BEZIER", order};
        const Tokens glsl = Preprocessed(Devices::kSolidTexts.glsl, macros);
        EXPECT_THAT(CountsAfter(glsl, "patchsize", 1), testing::ElementsAre(points));
        const Tokens hlsl = Preprocessed(Devices::kSolidTexts.direct3D10, macros);
        EXPECT_THAT(CountsAfter(hlsl, "outputcontrolpoints", 2), testing::ElementsAre(points));
        EXPECT_THAT(CountsAfter(hlsl, "InputPatch", 4), testing::ElementsAre(points));
        EXPECT_THAT(CountsAfter(hlsl, "OutputPatch", 4), testing::ElementsAre(points));
    }
}

// The Direct3D 11 pass that tessellates sets the hull and the domain stage as well, all at shader model 5;
// every pass without a geometry stage of its own clears the one that an earlier pass may have left set.
TEST(SolidTexts, TheTessellatingPassSetsItsHullAndDomainStages) {
    using testing::ElementsAre;
    const std::vector<std::string> variants[] = {{"TESSELLATION", "PNTRIANGLES"},
                                                 {"TESSELLATION", "BEZIER", "CUBICBEZIER"}};
    for (const std::vector<std::string>& macros : variants) {
        SCOPED_TRACE(macros.back());
        const Tokens tokens = Preprocessed(Devices::kSolidTexts.direct3D10, macros);
        EXPECT_THAT(StagesSet(tokens, "SetVertexShader", 4, 6), ElementsAre(Stage{"vs_5_0", "VS_Solid"}));
        EXPECT_THAT(StagesSet(tokens, "SetHullShader", 4, 6), ElementsAre(Stage{"hs_5_0", "HS_Solid"}));
        EXPECT_THAT(StagesSet(tokens, "SetDomainShader", 4, 6), ElementsAre(Stage{"ds_5_0", "DS_Solid"}));
        EXPECT_THAT(StagesSet(tokens, "SetGeometryShader", 2, 2), ElementsAre(Stage{"NULL", "NULL"}));
        EXPECT_THAT(StagesSet(tokens, "SetPixelShader", 4, 6), ElementsAre(Stage{"ps_5_0", "PS_Solid"}));
        for (const char* entry : {"VS_Solid", "HS_Solid", "DS_Solid", "PS_Solid"}) {
            EXPECT_TRUE(Declares(tokens, entry)) << entry;
        }
    }
    const Tokens plain = Preprocessed(Devices::kSolidTexts.direct3D10, {});
    EXPECT_THAT(StagesSet(plain, "SetVertexShader", 4, 6), ElementsAre(Stage{"vs_4_0", "VS_Solid"}));
    EXPECT_THAT(StagesSet(plain, "SetHullShader", 4, 6), testing::IsEmpty());
    EXPECT_THAT(StagesSet(plain, "SetDomainShader", 4, 6), testing::IsEmpty());
    EXPECT_THAT(StagesSet(plain, "SetGeometryShader", 2, 2), ElementsAre(Stage{"NULL", "NULL"}));
}

} // namespace Vyr::Test
