#pragma once

// What the passes of a text's technique set, read from its tokens after preprocessing.

#include "support/Glslang.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Vyr::Test {

struct Stage {
    std::string profile, entry;
    bool operator==(const Stage&) const = default;
};

/// The tokens after `start` (the first of them) in the technique, at the offsets of the profile and the
/// entry.
inline std::vector<Stage> StagesSet(const Tokens& tokens, const std::string& start, std::ptrdiff_t profile,
                                    std::ptrdiff_t entry) {
    std::vector<Stage> stages;
    const auto technique = std::find_if(tokens.begin(), tokens.end(), [](const std::string& token) {
        return token.starts_with("technique");
    });
    for (auto at = technique; (at = std::find(at, tokens.end(), start)) != tokens.end(); ++at) {
        if (std::distance(at, tokens.end()) > std::max(profile, entry)) {
            stages.push_back({at[profile], at[entry]});
        }
    }
    return stages;
}

/// Whether the text before its technique declares a function of that name.
inline bool Declares(const Tokens& tokens, const std::string& function) {
    for (auto at = tokens.begin(); (at = std::find(at, tokens.end(), function)) != tokens.end(); ++at) {
        const bool compiled =
            at != tokens.begin() && (at[-1] == "," || at[-1] == "=" || at[-1].ends_with("_0"));
        if (at != tokens.begin() && at + 1 != tokens.end() && at[1] == "(" && !compiled) {
            return true;
        }
    }
    return false;
}

} // namespace Vyr::Test
