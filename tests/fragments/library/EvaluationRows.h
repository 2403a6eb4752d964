#pragma once

// The rows of the evaluation tests: each row's arguments, as the fragment's inputs take them, and the
// formula's result worked out from them in double.

#include "support/Vectors.h"

#include <array>
#include <functional>
#include <vector>

namespace Vyr::Test {

using Values = std::vector<double>;
using Args = std::vector<Values>;
using Result = std::array<double, 4>;
using Formula = std::function<Result(const Args&)>;

inline V3 Xyz(const Values& v) {
    return {v[0], v[1], v[2]};
}
inline Result R3(const V3& a) {
    return {a[0], a[1], a[2], 0};
}
inline Result R1(double x) {
    return {x, 0, 0, 0};
}

} // namespace Vyr::Test
