#pragma once

#include "vyr/objects/List.h"
#include "vyr/objects/ObjectCount.h"
#include "vyr/objects/RefCounted.h"
#include "vyr/objects/math/Vector.h"

namespace Vyr::Objects {

using Point2DList = _ArrayList<vec2<float>, NoLifetime>;
using Point3DList = _ArrayList<vec3<float>, NoLifetime>;
using Point3DListDouble = _ArrayList<vec3<double>, NoLifetime>;

template <class T = float>
using ListOfPoints3D = _ArrayList<vec3<T>, NoLifetime>;

/// A chain of straight segments through a list of points.
template <class T>
class Polyline : public ARefCounted, public NetObjectCountImpl<Polyline<T>> {
public:
    VYR_COUNTED_OBJECT(Polyline)

    /// Copies the points. A closed polyline has one more segment, from its last point to its first.
    explicit Polyline(const ListOfPoints3D<T>& points, bool closed = false)
        : mPoints(points), mClosed(closed) {}

    const ListOfPoints3D<T>& Points() const { return mPoints; }
    int PointCount() const { return mPoints.Count(); }
    bool IsClosed() const { return mClosed; }

private:
    ListOfPoints3D<T> mPoints;
    bool mClosed;
};

template <class T = float>
using ListOfPolylines = _ArrayList<Polyline<T>*, RefCountedLifetime>;

} // namespace Vyr::Objects
