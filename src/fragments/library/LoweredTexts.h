#pragma once

// The lowered forms of the texts that the definitions have lowered before.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Vyr::Devices::FragmentLibrary {

/// Remembers, for each body and language, what lowering it gave: the library is built again whenever the
/// class factory loses it, and a body that the memo holds need not be lowered and interned a second time.
/// A body is known by its whole text, never by where it lies, so a text that changes in place is lowered
/// afresh. `Result` must stay valid for as long as the memo: interned texts do.
template <class Result>
class LoweredTexts {
public:
    /// The result that `lower` gave for this body and language, calling it only for a body not met before.
    template <class Lower>
    Result Find(bool hlsl, std::string_view body, Lower&& lower) {
        auto& texts = mTexts[hlsl ? 1 : 0];
        if (const auto found = texts.find(body); found != texts.end()) {
            return found->second;
        }
        const Result result = std::forward<Lower>(lower)();
        texts.emplace(body, result);
        return result;
    }

    std::size_t Size() const { return mTexts[0].size() + mTexts[1].size(); }

private:
    /// Reads a long body's two ends and its length only: bodies that share all three are few, and the
    /// comparison that follows the hash reads the whole text, and faster than a hash would.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            constexpr std::size_t kEnd = 64;
            const std::hash<std::string_view> hash;
            if (text.size() <= 2 * kEnd) {
                return hash(text);
            }
            constexpr std::size_t kMix = 0x9e3779b97f4a7c15u;
            return (hash(text.substr(0, kEnd)) * kMix ^ hash(text.substr(text.size() - kEnd))) * kMix ^
                   text.size();
        }
    };

    std::unordered_map<std::string, Result, Hash, std::equal_to<>> mTexts[2];
};

} // namespace Vyr::Devices::FragmentLibrary
