#pragma once

// What the tests of the compile paths share.

#include "vyr/system/caches/EffectCache.h"

#include <regex>
#include <string>
#include <unordered_map>

namespace Vyr::Test {

/// Opens the compile paths of the effect cache to the tests.
struct Paths : Devices::EffectCache {
    using EffectCache::GenerateStageCompilerSource;
};

/// Fragment ids differ from copy to copy; the text is the same once they are numbered by first use.
inline std::string Renumbered(const std::string& text) {
    static const std::regex kId(R"(\b([sv]_[A-Za-z0-9]*?[A-Za-z_])([0-9]+)\b)");
    std::unordered_map<std::string, int> numbers;
    std::string result;
    auto begin = std::sregex_iterator(text.begin(), text.end(), kId);
    std::size_t last = 0;
    for (auto match = begin; match != std::sregex_iterator(); ++match) {
        const auto [it, added] = numbers.try_emplace((*match)[2].str(), static_cast<int>(numbers.size()));
        result += text.substr(last, static_cast<std::size_t>(match->position()) - last);
        result += (*match)[1].str() + "#" + std::to_string(it->second);
        last = static_cast<std::size_t>(match->position() + match->length());
    }
    return result + text.substr(last);
}

} // namespace Vyr::Test
