#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Vyr::Devices::EffectText {

struct Location {
    int line = 1;
    int file = 0; ///< 0 for the effect text itself, then one number per included file.
};

enum class ETokenKind : std::uint8_t {
    End,
    Identifier,
    Number,
    String, ///< With its quotes.
    Punctuation,
    Directive, ///< A whole `#` line that the preprocessor leaves to the reader, such as "#version 410".
};

struct Token {
    std::string_view text;
    Location where;
    ETokenKind kind = ETokenKind::End;
    bool startsLine = false;
    bool spaceBefore = false;
    bool isFinal = false; ///< A macro's name met inside that macro's own expansion: it is never expanded.

    bool IsIdentifier() const { return kind == ETokenKind::Identifier; }
    bool IsEnd() const { return kind == ETokenKind::End; }
    bool operator==(std::string_view spelling) const { return text == spelling; }
};

using TokenList = std::vector<Token>;
using TokenSpan = std::span<const Token>;

/// Thrown inside the scanner and turned into a message at its entry points.
struct SyntaxError {
    Location where;
    std::string message;
};

/// Splits text into C tokens, which point into it. Drops comments and joins continued lines.
TokenList Tokenize(std::string_view text, int file);

/// The tokens as one line of text, with a blank wherever the source had white space.
std::string Spell(TokenSpan tokens);

/// The text in single quotes, for messages.
std::string Quoted(std::string_view text);

bool EqualsIgnoringCase(std::string_view a, std::string_view b);

} // namespace Vyr::Devices::EffectText
