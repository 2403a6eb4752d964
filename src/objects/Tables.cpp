/*
 * Implements a packed bit array and tables of numbers whose allocations report failure instead of
 * throwing. Cloning and bit array assignment build the result in a local and move it out only when
 * it is complete, so a failure leaves the target as it was. BitArray keeps the unused bits of its
 * last word at zero, which NumberSet and the comparison rely on.
 */
#include "vyr/objects/Tables.h"

#include <bit>
#include <compare>
#include <numeric>
#include <utility>

namespace Vyr::Objects {

// A word copy that came up short gives length 0, so the length does not promise bits that have no
// storage.
BitArray::BitArray(const BitArray& other)
    : mWords(other.mWords), mLength(mWords.Count() == other.mWords.Count() ? other.mLength : 0) {}

BitArray& BitArray::operator=(const BitArray& other) {
    // A differing length means that the copy failed, and the old content stays.
    if (BitArray copy(other); copy.mLength == other.mLength) {
        *this = std::move(copy);
    }
    return *this;
}

bool BitArray::Length(int length, bool keep) {
    length = std::max(length, 0);
    // Rounds up without adding first, which could overflow near INT_MAX: 2 * kWordBits + 1 bits
    // take 3 words.
    const int words = length / kWordBits + (length % kWordBits != 0);
    if (words > mWords.Capacity() && !mWords.SetCapacity(words)) {
        return false;
    }
    // Old words are kept whole. Bits that a longer length uncovers in the old last word are
    // already zero.
    const int kept = keep ? std::min(mWords.Count(), words) : 0;
    mWords.SetCount(words);
    std::fill(mWords.begin() + kept, mWords.end(), Word{0});
    // Has to be set before ClearBitsPastEnd, which reads it.
    mLength = length;
    ClearBitsPastEnd();
    return true;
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

bool BitArray::operator==(const BitArray& other) const {
    return mLength == other.mLength && std::ranges::equal(mWords, other.mWords);
}

void BitArray::ClearBitsPastEnd() {
    // At a multiple of the word size the last word is full, or at length 0 there is none to touch.
    // Otherwise, with 5 bits in use, the mask keeps the low 5.
    if (mLength % kWordBits != 0) {
        mWords[mWords.Count() - 1] &= MaskOf(mLength) - 1;
    }
}

int IntTable::Lookup(int value) const {
    const int position = FindPosition(value);
    return position < Count() && (*this)[position] == value ? position : -1;
}

int IntTable::FindPosition(int value) const {
    // The table must be in ascending order. In {2, 5, 5, 9} the value 5 gives 1, the first of its
    // equals, 6 gives 3, and 10 gives Count(). Lookup turns the miss for 6 into -1.
    return static_cast<int>(std::lower_bound(begin(), end(), value) - begin());
}

bool IntTable::CloneAndDelete(const BitArray& deleted, int newCount, IntTable& out) const {
    IntTable kept;
    if (!kept.Reserve(newCount)) {
        return false;
    }
    for (int i = 0; i < Count(); ++i) {
        // Entries past the end of the bit array count as not deleted, so it may be shorter than
        // the table.
        if ((i >= deleted.Length() || !deleted[i]) && !kept.Append((*this)[i])) {
            return false;
        }
    }
    // The result has exactly newCount entries, even if the number kept differs from it.
    if (!kept.Count(newCount)) {
        return false;
    }
    out = std::move(kept);
    return true;
}

bool IntTable::CloneAndResize(int newCount, IntTable& out) const {
    IntTable copy;
    if (!copy.CopyFrom(*this) || !copy.Count(newCount)) {
        return false;
    }
    out = std::move(copy);
    return true;
}

bool FloatTable::GetSortingPermutation(IntTable& order) const {
    if (!order.Count(Count())) {
        return false;
    }
    // Only indices are sorted, so {3, 1, 2} gives {1, 2, 0}. Equal values go by index, which makes
    // the result repeatable although the sort is not stable.
    std::iota(order.begin(), order.end(), 0);
    // The weak order also places values that are not numbers, which < would not.
    std::ranges::sort(order, [this](int a, int b) {
        const std::weak_ordering byValue = std::weak_order((*this)[a], (*this)[b]);
        return byValue != 0 ? byValue < 0 : a < b;
    });
    return true;
}

} // namespace Vyr::Objects
