/*
 * Runs the preprocessor over short texts and compares the tokens that come out, or the error, as
 * one string. Preprocessed joins the tokens and turns a SyntaxError into its line and message, so
 * good and bad input are tested in the same way. KeepsLineNumbers calls Preprocess itself, because
 * the joined string carries no line numbers.
 */
#include "common/effect_text/preprocessor/Preprocessor.h"

#include <gmock/gmock.h>

namespace Vyr::Devices::EffectText {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

/// The tokens between single blanks, or the error.
std::string Preprocessed(std::string_view text, const ReadOptions& options = {}) {
    SourceStore store;
    std::string result;
    try {
        for (const Token& token : Preprocess(text, options, store)) {
            result.append(result.empty() ? "" : " ").append(token.text);
        }
    } catch (const SyntaxError& error) {
        // The tokens read before the mistake are dropped, so the answer is either tokens or an
        // error.
        return "line " + std::to_string(error.where.line) + ": " + error.message;
    }
    return result;
}

struct Case {
    std::string_view text;
    std::string_view expected;
};

TEST(Preprocessor, ExpandsMacrosAsCDoes) {
    // A macro is not expanded inside itself, so A gives A + B, and B gives an A that stays.
    // Operands of ## are taken as written, so CAT(x, N) gives xN, while XCAT expands N to 2 first
    // and gives x2. A function-like name without a ( after it stays as it is, but the ( may follow
    // on the next line.
    constexpr Case kCases[] = {
        {"#define A B\n#define B 1\nA", "1"},
        {"#define A A + B\n#define B A\nA", "A + A"},
        {"#define mul(a, b) ((b) * (a))\nmul(mul(p, f(1, 2)), M)",
         "( ( M ) * ( ( ( f ( 1 , 2 ) ) * ( p ) ) ) )"},
        {"#define F(x) x\nF + F\n(3)", "F + 3"},
        {"#define F (x) x\nF", "( x ) x"},
        {"#define F() 1\n#define G F\nG()", "1"},
        {"#define LONG(a) a \\\r\n  + a\nLONG(2)", "2 + 2"},
        {"#define A 1\n#undef A\nA", "A"},
        {"#define S(x) #x\nS(a  \"b\")", R"("a \"b\"")"},
        {"#define N 2\n#define CAT(a, b) a ## b\n#define XCAT(a, b) CAT(a, b)\nCAT(x, N) XCAT(x, N)",
         "xN x2"},
        {"#define T(a, b, c) [a ## b ## c]\nT(1,,3) T(,,) T(,2,)", "[ 13 ] [ ] [ 2 ]"},
        {"#define V(f, ...) f(__VA_ARGS__)\nV(g, 1, 2) V(h)", "g ( 1 , 2 ) h ( )"},
        {"#define F(a, b) a b\nF(1,\n#ifdef X\n2\n#else\n3\n#endif\n)", "1 3"},
        // The rescanning example of the C standard.
        {"#define f(a) f(2 * (a))\n#define g f\n#define z z[0]\n#define t(a) a\nf(f(z)) t(t(g)(0) + t)(1)",
         "f ( 2 * ( f ( 2 * ( z [ 0 ] ) ) ) ) f ( 2 * ( 0 ) ) + t ( 1 )"},
    };
    for (const auto& [text, expected] : kCases) {
        EXPECT_EQ(Preprocessed(text), expected) << text;
    }
}

TEST(Preprocessor, TakesTheGroupsThatConditionsSelect) {
    // OFF is left undefined, so it counts as 0. The division by OFF stands behind an && whose left
    // side is 0 and must not be an error.
    const ReadOptions options{.macros = {{"ON"}, {"LIGHTS", "3"}}, .path = {}, .openInclude = {}};
    for (const std::string condition :
         {"ON", "defined ON && !defined(OFF)", "OFF == 0", "LIGHTS * 2 + 1 == 7", "7 / 2 == 3",
          "-7 % 4 == -3", "(1 << LIGHTS | 1) == 0x9", "OFF ? 0 : 010 == 8", "!(OFF && 8 / OFF)",
          "1 - 2 - 3 == -4", "~0 == -1"}) {
        EXPECT_EQ(Preprocessed("#if " + condition + "\nyes\n#else\nno\n#endif", options), "yes") << condition;
        // The negated condition has to select the other group. Without the parentheses, ! would
        // bind to the first operand alone.
        EXPECT_EQ(Preprocessed("#if !(" + condition + ")\nyes\n#else\nno\n#endif", options), "no")
            << condition;
    }
    // The skipped group is followed only for its nesting: its broken #if and #error do no harm,
    // and the inner #else does not end it. Once b is taken, the later #elif 1 and #else are passed
    // over.
    EXPECT_EQ(
        Preprocessed("#if 0\n#if ((\n#error \"\n#else\na\n#endif\n#elif 1\nb\n#elif 1\nc\n#else\nd\n#endif"),
        "b");
}

TEST(Preprocessor, KeepsLineNumbers) {
    SourceStore store;
    std::vector<int> lines;
    const ReadOptions options;
    const auto text = "#define TWO x \\\n y\na /* \n */ b // c\r\nTWO\n#line 100\nd\n#line 7\n\ne";
    for (const Token& token : Preprocess(text, options, store)) {
        lines.push_back(token.where.line);
    }
    EXPECT_THAT(lines, ElementsAre(3, 4, 5, 5, 100, 8));
}

TEST(Preprocessor, IncludesFilesRelativeToTheirIncluder) {
    ReadOptions options;
    options.path = "main";
    options.openInclude = [](std::string_view name,
                             std::string_view includer) -> std::optional<IncludedFile> {
        if (name == "outer.h") {
            return IncludedFile{"outer", "#pragma once\n#include <inner.h>\nouter"};
        }
        if (name == "inner.h") {
            return IncludedFile{"inner", "from_" + std::string(includer)};
        }
        if (name == "loop.h") {
            return IncludedFile{"loop", "#include \"loop.h\""};
        }
        return std::nullopt;
    };
    EXPECT_EQ(Preprocessed("#include \"outer.h\"\n#include \"outer.h\"\nend", options),
              "from_outer outer end");
    EXPECT_EQ(Preprocessed("\n#include \"absent.h\"", options), "line 2: cannot open 'absent.h'");
    EXPECT_THAT(Preprocessed("#include \"loop.h\"", options), HasSubstr("too many files"));
}

TEST(Preprocessor, NamesTheLineOfAMistake) {
    constexpr Case kCases[] = {
        {"\n#ifdef A\nx", "line 2: this conditional has no #endif"},
        {"\n\n#endif", "line 3: #endif without #if"},
        {"#if 1\n#else\n#elif 1\n#endif", "line 3: #elif after #else"},
        {"\n#if 1 +\n#endif", "line 2: expected a constant"},
        {"\n#error no such mode", "line 2: #error no such mode"},
        {"#define F(a) a\nF(1, 2)", "line 2: 'F' takes 1 arguments, not 2"},
        {"#define F(a) a\nF(1\n\n", "line 2: the arguments of 'F' are never closed"},
        {"a\n/* b\n", "line 2: this comment is never closed"},
    };
    for (const auto& [text, expected] : kCases) {
        EXPECT_EQ(Preprocessed(text), expected);
    }
}

TEST(Preprocessor, RefusesTextThatWouldExhaustTheMachine) {
    // X expands its argument before P pastes it to itself, so each level doubles the text, and 40
    // levels around x would make 2^40 characters.
    std::string doubling = "#define P(a) a ## a\n#define X(a) P(a)\n";
    for (int i = 0; i < 40; ++i) {
        doubling += "X(";
    }
    EXPECT_THAT(Preprocessed(doubling + 'x' + std::string(40, ')')), HasSubstr("too much text"));
    EXPECT_THAT(Preprocessed("#if " + std::string(5000, '!') + "1\n#endif"), HasSubstr("nested too deeply"));
}

} // namespace
} // namespace Vyr::Devices::EffectText
