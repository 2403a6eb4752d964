/*
 * Converts between wide text and UTF-8, compares without regard to case, and reads and writes
 * numbers. ConsumeCodePoint and ConsumeNumber take what they read off the front of the caller's
 * view, so calls can follow one another through a text. Numbers go through from_chars and
 * to_chars, which ignore the locale, so the decimal sign is a point everywhere.
 */
#include "vyr/objects/Text.h"

#include "objects/Utf8.h"
#include "vyr/objects/KString.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <limits>

namespace Vyr::Objects {
namespace {

/// Takes one character from the front of a text that is not empty.
char32_t ConsumeCodePoint(std::string_view& text) {
    // Indexed by sequence length, to refuse codes written longer than needed: C0 80 decodes to 0,
    // which is below 0x80.
    constexpr char32_t kSmallestOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
    const auto lead = static_cast<std::uint8_t>(text.front());
    // The leading one bits of the first byte give the length: none for ASCII, 3 for E2. A single
    // one marks a continuation byte, which cannot start a character.
    const auto length = static_cast<std::size_t>(std::countl_one(lead));
    if (length >= 2 && length <= 4 && length <= text.size()) {
        // Keeps the payload bits of the first byte; each later byte adds six. E2 82 AC goes 0x2,
        // 0x82, 0x20AC.
        char32_t code = lead & (0x7Fu >> length);
        std::size_t used = 1;
        for (; used < length && (text[used] & 0xC0) == 0x80; ++used) {
            code = code << 6 | (text[used] & 0x3F);
        }
        if (used == length && code >= kSmallestOfLength[length] && code <= kLastCodePoint) {
            text.remove_prefix(length);
            return code;
        }
    }
    // ASCII and malformed input both end here. Just one byte is taken and stands for its own
    // value, FF for U+00FF, so decoding cannot fail and ToWide moves on at each step.
    text.remove_prefix(1);
    return lead;
}

template <class Char>
std::basic_string<Char> Lowered(std::basic_string_view<Char> text) {
    std::basic_string<Char> lowered(text);
    std::ranges::transform(lowered, lowered.begin(), LowerCase<Char>);
    return lowered;
}

template <class Char>
int CompareLowered(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
    const auto order =
        std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end(), [](Char x, Char y) {
            using Unsigned = std::make_unsigned_t<Char>;
            // Unsigned, so that bytes from 0x80 up sort after ASCII even where char is signed.
            return Unsigned(LowerCase(x)) <=> Unsigned(LowerCase(y));
        });
    return (order > 0) - (order < 0);
}

std::string FormattedText(double number, std::chars_format format, int precision) {
    // Room for the sign, every digit before the point, the point and the exponent.
    constexpr int kLongestHead = std::numeric_limits<double>::max_exponent10 + 8;
    // The buffer fits the longest fixed form for a precision of zero or more, which is why the
    // error of to_chars is not looked at.
    std::string text(static_cast<std::size_t>(kLongestHead + std::max(precision, 0)), '\0');
    const char* end = std::to_chars(text.data(), text.data() + text.size(), number, format, precision).ptr;
    text.resize(static_cast<std::size_t>(end - text.data()));
    return text;
}

} // namespace

std::string ToUtf8(std::wstring_view text) {
    std::string encoded;
    encoded.reserve(text.size());
    ForEachUtf8Byte(text, [&](std::uint8_t byte) { encoded += static_cast<char>(byte); });
    return encoded;
}

std::wstring ToWide(std::string_view text) {
    std::wstring decoded;
    decoded.reserve(text.size());
    while (!text.empty()) {
        decoded += static_cast<wchar_t>(ConsumeCodePoint(text));
    }
    return decoded;
}

std::string ToLower(std::string_view text) {
    return Lowered(text);
}

std::wstring ToLower(std::wstring_view text) {
    return Lowered(text);
}

int CompareNoCase(std::string_view a, std::string_view b) {
    return CompareLowered(a, b);
}

int CompareNoCase(std::wstring_view a, std::wstring_view b) {
    return CompareLowered(a, b);
}

template <class T>
std::optional<T> ConsumeNumber(std::string_view& text) {
    // In a text of nothing but spaces the search finds no position; the minimum then gives an
    // empty rest, where substr would throw.
    std::string_view rest = text.substr(std::min(text.find_first_not_of(" \t\r\n\v\f"), text.size()));
    // from_chars does not accept a plus sign, so it is dropped here. In "+-5" it stays, so that
    // the text is refused and not read as -5.
    if (rest.starts_with('+') && !rest.starts_with("+-")) {
        rest.remove_prefix(1);
    }
    T number{};
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
    // Covers numbers out of range too. The caller's text is left untouched.
    if (error != std::errc()) {
        return std::nullopt;
    }
    // Measured from the start of the text, so the spaces and the plus sign go as well: " +42px"
    // loses 4 characters and leaves "px".
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return number;
}

template <class T>
std::string NumberText(T number) {
    char text[32];
    // The shortest text that reads back as the same number; a double needs at most 24 characters
    // and a 64-bit integer 20.
    return {text, std::to_chars(std::begin(text), std::end(text), number).ptr};
}

// The two templates are defined in this source file, so other files can link only to the types
// instantiated below.
#define VYR_NUMBER_TEXT(T)                                         \
    template std::optional<T> ConsumeNumber<T>(std::string_view&); \
    template std::string NumberText<T>(T)

VYR_NUMBER_TEXT(int);
VYR_NUMBER_TEXT(unsigned);
VYR_NUMBER_TEXT(long);
VYR_NUMBER_TEXT(unsigned long);
VYR_NUMBER_TEXT(long long);
VYR_NUMBER_TEXT(unsigned long long);
VYR_NUMBER_TEXT(float);
VYR_NUMBER_TEXT(double);

std::string FixedText(double number, int decimals) {
    return FormattedText(number, std::chars_format::fixed, decimals);
}

std::string GeneralText(double number, int significantDigits) {
    return FormattedText(number, std::chars_format::general, significantDigits);
}

void StringBuilderArrayToStr::AssembleStrings(const char* const* pieces, int count) {
    mText.Clear();
    for (int i = 0; i < count; ++i) {
        mText += pieces[i];
    }
}

} // namespace Vyr::Objects
