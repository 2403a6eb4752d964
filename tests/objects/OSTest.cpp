/*
 * Tests the operating system layer against the real clock, file system and standard error stream.
 * The file tests work in a scratch folder of their own, write a file there and compare what the
 * library reads or reports with what was written. Failure is expected as a plain answer, an empty
 * optional, a false or a null File, rather than an exception.
 */
#include "support/ScratchFolder.h"
#include "vyr/objects/KString.h"
#include "vyr/objects/OS.h"
#include "vyr/objects/Text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace Vyr::OS {
namespace {

using Vyr::Test::ScratchFolder;

TEST(OS, TheClockCountsMillisecondsAtItsOwnFrequency) {
    EXPECT_DOUBLE_EQ(TicksToMSec(ClockFrequency()), 1000.0);
    const std::int64_t start = StartTime();
    // A sleep may last longer than asked but not shorter, so the check below has a lower bound
    // only.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(EndTime(start), 20.0);
}

// A file is read whole, however many blocks it takes; a missing one is nothing.
TEST(OS, FilesAreReadWholeAndDescribed) {
    const ScratchFolder folder;
    // Three full stdio buffers and a rest of 17 bytes, so a reader that stops after one block or
    // drops the last partial one is caught.
    std::string contents(3 * BUFSIZ + 17, '\0');
    for (std::size_t i = 0; i < contents.size(); ++i) {
        // As 7 and 256 share no factor, the pattern runs through all 256 byte values, including
        // zero bytes and line ends that a text-mode read might change.
        contents[i] = static_cast<char>(i * 7);
    }
    const Objects::KString path = folder.Write("data", contents);
    EXPECT_EQ(ReadWholeFile(path.View()), contents);
    EXPECT_EQ(ReadWholeFile(folder.Path("absent").View()), std::nullopt);

    FileStatus status;
    ASSERT_TRUE(wstat(path.View(), status));
    EXPECT_EQ(status.size, std::int64_t(contents.size()));
    EXPECT_TRUE(status.isRegularFile);
    EXPECT_FALSE(status.isDirectory);
    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    // A minute of slack allows for a slow machine and for coarse file times.
    EXPECT_NEAR(double(status.modificationTime), double(now), 60.0);
    EXPECT_NEAR(double(status.changeTime), double(now), 60.0);

    // The finer parts of the times, and the file's number, which a file put in its place does not keep.
    const timespec times[2] = {{1700000000, 123456789}, {1700000000, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, Objects::ToUtf8(path.View()).c_str(), times, 0), 0);
    ASSERT_TRUE(wstat(path.View(), status));
    EXPECT_EQ(status.modificationTime, 1700000000);
    EXPECT_EQ(status.modificationNanoseconds, 123456789);
    EXPECT_NEAR(double(status.changeTime), double(now), 60.0) << "setting the time is a change";
    const std::uint64_t number = status.fileNumber;
    EXPECT_NE(number, 0u);
    // The second file is written while the first still exists, so the two cannot have the same
    // number. Deleting the first beforehand could let the system use its number again.
    const Objects::KString other = folder.Write("other", contents);
    std::filesystem::rename(Objects::ToUtf8(other.View()), Objects::ToUtf8(path.View()));
    ASSERT_TRUE(wstat(path.View(), status));
    EXPECT_NE(status.fileNumber, number);
    ASSERT_TRUE(wstat(Objects::ToWide(folder.Root()), status));
    EXPECT_TRUE(status.isDirectory);
    EXPECT_FALSE(status.isRegularFile);
    EXPECT_FALSE(wstat(folder.Path("absent").View(), status));
}

// Closing tells whether what was written arrived.
TEST(OS, ClosingAWrittenFileTellsWhetherItsDataArrived) {
    const ScratchFolder folder;
    File written = ufopen(folder.Path("out").View(), "wb");
    ASSERT_TRUE(written);
    std::fputs("kept", written.get());
    EXPECT_TRUE(CloseFile(std::move(written)));
    EXPECT_EQ(folder.Read("out"), "kept");

    // Linux refuses each write to this device for lack of space, so the failure needs no full
    // disk.
    File full = ufopen(L"/dev/full", "wb");
    ASSERT_TRUE(full);
    // Without a buffer the write fails inside fputs, and closing has nothing left to flush.
    // CloseFile must therefore also report an error that the stream met earlier.
    std::setvbuf(full.get(), nullptr, _IONBF, 0);
    std::fputs("lost", full.get());
    EXPECT_FALSE(CloseFile(std::move(full)));
    EXPECT_FALSE(CloseFile(nullptr));
    EXPECT_FALSE(ufopen(folder.Path("absent").View(), "rb"));
}

TEST(OS, TellsTheTimeTheProcessAndTheDebugger) {
    // Noon keeps the year at 1971 in whatever time zone the test runs: twelve hours back is still
    // the first of January, fourteen ahead is the second.
    const std::wstring day = wctime(365 * 86400 + 43200); // Noon on the first of January 1971, in UTC.
    EXPECT_NE(day.find(L"1971"), std::wstring::npos) << Objects::ToUtf8(day);
    EXPECT_EQ(day.back(), L'\n');
    EXPECT_EQ(ProcessID(), getpid());

    testing::internal::CaptureStderr();
    OutputDebugString(std::string_view());
    // The wide é must come out as its two UTF-8 bytes, c3 a9, and the empty text before it as
    // nothing.
    OutputDebugString(std::wstring_view(L"caf\u00e9\n"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "caf\xc3\xa9\n");
}

} // namespace
} // namespace Vyr::OS
