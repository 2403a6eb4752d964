#include "vyr/lights/IESData.h"
#include "vyr/objects/OS.h"
#include "vyr/objects/UString.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace Vyr::Devices::IESFiler {

namespace {

constexpr std::uint64_t kMaxBytes = FileStream::kMaxFileSize;

constexpr bool IsDelimiterCharacter(char c) {
    return c == '\0' || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ',';
}

// A table, because every byte of a file is asked.
constexpr auto kDelimiters = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[c] = IsDelimiterCharacter(static_cast<char>(c));
    }
    return table;
}();

bool IsDelimiter(char c) {
    return kDelimiters[static_cast<unsigned char>(c)];
}

// The conversion of C's "%i" on the leading part of a token: an optional sign, then hexadecimal after "0x",
// octal after "0", else decimal. False when no digit converts or the value leaves the range of int.
bool ParseInt(std::string_view token, int& value) {
    std::size_t at = 0;
    bool negative = false;
    if (at < token.size() && (token[at] == '+' || token[at] == '-')) {
        negative = token[at] == '-';
        ++at;
    }
    int base = 10;
    if (token.size() - at >= 2 && token[at] == '0' && (token[at + 1] == 'x' || token[at + 1] == 'X')) {
        const bool hexDigitFollows =
            token.size() - at > 2 && std::isxdigit(static_cast<unsigned char>(token[at + 2]));
        if (hexDigitFollows) {
            base = 16;
            at += 2;
        }
    } else if (token.size() - at >= 1 && token[at] == '0') {
        base = 8;
    }
    std::uint64_t magnitude = 0;
    const char* first = token.data() + at;
    const auto [end, error] = std::from_chars(first, token.data() + token.size(), magnitude, base);
    if (error != std::errc() || end == first) {
        return false;
    }
    const std::uint64_t limit = negative ? std::uint64_t(std::numeric_limits<int>::max()) + 1
                                         : std::uint64_t(std::numeric_limits<int>::max());
    if (magnitude > limit) {
        return false;
    }
    value = negative ? static_cast<int>(-static_cast<std::int64_t>(magnitude)) : static_cast<int>(magnitude);
    return true;
}

// The conversion of C's "%lf" on the leading part of a token, without the locale; infinities, NaN and
// values out of range do not convert.
bool ParseDouble(std::string_view token, double& value) {
    const char* first = token.data();
    const char* last = first + token.size();
    bool negative = false;
    if (first != last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        ++first;
    }
    if (first != last && (*first == '+' || *first == '-')) {
        return false;
    }
    double parsed = 0;
    const auto [end, error] = std::from_chars(first, last, parsed, std::chars_format::general);
    if (error != std::errc() || end == first || !std::isfinite(parsed)) {
        return false;
    }
    value = negative ? -parsed : parsed;
    return true;
}

} // namespace

bool FileStream::Open(UString* name) {
    Close();
    if (!name) {
        return false;
    }
    // A device or a pipe has no end to read to, and its size says nothing: only a regular file opens.
    OS::FileStatus status;
    if (!OS::wstat(name->View(), status) || !status.isRegularFile ||
        static_cast<std::uint64_t>(status.size) > kMaxBytes) {
        return false;
    }
    const OS::File file = OS::ufopen(name->View(), "rb");
    if (!file) {
        return false;
    }
    // The count read decides, bounded by the limit, so that a file growing while it is read stays refused.
    std::string bytes;
    char block[BUFSIZ];
    while (const std::size_t count = std::fread(block, 1, sizeof block, file.get())) {
        if (count > kMaxBytes - bytes.size()) {
            return false;
        }
        bytes.append(block, count);
    }
    if (std::ferror(file.get()) || bytes.empty()) {
        return false;
    }
    Assign(name, std::move(bytes));
    return true;
}

void FileStream::Assign(UString* name, std::string bytes) {
    if (bytes.size() > kMaxBytes) {
        Close();
        return;
    }
    mName = name;
    mBytes = std::move(bytes);
    mSize = static_cast<std::int32_t>(mBytes.size());
    mPosition = 0;
}

int FileStream::Line() const {
    const auto end =
        mBytes.begin() + std::min<std::size_t>(static_cast<std::size_t>(mPosition), mBytes.size());
    return 1 + static_cast<int>(std::count(mBytes.begin(), end, '\n'));
}

void FileStream::Close() {
    mName = nullptr;
    mBytes.clear();
    mBytes.shrink_to_fit();
    mSize = 0;
    mPosition = 0;
}

std::uint64_t FileStream::Fingerprint() const {
    constexpr std::uint64_t kOffsetBasis = 14695981039346656037ull, kPrime = 1099511628211ull;
    std::uint64_t digest = kOffsetBasis;
    for (const char byte : mBytes) {
        digest = (digest ^ static_cast<unsigned char>(byte)) * kPrime;
    }
    return digest;
}

std::string FileStream::ReadLine() {
    const std::int32_t start = mPosition;
    while (mPosition < mSize && mPosition - start < kMaxLineLength && mBytes[mPosition] != '\n') {
        ++mPosition;
    }
    std::string line(mBytes, static_cast<std::size_t>(start), static_cast<std::size_t>(mPosition - start));
    if (mPosition < mSize && mBytes[mPosition] == '\n') {
        ++mPosition;
    }
    return line;
}

std::string_view FileStream::NextToken() {
    const char* const bytes = mBytes.data();
    const char* const end = bytes + mSize;
    const char* at = bytes + mPosition;
    while (at < end && IsDelimiter(*at)) {
        ++at;
    }
    const char* const token = at;
    while (at < end && !IsDelimiter(*at)) {
        ++at;
    }
    mPosition = static_cast<std::int32_t>(at - bytes);
    return {token, static_cast<std::size_t>(at - token)};
}

bool FileStream::ReadInt(int& value) {
    if (AtEnd()) {
        return false;
    }
    const std::string_view token = NextToken();
    return !token.empty() && ParseInt(token, value);
}

bool FileStream::ReadDouble(double& value) {
    if (AtEnd()) {
        return false;
    }
    const std::string_view token = NextToken();
    return !token.empty() && ParseDouble(token, value);
}

void FileStream::SkipSeparator() {
    if (!AtEnd()) {
        ++mPosition;
    }
}

} // namespace Vyr::Devices::IESFiler
