#pragma once

#include "vyr/materials/DistanceField.h"

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <vector>

namespace Vyr::Test {

using Outline = std::vector<vec2<float>>;

/// A contour of straight white edges from each point to the next, the last back to the first.
inline void AddOutline(Devices::MSDF::Shape& shape, const Outline& points) {
    Devices::MSDF::Contour& contour = shape.AddContour();
    for (std::size_t i = 0; i < points.size(); ++i) {
        contour.AddEdge(Devices::MSDF::EdgeHolder(
            new Devices::MSDF::LinearSegment(points[i], points[(i + 1) % points.size()])));
    }
}

/// A shape made as the tile textures make theirs: windings, then the colouring at 3 radians.
inline Devices::MSDF::Shape TileShape(const std::vector<Outline>& outlines) {
    Devices::MSDF::Shape shape;
    for (const Outline& outline : outlines) {
        AddOutline(shape, outline);
    }
    shape.ComputeWindings();
    Devices::MSDF::ColorEdges(shape, 3.0);
    return shape;
}

/// A regular polygon, counter-clockwise (y up).
inline Outline RegularPolygon(int sides, float radius, vec2<float> centre = {}) {
    Outline points;
    for (int i = 0; i < sides; ++i) {
        const double angle = 2 * std::numbers::pi * i / sides;
        points.push_back(centre +
                         vec2<float>(float(radius * std::cos(angle)), float(radius * std::sin(angle))));
    }
    return points;
}

inline Outline Reversed(Outline points) {
    return {points.rbegin(), points.rend()};
}

} // namespace Vyr::Test
