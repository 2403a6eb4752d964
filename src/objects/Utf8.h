/*
 * Streams text to a callback as UTF-8 bytes without building a string: narrow text passes through
 * byte for byte, wide text is encoded one wchar_t at a time.
 */
#pragma once

#include <cstdint>
#include <string_view>

namespace Vyr::Objects {

inline constexpr char32_t kLastCodePoint = 0x10FFFF;

/// Calls `emit` with each byte of the text's UTF-8 form.
template <class Emit>
void ForEachUtf8Byte(std::string_view text, Emit emit) {
    for (const char byte : text) {
        emit(static_cast<std::uint8_t>(byte));
    }
}

template <class Emit>
void ForEachUtf8Byte(std::wstring_view text, Emit emit) {
    constexpr char32_t kReplacement = 0xFFFD;
    constexpr std::uint8_t kLeadMarks[] = {0x00, 0xC0, 0xE0, 0xF0};
    for (const wchar_t character : text) {
        const char32_t code = char32_t(character) <= kLastCodePoint ? char32_t(character) : kReplacement;
        // The euro sign, 0x20AC, passes the first two tests, so two bytes trail: 0xE2, then 0x82
        // and 0xAC.
        const int trailing = (code >= 0x80) + (code >= 0x800) + (code >= 0x10000);
        emit(static_cast<std::uint8_t>(kLeadMarks[trailing] | code >> (6 * trailing)));
        for (int i = trailing - 1; i >= 0; --i) {
            emit(static_cast<std::uint8_t>(0x80 | (code >> (6 * i) & 0x3F)));
        }
    }
}

} // namespace Vyr::Objects
