// Finds the parameter that supplies a value, through aliases and enclosing graphs.

#include "vyr/fragments/FragmentGraph.h"

#include <bit>
#include <utility>

namespace Vyr::Devices {
namespace {

/// Notices, in constant space, that a walk has come back to where it was (Brent's method). Nothing keeps a
/// document from wiring aliases in a circle.
template <class Position>
class CircleDetector {
public:
    bool Revisits(const Position& position) {
        if (position == mCheckpoint) {
            return true;
        }
        if (std::has_single_bit(++mSteps)) {
            mCheckpoint = position;
        }
        return false;
    }

private:
    Position mCheckpoint{};
    unsigned mSteps = 0;
};

const FragmentGraph* GraphAround(const AFragmentParameter& parameter) {
    return parameter.Parent() ? parameter.Parent()->Parent() : nullptr;
}

/// The plain output or the unconnected input that stands behind `output`.
AFragmentParameter* ThroughAliases(OutParameter* output) {
    CircleDetector<const AliasParameter*> circle;
    while (const auto* alias = InterfaceCast<AliasParameter>(output)) {
        InParameter* aliased = alias->TheAliasedParameter();
        if (circle.Revisits(alias)) {
            return nullptr;
        }
        if (!aliased || !aliased->Connection()) {
            return aliased;
        }
        output = aliased->Connection();
    }
    return output;
}

} // namespace

AFragmentParameter* AFragment::EffectiveInput(InParameter* input) const {
    CircleDetector<std::pair<const InParameter*, const FragmentGraph*>> circle;
    for (const FragmentGraph* graph = input ? GraphAround(*input) : nullptr; graph; graph = graph->Parent()) {
        if (circle.Revisits({input, graph})) {
            return nullptr;
        }
        if (input->Connection()) {
            AFragmentParameter* supplier = ThroughAliases(input->Connection());
            input = InterfaceCast<InParameter>(supplier);
            graph = input ? GraphAround(*input) : nullptr;
            if (!graph) {
                return supplier;
            }
        }
        InParameter* exposed = graph->Input(input->Name());
        if (!exposed) {
            break;
        }
        input = exposed;
    }
    return input;
}

AFragmentParameter* AFragment::EffectiveOutput(int index) const {
    return ThroughAliases(Output(index));
}

InParameter* AFragment::FindSharedInput(InParameter* input) const {
    const FragmentGraph* graph = input ? GraphAround(*input) : nullptr;
    for (; graph && !input->Connection(); graph = graph->Parent()) {
        InParameter* exposed = graph->Input(input->Name());
        if (!exposed) {
            break;
        }
        input = exposed;
    }
    return input;
}

} // namespace Vyr::Devices
