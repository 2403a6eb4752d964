/*
 * Loads textures from files and from pixels in memory through the device's texture cache and
 * compares the texels, keys, messages and device calls that result. The fixture writes small DDS
 * and EXR files into a scratch folder and hands back their interned paths; Load or a direct
 * Acquire turns these into textures, and ReadSurface brings the texels back. A texture leaves the
 * cache with its last user, so the smart pointers a test holds decide what is still cached. The
 * member mTexture is the output of many acquires, each of which replaces what it held before.
 */
#include "textures/TextureFixture.h"
#include "vyr/objects/OS.h"
#include "vyr/textures/LODTexture.h"
#include "vyr/textures/images/DDSWriter.h"
#include "vyr/textures/images/EXRHandler.h"

#include <numeric>

namespace Vyr::Test {
namespace {

using namespace Devices;

namespace fs = std::filesystem;
using enum ETextureResult;

constexpr EFormat kRGBA = EFORMAT_R8G8B8A8_UNORM;
constexpr EResizeMethod kResize = EResizeMethod::Default;

class TextureCaching : public TextureFixture {
protected:
    // The data holds the levels one after another, largest first. Two levels of a 2x2 picture with
    // one byte per texel take 4 + 1 = 5 bytes.
    UString* WriteDDS(std::string_view name, EFormat format, vec2<int> size, int levels, const Bytes& data) {
        DDSWriter writer;
        writer.Construct(ETextureType::Texture2D, format, size.x, size.y, 1, levels, data.size(), 0);
        EXPECT_TRUE(writer.Write(mFolder.Path(name), data.data()));
        return Intern(mFolder.Path(name));
    }

    UString* WriteEXR(std::string_view name, int width, int height) {
        EXRHandler handler;
        // Three floats per pixel, all 0.5. The temporary vector lives until the call has ended, so
        // the handler may read from it during the call.
        handler.setFromBuffer(std::vector(width * height * 3, 0.5f).data(), width, height, false);
        EXPECT_TRUE(handler.WriteToFile(mFolder.Path(name).Text(), false, 0));
        return Intern(mFolder.Path(name));
    }

    // Loads through the public shortcut, on the fixture's device unless another is given. A
    // failure is reported but does not stop the test.
    AutoPtr<ASimpleTexture> Load(UString* name, int sizeExponent = -1, AVirtualDevice* device = nullptr) {
        AutoPtr<ASimpleTexture> texture;
        EXPECT_EQ(AcquireTexture(texture, device ? device : mDevice, name, kResize, sizeExponent), Success);
        return texture;
    }

    AutoPtr<ASimpleTexture> mTexture;
};

TEST_F(TextureCaching, AFileIsLoadedOncePerVersionAndDevice) {
    UString* name = WriteEXR("a.exr", 3, 2);
    // The file exists, but without leave to create, only the cache is searched, and it is still
    // empty.
    EXPECT_EQ(Textures().Acquire(mTexture, name, kResize, -1, 0, 1, nullptr, ETextureCacheFlags::None),
              NotFound);
    const AutoPtr<ASimpleTexture> first = Load(name);
    EXPECT_EQ(Load(name), first);
    EXPECT_EQ(first->GetFileName(), name);
    EXPECT_NE(Load(name, -1, CreateDiagDevice()), first);

    // The time of change is part of the key, so moving it back an hour makes the same path count
    // as another version, although the contents are equal.
    fs::last_write_time(name->Text(), fs::last_write_time(name->Text()) - std::chrono::hours(1));
    const AutoPtr<ASimpleTexture> second = Load(name);
    EXPECT_NE(second, first);
    // Removal only takes the entry out; the texture lives on in the test's pointer. The next load
    // therefore has to make a new one.
    EXPECT_EQ(Textures().RemoveByName(second->Name()), Success);
    EXPECT_EQ(Textures().RemoveByName(second->Name()), NotFound);
    EXPECT_NE(Load(name), second);
    // Only the first texture is left: the second was removed by name, and the one loaded after it
    // went with its temporary pointer. The other device has a cache of its own.
    EXPECT_EQ(Textures().Count(), 1) << "a texture leaves with its last user";
}

TEST_F(TextureCaching, Keys) {
    UString* name = WriteEXR("a.exr", 3, 2);
    OS::FileStatus status;
    OS::wstat(name->View(), status);
    char device[32];
    std::snprintf(device, sizeof device, "0x%016lx", reinterpret_cast<unsigned long>(mDevice));
    // A key is the path, the arguments, the file's time of change as text, "0_VD" and the device's
    // address in 16 hexadecimal digits. The address keeps textures of different devices apart.
    const auto key = [&](const char* arguments) {
        return Intern(KString(name) + arguments + OS::wctime(status.modificationTime) + "0_VD" + device);
    };

    // An exponent of -1 adds nothing to the key, which has "21_7_" here. The exponent 3 in the
    // next call puts "3_" before the 7.
    Textures().Acquire(mTexture, name, EResizeMethod::Pad, -1, 7, 1);
    EXPECT_EQ(mTexture->Name(), key("21_7_"));
    Textures().Acquire(mTexture, name, EResizeMethod::Pad, 3, 7, 1);
    // Name() must still answer the full key after the bare path was assigned.
    mTexture->Name(name);
    EXPECT_EQ(mTexture->Name(), key("21_3_7_"));
    // This overload writes its arguments into the key in their order, enumerators as numbers.
    // Renumbering one of these enumerations would change the keys.
    Textures().Acquire(KString(name), 4, 5, 1, kRGBA, 2, kResize, EResourceUsage::Dynamic,
                       EAccessFlags::ReadWrite, mTexture);
    EXPECT_EQ(mTexture->Name(), key("_4_5_1_46_2_0_1_3"));
    // Half intensity is 0.5 * 255 = 127.5, stored as 128. The file has no alpha, so that reads as
    // 255.
    EXPECT_THAT(BytesAt(ReadSurface(mTexture, 1).data(), 4), ElementsAre(128, 128, 128, 255));
}

TEST_F(TextureCaching, Failures) {
    UString* name = WriteEXR("a.exr", 3, 2);
    const std::string whole = mFolder.Read("a.exr");
    const auto acquire = [&](UString* file, int exponent = -1) {
        return Textures().Acquire(mTexture, file, kResize, exponent);
    };
    // Starts with a valid texture, so that the next failure shows that the output is cleared and
    // not left as it was.
    mTexture = Load(name);
    EXPECT_EQ(acquire(nullptr), InvalidArgument);
    EXPECT_FALSE(mTexture);
    EXPECT_EQ(acquire(name, 16), InvalidArgument);
    // Each failure names the file once.
    EXPECT_EQ(acquire(Intern(mFolder.Path("absent"))), NotFound);
    EXPECT_THAT(Messages(), ElementsAre("Failed to load image " + ToUtf8(mFolder.Path("absent").View()) +
                                        " There is no such file."));
    // The file is there but is no picture, which is told apart from a missing file by result and
    // message.
    EXPECT_EQ(acquire(Intern(mFolder.Write("text", "no image"))), UnsupportedFormat);
    EXPECT_THAT(Messages(), ElementsAre("Format is not supported. " + ToUtf8(mFolder.Path("text").View())));
    // One byte short of a valid file: the format is recognised, but loading fails.
    EXPECT_EQ(acquire(Intern(mFolder.Write("cut", whole.substr(0, whole.size() - 1)))), LoadFailed);
    EXPECT_THAT(Messages(), ElementsAre("Failed to load image " + ToUtf8(mFolder.Path("cut").View())));
    KString absent = mFolder.Path("absent");
    EXPECT_EQ(Textures().Acquire(absent, 4, 4, 1, kRGBA, 1, kResize, EResourceUsage::Default,
                                 EAccessFlags::None, mTexture),
              NotFound);
    EXPECT_THAT(Messages(),
                ElementsAre("Failed to load image " + ToUtf8(absent.View()) + " There is no such file."));
    // Now the file is sound and the device refuses the texture. The count afterwards shows that
    // none of the failures left an entry, and that the texture loaded at the start went when the
    // output was cleared.
    Diag(mDevice).FailCalls("CreateTexture");
    EXPECT_EQ(acquire(name), OutOfMemory);
    EXPECT_EQ(Textures().Count(), 0);
}

TEST_F(TextureCaching, ADDSFileGivesItsOwnLevelsAndIsResampledForOthers) {
    // The four texels of the 2x2 level come first, then 9 as the only texel of the 1x1 level.
    const Bytes data = {1, 2, 3, 4, 9};
    const AutoPtr<LODTexture> levels =
        new LODTexture(mDevice, L"", WriteDDS("a.dds", EFORMAT_A8, {2, 2}, 2, data));
    // Exponent 0 asks for a side of 2^0 = 1. The file holds that level, so its 9 comes back
    // unchanged, and the device creates the texture straight from the file.
    levels->AddLOD(Load(levels->Name(), 0));
    EXPECT_THAT(ReadSurface(InterfaceCast<ASimpleTexture>(levels->BestTexture())), ElementsAre(9));
    EXPECT_THAT(TakeCalls(mDevice, "CreateTexture"),
                ElementsAre(testing::StartsWith("CreateTextureFromFile")));

    // Exponent 2 asks for a side of 4, more than the file has, so the texels are resampled. The
    // first four lie between the neighbours 1 and 2 of the top level. As the larger one, this
    // texture is now the best.
    const AutoPtr<ARenderTexture> large = levels->CreateTextureLOD(2);
    EXPECT_EQ(levels->BestTexture(), large);
    EXPECT_THAT(BytesAt(ReadSurface(InterfaceCast<ASimpleTexture>(large.Get())).data(), 4),
                ElementsAre(1, 2, 2, 2));
}

TEST_F(TextureCaching, APrebindingCallbackReplacesTheImage) {
    UString* name = WriteEXR("a.exr", 3, 2);
    const AutoPtr<ASimpleTexture> plain = Load(name);
    Textures().SetTexturePrebindingCB([](const SystemImageData& loaded, SystemImageData& replacement) {
        // The replacement only points at its pixels, which are read after the callback has
        // returned, so they must be static. Storing the width of the loaded image shows below, as
        // the texel 3, that the callback was given the original.
        static std::uint8_t pixel;
        pixel = loaded.width;
        replacement = {{.width = 1, .height = 1, .format = EFORMAT_A8, .firstRowIsTop = false}, &pixel};
        return true;
    });
    // The plain texture is still held and cached, but it must not be returned while a callback is
    // set.
    EXPECT_THAT(ReadSurface(Load(name)), ElementsAre(3));
    EXPECT_FALSE(Load(name)->FirstRowIsTopOfImage());

    // The rows of a replacement may be padded.
    Textures().SetTexturePrebindingCB([](const SystemImageData&, SystemImageData& replacement) {
        // Two texels per row but four bytes from row to row: the zeros are padding and must not
        // appear in the texture.
        static std::uint8_t padded[] = {1, 2, 0, 0, 3, 4, 0, 0};
        replacement = {{.width = 2, .height = 2, .format = EFORMAT_A8, .bytesPerRow = 4}, padded};
        return true;
    });
    EXPECT_THAT(ReadSurface(Load(name)), ElementsAre(1, 2, 3, 4));
    Textures().SetTexturePrebindingCB(nullptr);
    // Without a callback the path leads to the plain texture again, which the pointer above kept
    // in the cache.
    EXPECT_EQ(Load(name), plain);
}

// Each texel is coded with its square of the cross (tens: column, hundreds: row) and its corner in the
// square.
TEST_F(TextureCaching, ACrossBecomesSixFaces) {
    using Face = std::array<std::uint16_t, 4>;
    // Adds the code of a square to each corner: face(3, 1, turned) gives 133, 132, 131, 130. The
    // corners are passed by value, so the shared patterns below stay as they are.
    const auto face = [](int column, int row, Face corners) {
        for (std::uint16_t& corner : corners) {
            corner += 100 * row + 10 * column;
        }
        return corners;
    };
    // Corners are listed row by row, 0 and 1 above 2 and 3. Turned is a half turn, mirrored swaps
    // the columns, flipped swaps the rows, and the transposed ones swap across one diagonal or the
    // other.
    const Face upright{0, 1, 2, 3}, turned{3, 2, 1, 0}, mirrored{1, 0, 3, 2}, flipped{2, 3, 0, 1};
    const Face transposed{0, 2, 1, 3}, antiTransposed{3, 1, 2, 0};
    // Faces stand in the order of their index in the cube, each with the square it is cut from and
    // how it is oriented. The 8x6 pictures are four squares wide and three high, the 6x8 ones
    // three wide and four high. Reordering changes both source and orientation: face 0 of the wide
    // cross comes from row 0 without it and from row 2, transposed, with it.
    const struct {
        vec2<int> size;
        bool reorder;
        Face faces[6];
    } cases[] = {
        {{8, 6},
         false,
         {face(1, 0, upright), face(1, 2, upright), face(0, 1, upright), face(2, 1, upright),
          face(1, 1, upright), face(3, 1, turned)}},
        {{8, 6},
         true,
         {face(1, 2, transposed), face(1, 0, transposed), face(1, 1, upright), face(3, 1, turned),
          face(0, 1, upright), face(2, 1, upright)}},
        {{6, 8},
         false,
         {face(0, 1, mirrored), face(2, 1, mirrored), face(1, 0, mirrored), face(1, 2, mirrored),
          face(1, 1, mirrored), face(1, 3, flipped)}},
        {{6, 8},
         true,
         {face(2, 1, transposed), face(0, 1, antiTransposed), face(1, 1, flipped), face(1, 3, flipped),
          face(1, 0, flipped), face(1, 2, mirrored)}},
    };
    for (const auto& c : cases) {
        std::vector<std::uint16_t> cross;
        for (int y = 0; y < c.size.y; ++y) {
            for (int x = 0; x < c.size.x; ++x) {
                // Integer division finds the square, the remainders the corner. For x = 7, y = 3
                // this is 100 * 1 + 10 * 3 + 2 * 1 + 1 = 133.
                cross.push_back(100 * (y / 2) + 10 * (x / 2) + 2 * (y % 2) + x % 2);
            }
        }
        const TextureAttribute attribute{.width = c.size.x, .height = c.size.y, .format = EFORMAT_R16_UINT};
        ASSERT_EQ(Textures().AcquireEnvironmentMap(mTexture, Intern(L"sky"), attribute, cross.data(), kResize,
                                                   1, c.reorder),
                  Success);
        EXPECT_EQ(mTexture->EnvMapType(), EEnvMapType::Cube);
        for (int index = 0; index < 6; ++index) {
            // Eight bytes are the four 16-bit texels of one face. The pointer difference in the
            // message is the number of the case.
            EXPECT_EQ(ReadSurface(mTexture, index), BytesAt(c.faces[index].data(), 8))
                << &c - cases << ", face " << index;
        }
    }

    // The smallest cross has faces of one texel.
    std::vector<std::uint16_t> smallest;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            smallest.push_back(static_cast<std::uint16_t>(100 * y + 10 * x));
        }
    }
    const TextureAttribute tiny{.width = 4, .height = 3, .format = EFORMAT_R16_UINT};
    ASSERT_EQ(
        Textures().AcquireEnvironmentMap(mTexture, Intern(L"tiny"), tiny, smallest.data(), kResize, 1, false),
        Success);
    EXPECT_EQ(std::pair(mTexture->EnvMapType(), mTexture->Width()), std::pair(EEnvMapType::Cube, 1));
    // With one texel per square there is no corner to add. The squares follow the same order as in
    // the first case above.
    const std::uint16_t faces[] = {10, 210, 100, 120, 110, 130};
    for (int index = 0; index < 6; ++index) {
        EXPECT_EQ(ReadSurface(mTexture, index), BytesAt(&faces[index], 2)) << "face " << index;
    }

    // Without pixels there is nothing to cut, and the texture is no cross either.
    const TextureAttribute empty{.width = 8, .height = 6, .format = EFORMAT_R16_UINT};
    // The size has the proportions of a cross, but with null pixels the texture keeps its full
    // width of 8 and gets no layout.
    ASSERT_EQ(Textures().AcquireEnvironmentMap(mTexture, Intern(L"blank"), empty, nullptr, kResize, 1, false),
              Success);
    EXPECT_EQ(mTexture->EnvMapType(), EEnvMapType::None);
    EXPECT_EQ(mTexture->Width(), 8);
}

TEST_F(TextureCaching, EnvironmentMapsFromFiles) {
    // Width, height, expected layout and expected width. The 12x9 picture is cut into faces of 12
    // / 4 = 3 texels. 133x100 is close to the same proportions but does not divide into four equal
    // columns of whole texels; it keeps its width and has no layout.
    const std::tuple<int, int, EEnvMapType, int> cases[] = {{12, 9, EEnvMapType::Cube, 3},
                                                            {133, 100, EEnvMapType::None, 133},
                                                            {8, 4, EEnvMapType::LatitudeLongitude, 8},
                                                            {8, 2, EEnvMapType::Strip, 8},
                                                            {5, 5, EEnvMapType::Sphere, 5}};
    for (const auto& [width, height, layout, side] : cases) {
        UString* name = WriteEXR("sky.exr", width, height);
        ASSERT_EQ(Textures().AcquireEnvironmentMap(mTexture, name, kResize, 1, false), Success);
        EXPECT_EQ(std::pair(mTexture->EnvMapType(), mTexture->Width()), std::pair(layout, side));

        AutoPtr<ASimpleTexture> again;
        // Without leave to create, only a cached texture can be returned, so equality shows that
        // the map was entered under a key that the same request finds again.
        Textures().AcquireEnvironmentMap(again, name, kResize, 1, false, nullptr, ETextureCacheFlags::None);
        EXPECT_EQ(again, mTexture);
    }

    // A DDS file that is not a cross is made by the device, and keeps its layout.
    UString* stored = WriteDDS("sky.dds", kRGBA, {8, 4}, 1, Bytes(8 * 4 * 4));
    // Drops the calls of the loads above, so that the single creation expected below belongs to
    // this file.
    TakeCalls(mDevice);
    ASSERT_EQ(Textures().AcquireEnvironmentMap(mTexture, stored, kResize, 1, false), Success);
    EXPECT_EQ(mTexture->EnvMapType(), EEnvMapType::LatitudeLongitude);
    EXPECT_THAT(TakeCalls(mDevice, "CreateTexture"),
                ElementsAre(testing::StartsWith("CreateTextureFromFile")));

    // 16x12 has the proportions of a cross, so the picture would have to be cut into faces. That
    // is refused for this format, with a message.
    UString* blocks = WriteDDS("cross.dds", EFORMAT_X1_UNORM, {16, 12}, 1, Bytes(16 * 12 / 2));
    EXPECT_EQ(Textures().AcquireEnvironmentMap(mTexture, blocks, kResize, 1, false), UnsupportedFormat);
    EXPECT_THAT(Messages(), ElementsAre("Unsupported format encoding!"));
}

TEST_F(TextureCaching, EachCacheHasAFolderOfItsOwnThatMovesOnce) {
    const KString first = Textures().TextureCachePath();
    KString second;
    {
        // A second cache on the same device gets a folder of its own, which is gone once the cache
        // is destroyed at the end of this block.
        const TextureCache other(mDevice);
        second = other.TextureCachePath();
        EXPECT_TRUE(fs::is_directory(second.Text()));
    }
    EXPECT_FALSE(fs::exists(second.Text()));
    EXPECT_TRUE(fs::is_directory(first.Text()));

    // The first path names a folder that does not exist. Setting it neither moves anything nor
    // uses up the one move, so the second path still takes effect.
    const KString absent = mFolder.Path("absent/"), present = mFolder.Path("");
    Textures().TextureCachePath(&absent);
    Textures().TextureCachePath(&present);
    const KString moved = Textures().TextureCachePath();
    EXPECT_THAT(ToUtf8(moved), testing::MatchesRegex(ToUtf8(present) + "[0-9]+_TextureCache/"));
    EXPECT_FALSE(fs::exists(first.Text()));
    const KString elsewhere = mFolder.Path("elsewhere/");
    // This folder is created first, so that the refusal below can only come from the move already
    // made and not from a missing folder.
    fs::create_directory(elsewhere.Text());
    Textures().TextureCachePath(&elsewhere);
    EXPECT_EQ(Textures().TextureCachePath(), moved);
}

} // namespace
} // namespace Vyr::Test
