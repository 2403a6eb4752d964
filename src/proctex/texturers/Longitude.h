#pragma once

// The angle around the z axis, as the cylinder and the sphere share it.

#include "vyr/objects/math/Vector.h"

#include <numbers>

namespace Vyr::Devices {

/// Where a face lies with respect to the seam, the half-plane through +Y.
enum class ESeamSide {
    Away,  ///< In the -Y half.
    Start, ///< On the -X side, where u begins at 0.
    End,   ///< On the +X side, where u ends at 1.
};

inline ESeamSide SeamSideOf(const vec3<float>& centroid) {
    return centroid.y <= 0 ? ESeamSide::Away : centroid.x > 0 ? ESeamSide::End : ESeamSide::Start;
}

/// The u of a corner of a face on that side. A corner across the seam is continued below 0 or above 1.
inline float Longitude(const vec3<float>& q, ESeamSide side) {
    if (q.x == 0 && q.y == 0) {
        return 0.5f;
    }
    const auto u = static_cast<float>(std::atan2(q.x, -q.y) / (2 * std::numbers::pi) + 0.5);
    if (side == ESeamSide::Start && u > 0.5f) {
        return u - 1;
    }
    return side == ESeamSide::End && u < 0.5f ? u + 1 : u;
}

} // namespace Vyr::Devices
