#pragma once

#include "vyr/effects/OITMode.h"
#include "vyr/effects/builtin/BuiltInEffect.h"

namespace Vyr::Devices {

/// Defines the macros of an order-independent-transparency mode, under the names that Transparency.fxh and
/// FragmentList.hlsli use. An effect may lack those of depth peeling.
template <Enumeration Macro>
void DefineTransparency(SpecializationKey& key, EOITMode mode) {
    using enum EOITMode;
    key.Define(Macro::WEIGHTED_AVERAGE, mode == WeightedAverage);
    key.Define(Macro::WEIGHTED_PRODUCT, mode == WeightedProduct || mode == WeightedProduct16Bit);
    key.Define(Macro::TARGET_16BIT, mode == WeightedProduct16Bit);
    key.Define(Macro::LINKED_LIST_OIT, mode == LinkedList);
    if constexpr (requires { Macro::DEPTH_PEELING_INIT; }) {
        const bool layeredInit = mode == DepthPeelingInitSupportLayeredEffect;
        const bool layeredPeel = mode == DepthPeelingPeelSupportLayeredEffect;
        key.Define(Macro::DEPTH_PEELING_INIT, mode == DepthPeelingInit || layeredInit);
        key.Define(Macro::DEPTH_PEELING_PEEL, mode == DepthPeelingPeel || layeredPeel);
        key.Define(Macro::LAYERED_EFFECT, layeredInit || layeredPeel);
    }
}

} // namespace Vyr::Devices
