#pragma once

namespace Vyr::Devices {

class ADrawContext;
class AVirtualDevice;

/// All that the areas below the draw need to know of a draw context.
AVirtualDevice& DeviceOf(ADrawContext& context);

} // namespace Vyr::Devices
