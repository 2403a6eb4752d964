/*
 * Tests how the binary pager places, reads, updates and frees blocks in its page files. Blocks are
 * held through PageHandle pointers, and dropping the last pointer gives the block back, so the
 * lifetime of a local or a temporary is part of what is tested. Faults come from a FakeDisk put in
 * as the handler of the current page file, and short reads from TextStream. Offsets serve as
 * evidence: where the next block lands shows whether an earlier one was freed.
 */
#include "buffers/BufferFixture.h"

#include <random>

namespace Vyr::Test {
namespace {

using namespace Devices;

class Pager : public SystemTest {
protected:
    AutoPtr<PageHandle> Store(int size, char fill = 0) {
        return mPager.CreatePageHandle(std::string(size, fill).data(), size);
    }

    // The buffer starts as question marks, so bytes that LoadPage leaves alone show up in the
    // comparison. A refused load gives the word "failed" in place of the contents.
    std::string Load(const PageHandle* page) {
        std::string bytes(page->Size(), '?');
        void* data = bytes.data();
        return mPager.LoadPage(page, &data) ? bytes : "failed";
    }

    // Bound once, when the fixture is made. A test that replaces the pager has to ask DiskManager
    // for the new one.
    BinaryPager& mPager = *DiskManager::BinaryPager(true);
};

class TextStream : public IReadDataStream {
public:
    explicit TextStream(std::string text) : mText(std::move(text)) {}

    bool Open() override { return isOpen = true; }
    bool Seek(std::int64_t offset) override {
        mPosition = std::size_t(offset);
        return true;
    }
    // Gives at most 1000 bytes a call, so a longer copy has to loop. At the end of the text it
    // returns 0; a position beyond the end would make std::string::copy throw.
    int Read(void* buffer, int bytes) override {
        const std::size_t read = mText.copy(static_cast<char*>(buffer), std::min(bytes, 1000), mPosition);
        mPosition += read;
        return int(read);
    }
    void Close() override { isOpen = false; }

    bool isOpen = false;

private:
    std::string mText;
    std::size_t mPosition = 0;
};

// The model is a map of the file's bytes, searched from its start for a run that is free.
TEST_F(Pager, PlacesBlocksFirstFit) {
    std::mt19937 random(4);
    std::string model;
    std::vector<AutoPtr<PageHandle>> pages;
    for (int step = 0; step < 3000; ++step) {
        // Out of each thousand steps, the first half removes a page about 35 times in 100 and the
        // second half 65 times, so the file fills up and then breaks into gaps.
        if (!pages.empty() && random() % 100 < (step % 1000 < 500 ? 35u : 65u)) {
            const auto page = pages.begin() + random() % pages.size();
            ASSERT_EQ(Load(*page), model.substr((*page)->Offset(), (*page)->Size()));
            std::fill_n(model.begin() + (*page)->Offset(), (*page)->Size(), '.');
            pages.erase(page);
            continue;
        }
        // The bound is a power of two from 1 to 64, which makes small blocks the more frequent
        // ones.
        const int size = 1 + random() % (1 << random() % 7);
        const char fill = char('a' + step % 26);
        // When no gap is long enough, find gives npos and the block goes to the end. A short gap
        // at the end is not extended: with "aa.." a block of 3 is expected at 4, not at 2. The
        // fill letters are never '.', so a block cannot look like a gap.
        const std::size_t expected = std::min(model.find(std::string(size, '.')), model.size());
        model.replace(expected, size, size, fill);
        pages.push_back(Store(size, fill));
        ASSERT_EQ(pages.back()->Offset(), int(expected)) << "step " << step;
    }
    EXPECT_EQ(mPager.PageFileUsage(), std::ssize(model));
    EXPECT_EQ(mPager.CurrentPageFileEntry()->PageManagerLoad(),
              std::ssize(model) - std::ranges::count(model, '.'));

    // A page of no bytes, among gaps, takes no room.
    ASSERT_NE(model.find('.'), std::string::npos);
    const AutoPtr<PageHandle> empty = Store(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Size(), 0);
    EXPECT_EQ(mPager.PageFileUsage(), std::ssize(model));
    EXPECT_EQ(Store(1)->Offset(), int(model.find('.')));
}

TEST_F(Pager, OpensAnotherFileAtTheLimitButPrefersEarlierGaps) {
    mPager.CurrentPageFileEntry()->SizeLimit(100);
    // 60 + 60 is over the limit of 100, so the second block opens file 1. Once the first is freed,
    // 50 bytes fit into file 0 again.
    auto first = Store(60);
    const auto second = Store(60, 'b');
    EXPECT_EQ(second->FileID(), 1);
    first.Reset();
    EXPECT_EQ(Store(50)->FileID(), 0);
    EXPECT_EQ(Load(second), std::string(60, 'b'));

    TextStream empty("");
    EXPECT_EQ(mPager.CreatePageHandle(&empty, 0, PageFileEntry::kDefaultSizeLimit + 1), nullptr);
}

TEST_F(Pager, ReportsShortTransfersAndTakesTheBlockBack) {
    FakeDisk& disk = FakeDisk::Install(mPager);
    const auto page = Store(4, 'a');
    EXPECT_FALSE(mPager.UpdatePage(page, "bbbbb", 5));
    EXPECT_EQ(Load(page), "aaaa");

    disk.fails = [] { return true; };
    EXPECT_EQ(Store(8), nullptr);
    EXPECT_FALSE(AutoPtr<PageHandle>(mPager.CreatePage("cccc", 4))->IsValid());
    EXPECT_FALSE(mPager.UpdatePage(page, "bbbb", 4));
    EXPECT_EQ(Load(page), "failed");

    disk.fails = [] { return false; };
    // Offset 4 shows that both failed blocks were returned. Had they been kept, 8 and 4 bytes
    // would lie after the first page and this one would start at 16.
    EXPECT_EQ(Store(8)->Offset(), 4);
}

// A deleted page's handle no longer names its block, so deleting it again cannot free the block twice.
TEST_F(Pager, ADeletedPageIsFreedOnce) {
    const auto page = Store(4, 'a');
    const auto load = mPager.CurrentPageFileEntry()->PageManagerLoad();
    mPager.DeletePage(page);
    EXPECT_FALSE(page->IsValid());
    mPager.DeletePage(page);
    EXPECT_EQ(mPager.CurrentPageFileEntry()->PageManagerLoad(), load - 4);
    const auto first = Store(4, 'b');
    const auto second = Store(4, 'c');
    EXPECT_NE(first->Offset(), second->Offset());
    EXPECT_EQ(Load(first), "bbbb");
}

// A page file that the pager lets go of is closed before it goes; the file it has is not let go of.
TEST_F(Pager, ClosesAFileThatItLetsGoOf) {
    FakeDisk& disk = FakeDisk::Install(mPager);
    int closes = 0;
    disk.closes = [&] { ++closes; };
    // Setting the handler that the entry already has must not close it, since it stays in use.
    mPager.CurrentPageFileEntry()->PageFileHandler(&disk);
    EXPECT_EQ(closes, 0);
    FakeDisk::Install(mPager);
    EXPECT_EQ(closes, 1);
}

TEST_F(Pager, CopiesFromAStreamUnlessItEndsEarly) {
    const std::string text = std::string(5000, 'x') + std::string(5000, 'y');
    TextStream stream(text);
    EXPECT_EQ(Load(AutoPtr<PageHandle>(mPager.CreatePageHandle(&stream, 10, 9000))), text.substr(10, 9000));
    // Only 8000 bytes follow offset 2000, so the copy ends early. The block reserved for it must
    // be returned and the stream closed; the page of the line before was a temporary and is gone
    // too.
    EXPECT_EQ(mPager.CreatePageHandle(&stream, 2000, 9000), nullptr);
    EXPECT_FALSE(stream.isOpen);
    EXPECT_EQ(mPager.CurrentPageFileEntry()->PageManagerLoad(), 0);
}

TEST_F(Pager, AHandleThatOutlivesItsPagerFreesNothingInTheNext) {
    auto orphan = Store(4, 'a');
    const KString file = mPager.CurrentPageFileEntry()->PageFileName();
    DiskManager::SetBinaryPager(new BinaryPager);
    BinaryPager& next = *DiskManager::BinaryPager(false);
    ASSERT_NE(next.LoadPageFile(file.Text()), nullptr);

    char bytes[5] = {};
    void* data = bytes;
    EXPECT_FALSE(orphan->IsValid() || next.LoadPage(orphan, &data));
    // Block 0 to 4 of the loaded file counts as taken. If the orphan freed it in the new pager,
    // the next handle would be at 0 instead of 4.
    orphan.Reset();
    EXPECT_EQ(AutoPtr<PageHandle>(next.CreatePageHandle("bbbb", 4))->Offset(), 4);

    const AutoPtr<PageHandle> loaded = new BinaryPageHandle(0, 4, 0);
    EXPECT_TRUE(next.LoadPage(loaded, &data));
    EXPECT_STREQ(bytes, "aaaa");
    EXPECT_EQ(next.LoadPageFile(L"no such file"), nullptr);

    // A handle made while there is no pager names a block of none, and makes no pager.
    DiskManager::SetBinaryPager(nullptr);
    const AutoPtr<PageHandle> homeless = new BinaryPageHandle(0, 4, 0);
    EXPECT_EQ(DiskManager::BinaryPager(false), nullptr);
}

} // namespace
} // namespace Vyr::Test
