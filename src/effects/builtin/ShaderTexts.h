#pragma once

#include "vyr/system/ShadingTarget.h"

#include <string_view>

namespace Vyr::Devices {

/// One effect in each dialect that it is written in; the others are empty. `vyr_embed_effect` makes one of
/// these from the files under shaders/.
struct VYR_DEVICES_API ShaderTexts {
    /// A back-end without a text of its own gets the first there is of those for Direct3D 9, 10 and 12.
    std::string_view For(EShaderDialect dialect) const;

    std::string_view direct3D9 = {};
    std::string_view direct3D10 = {}; ///< Also for Direct3D 11, unless that has its own.
    std::string_view direct3D11 = {};
    std::string_view direct3D12 = {};
    std::string_view glsl = {};
};

} // namespace Vyr::Devices
