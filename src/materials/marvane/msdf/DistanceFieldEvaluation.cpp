#include "vyr/materials/DistanceField.h"

#include <array>
#include <cmath>
#include <typeinfo>

namespace Vyr::Devices::MSDF {

namespace {

constexpr double kFar = 1e240;

// The nearest edge of one channel so far.
struct ChannelNearest {
    SignedDistance minDistance;
    const EdgeSegment* nearEdge = nullptr;
    double nearParam = 0;

    void Consider(const SignedDistance& distance, const EdgeSegment& edge, double t) {
        if (distance < minDistance) {
            minDistance = distance;
            nearEdge = &edge;
            nearParam = t;
        }
    }
    void TakeIfNearer(const ChannelNearest& other) {
        if (other.minDistance < minDistance) {
            *this = other;
        }
    }
    void ToPseudoDistance(vec2<float> point) {
        if (nearEdge) {
            nearEdge->ToPseudoDistance(minDistance, point, nearParam);
        }
    }
};

struct ChannelsNearest {
    ChannelNearest red, green, blue;

    void Consider(const EdgeSegment& edge, vec2<float> point) {
        double t = 0;
        const SignedDistance distance = edge.SignedDistanceFrom(point, t);
        if (HasChannel(edge.color, EdgeColor::RED)) {
            red.Consider(distance, edge, t);
        }
        if (HasChannel(edge.color, EdgeColor::GREEN)) {
            green.Consider(distance, edge, t);
        }
        if (HasChannel(edge.color, EdgeColor::BLUE)) {
            blue.Consider(distance, edge, t);
        }
    }
    void ToPseudoDistance(vec2<float> point) {
        red.ToPseudoDistance(point);
        green.ToPseudoDistance(point);
        blue.ToPseudoDistance(point);
    }
};

struct MultiDistance {
    double red, green, blue, median;
};

double Median(double a, double b, double c) {
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

double MedianOf(const ChannelsNearest& channels) {
    return Median(channels.red.minDistance.distance, channels.green.minDistance.distance,
                  channels.blue.minDistance.distance);
}

// Which edges of a contour may be the nearest of a channel. A first pass measures the distance to every
// straight edge cheaply, which bounds both what the full measure gives and each channel's nearest distance;
// an edge farther than the limit of each of its channels cannot be chosen, nor tie, so measuring only the
// others in order chooses what measuring all would.
class EdgeFilter {
public:
    EdgeFilter(const Contour& contour, vec2<float> point) {
        const auto& edges = contour.edges;
        if (edges.size() > kMaxEdges) {
            return;
        }
        float nearestRed = kNone, nearestGreen = kNone, nearestBlue = kNone;
        float scale = 0;
        for (std::size_t i = 0; i < edges.size(); ++i) {
            const EdgeSegment& edge = *edges[i];
            if (typeid(edge) != typeid(LinearSegment)) {
                return;
            }
            const auto& segment = static_cast<const LinearSegment&>(edge);
            const vec2<float> ab = segment.p1 - segment.p0, ap = point - segment.p0;
            // Clamp sends the NaN of a segment of no length to its start.
            const float t = Clamp(Dot(ap, ab) / Dot(ab, ab), 0.0f, 1.0f);
            const float squared = LengthSquared(ap - ab * t);
            const auto color = std::uint32_t(edge.color);
            mColor[i] = std::uint8_t(color);
            mSquared[i] = squared;
            scale = std::max(scale, std::fabs(ap.x) + std::fabs(ap.y) + std::fabs(ab.x) + std::fabs(ab.y));
            nearestRed = std::min(nearestRed, color & 1 ? squared : kNone);
            nearestGreen = std::min(nearestGreen, color & 2 ? squared : kNone);
            nearestBlue = std::min(nearestBlue, color & 4 ? squared : kNone);
        }
        // Far more than the rounding of either way of measuring, which works in these magnitudes.
        const double slack = kRelativeSlack * double(scale) + kAbsoluteSlack;
        const std::array<double, 3> channelLimit{Limit(nearestRed, slack), Limit(nearestGreen, slack),
                                                 Limit(nearestBlue, slack)};
        // An edge may be nearest in one of its channels: the farthest of their limits decides.
        for (std::size_t color = 0; color < kColors; ++color) {
            double limit = -1;
            for (std::size_t c = 0; c < 3; ++c) {
                if (color >> c & 1) {
                    limit = std::max(limit, channelLimit[c]);
                }
            }
            const double reach = limit + slack;
            mReachSquared[color] = limit < 0 ? -1.0 : reach * reach;
        }
        mActive = true;
    }

    bool MayBeNearest(std::size_t i) const {
        return !mActive || double(mSquared[i]) <= mReachSquared[mColor[i]];
    }

private:
    static constexpr std::size_t kMaxEdges = 256, kColors = 8;
    static constexpr float kNone = 3.4e38f;
    static constexpr double kRelativeSlack = 1e-5, kAbsoluteSlack = 1e-30;

    static double Limit(float nearestSquared, double slack) {
        return nearestSquared == kNone ? kFar : std::sqrt(double(nearestSquared)) + slack;
    }

    bool mActive = false;
    std::array<float, kMaxEdges> mSquared;
    std::array<std::uint8_t, kMaxEdges> mColor;
    std::array<double, kColors> mReachSquared;
};

// The evaluation runs once per texel; shapes of a few contours keep their records on the stack.
class ContourRecords {
public:
    explicit ContourRecords(std::size_t count) {
        if (count > mLocal.size()) {
            mHeap = std::make_unique_for_overwrite<MultiDistance[]>(count);
        }
    }
    MultiDistance& operator[](std::size_t i) { return mHeap ? mHeap[i] : mLocal[i]; }

private:
    static constexpr std::size_t kLocalContours = 16;
    std::array<MultiDistance, kLocalContours> mLocal;
    std::unique_ptr<MultiDistance[]> mHeap;
};

} // namespace

SignedDistance LinearSegment::SignedDistanceFrom(vec2<float> point, double& t) const {
    const vec2<float> aq = point - p0;
    const vec2<float> ab = p1 - p0;
    const float lengthSquared = Dot(ab, ab);
    // A segment of no length has no parameter: it is measured as its point.
    t = lengthSquared == 0 ? 0.0 : double(Dot(aq, ab) / lengthSquared);
    const vec2<float> eq = (t > 0.5 ? p1 : p0) - point;
    const float endpoint = Length(eq);
    if (t > 0 && t < 1) {
        const double ortho = Dot(Orthonormal(ab), aq);
        if (endpoint > std::fabs(ortho)) {
            return {ortho, 0};
        }
    }
    const double sign = Cross(aq, ab) > 0 ? 1.0 : -1.0;
    return {sign * endpoint, std::fabs(Dot(Normalize(ab), Normalize(eq)))};
}

void EdgeSegment::ToPseudoDistance(SignedDistance& distance, vec2<float> point, double t) const {
    const auto replace = [&](vec2<float> offset, vec2<float> direction) {
        const double pseudo = Cross(offset, direction);
        if (std::fabs(pseudo) <= std::fabs(distance.distance)) {
            distance = {pseudo, 0};
        }
    };
    if (t < 0) {
        const vec2<float> direction = Normalize(DirectionAt(0));
        const vec2<float> aq = point - PointAt(0);
        if (Dot(aq, direction) < 0) {
            replace(aq, direction);
        }
    } else if (t > 1) {
        const vec2<float> direction = Normalize(DirectionAt(1));
        const vec2<float> bq = point - PointAt(1);
        if (Dot(bq, direction) > 0) {
            replace(bq, direction);
        }
    }
}

float* EvaluateMultiDistance(const Shape& shape, float (&out)[3], const vec2<float>& point) {
    const std::size_t contourCount = shape.contours.size();
    // A contour whose winding was never computed counts as one without area.
    const auto windingOf = [&](std::size_t i) { return i < shape.windings.size() ? shape.windings[i] : 0; };

    ChannelsNearest nearest;
    double nearestMedian = kFar;
    double negDist = kFar;
    double posDist = -kFar;
    int winding = 0;
    ContourRecords records(contourCount);

    for (std::size_t i = 0; i < contourCount; ++i) {
        const auto& edges = shape.contours[i].edges;
        const EdgeFilter filter(shape.contours[i], point);
        ChannelsNearest channels;
        for (std::size_t e = 0; e < edges.size(); ++e) {
            if (filter.MayBeNearest(e)) {
                channels.Consider(*edges[e], point);
            }
        }
        nearest.red.TakeIfNearer(channels.red);
        nearest.green.TakeIfNearer(channels.green);
        nearest.blue.TakeIfNearer(channels.blue);

        const double magnitude = std::fabs(MedianOf(channels));
        if (nearestMedian > magnitude) {
            nearestMedian = magnitude;
            winding = -windingOf(i);
        }

        channels.ToPseudoDistance(point);
        const double median = MedianOf(channels);
        records[i] = {channels.red.minDistance.distance, channels.green.minDistance.distance,
                      channels.blue.minDistance.distance, median};

        if (windingOf(i) > 0 && median >= 0 && std::fabs(posDist) > std::fabs(median)) {
            posDist = median;
        } else if (windingOf(i) < 0 && median <= 0 && std::fabs(negDist) > std::fabs(median)) {
            negDist = median;
        }
    }
    nearest.ToPseudoDistance(point);

    MultiDistance result{-kFar, -kFar, -kFar, -kFar};
    if (posDist >= 0 && std::fabs(posDist) <= std::fabs(negDist)) {
        winding = 1;
        for (std::size_t i = 0; i < contourCount; ++i) {
            if (windingOf(i) > 0 && records[i].median > result.median &&
                std::fabs(records[i].median) < std::fabs(negDist)) {
                result = records[i];
            }
        }
    } else if (negDist <= 0 && std::fabs(negDist) <= std::fabs(posDist)) {
        winding = -1;
        result.median = kFar;
        for (std::size_t i = 0; i < contourCount; ++i) {
            if (windingOf(i) < 0 && records[i].median < result.median &&
                std::fabs(records[i].median) < std::fabs(posDist)) {
                result = records[i];
            }
        }
    }
    for (std::size_t i = 0; i < contourCount; ++i) {
        if (windingOf(i) != winding && std::fabs(records[i].median) < std::fabs(result.median)) {
            result = records[i];
        }
    }
    if (MedianOf(nearest) == result.median) {
        result.red = nearest.red.minDistance.distance;
        result.green = nearest.green.minDistance.distance;
        result.blue = nearest.blue.minDistance.distance;
    }

    out[0] = float(result.red);
    out[1] = float(result.green);
    out[2] = float(result.blue);
    return out;
}

double PointSegmentDistance(vec2<float> point, const EdgeSegment& edge) {
    const vec2<float> a = edge.PointAt(0), b = edge.PointAt(1);
    const vec2<float> ab = b - a, aq = point - a;
    const float lengthSquared = LengthSquared(ab);
    // A segment of no length is its point.
    if (lengthSquared == 0) {
        return Length(aq);
    }
    const double t = Dot(aq, ab) / lengthSquared;
    if (t < 0) {
        return Length(aq);
    }
    if (t > 1) {
        return Length(point - b);
    }
    return std::fabs(Dot(aq, Orthonormal(ab)));
}

float MinSameColorDistance(const Shape& shape) {
    // Single channels do not occur after the colouring, so yellow is the one pair colour left out.
    constexpr std::array<EdgeColor, 3> kColors{EdgeColor::MAGENTA, EdgeColor::CYAN, EdgeColor::WHITE};
    std::array<float, 3> minima{1e10f, 1e10f, 1e10f};
    for (const Contour& contour : shape.contours) {
        const auto& edges = contour.edges;
        for (std::size_t i = 2; i < edges.size(); ++i) {
            const EdgeSegment& edge = *edges[i];
            for (std::size_t c = 0; c < kColors.size(); ++c) {
                if (edge.color != kColors[c]) {
                    continue;
                }
                for (std::size_t j = 0; j + 1 < i; ++j) {
                    const EdgeSegment& other = *edges[j];
                    if (other.color != edge.color) {
                        continue;
                    }
                    const float gap = std::min({float(PointSegmentDistance(other.PointAt(1), edge)),
                                                float(PointSegmentDistance(other.PointAt(0), edge)),
                                                float(PointSegmentDistance(edge.PointAt(1), other)),
                                                float(PointSegmentDistance(edge.PointAt(0), other))});
                    minima[c] = std::min(minima[c], gap);
                }
            }
        }
    }
    return std::min({minima[0], minima[1], minima[2]});
}

} // namespace Vyr::Devices::MSDF
