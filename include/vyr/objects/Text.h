#pragma once

// Conversions and comparisons of text. None of them depends on the locale; case means ASCII case.

#include "vyr/objects/Fwd.h"

#include <optional>
#include <string>
#include <string_view>

namespace Vyr::Objects {

VYR_OBJECTS_API std::string ToUtf8(std::wstring_view text);

/// Decodes UTF-8. A byte that belongs to no valid sequence stands for the code point of its own value.
VYR_OBJECTS_API std::wstring ToWide(std::string_view text);

template <class Char>
constexpr Char LowerCase(Char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<Char>(c - 'A' + 'a') : c;
}

VYR_OBJECTS_API std::string ToLower(std::string_view text);
VYR_OBJECTS_API std::wstring ToLower(std::wstring_view text);

/// Negative, 0 or positive as `a` sorts before, with or after `b`.
VYR_OBJECTS_API int CompareNoCase(std::string_view a, std::string_view b);
VYR_OBJECTS_API int CompareNoCase(std::wstring_view a, std::wstring_view b);

inline bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

inline bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

/// Reads a decimal number from the front of `text`, after any white space and plus sign, and removes what it
/// read. Without a number that `T` can hold it gives nothing and leaves `text` alone. `T` is a 32- or 64-bit
/// integer, `float` or `double`.
template <class T>
VYR_OBJECTS_API std::optional<T> ConsumeNumber(std::string_view& text);

/// The number that a text begins with.
template <class T>
std::optional<T> ParseNumber(std::string_view text) {
    return ConsumeNumber<T>(text);
}

/// Decimal text; for `float` and `double`, the shortest that reads back as the same bits.
template <class T>
VYR_OBJECTS_API std::string NumberText(T number);

/// What "%.*f" and "%.*g" give in the C locale.
VYR_OBJECTS_API std::string FixedText(double number, int decimals = 6);
VYR_OBJECTS_API std::string GeneralText(double number, int significantDigits = 6);

} // namespace Vyr::Objects
