/*
 * Splits source text into tokens in one forward pass. `Tokenize` runs a lexer that alternates
 * between skipping white space and scanning one token; the skipping keeps the line number and sets
 * two flags, which the next token carries off. Tokens view the text instead of copying it, so the
 * text has to outlive them. The helpers at the end join tokens into text again, quote text and
 * compare spellings without regard to case.
 */
#include "common/effect_text/Token.h"

#include <algorithm>
#include <utility>

namespace Vyr::Devices::EffectText {
namespace {

// Longest first, so that the first match is the right one.
constexpr std::string_view kCompoundOperators[] = {
    "<<=", ">>=", "...", "##", "<<", ">>", "<=", ">=", "==", "!=", "&&", "||",
    "^^",  "++",  "--",  "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "::"};
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Changes ASCII letters only and ignores the locale, so comparisons give the same answer on every
// machine.
constexpr char ToLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

constexpr bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// A terminating zero is often counted in a text's length.
constexpr bool IsBlank(char c) {
    // A newline is left out because it must also count a line and mark the next token as starting
    // one.
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || c == '\0';
}

class Lexer {
public:
    Lexer(std::string_view text, int file) : mText(text), mWhere{1, file} {
        // Left in place, the mark's three bytes would come out as three punctuation tokens.
        if (mText.starts_with(kByteOrderMark)) {
            mPosition = kByteOrderMark.size();
        }
    }

    TokenList Run() {
        TokenList tokens;
        // Skipping before each test means that trailing blanks and comments end the loop instead
        // of yielding an empty token.
        for (SkipWhiteSpace(); mPosition < mText.size(); SkipWhiteSpace()) {
            const std::size_t start = mPosition;
            const ETokenKind kind = ScanToken();
            // No token spans a newline, so `mWhere` still holds the line it began on. The
            // exchanges clear both flags for the token after this one.
            tokens.push_back({.text = mText.substr(start, mPosition - start),
                              .where = mWhere,
                              .kind = kind,
                              .startsLine = std::exchange(mStartsLine, false),
                              .spaceBefore = std::exchange(mSpaceBefore, false)});
        }
        return tokens;
    }

private:
    // Gives zero past the end, which is no letter, digit or quote, so the scanning loops stop
    // there without bounds checks of their own.
    char At(std::size_t offset = 0) const {
        return mPosition + offset < mText.size() ? mText[mPosition + offset] : '\0';
    }

    void SkipWhiteSpace() {
        while (mPosition < mText.size()) {
            const char c = At();
            if (IsBlank(c)) {
                ++mPosition;
            } else if (c == '\n') {
                SkipPastLineEnd();
                mStartsLine = true;
            } else if (c == '\\' && (At(1) == '\n' || (At(1) == '\r' && At(2) == '\n'))) {
                // The line is counted but `mStartsLine` stays as it is, so a continued directive
                // remains one logical line.
                SkipPastLineEnd();
            } else if (c == '/' && At(1) == '/') {
                // Stops at the newline, not past it, so that the next turn counts it and marks the
                // line start.
                mPosition = std::min(mText.find('\n', mPosition), mText.size());
            } else if (c == '/' && At(1) == '*') {
                SkipBlockComment();
            } else {
                return;
            }
            mSpaceBefore = true;
        }
    }

    void SkipPastLineEnd() {
        // The callers have already seen a newline ahead, so the search cannot fail.
        mPosition = mText.find('\n', mPosition) + 1;
        ++mWhere.line;
    }

    void SkipBlockComment() {
        const std::size_t end = mText.find("*/", mPosition + 2);
        if (end == std::string_view::npos) {
            throw SyntaxError{mWhere, "this comment is never closed"};
        }
        // Counts lines but leaves `mStartsLine` alone: a token after a comment of several lines
        // does not start a line on its account.
        mWhere.line += static_cast<int>(std::ranges::count(mText.substr(mPosition, end - mPosition), '\n'));
        mPosition = end + 2;
    }

    ETokenKind ScanToken() {
        if (IsLetter(At())) {
            while (IsLetter(At()) || IsDigit(At())) {
                ++mPosition;
            }
            return ETokenKind::Identifier;
        }
        // ".5" is a number, while a dot without a digit after it is punctuation.
        if (IsDigit(At()) || (At() == '.' && IsDigit(At(1)))) {
            ScanNumber();
            return ETokenKind::Number;
        }
        // A failed `ScanString` leaves the position alone, so a lone quote falls through to become
        // a one-character punctuation token.
        if (At() == '"' && ScanString()) {
            return ETokenKind::String;
        }
        ScanOperator();
        return ETokenKind::Punctuation;
    }

    // Takes suffixes and even malformed numbers as one token. "1.5e-3f" stays whole because the
    // sign after an exponent is stepped over with it; in "0xE+1" the E is a digit, so the number
    // ends before the plus.
    void ScanNumber() {
        const bool hexadecimal = At() == '0' && ToLower(At(1)) == 'x';
        while (IsLetter(At()) || IsDigit(At()) || At() == '.') {
            const bool signedExponent =
                !hexadecimal && ToLower(At()) == 'e' && (At(1) == '+' || At(1) == '-');
            mPosition += signedExponent ? 2 : 1;
        }
    }

    // A lone quote is no error here: it may stand in a group that a conditional leaves out.
    bool ScanString() {
        for (std::size_t length = 1; At(length) != '\n' && At(length) != '\0'; ++length) {
            if (At(length) == '\\' && (At(length + 1) == '"' || At(length + 1) == '\\')) {
                ++length;
            } else if (At(length) == '"') {
                mPosition += length + 1;
                return true;
            }
        }
        return false;
    }

    void ScanOperator() {
        // Each compound operator has punctuation as its second character, so a blank, letter or
        // digit there rules them all out.
        if (!IsBlank(At(1)) && !IsLetter(At(1)) && !IsDigit(At(1))) {
            for (const std::string_view spelling : kCompoundOperators) {
                if (spelling[0] == At() && mText.substr(mPosition).starts_with(spelling)) {
                    mPosition += spelling.size();
                    return;
                }
            }
        }
        // An unknown byte also becomes a token, so each scan moves forward.
        ++mPosition;
    }

    std::string_view mText;
    std::size_t mPosition = 0;
    Location mWhere;
    bool mStartsLine = true;
    bool mSpaceBefore = false;
};

} // namespace

TokenList Tokenize(std::string_view text, int file) {
    return Lexer(text, file).Run();
}

std::string Spell(TokenSpan tokens) {
    std::string text;
    for (const Token& token : tokens) {
        if (token.spaceBefore && !text.empty()) {
            text += ' ';
        }
        text += token.text;
    }
    return text;
}

std::string Quoted(std::string_view text) {
    return '\'' + std::string(text) + '\'';
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, {}, ToLower, ToLower);
}

} // namespace Vyr::Devices::EffectText
