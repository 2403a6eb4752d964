#pragma once

#include "vyr/objects/math/Box.h"
#include "vyr/objects/math/DevMatrix.h"

#include <memory>

namespace Vyr::Objects {

/// A frame with the world's axes and an origin of its own, given in double precision. Geometry and cameras
/// far from the world origin keep their precision as floats when they are expressed in a locale near them.
///
/// Locales are held by plain pointer and compared by identity; a null pointer stands for the world.
class VYR_OBJECTS_API ALocale {
public:
    explicit ALocale(const vec3<double>& origin, ALocaleStrategy* strategy = nullptr)
        : mOrigin(origin), mStrategy(strategy) {}
    ALocale(const ALocale&) = delete;
    ALocale& operator=(const ALocale&) = delete;

    const vec3<double>& Origin() const { return mOrigin; }
    /// The strategy that made this locale, if one did.
    ALocaleStrategy* Strategy() const { return mStrategy; }

    vec3<double> ToLocalPoint(const vec3<double>& worldPoint) const { return worldPoint - mOrigin; }
    vec3<double> ToWorldPoint(const vec3<double>& localPoint) const { return localPoint + mOrigin; }

    /// Turns a matrix that leads into the world (model to world, camera to world) into one that leads into
    /// this locale. `offset` is added to the model's points before they are transformed.
    ADevMatrix ToLocalTransform(const mat4<double>& toWorld, const vec3<double>& offset = {}) const;

    /// Turns a matrix that takes world points (a view, a view times a projection) into one that takes this
    /// locale's points.
    ADevMatrix ToLocalView(const mat4<double>& fromWorld) const;
    /// The reverse of ToLocalView.
    mat4<double> ToWorldView(const ADevMatrix& fromLocale) const;

private:
    vec3<double> mOrigin;
    ALocaleStrategy* mStrategy;
};

/// Decides which locale serves a place in the world, and owns the locales it answers. The conversions
/// between locales need no strategy; each takes null for the world and changes nothing between equal locales.
class VYR_OBJECTS_API ALocaleStrategy {
public:
    virtual ~ALocaleStrategy() = default;

    /// The locale for a world position; null where the world's own frame will do.
    virtual ALocale* LocaleForPoint(const vec3<double>& worldPoint) = 0;

    /// The locale for the place to which a matrix takes the model point `offset`.
    ALocale* LocaleForTransform(const mat4<double>& toWorld, const vec3<double>& offset = {});

    [[nodiscard]] static vec3<double> TransformPoint(const vec3<double>& point, const ALocale* from,
                                                     const ALocale* to);
    [[nodiscard]] static SBox3 TransformBox(const SBox3& box, const ALocale* from, const ALocale* to);

    /// Turns a matrix that takes points of `from` into one that takes points of `to`.
    [[nodiscard]] static ADevMatrix CalculateViewTransform(const ALocale* to, const ADevMatrix& matrix,
                                                           const ALocale* from);
    /// CalculateViewTransform with its arguments in the order of the other conversions.
    [[nodiscard]] static ADevMatrix CalculateTransform(const ADevMatrix& matrix, const ALocale* from,
                                                       const ALocale* to) {
        return CalculateViewTransform(to, matrix, from);
    }
};

/// Divides the world into cubes, one of them centred on the origin, with a locale at the centre of each.
/// Locales are made on demand, from any thread, and live as long as the strategy. It never answers null.
class VYR_OBJECTS_API GridLocaleStrategy : public ALocaleStrategy {
public:
    /// Within a cell of the default size floats resolve a quarter of a thousandth of a unit.
    explicit GridLocaleStrategy(double cellSize = 4096.0);
    ~GridLocaleStrategy() override;

    ALocale* LocaleForPoint(const vec3<double>& worldPoint) override;

private:
    struct Cells;

    double mCellSize;
    std::unique_ptr<Cells> mCells;
};

} // namespace Vyr::Objects
