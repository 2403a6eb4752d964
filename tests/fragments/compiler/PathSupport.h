/*
 * Gives tests two views of a compile that can be compared across runs: its text with the fragment
 * ids renumbered, and a dump of the fragments it worked on. The dump starts at the given roots and
 * goes upstream through connected inputs and inward through the members of graphs, only reading on
 * the way. Its lines carry addresses, so two dumps match only for the same live objects, taken
 * before and after a compile.
 */
#pragma once

// What the tests of the compile paths share.

#include "fragments/Builders.h"
#include "vyr/system/caches/EffectCache.h"

#include <regex>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Vyr::Test {

/// Opens the compile paths of the effect cache to the tests.
struct Paths : Devices::EffectCache {
    using EffectCache::GenerateFragmentCompilerSource;
    using EffectCache::GenerateStageCompilerSource;
};

/// Fragment ids differ from copy to copy; the text is the same once they are numbered by first use.
inline std::string Renumbered(const std::string& text) {
    // Group 2 takes all the trailing digits, because group 1 must end in a letter or underscore. A
    // name that itself ends in a digit gives it to the id: "v_f412" splits into "v_f" and "412".
    static const std::regex kId(R"(\b([sv]_[A-Za-z0-9_]*?[A-Za-z_])([0-9]+)\b)");
    std::unordered_map<std::string, int> numbers;
    std::string result;
    auto begin = std::sregex_iterator(text.begin(), text.end(), kId);
    std::size_t last = 0;
    for (auto match = begin; match != std::sregex_iterator(); ++match) {
        // The key is the digits alone, so one id under an "s_" and a "v_" name gets one number.
        // The size is read before the insertion: ids 57, 9, 57 become 0, 1, 0.
        const auto [it, added] = numbers.try_emplace((*match)[2].str(), static_cast<int>(numbers.size()));
        result += text.substr(last, static_cast<std::size_t>(match->position()) - last);
        result += (*match)[1].str() + "#" + std::to_string(it->second);
        last = static_cast<std::size_t>(match->position() + match->length());
    }
    // The tail after the last match; with no match this is the whole text.
    return result + text.substr(last);
}

/// Everything of the fragments reachable from these that a compile could leave changed: names, flags,
/// marks, duplicates and connections, each fragment and parameter known by its address.
inline std::vector<std::string> Snapshot(const std::vector<Devices::AFragment*>& roots) {
    using namespace Devices;
    std::vector<std::string> lines;
    std::unordered_set<const AFragment*> seen;
    std::vector<AFragment*> pending(roots.begin(), roots.end());
    const auto id = [](const void* object) {
        std::ostringstream text;
        text << object;
        return text.str();
    };
    while (!pending.empty()) {
        AFragment* fragment = pending.back();
        pending.pop_back();
        // A connected output may have no parent, hence the null test. The seen set lists a shared
        // fragment once and ends the walk on cycles.
        if (!fragment || !seen.insert(fragment).second) {
            continue;
        }
        lines.push_back(id(fragment) + " " + TextOf(fragment->Name()) + " in " + id(fragment->Parent()));
        for (int i = 0; i < fragment->InputCount(); ++i) {
            const InParameter* input = fragment->Input(i);
            std::string line = "  in " + id(input) + " " + TextOf(input->Name()) + " " +
                               TextOf(input->SubName()) + " " + std::to_string(input->Flags()) + " <- " +
                               id(input->Connection());
            // This value chooses which input a selector passes on, so it is recorded; other inputs
            // are listed without their values.
            if (input->Name() == N("selectionIndex")) {
                line += " = " + std::to_string(input->AsInt());
            }
            if (const InParameterList* duplicates = input->DuplicateList()) {
                for (const InParameter* duplicate : *duplicates) {
                    line += " dup " + id(duplicate);
                }
            }
            lines.push_back(line);
            if (input->Connection()) {
                pending.push_back(input->Connection()->Parent());
            }
        }
        for (int i = 0; i < fragment->OutputCount(); ++i) {
            const OutParameter* output = fragment->Output(i);
            std::string line = "  out " + id(output) + " " + TextOf(output->Name()) + " " +
                               std::to_string(output->Flags()) + (output->IsAccumulator() ? " acc" : "") +
                               " " + std::to_string(output->FirstConnectionIndex()) + " ->";
            // Targets are listed in order but not walked: a reader downstream gets lines of its
            // own only if the walk reaches it by another way.
            for (const InParameter* target : output->Connections()) {
                line += " " + id(target);
            }
            lines.push_back(line);
        }
        if (const auto* graph = InterfaceCast<FragmentGraph>(fragment)) {
            for (AFragment* member : graph->Fragments()) {
                pending.push_back(member);
            }
        }
    }
    return lines;
}

} // namespace Vyr::Test
