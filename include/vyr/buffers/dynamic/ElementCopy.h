#pragma once

// What all copies into dynamic buffers have in common. It spreads long copies over oneTBB's threads, so
// that a source which includes it needs oneTBB's headers.

#include "vyr/buffers/VertexFormat.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Vyr::Devices {

/// The vertices that 16-bit indices can tell apart.
inline constexpr int kVerticesOfShortIndices = 0x10000;

/// Calls `task(begin, end)` on ranges that together hold `count` vertices; many vertices on many threads.
template <class Task>
void ForVertexRanges(int count, bool serial, const Task& task) {
    constexpr int kGrainSize = 50000;
    if (serial || count <= kGrainSize) {
        task(0, count);
        return;
    }
    // The caller may hold a lock, so it must not pick up unrelated work while it waits.
    tbb::this_task_arena::isolate([&] {
        tbb::parallel_for(tbb::blocked_range<int>(0, count, kGrainSize),
                          [&](const tbb::blocked_range<int>& range) { task(range.begin(), range.end()); });
    });
}

/// A field's first word in a vertex of its own stream. Formats count offsets within each stream or through
/// all of them, or leave them unset, which packs the fields in their order.
inline int OffsetInStream(const VertexField& field, const AVertexFormat& format) {
    int lowestOffset = field.Offset();
    int wordsBefore = 0;
    for (const VertexField& other : format.Fields()) {
        if (other.StreamIndex() == field.StreamIndex()) {
            lowestOffset = std::min(lowestOffset, other.Offset());
            wordsBefore += &other < &field ? other.SizeInWords() : 0;
        }
    }
    return lowestOffset >= 0 ? field.Offset() - lowestOffset : wordsBefore;
}

/// Copies indices of `sourceSize` bytes and adds `base` to each; the sum wraps at the destination's width.
template <class Index>
void CopyIndices(Index* destination, const void* source, int sourceSize, int count, int base) {
    const auto copyFrom = [&](const auto* first) {
        std::transform(first, first + count, destination,
                       [base](std::uint32_t index) { return static_cast<Index>(index + base); });
    };
    if (sourceSize == sizeof(Index) && base == 0) {
        std::memcpy(destination, source, sizeof(Index) * count);
    } else if (sourceSize == sizeof(std::uint16_t)) {
        copyFrom(static_cast<const std::uint16_t*>(source));
    } else {
        copyFrom(static_cast<const std::uint32_t*>(source));
    }
}

inline constexpr auto& CopyIndices16 = CopyIndices<std::uint16_t>;
inline constexpr auto& CopyIndices32 = CopyIndices<std::uint32_t>;

/// Between any two widths.
inline void CopyIndices(void* destination, int destinationSize, const void* source, int sourceSize, int count,
                        int base) {
    if (destinationSize == sizeof(std::uint16_t)) {
        CopyIndices16(static_cast<std::uint16_t*>(destination), source, sourceSize, count, base);
    } else {
        CopyIndices32(static_cast<std::uint32_t*>(destination), source, sourceSize, count, base);
    }
}

} // namespace Vyr::Devices
