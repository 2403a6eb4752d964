// The effects that the effect cache builds by name.

#include "effects/builtin/StockEffects.h"

#include "vyr/effects/builtin/SolidEffect.h"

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

constexpr StockEffect kStockEffects[] = {
    {L"Stock_Solid", Build<SolidEffect, false>},
};

} // namespace

IRenderEffect* NewStockEffect(UString* name, AVirtualDevice& device) {
    for (const StockEffect& effect : kStockEffects) {
        if (effect.name == ViewOf(name)) {
            return effect.build(device);
        }
    }
    return nullptr;
}

} // namespace Vyr::Devices
