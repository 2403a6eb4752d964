#include "foundation/NewOrNull.h"
#include "vyr/materials/DistanceField.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <typeinfo>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace Vyr::Devices::MSDF {

namespace {

constexpr double kFar = 1e240;

// Clamp(t, 0, 1), NaN giving 0, without a branch: the filter runs it for every edge at every texel, and
// whether a point lies beyond an end changes too often from edge to edge to be predicted.
inline float ClampToUnit(float t) {
#if defined(__SSE2__)
    // The second operand is the result when the first is NaN.
    return _mm_cvtss_f32(_mm_min_ss(_mm_max_ss(_mm_set_ss(t), _mm_setzero_ps()), _mm_set_ss(1.0f)));
#else
    return Clamp(t, 0.0f, 1.0f);
#endif
}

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

    /// `Edge` is the edge's own type where it is known, so that its measure is called directly.
    template <class Edge>
    void Consider(const Edge& edge, vec2<float> point) {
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
        const ChannelNearest nearRed = red, nearGreen = green;
        red.ToPseudoDistance(point);
        CorrectLike(green, nearRed, red, point);
        if (!CorrectLike(blue, nearRed, red, point)) {
            CorrectLike(blue, nearGreen, green, point);
        }
    }

private:
    // Channels that share their nearest edge, as every channel of an outline without corners does, share
    // its correction too: it depends on nothing else. Otherwise `channel` is corrected on its own; true
    // when it took the other's correction.
    static bool CorrectLike(ChannelNearest& channel, const ChannelNearest& otherBefore,
                            const ChannelNearest& otherAfter, vec2<float> point) {
        if (Same(channel, otherBefore)) {
            channel.minDistance = otherAfter.minDistance;
            return true;
        }
        channel.ToPseudoDistance(point);
        return false;
    }
    static bool Same(const ChannelNearest& a, const ChannelNearest& b) {
        // Compared by their bits, so that a NaN is the same as itself.
        return a.nearEdge == b.nearEdge &&
               std::bit_cast<std::uint64_t>(a.nearParam) == std::bit_cast<std::uint64_t>(b.nearParam) &&
               std::bit_cast<std::uint64_t>(a.minDistance.distance) ==
                   std::bit_cast<std::uint64_t>(b.minDistance.distance) &&
               std::bit_cast<std::uint64_t>(a.minDistance.dot) ==
                   std::bit_cast<std::uint64_t>(b.minDistance.dot);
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

constexpr std::size_t kMaxEdges = 256;

// What the filter reads of a contour's edges, and which channels occur. A grid's evaluator keeps a column
// per quantity, so that the measure reads four edges' values at once: each edge's start, its vector to its
// end and that vector's squared length, as the measure of one edge computes them. One point alone keeps only
// each edge's ends, in a row as the edge holds them: for one point, gathering the columns costs more than
// reading them saves. `straight` is false, and the rest unset, when an edge is not a `LinearSegment` or the
// contour has more than `kMaxEdges` edges.
struct ContourRows {
    bool straight = false;
    bool uniform = false;
    std::uint32_t anyChannels = 0, allChannels = 0;
    std::size_t count = 0;
    const float *x0 = nullptr, *y0 = nullptr, *abX = nullptr, *abY = nullptr, *length = nullptr;
    const std::array<float, 4>* ends = nullptr; // p0.x, p0.y, p1.x, p1.y
    const std::int32_t* channels = nullptr;
};

// The floats that `GatherColumns` keeps per edge.
constexpr std::size_t kColumns = 5;

// Only the three channel bits of a colour count; the reach is kept per channel set.
std::uint32_t ChannelsOf(const EdgeSegment& edge) {
    return std::uint32_t(edge.color) & std::uint32_t(EdgeColor::WHITE);
}

// Inlined: it is asked of every edge at every point, and the call would cost as much as the question.
[[gnu::always_inline]] inline const LinearSegment* AsLinear(const EdgeSegment& edge) {
    // The one type object of the class is met first; a copy of it in another module still compares equal.
    const bool linear = &typeid(edge) == &typeid(LinearSegment) || typeid(edge) == typeid(LinearSegment);
    return linear ? static_cast<const LinearSegment*>(&edge) : nullptr;
}

// The channels of every edge of `contour` into `channels`, and `store`(i, segment) for each; unset rows
// when an edge is not straight or there are too many.
template <class Store>
ContourRows GatherEdges(const Contour& contour, std::int32_t* channels, Store&& store) {
    const auto& edges = contour.edges;
    const std::size_t n = edges.size();
    if (n > kMaxEdges) {
        return {};
    }
    std::uint32_t any = 0, all = std::uint32_t(EdgeColor::WHITE);
    for (std::size_t i = 0; i < n; ++i) {
        const LinearSegment* segment = AsLinear(*edges[i]);
        if (!segment) {
            return {};
        }
        store(i, *segment);
        const std::uint32_t color = ChannelsOf(*segment);
        channels[i] = std::int32_t(color);
        any |= color;
        all &= color;
    }
    ContourRows rows;
    rows.straight = true;
    rows.uniform = any == all;
    rows.anyChannels = any;
    rows.allChannels = all;
    rows.count = n;
    rows.channels = channels;
    return rows;
}

// Fills the columns of `contour` into `columns`, which holds `kColumns` floats per edge, and `channels`, one
// per edge.
ContourRows GatherColumns(const Contour& contour, float* columns, std::int32_t* channels) {
    // A contour of more edges gathers none, and has no more room.
    const std::size_t n = std::min(contour.edges.size(), kMaxEdges);
    float *x0 = columns, *y0 = x0 + n, *abX = y0 + n, *abY = abX + n, *length = abY + n;
    ContourRows rows = GatherEdges(contour, channels, [&](std::size_t i, const LinearSegment& segment) {
        const vec2<float> ab = segment.p1 - segment.p0;
        x0[i] = segment.p0.x;
        y0[i] = segment.p0.y;
        abX[i] = ab.x;
        abY[i] = ab.y;
        length[i] = Dot(ab, ab);
    });
    rows.x0 = x0;
    rows.y0 = y0;
    rows.abX = abX;
    rows.abY = abY;
    rows.length = length;
    return rows;
}

// Fills the ends of the edges of `contour` into `ends`, a row per edge, and `channels`. Each row goes in one
// store where it can, which the measure's load of the row then takes as it is.
ContourRows GatherEnds(const Contour& contour, std::array<float, 4>* ends, std::int32_t* channels) {
    ContourRows rows = GatherEdges(contour, channels, [&](std::size_t i, const LinearSegment& segment) {
#if defined(__SSE2__)
        _mm_storeu_ps(ends[i].data(), _mm_setr_ps(segment.p0.x, segment.p0.y, segment.p1.x, segment.p1.y));
#else
        ends[i] = {segment.p0.x, segment.p0.y, segment.p1.x, segment.p1.y};
#endif
    });
    rows.ends = ends;
    return rows;
}

// Which edges of a contour may be the nearest of a channel. A first pass measures the distance to every
// straight edge cheaply, which bounds both what the full measure gives and each channel's nearest distance;
// an edge farther than the limit of each of its channels cannot be chosen, nor tie, so measuring only the
// others in order chooses what measuring all would. `kEnds`: the rows hold the edges' ends rather than
// columns.
template <bool kEnds>
class EdgeFilter {
public:
    EdgeFilter(const ContourRows& rows, vec2<float> point) : mRows(rows) {
        if (!rows.straight) {
            return;
        }
        // An outline without corners has one colour throughout: its channels share one nearest distance.
        const Nearest nearest = rows.uniform ? Measure<true>(point) : Measure<false>(point);
        // Far more than the rounding of either way of measuring, which works in these magnitudes.
        const double slack = kRelativeSlack * double(nearest.scale) + kAbsoluteSlack;
        const std::array<double, 3> channelLimit{Limit(nearest.red, slack), Limit(nearest.green, slack),
                                                 Limit(nearest.blue, slack)};
        // An edge may be nearest in one of its channels: the farthest of their limits decides.
        double farthest = -1;
        for (std::size_t color = 0; color < kColors; ++color) {
            // Only colours made of channels that some edge carries, and that hold those that all carry.
            if ((color & ~rows.anyChannels) != 0 || (color & rows.allChannels) != rows.allChannels) {
                continue;
            }
            double limit = -1;
            for (std::size_t c = 0; c < 3; ++c) {
                if (color >> c & 1) {
                    limit = std::max(limit, channelLimit[c]);
                }
            }
            const double reach = limit + slack;
            mReachSquared[color] = limit < 0 ? -1.0 : reach * reach;
            farthest = std::max(farthest, mReachSquared[color]);
        }
        // No edge is within reach that is beyond the farthest reach; the float bound is rounded outwards.
        mFarthestSquared = float(farthest);
        if (double(mFarthestSquared) < farthest) {
            mFarthestSquared = std::nextafter(mFarthestSquared, std::numeric_limits<float>::infinity());
        }
        mActive = true;
    }

    /// Whether every edge was found to be a `LinearSegment`.
    bool AllStraight() const { return mActive; }

    bool MayBeNearest(std::size_t i) const {
        return !mActive || double(mSquared[i]) <= mReachSquared[mRows.channels[i]];
    }

    /// Calls `consider` with the index of every edge of the first `count` that may be nearest, in order.
    template <class Consider>
    void ForEachCandidate(std::size_t count, Consider&& consider) const {
        std::size_t i = 0;
#if defined(__SSE2__)
        if (mActive) {
            // Most edges are beyond every reach: four of them are ruled out by one comparison.
            const __m128 farthest = _mm_set1_ps(mFarthestSquared);
            for (; i + 4 <= count; i += 4) {
                auto near = unsigned(_mm_movemask_ps(_mm_cmple_ps(_mm_loadu_ps(&mSquared[i]), farthest)));
                for (; near != 0; near &= near - 1) {
                    const std::size_t e = i + std::size_t(std::countr_zero(near));
                    if (MayBeNearest(e)) {
                        consider(e);
                    }
                }
            }
        }
#endif
        for (; i < count; ++i) {
            if (MayBeNearest(i)) {
                consider(i);
            }
        }
    }

private:
    static constexpr std::size_t kColors = 8;
    static constexpr float kNone = 3.4e38f;
    static constexpr double kRelativeSlack = 1e-5, kAbsoluteSlack = 1e-30;

    // The nearest squared distance of each channel, and the magnitude that bounds the rounding.
    struct Nearest {
        float red = kNone, green = kNone, blue = kNone;
        float scale = 0;
    };

    // The squared distance from `point` to each edge, in a row, and the nearest of each channel. The lanes
    // of four edges at a time do exactly the operations of one edge alone, in the same order, so that both
    // give the same bits; an edge of no length has the NaN of its parameter clamped to its start.
    template <bool kUniform>
    Nearest Measure(vec2<float> point) {
        Nearest nearest;
        std::size_t i = 0;
#if defined(__SSE2__)
        const __m128 pointX = _mm_set1_ps(point.x), pointY = _mm_set1_ps(point.y);
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), none = _mm_set1_ps(kNone);
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        __m128 red = none, green = none, blue = none, scale = zero;
        for (; i + 4 <= mRows.count; i += 4) {
            __m128 x0, y0, abX, abY, length;
            if constexpr (kEnds) {
                // One row per edge (p0.x, p0.y, p1.x, p1.y), turned into one vector per coordinate.
                __m128 x1 = _mm_loadu_ps(mRows.ends[i + 2].data()),
                       y1 = _mm_loadu_ps(mRows.ends[i + 3].data());
                x0 = _mm_loadu_ps(mRows.ends[i].data());
                y0 = _mm_loadu_ps(mRows.ends[i + 1].data());
                _MM_TRANSPOSE4_PS(x0, y0, x1, y1);
                abX = _mm_sub_ps(x1, x0);
                abY = _mm_sub_ps(y1, y0);
                length = _mm_add_ps(_mm_mul_ps(abX, abX), _mm_mul_ps(abY, abY));
            } else {
                x0 = _mm_loadu_ps(&mRows.x0[i]);
                y0 = _mm_loadu_ps(&mRows.y0[i]);
                abX = _mm_loadu_ps(&mRows.abX[i]);
                abY = _mm_loadu_ps(&mRows.abY[i]);
                length = _mm_loadu_ps(&mRows.length[i]);
            }
            const __m128 apX = _mm_sub_ps(pointX, x0), apY = _mm_sub_ps(pointY, y0);
            const __m128 along = _mm_add_ps(_mm_mul_ps(apX, abX), _mm_mul_ps(apY, abY));
            // The second operand is the result when the first is NaN.
            const __m128 t = _mm_min_ps(_mm_max_ps(_mm_div_ps(along, length), zero), one);
            const __m128 dX = _mm_sub_ps(apX, _mm_mul_ps(abX, t)), dY = _mm_sub_ps(apY, _mm_mul_ps(abY, t));
            const __m128 squared = _mm_add_ps(_mm_mul_ps(dX, dX), _mm_mul_ps(dY, dY));
            _mm_storeu_ps(&mSquared[i], squared);
            const __m128 size =
                _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_and_ps(apX, magnitude), _mm_and_ps(apY, magnitude)),
                                      _mm_and_ps(abX, magnitude)),
                           _mm_and_ps(abY, magnitude));
            // As std::max and std::min below: a NaN candidate leaves the running value.
            scale = _mm_max_ps(size, scale);
            if constexpr (kUniform) {
                red = _mm_min_ps(squared, red);
            } else {
                const __m128i color = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&mRows.channels[i]));
                red = _mm_min_ps(InChannel(color, 1, squared, none), red);
                green = _mm_min_ps(InChannel(color, 2, squared, none), green);
                blue = _mm_min_ps(InChannel(color, 4, squared, none), blue);
            }
        }
        nearest.red = Smallest(red);
        nearest.green = Smallest(green);
        nearest.blue = Smallest(blue);
        nearest.scale = Largest(scale);
#endif
        for (; i < mRows.count; ++i) {
            vec2<float> p0, ab;
            float length;
            if constexpr (kEnds) {
                p0 = {mRows.ends[i][0], mRows.ends[i][1]};
                ab = vec2<float>{mRows.ends[i][2], mRows.ends[i][3]} - p0;
                length = Dot(ab, ab);
            } else {
                p0 = {mRows.x0[i], mRows.y0[i]};
                ab = {mRows.abX[i], mRows.abY[i]};
                length = mRows.length[i];
            }
            const vec2<float> ap = point - p0;
            const float t = ClampToUnit(Dot(ap, ab) / length);
            const float squared = LengthSquared(ap - ab * t);
            mSquared[i] = squared;
            nearest.scale = std::max(nearest.scale,
                                     std::fabs(ap.x) + std::fabs(ap.y) + std::fabs(ab.x) + std::fabs(ab.y));
            const auto color = kUniform ? 1u : std::uint32_t(mRows.channels[i]);
            nearest.red = std::min(nearest.red, color & 1 ? squared : kNone);
            nearest.green = std::min(nearest.green, color & 2 ? squared : kNone);
            nearest.blue = std::min(nearest.blue, color & 4 ? squared : kNone);
        }
        if constexpr (kUniform) {
            // Every edge carries the channels of the first, and the red minimum holds their nearest.
            const auto color = mRows.count ? std::uint32_t(mRows.channels[0]) : 0u;
            const float all = nearest.red;
            nearest.red = color & 1 ? all : kNone;
            nearest.green = color & 2 ? all : kNone;
            nearest.blue = color & 4 ? all : kNone;
        }
        return nearest;
    }

#if defined(__SSE2__)
    // The squared distances of the lanes whose edge carries the channel, the others none.
    static __m128 InChannel(__m128i color, std::int32_t channel, __m128 squared, __m128 none) {
        const __m128i bit = _mm_set1_epi32(channel);
        const __m128 carries = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(color, bit), bit));
        return _mm_or_ps(_mm_and_ps(carries, squared), _mm_andnot_ps(carries, none));
    }

    static float Smallest(__m128 lanes) {
        std::array<float, 4> values;
        _mm_storeu_ps(values.data(), lanes);
        return std::min({values[0], values[1], values[2], values[3]});
    }

    static float Largest(__m128 lanes) {
        std::array<float, 4> values;
        _mm_storeu_ps(values.data(), lanes);
        return std::max({values[0], values[1], values[2], values[3]});
    }
#endif

    static double Limit(float nearestSquared, double slack) {
        return nearestSquared == kNone ? kFar : std::sqrt(double(nearestSquared)) + slack;
    }

    const ContourRows& mRows;
    bool mActive = false;
    float mFarthestSquared = 0;
    std::array<float, kMaxEdges> mSquared;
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

namespace {

// The evaluation of `point` with the rows of contour i from `rowsOf(i)`, of ends or of columns.
template <bool kEnds, class RowsOf>
float* Evaluate(const Shape& shape, float (&out)[3], const vec2<float>& point, RowsOf&& rowsOf) {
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
        const ContourRows& rows = rowsOf(i);
        const EdgeFilter<kEnds> filter(rows, point);
        ChannelsNearest channels;
        if (filter.AllStraight()) {
            filter.ForEachCandidate(edges.size(), [&](std::size_t e) {
                channels.Consider(static_cast<const LinearSegment&>(*edges[e]), point);
            });
        } else {
            filter.ForEachCandidate(edges.size(),
                                    [&](std::size_t e) { channels.Consider(*edges[e], point); });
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

} // namespace

float* EvaluateMultiDistance(const Shape& shape, float (&out)[3], const vec2<float>& point) {
    // One point alone: each contour's ends are gathered into the same stack rows in turn.
    std::array<std::array<float, 4>, kMaxEdges> ends;
    std::array<std::int32_t, kMaxEdges> channels;
    ContourRows rows;
    return Evaluate<true>(shape, out, point, [&](std::size_t i) -> const ContourRows& {
        rows = GatherEnds(shape.contours[i], ends.data(), channels.data());
        return rows;
    });
}

struct ShapeEvaluator::Rows {
    std::vector<ContourRows> contours;
    std::vector<float> columns;
    std::vector<std::int32_t> channels;
};

ShapeEvaluator::ShapeEvaluator(const Shape& shape) : mShape(shape) {
    auto gathered = MakeUnique<Rows>();
    Rows& rows = *gathered;
    const auto edgesOf = [](const Contour& contour) { return std::min(contour.edges.size(), kMaxEdges); };
    std::size_t count = 0;
    for (const Contour& contour : shape.contours) {
        count += edgesOf(contour);
    }
    rows.contours.resize(shape.contours.size());
    rows.columns.resize(kColumns * count);
    rows.channels.resize(count);
    std::size_t first = 0;
    for (std::size_t i = 0; i < shape.contours.size(); ++i) {
        rows.contours[i] = GatherColumns(shape.contours[i], rows.columns.data() + kColumns * first,
                                         rows.channels.data() + first);
        first += edgesOf(shape.contours[i]);
    }
    mRows = std::move(gathered);
}

ShapeEvaluator::~ShapeEvaluator() = default;

float* ShapeEvaluator::Evaluate(float (&out)[3], const vec2<float>& point) const {
    const std::vector<ContourRows>& contours = mRows->contours;
    return MSDF::Evaluate<false>(mShape, out, point,
                                 [&](std::size_t i) -> const ContourRows& { return contours[i]; });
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
