#pragma once

// Reaching into a Marvane material's graph building, and holding what it builds.

#include "vyr/fragments/FragmentGraph.h"
#include "vyr/materials/MarvaneMaterial.h"
#include "vyr/materials/MaterialSources.h"

#include <vector>

namespace Vyr::Devices {

/// The material's private steps, as the conversion to an instance runs them.
struct MarvaneMaterialAccess {
    static UString* Key(MarvaneMaterial& material) {
        material.UpdateComputeFlags();
        return material.CreateKey();
    }
    static void WriteValues(const MarvaneMaterial& material, const AParameterSet& parameters,
                            ParameterValues& values) {
        material.WriteValues(parameters, values);
    }
    static bool Graphs(MarvaneMaterial& material, MarvaneGraphSlots& slots) {
        UString* key = Key(material);
        return material.CreateGraphs(slots, key);
    }
};

} // namespace Vyr::Devices

namespace Vyr::Test {

/// The graphs of one material, built by the material's `Access::Graphs`, held while it lives.
template <class Access>
struct HeldGraphs {
    template <class Material>
    explicit HeldGraphs(Material& material) {
        const Devices::MarvaneGraphScope scope;
        built = Access::Graphs(material, slots);
        for (Devices::AFragment* fragment : slots) {
            held.emplace_back(fragment);
            if (fragment) {
                fragment->ReleaseRef(); // the slot's own reference, now the holder's
            }
        }
    }

    Devices::AFragment* Slot(Devices::EMarvaneSlot slot) const { return slots[static_cast<int>(slot)]; }
    Devices::FragmentGraph* Main() const {
        return dynamic_cast<Devices::FragmentGraph*>(Slot(Devices::EMarvaneSlot::Shader));
    }

    bool built = false;
    Devices::MarvaneGraphSlots slots{};
    std::vector<Objects::AutoPtr<Devices::AFragment>> held;
};

using MarvaneGraphs = HeldGraphs<Devices::MarvaneMaterialAccess>;

} // namespace Vyr::Test
