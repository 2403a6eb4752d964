// The stock effects of the material area, which stands above the effects: the effect cache builds them by
// name as it builds the others.

#include "effects/builtin/StockEffects.h"
#include "vyr/materials/BasicMaterialEffect.h"
#include "vyr/materials/UberAdvancedMaterialEffect.h"

namespace Vyr::Devices {

namespace {

template <class Effect, auto... kOptions>
IRenderEffect* Build(AVirtualDevice& device) {
    return new Effect(device, kOptions...);
}

struct StockEffect {
    std::wstring_view name;
    IRenderEffect* (*build)(AVirtualDevice& device);
};

constexpr StockEffect kMaterialEffects[] = {
    {L"Stock_BasicMaterial", Build<BasicMaterialEffect, false>},
    {L"Stock_BasicMaterialExtraLights", Build<BasicMaterialEffect, true>},
    {L"Stock_UberAdvancedMaterial", Build<UberAdvancedMaterialEffect>},
};

} // namespace

IRenderEffect* NewHigherStockEffect(UString* name, AVirtualDevice& device) {
    for (const StockEffect& effect : kMaterialEffects) {
        if (effect.name == ViewOf(name)) {
            return effect.build(device);
        }
    }
    return nullptr;
}

} // namespace Vyr::Devices
