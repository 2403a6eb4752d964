/*
 * Walks a run of tokens and throws where the text does not fit. `Accept` moves only on a match,
 * and `Expect` turns its refusal into an error. `SkipBrackets` does all the bracket matching, for
 * `Enclosed` to cut out a group and for `Until` to pass over nested ones. Tokens are viewed, not
 * copied, and reading past the end gives a stored end token that still has a location for
 * messages.
 */
#include "common/effect_text/TokenCursor.h"

#include <algorithm>
#include <utility>

namespace Vyr::Devices::EffectText {
namespace {

constexpr std::string_view kOpeningBrackets = "({[";
constexpr std::string_view kClosingBrackets = ")}]";
constexpr std::size_t kNoBracket = std::string_view::npos;

// A partner has the same index in both lists: "{" and "}" are both 1. The kind test keeps brackets
// within string tokens out of the matching.
std::size_t BracketIndex(const Token& token, std::string_view brackets) {
    return token.kind == ETokenKind::Punctuation ? brackets.find(token.text.front()) : kNoBracket;
}

} // namespace

TokenCursor::TokenCursor(TokenSpan tokens, Location where) : mTokens(tokens) {
    mEnd.where = tokens.empty() ? where : tokens.back().where;
}

const Token& TokenCursor::Peek(std::size_t ahead) const {
    return mPosition + ahead < mTokens.size() ? mTokens[mPosition + ahead] : mEnd;
}

const Token& TokenCursor::Next() {
    return AtEnd() ? mEnd : mTokens[mPosition++];
}

bool TokenCursor::Accept(std::string_view spelling) {
    // The end test is needed because the end token of an `Enclosed` cursor is spelt like the
    // closing bracket, and matching it would move the position out of range.
    if (AtEnd() || Peek() != spelling) {
        return false;
    }
    ++mPosition;
    return true;
}

void TokenCursor::Expect(std::string_view spelling) {
    if (!Accept(spelling)) {
        FailExpecting(Quoted(spelling));
    }
}

const Token& TokenCursor::ExpectIdentifier(std::string_view what) {
    if (!Peek().IsIdentifier()) {
        FailExpecting(what);
    }
    return Next();
}

TokenCursor TokenCursor::Enclosed(std::string_view opening) {
    if (Peek() != opening) {
        FailExpecting(Quoted(opening));
    }
    const std::size_t start = mPosition;
    SkipBrackets();
    const TokenSpan all = Since(start);
    // `SkipBrackets` has passed at least an opening and a closing token, so the subtraction cannot
    // wrap.
    TokenCursor inside(all.subspan(1, all.size() - 2));
    inside.mEnd.where = all.back().where;
    // Lets a message say "before ')'" when the group ends too early.
    inside.mEnd.text = all.back().text;
    return inside;
}

TokenSpan TokenCursor::Until(std::initializer_list<std::string_view> stops) {
    const std::size_t start = mPosition;
    // Stops are tested before brackets, so an opening bracket can itself be a stop.
    while (!AtEnd() && std::ranges::find(stops, Peek().text) == stops.end()) {
        if (BracketIndex(Peek(), kOpeningBrackets) != kNoBracket) {
            SkipBrackets();
        } else if (BracketIndex(Peek(), kClosingBrackets) != kNoBracket) {
            Fail(Quoted(Peek().text) + " closes nothing");
        } else {
            ++mPosition;
        }
    }
    return Since(start);
}

TokenSpan TokenCursor::Rest() {
    return mTokens.subspan(std::exchange(mPosition, mTokens.size()));
}

// Must start at an opening bracket, since `open` may not be empty when its back is read. It holds
// the unmatched brackets, innermost last: in "( [ )" the ")" meets "[" and the message asks for
// "]".
void TokenCursor::SkipBrackets() {
    std::vector<const Token*> open;
    do {
        if (AtEnd()) {
            throw SyntaxError{open.back()->where, "this " + Quoted(open.back()->text) + " is never closed"};
        }
        const Token& token = Peek();
        if (BracketIndex(token, kOpeningBrackets) != kNoBracket) {
            open.push_back(&token);
        } else if (const std::size_t closing = BracketIndex(token, kClosingBrackets); closing != kNoBracket) {
            const std::size_t opening = BracketIndex(*open.back(), kOpeningBrackets);
            if (closing != opening) {
                FailExpecting(Quoted(kClosingBrackets.substr(opening, 1)));
            }
            open.pop_back();
        }
        ++mPosition;
    } while (!open.empty());
}

void TokenCursor::Fail(std::string message) const {
    throw SyntaxError{Peek().where, std::move(message)};
}

void TokenCursor::FailExpecting(std::string_view what) const {
    const std::string_view found = Peek().text;
    Fail("expected " + std::string(what) + (found.empty() ? "" : " before " + Quoted(found)));
}

} // namespace Vyr::Devices::EffectText
