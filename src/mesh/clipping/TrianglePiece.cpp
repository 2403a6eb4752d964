/*
 * Cuts a triangle down to a convex outline, plane by plane, in barycentric weights. Reset comes
 * first, since Clip and DropShortSides work on the outline that the step before left; an empty one
 * stays empty. Each point's follows names the side that the next stretch runs along, and every
 * step has to hand it on correctly.
 */
#include "mesh/clipping/TrianglePiece.h"

#include <algorithm>
#include <bit>

namespace Vyr::Devices {
namespace {

using Point = TrianglePiece::Point;

/// Where a plane crosses the outline between two points that lie on opposite sides of it.
Point Crossing(const Point& from, const Point& to, double fromDistance, double toDistance,
               const std::array<float, 3>& distances) {
    const int side = from.follows;
    if (side == TrianglePiece::kWithin) {
        return {Lerp(from.weights, to.weights, fromDistance / (fromDistance - toDistance)), false, side,
                side};
    }
    // From the side's own corners, so that the point does not depend on the planes that came before.
    const int end = (side + 1) % 3;
    // With corner distances 1 and -3, t is 1 / (1 + 3) = 0.25, which gives weights 0.75 and 0.25.
    // The clamp keeps rounding from moving the point past either neighbour.
    const float t =
        Clamp(distances[side] / (distances[side] - distances[end]), from.Along(side), to.Along(side));
    vec3<double> weights(0.0);
    weights[side] = 1.0 - t;
    weights[end] = t;
    return {weights, false, side, side};
}

} // namespace

void TrianglePiece::Reset() {
    mOutline = {{{1.0, 0.0, 0.0}, true, 0, 0}, {{0.0, 1.0, 0.0}, true, 1, 1}, {{0.0, 0.0, 1.0}, true, 2, 2}};
}

void TrianglePiece::Clip(const std::array<float, 3>& distances) {
    const vec3<double> cornerDistances(distances[0], distances[1], distances[2]);
    mScratch.clear();
    for (std::size_t i = 0; i < mOutline.size(); ++i) {
        const Point& from = mOutline[i];
        const Point& to = mOutline[(i + 1) % mOutline.size()];
        const double fromDistance = Dot(from.weights, cornerDistances);
        const double toDistance = Dot(to.weights, cornerDistances);
        // A point exactly on the plane stays, and gets no crossing that would repeat it.
        if (fromDistance >= 0) {
            mScratch.push_back(from);
        }
        if ((fromDistance > 0 && toDistance < 0) || (fromDistance < 0 && toDistance > 0)) {
            mScratch.push_back(Crossing(from, to, fromDistance, toDistance, distances));
        }
        // Here the outline turns onto the cut. The last point pushed is the crossing, or `from`
        // itself if it lies on the plane.
        if (fromDistance >= 0 && toDistance < 0) {
            mScratch.back().follows = kWithin;
        }
    }
    mOutline.swap(mScratch);
}

void TrianglePiece::DropShortSides(int ulps) {
    for (int side = 0; side < 3; ++side) {
        const auto start = std::ranges::find(mOutline, side, &Point::follows);
        if (start == mOutline.end()) {
            continue;
        }
        const auto end = start + 1 != mOutline.end() ? start + 1 : mOutline.begin();
        // Both lie between 0 and 1, where floats order as their bits do.
        if (std::bit_cast<int>(end->Along(side)) - std::int64_t{std::bit_cast<int>(start->Along(side))} >
            ulps) {
            continue;
        }
        // A corner outlives the other end. Otherwise start takes over what end follows, so that
        // the outline stays connected.
        if (end->IsCorner()) {
            mOutline.erase(start);
        } else {
            start->follows = end->follows;
            mOutline.erase(end);
        }
    }
}

} // namespace Vyr::Devices
