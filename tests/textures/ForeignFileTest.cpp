// Image files cross to and from programs that we did not write: OpenImageIO and the NVIDIA texture tools.

#include "textures/TextureFixture.h"
#include "vyr/textures/images/DDSWriter.h"
#include "vyr/textures/images/EXRHandler.h"

#include <sstream>

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::HasSubstr;
using testing::Pointwise;
using Color = vec4<float>;

// Runs outside tools through mFolder and compares what both sides make of the same files. Dump
// gives their reading of our files and Acquire our reading of theirs, so a test writes with one
// side and checks with the other.
class ForeignFiles : public TextureFixture {
protected:
    /// Every channel of every pixel, as OpenImageIO reads them; bytes stay whole numbers.
    std::vector<double> Dump(const std::string& names) {
        std::istringstream lines(mFolder.Run("oiiotool --dumpdata " + names));
        std::vector<double> values;
        for (std::string line; std::getline(lines, line);) {
            // Only lines that name a pixel carry channels, after their first colon. Any other line
            // becomes an empty stream and adds nothing, so its digits cannot slip in as channel
            // values.
            std::istringstream numbers(line.find("Pixel") == line.npos ? ""
                                                                       : line.substr(line.find(':') + 1));
            values.insert(values.end(), std::istream_iterator<double>(numbers), {});
        }
        return values;
    }

    AutoPtr<ASimpleTexture> Acquire(std::string_view name, EFormat format, int mipLevels = 1) {
        AutoPtr<ASimpleTexture> texture;
        Textures().Acquire(mFolder.Path(name), 0, 0, 0, format, mipLevels, EResizeMethod::Default,
                           EResourceUsage::Default, EAccessFlags::Read, texture);
        // A failed load throws, which fails the test with the name of the file, so callers may use
        // the pointer without a check.
        return texture ? texture : throw std::runtime_error("cannot load " + std::string(name));
    }
};

TEST_F(ForeignFiles, AreRead) {
    // Orange, with a blue bottom right quarter.
    mFolder.Run(
        "oiiotool --pattern constant:color=1,0.5,0.25 32x32 3 --fill:color=0,0.25,1 16x16+16+16 "
        "-d half -o half.exr -d float --tile 16 16 -o tiled.exr --scanline -o a.hdr -d uint16 -o deep.png "
        "-d uint8 -o a.png -o a.jpg");
    for (const char* name : {"half.exr", "tiled.exr", "a.hdr", "deep.png", "a.png", "a.jpg"}) {
        SCOPED_TRACE(name);
        const AutoPtr<ASimpleTexture> texture = Acquire(name, EFORMAT_R32G32B32A32_FLOAT);
        ASSERT_EQ(texture->LevelSize(0), vec3<int>(32, 32, 1));
        const Bytes bytes = ReadSurface(texture);
        const auto* pixels = reinterpret_cast<const Color*>(bytes.data());
        // Pixel 31 ends the top row, above the fill that starts at row 16, and the last pixel lies
        // inside it. A picture read upside down would show blue at the first, and a mirrored one
        // orange at the second.
        EXPECT_LT(Length(pixels[31] - Color(1, 0.5f, 0.25f, 1)), 0.02f);
        EXPECT_LT(Length(pixels[32 * 32 - 1] - Color(0, 0.25f, 1, 1)), 0.02f);
        EXPECT_FALSE(texture->HasAlpha());
    }
}

// The reader refuses a file that is too small for its header's claim. No honest one may fall under that.
TEST_F(ForeignFiles, BlackImagesPassTheSizeCheckInEveryCompressionAndFailItCut) {
    const std::string compressions[] = {"none", "rle", "zip", "piz", "pxr24", "b44a", "dwab"};
    std::string command = "oiiotool --create 4096x256 1 --chnames Y -d half";
    for (const std::string& compression : compressions) {
        command += " --compression " + compression + " -o " + compression + ".exr";
    }
    mFolder.Run(command);
    for (const std::string& compression : compressions) {
        SCOPED_TRACE(compression);
        int width = 0, height = 0;
        EXPECT_TRUE(EXRHandler::ReadSizeFromFile(mFolder.Path(compression + ".exr").Text(), width, height));
        EXPECT_EQ(vec2<int>(width, height), vec2<int>(4096, 256));
    }
    // The first three fill their bound almost exactly, so a file cut to three quarters is refused; zip comes
    // within two thirds of its own, so one cut to a half is.
    const std::pair<std::string, int> kCuts[] = {{"none", 3}, {"rle", 3}, {"b44a", 3}, {"zip", 2}};
    for (const auto& [compression, quarters] : kCuts) {
        SCOPED_TRACE(compression);
        const std::string whole = mFolder.Read(compression + ".exr");
        int width = 0, height = 0;
        // The cut takes only the tail, so the header still claims 4096 by 256 and just the data
        // falls short. Of 1000 bytes, three quarters would keep 750 and two 500.
        EXPECT_FALSE(EXRHandler::ReadSizeFromFile(
            mFolder.Write("cut.exr", std::string_view(whole).substr(0, whole.size() * quarters / 4)).Text(),
            width, height));
    }
}

TEST_F(ForeignFiles, DDSChainsAndCubesAreRead) {
    std::string faces = "oiiotool";
    for (int face = 0; face < 6; ++face) {
        faces += " --pattern constant:color=" + std::to_string(face * 0.2) + ",1,0 8x8 3 -d uint8 -o " +
                 std::to_string(face) + ".png";
    }
    mFolder.Run(faces +
                " && nvassemble -cube 0.png 1.png 2.png 3.png 4.png 5.png -o cube.dds"
                " && nvcompress -nocuda -rgb cube.dds chain.dds && nvcompress -nocuda -bc1 5.png blocks.dds");

    const AutoPtr<ASimpleTexture> cube =
        Acquire("chain.dds", EFORMAT_UNKNOWN, TextureAttribute::kFullMipChain);
    EXPECT_EQ(cube->TextureType(), ETextureType::Cube);
    ASSERT_EQ(cube->MipLevels(), 4);
    for (int index = 0; index < 6 * 4; ++index) {
        const Bytes bgra = ReadSurface(cube, index);
        // Surfaces are numbered face by face with four levels each, and the division drops its
        // remainder before the multiplication: index 13 is level 1 of face 3 and expects 3 * 51 =
        // 153, its red of 0.6 as a byte. Red is the last byte but one of a pixel in B, G, R, A
        // order.
        EXPECT_NEAR(bgra[bgra.size() - 2], index / 4 * 51, 1) << index;
    }
    EXPECT_THAT(TakeCalls(mDevice, "GenerateMipMaps"), IsEmpty());

    const AutoPtr<ASimpleTexture> blocks =
        Acquire("blocks.dds", EFORMAT_UNKNOWN, TextureAttribute::kFullMipChain);
    EXPECT_EQ(blocks->Format(), EFORMAT_X1_UNORM);
    const std::string file = mFolder.Read("blocks.dds");
    // The last level, 1x1, still takes a whole block of 8 bytes, and it ends the file.
    EXPECT_EQ(ReadSurface(blocks, 3), BytesAt(&file[file.size() - 8], 8));
}

TEST_F(ForeignFiles, ReadOurOpenEXR) {
    // 1000.25 has no exact half, as halves lie 0.5 apart there, so the exact comparison below also
    // shows that the file keeps full floats.
    const std::vector<float> rgba = {0.5f, 2, 1000.25f, 1, 0.125f, 0, 3, 0.5f},
                             rgb(rgba.begin(), rgba.begin() + 6);
    EXRHandler handler;
    ASSERT_TRUE(handler.setFromBuffer(rgba.data(), 1, 2, true) &&
                handler.WriteToFile(mFolder.Path("a.exr").Text(), false, 0));
    EXPECT_THAT(Dump("a.exr"), Pointwise(testing::Eq(), rgba));

    ASSERT_TRUE(handler.setFromBuffer(rgb.data(), 2, 1, false) &&
                handler.WriteToFile(mFolder.Path("b.exr").Text(), true, 45));
    // Both files are described in one output, so a match shows that one of them has the property,
    // not which. dwab is lossy, so pixels kept that way could not be compared for equality.
    const std::string info = mFolder.Run("oiiotool --info -v a.exr b.exr");
    EXPECT_THAT(info, HasSubstr("\"piz\""));
    EXPECT_THAT(info, HasSubstr("\"dwab\""));
    EXPECT_THAT(info, HasSubstr("3 channel, float"));
}

TEST_F(ForeignFiles, ReadOurDDSChainsAndCubes) {
    // A 2x2 level of 16 bytes and a 1x1 level of 4 make 20 bytes a face. The plain chain uses the
    // first 20 of the 120 random bytes, and the cube all of them.
    constexpr int kTop = 2 * 2 * 4, kFace = kTop + 4;
    const Bytes data = RandomBytes(6 * kFace);
    DDSWriter writer;
    ASSERT_TRUE(writer.Construct(ETextureType::Texture2D, EFORMAT_R8G8B8A8_UNORM, 2, 2, 1, 2, kFace, 8));
    ASSERT_TRUE(writer.Write(mFolder.Path("chain.dds"), data.data()));
    ASSERT_TRUE(writer.Construct(ETextureType::Cube, EFORMAT_R8G8B8A8_UNORM, 2, 2, 1, 2, data.size(), 8));
    ASSERT_TRUE(writer.Write(mFolder.Path("cube.dds"), data.data()));
    // Level 1 goes into a file of its own, so that the dump lists its 4 bytes after the 16 of the
    // top level.
    mFolder.Run("oiiotool chain.dds --selectmip 1 -o level1.tif");

    // OpenImageIO stacks the faces. It misreads the lower levels of a cube, but has to step over them.
    Bytes expected(data.begin(), data.begin() + kFace);
    for (auto face = data.begin(); face != data.end(); face += kFace) {
        expected.insert(expected.end(), face, face + kTop);
    }
    EXPECT_THAT(Dump("chain.dds level1.tif cube.dds"), Pointwise(testing::Eq(), expected));
}

} // namespace
} // namespace Vyr::Test
