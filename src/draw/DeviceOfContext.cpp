/*
 * Gives access to a draw context's virtual device through a free function.
 */
#include "system/DeviceOfContext.h"

#include "vyr/draw/DrawContext.h"

namespace Vyr::Devices {

AVirtualDevice& DeviceOf(ADrawContext& context) {
    return context.VirtualDevice();
}

} // namespace Vyr::Devices
