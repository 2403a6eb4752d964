#pragma once

#include "common/effect_text/EffectDescription.h"
#include "opengl/native/SharedObject.h"

#include <set>

namespace Vyr::Devices::OpenGL {

/// Compiles and links the stages of a pass. On failure the result is empty and `log` has the driver's words.
/// Needs a context current.
SharedObject BuildProgram(Driver& driver, const EffectText::Pass& pass, std::string& log);

/// The uniforms that the driver has not optimised away, without the "[i]" or ".member" after their names.
std::set<std::string, std::less<>> ActiveUniforms(const SharedObject& program);

} // namespace Vyr::Devices::OpenGL
