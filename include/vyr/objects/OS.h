#pragma once

// The operating system's clock, files and identities. File names are wide here and UTF-8 on disk.

#include "vyr/objects/Fwd.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Vyr::OS {

/// A monotonic clock, and its ticks per second.
VYR_OBJECTS_API std::int64_t ClockTicks();
VYR_OBJECTS_API std::int64_t ClockFrequency();
VYR_OBJECTS_API double TicksToMSec(std::int64_t ticks);

/// `EndTime(StartTime())` gives the milliseconds between the two calls.
inline std::int64_t StartTime() {
    return ClockTicks();
}

inline double EndTime(std::int64_t start) {
    return TicksToMSec(ClockTicks() - start);
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

/// An open C stream that closes itself. A writer ends with `CloseFile`, to learn whether the data arrived.
using File = std::unique_ptr<std::FILE, FileCloser>;

/// Opens a file with a mode of `fopen`; empty on failure.
VYR_OBJECTS_API File ufopen(std::wstring_view name, const char* mode);

/// False if any write to the file, or closing it, failed.
VYR_OBJECTS_API bool CloseFile(File file);

/// All the bytes of a file; nothing if it cannot be opened or read to its end.
VYR_OBJECTS_API std::optional<std::string> ReadWholeFile(std::wstring_view name);

struct FileStatus {
    std::int64_t size = 0;
    std::int64_t modificationTime = 0; ///< Seconds since 1970.
    bool isDirectory = false;
    bool isRegularFile = false; ///< Neither a folder nor a device, pipe or socket.
    /// The part of the second of `modificationTime`, as finely as the file system keeps it.
    std::int32_t modificationNanoseconds = 0;
    /// When the file or its status last changed, which no program can set back: seconds since 1970 and
    /// the part of the second.
    std::int64_t changeTime = 0;
    std::int32_t changeNanoseconds = 0;
    /// The file system and the file's number in it; a file replaced by another under its name has another.
    std::uint64_t device = 0;
    std::uint64_t fileNumber = 0;
};

/// False when there is no such file.
VYR_OBJECTS_API bool wstat(std::wstring_view name, FileStatus& status);

/// A time in the layout of `ctime`: 25 characters, the last a newline.
VYR_OBJECTS_API std::wstring wctime(std::int64_t secondsSince1970);

/// Writes diagnostic text where a developer sees it: to standard error.
VYR_OBJECTS_API void OutputDebugString(std::string_view text);
VYR_OBJECTS_API void OutputDebugString(std::wstring_view text);

VYR_OBJECTS_API int ProcessID();

} // namespace Vyr::OS
