// The machine as the kernel describes it, read back through the kernel's own files.

#include "platform/Machine.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace Vyr::Platform {
namespace {

/// The value of a line of /proc/meminfo or /proc/self/status, in bytes.
std::uint64_t KernelFigure(const char* file, const std::string& label) {
    std::ifstream figures(file);
    for (std::string name; figures >> name;) {
        std::uint64_t kibibytes = 0;
        if (name == label + ":" && figures >> kibibytes) {
            return kibibytes * 1024;
        }
        figures.ignore(1 << 16, '\n');
    }
    ADD_FAILURE() << "no " << label << " in " << file;
    return 0;
}

TEST(Machine, KnowsItsPhysicalMemoryAndTheLimitOfTheAddressSpace) {
    Machine& machine = Machine::Current();
    const MemoryStatus status = machine.QueryMemoryStatus();
    EXPECT_EQ(status.totalPhysical, KernelFigure("/proc/meminfo", "MemTotal"));

    rlimit kept = {};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &kept), 0);
    EXPECT_EQ(status.totalVirtual, kept.rlim_cur);
    // Well above what the process has mapped, so that nothing it does meanwhile is refused.
    const rlim_t limit = KernelFigure("/proc/self/status", "VmSize") + (rlim_t{1} << 32);
    if (kept.rlim_max != RLIM_INFINITY && kept.rlim_max < limit) {
        GTEST_SKIP() << "the address space may not grow so far";
    }
    rlimit lowered = {limit, kept.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &lowered), 0);
    const std::uint64_t limited = machine.QueryMemoryStatus().totalVirtual;
    setrlimit(RLIMIT_AS, &kept);
    EXPECT_EQ(limited, limit);
}

TEST(Machine, KnowsThePathOfItsProgram) {
    const auto [path, error] = Machine::Current().ProcessPath();
    ASSERT_TRUE(path) << error;
    EXPECT_EQ(path->front(), '/');
    EXPECT_TRUE(path->ends_with("/system_tests")) << *path;
}

} // namespace
} // namespace Vyr::Platform
