/*
 * Builds small OpenEXR, Radiance, DDS, PNG and JPEG files in memory and returns each as a string
 * of bytes. The Make functions write one file each, through the format's library or by joining
 * header and pixel bytes, and the Sample functions call on them with a few settings to cover
 * several kinds of a format. The pixel data is the same in every run, as it comes from fixed
 * colours or a fixed formula. A file written to a stream is closed, by the end of an inner scope,
 * before the stream's bytes are taken.
 */
#include "textures/SampleImages.h"

#include "vyr/textures/images/DDSFormat.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfOutputFile.h>
#include <ImfRgbaFile.h>
#include <ImfStdIO.h>
#include <ImfTiledRgbaFile.h>
#include <jpeglib.h>
#include <png.h>

#include <bit>
#include <cstdint>
#include <cstdlib>

namespace Vyr::Test {
namespace {

using namespace Devices;
using namespace std::string_literals;

// Byte i is i * 37 + 11 cut to eight bits: 11, 48, 85, 122 and so on. As 37 is odd, 256 bytes in a
// row all differ, so data read from a wrong place shows.
std::string Pattern(std::size_t size) {
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) {
        bytes += static_cast<char>(i * 37 + 11);
    }
    return bytes;
}

template <class Record>
std::string BytesOf(const Record& record) {
    // The explicit length keeps the zero bytes within a header. The memory is copied as it lies,
    // so the record must be plain data without pointers.
    return {reinterpret_cast<const char*>(&record), sizeof record};
}

std::string MakeTiledEXRFile() {
    const std::vector<Imf::Rgba> pixels(6 * 4, Imf::Rgba(0.25f, 0.5f, 0.75f));
    Imf::StdOSStream stream;
    {
        // Tiles of 4 x 4 over 6 x 4 pixels give two tiles side by side, the second one cut to 2
        // pixels. The destructor completes the table of tile offsets, so the stream may be read
        // only after this scope.
        Imf::TiledRgbaOutputFile file(stream, Imf::Header(6, 4), Imf::WRITE_RGBA, 4, 4, Imf::ONE_LEVEL);
        file.setFrameBuffer(pixels.data(), 1, 6);
        file.writeTiles(0, 1, 0, 0);
    }
    return stream.str();
}

std::string MakePNGFile(png_uint_32 format) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = image.height = 6;
    image.format = format;
    image.colormap_entries = 256;
    // Covers the largest need: the colour-mapped image takes 36 index bytes and a map of 256 * 3 =
    // 768 bytes, both from the start of this data. With 256 entries no index byte can lie outside
    // the map.
    const std::string data = Pattern(1024);
    std::string file(4096, '\0');
    // Goes in as the room in the buffer and comes back as the bytes written.
    png_alloc_size_t size = file.size();
    png_image_write_to_memory(&image, file.data(), &size, false, data.data(), 0, data.data());
    return file.substr(0, size);
}

std::string MakeJPEGFile(bool progressive) {
    jpeg_error_mgr errors;
    jpeg_compress_struct jpeg;
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_compress(&jpeg);
    unsigned char* data = nullptr;
    unsigned long size = 0;
    // The library allocates the buffer and sets both variables as compression finishes, so they
    // are read after that, and the buffer is freed here.
    jpeg_mem_dest(&jpeg, &data, &size);
    jpeg.image_width = jpeg.image_height = 20;
    jpeg.input_components = 3;
    jpeg.in_color_space = JCS_RGB;
    // The defaults follow from the input colour space, which must be set before; the progressive
    // script replaces one of them and so comes after.
    jpeg_set_defaults(&jpeg);
    if (progressive) {
        jpeg_simple_progression(&jpeg);
    }

    jpeg_start_compress(&jpeg, TRUE);
    std::string pixels = Pattern(3 * jpeg.image_width);
    auto* row = reinterpret_cast<JSAMPROW>(pixels.data());
    while (jpeg.next_scanline < jpeg.image_height) {
        jpeg_write_scanlines(&jpeg, &row, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);

    const std::string file(reinterpret_cast<const char*>(data), size);
    std::free(data);
    return file;
}

} // namespace

std::string MakeDDSFile(DDSPixelFormat format, std::uint32_t depth, std::uint32_t caps2,
                        const std::string& rest) {
    // A depth of 1 leaves the depth flag out. The level count is always 2, so `rest` has to hold
    // an 8 x 8 and a 4 x 4 level for each face.
    const DDSHeader header{.size = sizeof header,
                           .flags = DDSHeader::kHasMipCount | (depth > 1 ? DDSHeader::kHasDepth : 0u),
                           .height = 8,
                           .width = 8,
                           .pitchOrLinearSize = 0,
                           .depth = depth,
                           .mipCount = 2,
                           .reserved = {},
                           .pixelFormat = format,
                           .caps = DDSHeader::kTexture,
                           .caps2 = caps2,
                           .unused = {}};
    return "DDS " + BytesOf(header) + rest;
}

std::string MakeEXRFile(const std::vector<EXRChannel>& channels, Imf::Compression compression) {
    constexpr int kWidth = 6, kHeight = 4;
    // Both corners belong to the window: x runs from -2 to 3 and y from 10 to 13, which makes 6 x
    // 4.
    const Imath::Box2i window({-2, 10}, {kWidth - 3, kHeight + 9});
    Imf::Header header(window, window);
    header.compression() = compression;

    // A word for each sample, which holds a half in its low bytes.
    std::vector<std::vector<std::uint32_t>> planes;
    Imf::FrameBuffer frameBuffer;
    for (const EXRChannel& channel : channels) {
        // Growing the outer vector moves the inner ones but leaves their heap memory in place, so
        // pointers already in the frame buffer stay good.
        auto& plane = planes.emplace_back();
        for (int i = 0; i < kWidth * kHeight; ++i) {
            const float value = channel.value + static_cast<float>(i) / 64.0f;
            plane.push_back(channel.type == Imf::HALF ? half(value).bits()
                                                      : std::bit_cast<std::uint32_t>(value));
        }
        header.channels().insert(channel.name, Imf::Channel(channel.type));
        // Make shifts the base so that pixel (-2, 10) falls on the first word. The step is 4 bytes
        // for a half too, since each sample has a word to itself.
        frameBuffer.insert(channel.name, Imf::Slice::Make(channel.type, plane.data(), window, 4, 4 * kWidth));
    }

    Imf::StdOSStream stream;
    {
        Imf::OutputFile file(stream, header);
        file.setFrameBuffer(frameBuffer);
        file.writePixels(kHeight);
    }
    return stream.str();
}

std::string MakeLuminanceChromaFile(int width, int height, float red, float green, float blue) {
    const std::vector<Imf::Rgba> pixels(width * height, Imf::Rgba(red, green, blue));
    Imf::StdOSStream stream;
    {
        // Chroma is stored at half the resolution in both directions, so 4 x 18 pixels carry 2 x 9
        // chroma samples.
        Imf::RgbaOutputFile file(stream, Imf::Header(width, height), Imf::WRITE_YC);
        file.setFrameBuffer(pixels.data(), 1, width);
        file.writePixels(height);
    }
    return stream.str();
}

std::vector<std::string> SampleEXRFiles() {
    const std::vector<EXRChannel> color{
        {"R", Imf::HALF, 0.25f}, {"G", Imf::HALF, 0.5f}, {"B", Imf::HALF, 2.0f}};
    return {MakeEXRFile(color, Imf::NO_COMPRESSION),
            MakeEXRFile(color, Imf::PIZ_COMPRESSION),
            MakeEXRFile(color, Imf::DWAB_COMPRESSION),
            MakeEXRFile({{"Y", Imf::FLOAT, 0.5f}}),
            MakeLuminanceChromaFile(4, 18, 0.5f, 0.25f, 0.125f),
            MakeTiledEXRFile()};
}

std::vector<std::string> SampleRadianceFiles() {
    const std::string header =
        "#?RADIANCE\n# made by a test\nGAMMA=2.2\nEXPOSURE=2\nFORMAT=32-bit_rle_rgbe\n\n";
    // The s suffix is needed for the zero byte: as a plain literal the first piece would end
    // there.
    const std::string encoded = "\2\2\0\10"s + "\10abcdefgh" + "\210x" + "\204y\4ijkl" + "\210\201";
    return {header + "-Y 2 +X 8\n" + encoded + encoded, header + "+X 3 +Y 2\n" + Pattern(3 * 2 * 4),
            header + "-Y 1 +X 9\n" + Pattern(9 * 4)};
}

std::vector<std::string> SampleDDSFiles() {
    const auto numbered = [](std::uint32_t code) {
        return DDSPixelFormat{32, DDSPixelFormat::kFourCC, code, 0, {}};
    };
    const DDSPixelFormat gray{32, DDSPixelFormat::kLuminance, 0, 8, {0xFF, 0, 0, 0}};
    const DDSHeaderDX10 halves{54, DDSHeaderDX10::k2D, 0, 1, 0};
    // DXT1 takes 8 bytes for a block of 4 x 4, so each face has 32 bytes for its four blocks and 8
    // for the next level. The volume halves its depth as well: 8 * 8 * 2 = 128 bytes, then 4 * 4 *
    // 1 = 16.
    return {MakeDDSFile(numbered(MakeFourCC("DXT1")), 1, DDSHeader::kCubeWithAllFaces, Pattern(6 * (32 + 8))),
            MakeDDSFile(gray, 2, DDSHeader::kVolume, Pattern(128 + 16)),
            MakeDDSFile(numbered(DDSHeaderDX10::kFourCC), 1, 0, BytesOf(halves) + Pattern(128 + 32))};
}

std::vector<std::string> SamplePNGFiles() {
    return {MakePNGFile(PNG_FORMAT_RGBA), MakePNGFile(PNG_FORMAT_LINEAR_Y),
            MakePNGFile(PNG_FORMAT_RGB_COLORMAP)};
}

std::vector<std::string> SampleJPEGFiles() {
    return {MakeJPEGFile(false), MakeJPEGFile(true)};
}

} // namespace Vyr::Test
