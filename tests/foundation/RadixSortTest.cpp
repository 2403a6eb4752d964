// The sort is private to the library, where the adjacency of index buffers and the binding of mesh
// channels rest on it; it is read here in place, against the standard library's stable sort.

#include "foundation/RadixSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace Vyr::Devices {
namespace {

struct Record {
    std::uint32_t key;
    std::uint32_t order;

    bool operator==(const Record&) const = default;
};

using Keys = std::function<std::uint32_t(std::mt19937&, std::uint32_t)>;

std::vector<Record> Table(std::size_t size, const Keys& keys) {
    std::mt19937 random(7);
    std::vector<Record> records(size);
    for (std::uint32_t i = 0; i < size; ++i) {
        records[i] = {keys(random, i), i};
    }
    return records;
}

// Sizes on either side of the switch to the radix sort, and tables of several blocks, some ending a record
// short of a whole block or on one.
TEST(RadixSort, OrdersByKeyAndKeepsTheOrderOfEqualKeys) {
    const struct {
        const char* name;
        Keys keys;
    } kinds[] = {
        {"any", [](std::mt19937& random, std::uint32_t) { return std::uint32_t(random()); }},
        {"few", [](std::mt19937& random, std::uint32_t) { return std::uint32_t(random() % 5) << 27 | 3; }},
        {"equal", [](std::mt19937&, std::uint32_t) { return 0x12345678u; }},
        // All share the lowest digit but one, which sorts before the next record only by that digit.
        {"one apart",
         [](std::mt19937& random, std::uint32_t i) {
             return i == 1 ? 0x800u | 1 : i == 2 ? 0x800u : std::uint32_t(random()) & ~0x7FFu;
         }},
    };
    for (const std::size_t size : {0, 1, 2, 499, 500, 501, 5000, 65535, 65536, 70000, 131071, 300001}) {
        for (const auto& [name, keys] : kinds) {
            SCOPED_TRACE(testing::Message() << name << " keys, " << size << " records");
            std::vector<Record> sorted = Table(size, keys);
            std::vector<Record> expected = sorted;
            std::stable_sort(expected.begin(), expected.end(),
                             [](const Record& a, const Record& b) { return a.key < b.key; });
            StableRadixSort(sorted, [](const Record& r) { return r.key; });
            ASSERT_EQ(sorted.size(), expected.size());
            ASSERT_TRUE(sorted == expected);
        }
    }
}

/// A record that counts how often it is copied into place.
struct Counted {
    std::uint32_t key = 0;
    Counted() = default;
    explicit Counted(std::uint32_t k) : key(k) {}
    Counted(const Counted&) = default;
    Counted& operator=(const Counted& other) {
        ++sCopies;
        key = other.key;
        return *this;
    }
    static inline std::atomic<std::size_t> sCopies = 0; // Blocks are copied on several threads.
};

// A digit that all records share moves none of them: only the passes over digits that differ copy records.
TEST(RadixSort, MovesRecordsOnlyForDigitsThatDiffer) {
    for (const std::size_t size : {5000, 70000}) {
        std::vector<Counted> equal(size, Counted(0x12345678u));
        std::vector<Counted> topDigitOnly;
        for (std::uint32_t i = 0; i < size; ++i) {
            topDigitOnly.emplace_back((i % 5) << 27 | 3);
        }
        Counted::sCopies = 0;
        StableRadixSort(equal, [](const Counted& r) { return r.key; });
        EXPECT_EQ(Counted::sCopies, 0u) << size;
        StableRadixSort(topDigitOnly, [](const Counted& r) { return r.key; });
        EXPECT_EQ(Counted::sCopies, size) << "one pass of " << size;
        EXPECT_TRUE(std::ranges::is_sorted(topDigitOnly, {}, &Counted::key));
    }
}

// A host that allows one thread, or runs the library in an arena of one, gets the work that needs no sharing
// out; every other arrangement shares it.
TEST(RadixSort, KnowsWhenTheLoopsRunOnOneThread) {
    if (tbb::this_task_arena::max_concurrency() == 1) {
        GTEST_SKIP() << "this machine has one thread";
    }
    EXPECT_FALSE(OnOneThread());
    {
        const tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
        EXPECT_TRUE(OnOneThread());
    }
    tbb::task_arena(1).execute([] { EXPECT_TRUE(OnOneThread()); });
    tbb::task_arena(2).execute([] { EXPECT_FALSE(OnOneThread()); });
}

} // namespace
} // namespace Vyr::Devices
