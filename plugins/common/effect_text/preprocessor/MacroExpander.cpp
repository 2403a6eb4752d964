/*
 * Expands macros by reading tokens one at a time and pushing a macro's substituted body back in
 * front of the source, where it is read again for further macros. Arguments are read through that
 * same input, and substitution expands them with a nested call of `Expand`. A definition's
 * `isExpanding` flag, which stops a macro from expanding inside itself, is shared by these nested
 * calls. So are the nesting depth and the amount spent, which is never reset. Broken input leaves
 * as a `SyntaxError`.
 */
#include "common/effect_text/preprocessor/MacroExpander.h"

#include "common/effect_text/TokenCursor.h"
#include "common/effect_text/preprocessor/Preprocessor.h"

#include <algorithm>
#include <utility>

namespace Vyr::Devices::EffectText {
namespace {

// A few lines of macros can expand without practical end. Real effects stay far below both limits.
constexpr std::size_t kExpansionBudget = 1 << 20;
// Bounds the recursion from `Substitute` through `Expand` back to `Substitute`. Rescanning a body
// is a loop, so it uses no call stack.
constexpr int kMaxArgumentNesting = 100;

constexpr std::string_view kVariadicParameter = "__VA_ARGS__";

} // namespace

/// A source with expansions pushed back in front of it. A macro counts as expanding until its last token is
/// read.
class MacroExpander::Input {
public:
    explicit Input(const TokenSource& source) : mSource(source) {}

    Token Next() {
        // An expansion is over once the pending list is back to its size before the push. With 2
        // tokens pending and 3 pushed, that is seen on the call after the third is read. That last
        // token is therefore still looked up while its macro counts as expanding.
        while (!mOpen.empty() && mOpen.back().pendingBelow == mPending.size()) {
            mOpen.back().macro->isExpanding = false;
            mOpen.pop_back();
        }
        if (mPending.empty()) {
            return mSource();
        }
        const Token token = mPending.back();
        mPending.pop_back();
        return token;
    }

    bool Accept(std::string_view spelling) {
        const Token token = Next();
        if (token == spelling) {
            return true;
        }
        // The token becomes the next one again, even if it is an `End` token.
        mPending.push_back(token);
        return false;
    }

    void PushExpansion(Definition& macro, const TokenList& tokens) {
        macro.isExpanding = true;
        mOpen.push_back({&macro, mPending.size()});
        // Reversed, because tokens are taken from the back. An empty expansion adds nothing and is
        // closed by the following `Next`.
        mPending.insert(mPending.end(), tokens.rbegin(), tokens.rend());
    }

private:
    struct OpenExpansion {
        Definition* macro;
        std::size_t pendingBelow;
    };

    const TokenSource& mSource;
    TokenList mPending; // the next token is the last
    std::vector<OpenExpansion> mOpen;
};

void MacroExpander::Define(TokenSpan definition, Location where) {
    TokenCursor cursor(definition, where);
    const std::string_view name = cursor.ExpectIdentifier("a macro name").text;
    // A redefinition gets a new entry too. An `Input` may still point to the old one.
    Definition& macro = mDefinitions.emplace_back();
    // `F(x)` takes arguments, but `F (x)` is a plain macro whose body starts with the parenthesis.
    macro.takesArguments = cursor.Peek() == "(" && !cursor.Peek().spaceBefore;
    if (macro.takesArguments) {
        for (TokenCursor list = cursor.Enclosed("("); !list.AtEnd();) {
            if (!macro.parameters.empty()) {
                list.Expect(",");
            }
            // The variadic parameter is stored under its body name, so substitution finds it like
            // any other.
            macro.isVariadic = list.Accept("...");
            macro.parameters.push_back(macro.isVariadic ? kVariadicParameter
                                                        : list.ExpectIdentifier("a parameter name").text);
        }
    }
    const TokenSpan body = cursor.Rest();
    if (!body.empty() && (body.front() == "##" || body.back() == "##")) {
        throw SyntaxError{where, "'##' needs a token on both sides"};
    }
    macro.body.assign(body.begin(), body.end());
    // Done last, so a definition that throws leaves the name as it was.
    mByName[name] = &macro;
}

TokenList MacroExpander::Expand(TokenSpan tokens) {
    TokenCursor cursor(tokens);
    return Expand([&] { return cursor.Next(); });
}

TokenList MacroExpander::Expand(const TokenSource& source) {
    TokenList output;
    Input input(source);
    for (Token token = input.Next(); !token.IsEnd(); token = input.Next()) {
        Definition* const macro = Find(token);
        if (macro && macro->isExpanding) {
            // The mark stays on the token, so the name is left alone even when it is read again
            // after the macro has ended.
            token.isFinal = true;
        }
        // The parenthesis is looked for last, so nothing is read ahead for a token that would not
        // expand anyway. A function-like name without one is ordinary text.
        if (!macro || token.isFinal || (macro->takesArguments && !input.Accept("("))) {
            output.push_back(token);
            continue;
        }
        const auto arguments =
            macro->takesArguments ? ReadArguments(*macro, token, input) : std::vector<TokenList>();
        // `Substitute` finishes before the macro is marked as expanding, so in `f(f(1))` the inner
        // `f` still expands.
        input.PushExpansion(*macro, Substitute(*macro, token, arguments));
    }
    return output;
}

MacroExpander::Definition* MacroExpander::Find(const Token& token) const {
    if (!token.IsIdentifier()) {
        return nullptr;
    }
    const auto found = mByName.find(token.text);
    return found == mByName.end() ? nullptr : found->second;
}

// Starts after the opening parenthesis. Commas inside nested parentheses don't separate: `f(a,
// g(b, c))` has two arguments.
std::vector<TokenList> MacroExpander::ReadArguments(const Definition& macro, const Token& use, Input& input) {
    std::vector<TokenList> arguments(1);
    int depth = 0;
    for (Token token = input.Next(); depth > 0 || token != ")"; token = input.Next()) {
        if (token.IsEnd()) {
            throw SyntaxError{use.where, "the arguments of " + Quoted(use.text) + " are never closed"};
        }
        Spend(1, use.where);
        depth += (token == "(") - (token == ")");
        // Further commas belong to the last argument: for `(x, ...)`, the use `(a, b, c)` gives
        // `a` and `b, c`.
        const bool inVariadicTail = macro.isVariadic && arguments.size() == macro.parameters.size();
        if (token == "," && depth == 0 && !inVariadicTail) {
            arguments.emplace_back();
        } else {
            arguments.back().push_back(token);
        }
    }
    // Empty parentheses read as one empty argument. That is right for a macro with one parameter,
    // but not for one with none.
    if (macro.parameters.empty() && arguments.size() == 1 && arguments.front().empty()) {
        arguments.clear();
    }
    // The variadic argument may be left out altogether, so `(x, ...)` accepts `(a)`.
    if (macro.isVariadic && arguments.size() + 1 == macro.parameters.size()) {
        arguments.emplace_back();
    }
    if (arguments.size() != macro.parameters.size()) {
        throw SyntaxError{use.where, Quoted(use.text) + " takes " + std::to_string(macro.parameters.size()) +
                                         " arguments, not " + std::to_string(arguments.size())};
    }
    return arguments;
}

TokenList MacroExpander::Substitute(const Definition& macro, const Token& use,
                                    const std::vector<TokenList>& arguments) {
    if (++mDepth > kMaxArgumentNesting) {
        throw SyntaxError{use.where, "macro arguments are nested too deeply"};
    }
    const auto argumentFor = [&](const Token& token) -> const TokenList* {
        const auto found = std::ranges::find(macro.parameters, token.text);
        return found == macro.parameters.end() ? nullptr : &arguments[found - macro.parameters.begin()];
    };

    TokenList result;
    bool hasLeftOperand = false; // false after an empty argument, which `##` passes over
    for (TokenCursor body(macro.body); !body.AtEnd();) {
        const bool pasting = body.Accept("##");
        const Token& token = body.Next();
        TokenList piece{token};
        if (token == "#" && argumentFor(body.Peek())) {
            piece = {Stringize(*argumentFor(body.Next()))};
        } else if (const TokenList* const argument = argumentFor(token)) {
            // An operand of `##` goes in unexpanded. With `X` defined as 2, `a ## b` for `X` and
            // `1` gives `X1`, not `21`.
            piece = pasting || body.Peek() == "##" ? *argument : Expand(*argument);
        }
        // The extra one makes empty pieces count as well.
        Spend(piece.size() + 1, use.where);

        const bool joins = pasting && hasLeftOperand && !piece.empty();
        // In `a ## b ## c` with an empty `b`, the flag stays true and `a` is joined to `c`. With
        // an empty `a` it is false, so `b` isn't joined to whatever came before `a`.
        hasLeftOperand = !piece.empty() || (pasting && hasLeftOperand);
        if (joins) {
            result.back() = Paste(result.back(), piece.front(), use.where);
        } else if (!piece.empty()) {
            piece.front().spaceBefore = token.spaceBefore;
        }
        // A joined first token is already part of the last token of the result.
        result.insert(result.end(), piece.begin() + (joins ? 1 : 0), piece.end());
    }
    for (Token& token : result) {
        token.where = use.where;
    }
    if (!result.empty()) {
        result.front().spaceBefore = use.spaceBefore;
    }
    --mDepth;
    return result;
}

Token MacroExpander::Stringize(TokenSpan argument) {
    std::string text = "\"";
    for (const char c : Spell(argument)) {
        if (c == '"' || c == '\\') {
            text += '\\';
        }
        text += c;
    }
    if (!argument.empty()) {
        Spend(text.size(), argument.front().where);
    }
    // The store owns the text, since a token only views it. `Substitute` fills in the location.
    return {.text = mStore.Keep(text + '"'), .where = {}, .kind = ETokenKind::String};
}

Token MacroExpander::Paste(const Token& left, const Token& right, Location where) {
    Spend(left.text.size() + right.text.size(), where);
    const std::string_view text = mStore.Keep(std::string(left.text).append(right.text));
    const TokenList tokens = text.starts_with("/*") ? TokenList() : Tokenize(text, where.file);
    if (tokens.size() != 1) {
        throw SyntaxError{where, "'##' gives " + Quoted(text) + ", which is not one token"};
    }
    Token pasted = tokens.front();
    pasted.spaceBefore = left.spaceBefore;
    return pasted;
}

void MacroExpander::Spend(std::size_t amount, Location where) {
    // Tokens and characters add to the same sum, over the whole life of the expander.
    mSpent += amount;
    if (mSpent > kExpansionBudget) {
        throw SyntaxError{where, "macros expand to too much text"};
    }
}

} // namespace Vyr::Devices::EffectText
