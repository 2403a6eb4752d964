#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/Formats.h"
#include "vyr/objects/List.h"
#include "vyr/objects/math/Vector.h"

#include <cstdint>
#include <span>

namespace Vyr::Devices {

/// How the bits of a format's channels are to be read.
enum class EComponentKind {
    Other = 0, ///< Typeless, or with a shared exponent.
    Float = 1,
    UInt = 2,
    SInt = 3,
    UNorm = 4,
    SNorm = 5,
    BlockCompressed = 6,
    Unknown = 255
};

/// The layout of one pixel format. Luminance counts as red, green and blue; depth as red; stencil as green.
struct FormatDesc {
    UString* mName;
    std::uint8_t mRedBits;
    std::uint8_t mGreenBits;
    std::uint8_t mBlueBits;
    std::uint8_t mAlphaBits;
    EComponentKind mKind;
    std::uint8_t mBitsPerPixel; ///< The average, for a block-compressed format.
};

using RasterFormatList = _ArrayList<EFormat, NoLifetime>;

/// Describes and packs pixel formats. A back-end derives from it to say which formats its device has.
/// Every operation may be called from any thread.
class VYR_DEVICES_API AFormatConvertor : public NetObjectCountImpl<AFormatConvertor> {
public:
    VYR_COUNTED(AFormatConvertor)

    virtual ~AFormatConvertor();

    virtual bool IsNativeFormat(EFormat format) const;

    /// The format's entry, or that of `EFORMAT_UNKNOWN` when the device lacks the format.
    const FormatDesc& GetDeviceFormatDesc(EFormat format) const;
    bool IsDeviceAlphaFormat(EFormat format) const;
    /// As `BytesPerPixel`, but 0 when the device lacks the format.
    int DeviceBytesPerPixel(EFormat format) const;

    /// A value outside the table is described as `EFORMAT_UNKNOWN`.
    static const FormatDesc& GetFormatDesc(EFormat format);
    static UString* FormatToString(EFormat format);
    /// `EFORMAT_UNKNOWN` for a name that no format has.
    static EFormat StringToFormat(const UString* name);

    /// -1 for the X1 to X5 block formats and outside the table. BC6H and BC7 answer their average, 1.
    static int BytesPerPixel(EFormat format);
    /// Bytes in a 4 x 4 block of an X1 to X5 format; -1 for every other.
    static int BytesPerBlock(EFormat format);

    /// True for every format that is stored in 4 x 4 blocks, BC6H and BC7 included.
    static bool IsBlockCompressedFormat(EFormat format);
    static bool IsDepthFormat(EFormat format);
    static bool IsDepthStencilFormat(EFormat format);
    static bool IsAlphaFormat(EFormat format);
    static bool IsAlphaFirstFormat(EFormat format);
    static bool IsPreMultiplyAlphaFormat(EFormat format);
    static bool IsFloatPointComponentsFormat(EFormat format);

    /// Truncates the mantissa; a magnitude above 65504 becomes infinite.
    static std::uint16_t Float32ToFloat16(float value);
    /// Clamps to 0..1 and scales to `bits` bits, truncating. 0 for more than 32 bits.
    static std::uint32_t FloatToUInt(float value, short bits);

    /// Whether `FloatToFormat` can write the format.
    static bool CanPackFormat(EFormat format);
    /// Writes one pixel. A format that cannot be packed is reported as an error; that, or a destination
    /// too small for the pixel, answers false and writes nothing.
    static bool FloatToFormat(const vec4<float>& color, EFormat format, char* destination,
                              unsigned destinationSize);
    /// Writes a run of pixels, each `pixelSize` bytes after the one before, and answers like one of them.
    static bool FloatToFormat(std::span<const vec4<float>> colors, EFormat format, char* destination,
                              unsigned pixelSize);

protected:
    static const FormatDesc& FormatsTable(int format);
};

/// Decodes the sRGB transfer function (IEC 61966-2-1). Alpha passes unchanged.
VYR_DEVICES_API float SRGBToLinear(float value);
VYR_DEVICES_API double SRGBToLinear(double value);
VYR_DEVICES_API vec3<float> SRGBToLinear(const vec3<float>& color);
VYR_DEVICES_API vec4<float> SRGBToLinear(const vec4<float>& color);
VYR_DEVICES_API vec4<double> SRGBToLinear(const vec4<double>& color);

} // namespace Vyr::Devices
