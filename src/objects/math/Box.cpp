/*
 * Refits a box around its eight transformed corners, and numbers the corners of a flat one by
 * bits.
 */
#include "vyr/objects/math/Box.h"

#include "vyr/objects/ObjModel.h"
#include "vyr/objects/math/DevMatrix.h"

namespace Vyr::Objects {

SBox3& SBox3::TransformAndRebox(const ADevMatrix& matrix) {
    if (IsEmpty()) {
        return *this;
    }
    SBox3 result;
    for (int corner = 0; corner < 8; ++corner) {
        result.Extend(matrix.TransformProjected(vec4<double>((*this)[corner], 1)).xyz());
    }
    return *this = result;
}

vec2<float> _Box2::operator[](int corner) const {
    if (corner < 0 || corner > 3) {
        ObjModel::Error(L"box index out of range");
        return min;
    }
    // Bit 0 chooses max for x and bit 1 for y: corner 2 is (min.x, max.y).
    return {(corner & 1 ? max : min).x, (corner & 2 ? max : min).y};
}

} // namespace Vyr::Objects
