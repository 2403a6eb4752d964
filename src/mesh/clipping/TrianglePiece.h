#pragma once

#include "foundation/Scratch.h"
#include "vyr/foundation/Fwd.h"
#include "vyr/objects/math/Vector.h"

#include <array>

namespace Vyr::Devices {

/// The convex part of one triangle that remains as planes are applied to it in turn (Sutherland and Hodgman,
/// 1974). It lives in the triangle's barycentric coordinates, and each of its points knows whether it is a
/// corner, lies on a side, or lies within.
/// Its steps throw `std::bad_alloc` when memory runs out.
class TrianglePiece {
public:
    static constexpr int kWithin = -1;

    struct Point {
        bool IsCorner() const { return corner; }
        /// For a point on side k, which runs from corner k to the next: how far along it lies.
        float Along(int k) const { return static_cast<float>(weights[(k + 1) % 3]); }

        vec3<double> weights;
        bool corner;
        int side;    ///< The side that the point lies on (a corner: the one it starts), or `kWithin`.
        int follows; ///< The side that the outline follows from here to the next point, or `kWithin`.
    };

    /// Starts again from the whole triangle.
    void Reset();
    /// Keeps what is not below a plane, given the distances of the triangle's corners from it.
    void Clip(const std::array<float, 3>& distances);
    /// Drops what is left of a side when its two ends lie no more than so many float steps apart.
    void DropShortSides(int ulps);

    /// Wound like the triangle. Fewer than three points enclose nothing.
    const ScratchVector<Point>& Outline() const { return mOutline; }

private:
    ScratchVector<Point> mOutline;
    ScratchVector<Point> mScratch;
};

} // namespace Vyr::Devices
