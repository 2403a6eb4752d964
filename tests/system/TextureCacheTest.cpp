#include "support/BlindImageHandler.h"
#include "support/ScratchFolder.h"
#include "support/SystemFixture.h"
#include "vyr/system/Sys.h"
#include "vyr/system/TextureTypes.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/LODTexture.h"
#include "vyr/textures/Texture.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace Vyr::Test {
namespace {

using namespace Devices;
using enum ETextureResult;

class NamedTextures : public DeviceTest {
protected:
    TextureCache& Cache(AVirtualDevice* device = nullptr) {
        return (device ? device : mDevice)->Caches().Textures();
    }

    /// A 2x2 texture of the name, and how often the device was asked to make one.
    std::pair<ETextureResult, std::size_t> Acquire(
        const wchar_t* name, AutoPtr<ASimpleTexture>& texture, AVirtualDevice* device = nullptr,
        ETextureCacheFlags flags = ETextureCacheFlags::CreateOnMiss) {
        TakeCalls(mDevice);
        const ETextureResult result = Cache().Acquire(
            KString(name), kAttribute, kPixels, EResizeMethod::KeepSize, texture, nullptr, device, flags);
        return {result, TakeCalls(mDevice, "CreateTexture").size() +
                            (device ? TakeCalls(device, "CreateTexture").size() : 0)};
    }

    static constexpr TextureAttribute kAttribute{.width = 2, .height = 2, .format = EFORMAT_B8G8R8A8};
    static constexpr std::uint32_t kPixels[4] = {1, 2, 3, 4};
};

// A name is made once per device; a miss without leave to make answers nothing.
TEST_F(NamedTextures, AreMadeOncePerNameAndDevice) {
    AutoPtr<ASimpleTexture> first, again, other, elsewhere, missing;
    EXPECT_EQ(Acquire(L"first", first), std::pair(Success, std::size_t{1}));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Acquire(L"first", again), std::pair(Success, std::size_t{0}));
    EXPECT_EQ(again, first);
    EXPECT_EQ(Acquire(L"other", other), std::pair(Success, std::size_t{1}));
    EXPECT_NE(other, first);
    EXPECT_EQ(Acquire(L"missing", missing, nullptr, ETextureCacheFlags::None),
              std::pair(NotFound, std::size_t{0}));
    EXPECT_EQ(missing, nullptr);

    AVirtualDevice* second = CreateDiagDevice();
    EXPECT_EQ(Acquire(L"first", elsewhere, second), std::pair(Success, std::size_t{1}));
    EXPECT_NE(elsewhere, first);
    EXPECT_EQ(elsewhere->VirtualDevice(), second);
    EXPECT_EQ(Cache(second).GetResource(elsewhere->Name()), elsewhere);
    EXPECT_NE(first->Name(), elsewhere->Name());
    EXPECT_EQ(first->ResizeMethod(), EResizeMethod::KeepSize);

    // A texture made for a texture of levels knows it, the unnamed ones too.
    const AutoPtr<LODTexture> levels = new LODTexture(mDevice);
    AutoPtr<ASimpleTexture> level, unnamed;
    ASSERT_EQ(Cache().Acquire(KString(L"level"), kAttribute, kPixels, EResizeMethod::KeepSize, level, levels),
              Success);
    EXPECT_EQ(level->Parent(), levels.Get());
    ASSERT_EQ(Cache().Acquire(kAttribute, kPixels, EResizeMethod::KeepSize, unnamed, levels), Success);
    EXPECT_EQ(unnamed->Parent(), levels.Get());
    EXPECT_EQ(first->Parent(), nullptr);
}

// Each entry can be taken out by its name, the first as well as the last; then the name is made afresh.
TEST_F(NamedTextures, AreRemovedByName) {
    AutoPtr<ASimpleTexture> first, second;
    Acquire(L"first", first);
    Acquire(L"second", second);
    ASSERT_EQ(Cache().IndexOf(first->Name()), 0);
    EXPECT_EQ(Cache().RemoveByName(first->Name()), Success);
    EXPECT_EQ(Cache().RemoveByName(first->Name()), NotFound);
    EXPECT_EQ(Cache().RemoveByName(second->Name()), Success);
    EXPECT_EQ(Cache().Count(), 0);

    AutoPtr<ASimpleTexture> anew;
    EXPECT_EQ(Acquire(L"first", anew), std::pair(Success, std::size_t{1}));
    EXPECT_NE(anew, first);
    const AutoPtr<TextureCache> withoutDevice = new TextureCache(nullptr);
    EXPECT_EQ(withoutDevice->RemoveByName(anew->Name()), InvalidArgument);
}

TEST_F(NamedTextures, AFailureKeepsNothing) {
    AutoPtr<ASimpleTexture> texture, unnamed;
    Diag(mDevice).FailCalls("CreateTexture");
    EXPECT_NE(Acquire(L"failed", texture).first, Success);
    EXPECT_EQ(texture, nullptr);
    EXPECT_NE(Cache().Acquire(kAttribute, kPixels, EResizeMethod::KeepSize, unnamed), Success);
    EXPECT_EQ(Cache().Count(), 0);
    Diag(mDevice).FailCalls("CreateTexture", false);

    EXPECT_EQ(Cache().Acquire(kAttribute, kPixels, EResizeMethod::KeepSize, unnamed), Success);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(Cache().Count(), 1) << "an unnamed texture is listed too";
    const AutoPtr<TextureCache> withoutDevice = new TextureCache(nullptr);
    EXPECT_EQ(withoutDevice->Acquire(KString(L"name"), kAttribute, kPixels, EResizeMethod::KeepSize, texture),
              NoDevice);
    EXPECT_EQ(withoutDevice->Acquire(kAttribute, kPixels, EResizeMethod::KeepSize, texture), NoDevice);
}

/// Describes every file as a picture of 2x2 pixels of the type it is set to, a cube at first, but loads
/// only one square of them.
class OneFaceHandler : public BlindImageHandler {
public:
    ImageInfo* QueryImageInfo(const KString&) override {
        auto* info = new ImageInfo;
        info->width = info->height = 2;
        info->format = EFORMAT_R8G8B8A8_UNORM;
        info->textureType = described;
        return info;
    }
    IMemoryWrapper<void>* LoadImage(ImageDescription& description, const KString&, int, int, int,
                                    EFormat format) override {
        return LoadTextureImage(description, {}, 0, 0, 0, format, false, nullptr);
    }
    IMemoryWrapper<void>* LoadTextureImage(ImageDescription& description, const KString&, int, int, int,
                                           EFormat format, bool, IImageFormatHandler*) override {
        description = {.width = 2,
                       .height = 2,
                       .format = format,
                       .bytesPerRow = 8,
                       .hasAlpha = true,
                       .hasTransparentAlpha = false,
                       .hasZeroAlpha = false,
                       .firstRowIsTop = false};
        auto* face = VyrAllocateArray<std::uint32_t>(4);
        std::fill_n(face, 4, 0x336699FF);
        return new MemoryArrayWrapper<void, std::uint32_t>(face);
    }
    vec4<float> AverageColor(const ImageDescription&, const void* pixels, bool) override {
        return vec4<float>(static_cast<float>(*static_cast<const std::uint32_t*>(pixels) & 0xFF));
    }

    ETextureType described = ETextureType::Cube;
};

// The map is made from what was loaded: a square picture, not a cube of six faces.
TEST_F(NamedTextures, AnEnvironmentMapIsOfTheTypeThatWasLoaded) {
    const ScratchFolder folder;
    Sys::ImageHandler(new OneFaceHandler);
    AutoPtr<ASimpleTexture> texture;
    ASSERT_EQ(Cache().AcquireEnvironmentMap(texture, Intern(folder.Write("face.png", "-")),
                                            EResizeMethod::KeepSize, 1, false),
              Success);
    EXPECT_EQ(texture->TextureType(), ETextureType::Texture2D);
    EXPECT_EQ(texture->EnvMapType(), EEnvMapType::Sphere);

    AutoPtr<ASimpleTexture> named;
    ASSERT_EQ(Cache().Acquire(named, Intern(folder.Path("face.png")), EResizeMethod::KeepSize), Success);
    EXPECT_EQ(named->TextureType(), ETextureType::Texture2D) << "a named file, too";
    // Each keeps what the handler found in the pixels.
    for (const ASimpleTexture* made : {texture.Get(), named.Get()}) {
        EXPECT_EQ(std::tuple(made->HasAlpha(), made->HasTransparentAlpha(), made->HasZeroAlpha(),
                             made->FirstRowIsTopOfImage()),
                  std::tuple(true, false, false, false));
    }
}

TEST_F(NamedTextures, AFileOfATypeThatNoTextureHasIsLoadedAsAPictureWithAnError) {
    const ScratchFolder folder;
    auto* handler = new OneFaceHandler;
    handler->described = ETextureType::Unknown;
    Sys::ImageHandler(handler);
    AutoPtr<ASimpleTexture> texture;
    ASSERT_EQ(Cache().AcquireEnvironmentMap(texture, Intern(folder.Write("odd.png", "-")),
                                            EResizeMethod::KeepSize, 1, false),
              Success);
    EXPECT_THAT(Messages(), testing::ElementsAre("It should not be here"));
    EXPECT_EQ(texture->TextureType(), ETextureType::Texture2D);
}

// A file whose time of change cannot be written as text (after the year 9999) has no key: a warning, and no
// texture. Only a file system that keeps such times can hold the file.
TEST_F(NamedTextures, AFileChangedAfterTheYear9999IsRefusedWithAWarning) {
    std::string folder = "/dev/shm/vyr-test-XXXXXX";
    if (!mkdtemp(folder.data())) {
        GTEST_SKIP() << "no memory file system";
    }
    const std::string file = folder + "/far.png";
    std::ofstream(file) << '-';
    const timespec times[2] = {{253402300800, 0}, {253402300800, 0}}; // the first second of the year 10000
    struct stat status {};
    const bool kept = utimensat(AT_FDCWD, file.c_str(), times, 0) == 0 && stat(file.c_str(), &status) == 0 &&
                      status.st_mtime == times[1].tv_sec;
    Sys::ImageHandler(new OneFaceHandler);
    AutoPtr<ASimpleTexture> texture;
    const ETextureResult result = Cache().Acquire(texture, Intern(ToWide(file)), EResizeMethod::KeepSize);
    std::filesystem::remove_all(folder);
    if (!kept) {
        GTEST_SKIP() << "the file system keeps no such time";
    }
    EXPECT_EQ(result, Failed);
    EXPECT_EQ(texture, nullptr);
    EXPECT_THAT(Messages(), testing::ElementsAre("fail to retrieve the time stamp of the file"));
}

/// Describes every file and throws at it, or describes it and loads nothing.
class FailingHandler : public OneFaceHandler {
public:
    explicit FailingHandler(bool throws) : mThrows(throws) {}
    ImageInfo* QueryImageInfo(const KString& file) override {
        return mThrows ? throw std::runtime_error("unreadable") : OneFaceHandler::QueryImageInfo(file);
    }
    IMemoryWrapper<void>* LoadImage(ImageDescription&, const KString&, int, int, int, EFormat) override {
        return nullptr;
    }

private:
    bool mThrows;
};

// The handler averages the pixels it loads; a file that it cannot describe gives 2, one it cannot load 0.
TEST_F(NamedTextures, TheAverageColourIsTheImageHandlers) {
    IImageHandler* installed = nullptr; // The last one goes with the system.
    const auto averageWith = [&](IImageHandler* handler) {
        Sys::ImageHandler(handler);
        if (installed) {
            installed->Delete();
        }
        installed = handler;
        return Cache().AcquireAverageColor(KString(L"any"));
    };
    EXPECT_EQ(averageWith(new OneFaceHandler), vec4<float>(0xFF));
    EXPECT_EQ(averageWith(new BlindImageHandler), vec4<float>(2));
    EXPECT_EQ(averageWith(new FailingHandler(true)), vec4<float>(2));
    EXPECT_EQ(averageWith(new FailingHandler(false)), vec4<float>(0));
}

// The cache's folder moves once into a folder of the host's, and the one of before goes.
TEST_F(NamedTextures, TheCacheFolderMovesOnceIntoTheHostsFolder) {
    const ScratchFolder folder;
    const KString before = Cache().TextureCachePath(), parent = folder.Path("");
    ASSERT_TRUE(std::filesystem::is_directory(before.Text()));
    Cache().TextureCachePath(&parent);
    const KString moved = Cache().TextureCachePath();
    EXPECT_TRUE(moved.View().starts_with(parent.View()));
    EXPECT_TRUE(std::filesystem::is_directory(moved.Text()));
    EXPECT_FALSE(std::filesystem::exists(before.Text()));
}

// A picture's proportions name its layout within a hundredth of the ratio either way; a cube is a cube, and
// any other type of texture has none.
TEST(EnvironmentLayouts, AreTheProportionsWithinAHundredth) {
    using enum EEnvMapType;
    const struct {
        int width;
        EEnvMapType layout;
    } kCases[] = {{744, VerticalCross},
                  {756, VerticalCross},
                  {759, None},
                  {741, None},
                  {1323, HorizontalCross},
                  {1344, HorizontalCross},
                  {1349, None},
                  {1317, None},
                  {1984, LatitudeLongitude},
                  {2016, LatitudeLongitude},
                  {2024, None},
                  {1976, None},
                  {3968, Strip},
                  {4032, Strip},
                  {4048, None},
                  {3952, None},
                  {992, Sphere},
                  {1008, Sphere},
                  {1012, None},
                  {988, None}};
    for (const auto& c : kCases) {
        EXPECT_EQ(TextureCache::GetEnvMapType(c.width, 1000, ETextureType::Texture2D), c.layout) << c.width;
    }
    EXPECT_EQ(TextureCache::GetEnvMapType(1000, 1000, ETextureType::Cube), Cube);
    EXPECT_EQ(TextureCache::GetEnvMapType(1000, 1000, ETextureType::Volume), None);
}

} // namespace
} // namespace Vyr::Test
