#pragma once

#include "common/effect_text/EffectDescription.h"
#include "common/effect_text/Token.h"

namespace Vyr::Devices::EffectText {

/// Reads a preprocessed ".vyrfx" text (docs/effect-text.md has the grammar) and writes the GLSL of every
/// pass.
EffectDescription ReadGLSLEffect(TokenSpan text);

} // namespace Vyr::Devices::EffectText
