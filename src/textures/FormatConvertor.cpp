/*
 * Packs float colours into pixels, answers questions about texture formats and converts floats to
 * halves and sRGB to linear. Most questions are answered from the format table, the rest by
 * comparing enum values; the device variants also ask IsNativeFormat. All packing goes through one
 * switch in WithPacking, which pairs a format with a function that emits its elements.
 * CanPackFormat and both FloatToFormat methods use that switch, so a format added there is known
 * to all three.
 */
#include "vyr/textures/FormatConvertor.h"

#include "vyr/objects/ObjModel.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace Vyr::Devices {
namespace {

// Packed elements reach memory by memcpy, so a host of the other byte order would swap the bytes
// of every 16 and 32 bit element.
static_assert(std::endian::native == std::endian::little, "pixels are packed in the host's byte order");

bool InTable(EFormat format) {
    return format >= 0 && format < NUM_OF_FORMATS;
}

bool IsClassicBlockFormat(EFormat format) {
    // Relies on the enum order: a value inserted between these two would count as a classic block
    // format in BytesPerPixel and BytesPerBlock.
    return format >= EFORMAT_X1_UNORM && format <= EFORMAT_X5_SNORM;
}

using Color = vec4<float>;

/// A channel of 1 to 32 bits.
constexpr std::uint32_t Bits(float value, short count) {
    // The 64 bit shift allows a count of 32, and a double holds 2^32 - 1 exactly where a float
    // would not. With 8 bits, 0.5 gives 127.5 and so 127.
    const auto maximum = static_cast<double>((std::uint64_t{1} << count) - 1);
    // Truncates rather than rounds: stored textures depend on it.
    return static_cast<std::uint32_t>(Clamp(value, 0, 1) * maximum);
}

std::uint8_t UNorm8(float value) {
    return static_cast<std::uint8_t>(Bits(value, 8));
}

std::uint16_t UNorm16(float value) {
    return static_cast<std::uint16_t>(Bits(value, 16));
}

std::uint16_t Half(float value) {
    return AFormatConvertor::Float32ToFloat16(value);
}

std::uint16_t PackB5G5R5A1(const Color& c) {
    // One bit of alpha: anything but zero sets it, with no threshold at one half.
    const std::uint32_t alpha = c.w != 0.0f;
    return static_cast<std::uint16_t>(Bits(c.z, 5) | Bits(c.y, 5) << 5 | Bits(c.x, 5) << 10 | alpha << 15);
}

std::uint16_t PackB5G6R5(const Color& c) {
    // Blue takes the lowest bits and green has 6. The colour (1, 0.5, 0) gives 31 << 11 | 31 << 5,
    // which is 0xFBE0.
    return static_cast<std::uint16_t>(Bits(c.z, 5) | Bits(c.y, 6) << 5 | Bits(c.x, 5) << 11);
}

std::uint32_t PackR10G10B10A2(const Color& c) {
    return Bits(c.x, 10) | Bits(c.y, 10) << 10 | Bits(c.z, 10) << 20 | Bits(c.w, 2) << 30;
}

/// Calls `run` once with the packing of the format: a function of a colour and a `store`, to which it hands
/// the elements of the packed pixel. False for a format that has no packing.
template <class Run>
bool WithPacking(EFormat format, Run run) {
    // The number and types of the elements passed to `store` fix the size of a pixel, so a new
    // case must emit exactly the bytes of its format.
    switch (format) {
        case EFORMAT_A8: run([](const Color& c, auto store) { store(UNorm8(c.w)); }); break;
        case EFORMAT_R8_UNORM: run([](const Color& c, auto store) { store(UNorm8(c.x)); }); break;
        case EFORMAT_R16_FLOAT: run([](const Color& c, auto store) { store(Half(c.x)); }); break;
        case EFORMAT_R16_UNORM:
        case EFORMAT_L16: run([](const Color& c, auto store) { store(UNorm16(c.x)); }); break;
        case EFORMAT_B5G5R5A1: run([](const Color& c, auto store) { store(PackB5G5R5A1(c)); }); break;
        case EFORMAT_B5G6R5: run([](const Color& c, auto store) { store(PackB5G6R5(c)); }); break;
        case EFORMAT_R32_FLOAT: run([](const Color& c, auto store) { store(c.x); }); break;
        case EFORMAT_R16G16_FLOAT:
            run([](const Color& c, auto store) { store(Half(c.x), Half(c.y)); });
            break;
        case EFORMAT_R16G16_UNORM:
            run([](const Color& c, auto store) { store(UNorm16(c.x), UNorm16(c.y)); });
            break;
        case EFORMAT_R8G8B8A8_UNORM:
            run([](const Color& c, auto store) {
                store(UNorm8(c.x), UNorm8(c.y), UNorm8(c.z), UNorm8(c.w));
            });
            break;
        case EFORMAT_R10G10B10A2_UNORM:
            run([](const Color& c, auto store) { store(PackR10G10B10A2(c)); });
            break;
        case EFORMAT_B8G8R8A8:
            run([](const Color& c, auto store) {
                store(UNorm8(c.z), UNorm8(c.y), UNorm8(c.x), UNorm8(c.w));
            });
            break;
        case EFORMAT_B8G8R8X8:
            run([](const Color& c, auto store) {
                // The unused byte is written as zero. Its type is spelled out because
                // std::array{elements...} needs elements of one type.
                store(UNorm8(c.z), UNorm8(c.y), UNorm8(c.x), std::uint8_t{0});
            });
            break;
        case EFORMAT_R32G32_FLOAT: run([](const Color& c, auto store) { store(c.x, c.y); }); break;
        case EFORMAT_R16G16B16A16_FLOAT:
            run([](const Color& c, auto store) { store(Half(c.x), Half(c.y), Half(c.z), Half(c.w)); });
            break;
        case EFORMAT_R16G16B16A16_UNORM:
            run([](const Color& c, auto store) {
                store(UNorm16(c.x), UNorm16(c.y), UNorm16(c.z), UNorm16(c.w));
            });
            break;
        case EFORMAT_R32G32B32A32_FLOAT:
            run([](const Color& c, auto store) { store(c.x, c.y, c.z, c.w); });
            break;
        // `run` is not called here, so callers must set their results beforehand.
        default: return false;
    }
    return true;
}

/// Hands the elements of the packed pixel to `store`. False for a format that has no packing.
template <class Store>
bool Pack(const Color& c, EFormat format, Store store) {
    return WithPacking(format, [&](auto packing) { packing(c, store); });
}

template <class T>
T DecodeSRGB(T value) {
    // Near black the curve is a straight line, and above it a power: 0.5 decodes to about 0.214.
    // Negative values take the linear branch, so pow never gets a negative base.
    return value <= T(0.04045) ? value / T(12.92) : std::pow((value + T(0.055)) / T(1.055), T(2.4));
}

} // namespace

AFormatConvertor::~AFormatConvertor() = default;

bool AFormatConvertor::IsNativeFormat(EFormat) const {
    // With this answer GetDeviceFormatDesc yields the entry of EFORMAT_UNKNOWN, and
    // IsDeviceAlphaFormat is false.
    return false;
}

const FormatDesc& AFormatConvertor::GetDeviceFormatDesc(EFormat format) const {
    return GetFormatDesc(IsNativeFormat(format) ? format : EFORMAT_UNKNOWN);
}

bool AFormatConvertor::IsDeviceAlphaFormat(EFormat format) const {
    return IsAlphaFormat(format) && IsNativeFormat(format);
}

int AFormatConvertor::DeviceBytesPerPixel(EFormat format) const {
    // Three results: 0 for a table format that is not native, -1 for a value outside the table or
    // a native classic block format, otherwise the bytes.
    return InTable(format) && !IsNativeFormat(format) ? 0 : BytesPerPixel(format);
}

const FormatDesc& AFormatConvertor::GetFormatDesc(EFormat format) {
    return FormatsTable(format);
}

UString* AFormatConvertor::FormatToString(EFormat format) {
    return GetFormatDesc(format).mName;
}

EFormat AFormatConvertor::StringToFormat(const UString* name) {
    // A linear search, so the first match wins; no match gives EFORMAT_UNKNOWN.
    for (int format = 0; format < NUM_OF_FORMATS; ++format) {
        if (FormatsTable(format).mName == name) {
            return static_cast<EFormat>(format);
        }
    }
    return EFORMAT_UNKNOWN;
}

int AFormatConvertor::BytesPerPixel(EFormat format) {
    return !InTable(format) || IsClassicBlockFormat(format) ? -1 : GetFormatDesc(format).mBitsPerPixel / 8;
}

int AFormatConvertor::BytesPerBlock(EFormat format) {
    constexpr int kPixelsPerBlock = 16;
    // A block covers 4 by 4 pixels: 4 bits a pixel make 4 * 16 / 8 = 8 bytes. Other formats give
    // -1, the counterpart of BytesPerPixel.
    return IsClassicBlockFormat(format) ? GetFormatDesc(format).mBitsPerPixel * kPixelsPerBlock / 8 : -1;
}

bool AFormatConvertor::IsBlockCompressedFormat(EFormat format) {
    return GetFormatDesc(format).mKind == EComponentKind::BlockCompressed;
}

bool AFormatConvertor::IsDepthFormat(EFormat format) {
    // EFORMAT_D24 is left out on purpose: no target is ever made in it.
    return IsDepthStencilFormat(format) || format == EFORMAT_D24X8 || format == EFORMAT_D32_FLOAT ||
           format == EFORMAT_D16;
}

bool AFormatConvertor::IsDepthStencilFormat(EFormat format) {
    return format == EFORMAT_D24S8 || format == EFORMAT_D32_FLOAT_S8;
}

bool AFormatConvertor::IsAlphaFormat(EFormat format) {
    return GetFormatDesc(format).mAlphaBits != 0;
}

bool AFormatConvertor::IsAlphaFirstFormat(EFormat format) {
    return format == EFORMAT_A8B8G8R8;
}

bool AFormatConvertor::IsPreMultiplyAlphaFormat(EFormat format) {
    return format == EFORMAT_X2_UNORM_PREALPHA || format == EFORMAT_X3_UNORM_PREALPHA;
}

bool AFormatConvertor::IsFloatPointComponentsFormat(EFormat format) {
    return GetFormatDesc(format).mKind == EComponentKind::Float;
}

std::uint16_t AFormatConvertor::Float32ToFloat16(float value) {
    constexpr std::uint32_t kInfinity = 0x7C00, kQuietBit = 0x200, kImplicitBit = 0x800000;
    constexpr std::uint32_t kLeastSubnormalExponent = 103, kExponentRebias = 112, kSpecialExponent = 255;
    constexpr int kDroppedBits = 13;
    constexpr float kLargestHalf = 65504.0f;

    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t exponent = bits >> 23 & 0xFF;
    const std::uint32_t mantissa = bits & (kImplicitBit - 1);

    std::uint32_t magnitude;
    // Below 2^-24, the least half above zero, only the sign remains.
    if (exponent < kLeastSubnormalExponent) {
        magnitude = 0;
    } else if (exponent == kSpecialExponent && mantissa != 0) {
        // NaN must be caught before the size test, whose comparison is false for it. The quiet bit
        // keeps the mantissa from becoming zero, which would mean infinity.
        magnitude = kInfinity | kQuietBit | mantissa >> kDroppedBits;
    } else if (std::fabs(value) > kLargestHalf) {
        // Anything above 65504 becomes infinity, including infinity itself.
        magnitude = kInfinity;
    } else if (exponent <= kExponentRebias) {
        // Subnormal halves have no implicit bit, so it is added and shifted along. The shift runs
        // from 14 to 23: 2^-15 has exponent 112 and gives 0x200, while 2^-24 gives 1.
        magnitude = (mantissa | kImplicitBit) >> (kExponentRebias + 1 + kDroppedBits - exponent);
    } else {
        // Moves the exponent to the half's bias and truncates the mantissa: 1.0 has exponent 127
        // and becomes 15 << 10, or 0x3C00.
        magnitude = (exponent - kExponentRebias) << 10 | mantissa >> kDroppedBits;
    }
    return static_cast<std::uint16_t>((bits >> 16 & 0x8000) | magnitude);
}

std::uint32_t AFormatConvertor::FloatToUInt(float value, short bits) {
    // Other counts give 0, as Bits is defined for 1 to 32 only.
    return bits > 0 && bits <= 32 ? Bits(value, bits) : 0;
}

bool AFormatConvertor::CanPackFormat(EFormat format) {
    // Runs the packing on an empty colour and discards the elements, which avoids a second list of
    // formats.
    return Pack({}, format, [](auto...) {});
}

bool AFormatConvertor::FloatToFormat(const vec4<float>& color, EFormat format, char* destination,
                                     unsigned destinationSize) {
    bool fits = false;
    const bool known = Pack(color, format, [&](auto... elements) {
        const std::array pixel{elements...};
        // A destination that is too small is left untouched and yields false without an error
        // message; only an unknown format reports one.
        fits = sizeof pixel <= destinationSize;
        if (fits) {
            std::memcpy(destination, pixel.data(), sizeof pixel);
        }
    });
    if (!known) {
        ObjModel::Error(L"Currently not supported");
    }
    return fits;
}

bool AFormatConvertor::FloatToFormat(std::span<const vec4<float>> colors, EFormat format, char* destination,
                                     unsigned pixelSize) {
    bool fits = false;
    // The format is looked up once for the whole run.
    const bool known = WithPacking(format, [&](auto packing) {
        // A trial pixel measures the size before anything is written, so a failure leaves the
        // destination untouched and an empty run still tells whether the format fits.
        packing(Color{}, [&](auto... elements) { fits = sizeof(std::array{elements...}) <= pixelSize; });
        if (!fits) {
            return;
        }
        for (const Color& color : colors) {
            packing(color, [&](auto... elements) {
                const std::array pixel{elements...};
                std::memcpy(destination, pixel.data(), sizeof pixel);
            });
            // `pixelSize` is the stride as well as the room for a pixel. Packing B5G6R5 with a
            // stride of 4 writes 2 bytes and leaves the next 2 as they were.
            destination += pixelSize;
        }
    });
    if (!known) {
        ObjModel::Error(L"Currently not supported");
    }
    return fits;
}

float SRGBToLinear(float value) {
    return DecodeSRGB(value);
}

double SRGBToLinear(double value) {
    return DecodeSRGB(value);
}

vec3<float> SRGBToLinear(const vec3<float>& color) {
    return {DecodeSRGB(color.x), DecodeSRGB(color.y), DecodeSRGB(color.z)};
}

vec4<float> SRGBToLinear(const vec4<float>& color) {
    // Alpha is stored linearly and passes through unchanged.
    return {SRGBToLinear(color.xyz()), color.w};
}

vec4<double> SRGBToLinear(const vec4<double>& color) {
    return {DecodeSRGB(color.x), DecodeSRGB(color.y), DecodeSRGB(color.z), color.w};
}

} // namespace Vyr::Devices
