#pragma once

#include "vyr/objects/math/Polyline.h"
#include "vyr/selection/HitTest.h"

#include <algorithm>

namespace Vyr::Devices {

/// The edges of a polygon or a polyline in NDC, or some of them. Edge k ends at point k, so that edge 0,
/// which an open outline lacks, comes from the last point.
struct Outline {
    const Objects::Point2DList& points;
    bool isClosed = true;
    /// The numbers of the only edges that count; null for all.
    const ListOfInts* chosen = nullptr;

    /// Offers each edge, as its number and its two ends, to `visit` until that answers true.
    template <class Visit>
    bool FindEdge(Visit visit) const {
        const int first = isClosed ? 0 : 1, count = points.Count();
        const auto offer = [&](int edge) {
            return visit(edge, points[(edge > 0 ? edge : count) - 1], points[edge]);
        };
        if (chosen) {
            return std::ranges::any_of(
                *chosen, [&](int edge) { return edge >= first && edge < count && offer(edge); });
        }
        for (int edge = first; edge < count; ++edge) {
            if (offer(edge)) {
                return true;
            }
        }
        return false;
    }

    /// The even-odd rule, given whether an edge crosses the ray from the point in question.
    template <class CrossesRay>
    bool IsCrossedOddly(CrossesRay crossesRay) const {
        bool odd = false;
        FindEdge([&](int, const vec2<float>& a, const vec2<float>& b) {
            odd ^= crossesRay(a, b);
            return false;
        });
        return odd;
    }

    bool LineSegmentIntersects(const vec2<float>& a, const vec2<float>& b) const {
        const _Box2 bounds(Min(a, b), Max(a, b));
        const vec2<float> normal(b.y - a.y, a.x - b.x);
        return FindEdge([&](int, const vec2<float>& c, const vec2<float>& d) {
            return HitTest::SegmentSegmentOverlap(bounds, a, normal, c, d);
        });
    }

    bool BoxIntersects(const _Box2& box) const {
        return FindEdge([&](int, const vec2<float>& a, const vec2<float>& b) {
            return HitTest::SegmentRectangleOverlap(a, b, box);
        });
    }

    /// Finds an outline that lies wholly within a triangle, and so crosses none of its edges.
    bool StartsInTriangle(const vec2<float>& a, const vec2<float>& b, const vec2<float>& c) const {
        return !points.IsEmpty() && HitTest::PointInTriangle_crossings(points[0], a, b, c);
    }
};

} // namespace Vyr::Devices
