#include "vyr/objects/Tables.h"

#include <bit>
#include <compare>
#include <numeric>

namespace Vyr::Objects {

void BitArray::Length(int length, bool keep) {
    if (!keep) {
        mWords.clear();
    }
    mLength = std::max(length, 0);
    mWords.resize((static_cast<std::size_t>(mLength) + kWordBits - 1) / kWordBits);
    ClearBitsPastEnd();
}

void BitArray::SetAll() {
    std::ranges::fill(mWords, ~Word{0});
    ClearBitsPastEnd();
}

void BitArray::ClearAll() {
    std::ranges::fill(mWords, Word{0});
}

void BitArray::Invert() {
    for (Word& word : mWords) {
        word = ~word;
    }
    ClearBitsPastEnd();
}

int BitArray::NumberSet() const {
    int count = 0;
    for (const Word word : mWords) {
        count += std::popcount(word);
    }
    return count;
}

void BitArray::ClearBitsPastEnd() {
    if (WordOf(mLength) < mWords.size()) {
        mWords.back() &= MaskOf(mLength) - 1;
    }
}

int IntTable::Lookup(int value) const {
    const int position = FindPosition(value);
    return position < Count() && (*this)[position] == value ? position : -1;
}

int IntTable::FindPosition(int value) const {
    return static_cast<int>(std::lower_bound(begin(), end(), value) - begin());
}

void IntTable::CloneAndDelete(const BitArray& deleted, int newCount, IntTable& out) const {
    IntTable kept;
    kept.Reserve(newCount);
    for (int i = 0; i < Count(); ++i) {
        if (i >= deleted.Length() || !deleted[i]) {
            kept.Append((*this)[i]);
        }
    }
    kept.Count(newCount);
    out = std::move(kept);
}

void IntTable::CloneAndResize(int newCount, IntTable& out) const {
    out.CopyFrom(*this);
    out.Count(newCount);
}

void FloatTable::GetSortingPermutation(IntTable& order) const {
    order.Count(Count());
    std::iota(order.begin(), order.end(), 0);
    // The weak order also places values that are not numbers, which < would not.
    std::ranges::sort(order, [this](int a, int b) {
        const std::weak_ordering byValue = std::weak_order((*this)[a], (*this)[b]);
        return byValue != 0 ? byValue < 0 : a < b;
    });
}

} // namespace Vyr::Objects
