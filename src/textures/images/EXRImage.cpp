#include "textures/images/EXRImage.h"

#include "textures/images/FileAccess.h"
#include "textures/images/OpenEXRStreams.h"

#include <ImfAttribute.h>
#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfOutputFile.h>
#include <ImfRgbaFile.h>
#include <ImfVersion.h>
#include <ImfXdr.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Vyr::Devices {
namespace {

constexpr const char* kColorChannels[] = {"R", "G", "B", "A"};

template <class Operation>
bool WithoutThrowing(Operation operation) {
    try {
        return operation();
    } catch (const std::exception&) {
        return false;
    }
}

int ReadInt(Imf::IStream& stream) {
    int value = 0;
    Imf::Xdr::read<Imf::StreamIO>(stream, value);
    return value;
}

/// Reads a null-terminated text.
std::string ReadText(std::FILE* file) {
    std::string text;
    for (int character = std::getc(file); character > 0; character = std::getc(file)) {
        text += static_cast<char>(character);
    }
    return text;
}

/// Goes on to where OpenEXR will look for the next attribute. The readers of the types that it knows take
/// what they need, whatever size the file states.
void SkipValue(Imf::IStream& stream, const std::string& type, int size, int version) {
    if (Imf::Attribute::knownType(type.c_str())) {
        const std::unique_ptr<Imf::Attribute> attribute(Imf::Attribute::newAttribute(type.c_str()));
        attribute->readValueFrom(stream, size, version);
    } else {
        stream.seekg(stream.tellg() + size);
    }
}

/// OpenEXR allocates what an attribute claims before it reads it, so the claims are checked first.
bool AttributesFitFile(std::FILE* file, int version) {
    IOpenEXRStream stream(file);
    const std::uint64_t start = stream.tellg();
    const std::uint64_t end = start + BytesRemaining(file);
    // An empty name ends a header, and an empty header ends the headers of a multi-part file.
    while (!ReadText(file).empty() || (Imf::isMultiPart(version) && !ReadText(file).empty())) {
        const std::string type = ReadText(file);
        const int size = ReadInt(stream);
        if (size < 0 || stream.tellg() + size > end) {
            return false;
        }
        SkipValue(stream, type, size, version);
    }
    stream.seekg(start);
    return true;
}

/// Reads the first header of a file.
bool ReadHeader(std::FILE* file, Imf::Header& header) {
    IOpenEXRStream stream(file);
    if (ReadInt(stream) != Imf::MAGIC) {
        return false;
    }
    int version = ReadInt(stream);
    if (!AttributesFitFile(file, version)) {
        return false;
    }
    header.readFrom(stream, version);
    header.sanityCheck(Imf::isTiled(version));
    return true;
}

bool HasChannels(const Imf::ChannelList& channels, std::initializer_list<const char*> names) {
    return std::all_of(names.begin(), names.end(),
                       [&](const char* name) { return channels.findChannel(name); });
}

/// Which channels to read, or `None` for a set that is not an image of light.
EImagePixelType ChoosePixelType(const Imf::ChannelList& channels) {
    int count = 0;
    bool hasMixedTypes = false;
    for (auto channel = channels.begin(); channel != channels.end(); ++channel, ++count) {
        hasMixedTypes |= channel.channel().type != channels.begin().channel().type;
    }

    const bool hasAlpha = HasChannels(channels, {"A"});
    if (count == 0 || channels.begin().channel().type == Imf::UINT) {
        return EImagePixelType::None;
    }
    if (hasMixedTypes && (count < 4 || (count > 4 && !hasAlpha))) {
        return EImagePixelType::None;
    }
    if (count <= 2) {
        return HasChannels(channels, {"Y"}) ? EImagePixelType::Float : EImagePixelType::None;
    }
    if (HasChannels(channels, {"R", "G", "B"})) {
        return hasAlpha ? EImagePixelType::RGBAF : EImagePixelType::RGBF;
    }
    return count == 3 && HasChannels(channels, {"Y", "RY", "BY"}) ? EImagePixelType::RGBF
                                                                  : EImagePixelType::None;
}

/// A bound on the number of samples that one stored byte can stand for. A sample has at least two bytes.
double MaxSamplesPerByte(Imf::Compression compression) {
    constexpr double kDeflate = 1032.0 / 2;
    switch (compression) {
        case Imf::NO_COMPRESSION: return 0.5;
        case Imf::B44_COMPRESSION:
        case Imf::B44A_COMPRESSION: return 16.0 / 3;
        case Imf::RLE_COMPRESSION: return 32.0;
        case Imf::DWAA_COMPRESSION:
        case Imf::DWAB_COMPRESSION: return kDeflate * 64; // One value for each flat block of 8 x 8.
        default: return kDeflate;
    }
}

/// Whether `fileSize` bytes can hold the pixels that the header claims.
bool PixelsFitFile(const Imf::Header& header, double width, double height, std::uint64_t fileSize) {
    // OpenEXR buffers whole tiles. One may be larger than a small image, but not by any amount.
    constexpr double kLargestOversizedTile = 1024.0 * 1024.0;
    if (header.hasTileDescription()) {
        const Imf::TileDescription& tile = header.tileDescription();
        if (static_cast<double>(tile.xSize) * tile.ySize >
            std::max(4.0 * width * height, kLargestOversizedTile)) {
            return false;
        }
    }

    double samplesPerPixel = 0.0;
    for (auto entry = header.channels().begin(); entry != header.channels().end(); ++entry) {
        samplesPerPixel += 1.0 / entry.channel().xSampling / entry.channel().ySampling;
    }
    // A file whose channels are all subsampled cannot be read, but would get its pixels allocated first.
    return std::max(samplesPerPixel, 1.0) * width * height <=
           MaxSamplesPerByte(header.compression()) * static_cast<double>(fileSize);
}

/// Has a slice for every float of a pixel. OpenEXR writes only those that the header names, and reads a
/// missing alpha as 1.
Imf::FrameBuffer MakeFrameBuffer(const VyrImage& image, const Imath::Box2i& dataWindow) {
    const std::size_t pixelStride = image.FloatsPerPixel() * sizeof(float);
    Imf::FrameBuffer frameBuffer;
    for (int channel = 0; channel < image.FloatsPerPixel(); ++channel) {
        Imf::Slice slice = Imf::Slice::Make(Imf::FLOAT, image.Row(0) + channel, dataWindow, pixelStride,
                                            pixelStride * image.Width());
        slice.fillValue = 1.0;
        frameBuffer.insert(image.PixelType() == EImagePixelType::Float ? "Y" : kColorChannels[channel],
                           slice);
    }
    return frameBuffer;
}

} // namespace

bool VyrEXRImage::ReadSize(std::FILE* file) {
    return WithoutThrowing([&] {
        const std::uint64_t fileSize = BytesRemaining(file);
        Imf::Header header;
        if (!ReadHeader(file, header)) {
            return false;
        }
        const Imath::Box2i& window = header.dataWindow();
        const EImagePixelType type = ChoosePixelType(header.channels());
        mIsLuminanceChroma = type == EImagePixelType::RGBF && !HasChannels(header.channels(), {"R"});
        return SetLayout(type, std::int64_t{window.max.x} - window.min.x + 1,
                         std::int64_t{window.max.y} - window.min.y + 1) &&
               PixelsFitFile(header, Width(), Height(), fileSize);
    });
}

bool VyrEXRImage::ReadImage(std::FILE* file) {
    if (!ReadSize(file)) {
        return false;
    }
    std::rewind(file);
    return WithoutThrowing(
        [&] { return mIsLuminanceChroma ? ReadLuminanceChroma(file) : ReadChannels(file); });
}

bool VyrEXRImage::ReadChannels(std::FILE* file) {
    IOpenEXRStream stream(file);
    Imf::InputFile input(stream);
    if (!input.isComplete() || !Allocate(PixelType(), Width(), Height())) {
        return false;
    }
    const Imath::Box2i window = input.header().dataWindow();
    input.setFrameBuffer(MakeFrameBuffer(*this, window));
    input.readPixels(window.min.y, window.max.y);
    return true;
}

bool VyrEXRImage::ReadLuminanceChroma(std::FILE* file) {
    constexpr int kBlockHeight = 16;
    IOpenEXRStream stream(file);
    Imf::RgbaInputFile input(stream);
    if (!input.isComplete() || !Allocate(PixelType(), Width(), Height())) {
        return false;
    }

    const Imath::V2i corner = input.dataWindow().min;
    std::vector<Imf::Rgba> block(static_cast<std::size_t>(Width()) * std::min(kBlockHeight, Height()));
    for (int y = 0; y < Height(); y += kBlockHeight) {
        const int rows = std::min(kBlockHeight, Height() - y);
        input.setFrameBuffer(Imf::ComputeBasePointer(block.data(), {corner.x, corner.y + y}, Width()), 1,
                             Width());
        input.readPixels(corner.y + y, corner.y + y + rows - 1);

        float* out = Row(y);
        for (const Imf::Rgba& pixel : std::span(block).first(static_cast<std::size_t>(Width()) * rows)) {
            out[0] = pixel.r;
            out[1] = pixel.g;
            out[2] = pixel.b;
            out[3] = 1.0f;
            out += FloatsPerPixel();
        }
    }
    return true;
}

bool VyrEXRImage::WriteImage(std::FILE* file, unsigned flags) {
    return WithoutThrowing([&] {
        if (PixelType() != EImagePixelType::RGBF && PixelType() != EImagePixelType::RGBAF) {
            throw Iex::ArgExc("Image data type must be RGBF or RGBAF.");
        }

        const bool isLossy = (flags & ImageWriteFlags::kLossy) && !(flags & ImageWriteFlags::kLossless);
        Imf::Header header(Width(), Height());
        header.compression() = isLossy ? Imf::DWAB_COMPRESSION : Imf::PIZ_COMPRESSION;
        if (const unsigned quality = flags & ImageWriteFlags::kQualityMask; isLossy && quality != 0) {
            header.dwaCompressionLevel() = static_cast<float>(std::pow(10.0, quality / 50.0));
        }
        for (const char* name : std::span(kColorChannels).first(ChannelCount())) {
            header.channels().insert(name, Imf::Channel(Imf::FLOAT));
        }

        OOpenEXRStream stream(file);
        Imf::OutputFile output(stream, header);
        output.setFrameBuffer(MakeFrameBuffer(*this, header.dataWindow()));
        output.writePixels(Height());
        return true;
    });
}

} // namespace Vyr::Devices
