#pragma once

#include "common/effect_text/Token.h"

#include <initializer_list>

namespace Vyr::Devices::EffectText {

/// A read position in a run of tokens. Whatever does not find what it expects throws a `SyntaxError`.
class TokenCursor {
public:
    /// `where` places the message when there are no tokens at all.
    explicit TokenCursor(TokenSpan tokens, Location where = {});

    bool AtEnd() const { return mPosition == mTokens.size(); }
    std::size_t Position() const { return mPosition; }
    /// The tokens from an earlier `Position` up to this one.
    TokenSpan Since(std::size_t position) const { return mTokens.subspan(position, mPosition - position); }

    /// Past the last token these give an `End` token on the last line.
    const Token& Peek(std::size_t ahead = 0) const;
    const Token& Next();

    /// Steps over the next token if it is spelt so.
    bool Accept(std::string_view spelling);
    void Expect(std::string_view spelling);
    /// `what` completes "expected ..." in the message.
    const Token& ExpectIdentifier(std::string_view what);

    /// At an opening bracket of any kind: steps past its partner and gives a cursor over what they enclose.
    TokenCursor Enclosed(std::string_view opening);
    /// Steps up to, but not over, the first of `stops` that no bracket encloses, or to the end.
    TokenSpan Until(std::initializer_list<std::string_view> stops);
    TokenSpan Rest();

    [[noreturn]] void Fail(std::string message) const;
    [[noreturn]] void FailExpecting(std::string_view what) const;

private:
    void SkipBrackets();

    TokenSpan mTokens;
    std::size_t mPosition = 0;
    Token mEnd;
};

} // namespace Vyr::Devices::EffectText
