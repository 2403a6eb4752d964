#pragma once

#include "vyr/objects/Fwd.h"
#include "vyr/objects/math/Vector.h"

namespace Vyr::Objects {

/// What the axis-aligned boxes share. A new box is empty: its minimum lies far above its maximum, so that
/// the first point it is extended by becomes both.
template <class Point>
class _BoxBase {
public:
    using Scalar = typename Point::Scalar;

    /// The minimum of an empty box; its maximum is the negative.
    static constexpr Point mInfinity{Scalar(2e30)};

    Point min = mInfinity;
    Point max = -mInfinity;

    constexpr _BoxBase() = default;
    constexpr _BoxBase(const Point& min, const Point& max) : min(min), max(max) {}

    constexpr bool IsEmpty() const { return min.x > Scalar(1e30); }
    constexpr void Clear() { *this = {}; }

    constexpr Point Center() const { return (min + max) * Scalar(0.5); }
    constexpr Point Size() const { return max - min; }
    /// Half the diagonal; 0 for an empty box.
    Scalar Radius() const { return IsEmpty() ? 0 : Length(Size()) * Scalar(0.5); }

    /// Grows to hold a point. NaN coordinates are ignored.
    constexpr void Extend(const Point& point) {
        min = Min(point, min);
        max = Max(point, max);
    }

    constexpr void Extend(const _BoxBase& box) {
        min = Min(box.min, min);
        max = Max(box.max, max);
    }

    /// Moves every side outwards by `margin`. An empty box stays empty.
    constexpr void Enlarge(Scalar margin) {
        if (IsEmpty()) {
            return;
        }
        min -= margin;
        max += margin;
    }

    // The boundary counts as inside.
    constexpr bool Contains(const Point& point) const { return Ordered(min, point) && Ordered(point, max); }
    constexpr bool Contains(const _BoxBase& box) const { return Contains(box.min) && Contains(box.max); }
    constexpr bool Intersects(const _BoxBase& box) const {
        return Ordered(min, box.max) && Ordered(box.min, max);
    }

    constexpr bool operator==(const _BoxBase&) const = default;

private:
    static constexpr bool Ordered(const Point& low, const Point& high) {
        return All(Componentwise(low, high, [](Scalar a, Scalar b) { return a <= b; }));
    }
};

template <class T>
class _Box3 : public _BoxBase<vec3<T>> {
public:
    using _BoxBase<vec3<T>>::_BoxBase;
    constexpr _Box3() = default;
    constexpr _Box3(T minX, T minY, T minZ, T maxX, T maxY, T maxZ)
        : _BoxBase<vec3<T>>({minX, minY, minZ}, {maxX, maxY, maxZ}) {}

    /// Corner 0 to 7: bits 0, 1 and 2 choose the maximum x, y and z, so 7 - k lies opposite k.
    constexpr vec3<T> operator[](int corner) const {
        return {(corner & 1 ? this->max : this->min).x, (corner & 2 ? this->max : this->min).y,
                (corner & 4 ? this->max : this->min).z};
    }

    /// The number of the corner that lies farthest along a direction.
    template <class U>
    static constexpr int FarthestCorner(const vec3<U>& direction) {
        return (direction.x >= 0 ? 1 : 0) + (direction.y >= 0 ? 2 : 0) + (direction.z >= 0 ? 4 : 0);
    }
};

/// A box of six floats, as models have.
class Box3 : public _Box3<float> {
public:
    using _Box3::_Box3;
};

/// A box in double precision, as scenes have.
class VYR_OBJECTS_API SBox3 : public _Box3<double> {
public:
    using _Box3::_Box3;
    constexpr SBox3() = default;
    constexpr explicit SBox3(const Box3& box) {
        if (!box.IsEmpty()) {
            *this = {vec3<double>(box.min), vec3<double>(box.max)};
        }
    }

    constexpr Box3 ToBox3() const { return IsEmpty() ? Box3() : Box3(vec3<float>(min), vec3<float>(max)); }

    /// Becomes the box around its eight corners as the matrix transforms (and, if it is a projection,
    /// divides) them. An empty box stays empty.
    SBox3& TransformAndRebox(const ADevMatrix& matrix);
};

/// A rectangle of four floats.
class VYR_OBJECTS_API _Box2 : public _BoxBase<vec2<float>> {
public:
    using _BoxBase::_BoxBase;
    constexpr _Box2() = default;
    constexpr _Box2(float minX, float minY, float maxX, float maxY) : _BoxBase({minX, minY}, {maxX, maxY}) {}

    /// Corner 0 to 3: bits 0 and 1 choose the maximum x and y. Any other number is an error and gives corner
    /// 0.
    vec2<float> operator[](int corner) const;
};

static_assert(sizeof(Box3) == 24 && sizeof(_Box2) == 16 && sizeof(SBox3) == 48,
              "boxes are copied as they are into parameter cells");

/// A closed interval, such as the stretch of a ray that a test covers.
struct _Range {
    float min = 0, max = 0;

    constexpr float Size() const { return max - min; }
    constexpr bool Contains(float value) const { return min <= value && value <= max; }
};

} // namespace Vyr::Objects
