/*
 * Keeps draw records back to back in one list of 32-bit words. A record is element count, instance
 * count, start index (only if indexed), base vertex and start instance, and SetDraw() and
 * GetDraw() must agree on that order.
 */
#include "vyr/geometry/MultiDrawInventory.h"

#include <algorithm>
#include <climits>

namespace Vyr::Devices {

// The limit on draws is tested before the product is formed, so draws * Stride() cannot overflow.
void AMultiDrawInventory::SetCapacity(int draws) {
    if (draws >= 1 && draws <= INT_MAX / Stride() && draws * Stride() > mWords.Capacity()) {
        mWords.SetCapacity(draws * Stride());
    }
}

int AMultiDrawInventory::AddDraw(unsigned elementCount, unsigned instanceCount, unsigned startIndex,
                                 unsigned baseVertex, unsigned startInstance) {
    // The qualified call stays in this class even if a derived one overrides SetDraw().
    AMultiDrawInventory::SetDraw(Count(), elementCount, instanceCount, startIndex, baseVertex, startInstance);
    return Count() - 1;
}

void AMultiDrawInventory::SetDraw(int index, unsigned elementCount, unsigned instanceCount,
                                  unsigned startIndex, unsigned baseVertex, unsigned startInstance) {
    if (index < 0 || index >= INT_MAX / Stride()) {
        return;
    }
    // Setting a draw past the end fills the gap with zeros. With 2 draws of 5 words, setting draw
    // 4 grows the list from 10 to 25 words and leaves draws 2 and 3 with zero instances.
    while (index >= Count()) {
        if (!mWords.Add(0)) {
            return;
        }
    }
    std::uint32_t* word = mWords.Data() + index * Stride();
    *word++ = elementCount;
    *word++ = instanceCount;
    if (mIndexed) {
        *word++ = startIndex;
    }
    *word++ = baseVertex;
    *word = startInstance;
}

bool AMultiDrawInventory::GetDraw(int index, unsigned& elementCount, unsigned& instanceCount,
                                  unsigned& startIndex, unsigned& baseVertex, unsigned& startInstance) const {
    if (index < 0 || index >= Count()) {
        return false;
    }
    const std::uint32_t* word = Data() + index * Stride();
    elementCount = *word++;
    instanceCount = *word++;
    // Without indices the record has no such word, so 0 is reported and the pointer stays put.
    startIndex = mIndexed ? *word++ : 0;
    baseVertex = *word++;
    startInstance = *word;
    return true;
}

int AMultiDrawInventory::PrimitiveCount(int first, int count) const {
    // Comparing with Count() - first avoids the sum first + count, which could overflow.
    if (first < 0 || count < 0 || count > Count() - first) {
        return 0;
    }
    // Adds up element counts, without converting them to primitives. Two draws of 2,000,000,000
    // elements fit the 64-bit sum and are returned as INT_MAX.
    std::int64_t elements = 0;
    for (int draw = first; draw < first + count; ++draw) {
        elements += mWords[draw * Stride()];
    }
    return static_cast<int>(std::min<std::int64_t>(elements, INT_MAX));
}

} // namespace Vyr::Devices
