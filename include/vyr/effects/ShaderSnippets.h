#pragma once

#include "vyr/foundation/Fwd.h"

#include <string_view>

namespace Vyr::Devices {

/// A piece of shader source that effects, fragments and materials share, by its file name in the shared
/// shader folder ("Dialect.fxh", "Clipping.fxh"), with the files that it includes pasted in. Each keeps its
/// include guard, so that a text may take several that share one. Empty for a name that is none of them; the
/// text lasts as long as the process.
VYR_DEVICES_API std::string_view ShaderSnippet(std::string_view name);

} // namespace Vyr::Devices
