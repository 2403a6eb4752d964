#pragma once

#include "vyr/objects/math/Vector.h"

#include <optional>
#include <string_view>
#include <vector>

namespace Vyr::Utilities {

struct LinePattern {
    float headerValue = 0;
    std::vector<vec4<float>> records;
};

/// Nothing for a file that cannot be read, has no records, or has fewer than it claims.
std::optional<LinePattern> ReadLinePatternFile(std::wstring_view path);

} // namespace Vyr::Utilities
