#pragma once

#include "common/effect_text/EffectDescription.h"
#include "vyr/effects/parameters/Annotations.h"
#include "vyr/effects/parameters/Parameter.h"

#include <span>

namespace Vyr::Devices {

/// The parameter for a declaration, with its default, annotations and activation function. The declaration is
/// its activation context, and must outlive it.
AutoPtr<AParameter> MakeDeclaredParameter(const EffectText::Parameter& declared);

/// The annotations of a technique or a pass, for the caller to delete.
Annotations* NewAnnotations(std::span<const EffectText::Annotation> declared);

} // namespace Vyr::Devices
