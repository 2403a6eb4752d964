/*
 * Tests reading and writing of OpenEXR, Radiance and DDS files, and loading of PNG and JPEG
 * through the shared image handler. A typical test takes a sample or builds a file in memory,
 * patches or cuts it, writes it to a scratch folder and loads it from there. EXRHandler decodes a
 * whole image into a buffer of four floats a pixel, while DDSReader takes the header first and
 * fetches a level's pixels on a later call. Some tests limit memory or disk space to see that
 * failure is reported. OpenEXR's thread count belongs to the process and outlives the test that
 * sets it.
 */
#include "support/TestAllocator.h"
#include "textures/SampleImages.h"
#include "textures/TextureFixture.h"
#include "vyr/textures/images/DDSReader.h"
#include "vyr/textures/images/DDSWriter.h"
#include "vyr/textures/images/EXRHandler.h"

#include <ImfChannelList.h>
#include <ImfMultiPartOutputFile.h>
#include <ImfOpaqueAttribute.h>
#include <ImfOutputFile.h>
#include <ImfOutputPart.h>
#include <ImfPartType.h>
#include <ImfRgbaFile.h>
#include <ImfStdIO.h>
#include <ImfThreading.h>
#include <ImfTiledRgbaFile.h>
#include <zlib.h>

#include <cstring>
#include <limits>
#include <set>

namespace Vyr::Test {
namespace {

using namespace Devices;
using namespace std::string_literals;
using Color = vec4<float>;

class ImageFiles : public SystemTest {
protected:
    // Each call overwrites the same file, whose name has no extension, so the handler has to go by
    // the contents.
    bool Read(const std::string& file) { return mHandler.ReadFromFile(mFolder.Write("image", file).Text()); }
    // Counts pixels row by row, four floats apiece: in an image 6 wide, index 23 is column 5 of
    // row 3. The index must lie within the image that was last read.
    Color Pixel(int index) const { return Color::Load(mHandler.internalBuffer() + 4 * index); }

    // Leaves size and format open with zeros and EFORMAT_UNKNOWN, so the file itself decides them.
    static bool LoadsThroughImageHandler(const KString& path) {
        ImageDescription description;
        return Pixels(Sys::ImageHandler()->LoadImage(description, path, 0, 0, 0, EFORMAT_UNKNOWN));
    }

    // Loading the header does not prove that the pixels are there, so this asks for the levels one
    // after another and stops at the first that fails.
    static bool LoadsEveryLevel(const KString& path) {
        DDSReader reader;
        bool loaded = reader.Load(path);
        for (int level = 0; loaded && level < reader.Mipmaps(); ++level) {
            // Each side halves per level but stays at least 1: level 3 of 8 x 4 x 1 would be 1 x 0
            // x 0 by division alone, and is asked for as 1 x 1 x 1.
            const vec3<int> size =
                Max(vec3<int>(reader.Width(), reader.Height(), reader.Depth()) / (1 << level), vec3<int>(1));
            ImageDescription description;
            loaded = Pixels(reader.Load(description, size.x, size.y, size.z));
        }
        return loaded;
    }

    ScratchFolder mFolder;
    EXRHandler mHandler;
};

/// The file with a word replaced.
std::string Patched(std::string file, std::size_t offset, std::uint32_t word) {
    std::memcpy(&file[offset], &word, sizeof word);
    return file;
}

/// Two parts of 2 x 2 pixels, named "part0" and "part1".
std::string MakeTwoPartEXRFile() {
    std::vector<Imf::Header> headers(2, Imf::Header(2, 2));
    for (int part = 0; part < 2; ++part) {
        // Parts of one file need distinct names and a stated type, or OpenEXR refuses to write
        // them. The second name also serves as a landmark for finding the second header in the
        // bytes.
        headers[part].setName("part" + std::to_string(part));
        headers[part].setType(Imf::SCANLINEIMAGE);
        headers[part].channels().insert("Y", Imf::Channel(Imf::FLOAT));
    }
    float pixels[4] = {};
    Imf::FrameBuffer frame;
    // Strides are in bytes: one float to the next pixel, two floats to the next row of this 2 x 2
    // image. Both parts are written from the same zeros.
    frame.insert("Y",
                 Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(pixels), sizeof(float), 2 * sizeof(float)));
    Imf::StdOSStream stream;
    {
        // The inner scope matters: OpenEXR completes the table of line offsets when the file
        // object is destroyed, so the stream may be read only after that.
        Imf::MultiPartOutputFile file(stream, headers.data(), 2);
        for (int part = 0; part < 2; ++part) {
            Imf::OutputPart output(file, part);
            output.setFrameBuffer(frame);
            output.writePixels(2);
        }
    }
    return stream.str();
}

TEST_F(ImageFiles, OpenEXRChannelSets) {
    using enum Imf::PixelType;
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const EXRChannel r{"R", HALF, 0.25f}, g{"G", HALF, 0.5f}, b{"B", HALF, 2.0f}, z{"Z", FLOAT, 9.0f};
    // Pairs the channels of a file with its expected first pixel, or with nothing if the file must
    // be refused. Missing alpha becomes 1, an extra Z is ignored, and negative, infinite and NaN
    // samples become 0. A blue of 2 stays 2, while a Y of 3 comes out as 1 and the alpha beside it
    // does not reach the pixel. Lone R, mixed sample types, an unknown W and integer samples are
    // refused.
    const std::pair<std::vector<EXRChannel>, std::optional<Color>> cases[] = {
        {{r, g, b}, Color(0.25f, 0.5f, 2, 1)},
        {{r, g, b, {"A", HALF, 0.75f}, z}, Color(0.25f, 0.5f, 2, 0.75f)},
        {{r, g, b, z}, Color(0.25f, 0.5f, 2, 1)},
        {{{"R", FLOAT, -1.0f}, {"G", FLOAT, kInfinity}, {"B", FLOAT, std::nanf("")}}, Color(0, 0, 0, 1)},
        {{{"Y", FLOAT, 0.5f}}, Color(0.5f, 0.5f, 0.5f, 1)},
        {{{"Y", HALF, 3.0f}, {"A", HALF, 0.5f}}, Color(1, 1, 1, 1)},
        {{r}, std::nullopt},
        {{r, g, {"B", FLOAT, 1.0f}}, std::nullopt},
        {{r, g, b, z, {"W", HALF, 1.0f}}, std::nullopt},
        {{{"Y", UINT, 1.0f}}, std::nullopt},
    };
    for (const auto& [channels, first] : cases) {
        SCOPED_TRACE(&first - &cases[0].second);
        ASSERT_EQ(Read(MakeEXRFile(channels)), first.has_value());
        if (first) {
            EXPECT_EQ(Pixel(0), *first);
        }
    }
    // The last case that loads is the grey one with alpha, which is expected to be 1 throughout.
    // The refused cases after it must not have touched the buffer.
    EXPECT_EQ(Pixel(0), Color(1)) << "a failed read keeps the old pixels";

    ASSERT_TRUE(Read(MakeEXRFile({r, g, b})));
    EXPECT_EQ(std::pair(mHandler.width(), mHandler.height()), std::pair(6, 4));
    // The sample's values rise by 1/64 a pixel, so the last of the 24 pixels holds 0.25 + 23/64 =
    // 0.609375, which a half stores exactly.
    EXPECT_EQ(Pixel(23).x, 0.25f + 23 / 64.0f);
    // A grey image is made colour to its last pixel.
    ASSERT_TRUE(Read(MakeEXRFile({{"Y", FLOAT, 0.5f}})));
    EXPECT_EQ(Pixel(23), Color(0.5f + 23 / 64.0f, 0.5f + 23 / 64.0f, 0.5f + 23 / 64.0f, 1));
}

// OpenEXR buffers whole tiles: one may be larger than the image, but not without bound.
TEST_F(ImageFiles, TilesLargerThanTheImageAreReadWithinABound) {
    // Writes a square image of one colour in tiles of the given size. The file object is destroyed
    // when the lambda returns, so the file is complete by the time the caller opens it.
    const auto tiled = [&](int side, vec2<int> tile) {
        const std::string path = ToUtf8(mFolder.Path("tiled.exr").Text());
        const std::vector<Imf::Rgba> pixels(side * side, Imf::Rgba(0.5f, 0.25f, 1));
        Imf::TiledRgbaOutputFile file(path.c_str(), side, side, tile.x, tile.y, Imf::ONE_LEVEL);
        file.setFrameBuffer(pixels.data(), 1, side);
        file.writeTiles(0, file.numXTiles() - 1, 0, file.numYTiles() - 1);
        return mFolder.Path("tiled.exr");
    };
    // The bound grows with the image. This tile has 2048 x 1024 = 2,097,152 pixels and is accepted
    // for an image of half that, while the last case, with 1024 x 1025 = 1,049,600 pixels, is too
    // much for an image of 8 x 8.
    ASSERT_TRUE(mHandler.ReadFromFile(tiled(1024, {2048, 1024}).Text()))
        << "half as large again as the image";
    EXPECT_EQ(Pixel(1024 * 1024 - 1), Color(0.5f, 0.25f, 1, 1));
    EXPECT_TRUE(mHandler.ReadFromFile(tiled(8, {1024, 1024}).Text())) << "a tile of a million pixels";
    EXPECT_FALSE(mHandler.ReadFromFile(tiled(8, {1024, 1025}).Text()));
}

TEST_F(ImageFiles, LuminanceChromaIsReadToItsLastRow) {
    for (int height : {16, 18}) {
        ASSERT_TRUE(Read(MakeLuminanceChromaFile(4, height, 0.5f, 0.25f, 0.125f)));
        // Looks at the very last pixel, index 63 for 16 rows and 71 for 18. The comparison has a
        // tolerance because the colour is recomputed from luminance and chroma, which does not
        // give back exact values.
        EXPECT_LT(Length(Pixel(4 * height - 1) - Color(0.5f, 0.25f, 0.125f, 1)), 0.01f);
    }
}

/// Two pixels, and an attribute of a type that only another program knows.
std::string FileWithAPrivateNote(const std::string& bytes) {
    Imf::OpaqueAttribute note("studioPrivate");
    Imf::StdISStream value;
    value.str(bytes);
    // An opaque attribute takes its bytes from a stream, so the value is wrapped in one; the last
    // argument is the version of the file format. The size must match the bytes, and may be 0.
    note.readValueFrom(value, static_cast<int>(bytes.size()), 2);
    Imf::Header header(2, 1);
    header.insert("note", note);
    const Imf::Rgba pixels[] = {{0.25f, 0.5f, 1, 1}, {2, 0, 0, 1}};
    Imf::StdOSStream file;
    {
        Imf::RgbaOutputFile output(file, header, Imf::WRITE_RGBA);
        output.setFrameBuffer(pixels, 1, 2);
        output.writePixels(1);
    }
    return file.str();
}

// An attribute of a type that only another program knows is stepped over, whatever its bytes, and none.
TEST_F(ImageFiles, OpenEXRAttributesOfUnknownTypesAreSteppedOver) {
    // The s suffix keeps the zero byte in the middle: as a plain C string the value would end
    // after three of its six bytes. The failure message shows the length, since the bytes
    // themselves do not print.
    for (const std::string& bytes : {"\x40\x41\x42\0\x43\x44"s, ""s}) {
        ASSERT_TRUE(Read(FileWithAPrivateNote(bytes))) << bytes.size();
        // Right pixels show that the reader skipped exactly the attribute's length; a wrong step
        // would misread what follows it in the header.
        EXPECT_EQ(Pixel(0), Color(0.25f, 0.5f, 1, 1));
        EXPECT_EQ(Pixel(1), Color(2, 0, 0, 1));
    }
}

TEST_F(ImageFiles, RadianceScanlines) {
    ASSERT_TRUE(Read(SampleRadianceFiles()[0]));
    // Mantissas over 128 are the expected colour: 'h' is 104, so red is 104 / 128 = 0.8125.
    EXPECT_EQ(Pixel(15), Color('h', 'x', 'l', 128) / 128.0f) << "neither exposure nor gamma is applied";

    const std::string header = "#?RGBE\nFORMAT=32-bit_rle_rgbe\n\n";
    // The first axis named counts the scanlines. Here X comes first, so two scanlines of one pixel
    // make an image 1 wide and 2 high.
    ASSERT_TRUE(Read(header + "+X 2 +Y 1\n\1\2\3\210\7\7\7\0"s));
    EXPECT_EQ(std::pair(mHandler.width(), mHandler.height()), std::pair(1, 2));
    // A component is its mantissa times 2^(exponent - 136). Octal 210 is 136, so the factor is 1
    // and the bytes 1, 2, 3 are the colour.
    EXPECT_EQ(Pixel(0), Color(1, 2, 3, 1));
    // An exponent of 0 means black, whatever the mantissas; here they are 7. The s suffix keeps
    // that final zero byte in the string.
    EXPECT_EQ(Pixel(1), Color(0, 0, 0, 1));

    // The header's comment and values are kept with the image, and go with it. The comment is as long as a
    // line may be: 255 characters and its newline.
    ASSERT_TRUE(Read("#?RADIANCE\n# " + std::string(253, 'c') + "\nGAMMA=2.2\nEXPOSURE=0.5\n" +
                     header.substr(sizeof "#?RGBE") + "+X 2 +Y 1\n\1\2\3\210\7\7\7\0"s));
    EXPECT_EQ(Pixel(0), Color(1, 2, 3, 1));

    // Follows each refused file, so that it has bytes enough for its pixels and is refused for its
    // header or its runs, not for being short.
    const std::string padding(64, '\1');
    // In order: carriage returns, no FORMAT, two lines beyond the length limit, an unsupported
    // orientation, a negative height and two empty sizes. The last three are run-length encoded
    // scanlines 8 pixels wide: one whose marker says octal 11, which is 9 pixels, one with a run
    // of no pixels, and one whose run byte, octal 211, is 128 + 9 and so overruns the scanline by
    // a pixel.
    const std::string refused[] = {
        "#?RGBE\r\nFORMAT=32-bit_rle_rgbe\r\n\r\n-Y 1 +X 1\r\n",
        "#?RGBE\n\n-Y 1 +X 1\n",
        "#?RGBE\n" + std::string(256, '#') + "\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 1\n",
        "#?RGBE\nFORMAT=32-bit_rle_rgbe\n" + std::string(256, '#') + "-Y 1 +X 1\n",
        header + "+Y 1 +X 1\n",
        header + "-Y -1 +X 1\n",
        header + "-Y 0 +X 1\n",
        header + "-Y 1 +X 0\n",
        header + "-Y 1 +X 8\n\2\2\0\11"s,
        header + "-Y 1 +X 8\n\2\2\0\10\0"s,
        header + "-Y 1 +X 8\n\2\2\0\10\211"s};
    for (const std::string& file : refused) {
        EXPECT_FALSE(Read(file + padding)) << file;
    }
}

TEST_F(ImageFiles, EveryTruncationFails) {
    // The uncut file must load first, or the failures below would prove nothing. An ASSERT leaves
    // just this lambda, so a failure ends the current group of files and the next group is still
    // checked.
    const auto check = [&](const std::vector<std::string>& files, auto load) {
        for (const std::string& file : files) {
            const KString path = mFolder.Write("image", file);
            ASSERT_TRUE(load(path));
            // Runs from one byte short of the whole down to an empty file. Going downwards lets
            // the one file be shrunk in place, with what remains a true beginning of the original.
            for (std::size_t size = file.size(); size-- > 0;) {
                std::filesystem::resize_file(path.Text(), size);
                ASSERT_FALSE(load(path)) << size << " of " << file.size() << " bytes: " << file.substr(0, 4);
            }
        }
    };
    for (const auto& files : {SampleEXRFiles(), SampleRadianceFiles(), SamplePNGFiles(), SampleJPEGFiles()}) {
        check(files, LoadsThroughImageHandler);
    }
    // DDS files are loaded level by level, because a file that has lost the end of its smallest
    // level still gives its larger ones.
    check(SampleDDSFiles(), LoadsEveryLevel);
}

TEST_F(ImageFiles, HeadersThatClaimGigabytesAllocateNothing) {
    const std::string exr = SampleEXRFiles()[1], dds = SampleDDSFiles()[1], jpeg = SampleJPEGFiles()[0];
    // An EXR attribute is its name and type, each ended by a zero that sizeof counts, then a
    // 4-byte size and the value. The window's value is xMin, yMin, xMax, yMax, so 4 + 8 = 12 bytes
    // lead to xMax. From there, 4 further is yMax and 12 back is the size.
    const std::size_t windowMax = exr.find("dataWindow") + sizeof "dataWindow" + sizeof "box2i" + 12;
    // Offsets from the start of the file, so they include the four bytes that stand before the
    // header.
    const std::size_t ddsHeight = 12, ddsWidth = 16, ddsDepth = 24, ddsLevels = 28;
    const std::string radiance = "#?RGBE\nFORMAT=32-bit_rle_rgbe\n\n";
    // PNG stores width and height at offsets 16 and 20 with the high byte first, hence the swaps.
    std::string png =
        Patched(Patched(SamplePNGFiles()[0], 16, __builtin_bswap32(20000)), 20, __builtin_bswap32(20000));
    // The chunk's checksum covers its 4-byte type and 13 bytes of data, from offset 12 on. It has
    // to be made anew, or the file would be refused for a bad checksum before its size mattered.
    png = Patched(png, 29, __builtin_bswap32(crc32(0, reinterpret_cast<const Bytef*>(&png[12]), 17)));

    // Some sizes are merely huge, others break arithmetic: 65536 x 65536 is 2^32 and wraps to 0 in
    // 32 bits, and 0x80000000 is negative as an int. In the JPEG, height and width are two
    // big-endian 16-bit fields 5 bytes after the frame marker. The word 0x00500050 lands there as
    // 50 00 50 00, which reads as 20480 x 20480.
    const std::string files[] = {
        Patched(Patched(exr, windowMax, 16000), windowMax + 4, 16000),
        Patched(exr, windowMax, 0x3FFFFFF0),
        Patched(exr, windowMax - 12, 0x7FFFFFF0),
        radiance + "-Y 16000 +X 16000\n\2\2",
        radiance + "-Y 65536 +X 65536\n\2\2",
        Patched(Patched(dds, ddsWidth, 30000), ddsHeight, 30000),
        Patched(Patched(Patched(dds, ddsWidth, 1 << 30), ddsHeight, 1 << 30), ddsDepth, 1 << 30),
        Patched(dds, ddsWidth, 0x80000000),
        Patched(dds, ddsHeight, 0),
        Patched(dds, ddsLevels, 0xFFFFFFFF),
        png,
        Patched(jpeg, jpeg.find("\xFF\xC0") + 5, 0x00500050)};
    // Called ahead of the allocator's construction, so that whatever a first call may set up is
    // neither refused nor counted.
    Sys::ImageHandler();
    TestAllocator allocator;
    allocator.FailFrom(1 << 20); // More than a small file could need.
    for (const std::string& file : files) {
        EXPECT_FALSE(LoadsThroughImageHandler(mFolder.Write("image", file))) << &file - files;
    }
    // Small working buffers are allowed; what must not happen is a request in proportion to the
    // claimed size. At four floats a pixel, 16000 x 16000 would take 4,096,000,000 bytes, against
    // a limit here of 65,536.
    EXPECT_LT(allocator.LargestRequest(), 1u << 16);
}

TEST_F(ImageFiles, AFullDiskFailsEveryWrite) {
    const std::vector<float> pixels(4 * 4 * 3, 0.5f);
    // The handler has no image yet, so there is nothing to write and the call must fail.
    EXPECT_FALSE(mHandler.WriteToFile(mFolder.Path("empty.exr").Text(), false, 0));
    ASSERT_TRUE(mHandler.setFromBuffer(pixels.data(), 4, 4, false));
    DDSWriter writer;
    // 4 x 4 texels of one float are 64 bytes, in rows of 16. The writer therefore takes just the
    // first third of the 192 bytes in pixels, which hold three floats a pixel for the EXR file.
    ASSERT_TRUE(writer.Construct(ETextureType::Texture2D, EFORMAT_R32_FLOAT, 4, 4, 1, 1, 64, 16));
    const auto write = [&] {
        return std::pair(mHandler.WriteToFile(mFolder.Path("a.exr").Text(), false, 0),
                         writer.Write(mFolder.Path("a.dds"), pixels.data()));
    };
    // Both writes must work while there is room, so that the failures below can be put down to the
    // disk.
    ASSERT_EQ(write(), std::pair(true, true));

    // The files are so small that only the final flush can fail.
    std::pair<bool, bool> written;
    {
        // The limit holds for this scope. The DDS file needs 4 + 124 + 64 = 192 bytes, more than
        // the 150 given here, though its header alone would fit.
        const FullDisk disk(150);
        written = write();
    }
    EXPECT_EQ(written, std::pair(false, false));
}

// A lossy file is compressed at the level that the host asked for, to within the steps of its flags:
// as OpenEXR itself writes it at that level.
TEST_F(ImageFiles, ALossyOpenEXRFileIsCompressedAtItsLevel) {
    constexpr int kSide = 32;
    std::vector<float> pixels(kSide * kSide * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // Scatters values from 0 to 3.33 without a visible pattern. A smooth image could compress
        // to the same size at different levels, and the comparison of sizes would then tell
        // nothing.
        pixels[i] = static_cast<float>(i * 7919 % 1000) / 300.0f;
    }
    ASSERT_TRUE(mHandler.setFromBuffer(pixels.data(), kSide, kSide, false));
    // Levels that the flags hold exactly, 10^(k / 50) for k up to 255. Beyond them, or below a level of 1,
    // the file takes OpenEXR's default.
    const auto exactly = [](int step) { return static_cast<float>(std::pow(10.0, step / 50.0)); };
    // A request 0.1% above a step must come down to that step, as neighbours lie about 4.7% apart.
    // Step 15 is 10^0.3, about 1.995, and step 255 is 10^5.1, about 125,893. The request just
    // above step 256 and the one of 0.5 lie outside the range, and expect the default.
    const std::pair<float, std::optional<float>> kLevels[] = {{exactly(15) * 1.001f, exactly(15)},
                                                              {exactly(147) * 1.001f, exactly(147)},
                                                              {exactly(255) * 1.001f, exactly(255)},
                                                              {exactly(256) * 1.001f, std::nullopt},
                                                              {0.5f, std::nullopt}};
    for (const auto& [quality, level] : kLevels) {
        ASSERT_TRUE(mHandler.WriteToFile(mFolder.Path("a.exr").Text(), true, quality));

        // Builds the reference with OpenEXR alone, from the same pixels. Compression, channel
        // names and sample type must match what the handler writes, or the sizes would differ for
        // reasons other than the level.
        Imf::Header header(kSide, kSide);
        header.compression() = Imf::DWAB_COMPRESSION;
        if (level) {
            header.dwaCompressionLevel() = *level;
        }
        Imf::FrameBuffer frame;
        for (int channel = 0; channel < 3; ++channel) {
            const char* name = std::array{"R", "G", "B"}[channel];
            header.channels().insert(name, Imf::Channel(Imf::FLOAT));
            // The three channels are interleaved: each starts at its own float, steps 3 floats to
            // the next pixel and 3 * 32 = 96 floats to the next row.
            frame.insert(name, Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(&pixels[channel]),
                                          3 * sizeof(float), 3 * sizeof(float) * kSide));
        }
        Imf::StdOSStream stream;
        {
            Imf::OutputFile file(stream, header);
            file.setFrameBuffer(frame);
            file.writePixels(kSide);
        }
        // Compares lengths, not bytes. This relies on the level changing how much the pixels
        // shrink.
        EXPECT_EQ(mFolder.Read("a.exr").size(), stream.str().size()) << quality;
    }
}

// Without pixels the writer writes only a file that holds none.
TEST_F(ImageFiles, ADDSWriterNeedsThePixelsItCounts) {
    for (const int bytes : {64, 0}) {
        DDSWriter writer;
        ASSERT_TRUE(writer.Construct(ETextureType::Texture2D, EFORMAT_R32_FLOAT, 4, 4, 1, 1, bytes, 0));
        // Constructing succeeds with either count; it is Write that turns down a null pointer when
        // pixels were promised.
        EXPECT_EQ(writer.Write(mFolder.Path("a.dds"), nullptr), bytes == 0) << bytes;
    }
    // The size is that of the loop's last file, the one without pixels: 4 bytes and the header.
    // The order of the two counts therefore matters.
    EXPECT_EQ(mFolder.Read("a.dds").size(), 4 + sizeof(DDSHeader));
}

TEST_F(ImageFiles, OpenEXRHasEightThreadsUnlessTheHostChoosesOtherwise) {
    // Holds only as long as nothing in this process has chosen a count before, since a choice is
    // kept from then on.
    EXPECT_EQ(Imf::globalThreadCount(), 8) << "set by the fixture's handler";
    // These files share one name without an extension, so the answers come from the contents: yes
    // for OpenEXR and Radiance, no for PNG and for a file that does not exist.
    EXPECT_TRUE(EXRHandler::IsPreferedHandler(mFolder.Write("image", SampleEXRFiles()[0]).Text()));
    EXPECT_FALSE(EXRHandler::IsPreferedHandler(mFolder.Write("image", SamplePNGFiles()[0]).Text()));
    EXPECT_TRUE(EXRHandler::IsPreferedHandler(mFolder.Write("image", SampleRadianceFiles()[0]).Text()));
    EXPECT_FALSE(EXRHandler::IsPreferedHandler(mFolder.Path("none").Text()));
    // The pairs run in order and build on each other: -1 is ignored and leaves the 3 that was set
    // just before, while 0 is a real choice.
    for (const auto& [count, expected] : {std::pair(3, 3), {-1, 3}, {0, 0}, {8, 8}, {2, 2}}) {
        EXRHandler::maxThreads(count);
        EXPECT_EQ(Imf::globalThreadCount(), expected) << count;
    }
    const EXRHandler another;
    EXPECT_EQ(Imf::globalThreadCount(), 2) << "a chosen count stays";
    EXRHandler::maxThreads(0);
    // A choice of 0 must be told apart from no choice at all; otherwise this handler would put the
    // default of 8 back.
    const EXRHandler third;
    EXPECT_EQ(Imf::globalThreadCount(), 0) << "and a choice of none";
    // Leaves the process with worker threads again for the tests that run after this one.
    EXRHandler::maxThreads(2);
}

TEST_F(ImageFiles, SizesAreReadFromTheHeaderAlone) {
    const std::string header = "#?RGBE\nFORMAT=32-bit_rle_rgbe\n\n", radiance = header + "-Y 3 +X 5\n";
    // An encoded scanline of 255 pixels holds at least three runs of each component and its marker.
    const std::string encoded = header + "-Y 2 +X 255\n";
    // Uncompressed, a file cannot hold a sample of any of its channels in less than two bytes.
    const std::string flat = SampleEXRFiles()[0];
    // Points at the size field of the window's attribute. The four coordinates follow it, with
    // yMax last at 4 + 3 * 4 = 16 bytes on.
    const std::size_t windowBytes = flat.find("dataWindow") + sizeof "dataWindow" + sizeof "box2i";
    const std::size_t windowMaxY = windowBytes + 16;
    // Claims a height by moving the window's last row. The sample's window begins at row 10, so 4
    // rows would end at 13.
    const auto rows = [&](std::size_t height) { return Patched(flat, windowMaxY, 10 + height - 1); };
    // OpenEXR's own check of a header refuses an aspect ratio of 0.
    const std::size_t aspect = flat.find("pixelAspectRatio") + sizeof "pixelAspectRatio" + sizeof "float" + 4;
    // Every header of a file with several parts is checked, not only the first.
    const std::string parts = MakeTwoPartEXRFile();
    // The first "part1" in the file is the value of the second header's name, and the four bytes
    // before a value are its size.
    const std::size_t secondNameBytes = parts.find("part1") - 4;
    // The sample is 6 wide, so a row takes at least 12 bytes a channel. Dividing the file's size
    // by 48 leaves room for four channels, dividing by 24 for no more than two. The Radiance cases
    // sit right at their limit: 5 x 3 pixels of 4 bytes pass with 60 bytes and fail with 59. The
    // last case loses the digit of its width.
    const std::pair<std::string, std::optional<vec2<int>>> cases[] = {
        {rows(flat.size() / 48 - 1), vec2<int>(6, flat.size() / 48 - 1)},
        {rows(flat.size() / 24), std::nullopt},
        {radiance + std::string(5 * 3 * 4, '\1'), vec2<int>(5, 3)},
        {radiance + std::string(5 * 3 * 4 - 1, '\1'), std::nullopt},
        {encoded + std::string(2 * (4 + 4 * 3 * 2), '\1'), vec2<int>(255, 2)},
        {encoded + std::string(2 * (4 + 4 * 3 * 2) - 1, '\1'), std::nullopt},
        {SampleEXRFiles()[0], vec2<int>(6, 4)},
        {parts, vec2<int>(2, 2)},
        {Patched(parts, secondNameBytes, 0x3FFFFFF0), std::nullopt},
        {Patched(flat, aspect, 0), std::nullopt},
        {Patched(flat, windowBytes, static_cast<std::uint32_t>(flat.size())),
         std::nullopt}, // An attribute longer than the file.
        {SamplePNGFiles()[0], std::nullopt},
        {radiance.substr(0, radiance.size() - 3), std::nullopt}};
    for (const auto& [file, size] : cases) {
        // Starts from a value that no file holds, to show that a failed call leaves both results
        // as they were.
        vec2<int> read(-7);
        EXPECT_EQ(EXRHandler::ReadSizeFromFile(mFolder.Write("image", file).Text(), read.x, read.y),
                  size.has_value());
        EXPECT_EQ(read, size.value_or(vec2<int>(-7)));
    }
}

// An image holds fewer than 2^32 bytes of floats; a larger one is refused before anything is allocated.
TEST_F(ImageFiles, ImpossibleBuffersLeaveTheHandlerEmpty) {
    const float pixel[4] = {};
    TestAllocator allocator;
    allocator.FailFrom(1 << 20);
    // Chosen against careless checks: -1 * -1 is a positive 1, the next two have 2^32 pixels,
    // which is 0 in 32 bits, and 16384 x 16384 pixels of 16 bytes are exactly 2^32 bytes, one more
    // than allowed.
    for (const vec2<int> size :
         {vec2<int>(-1, -1), vec2<int>(65536, 65536), vec2<int>(1 << 30, 4), vec2<int>(16384, 16384)}) {
        // Gives the handler a valid image first, so that its emptiness afterwards is the work of
        // the refused call. A failed read differs: it keeps the old image. The source holds a
        // single pixel, so the size has to be refused before any copying.
        ASSERT_TRUE(mHandler.setFromBuffer(pixel, 1, 1, true));
        EXPECT_FALSE(mHandler.setFromBuffer(pixel, size.x, size.y, true));
        EXPECT_EQ(mHandler.internalBuffer(), nullptr);
        EXPECT_EQ(mHandler.width(), -1);
    }
    EXPECT_LT(allocator.LargestRequest(), 1u << 16);
}

TEST_F(ImageFiles, ImagesAreNotReadWithoutRoomForTheirPixels) {
    const std::string grey = SampleEXRFiles()[3];
    ASSERT_TRUE(Read(grey));
    DDSReader reader;
    ASSERT_TRUE(reader.Load(mFolder.Write("image.dds", SampleDDSFiles()[2])));
    ImageDescription description;

    TestAllocator allocator;
    // A grey image needs two buffers. For 6 x 4 pixels the colours take 24 * 16 = 384 bytes and
    // the grey 24 * 4 = 96, so this limit stops the first and the later limit of 96 stops the
    // second.
    allocator.FailFrom(6 * 4 * sizeof(Color));
    EXPECT_FALSE(Read(grey)) << "a grey image without room for its colours";
    allocator.FailFrom(6 * 4 * sizeof(float));
    EXPECT_FALSE(Read(grey)) << "nor without room for the grey";
    allocator.FailFrom(6 * 4 * sizeof(Color));
    EXPECT_FALSE(Read(SampleEXRFiles()[0]));
    allocator.FailFrom(4 * 18 * sizeof(Color));
    EXPECT_FALSE(Read(SampleEXRFiles()[4])) << "luminance and chroma";
    allocator.Fail(true);
    EXPECT_FALSE(Pixels(reader.Load(description, 8, 8, 1)));
    allocator.Fail(false);
    // A failed allocation must not use up the level: the same request works once memory is to be
    // had again.
    EXPECT_TRUE(Pixels(reader.Load(description, 8, 8, 1))) << "the level is still there";

    // A file cut short after it was opened, beyond what was read ahead of its header.
    const std::vector<float> texels(64 * 64);
    DDSWriter writer;
    ASSERT_TRUE(
        writer.Construct(ETextureType::Texture2D, EFORMAT_R32_FLOAT, 64, 64, 1, 1, 64 * 64 * 4, 64 * 4));
    const KString cut = mFolder.Path("cut.dds");
    ASSERT_TRUE(writer.Write(cut, texels.data()));
    ASSERT_TRUE(reader.Load(cut));
    // The texels take 16,384 bytes and the file is cut to 8,192 after the reader has accepted it.
    // The size checked on opening no longer holds, so the read itself has to notice the shortage.
    std::filesystem::resize_file(cut.Text(), 64 * 64 * 2);
    EXPECT_FALSE(Pixels(reader.Load(description, 64, 64, 1)));
}

TEST_F(ImageFiles, EveryFormatThatDDSNamesReadsBack) {
    // These are written for other programs, but would need converting here.
    const std::set refusedByReader = {EFORMAT_B5G6R5, EFORMAT_B5G5R5A1, EFORMAT_R8G8B8X8};
    // Room for 8 x 4 texels of 16 bytes. Each format gets all 512 bytes, and those with smaller
    // texels are compared just over the part they use.
    const Bytes data = RandomBytes(8 * 4 * 16);
    const KString path = mFolder.Path("a.dds");
    int named = 0;
    for (int value = 0; value < NUM_OF_FORMATS; ++value) {
        SCOPED_TRACE(value);
        const auto format = static_cast<EFormat>(value);
        DDSWriter writer;
        const bool constructed =
            writer.Construct(ETextureType::Texture2D, format, 8, 4, 1, 1, data.size(), 0);
        // A writer whose construction failed must also refuse to write, so the two results have to
        // agree for each format.
        ASSERT_EQ(writer.Write(path, data.data()), constructed);
        if (!constructed) {
            continue;
        }
        ++named;

        DDSReader reader;
        ASSERT_EQ(reader.Load(path), !refusedByReader.contains(format));
        ImageDescription description;
        const Pixels pixels = reader.Load(description, 8, 4, 1);
        ASSERT_EQ(pixels == nullptr, refusedByReader.contains(format));
        if (pixels) {
            // L8 is written as a luminance file, which the reader takes as R8_UNORM.
            EXPECT_TRUE(reader.IsCompatibleWithFormat(format == EFORMAT_L8 ? EFORMAT_R8_UNORM : format));
            const int bits =
                format == EFORMAT_R1_UNORM ? 1 : AFormatConvertor::GetFormatDesc(format).mBitsPerPixel;
            // 32 texels take 32 * bits / 8 bytes: 4 for a format of one bit, 128 for one of 32
            // bits.
            EXPECT_EQ(BytesAt(pixels->Data(), description.dataSize), BytesAt(data.data(), 8 * 4 * bits / 8));
            // A row of 8 pixels, or of two blocks of 4 x 4.
            const int blockBytes = AFormatConvertor::BytesPerBlock(format);
            // A row of 8 pixels has 8 * bits / 8 bytes, which is the number of bits itself. With
            // blocks it is two blocks, so blocks of 8 bytes give 16.
            EXPECT_EQ(description.bytesPerRow, blockBytes > 0 ? 2 * blockBytes : bits);
            EXPECT_EQ(
                std::tuple(description.width, description.height, description.depth, description.format),
                std::tuple(8, 4, 1, reader.Format()));
        }
    }
    // Guards the loop above, which skips a format that cannot be constructed: if one were lost,
    // the rest would still pass. The number changes when the writer learns or drops a format.
    EXPECT_EQ(named, 69);
}

// A classic header's pixel format is taken by the first row of the published table that it matches: read as
// that row's format, or refused as one whose pixels would need converting.
TEST_F(ImageFiles, ClassicPixelFormatsAreTakenByTheFirstRowTheyMatch) {
    using enum DDSPixelFormat::Flags;
    constexpr std::uint32_t kRGBA = kRGB | kAlphaPixels;
    // Both mean that the file is refused: kConverts for a layout that the table names but whose
    // pixels cannot be used as they are, kUnnamed for one that matches no row.
    constexpr EFormat kConverts = EFORMAT_DONTCARE, kUnnamed = EFORMAT_UNKNOWN;
    // The masks matter as much as the bit count. Of the two layouts with 10-bit colours, red in
    // bits 20 to 29 is read as R10G10B10A2 and red in bits 0 to 9 is refused. Some formats stand
    // in the FourCC field as a plain number, such as 113 for R16G16B16A16_FLOAT.
    const struct {
        std::uint32_t flags, code; ///< The code is the FourCC, or else the bits of a pixel.
        std::array<std::uint32_t, 4> masks;
        EFormat format;
    } rows[] = {
        {kFourCC, MakeFourCC("DXT1"), {}, EFORMAT_X1_UNORM},
        {kFourCC, MakeFourCC("DXT3"), {}, EFORMAT_X2_UNORM},
        {kFourCC, MakeFourCC("DXT5"), {}, EFORMAT_X3_UNORM},
        {kFourCC, MakeFourCC("DXT2"), {}, EFORMAT_X2_UNORM},
        {kFourCC, MakeFourCC("DXT4"), {}, EFORMAT_X3_UNORM},
        {kFourCC, MakeFourCC("BC4U"), {}, EFORMAT_X4_UNORM},
        {kFourCC, MakeFourCC("BC4S"), {}, EFORMAT_X4_SNORM},
        {kFourCC, MakeFourCC("BC5U"), {}, EFORMAT_X5_UNORM},
        {kFourCC, MakeFourCC("BC5S"), {}, EFORMAT_X5_SNORM},
        {kFourCC, MakeFourCC("ATI1"), {}, EFORMAT_X4_UNORM},
        {kFourCC, MakeFourCC("ATI2"), {}, EFORMAT_X5_UNORM},
        {kFourCC, MakeFourCC("RGBG"), {}, kUnnamed},
        {kFourCC, MakeFourCC("GRGB"), {}, kUnnamed},
        {kRGBA, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, EFORMAT_B8G8R8A8},
        {kRGB, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}, EFORMAT_B8G8R8X8},
        {kRGBA, 32, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}, EFORMAT_R8G8B8A8_UNORM},
        {kRGB, 32, {0x000000FF, 0x0000FF00, 0x00FF0000, 0}, kConverts},
        {kRGB, 32, {0x0000FFFF, 0xFFFF0000, 0, 0}, EFORMAT_R16G16_UNORM},
        {kRGB, 32, {0x000003FF, 0x000FFC00, 0x3FF00000, 0xC0000000}, kConverts},
        {kRGB, 32, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}, EFORMAT_R10G10B10A2_UNORM},
        {kRGB, 24, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}, kConverts},
        {kRGB, 16, {0xF800, 0x07E0, 0x001F, 0}, kConverts},
        {kRGBA, 16, {0x7C00, 0x03E0, 0x001F, 0x8000}, kConverts},
        {kRGB, 16, {0x7C00, 0x03E0, 0x001F, 0}, kConverts},
        {kRGB, 16, {0xE0, 0x1C, 0x03, 0xFF00}, kConverts},
        {kRGB, 8, {0xE0, 0x1C, 0x03, 0}, kConverts},
        {kLuminance, 8, {0xFF, 0, 0, 0}, EFORMAT_R8_UNORM},
        {kLuminance, 16, {0xFFFF, 0, 0, 0}, EFORMAT_R16_UNORM},
        {kLuminance | kAlphaPixels, 16, {0xFF, 0, 0, 0xFF00}, EFORMAT_R8G8_UNORM},
        {kAlphaOnly, 8, {0, 0, 0, 0xFF}, EFORMAT_A8},
        {kFourCC, 36, {}, EFORMAT_R16G16B16A16_UNORM},
        {kFourCC, 110, {}, EFORMAT_R16G16B16A16_SNORM},
        {kFourCC, 111, {}, EFORMAT_R16_FLOAT},
        {kFourCC, 112, {}, EFORMAT_R16G16_FLOAT},
        {kFourCC, 113, {}, EFORMAT_R16G16B16A16_FLOAT},
        {kFourCC, 114, {}, EFORMAT_R32_FLOAT},
        {kFourCC, 115, {}, EFORMAT_R32G32_FLOAT},
        {kFourCC, 116, {}, EFORMAT_R32G32B32A32_FLOAT},
        {kRGB, 32, {0xFFFFFFFF, 0, 0, 0}, EFORMAT_R32_FLOAT},
        {kPalette, 16, {}, kConverts},
        {kPalette, 8, {1, 2, 3, 4}, kConverts},
        {kRGBA, 16, {0x0F00, 0x00F0, 0x000F, 0xF000}, kConverts},
        {kRGB, 16, {0x0F00, 0x00F0, 0x000F, 0}, kConverts},
        {kLuminance, 8, {0x0F, 0, 0, 0xF0}, kConverts},
        {kRGB, 32, {1, 2, 3, 4}, kUnnamed},
        {kPalette | kRGB, 4, {}, kUnnamed},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "row " << &row - rows);
        const bool isFourCC = row.flags & kFourCC;
        // The fields are size, flags, FourCC, bit count and masks. A row's code goes into one of
        // the two middle fields and the other stays 0.
        const DDSPixelFormat pixels{sizeof(DDSPixelFormat),
                                    row.flags,
                                    isFourCC ? row.code : 0,
                                    isFourCC ? 0 : row.code,
                                    {row.masks[0], row.masks[1], row.masks[2], row.masks[3]}};
        DDSReader reader;
        const bool readable = row.format != kConverts && row.format != kUnnamed;
        EXPECT_EQ(reader.Load(mFolder.Write("a.dds", MakeDDSFile(pixels, 1, 0, std::string(1024, '\0')))),
                  readable);
        EXPECT_EQ(reader.Format(), readable ? row.format : EFORMAT_UNKNOWN);
        EXPECT_EQ(reader.IsCompatibleWithFormat(EFORMAT_R8G8B8A8_UNORM),
                  row.format == EFORMAT_R8G8B8A8_UNORM);
        // A format without a number of its own is taken as one that no row names.
        EXPECT_EQ(reader.IsCompatibleWithFormat(EFORMAT_L8), row.format == kUnnamed);
        if (readable) {
            EXPECT_TRUE(reader.IsCompatibleWithFormat(row.format));
        }
    }
}

// The published header flags and capabilities, which other programs read.
TEST_F(ImageFiles, DDSHeadersDescribeTheirShape) {
    using enum ETextureType;
    // Neighbouring rows show what sets a bit. A pitch of 16 instead of 0 turns 0x1007 into 0x100F.
    // The compressed row is given a pitch of 99, but stores the data's 64 bytes with flag 0x80000
    // instead. Three levels add 0x20000 and a depth of 3 adds 0x800000, while a single level is
    // written as a count of 0. R32_UINT has no classic description, so it goes into the extended
    // header.
    const struct {
        ETextureType type;
        EFormat format;
        int depth, levels, pitch;
        std::array<std::uint32_t, 5> words; ///< Flags, pitch or linear size, depth, level count, caps.
        std::uint32_t caps2;
        std::array<std::uint32_t, 4> extended; ///< Format, dimension, flags and array size; none if 0.
        std::array<std::uint32_t, 4> pixels;   ///< The pixel format's flags, FourCC, bits and red mask.
    } cases[] = {
        {Texture2D, EFORMAT_R8G8B8A8_UNORM, 1, 1, 16, {0x100F, 16, 0, 0, 0x1000}, 0, {}, {0x41, 0, 32, 0xFF}},
        {Texture2D, EFORMAT_R8G8B8A8_UNORM, 1, 1, 0, {0x1007, 0, 0, 0, 0x1000}, 0, {}, {0x41, 0, 32, 0xFF}},
        {Texture2D, EFORMAT_R8G8B8X8, 1, 1, 0, {0x1007, 0, 0, 0, 0x1000}, 0, {}, {0x40, 0, 32, 0xFF}},
        {Texture2D,
         EFORMAT_X1_UNORM,
         1,
         1,
         99,
         {0x81007, 64, 0, 0, 0x1000},
         0,
         {},
         {4, MakeFourCC("DXT1"), 0, 0}},
        {Texture2D,
         EFORMAT_R8G8B8A8_UNORM,
         1,
         3,
         16,
         {0x2100F, 16, 0, 3, 0x401008},
         0,
         {},
         {0x41, 0, 32, 0xFF}},
        {Volume,
         EFORMAT_R8G8B8A8_UNORM,
         3,
         2,
         0,
         {0x821007, 0, 3, 2, 0x401008},
         0x200000,
         {},
         {0x41, 0, 32, 0xFF}},
        {Cube, EFORMAT_R8G8B8A8_UNORM, 1, 1, 16, {0x100F, 16, 0, 0, 0x1008}, 0xFE00, {}, {0x41, 0, 32, 0xFF}},
        {Cube,
         EFORMAT_R32_UINT,
         1,
         1,
         0,
         {0x1007, 0, 0, 0, 0x1008},
         0xFE00,
         {42, 3, 4, 1},
         {4, DDSHeaderDX10::kFourCC, 0, 0}},
        {Texture1D,
         EFORMAT_R32_UINT,
         1,
         1,
         0,
         {0x1007, 0, 0, 0, 0x1000},
         0,
         {42, 2, 0, 1},
         {4, DDSHeaderDX10::kFourCC, 0, 0}},
        {Volume,
         EFORMAT_R32_UINT,
         2,
         1,
         32,
         {0x80100F, 32, 2, 0, 0x1008},
         0x200000,
         {42, 4, 0, 1},
         {4, DDSHeaderDX10::kFourCC, 0, 0}},
        {Texture2D, EFORMAT_L8, 1, 1, 8, {0x100F, 8, 0, 0, 0x1000}, 0, {}, {0x20000, 0, 8, 0xFF}},
        {Texture2D, EFORMAT_B5G5R5A1, 1, 1, 16, {0x100F, 16, 0, 0, 0x1000}, 0, {}, {0x41, 0, 16, 0x7C00}},
        {Texture2D, EFORMAT_B5G6R5, 1, 1, 16, {0x100F, 16, 0, 0, 0x1000}, 0, {}, {0x40, 0, 16, 0xF800}},
        {Texture2D, EFORMAT_R32_FLOAT, 1, 1, 32, {0x100F, 32, 0, 0, 0x1000}, 0, {}, {4, 114, 0, 0}},
    };
    const Bytes data = RandomBytes(64);
    DDSWriter writer; // One for all: each construction starts afresh.
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        ASSERT_TRUE(writer.Construct(c.type, c.format, 8, 4, c.depth, c.levels, data.size(), c.pitch));
        ASSERT_TRUE(writer.Write(mFolder.Path("a.dds"), data.data()));
        const std::string file = mFolder.Read("a.dds");
        // Reads a word at an offset from the start of the file, header mark included. It copies
        // the bytes, so the offset need not be aligned for the type.
        const auto word = [&](std::size_t offset) {
            std::uint32_t value;
            std::memcpy(&value, &file[offset], sizeof value);
            return value;
        };
        // These words do not vary with the case: the header's own size of 124, then height 4 and
        // width 8.
        EXPECT_EQ((std::array{word(4), word(12), word(16)}), (std::array<std::uint32_t, 3>{124, 4, 8}));
        EXPECT_EQ((std::array{word(8), word(20), word(24), word(28), word(108)}), c.words);
        EXPECT_EQ(word(112), c.caps2);
        EXPECT_EQ((std::array{word(80), word(84), word(88), word(92)}), c.pixels);
        const bool extended = c.extended[0] != 0;
        // 4 + 124 = 128 bytes come before the pixels, and the extended header adds five words, 20
        // bytes. With 64 bytes of data the file has 192 or 212.
        ASSERT_EQ(file.size(), 128 + (extended ? 20 : 0) + data.size());
        if (extended) {
            EXPECT_EQ(word(84), DDSHeaderDX10::kFourCC);
            // Checked only with an extended header, because without one offset 128 is already the
            // first pixel.
            EXPECT_EQ((std::array{word(128), word(132), word(136), word(140)}), c.extended);
        }
    }
}

TEST_F(ImageFiles, DDSExtendedHeadersNameAKnownDimension) {
    // The dimension is the second word of the extended header, which begins at offset 128.
    constexpr std::size_t kHeight = 12, kDimension = 132;
    const std::string file = SampleDDSFiles()[2];
    const struct {
        std::uint32_t dimension, height;
        std::optional<ETextureType> type;
    } cases[] = {{DDSHeaderDX10::k1D, 1, ETextureType::Texture1D},
                 {DDSHeaderDX10::k2D, 8, ETextureType::Texture2D},
                 {DDSHeaderDX10::k3D, 8, ETextureType::Volume},
                 {DDSHeaderDX10::k1D, 8, std::nullopt},
                 {0, 8, std::nullopt},
                 {1, 1, std::nullopt},
                 {5, 8, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dimension << ", height " << c.height);
        const KString path =
            mFolder.Write("a.dds", Patched(Patched(file, kDimension, c.dimension), kHeight, c.height));
        DDSReader reader;
        ASSERT_EQ(reader.Load(path), c.type.has_value());
        // The image handler has to reach the same verdict as the reader used directly.
        EXPECT_EQ(LoadsThroughImageHandler(path), c.type.has_value());
        if (c.type) {
            EXPECT_EQ(reader.TextureType(), *c.type);
        }
    }
    // A file that ends inside its extended header is no file.
    EXPECT_FALSE(DDSReader().Load(mFolder.Write("a.dds", file.substr(0, kDimension + 4))));
}

// Other programs write a count of 0, or leave out the flag, for a file of one level.
TEST_F(ImageFiles, DDSLevelCountsOfNoneMeanOne) {
    constexpr std::size_t kFlags = 8, kMipCount = 28;
    constexpr std::uint32_t kShape = 0x1007;
    const std::string file = SampleDDSFiles()[2];
    const struct {
        std::uint32_t flags, count;
        int levels;
    } cases[] = {{kShape | DDSHeader::kHasMipCount, 0, 1},
                 {kShape | DDSHeader::kHasMipCount, 1, 1},
                 {kShape | DDSHeader::kHasMipCount, 2, 2},
                 {kShape, 2, 1}};
    for (const auto& c : cases) {
        DDSReader reader;
        ASSERT_TRUE(
            reader.Load(mFolder.Write("a.dds", Patched(Patched(file, kFlags, c.flags), kMipCount, c.count))));
        EXPECT_EQ(reader.Mipmaps(), c.levels) << c.flags << ", " << c.count;
    }
}

// A face of 2^56 bytes is the largest that a header may claim, in one level or in all; its pixels are read
// only when asked for.
TEST_F(ImageFiles, DDSFacesAreTakenUpToTheirBound) {
    constexpr std::size_t kHeight = 12, kWidth = 16, kMipCount = 28, kFormat = 128;
    // 2^26 x 2^26 texels of 2^4 bytes make exactly 2^56. A second level would add 2^54, and twice
    // the height makes 2^57, so both of those are refused. No such pixels exist in the file, which
    // shows that Load looks at the header alone.
    constexpr std::uint32_t kFloat4 = 2, kSide = 1u << 26; // 16 bytes a texel
    const std::string file = Patched(Patched(SampleDDSFiles()[2], kFormat, kFloat4), kWidth, kSide);
    const struct {
        std::uint32_t height, levels;
        bool loads;
    } cases[] = {{kSide, 1, true}, {kSide, 2, false}, {2 * kSide, 1, false}};
    for (const auto& c : cases) {
        DDSReader reader;
        EXPECT_EQ(reader.Load(
                      mFolder.Write("a.dds", Patched(Patched(file, kHeight, c.height), kMipCount, c.levels))),
                  c.loads)
            << c.height << ", " << c.levels;
    }
    // A volume of 2^12 such faces, whose size would wrap round in 64 bits.
    constexpr std::size_t kDepth = 24, kDimension = 132;
    DDSReader reader;
    // 2^12 slices of 2^56 bytes are 2^68, which is 0 in 64 bits. A check of the finished product
    // would let it pass, so the bound has to be tested before multiplying.
    EXPECT_FALSE(reader.Load(mFolder.Write(
        "a.dds", Patched(Patched(Patched(Patched(file, kHeight, kSide), kMipCount, 1), kDepth, 1u << 12),
                         kDimension, DDSHeaderDX10::k3D))));
}

TEST_F(ImageFiles, DDSLevelsOfACubeComeWithAllFaces) {
    const std::string file = SampleDDSFiles()[0], data = file.substr(128);
    DDSReader reader;
    ASSERT_TRUE(reader.Load(mFolder.Write("cube", file)));
    EXPECT_EQ(reader.TextureType(), ETextureType::Cube);
    // The larger level is passed over, so the next request is for the 4 x 4 one.
    EXPECT_TRUE(reader.SkipMipLevel(0));
    ImageDescription description;
    const Pixels level = reader.Load(description, 4, 4, 1);
    EXPECT_EQ(std::tuple(description.width, description.height, description.textureType),
              std::tuple(4, 4, ETextureType::Cube));
    std::string expected;
    for (int face = 0; face < 6; ++face) {
        // The file keeps the levels of a face together: 32 bytes for 8 x 8, then 8 for 4 x 4, 40
        // in all. The small level of face 1 thus starts at 40 + 32 = 72. The reader has to gather
        // six separate pieces into one run.
        expected += data.substr(face * 40 + 32, 8);
    }
    // The description's dataSize covers one face, 8 bytes here, while the pixels hold all six, 48
    // bytes.
    EXPECT_EQ(std::string(static_cast<char*>(level->Data()), 6 * description.dataSize), expected);

    // The missing byte is the last of face 5's small level. The large level of that face ends
    // before it, so just the request for 4 x 4 fails.
    ASSERT_TRUE(reader.Load(mFolder.Write("cut", file.substr(0, file.size() - 1))));
    EXPECT_TRUE(Pixels(reader.Load(description, 8, 8, 1))) << "the whole levels of a cut file stay readable";
    EXPECT_FALSE(Pixels(reader.Load(description, 4, 4, 1)));
    // A side of 0 matches no level and must be refused in each of the three places.
    for (const vec3<int> size : {vec3<int>(0, 8, 1), vec3<int>(8, 0, 1), vec3<int>(8, 8, 0)}) {
        EXPECT_FALSE(Pixels(reader.Load(description, size.x, size.y, size.z)));
    }
}

} // namespace
} // namespace Vyr::Test
