#pragma once

// The lowered forms of the texts that the definitions have lowered before.

#include <algorithm>
#include <cstddef>
#include <deque>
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
/// costs an allocation of its own. A body's entry stays where it is for as long as the memo, so that a
/// definition can hold the entry of each of its texts in place of a copy of the text.
template <class Result>
class LoweredTexts {
public:
    /// A body, in the memo's own copy, and what each language made of it so far.
    class Body {
    public:
        std::string_view Text() const { return mText; }
        /// What the language made of the body, or null before it was lowered for the language.
        const Result* Lowered(bool hlsl) const { return mDone[hlsl] ? &mResults[hlsl] : nullptr; }

    private:
        friend class LoweredTexts;
        explicit Body(std::string_view text) : mText(text) {}

        std::string_view mText; ///< In one of the memo's blocks.
        Result mResults[2]{};
        bool mDone[2] = {};
    };

    /// The entry of this text, made with a copy of it when the memo has not met it before.
    Body& Of(std::string_view body) {
        const std::size_t hash = HashOf(body);
        if (!mSlots.empty()) {
            const std::size_t mask = mSlots.size() - 1;
            for (std::size_t at = hash & mask; mSlots[at].body; at = (at + 1) & mask) {
                const Slot& slot = mSlots[at];
                if (slot.hash == hash && slot.body->mText == body) {
                    return *slot.body;
                }
            }
        }
        if (2 * (mBodies.size() + 1) > mSlots.size()) {
            Grow();
        }
        Body& added = mBodies.emplace_back(Body(Keep(body)));
        Place({hash, &added});
        return added;
    }

    /// The result that `lower` gave for this body and language, calling it only the first time.
    template <class Lower>
    Result LoweredFor(Body& body, bool hlsl, Lower&& lower) {
        if (!body.mDone[hlsl]) {
            body.mResults[hlsl] = std::forward<Lower>(lower)();
            body.mDone[hlsl] = true;
            ++mCount;
        }
        return body.mResults[hlsl];
    }

    /// The result that `lower` gave for this body and language, calling it only for a body not met before.
    template <class Lower>
    Result Find(bool hlsl, std::string_view body, Lower&& lower) {
        return LoweredFor(Of(body), hlsl, std::forward<Lower>(lower));
    }

    /// How many results the memo holds, one for each body and language lowered.
    std::size_t Size() const { return mCount; }

private:
    struct Slot {
        std::size_t hash = 0;
        Body* body = nullptr; ///< Null for a free slot.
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
            if (slot.body) {
                Place(slot);
            }
        }
    }

    void Place(const Slot& slot) {
        const std::size_t mask = mSlots.size() - 1;
        std::size_t at = slot.hash & mask;
        while (mSlots[at].body) {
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
    std::deque<Body> mBodies; ///< A deque, so that an entry stays where it is as others join.
    std::size_t mCount = 0;
    std::vector<std::unique_ptr<char[]>> mBlocks;
    char* mFree = nullptr;
    std::size_t mRoom = 0;
};

} // namespace Vyr::Devices::FragmentLibrary
