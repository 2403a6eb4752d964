#pragma once

#include "vyr/fragments/Fragment.h"

namespace Vyr::Devices {

/// Whether an output of one type can feed an input of the other.
constexpr bool CanFeed(EParameterType output, EParameterType input) {
    return output == input || (output == EParameterType::Float4 && input == EParameterType::Float3);
}

/// Cuts every connection to and from a fragment.
void CutConnections(const AFragment& fragment);

} // namespace Vyr::Devices
