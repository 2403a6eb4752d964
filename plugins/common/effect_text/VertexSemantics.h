#pragma once

#include "vyr/buffers/VertexFormat.h"

#include <string_view>

namespace Vyr::Devices::EffectText {

/// The usage, with its set, of the vertex field that an input of this semantic reads; case does not matter.
/// `Named` for a semantic that only a field of that very name can serve.
EVertexFieldUsage UsageOfSemantic(std::string_view semantic);

} // namespace Vyr::Devices::EffectText
