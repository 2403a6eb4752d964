// The advice is read back from the kernel's list of this process's mappings, where a range advised to use
// huge pages carries the flag "hg".

#include "platform/HugePages.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace Vyr::Platform {
namespace {

// Two mebibytes, 2,097,152 bytes. The rounding in the test masks with this value less one, which
// works only for a power of two.
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

/// The ranges between `first` and `end` that are advised.
std::vector<std::pair<std::uintptr_t, std::uintptr_t>> AdvisedRanges(std::uintptr_t first,
                                                                     std::uintptr_t end) {
    std::ifstream maps("/proc/self/smaps");
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> advised;
    std::uintptr_t low = 0, high = 0;
    for (std::string line; std::getline(maps, line);) {
        std::istringstream words(line);
        std::string head;
        words >> head;
        // A mapping opens with a line such as 7f0000200000-7f0000400000 and its fields follow.
        // Field names end in a colon, so the bounds just read stay in force until the next
        // mapping's line.
        if (const std::size_t dash = head.find('-'); dash != std::string::npos && head.back() != ':') {
            low = std::stoull(head.substr(0, dash), nullptr, 16);
            high = std::stoull(head.substr(dash + 1), nullptr, 16);
        } else if (head == "VmFlags:" && low >= first && high <= end) {
            for (std::string flag; words >> flag;) {
                if (flag == "hg") {
                    // Offsets from `first` make the result independent of where the mapping
                    // landed.
                    advised.emplace_back(low - first, high - first);
                }
            }
        }
    }
    return advised;
}

TEST(HugePages, AreAdvisedForTheWholeHugePagesInsideABlock) {
    using Ranges = std::vector<std::pair<std::uintptr_t, std::uintptr_t>>;
    // Aligning the start loses less than one of the six huge pages, so the longest case, which
    // ends 4096 bytes past the third, still fits.
    constexpr std::uintptr_t kSmallPage = 4096, kSpan = 6 * kHugePage;
    // The start is rounded up and the end down: 4096 with three huge pages gives pages one to
    // three, and 4096 with one gives nothing.
    const struct {
        std::uintptr_t offset, bytes;
        Ranges advised; ///< From the first whole huge page of the mapping.
    } kCases[] = {
        {0, kHugePage, {{0, kHugePage}}},
        {kSmallPage, 3 * kHugePage, {{kHugePage, 3 * kHugePage}}},
        {kSmallPage, 2 * kHugePage - kSmallPage, {{kHugePage, 2 * kHugePage}}},
        {kSmallPage, kHugePage, {}},
        {0, kHugePage - kSmallPage, {}},
    };
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    if (!std::getline(setting, modes) || modes.find("[never]") != std::string::npos) {
        GTEST_SKIP() << "this system takes no advice about huge pages";
    }
    for (const auto& c : kCases) {
        void* const mapping =
            mmap(nullptr, kSpan, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(mapping, MAP_FAILED);
        const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(mapping);
        // Rounds up to a huge page: 0x201000 becomes 0x400000, and an aligned start stays.
        const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
        AdviseHugePages(reinterpret_cast<void*>(aligned + c.offset), c.bytes);
        // Read before the unmapping, which takes the entries out of the list.
        const Ranges advised = AdvisedRanges(aligned, start + kSpan);
        munmap(mapping, kSpan);
        EXPECT_EQ(advised, c.advised) << c.offset << " + " << c.bytes;
    }
    AdviseHugePages(nullptr, 4 * kHugePage); // nothing to advise
}

} // namespace
} // namespace Vyr::Platform
