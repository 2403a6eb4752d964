#pragma once

// The uber material's variant as a draw sends it to a recording device, the same variant on the OpenGL
// device, and the specular lobes of its model computed here.

#include "support/HlslOnOpenGL.h"
#include "support/SystemFixture.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/materials/UberAdvancedMaterialEffect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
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

using V3 = std::array<double, 3>;

inline double Dot(const V3& a, const V3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline V3 Normalized(const V3& a) {
    const double length = std::sqrt(Dot(a, a));
    return {a[0] / length, a[1] / length, a[2] / length};
}

/// The Blinn-Phong lobe of the model for light L, view V and normal N.
inline double BlinnPhong(const V3& N, const V3& L, const V3& V, double glossiness) {
    const V3 H = Normalized({L[0] + V[0], L[1] + V[1], L[2] + V[2]});
    return std::pow(std::clamp(Dot(N, H), 0.0, 1.0), 128 * glossiness);
}

/// The isotropic Ward lobe of the model: three sharpnesses, softened above 80.
inline double WardIsotropic(const V3& N, const V3& L, const V3& V, double glossiness) {
    const V3 H = Normalized({L[0] + V[0], L[1] + V[1], L[2] + V[2]});
    const double NL = std::clamp(Dot(N, L), 0.0, 1.0), NV = std::clamp(Dot(N, V), 0.0, 1.0);
    const double NH = std::clamp(Dot(N, H), 0.0, 1.0);
    double k = std::exp2(8 * glossiness);
    k = k > 80 ? 80 + std::sqrt(k - 80) : k;
    const V3 p = {H[0] - NH * N[0], H[1] - NH * N[1], H[2] - NH * N[2]};
    double sum = 0;
    for (const auto& [weight, sharpness] :
         {std::pair{0.5, k}, std::pair{1.0, k / 2}, std::pair{1.5, k / 4}}) {
        sum += weight * std::exp(-sharpness * sharpness * Dot(p, p) / (NH * NH)) * sharpness * sharpness /
               (4 * std::numbers::pi * std::sqrt(NL * NV));
    }
    return sum * NL;
}

} // namespace Vyr::Test
