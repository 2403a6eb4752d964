#pragma once

namespace Vyr::Devices {

class ADrawContext;
class AVirtualDevice;

/// All that the buffers and the states need to know of a draw context.
AVirtualDevice& DeviceOf(ADrawContext& context);

} // namespace Vyr::Devices
