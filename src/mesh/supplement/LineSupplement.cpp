/*
 * Joins runs of neighbouring segments of a line list into polylines, matching ends by x and y
 * alone. JoinLineListInXYProj walks the list once and asks Continuation whether the next segment
 * touches the end of the chain and turns by less than the limit. Only the next segment in the list
 * is tried, so the order of the input decides what gets joined.
 */
#include "vyr/mesh/LineSupplement.h"

#include <cmath>

namespace Vyr::Devices {
namespace {

using Point = vec3<float>;

struct Segment {
    Segment Reversed() const { return {end, start}; }

    Point start;
    Point end;
};

vec2<float> DirectionInXY(const Point& from, const Point& to) {
    return {to.x - from.x, to.y - from.y};
}

/// `next`, in the direction in which it carries `last` on, if it does.
std::optional<Segment> Continuation(const Segment& last, const Segment& next, float minimumCosine) {
    for (const Segment& way : {next, next.Reversed()}) {
        const bool meets = AlmostEqual(last.end.x, way.start.x) && AlmostEqual(last.end.y, way.start.y);
        if (meets && LineSupplement::GetAngleCosine(DirectionInXY(last.start, way.start),
                                                    DirectionInXY(way.start, way.end)) > minimumCosine) {
            return way;
        }
    }
    return std::nullopt;
}

} // namespace

float LineSupplement::GetAngleCosine(const vec2<float>& a, const vec2<float>& b) {
    return Dot(Normalize(a), Normalize(b));
}

void LineSupplement::JoinLineListInXYProj(const Point* points, int count,
                                          Objects::ListOfPolylines<float>& polylines, float maxAngle) {
    constexpr float kPiRoundedDown = 3.1415925f;
    // A limit of 60 degrees gives a cosine of about 0.5, and only turns with a greater cosine
    // join.
    const float minimumCosine = std::cos(maxAngle / 180.0f * kPiRoundedDown);
    // A null array counts as empty, and an odd point at the end is dropped.
    const int segmentCount = points ? count / 2 : 0;
    const auto segment = [&](int index) { return Segment{points[2 * index], points[2 * index + 1]}; };

    for (int next = 0; next < segmentCount;) {
        Segment last = segment(next++);
        // Only a polyline's first segment is free to turn round.
        if (next < segmentCount && !Continuation(last, segment(next), minimumCosine) &&
            Continuation(last.Reversed(), segment(next), minimumCosine)) {
            last = last.Reversed();
        }
        Objects::ListOfPoints3D<float> chain;
        chain.Add(last.start);
        for (; next < segmentCount; ++next) {
            const std::optional joined = Continuation(last, segment(next), minimumCosine);
            if (!joined) {
                break;
            }
            last = *joined;
            // Each joint is written once, with the z of the joining segment, as z takes no part in
            // the match. The four sides of a square, if joined, give five points, the last one
            // back at the first in x and y.
            chain.Add(last.start);
        }
        chain.Add(last.end);
        if (const AutoPtr<Polyline<float>> polyline = new Polyline<float>(chain)) {
            polylines.Add(polyline);
        }
    }
}

} // namespace Vyr::Devices
