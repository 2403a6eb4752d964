#include "textures/images/HDRImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "textures/images/FileAccess.h"
#include "vyr/objects/Text.h"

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
        if (c == '\n')
            return true;
    }
    return false;
}

/// Takes `label`, the number after it and any white space off the front of `text`.
template <class Number>
std::optional<Number> TakeNumber(std::string_view& text, std::string_view label) {
    if (!text.starts_with(label))
        return std::nullopt;
    text.remove_prefix(label.size());
    const std::optional<Number> number = ConsumeNumber<Number>(text);
    text.remove_prefix(std::min(text.find_first_not_of(kWhiteSpace), text.size()));
    return number;
}

bool MayBeEncoded(int width) {
    return width >= kMinEncodedWidth && width <= kMaxEncodedWidth;
}

std::uint64_t SmallestScanline(int width) {
    if (!MayBeEncoded(width))
        return std::uint64_t{kComponents} * width;
    const int runs = (width + kMaxRunLength - 1) / kMaxRunLength;
    return kComponents + kComponents * runs * 2;
}

/// A marker and, for each value, a count of one and the value.
std::uint64_t LargestScanline(int width) {
    return kComponents + std::uint64_t{kComponents} * width * 2;
}

/// Turns the scanlines of a file, which is in memory, into floats.
class ScanlineDecoder {
public:
    ScanlineDecoder(const std::uint8_t* data, std::size_t size, int width)
        : mNext(data),
          mEnd(data + size),
          mWidth(width),
          mPlanes(MayBeEncoded(width) ? kComponents * width : 0) {
        constexpr int kExponentBias = 128 + 8;
        for (int exponent = 1; exponent < 256; ++exponent)
            mScales[exponent] = static_cast<float>(std::ldexp(1.0, exponent - kExponentBias));
    }

    bool Decode(float* row) {
        const bool isEncoded =
            MayBeEncoded(mWidth) && Has(kComponents) && mNext[0] == 2 && mNext[1] == 2 && mNext[2] < 128;
        return isEncoded ? DecodeRuns(row) : DecodeFlat(row);
    }

private:
    bool Has(std::size_t count) const { return static_cast<std::size_t>(mEnd - mNext) >= count; }

    bool DecodeFlat(float* row) {
        const std::size_t size = std::size_t{kComponents} * mWidth;
        if (!Has(size))
            return false;
        Convert(mNext, kComponents, 1, row);
        mNext += size;
        return true;
    }

    bool DecodeRuns(float* row) {
        if ((mNext[2] << 8 | mNext[3]) != mWidth)
            return false;
        mNext += kComponents;
        for (int component = 0; component < kComponents; ++component) {
            if (!DecodePlane(mPlanes.data() + component * mWidth))
                return false;
        }
        Convert(mPlanes.data(), 1, mWidth, row);
        return true;
    }

    bool DecodePlane(std::uint8_t* out) {
        for (int remaining = mWidth; remaining > 0;) {
            if (!Has(1))
                return false;
            const int code = *mNext++;
            const bool repeats = code > kRunFlag;
            const int count = repeats ? code - kRunFlag : code;
            const int stored = repeats ? 1 : count;
            if (count == 0 || count > remaining || !Has(stored))
                return false;
            if (repeats)
                std::memset(out, *mNext, count);
            else
                std::memcpy(out, mNext, count);
            mNext += stored;
            out += count;
            remaining -= count;
        }
        return true;
    }

    // Adds no half step to the mantissas, so that a zero stays black.
    void Convert(const std::uint8_t* in, int pixelStep, int componentStep, float* out) const {
        for (int x = 0; x < mWidth; ++x, in += pixelStep, out += 4) {
            const float scale = mScales[in[3 * componentStep]];
            out[0] = in[0] * scale;
            out[1] = in[componentStep] * scale;
            out[2] = in[2 * componentStep] * scale;
        }
    }

    const std::uint8_t* mNext;
    const std::uint8_t* mEnd;
    int mWidth;
    std::vector<std::uint8_t> mPlanes;
    std::array<float, 256> mScales{};
};

} // namespace

bool VyrHDRImage::ReadHeader(std::FILE* file) {
    constexpr std::string_view kSignature = "#?";
    std::string line;
    if (!ReadLine(file, line) || !line.starts_with(kSignature))
        return false;
    const std::size_t typeLength = line.find_first_of(kWhiteSpace) - kSignature.size();
    mProgramType = line.substr(kSignature.size(), std::min(typeLength, kMaxProgramTypeLength));

    bool hasFormat = false;
    while (ReadLine(file, line)) {
        std::string_view text = line;
        if (text[0] == '\n' || text[0] == '\0')
            return hasFormat;
        if (text == "FORMAT=32-bit_rle_rgbe\n")
            hasFormat = true;
        else if (text.starts_with("# "))
            mComment = line;
        else if (const auto gamma = TakeNumber<float>(text, "GAMMA="))
            mGamma = gamma;
        else if (const auto exposure = TakeNumber<float>(text, "EXPOSURE="))
            mExposure = exposure;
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
    if (!ReadSize(file))
        return false;
    const std::size_t size = std::min(BytesRemaining(file), LargestScanline(Width()) * Height());
    const std::unique_ptr<std::uint8_t[], VyrDeleter> data(VyrAllocateArray<std::uint8_t>(size));
    if (!data || !ReadBytes(file, data.get(), size) || !Allocate(PixelType(), Width(), Height()))
        return false;

    ScanlineDecoder decoder(data.get(), size, Width());
    for (int y = 0; y < Height(); ++y) {
        if (!decoder.Decode(Row(y)))
            return false;
    }
    return true;
}

} // namespace Vyr::Devices
