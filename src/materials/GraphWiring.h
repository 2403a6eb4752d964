#pragma once

// The small moves that the material families' graph builders make: a fragment copied from the class factory,
// its inputs and outputs looked up, and outputs wired to inputs. Every one passes a null fragment through.

#include "vyr/fragments/FragmentGraph.h"
#include "vyr/materials/MaterialSources.h"
#include "vyr/objects/KString.h"

#include <string_view>

namespace Vyr::Devices::GraphWiring {

inline AFragment* Make(UString* name) {
    return MarvaneGraphScope::Make(name);
}

inline InParameter* InputOf(AFragment* fragment, UString* name) {
    return fragment ? fragment->Input(name) : nullptr;
}

/// The output of that name; without a name the first one.
inline OutParameter* OutputOf(AFragment* fragment, UString* name = nullptr) {
    if (!fragment) {
        return nullptr;
    }
    return name ? fragment->Output(name) : fragment->Output(0);
}

inline OutParameter* OutputOf(AFragment* fragment, int index) {
    return fragment ? fragment->Output(index) : nullptr;
}

inline void Connect(OutParameter* output, AFragment* fragment, UString* input) {
    FragmentGraph::Connect(output, InputOf(fragment, input));
}

/// The interned text of `key` followed by `suffix`.
inline UString* Suffixed(const UString* key, std::wstring_view suffix) {
    StringBuilder text(256);
    text += key->View();
    text += suffix;
    return Intern(text.View());
}

} // namespace Vyr::Devices::GraphWiring
