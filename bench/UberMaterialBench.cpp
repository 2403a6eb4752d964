/*
 * Measures updating an effect instance whose values have not changed, with the uber material set
 * against the solid effect. Both go through CleanUpdates, which makes the instance, lets the
 * callback configure it and updates it once untimed. Values must be set in that callback, because
 * a later change would make the instance dirty again.
 */
#include "Row.h"
#include "RunningSystem.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/effects/EffectInstance.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/materials/UberAdvancedMaterialEffect.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"

namespace Vyr::Bench {
namespace {

using namespace Devices;

constexpr int kUpdates = 10'000;

/// Updates a clean instance of the stock effect again and again, as every draw of an unchanged material does.
void CleanUpdates(benchmark::State& state, const wchar_t* stockName, void (*configure)(EffectInstance&)) {
    const RunningSystem system(DeviceNames::Null());
    AVirtualDevice& device = system.Device();
    const AutoPtr<ADrawContext> context = new ADrawContext(&device);
    context->ViewMatrix(nullptr);
    context->ProjMatrix(nullptr);
    IRenderEffect* effect = device.Caches().Effects().Acquire(Intern(stockName));
    const AutoPtr<EffectInstance> instance = effect->NewInstance();
    configure(*instance);
    // Compiles the variant and sends the values once.
    effect->Update(*context, *instance);
    // A dirty instance would have the loop time the sending of values and not the clean path.
    if (instance->Values().IsDirty()) {
        state.SkipWithError("the first update left the instance dirty");
    }
    for (auto _ : state) {
        for (int i = 0; i < kUpdates; ++i) {
            effect->Update(*context, *instance);
        }
    }
    // Counts single updates: 3 iterations make 30,000 items.
    state.SetItemsProcessed(state.iterations() * kUpdates);
}

void UberUpdates(benchmark::State& state) {
    CleanUpdates(state, L"Stock_UberAdvancedMaterial", [](EffectInstance& instance) {
        // A static_cast checks nothing at run time, so the stock name above and this class must
        // change together.
        auto& uber = static_cast<UberAdvancedMaterialEffectInstance&>(instance);
        uber.DiffuseColor(ColorSource(vec3<float>(0.8f, 0.2f, 0.1f)));
        uber.SpecularGlossiness(FloatSource(0.6f));
        uber.TransparencyLevel(FloatSource(0.25f));
    });
}

void SolidUpdates(benchmark::State& state) {
    CleanUpdates(state, L"Stock_Solid", [](EffectInstance&) {});
}

const Row kUberUpdate("materials.uber_update", 1.5, UberUpdates, SolidUpdates);

} // namespace
} // namespace Vyr::Bench
