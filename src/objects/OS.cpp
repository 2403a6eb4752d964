/*
 * Wraps the clock, file and process calls of a POSIX system for callers that hold wide file names,
 * which are turned into UTF-8 on the way. An open file travels as an owning handle that closes
 * itself, as in ReadWholeFile. A caller that has written to a file passes the handle to CloseFile
 * instead, to learn whether the data got out.
 */
#include "vyr/objects/OS.h"

#include "vyr/objects/Text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

namespace Vyr::OS {

using Clock = std::chrono::steady_clock;

std::int64_t ClockTicks() {
    return Clock::now().time_since_epoch().count();
}

std::int64_t ClockFrequency() {
    // A period of 1/1000000000 second, for instance, gives 1000000000 ticks per second.
    return Clock::period::den / Clock::period::num;
}

double TicksToMSec(std::int64_t ticks) {
    return std::chrono::duration<double, std::milli>(Clock::duration(ticks)).count();
}

File ufopen(std::wstring_view name, const char* mode) {
    // "e": a child process of the host does not inherit the file.
    return File(std::fopen(Objects::ToUtf8(name).c_str(), (std::string(mode) + 'e').c_str()));
}

bool CloseFile(File file) {
    if (!file) {
        return false;
    }
    // Read before fclose, which ends the stream. fclose flushes what is still buffered and can
    // fail on its own, so both results count.
    const bool writeFailed = std::ferror(file.get()) != 0;
    return std::fclose(file.release()) == 0 && !writeFailed;
}

std::optional<std::string> ReadWholeFile(std::wstring_view name) {
    const File file = ufopen(name, "rb");
    if (!file) {
        return std::nullopt;
    }
    std::string bytes;
    char block[BUFSIZ];
    // A count of zero means the end or an error, which ferror tells apart below. An empty file
    // therefore gives an empty string, not nullopt.
    while (const std::size_t count = std::fread(block, 1, sizeof block, file.get())) {
        bytes.append(block, count);
    }
    return std::ferror(file.get()) ? std::nullopt : std::optional(std::move(bytes));
}

bool wstat(std::wstring_view name, FileStatus& status) {
    struct stat found {};
    if (stat(Objects::ToUtf8(name).c_str(), &found) != 0) {
        return false;
    }
    // Reached only on success, so a failed call leaves the caller's status as it was.
    status = {found.st_size,
              found.st_mtim.tv_sec,
              S_ISDIR(found.st_mode),
              S_ISREG(found.st_mode),
              static_cast<std::int32_t>(found.st_mtim.tv_nsec),
              found.st_ctim.tv_sec,
              static_cast<std::int32_t>(found.st_ctim.tv_nsec),
              static_cast<std::uint64_t>(found.st_dev),
              static_cast<std::uint64_t>(found.st_ino)};
    return true;
}

std::wstring wctime(std::int64_t secondsSince1970) {
    const std::time_t time = secondsSince1970;
    // ctime_r needs 26 bytes, and its text ends in a newline, which the result keeps.
    char text[26];
    return ctime_r(&time, text) ? Objects::ToWide(text) : std::wstring();
}

void OutputDebugString(std::string_view text) {
    if (!text.empty()) {
        std::fwrite(text.data(), 1, text.size(), stderr);
    }
}

void OutputDebugString(std::wstring_view text) {
    OutputDebugString(Objects::ToUtf8(text));
}

int ProcessID() {
    return getpid();
}

} // namespace Vyr::OS
