/*
 * Moves points, boxes and matrices between the world and locales, which differ from it by a
 * translation alone. Matrix products run in double and are narrowed to ADevMatrix last, so large
 * world coordinates cancel before precision is lost. GridLocaleStrategy picks a locale by rounding
 * to a grid and creates it on first use.
 */
#include "vyr/objects/math/Locale.h"

#include <array>
#include <map>
#include <mutex>

namespace Vyr::Objects {
namespace {

mat4<double> Shift(const vec3<double>& by) {
    return {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {by, 1}};
}

/// What must be added to a point of `from` to express it in `to`.
vec3<double> Offset(const ALocale* from, const ALocale* to) {
    // A null locale stands for the world, whose origin is zero.
    return (from ? from->Origin() : vec3<double>()) - (to ? to->Origin() : vec3<double>());
}

} // namespace

// The rightmost factor acts first: offset, toWorld, then the shift to this origin. World x 1000010
// under origin 1000000 is stored as 10.
ADevMatrix ALocale::ToLocalTransform(const mat4<double>& toWorld, const vec3<double>& offset) const {
    return ADevMatrix(Multiply(Shift(-mOrigin), Multiply(toWorld, Shift(offset))));
}

ADevMatrix ALocale::ToLocalView(const mat4<double>& fromWorld) const {
    return ADevMatrix(Multiply(fromWorld, Shift(mOrigin)));
}

mat4<double> ALocale::ToWorldView(const ADevMatrix& fromLocale) const {
    return Multiply(fromLocale.ToMat4<double>(), Shift(-mOrigin));
}

ALocale* ALocaleStrategy::LocaleForTransform(const mat4<double>& toWorld, const vec3<double>& offset) {
    return LocaleForPoint((toWorld * vec4<double>(offset, 1)).xyz());
}

vec3<double> ALocaleStrategy::TransformPoint(const vec3<double>& point, const ALocale* from,
                                             const ALocale* to) {
    return point + Offset(from, to);
}

SBox3 ALocaleStrategy::TransformBox(const SBox3& box, const ALocale* from, const ALocale* to) {
    if (box.IsEmpty()) {
        return box;
    }
    const vec3<double> offset = Offset(from, to);
    return {box.min + offset, box.max + offset};
}

ADevMatrix ALocaleStrategy::CalculateViewTransform(const ALocale* to, const ADevMatrix& matrix,
                                                   const ALocale* from) {
    if (from == to) {
        return matrix;
    }
    // The result takes coordinates of `to`, so they are first shifted into `from`, where the
    // matrix applies.
    return ADevMatrix(Multiply(matrix.ToMat4<double>(), Shift(Offset(to, from))));
}

struct GridLocaleStrategy::Cells {
    std::mutex mutex;
    std::map<std::array<double, 3>, ALocale> byOrigin;
};

GridLocaleStrategy::GridLocaleStrategy(double cellSize)
    : mCellSize(cellSize), mCells(std::make_unique<Cells>()) {}

GridLocaleStrategy::~GridLocaleStrategy() = default;

ALocale* GridLocaleStrategy::LocaleForPoint(const vec3<double>& worldPoint) {
    std::array<double, 3> origin;
    for (int axis = 0; axis < 3; ++axis) {
        // With cells of 100, 149 goes to 100 and 151 to 200.
        const double centre = std::round(worldPoint[axis] / mCellSize) * mCellSize;
        origin[axis] = std::isfinite(centre) ? centre : 0; // A NaN key would break the map's order.
    }
    const std::lock_guard lock(mCells->mutex);
    // Map nodes stay put, so pointers handed out earlier survive new cells.
    return &mCells->byOrigin.try_emplace(origin, vec3<double>::Load(origin.data()), this).first->second;
}

} // namespace Vyr::Objects
