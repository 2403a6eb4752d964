#pragma once

// A stable sort of records by a 32-bit key, for scratch work on large tables, where it is much faster than a
// comparison sort. Records whose keys are equal keep their order, so a table that is in order of some second
// field ends in order of key and then of that field.

#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace Vyr::Devices {

/// Whether parallel loops run on the calling thread alone, where work that only shares them out can be left
/// undone.
inline bool OnOneThread() {
    return tbb::this_task_arena::max_concurrency() == 1 ||
           tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism) == 1;
}

/// Sorts `records`, a vector, by `key` (record -> std::uint32_t), keeping the order of equal keys. The
/// threads share blocks of records. Throws what the vector's allocator throws.
template <class Records, class Key>
void StableRadixSort(Records& records, Key key) {
    constexpr std::size_t kLargestComparisonSort = 500;
    if (records.size() < kLargestComparisonSort) {
        std::stable_sort(records.begin(), records.end(),
                         [&](const auto& a, const auto& b) { return key(a) < key(b); });
        return;
    }
    // Three passes rather than four; the 2048 places of a pass still fit the first level of cache.
    constexpr int kDigitBits = 11;
    constexpr int kPasses = (32 + kDigitBits - 1) / kDigitBits;
    constexpr std::uint32_t kDigits = 1 << kDigitBits;
    constexpr std::size_t kRecordsPerBlock = std::size_t{1} << 16;
    const std::size_t blockSize = OnOneThread() ? records.size() : kRecordsPerBlock;
    const std::size_t blockCount = (records.size() + blockSize - 1) / blockSize;
    const auto blockOf = [&](std::size_t block) {
        return std::span(records).subspan(block * blockSize,
                                          std::min(blockSize, records.size() - block * blockSize));
    };
    const auto digitOf = [&](const auto& record, int pass) {
        return key(record) >> pass * kDigitBits & (kDigits - 1);
    };
    // By block, pass and digit: first how many records a block has of a digit, then where it puts the next.
    using Allocator =
        typename std::allocator_traits<typename Records::allocator_type>::template rebind_alloc<std::size_t>;
    std::vector<std::size_t, Allocator> places(blockCount * kPasses * kDigits);
    const auto placesOf = [&](std::size_t block, int pass) {
        return &places[(block * kPasses + pass) * kDigits];
    };
    const auto count = [&](int firstPass, int endPass) {
        tbb::parallel_for(std::size_t{0}, blockCount, [&](std::size_t block) {
            for (const auto& record : blockOf(block)) {
                for (int pass = firstPass; pass < endPass; ++pass) {
                    ++placesOf(block, pass)[digitOf(record, pass)];
                }
            }
        });
    };
    // A single block holds the same records in every pass, so one reading counts for all of them.
    if (blockCount == 1) {
        count(0, kPasses);
    }
    Records sorted(records.size());
    for (int pass = 0; pass < kPasses; ++pass) {
        if (blockCount > 1) {
            count(pass, pass + 1);
        }
        std::size_t sharing = 0;
        for (std::size_t block = 0; block < blockCount; ++block) {
            sharing += placesOf(block, pass)[digitOf(records.front(), pass)];
        }
        if (sharing == records.size()) {
            continue; // A digit that all records share moves nothing.
        }
        // Each block puts its records of a digit after those of the earlier blocks.
        std::size_t place = 0;
        for (std::uint32_t digit = 0; digit < kDigits; ++digit) {
            for (std::size_t block = 0; block < blockCount; ++block) {
                place += std::exchange(placesOf(block, pass)[digit], place);
            }
        }
        tbb::parallel_for(std::size_t{0}, blockCount, [&](std::size_t block) {
            std::size_t* const next = placesOf(block, pass);
            for (const auto& record : blockOf(block)) {
                sorted[next[digitOf(record, pass)]++] = record;
            }
        });
        records.swap(sorted);
    }
}

} // namespace Vyr::Devices
