/*
 * Checks how VyrShaderParser removes comments, separates techniques from plain code and collects
 * included headers. Parse writes the remaining code to its output and keeps the techniques, whose
 * passes and entry points are then read by technique index. ParseHeaders works apart from that and
 * fills the header list. Larger and garbled inputs follow the plain ones, the garbled ones
 * compared with std::regex as the reference.
 */
#include "support/Messages.h"
#include "support/ScratchFolder.h"
#include "vyr/effects/ShaderParser.h"
#include "vyr/objects/UString.h"

#include <gmock/gmock.h>

#include <random>
#include <regex>

namespace Vyr::Devices {
namespace {

using Test::MessageLog;
using testing::ElementsAre;
using Texts = std::vector<std::string>;

// The result has one name per pass, in pass order, and an empty one where a pass lacks that kind
// of shader.
Texts Names(const VyrShaderParser::EntryPoints& entries) {
    Texts names;
    for (const UStringA* entry : entries) {
        names.emplace_back(entry->View());
    }
    return names;
}

Texts Headers(const VyrShaderParser& parser) {
    return {parser.GetHeaders()->begin(), parser.GetHeaders()->end()};
}

TEST(ShaderParser, RemovesComments) {
    const std::pair<std::string, std::string> kCases[] = {
        {"a //a\nb", "a \nb"},        {"a /*x*/ b", "a  b"},        {"a // x \\ \r\n y\nb", "a \nb"},
        {"a / b /*/ c */", "a / b "}, {"a /* // */ b\n", "a  b\n"}, {"a // /*\nb */", "a \nb */"},
        {"a /* open", "a "},          {"\"//\" last", "\""},
    };
    for (const auto& [source, expected] : kCases) {
        // Old content shows whether the output is replaced or merely appended to.
        std::string output = "stale";
        VyrShaderParser::ParseComments(source, output);
        EXPECT_EQ(output, expected) << source;
    }
}

TEST(ShaderParser, SplitsCodeFromTechniques) {
    VyrShaderParser parser;
    std::string code;
    ASSERT_TRUE(parser.Parse(R"(float4 vs();
  technique Main < string note = "x"; > {
    pass P0 { VertexShader vs; PixelShader ps ; }
    // pass Hidden { VertexShader no; }
    pass P1 { GeometryShader gs; ComputeShader = cs; }
  } between
technique11 Newer;
technique Shadow { pass { HullShader hs; DomainShader ds; } } after)",
                             code));
    // Each technique goes together with the newline and blanks before it. The word technique11 is
    // no technique, so that line stays in the code.
    EXPECT_EQ(code, "float4 vs(); between\ntechnique11 Newer; after");
    EXPECT_EQ(parser.GetTechniqueCount(), 2u);
    EXPECT_EQ(parser.GetTechniqueIndex("Shadow"), 1);
    EXPECT_EQ(parser.GetTechniqueIndex("shadow"), -1);
    EXPECT_EQ(parser.GetPassCount(0), 2u);
    EXPECT_THAT(Names(parser.GetVSEntryPoints(0)), ElementsAre("vs", ""));
    EXPECT_THAT(Names(parser.GetPSEntryPoints(0)), ElementsAre("ps", ""));
    EXPECT_THAT(Names(parser.GetGSEntryPoints(0)), ElementsAre("", "gs"));
    // A name is the first run of characters after the keyword that holds neither blank nor
    // semicolon. For "ComputeShader = cs" that is the equals sign.
    EXPECT_THAT(Names(parser.GetCSEntryPoints(0)), ElementsAre("", "="));
    EXPECT_THAT(Names(parser.GetHSEntryPoints(1)), ElementsAre("hs"));
    EXPECT_THAT(Names(parser.GetDSEntryPoints(1)), ElementsAre("ds"));
}

TEST(ShaderParser, ATechniqueWithoutAPassTakesNoOtherOnesPasses) {
    VyrShaderParser parser;
    std::string code;
    EXPECT_FALSE(
        parser.Parse("\ntechnique Empty { pass P {} }\ntechnique Next { pass P { PixelShader a; } }", code));
    // The failing technique's name is listed, but it is not counted, and the pass of Next is not
    // credited to it.
    EXPECT_EQ(parser.GetTechniques().Count(), 1);
    EXPECT_EQ(parser.GetTechniqueCount(), 0u);

    // A second Parse on the same parser starts afresh, so nothing of the failed one remains.
    EXPECT_TRUE(parser.Parse("\ntechnique Good { pass P { PixelShader b; } }", code));
    EXPECT_EQ(parser.GetTechniqueIndex("Empty"), -1);
    EXPECT_THAT(Names(parser.GetPSEntryPoints(parser.GetTechniqueIndex("Good"))), ElementsAre("b"));
}

TEST(ShaderParser, TakesAMegabyte) {
    constexpr unsigned kPasses = 2000;
    std::string code;
    while (code.size() < 1 << 20) {
        code += "float4 Shade(float4 color, float weight) { return color * weight / 2; }\n";
    }
    std::string source = code + "\ntechnique Big {";
    for (unsigned i = 0; i < kPasses; ++i) {
        source += " pass { VertexShader vs; }";
    }

    VyrShaderParser parser;
    std::string output;
    EXPECT_TRUE(parser.Parse(source + '}', output));
    EXPECT_TRUE(parser.ParseHeaders(source, ""));
    // A plain comparison keeps a failure from printing two texts of a megabyte each.
    EXPECT_TRUE(output == code);
    EXPECT_EQ(parser.GetPassCount(0), kPasses);
}

// Garbled texts, short enough for std::regex, must give what the patterns that define the format give.
TEST(ShaderParser, ScannersAgreeWithTheirRegularExpressions) {
    // A fixed seed makes a failing round repeatable.
    std::mt19937 random(1);
    const auto garble = [&](const Texts& pieces, const Texts& noise) {
        std::string text;
        for (const std::string& piece : pieces) {
            // Before each piece a noise text is put in one time in four, and the piece itself is
            // dropped one time in eight.
            text +=
                (random() % 4 == 0 ? noise[random() % noise.size()] : "") + (random() % 8 == 0 ? "" : piece);
        }
        return text;
    };
    const std::regex technique("\n *technique +([^ \r\n]+)[^{]*\\{[^]+"), entry("PixelShader *([^ ;]+)");
    // The dot before hlsli stands for any one character, so "h hlsli" matches too, and the
    // expected name is rebuilt below as h.hlsli.
    const std::regex include("(?:^|\n) *#include +\" *([^\"]+).hlsli *\" *[^]+");

    MessageLog messages;
    for (int round = 0; round < 400; ++round) {
        VyrShaderParser parser;
        std::string code;
        std::smatch match;

        const std::string head =
            garble({"\n", "technique", " ", "T", " ", "{", "x"}, {" ", "\n", "\r", "{", "y"});
        parser.Parse(head, code);
        const bool found = std::regex_search(head, match, technique);
        // Without a match, str(1) is empty, and an empty name must not be found either.
        EXPECT_EQ(parser.GetTechniqueIndex(match.str(1)), found ? 0 : -1) << head;
        EXPECT_EQ(parser.GetTechniques().Count(), int{found}) << head;

        const std::string body =
            garble({"PixelShader", " ", "f", ";"}, {" ", ";", "\n", "PixelShader"}) + ';';
        // The noise for this body has no braces, so the pass stays closed and only the entry name
        // varies.
        parser.Parse("\ntechnique T { pass {" + body + "} }", code);
        std::regex_search(body, match, entry);
        EXPECT_THAT(Names(parser.GetPSEntryPoints(0)), ElementsAre(match.str(1))) << body;

        const std::string line = garble({"#include", " ", "\"", "h", ".", "hlsli", "\"", "\n"},
                                        {" ", "  ", "\"", "\n", "\t", "hlsli"});
        // The folder does not exist, so a header is listed and then fails to open, which ends the
        // search. A line therefore yields one header at most.
        parser.ParseHeaders(line, "/nonexistent/");
        EXPECT_EQ(Headers(parser),
                  std::regex_search(line, match, include) ? Texts{match.str(1) + ".hlsli"} : Texts())
            << line;
    }
    // Blanks inside the quotes, which a garbled line seldom has where they count.
    for (const std::string line : {"#include \"  h.hlsli  \"\n", "  #include  \"h.hlsli \"x\n"}) {
        VyrShaderParser parser;
        parser.ParseHeaders(line, "/nonexistent/");
        EXPECT_EQ(Headers(parser), Texts{"h.hlsli"}) << line;
    }
    // Takes away the messages that the failed openings left.
    messages.Take();
}

TEST(ShaderParser, FollowsHeadersDepthFirstAndReportsANestedFailure) {
    const Vyr::Test::ScratchFolder folder;
    folder.Write("a.hlsli", "#include \"b.hlsli\"\n#include \"lost.hlsli\"\n#include \"never.hlsli\"\n");
    folder.Write("b.hlsli", "#include \"a.hlsli\"\n");
    folder.Write("c.hlsli", "// #include \"commented.hlsli\"\n");

    MessageLog messages;
    VyrShaderParser parser;
    EXPECT_FALSE(parser.ParseHeaders("  #include \"a.hlsli\"\n#include \"b.hlsli\"\n#include \"c.hlsli\"\n",
                                     folder.Root() + '/'));
    // From a the search enters b, whose include of a is already listed. Then lost cannot be
    // opened, which ends a before never is reached. The outer text still goes on to c, yet the
    // whole answers false.
    EXPECT_THAT(Headers(parser), ElementsAre("a.hlsli", "b.hlsli", "lost.hlsli", "c.hlsli"));
    EXPECT_THAT(messages.Take(), ElementsAre("Cannot open effect shader header file!"));
}

} // namespace
} // namespace Vyr::Devices
