#pragma once

#include <cstddef>
#include <span>
#include <type_traits>

namespace Vyr::Devices {

/// An array as an operation receives it. Empty for a null array and for a negative count.
template <class T>
std::span<T> SpanOf(T* items, int count) {
    return {items, items && count > 0 ? static_cast<std::size_t>(count) : 0};
}

/// The entries of an array that are not null, in their order. Written out rather than a filtered view of the
/// standard library's, which clang 14 cannot compile with libstdc++ 12.
template <class Entry>
class NonNullEntries {
public:
    class Iterator {
    public:
        using value_type = std::remove_cv_t<Entry>;
        using difference_type = std::ptrdiff_t;

        Iterator() = default;
        Iterator(Entry* at, Entry* end) : mAt(at), mEnd(end) { Skip(); }

        Entry& operator*() const { return *mAt; }
        Iterator& operator++() {
            ++mAt;
            Skip();
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const { return mAt == other.mAt; }

    private:
        void Skip() {
            while (mAt != mEnd && *mAt == nullptr) {
                ++mAt;
            }
        }

        Entry* mAt = nullptr;
        Entry* mEnd = nullptr;
    };

    explicit NonNullEntries(std::span<Entry> entries) : mEntries(entries) {}

    Iterator begin() const { return {mEntries.data(), mEntries.data() + mEntries.size()}; }
    Iterator end() const { return {mEntries.data() + mEntries.size(), mEntries.data() + mEntries.size()}; }
    bool empty() const { return begin() == end(); }
    /// The first entry that is not null; there must be one.
    Entry& front() const { return *begin(); }

private:
    std::span<Entry> mEntries;
};

/// A view of the entries of a list of pointers that are not null.
template <class List>
auto NonNull(const List& list) {
    return NonNullEntries(std::span(list.begin(), list.end()));
}

} // namespace Vyr::Devices
