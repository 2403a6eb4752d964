// Scratch is private to the library, where the mesh and geometry work builds on it; it is read here in place.

#include "foundation/Scratch.h"
#include "support/Messages.h"
#include "support/TestAllocator.h"

#include <gmock/gmock.h>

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

} // namespace
} // namespace Vyr::Devices
