#pragma once

// Reaching into the wood material's graph building and values, and holding what it builds.

#include "vyr/fragments/FragmentGraph.h"
#include "vyr/materials/MarvaneWoodMaterial.h"
#include "vyr/materials/MaterialSources.h"

#include <vector>

namespace Vyr::Devices {

/// The material's private steps, as the conversion to an instance runs them.
struct MarvaneWoodMaterialAccess {
    static UString* Key(MarvaneWoodMaterial& material) {
        material.UpdateComputeFlags();
        return material.CreateKey();
    }
    static void WriteValues(const MarvaneWoodMaterial& material, const AParameterSet& parameters,
                            ParameterValues& values, AVirtualDevice* device) {
        material.WriteValues(parameters, values, device);
    }
    static bool Graphs(MarvaneWoodMaterial& material, MarvaneGraphSlots& slots) {
        UString* key = Key(material);
        return material.CreateGraphs(slots, key);
    }
    /// No setting turns the alpha test on: it is not in the key.
    static void AlphaTest(MarvaneWoodMaterial& material, bool on) { material.mAlphaTest = on; }
    static void CosineBands(const float* profile, unsigned count, vec4<float>& f, vec4<float>& w) {
        MarvaneWoodMaterial::ConvertCosProfileToFrequenciesAndWeights(profile, count, f, w);
    }
    static void PerlinBands(const float* profile, unsigned count, vec4<float>& f, vec4<float>& w) {
        MarvaneWoodMaterial::ConvertPerlinProfileToFrequenciesAndWeights(profile, count, f, w);
    }
};

} // namespace Vyr::Devices

namespace Vyr::Test {

/// The graphs of one wood material, held while it lives.
struct WoodGraphs {
    explicit WoodGraphs(Devices::MarvaneWoodMaterial& material) {
        const Devices::MarvaneGraphScope scope;
        built = Devices::MarvaneWoodMaterialAccess::Graphs(material, slots);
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

} // namespace Vyr::Test
