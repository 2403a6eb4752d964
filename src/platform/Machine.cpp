/*
 * Answers questions about memory and the process on Linux, and lets a borrowed replacement stand
 * in for the one real machine.
 */
#include "platform/Machine.h"

#include "vyr/objects/OS.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace Vyr::Platform {

namespace {

Machine* gReplacement = nullptr;

} // namespace

Machine& Machine::Current() {
    static Machine real;
    return gReplacement ? *gReplacement : real;
}

void Machine::Replace(Machine* machine) {
    gReplacement = machine;
}

MemoryStatus Machine::QueryMemoryStatus() {
    MemoryStatus status;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf gives -1 for what it cannot tell, which would become a huge unsigned factor; the
    // total stays 0 instead.
    if (pages > 0 && pageSize > 0) {
        status.totalPhysical = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    }
    rlimit addressSpace = {};
    // RLIM_INFINITY means no limit, and a failed query reports the same.
    status.totalVirtual = getrlimit(RLIMIT_AS, &addressSpace) == 0 ? addressSpace.rlim_cur : RLIM_INFINITY;
    return status;
}

ValueOrError<std::string> Machine::ProcessPath() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path));
    if (length < 0) {
        return {std::nullopt, static_cast<unsigned>(errno)};
    }
    // readlink writes no terminating zero, so the returned length must bound the string.
    return {std::string(path, static_cast<std::size_t>(length))};
}

void Machine::WriteToDebugger(std::string_view text) {
    OS::OutputDebugString(text);
}

} // namespace Vyr::Platform
