#pragma once

#include "vyr/fragments/Fragment.h"

#include <optional>
#include <vector>

namespace Vyr::Devices {

/// A walk's answer at one step: where to go on, `kSkip` to go no further this way, or `kFail` to end the
/// walk.
template <class T>
using Step = std::optional<T*>;

inline constexpr std::nullptr_t kSkip = nullptr;
inline constexpr std::nullopt_t kFail = std::nullopt;

/// Walks depth first from an output through the fragments that feed it, inputs in order. The walk keeps its
/// own stack, because a document can describe a chain far deeper than the thread's.
///
/// - `enter(OutParameter&)` gives the fragment whose inputs are to be followed. It must skip what it has
/// seen.
/// - `follow(AFragment&, InParameter*)` gives the output to which an input leads.
/// - `leave(AFragment&)` is called once the inputs are done, and fails the walk by answering false.
template <class Enter, class Follow, class Leave>
bool WalkUpstream(OutParameter* start, Enter enter, Follow follow, Leave leave) {
    struct Visit {
        AFragment* fragment;
        int nextInput;
    };
    std::vector<Visit> path;

    const auto descend = [&](Step<OutParameter> output) {
        if (!output || !*output) {
            return output.has_value();
        }
        const Step<AFragment> fragment = enter(**output);
        if (fragment && *fragment) {
            path.push_back({*fragment, 0});
        }
        return fragment.has_value();
    };

    bool succeeded = descend(start);
    while (succeeded && !path.empty()) {
        AFragment& fragment = *path.back().fragment;
        if (const int index = path.back().nextInput++; index < fragment.InputCount()) {
            succeeded = descend(follow(fragment, fragment.Input(index)));
        } else {
            path.pop_back();
            succeeded = leave(fragment);
        }
    }
    return succeeded;
}

/// Marks a fragment as visited by the traversal with this stamp.
inline void TagOutputs(const AFragment& fragment, int stamp) {
    for (int i = 0; i < fragment.OutputCount(); ++i) {
        if (OutParameter* output = fragment.Output(i)) {
            output->TraversalTag(stamp);
        }
    }
}

} // namespace Vyr::Devices
