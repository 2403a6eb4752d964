#pragma once

#include "vyr/objects/math/Vector.h"

namespace Vyr::Objects {

/// A straight line without ends. Its points are named by their signed distance from its origin.
template <class T>
class XLine {
public:
    XLine() = default;
    /// The direction may have any length; it is kept normalised.
    XLine(const vec3<T>& origin, const vec3<T>& direction)
        : mOrigin(origin), mDirection(Normalize(direction)) {}

    const vec3<T>& Origin() const { return mOrigin; }
    const vec3<T>& Direction() const { return mDirection; }

    vec3<T> PointAtDistance(T distance) const { return mOrigin + mDirection * distance; }

    /// The distance at which the line passes closest to a point; negative behind the origin.
    T ClosestPointTo(const vec3<T>& point) const { return Dot(point - mOrigin, mDirection); }

private:
    vec3<T> mOrigin;
    vec3<T> mDirection{0, 0, 1};
};

/// The half of a line that lies ahead of its origin. Distances are measured along the whole line, so a
/// negative one tells that a point is behind the ray.
template <class T>
class Ray : private XLine<T> {
public:
    using XLine<T>::XLine;
    using XLine<T>::Origin;
    using XLine<T>::Direction;
    using XLine<T>::PointAtDistance;
    using XLine<T>::ClosestPointTo;
};

} // namespace Vyr::Objects
