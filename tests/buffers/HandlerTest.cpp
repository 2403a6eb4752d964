/*
 * Checks temporary files, exclusive creation and folder removal on the real disk, then puts in
 * handlers whose answers are fixed. The disk tests look at permissions and leftovers through
 * std::filesystem, so the handler does not vouch for itself. TempFileLog reaches the system
 * through the object factory and has to be registered before Sys::Initialize. TwoFileImageHandler
 * lets the name of a file decide at which stage loading stops.
 */
#include "buffers/BufferFixture.h"
#include "support/BlindImageHandler.h"
#include "support/SystemFixture.h"
#include "vyr/buffers/Pager.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/system/FileHandler.h"
#include "vyr/system/ImageHandler.h"

#include <filesystem>
#include <fstream>

namespace Vyr::Test {
namespace {

using namespace Devices;
namespace fs = std::filesystem;

using File = std::unique_ptr<IBinaryIOHandler, CallDelete>;

fs::path PathOf(const KString& name) {
    return ToUtf8(name.View());
}

// The group and other bits must all be clear: 0700 masks to 0 and passes, 0750 leaves 0050 and
// fails. A path that is not there has perms::unknown, 0xFFFF, and so fails as well.
bool IsOwnersAlone(const fs::path& path) {
    return (fs::status(path).permissions() & (fs::perms::group_all | fs::perms::others_all)) ==
           fs::perms::none;
}

TEST(FileHandler, TemporaryFilesArePrivateAndGoneAfterShutdown) {
    ASSERT_TRUE(Sys::Initialize());
    const fs::path page = PathOf(DiskManager::BinaryPager(true)->CurrentPageFileEntry()->PageFileName());
    // The caller owns the string that TempDirectory returns. It ends in a separator, as a folder
    // name is appended to it directly.
    const std::unique_ptr<KString> temp(Sys::FileHandler()->TempDirectory());
    const KString folder = *temp + L"Cache/";
    EXPECT_TRUE(Sys::FileHandler()->CreateDirectory(folder));
    EXPECT_FALSE(Sys::FileHandler()->CreateDirectory(folder)) << "a folder that is there may be anybody's";
    EXPECT_TRUE(IsOwnersAlone(page) && IsOwnersAlone(PathOf(*temp)) && IsOwnersAlone(PathOf(folder)));

    // The paths are copies and outlive the system. Reset leaves the page file in place; Shutdown
    // takes the whole temporary folder away.
    Sys::Reset();
    EXPECT_TRUE(fs::exists(page));
    Sys::Shutdown();
    EXPECT_FALSE(fs::exists(PathOf(*temp)));
}

using FileHandlerTest = SystemTest;

TEST_F(FileHandlerTest, CreatesExclusivelyAndRemovesOnlyItsOwnFolders) {
    IFileHandler& files = *Sys::FileHandler();
    const KString temp = *std::unique_ptr<KString>(files.TempDirectory());
    const KString name = temp + L"Gr\u00fc\u00dfe.bin";
    // With true the file must exist already, with false it must not, so an existing file is not
    // overwritten.
    EXPECT_EQ(files.OpenBinaryFile(name, true), nullptr);
    EXPECT_EQ(File(files.OpenBinaryFile(name, false))->Write("abcdef", 6), 6);
    EXPECT_EQ(files.OpenBinaryFile(name, false), nullptr);

    const File file(files.OpenBinaryFile(name, true));
    char bytes[8] = {};
    // Two of the six bytes lie after offset 4, so a request for seven reads 2. The zeroed array
    // ends the string after "ef".
    file->Seek(4);
    EXPECT_EQ(file->Read(bytes, 7), 2);
    EXPECT_STREQ(bytes, "ef");

    EXPECT_EQ(*std::unique_ptr<KString>(files.FindFile(name, EFileSearch::Image)), name);
    files.DeleteFile(name);
    EXPECT_EQ(files.FindFile(name, EFileSearch::Image), nullptr);
    EXPECT_EQ(files.FindFile(temp, EFileSearch::Image), nullptr);
    EXPECT_NE(std::unique_ptr<KString>(files.FindFile(L"VyrIOIntegration.dll", EFileSearch::Plugin)),
              nullptr);

    // One folder is made by the handler, the other behind its back. The first goes although it
    // holds a file, the second stays although it is empty.
    const KString own = temp + L"own/", foreign = temp + L"foreign/";
    files.CreateDirectory(own);
    std::ofstream(PathOf(own + L"inside")) << 1;
    fs::create_directory(PathOf(foreign));
    files.RemoveDirectory(own);
    files.RemoveDirectory(foreign);
    EXPECT_FALSE(files.DirectoryExists(own));
    EXPECT_TRUE(files.DirectoryExists(foreign));
}

/// Pages to memory, and logs the temporary files that it is told of and the files that it opens.
class TempFileLog : public IFileHandler {
public:
    // Static, so that entries from the registered object and from its clones land in one list, in
    // the order of the calls.
    static inline std::vector<std::string> log;

    void Initialize() override {}
    KString* FindFile(const KString&, EFileSearch) override { return nullptr; }
    IBinaryIOHandler* OpenBinaryFile(const KString& name, bool) override {
        log.push_back("open " + ToUtf8(name.View()));
        return new FakeDisk;
    }
    void DeleteFile(const KString&) override {}
    bool DirectoryExists(const KString&) override { return false; }
    bool CreateDirectory(const KString&) override { return false; }
    void RemoveDirectory(const KString&) override {}
    KString* TempDirectory() override { return nullptr; }
    bool CreateTempFileName(KString& name) override {
        name = L"page.tmp";
        return true;
    }
    void RegisterTempFile(const KString& name) override { log.push_back("temporary " + ToUtf8(name.View())); }
    IClone* Clone() const override { return new TempFileLog; }
};

// A host's handler is told that the page file is temporary before it opens it, so that it can remove it.
TEST(PagerOfAHostsFiles, AnnouncesItsPageFileAsTemporary) {
    const LeakCheck leaks;
    MessageLog messages;
    ObjModel::Factory().AddObject(VYR_NAME(L"FileHandler"), static_cast<IClone*>(new TempFileLog));
    ASSERT_TRUE(Sys::Initialize());
    const std::unique_ptr<IFileHandler> made(Sys::FileHandler()); // The system only forgets it.
    EXPECT_TRUE(AutoPtr<PageHandle>(DiskManager::BinaryPager(true)->CreatePageHandle("ab", 2))->IsValid());
    EXPECT_THAT(TempFileLog::log, testing::ElementsAre("temporary page.tmp", "open page.tmp"));
    Sys::Shutdown();
    ObjModel::Factory().RemoveObject(VYR_NAME(L"FileHandler"));
    messages.Take();
}

/// Knows a file "broken", which it cannot load, and "grey", whose one pixel is its average.
class TwoFileImageHandler : public BlindImageHandler {
    using Color = vec4<float>;

    ImageInfo* QueryImageInfo(const KString& file) override {
        if (file == L"foreign") {
            throw file;
        }
        return file == L"missing" ? nullptr : new ImageInfo;
    }
    IMemoryWrapper<void>* LoadImage(ImageDescription&, const KString& file, int, int, int, EFormat) override {
        if (file == L"broken") {
            return nullptr;
        }
        return new MemoryArrayWrapper<void, Color>(new (VyrAllocateArray<Color>(1)) Color(0.5f));
    }
    Color AverageColor(const ImageDescription&, const void* pixels, bool) override {
        return *static_cast<const Color*>(pixels);
    }
};

// The result tells the stage: 2 in each channel when the query gave null or threw, 0 when there
// was an ImageInfo but no pixels, and the real average, 0.5, when both stages worked.
TEST(ImageHandler, TheAverageColorOfAFileTellsHowFarItGot) {
    TwoFileImageHandler handler;
    EXPECT_EQ(handler.GetAverageColor(L"missing", false), vec4<float>(2));
    EXPECT_EQ(handler.GetAverageColor(L"foreign", false), vec4<float>(2));
    EXPECT_EQ(handler.GetAverageColor(L"broken", false), vec4<float>(0));
    EXPECT_EQ(handler.GetAverageColor(L"grey", false), vec4<float>(0.5f));
}

} // namespace
} // namespace Vyr::Test
