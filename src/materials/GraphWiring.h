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

/// The light fragments that every lit graph opens with: the irradiance of the eight selected lights, and the
/// half vector of its light direction. `irradianceInput` is the irradiance fragment's input for the selector.
struct LightAndHalf {
    AFragment* irradiance;
    OutParameter* light;
    OutParameter* half;
};

template <class Names>
LightAndHalf MakeLightAndHalf(const Names& n, UString* irradianceInput) {
    AFragment* selector = Make(n.lightSelector8);
    AFragment* irradiance = Make(n.irradiance);
    AFragment* halfVector = Make(n.HVector);
    Connect(OutputOf(selector), irradiance, irradianceInput);
    OutParameter* light = OutputOf(irradiance, n.L);
    Connect(light, halfVector, n.Lw);
    return {irradiance, light, OutputOf(halfVector)};
}

/// The interned text of `key` followed by `suffix`.
inline UString* Suffixed(const UString* key, std::wstring_view suffix) {
    StringBuilder text(256);
    text += key->View();
    text += suffix;
    return Intern(text.View());
}

/// A new graph of what is upstream of `output`, under `name`, with one reference for the caller.
inline FragmentGraph* Wrapped(OutParameter* output, UString* name) {
    auto* graph = new FragmentGraph;
    graph->AddRef();
    graph->Name(name);
    graph->AddGraph(output, false);
    return graph;
}

/// The fragment with a reference taken for its new holder; null stays null.
inline AFragment* Held(AFragment* fragment) {
    if (fragment) {
        fragment->AddRef();
    }
    return fragment;
}

/// The effect's graph under `key`: when some member reads the view vector `vw`, that input is renamed
/// `vwLocal` and `graph` is wrapped once more under "_LocalViewer", the wrapper taking over the caller's
/// reference.
inline FragmentGraph* WithLocalViewer(FragmentGraph* graph, UString* key, UString* vw, UString* vwLocal) {
    if (graph->Input(vw)) {
        RenameGraphInputs(*graph, vw, vwLocal);
        FragmentGraph* wrapper = Wrapped(graph->Output(0), Suffixed(key, L"_LocalViewer"));
        graph->ReleaseRef();
        graph = wrapper;
    }
    graph->Name(key);
    return graph;
}

} // namespace Vyr::Devices::GraphWiring
