#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace Vyr::Devices {

/// What a draw context derived from one item's world (its inverse, its products with the view and the
/// projection), kept with the item so that its next draw under the same camera finds them. They stand for
/// the world whose elements are kept here and for one state of one context, which `epoch` names.
class ItemMatrices {
public:
    /// A draw that asks for more matrices computes the rest each time.
    static constexpr int kCapacity = 8;

    /// Held by the one context that reads and writes the rest while the item is its active item.
    std::atomic_flag busy;
    std::uint64_t epoch = 0;
    std::array<float, 16> world{};
    int count = 0;
    std::array<int, kCapacity> kinds{};
    std::array<std::array<float, 16>, kCapacity> values{};
};

} // namespace Vyr::Devices
