#include "textures/images/HDRImage.h"

#include "textures/images/FileAccess.h"
#include "vyr/objects/Text.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace Vyr::Devices {
namespace {

constexpr std::size_t kMaxLineLength = 255;
constexpr std::size_t kMaxProgramTypeLength = 15;
constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

constexpr int kComponents = 4; // Red, green, blue and their shared exponent.
constexpr int kMinEncodedWidth = 8;
constexpr int kMaxEncodedWidth = 0x7FFF;
constexpr int kRunFlag = 128; // A count above it repeats one value; any other copies values.
constexpr int kMaxRunLength = 127;

/// Reads a line with its newline. False at the end of the file and for a line that is too long.
bool ReadLine(std::FILE* file, std::string& line) {
    line.clear();
    for (int c; line.size() <= kMaxLineLength && (c = std::getc(file)) != EOF;) {
        line += static_cast<char>(c);
        if (c == '\n') {
            return true;
        }
    }
    return false;
}

/// Takes `label`, the number after it and any white space off the front of `text`.
template <class Number>
std::optional<Number> TakeNumber(std::string_view& text, std::string_view label) {
    if (!text.starts_with(label)) {
        return std::nullopt;
    }
    text.remove_prefix(label.size());
    const std::optional<Number> number = ConsumeNumber<Number>(text);
    text.remove_prefix(std::min(text.find_first_not_of(kWhiteSpace), text.size()));
    return number;
}

bool MayBeEncoded(int width) {
    return width >= kMinEncodedWidth && width <= kMaxEncodedWidth;
}

std::uint64_t SmallestScanline(int width) {
    if (!MayBeEncoded(width)) {
        return std::uint64_t{kComponents} * width;
    }
    const int runs = (width + kMaxRunLength - 1) / kMaxRunLength;
    return kComponents + kComponents * runs * 2;
}

/// A marker and, for each value, a count of one and the value.
std::uint64_t LargestScanline(int width) {
    return kComponents + std::uint64_t{kComponents} * width * 2;
}

using Byte = std::uint8_t;

bool IsEncoded(const Byte* scanline, int width) {
    return MayBeEncoded(width) && scanline[0] == 2 && scanline[1] == 2 && scanline[2] < 128;
}

/// Walks the runs of an encoded scanline and answers its end, or null when they are malformed. Unless
/// `planes` is null, it receives all the reds, then the greens, the blues and the exponents.
const Byte* WalkRuns(const Byte* scanline, const Byte* end, int width, Byte* planes) {
    if ((scanline[2] << 8 | scanline[3]) != width) {
        return nullptr;
    }
    const Byte* next = scanline + kComponents;
    for (int component = 0; component < kComponents; ++component) {
        for (int x = 0; x < width;) {
            const int code = next != end ? *next++ : 0;
            const bool repeats = code > kRunFlag;
            const int count = repeats ? code - kRunFlag : code;
            const int stored = repeats ? 1 : count;
            if (count == 0 || count > width - x || end - next < stored) {
                return nullptr;
            }
            if (planes && repeats) {
                std::memset(planes + component * width + x, *next, count);
            } else if (planes) {
                std::memcpy(planes + component * width + x, next, count);
            }
            next += stored;
            x += count;
        }
    }
    return next;
}

/// Where each scanline starts; empty unless all of them are sound.
std::vector<const Byte*> FindScanlines(const Byte* next, const Byte* end, int width, int height) {
    const std::ptrdiff_t flatSize = std::ptrdiff_t{kComponents} * width;
    std::vector<const Byte*> scanlines(height);
    for (const Byte*& scanline : scanlines) {
        scanline = next;
        if (end - next >= kComponents && IsEncoded(next, width)) {
            next = WalkRuns(next, end, width, nullptr);
        } else {
            next = end - next >= flatSize ? next + flatSize : nullptr;
        }
        if (!next) {
            return {};
        }
    }
    return scanlines;
}

// Adds no half step to the mantissas, so that a zero stays black.
void ConvertPixels(const Byte* in, int pixelStep, int componentStep, int width, float* out) {
    static const auto scales = [] {
        constexpr int kExponentBias = 128 + 8;
        std::array<float, 256> table{};
        for (int exponent = 1; exponent < 256; ++exponent) {
            table[exponent] = static_cast<float>(std::ldexp(1.0, exponent - kExponentBias));
        }
        return table;
    }();
    for (int x = 0; x < width; ++x, in += pixelStep, out += 4) {
        const float scale = scales[in[3 * componentStep]];
        out[0] = in[0] * scale;
        out[1] = in[componentStep] * scale;
        out[2] = in[2 * componentStep] * scale;
        out[3] = 1.0f;
    }
}

void DecodeScanline(const Byte* scanline, const Byte* end, int width, std::vector<Byte>& planes, float* row) {
    if (IsEncoded(scanline, width)) {
        planes.resize(kComponents * width);
        WalkRuns(scanline, end, width, planes.data());
        ConvertPixels(planes.data(), 1, width, width, row);
    } else {
        ConvertPixels(scanline, kComponents, 1, width, row);
    }
}

} // namespace

bool VyrHDRImage::ReadHeader(std::FILE* file) {
    constexpr std::string_view kSignature = "#?";
    std::string line;
    if (!ReadLine(file, line) || !line.starts_with(kSignature)) {
        return false;
    }
    const std::size_t typeLength = line.find_first_of(kWhiteSpace) - kSignature.size();
    mProgramType = line.substr(kSignature.size(), std::min(typeLength, kMaxProgramTypeLength));

    bool hasFormat = false;
    while (ReadLine(file, line)) {
        std::string_view text = line;
        if (text[0] == '\n' || text[0] == '\0') {
            return hasFormat;
        }
        if (text == "FORMAT=32-bit_rle_rgbe\n") {
            hasFormat = true;
        } else if (text.starts_with("# ")) {
            mComment = line;
        } else if (const auto gamma = TakeNumber<float>(text, "GAMMA=")) {
            mGamma = gamma;
        } else if (const auto exposure = TakeNumber<float>(text, "EXPOSURE=")) {
            mExposure = exposure;
        }
    }
    return false;
}

bool VyrHDRImage::ParseResolution(std::string_view line) {
    // In either form the first number counts the scanlines; the image is not turned.
    const bool isStandard = line.starts_with("-Y");
    const auto height = TakeNumber<int>(line, isStandard ? "-Y" : "+X");
    const auto width = TakeNumber<int>(line, isStandard ? "+X" : "+Y");
    return height && width && SetLayout(EImagePixelType::RGBF, *width, *height);
}

bool VyrHDRImage::ReadSize(std::FILE* file) {
    std::string line;
    return ReadHeader(file) && ReadLine(file, line) && ParseResolution(line) &&
           SmallestScanline(Width()) * Height() <= BytesRemaining(file);
}

bool VyrHDRImage::ReadImage(std::FILE* file) {
    if (!ReadSize(file)) {
        return false;
    }
    const std::size_t size = std::min(BytesRemaining(file), LargestScanline(Width()) * Height());
    const std::unique_ptr<Byte[], VyrDeleter> data(VyrAllocateArray<Byte>(size));
    if (!data || !ReadBytes(file, data.get(), size)) {
        return false;
    }
    const Byte* const end = data.get() + size;
    const std::vector<const Byte*> scanlines = FindScanlines(data.get(), end, Width(), Height());
    if (scanlines.empty() || !Allocate(PixelType(), Width(), Height())) {
        return false;
    }

    constexpr int kGrainRows = 16;
    tbb::parallel_for(tbb::blocked_range<int>(0, Height(), kGrainRows),
                      [&](const tbb::blocked_range<int>& rows) {
                          std::vector<Byte> planes;
                          for (int y = rows.begin(); y != rows.end(); ++y) {
                              DecodeScanline(scanlines[y], end, Width(), planes, Row(y));
                          }
                      });
    return true;
}

} // namespace Vyr::Devices
