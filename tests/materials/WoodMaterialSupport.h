#pragma once

// Reaching into the wood material's graph building and values, and holding what it builds.

#include "materials/MarvaneSupport.h"
#include "vyr/materials/MarvaneWoodMaterial.h"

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
using WoodGraphs = HeldGraphs<Devices::MarvaneWoodMaterialAccess>;

} // namespace Vyr::Test
