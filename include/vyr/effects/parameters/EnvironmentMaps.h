#pragma once

#include "vyr/foundation/Fwd.h"

namespace Vyr::Devices {

class GraphicScheme;
class TextureInstance;

/// The environment maps that image-based lighting samples.
enum class EEnvironmentMap : int { Radiance = 0, Glossy = 1, Irradiance = 2 };

/// The scheme's environment texture of that kind, from its last image-based lighting, else from its last
/// environment that feeds the matching input; null when there is none, or when the map is of a shape that
/// shaders cannot sample.
VYR_DEVICES_API TextureInstance* FindIBLMap(GraphicScheme& scheme, EEnvironmentMap kind);

} // namespace Vyr::Devices
