/*
 * Gets a draw context's device by way of an EffectView on it.
 */
#include "buffers/DeviceOfContext.h"

#include "vyr/effects/EffectDrawContext.h"

namespace Vyr::Devices {

AVirtualDevice& DeviceOf(ADrawContext& context) {
    return EffectView(context).VirtualDevice();
}

} // namespace Vyr::Devices
