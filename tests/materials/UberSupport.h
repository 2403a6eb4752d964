#pragma once

// The uber material's variant as a draw sends it to a recording device, and its values for the same variant
// on the OpenGL device.

#include "support/HlslOnOpenGL.h"
#include "support/SystemFixture.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/materials/UberAdvancedMaterialEffect.h"

#include <regex>
#include <set>
#include <string>
#include <vector>

namespace Vyr::Test {

/// The macros of the variant that a draw made, and the values that it activated, in their order.
struct RecordedVariant {
    std::vector<std::string> macros;
    std::vector<Activation> values;
};

/// One draw of the instance in the context's lights, on a recording device.
inline RecordedVariant RecordVariant(Devices::AVirtualDevice* device, Devices::ADrawContext& context,
                                     const Devices::EffectInstance& instance) {
    TakeCalls(device);
    Devices::DrawManager::DrawEffectPasses(context, instance,
                                           Objects::AutoPtr<Devices::SimpleMesh>(new Devices::SimpleMesh));
    RecordedVariant recorded;
    for (const std::string& call : TakeCalls(device)) {
        if (call.starts_with("NewFXEffect(")) {
            static const std::regex macro(R"(, (\w+))");
            for (auto m = std::sregex_iterator(call.begin(), call.end(), macro); m != std::sregex_iterator();
                 ++m) {
                recorded.macros.push_back((*m)[1]);
            }
        } else if (auto activation = ParseActivation(call)) {
            recorded.values.push_back(*activation);
        }
    }
    return recorded;
}

/// Writes the recorded values of the material's own semantics into the instance; those of the scene, such as
/// the lights and the matrices, the drawing device sets itself.
inline void SetMaterialValues(Devices::EffectInstance& instance, const std::vector<Activation>& values) {
    using Devices::UberAdvancedMaterialEffect;
    const std::set<Objects::UString*> material(
        UberAdvancedMaterialEffect::Semantics(),
        UberAdvancedMaterialEffect::Semantics() + UberAdvancedMaterialEffect::kSemanticCount);
    for (const Activation& value : values) {
        const int index =
            instance.Values().Parameters().IndexOfName(Objects::Intern(Objects::ToWide(value.name)));
        const Devices::AParameter* parameter = index >= 0 ? instance.Values().Parameters()[index] : nullptr;
        if (parameter && parameter->Semantic() &&
            material.contains(Objects::Intern(parameter->Semantic()->View()))) {
            SetActivation(instance, value);
        }
    }
}

} // namespace Vyr::Test
