// Scratch is private to the library, where the mesh and geometry work builds on it; it is read here in place.

#include "foundation/Scratch.h"
#include "support/Messages.h"
#include "support/TestAllocator.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace Vyr::Devices {
namespace {

// Work that runs out of scratch memory, or of room in a table, ends with one report and the failed answer.
TEST(Scratch, RunningOutStopsAtTheEdgeOfTheOperationWithAReport) {
    Vyr::Test::MessageLog log;
    Vyr::Test::TestAllocator allocator;
    const auto fill = [](std::size_t count) {
        return OrOutOfMemory(
            [count] {
                ScratchVector<int> small(count, 7);
                LargeScratchVector<int> large(count, 8);
                ScratchSet<int> set(small.begin(), small.end());
                return int(small.size() + large.size() + set.size());
            },
            -1);
    };
    EXPECT_EQ(fill(100), 201);
    EXPECT_THAT(log.Take(), testing::IsEmpty());
    EXPECT_EQ(allocator.Allocations(), allocator.Frees());

    allocator.FailAfter(1); // the large table is refused
    EXPECT_EQ(fill(100), -1);
    EXPECT_THAT(log.Take(), testing::ElementsAre("Out of memory."));
    EXPECT_EQ(allocator.Frees(), allocator.Allocations() - 1) << "all but the refused block came back";
    allocator.Fail(false);

    EXPECT_EQ(OrOutOfMemory([] { return MustGrow(true), 1; }, 0), 1);
    EXPECT_EQ(OrOutOfMemory([] { return MustGrow(false), 1; }, 0), 0);
    EXPECT_THAT(log.Take(), testing::ElementsAre("Out of memory."));
}

/// How many bytes between `first` and `end` the kernel lists as advised to use huge pages ("hg").
std::uintptr_t AdvisedBytes(std::uintptr_t first, std::uintptr_t end) {
    std::ifstream maps("/proc/self/smaps");
    std::uintptr_t advised = 0, low = 0, high = 0;
    for (std::string line; std::getline(maps, line);) {
        std::istringstream words(line);
        std::string head;
        words >> head;
        if (const std::size_t dash = head.find('-'); dash != std::string::npos && head.back() != ':') {
            low = std::stoull(head.substr(0, dash), nullptr, 16);
            high = std::stoull(head.substr(dash + 1), nullptr, 16);
        } else if (head == "VmFlags:" && low >= first && high <= end) {
            for (std::string flag; words >> flag;) {
                advised += flag == "hg" ? high - low : 0;
            }
        }
    }
    return advised;
}

// Every whole huge page of a large table's block is advised, whatever the size of its records.
TEST(Scratch, ALargeTableIsAdvisedToUseHugePagesThroughout) {
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    if (!std::getline(setting, modes) || modes.find("[never]") != std::string::npos) {
        GTEST_SKIP() << "this system takes no advice about huge pages";
    }
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const LargeScratchVector<std::uint64_t> table(std::size_t{1} << 20);
    const auto start = reinterpret_cast<std::uintptr_t>(table.data());
    const std::uintptr_t end = start + table.size() * sizeof(std::uint64_t);
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1), last = end & ~(kHugePage - 1);
    EXPECT_EQ(AdvisedBytes(start, end), last - first);
}

} // namespace
} // namespace Vyr::Devices
