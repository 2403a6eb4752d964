/*
 * Checks the built-in shader texts by preprocessing them under chosen macros and comparing the
 * tokens that come out, so the tests written out here need no graphics device. A macro table feeds
 * a parameterized suite over the solid texts, while the separate tests pin down what a pass must
 * get exactly right: patch sizes, shader stages with their profiles, and macros a dialect ignores.
 * Tokens are found by their distance from a keyword, so rewording a stage call or declaration in a
 * shader text can shift the offsets used here.
 */
#include "TechniqueStages.h"
#include "shaders/GradientTexts.h"
#include "shaders/LineTexts.h"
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

// A row gives a macro, the dialects it belongs to and, where needed, the other macros that go with
// it. The masks combine by bits: ~D3D9 is every dialect except D3D9, and D3D10 | GLSL is just
// those two. A name may have several rows with different companions, as OUTPUT_DEPTH does. The
// masks must agree with the lists in LeaveOutWhatTheirBackEndCannotDo: TINT_COLOR is D3D10 alone
// here, and is listed there for the D3D9, GLSL and D3D12 solid texts.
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

// GoogleTest builds each test's name from what DialectName returns, so those names must be unique
// within this instantiation.
INSTANTIATE_TEST_SUITE_P(Solid, ShaderTextCheck, EachText(Devices::kSolidTexts, kSolidMacros), DialectName);

// The number that follows each `word` (and the tokens between, such as "<", "SurfacePoint", ","), in order.
static std::vector<std::string> CountsAfter(const Tokens& tokens, const std::string& word, std::size_t skip) {
    // `skip` counts from the word itself, which is index 0. In "InputPatch < SurfacePoint , 9 >"
    // the number is at index 4, and in "outputcontrolpoints ( 9 )" at index 2.
    std::vector<std::string> counts;
    // The search resumes one token past each match, so every occurrence is visited; at the end of
    // the tokens the condition stops the loop before the increment can run.
    for (auto at = tokens.begin(); (at = std::find(at, tokens.end(), word)) != tokens.end(); ++at) {
        // Keeps the index inside the list: with skip 4, at least five tokens must remain, counting
        // the word. A match nearer the end adds no entry, so the caller sees a shorter result.
        if (std::distance(at, tokens.end()) > static_cast<std::ptrdiff_t>(skip)) {
            counts.push_back(at[static_cast<std::ptrdiff_t>(skip)]);
        }
    }
    return counts;
}

// A patch list of a Bezier patch holds the square of its order in points; the hull and domain stages take
// exactly as many, or the draw is refused (Direct3D) or reads past the patch (OpenGL).
TEST(SolidTexts, ABezierPatchsStagesTakeTheSquareOfItsOrderInPoints) {
    // The expected counts are text because they are compared with tokens: 3 x 3 points for the
    // quadric patch, 4 x 4 for the cubic one.
    for (const auto& [order, points] : {std::pair{"QUADRICBEZIER", "9"}, std::pair{"CUBICBEZIER", "16"}}) {
        SCOPED_TRACE(order);
        const std::vector<std::string> macros = {"TESSELLATION", "BEZIER", order};
        const Tokens glsl = Preprocessed(Devices::kSolidTexts.glsl, macros);
        // ElementsAre with one value also requires a single occurrence, so a second patch size
        // left in by another branch fails, even if it is equal.
        EXPECT_THAT(CountsAfter(glsl, "patchsize", 1), testing::ElementsAre(points));
        const Tokens hlsl = Preprocessed(Devices::kSolidTexts.direct3D10, macros);
        EXPECT_THAT(CountsAfter(hlsl, "outputcontrolpoints", 2), testing::ElementsAre(points));
        // The hull stage reads an InputPatch and the domain stage an OutputPatch, so both sizes
        // must match the count that the hull stage declares.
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
        // The last macro labels a failure, so the one that tells the variants apart has to stay
        // last.
        SCOPED_TRACE(macros.back());
        const Tokens tokens = Preprocessed(Devices::kSolidTexts.direct3D10, macros);
        // Offsets 4 and 6 pick the profile and the entry point from "SetVertexShader (
        // CompileShader ( vs_5_0 , VS_Solid".
        EXPECT_THAT(StagesSet(tokens, "SetVertexShader", 4, 6), ElementsAre(Stage{"vs_5_0", "VS_Solid"}));
        EXPECT_THAT(StagesSet(tokens, "SetHullShader", 4, 6), ElementsAre(Stage{"hs_5_0", "HS_Solid"}));
        EXPECT_THAT(StagesSet(tokens, "SetDomainShader", 4, 6), ElementsAre(Stage{"ds_5_0", "DS_Solid"}));
        // In "SetGeometryShader ( NULL )" one token stands for the whole stage, so offset 2 serves
        // as both halves of the pair.
        EXPECT_THAT(StagesSet(tokens, "SetGeometryShader", 2, 2), ElementsAre(Stage{"NULL", "NULL"}));
        EXPECT_THAT(StagesSet(tokens, "SetPixelShader", 4, 6), ElementsAre(Stage{"ps_5_0", "PS_Solid"}));
        for (const char* entry : {"VS_Solid", "HS_Solid", "DS_Solid", "PS_Solid"}) {
            EXPECT_TRUE(Declares(tokens, entry)) << entry;
        }
    }
    const Tokens plain = Preprocessed(Devices::kSolidTexts.direct3D10, {});
    EXPECT_THAT(StagesSet(plain, "SetVertexShader", 4, 6), ElementsAre(Stage{"vs_4_0", "VS_Solid"}));
    // Empty means that the pass has no such call at all, unlike the geometry stage below, which is
    // set explicitly to NULL.
    EXPECT_THAT(StagesSet(plain, "SetHullShader", 4, 6), testing::IsEmpty());
    EXPECT_THAT(StagesSet(plain, "SetDomainShader", 4, 6), testing::IsEmpty());
    EXPECT_THAT(StagesSet(plain, "SetGeometryShader", 2, 2), ElementsAre(Stage{"NULL", "NULL"}));
}

// Sprites are made by a geometry stage; a streamed-out pass writes the surface's points from its geometry
// stage and draws no pixels.
TEST(SolidTexts, TheSpriteAndTheStreamedOutPassesSetTheirGeometryStages) {
    using testing::ElementsAre;
    const Tokens sprites = Preprocessed(Devices::kSolidTexts.direct3D10, {"POINT_SPRITE"});
    EXPECT_THAT(StagesSet(sprites, "SetGeometryShader", 4, 6),
                ElementsAre(Stage{"gs_4_0", "GS_PointSprite"}));
    EXPECT_THAT(StagesSet(sprites, "SetPixelShader", 4, 6), ElementsAre(Stage{"ps_4_0", "PS_Solid"}));
    EXPECT_TRUE(Declares(sprites, "GS_PointSprite"));

    const Tokens streamed =
        Preprocessed(Devices::kSolidTexts.direct3D10, {"TESSELLATION", "PNTRIANGLES", "STREAMOUT"});
    // The ConstructGSWithSO wrapper adds two tokens before the profile, which moves the pair from
    // 4 and 6 to 6 and 8.
    EXPECT_THAT(StagesSet(streamed, "SetGeometryShader", 6, 8), ElementsAre(Stage{"gs_5_0", "GS_StreamOut"}));
    // The same call read at other offsets: 2 is the wrapper and 13 the output declaration, a
    // single token with its quotes kept. The match is exact, so spacing and order within the
    // string count.
    EXPECT_THAT(StagesSet(streamed, "SetGeometryShader", 2, 13),
                ElementsAre(Stage{"ConstructGSWithSO", "\"POSITION.xyz; NORMAL.xyz; TEXCOORD0.xy\""}));
    EXPECT_THAT(StagesSet(streamed, "SetPixelShader", 2, 2), ElementsAre(Stage{"NULL", "NULL"}));
    EXPECT_TRUE(Declares(streamed, "GS_StreamOut"));
}

// Whatever a key asks, each text leaves out what its back-end cannot do.
TEST(BuiltInTexts, LeaveOutWhatTheirBackEndCannotDo) {
    const std::pair<std::string_view, std::vector<std::string>> texts[] = {
        {Devices::kSolidTexts.direct3D9,
         {"ALPHA_TEST", "BEZIER", "LINKED_LIST_OIT", "OUTPUT_DEPTH", "PNTRIANGLES", "POINT_SPRITE",
          "RATIONALPATCHES", "STREAMOUT", "TESSELLATION", "TINT_COLOR"}},
        {Devices::kSolidTexts.glsl, {"LINKED_LIST_OIT", "OUTPUT_DEPTH", "STREAMOUT", "TINT_COLOR"}},
        {Devices::kSolidTexts.direct3D12,
         {"ANTIALIASING_GRADIENT_PASS", "ANTIALIASING_SOLID_PASS", "BEZIER", "DEPTH_PEELING_INIT",
          "DEPTH_PEELING_PEEL", "TINT_COLOR", "WEIGHTED_AVERAGE", "WEIGHTED_PRODUCT"}},
        {Devices::kLineTexts.direct3D9,
         {"ANTIALIASING_SM4", "EXTRUSION_SM4", "LINKED_LIST_OIT", "RATIONALPATCHES", "TESSELLATION"}},
        {Devices::kLineTexts.glsl, {"LINKED_LIST_OIT"}},
        {Devices::kGradientTexts.direct3D9, {"ALPHA_TEST"}}};
    for (const auto& [text, macros] : texts) {
        // The text with no macros is the baseline. Each macro is then defined alone, and equal
        // tokens show that by itself it changes nothing in that dialect.
        const Tokens plain = Preprocessed(text, {});
        for (const std::string& macro : macros) {
            EXPECT_EQ(Preprocessed(text, {macro}), plain) << macro << " in " << text.substr(0, 40);
        }
    }
}

} // namespace Vyr::Test
