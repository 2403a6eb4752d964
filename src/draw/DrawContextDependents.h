#pragma once

#include "vyr/draw/DrawContext.h"

namespace Vyr::Devices {

/// For each thing that can be set, the validity bits that a change of it clears.
struct ADrawContext::Dependents {
    using enum ECached;

    static constexpr std::int64_t kOfWorld = kWorldBits;

    /// What an item keeps for its next draw: all that derives from its world, the view, the projection and
    /// the device alone.
    static constexpr std::int64_t kKeptByItem = kOfWorld & ~Bit(World) & ~Bit(TextureInverseWorldAdjoint);

    static constexpr std::int64_t kOfItem = kItemBits;

    /// Of the view in the world locale, and so of that locale too.
    static constexpr std::int64_t kOfView = Bit(FrustumBox) | Bits(ViewPosition, ViewAdjoint) |
                                            Bits(ViewProj, ViewPlanes) |
                                            Bits(DeviceViewProj, DeviceWorldViewProjAdjoint);

    static constexpr std::int64_t kOfViewLocale = kOfView | Bit(ViewLocale) | Bit(ViewLocaleProj);

    static constexpr std::int64_t kOfProjection =
        Bit(FrustumBox) | Bit(ViewDirection) | Bits(Proj, ViewProjAdjoint) |
        Bits(WorldViewProj, DeviceWorldViewProjAdjoint) | Bit(ViewLocaleProj);
};

} // namespace Vyr::Devices
