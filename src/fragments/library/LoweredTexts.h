#pragma once

// The lowered forms of the texts that the definitions have lowered before.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace Vyr::Devices::FragmentLibrary {

/// Remembers, for each body and language, what lowering it gave: the library is built again whenever the
/// class factory loses it, and a body that the memo holds need not be lowered and interned a second time.
/// A body is known by its whole text, never by where it lies, so a text that changes in place is lowered
/// afresh. `Result` must stay valid for as long as the memo: interned texts do.
///
/// The first build fills the memo, so a body is kept in large blocks and its entry in an open table: neither
/// costs an allocation of its own.
template <class Result>
class LoweredTexts {
public:
    /// The result that `lower` gave for this body and language, calling it only for a body not met before.
    template <class Lower>
    Result Find(bool hlsl, std::string_view body, Lower&& lower) {
        const std::size_t hash = HashOf(body) ^ static_cast<std::size_t>(hlsl);
        if (!mSlots.empty()) {
            const std::size_t mask = mSlots.size() - 1;
            for (std::size_t at = hash & mask; mSlots[at].used; at = (at + 1) & mask) {
                const Slot& slot = mSlots[at];
                if (slot.hash == hash && slot.hlsl == hlsl && slot.body == body) {
                    return slot.result;
                }
            }
        }
        const Result result = std::forward<Lower>(lower)();
        if (2 * (mCount + 1) > mSlots.size()) {
            Grow();
        }
        Place({true, hlsl, hash, Keep(body), result});
        ++mCount;
        return result;
    }

    std::size_t Size() const { return mCount; }

private:
    struct Slot {
        bool used = false;
        bool hlsl = false;
        std::size_t hash = 0;
        std::string_view body; ///< In one of `mBlocks`.
        Result result{};
    };

    static constexpr std::size_t kFirstSlots = 1024;
    static constexpr std::size_t kBlock = 64 * 1024;

    /// Reads a long body's two ends and its length only: bodies that share all three are few, and the
    /// comparison that follows the hash reads the whole text, and faster than a hash would.
    static std::size_t HashOf(std::string_view text) {
        constexpr std::size_t kEnd = 64;
        const std::hash<std::string_view> hash;
        if (text.size() <= 2 * kEnd) {
            return hash(text);
        }
        constexpr std::size_t kMix = 0x9e3779b97f4a7c15u;
        return (hash(text.substr(0, kEnd)) * kMix ^ hash(text.substr(text.size() - kEnd))) * kMix ^
               text.size();
    }

    /// Room for twice as many entries, at least; the table stays at most half full.
    void Grow() {
        std::vector<Slot> old(std::max(kFirstSlots, 2 * mSlots.size()));
        old.swap(mSlots);
        for (const Slot& slot : old) {
            if (slot.used) {
                Place(slot);
            }
        }
    }

    void Place(const Slot& slot) {
        const std::size_t mask = mSlots.size() - 1;
        std::size_t at = slot.hash & mask;
        while (mSlots[at].used) {
            at = (at + 1) & mask;
        }
        mSlots[at] = slot;
    }

    /// A copy of the body that lasts as long as the memo.
    std::string_view Keep(std::string_view body) {
        if (mRoom < body.size()) {
            const std::size_t size = std::max(kBlock, body.size());
            mBlocks.push_back(std::make_unique_for_overwrite<char[]>(size));
            mFree = mBlocks.back().get();
            mRoom = size;
        }
        std::copy(body.begin(), body.end(), mFree);
        const std::string_view kept(mFree, body.size());
        mFree += body.size();
        mRoom -= body.size();
        return kept;
    }

    std::vector<Slot> mSlots; ///< Empty, or a power of two long.
    std::size_t mCount = 0;
    std::vector<std::unique_ptr<char[]>> mBlocks;
    char* mFree = nullptr;
    std::size_t mRoom = 0;
};

} // namespace Vyr::Devices::FragmentLibrary
