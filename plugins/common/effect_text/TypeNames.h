#pragma once

#include "common/effect_text/EffectDescription.h"

#include <optional>

namespace Vyr::Devices::EffectText {

/// The type that a keyword of HLSL, GLSL or the effect grammar names. The languages are not told apart,
/// because generated GLSL text borrows some of HLSL's spellings.
std::optional<Type> BuiltInType(std::string_view name);

} // namespace Vyr::Devices::EffectText
