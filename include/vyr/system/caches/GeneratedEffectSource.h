#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/KString.h"

namespace Vyr::Devices {

/// What a compile path gives the effect cache for one effect generated from a material's fragments.
struct GeneratedEffectSource {
    /// The whole effect text; empty when the compile failed or the stages reported errors.
    KStringA Source;
    /// Where the text of an effect that fails is written; empty for nowhere.
    KString ErrorOutputDirectory;
    /// The errors of every stage, in stage order.
    KStringA Errors;
    /// The name of the generated pixel shader; null when the compile did not get that far.
    UStringA* ShaderName = nullptr;
};

} // namespace Vyr::Devices
