#pragma once

namespace Vyr::Devices {

/// The technique, and the pass of it, by which order-independent transparency is being drawn.
enum class EOITMode {
    None = 0,
    WeightedAverage = 1,
    DepthPeelingInit = 2,
    DepthPeelingInitSupportLayeredEffect = 3,
    DepthPeelingPeel = 4,
    DepthPeelingPeelSupportLayeredEffect = 5,
    LinkedList = 6,
    WeightedProduct = 7,
    WeightedProduct16Bit = 8,
};

} // namespace Vyr::Devices
