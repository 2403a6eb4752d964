/*
 * Makes fresh instances of stock effects for tests. A device's effect cache is asked for the
 * effect under its interned name, and a new instance of it is cast to the class that the caller
 * expects.
 */
#pragma once

#include "vyr/effects/builtin/SolidEffect.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"

namespace Vyr::Test {

/// A new instance of a stock effect, whose instances are of that class.
template <class Instance>
Objects::AutoPtr<Instance> NewStockInstance(Devices::AVirtualDevice* device, const wchar_t* stockName) {
    return Objects::InterfaceCast<Instance>(
        device->Caches().Effects().Acquire(Objects::Intern(stockName))->NewInstance());
}

inline Objects::AutoPtr<Devices::SolidEffectInstance> NewSolid(Devices::AVirtualDevice* device,
                                                               const vec4<float>& color = vec4<float>(1)) {
    // The four components are shared out: a color of (1, 0, 0, 0.5) gives a red solid with an
    // opacity of 0.5.
    auto solid = NewStockInstance<Devices::SolidEffectInstance>(device, L"Stock_Solid");
    solid->Color(color.xyz());
    solid->Opacity(color.w);
    return solid;
}

} // namespace Vyr::Test
