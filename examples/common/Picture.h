#pragma once

#include "vyr/textures/Target.h"

#include <string>

namespace Vyr::Examples {

/// Reads a colour target of 8-bit RGBA back and writes it as a PNG file. Says why when that fails.
bool SavePicture(Devices::ATarget& target, const std::string& path);

} // namespace Vyr::Examples
