#include "materials/DistanceFieldShapes.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace Vyr::Test {
namespace {

using namespace Devices::MSDF;

// The signed distance to a set of outlines found the plain way, in double precision: the nearest point of
// every segment, and the even-odd rule for the inside, which is negative.
struct BruteForce {
    double distance;
    bool beyondCorner; // the nearest point of some outline is one of its vertices
};

BruteForce BruteForceDistance(const std::vector<Outline>& outlines, vec2<double> p) {
    constexpr double kVertexSlack = 1e-9, kTie = 1e-12;
    double nearest = 1e300;
    bool beyondCorner = false;
    bool inside = false;
    for (const Outline& outline : outlines) {
        const std::size_t n = outline.size();
        double nearestOfOutline = 1e300;
        bool atVertex = false;
        for (std::size_t i = 0; i < n; ++i) {
            const vec2<double> a(outline[i]), b(outline[(i + 1) % n]);
            const vec2<double> ab = b - a, ap = p - a;
            const double t = Dot(ap, ab) / Dot(ab, ab);
            const double distance = Length(p - (a + ab * std::clamp(t, 0.0, 1.0)));
            const bool vertex = t <= kVertexSlack || t >= 1 - kVertexSlack;
            if (distance < nearestOfOutline - kTie) {
                nearestOfOutline = distance;
                atVertex = vertex;
            } else if (distance <= nearestOfOutline + kTie) {
                atVertex = atVertex && vertex; // an edge as near as a vertex decides
            }
            if ((a.y < p.y) != (b.y < p.y) && p.x < a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x)) {
                inside = !inside;
            }
        }
        nearest = std::min(nearest, nearestOfOutline);
        beyondCorner = beyondCorner || atVertex;
    }
    return {inside ? -nearest : nearest, beyondCorner};
}

struct MedianCase {
    std::string name;
    std::vector<Outline> outlines; // outer boundaries counter-clockwise, holes clockwise

    friend void PrintTo(const MedianCase& c, std::ostream* out) { *out << c.name; }
};

class ChannelMedian : public ::testing::TestWithParam<MedianCase> {};

// The median of the three channels is the signed distance: its sign everywhere, its magnitude wherever the
// nearest point of each outline lies inside an edge. Beyond a corner the channels measure to the edges'
// extended lines instead, which keeps corners sharp and is never farther.
TEST_P(ChannelMedian, IsTheSignedDistanceOfTheOutline) {
    const std::vector<Outline>& outlines = GetParam().outlines;
    Shape shape;
    double left = 1e30, bottom = 1e30, right = -1e30, top = -1e30;
    for (const Outline& outline : outlines) {
        AddOutline(shape, outline);
        for (const vec2<float> point : outline) {
            PointBounds(point, left, bottom, right, top);
        }
    }
    shape.ComputeWindings();
    ColorEdges(shape, 3.0);

    constexpr int kSteps = 97;
    const double marginX = (right - left) * 0.5, marginY = (top - bottom) * 0.5;
    int compared = 0;
    for (int j = 0; j <= kSteps; ++j) {
        for (int i = 0; i <= kSteps; ++i) {
            const vec2<float> p(float(left - marginX + (right - left + 2 * marginX) * i / kSteps),
                                float(bottom - marginY + (top - bottom + 2 * marginY) * j / kSteps));
            const BruteForce expected = BruteForceDistance(outlines, vec2<double>(p));
            float channels[3];
            EvaluateMultiDistance(shape, channels, p);
            const float median = std::max(std::min(channels[0], channels[1]),
                                          std::min(std::max(channels[0], channels[1]), channels[2]));
            if (std::fabs(expected.distance) < 1e-4) {
                continue; // on the outline either sign is right
            }
            ASSERT_EQ(median < 0, expected.distance < 0)
                << "at (" << p.x << ", " << p.y << "): " << median << " against " << expected.distance;
            if (expected.beyondCorner) {
                ASSERT_LE(std::fabs(median), std::fabs(expected.distance) + 2e-5)
                    << "at (" << p.x << ", " << p.y << ")";
            } else {
                ASSERT_NEAR(median, expected.distance, 2e-5) << "at (" << p.x << ", " << p.y << ")";
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, kSteps * kSteps / 10) << "too few points meet an edge to show anything";
}

// An edge kind that the evaluation knows nothing of, so it measures every such edge in full.
class OpaqueSegment final : public EdgeSegment {
public:
    explicit OpaqueSegment(const LinearSegment& line) : EdgeSegment(line.color), mLine(line) {}

    std::unique_ptr<EdgeSegment> Clone() const override { return std::make_unique<OpaqueSegment>(*this); }
    vec2<float> PointAt(double t) const override { return mLine.PointAt(t); }
    vec2<float> DirectionAt(double t) const override { return mLine.DirectionAt(t); }
    SignedDistance SignedDistanceFrom(vec2<float> point, double& t) const override {
        return mLine.SignedDistanceFrom(point, t);
    }
    void Bounds(double& left, double& bottom, double& right, double& top) const override {
        mLine.Bounds(left, bottom, right, top);
    }
    void MoveStartPoint(vec2<float> point) override { mLine.MoveStartPoint(point); }
    void MoveEndPoint(vec2<float> point) override { mLine.MoveEndPoint(point); }
    void SplitInThirds(std::unique_ptr<EdgeSegment>& first, std::unique_ptr<EdgeSegment>& second,
                       std::unique_ptr<EdgeSegment>& third) const override {
        mLine.SplitInThirds(first, second, third);
    }

private:
    LinearSegment mLine;
};

// Straight edges are measured in full only where they may be the nearest; the channels must be those that
// measuring every edge gives, to the bit, ties included: the grid runs through corners and diagonals. Each
// channel of the plain measure has edges of its own, one copy per channel in the same order, so that no
// two channels ever have the same nearest edge and each is corrected beyond its corners on its own.
void ExpectSameAsMeasuringEveryEdge(const Shape& straight) {
    Shape opaque;
    for (const Contour& contour : straight.contours) {
        Contour& copy = opaque.AddContour();
        for (const EdgeHolder& edge : contour.edges) {
            const auto& line = static_cast<const LinearSegment&>(*edge);
            bool carries = false;
            for (const EdgeColor channel : {EdgeColor::RED, EdgeColor::GREEN, EdgeColor::BLUE}) {
                if (HasChannel(line.color, channel)) {
                    copy.AddEdge(EdgeHolder(new OpaqueSegment(LinearSegment(line.p0, line.p1, channel))));
                    carries = true;
                }
            }
            if (!carries) {
                copy.AddEdge(EdgeHolder(new OpaqueSegment(line)));
            }
        }
    }
    opaque.windings = straight.windings;
    // A grid's evaluator, which gathers the edges once, must give the same bits on either shape.
    const ShapeEvaluator gathered(straight), gatheredOpaque(opaque);
    for (int j = -24; j <= 48; ++j) {
        for (int i = -24; i <= 48; ++i) {
            const vec2<float> p(i / 8.0f, j / 8.0f);
            float measured[3], expected[3], fromGrid[3], opaqueFromGrid[3];
            EvaluateMultiDistance(straight, measured, p);
            EvaluateMultiDistance(opaque, expected, p);
            gathered.Evaluate(fromGrid, p);
            gatheredOpaque.Evaluate(opaqueFromGrid, p);
            ASSERT_THAT(measured, ::testing::ElementsAreArray(expected))
                << "at (" << p.x << ", " << p.y << ")";
            ASSERT_THAT(fromGrid, ::testing::ElementsAreArray(expected))
                << "gathered once, at (" << p.x << ", " << p.y << ")";
            ASSERT_THAT(opaqueFromGrid, ::testing::ElementsAreArray(expected))
                << "every edge gathered once, at (" << p.x << ", " << p.y << ")";
        }
    }
}

void ExpectSameAsMeasuringEveryEdge(const std::vector<Outline>& outlines) {
    ExpectSameAsMeasuringEveryEdge(TileShape(outlines));
}

TEST_P(ChannelMedian, SkipsOnlyEdgesThatCannotBeNearest) {
    ExpectSameAsMeasuringEveryEdge(GetParam().outlines);
}

TEST(DistanceFieldEvaluation, BitsBeyondTheChannelsChangeNothing) {
    // An edge's colour is a bit set of which only the three channel bits count.
    Shape shape = TileShape({{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}});
    for (EdgeHolder& edge : shape.contours[0].edges) {
        edge->color = edge->color | EdgeColor(0xfffffff8u);
    }
    ExpectSameAsMeasuringEveryEdge(shape);
}

TEST(DistanceFieldEvaluation, ChannelsThatNoEdgeCarriesChangeNothing) {
    // One colour throughout, and two that leave red out: the channels without edges bound nothing.
    for (const std::vector<EdgeColor>& colors :
         {std::vector{EdgeColor::CYAN}, std::vector{EdgeColor::CYAN, EdgeColor::GREEN, EdgeColor::BLUE}}) {
        Shape shape = TileShape({{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}});
        for (std::size_t i = 0; i < shape.contours[0].edges.size(); ++i) {
            shape.contours[0].edges[i]->color = colors[i % colors.size()];
        }
        ExpectSameAsMeasuringEveryEdge(shape);
    }
}

TEST(DistanceFieldEvaluation, SkipsNoEdgeOfNoLength) {
    // The repeated corner gives an edge of no length, which is as near as its point.
    ExpectSameAsMeasuringEveryEdge({{{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}}});
    ExpectSameAsMeasuringEveryEdge({{{1, 1}, {1, 1}, {1, 1}}});
}

TEST(DistanceFieldEvaluation, ContoursWithoutEdgesChangeNothing) {
    ExpectSameAsMeasuringEveryEdge(Shape());
    ExpectSameAsMeasuringEveryEdge({{}, {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, {}});
}

Outline Star(int points, float outer, float inner) {
    Outline outline;
    for (int i = 0; i < 2 * points; ++i) {
        const double angle = std::numbers::pi * i / points + std::numbers::pi / 2;
        const float radius = i % 2 ? inner : outer;
        outline.push_back({float(radius * std::cos(angle)), float(radius * std::sin(angle))});
    }
    return outline;
}

INSTANTIATE_TEST_SUITE_P(
    Outlines, ChannelMedian,
    ::testing::Values(
        MedianCase{"Square", {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}},
        MedianCase{"Brick", {{{0, 0}, {2.5f, 0}, {2.5f, 1}, {0, 1}}}},
        MedianCase{"Triangle", {{{0, 0}, {2, 0}, {1, 1.5f}}}},
        MedianCase{"Sliver", {{{0, 0}, {4, 0.3f}, {0, 0.6f}}}},
        MedianCase{"LShape", {{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}}},
        MedianCase{"Hexagon", {RegularPolygon(6, 1)}}, MedianCase{"Star", {Star(5, 1, 0.4f)}},
        MedianCase{"SmoothPolygon", {RegularPolygon(64, 1)}},
        // More edges than the filter keeps rows for: every edge is measured in full.
        MedianCase{"ManySidedPolygon", {RegularPolygon(300, 1)}},
        MedianCase{"Frame", {{{0, 0}, {3, 0}, {3, 3}, {0, 3}}, Reversed({{1, 1}, {2, 1}, {2, 2}, {1, 2}})}},
        MedianCase{"TwoTiles", {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, RegularPolygon(5, 0.6f, {2.5f, 0.5f})}}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace Vyr::Test
