/*
 * Classifies formats by channel type, and copies, mirrors and resizes pixels between buffers of
 * the caller. The three operations get the pixel size from `AFormatConvertor` and refuse bad input
 * by returning false. `ResampleImage` does no filtering itself: it weighs the sizes and the
 * requested filter, then hands the buffers to one of the resamplers.
 */
#include "textures/images/ImageView.h"
#include "vyr/objects/Flags.h"
#include "vyr/textures/FormatConvertor.h"
#include "vyr/textures/images/ImageHandlerHelper.h"

#include <cstring>

namespace Vyr::Utilities {
namespace {

using Devices::AFormatConvertor;

// Compares with the room left after `x` and `y` instead of adding, so large values cannot
// overflow. In a width of 10, a block of 4 at x = 6 just fits. Empty blocks are accepted.
bool Contains(const vec2<int>& size, int x, int y, int width, int height) {
    return x >= 0 && y >= 0 && width >= 0 && height >= 0 && width <= size.x - x && height <= size.y - y;
}

/// The shortest side that a filter is worth running over: enough for its whole support at this reduction.
int SmallestUsefulSide(int source, int destination) {
    // The integer division runs before the scaling by 6: from 100 to 30 it is 200 / 30 = 6, then 6
    // * 6 + 9 = 45.
    return destination < source ? 2 * source / destination * 6 + 9 : 21;
}

bool ChangesLittle(int source, int destination) {
    const double ratio = static_cast<double>(destination) / source;
    return ratio > 0.38 && ratio < 1.5;
}

// Filtering is refused when a short source meets a small destination, or when both axes change
// little. So 20 x 20 to 60 x 60 is refused, as 20 < 21 and 60 < 100. From 800 x 800 to 100 x 100
// it is accepted, since 800 exceeds the needed 105 and the ratio is 0.125.
bool IsWorthFiltering(const vec2<int>& from, const vec2<int>& to) {
    constexpr int kSmallDestination = 100;
    const bool isSourceSmall =
        from.x < SmallestUsefulSide(from.x, to.x) || from.y < SmallestUsefulSide(from.y, to.y);
    if (isSourceSmall && (to.x < kSmallDestination || to.y < kSmallDestination)) {
        return false;
    }
    // One axis with a large change is enough.
    return !ChangesLittle(from.x, to.x) || !ChangesLittle(from.y, to.y);
}

} // namespace

// The width of the red channel stands for the whole pixel. A format that fits no case causes a
// warning and returns `Unsupported`, which callers have to test for.
EChannelType ImageHandlerHelper::ChannelType(EFormat format) {
    using enum Devices::EComponentKind;
    const Devices::FormatDesc& desc = AFormatConvertor::GetFormatDesc(format);
    const bool isSigned = desc.mKind == SInt || desc.mKind == SNorm;
    const bool isInteger = isSigned || desc.mKind == UInt || desc.mKind == UNorm;
    // Of the depth formats only the plain float one is an image.
    const bool isPlain =
        format != EFORMAT_D16 && format != EFORMAT_D32_FLOAT_S8 && format != EFORMAT_R32_FLOAT_X8;
    // These two formats are counted as 8 bits wide, whatever their description says about red.
    const int bits = format == EFORMAT_A8 || format == EFORMAT_R1_UNORM ? 8 : desc.mRedBits;

    if (isPlain && isInteger && bits == 8) {
        return isSigned ? EChannelType::SInt8 : EChannelType::UInt8;
    }
    if (isPlain && isInteger && bits == 16) {
        return isSigned ? EChannelType::SInt16 : EChannelType::UInt16;
    }
    if (isPlain && isInteger && bits == 32) {
        return isSigned ? EChannelType::SInt32 : EChannelType::UInt32;
    }
    if (isPlain && desc.mKind == Float) {
        return bits == 16 ? EChannelType::Float16 : EChannelType::Float32;
    }
    ObjModel::Warning(L"Raster format not supported");
    return EChannelType::Unsupported;
}

bool ImageHandlerHelper::ConvertDataOrientation(const ImageDescription& image, const void* pixels,
                                                EDataOrientation from, EDataOrientation to,
                                                void* destination) {
    return ConvertDataOrientation(pixels, {image.GetWidth(), image.GetHeight()}, image.GetBytesPerRow(),
                                  image.GetFormat(), from, to, destination);
}

// The destination uses the same size and pitch as the source and must be a separate block:
// mirroring in place would read pixels already overwritten.
bool ImageHandlerHelper::ConvertDataOrientation(const void* source, const vec2<int>& size, int pitch,
                                                EFormat format, EDataOrientation from, EDataOrientation to,
                                                void* destination) {
    if (!RequireBytesOrFloats(ChannelType(format))) {
        return false;
    }
    const int bytes = AFormatConvertor::BytesPerPixel(format);
    const SourceImage in(source, size, pitch, bytes);
    const DestinationImage out(destination, size, pitch, bytes);
    // The exclusive or leaves only the bits in which the orientations differ. Equal orientations
    // give zero, hence a straight copy.
    const auto change = static_cast<EDataOrientation>(ToBits(from) ^ ToBits(to));
    const bool mirrorsColumns = HasAny(change, EDataOrientation::TopRight);
    const bool mirrorsRows = HasAny(change, EDataOrientation::BottomLeft);

    for (int y = 0; y < size.y; ++y) {
        // In a mirrored image of 4 rows, output row 0 reads row 3.
        const int row = mirrorsRows ? size.y - 1 - y : y;
        for (int x = 0; x < size.x; ++x) {
            std::memcpy(out.Pixel(x, y), in.Pixel(mirrorsColumns ? size.x - 1 - x : x, row), bytes);
        }
    }
    return true;
}

// Copies a rectangle between images of the same format, each with its own pitch. It is not
// clipped: unless it lies wholly inside both images, nothing is written. The rows are copied with
// `memcpy`, so the two areas must not overlap.
bool ImageHandlerHelper::Past(const void* source, EFormat format, const vec2<int>& sourceSize,
                              int sourcePitch, int sourceX, int sourceY, int width, int height,
                              void* destination, const vec2<int>& destinationSize, int destinationPitch,
                              int destinationX, int destinationY) {
    if (!RequireBytesOrFloats(ChannelType(format)) ||
        !Contains(sourceSize, sourceX, sourceY, width, height) ||
        !Contains(destinationSize, destinationX, destinationY, width, height)) {
        return false;
    }
    const int bytes = AFormatConvertor::BytesPerPixel(format);
    const SourceImage in(source, sourceSize, sourcePitch, bytes);
    const DestinationImage out(destination, destinationSize, destinationPitch, bytes);
    for (int row = 0; row < height; ++row) {
        std::memcpy(out.Pixel(destinationX, destinationY + row), in.Pixel(sourceX, sourceY + row),
                    static_cast<std::size_t>(width) * bytes);
    }
    return true;
}

bool ImageHandlerHelper::ResampleImage(const void* source, const vec2<int>& sourceSize, int sourcePitch,
                                       EFormat format, EImageFilterType filter, void* destination,
                                       const vec2<int>& destinationSize, int destinationPitch) {
    constexpr int kSmallestFilteredSide = 4;
    // Equal sizes are refused too, so a caller that wants a plain copy has to make it itself.
    if (sourceSize == destinationSize || destinationSize.x <= 0 || destinationSize.y <= 0) {
        return false;
    }
    const auto run = [&](IImageResampler&& resampler) {
        return resampler.Resample(source, sourceSize, sourcePitch, AFormatConvertor::BytesPerPixel(format),
                                  ChannelType(format), destination, destinationSize, destinationPitch);
    };

    // A source with a side below 4 goes to `ScaleResampler` whatever filter was asked for. This
    // test has to stay ahead of `IsWorthFiltering`, which divides by the source sides and must not
    // meet a zero.
    if (sourceSize.x < kSmallestFilteredSide || sourceSize.y < kSmallestFilteredSide) {
        return run(ScaleResampler());
    }
    if (filter == EImageFilterType::NearestNeighbor) {
        return run(NearestNeighborResampler());
    }
    // Nearest neighbour was settled above, so only the smoothing filters can be replaced here.
    if (!IsWorthFiltering(sourceSize, destinationSize)) {
        return run(ScaleResampler());
    }
    // A filter other than Mitchell ends up as bilinear.
    return filter == EImageFilterType::Mitchell ? run(MitchellResampler()) : run(BILINEARResampler());
}

} // namespace Vyr::Utilities
