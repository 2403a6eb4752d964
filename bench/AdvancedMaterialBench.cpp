#include "Row.h"
#include "RunningSystem.h"
#include "vyr/effects/EffectInstance.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/materials/AdvancedMaterial.h"
#include "vyr/system/DeviceNames.h"
#include "vyr/system/VirtualDevice.h"

#include <optional>

namespace Vyr::Bench {
namespace {

using namespace Devices;

/// One material with its effect built, shared by both sides of the row.
struct Warm {
    static std::optional<Warm>& Shared() {
        static std::optional<Warm> shared;
        if (!shared) {
            shared.emplace();
        }
        return shared;
    }

    Warm() {
        material.DiffuseColor(ColorSource(vec3<float>(0.2f, 0.4f, 0.6f)));
        material.SpecularGlossiness(FloatSource(0.5f));
        material.TransparencyLevel(FloatSource(0.25f));
        const AutoPtr<EffectInstance> first = material.ToEffectInstance(system.Device());
        effect = first->Effect();
    }

    const RunningSystem system{DeviceNames::Null()};
    AdvancedMaterial material;
    IRenderEffect* effect = nullptr;
};

/// A material asked again for the same device: the effect is reused and the values written by name.
void WarmToEffectInstance(benchmark::State& state) {
    std::optional<Warm>& warm = Warm::Shared();
    for (auto _ : state) {
        const AutoPtr<EffectInstance> instance = warm->material.ToEffectInstance(warm->system.Device());
        benchmark::DoNotOptimize(instance.Get());
    }
}

/// The effect's own new instance, with its defaults.
void BareNewInstance(benchmark::State& state) {
    std::optional<Warm>& warm = Warm::Shared();
    for (auto _ : state) {
        const AutoPtr<EffectInstance> instance = warm->effect->NewInstance();
        benchmark::DoNotOptimize(instance.Get());
    }
    if (AlternatingRow::LastTurn(state)) {
        warm.reset();
    }
}

const AlternatingRow kToInstance("materials.to_instance", 2.0, 2000, WarmToEffectInstance, BareNewInstance);

} // namespace
} // namespace Vyr::Bench
