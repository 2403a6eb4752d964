#pragma once

// The row of one of the uber effect's parameters by its name, found when the code compiles: a name that the
// table lacks does not compile.

#include "vyr/materials/UberAdvancedMaterialEffect.h"

#include <cstddef>
#include <string_view>

namespace Vyr::Devices::UberParameterRows {

template <std::size_t N>
consteval int Id(const wchar_t (&name)[N]) {
    return RowIndex(UberAdvancedMaterialEffect::kParameters, std::wstring_view(name, N - 1));
}

} // namespace Vyr::Devices::UberParameterRows
