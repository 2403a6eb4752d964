#pragma once

// The soaks draw their things side by side, one to a cell of a square grid over the picture.

#include "vyr/objects/math/Matrix.h"

namespace Vyr::Test {

/// Shrinks the square from -1 to 1 into cell `index` of a side x side grid, counted along the rows from the
/// bottom left.
inline mat4<float> GridCell(int index, int side) {
    const auto center = [side](int cell) { return (2.0f * static_cast<float>(cell) + 1) / side - 1; };
    const mat4<float> place = Translation({center(index % side), center(index / side), 0, 0});
    return Multiply(place, Scale({1.0f / side, 1.0f / side, 1}));
}

} // namespace Vyr::Test
