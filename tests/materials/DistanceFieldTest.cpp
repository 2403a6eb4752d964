#include "materials/DistanceFieldShapes.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace Vyr::Test {
namespace {

using namespace Devices::MSDF;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

const Outline kSquare{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const Outline kTriangle{{0, 0}, {2, 0}, {1, 1.5f}};

std::vector<EdgeColor> Colors(const Contour& contour) {
    std::vector<EdgeColor> colors;
    for (const EdgeHolder& edge : contour.edges) {
        colors.push_back(edge->color);
    }
    return colors;
}

// Points reached by walking the given lengths in the given directions (degrees), from the origin.
Outline Walk(std::initializer_list<std::pair<double, double>> steps) {
    Outline points{{0, 0}};
    double x = 0, y = 0;
    for (const auto& [degrees, length] : steps) {
        x += length * std::cos(degrees * std::numbers::pi / 180);
        y += length * std::sin(degrees * std::numbers::pi / 180);
        points.push_back({float(x), float(y)});
    }
    points.pop_back(); // the walk ends where it began
    return points;
}

std::array<float, 3> Evaluate(const Shape& shape, vec2<float> point) {
    float out[3];
    EvaluateMultiDistance(shape, out, point);
    return {out[0], out[1], out[2]};
}

float Median(const std::array<float, 3>& c) {
    return std::max(std::min(c[0], c[1]), std::min(std::max(c[0], c[1]), c[2]));
}

TEST(DistanceFieldShape, WindingFollowsTheTurnOfTheLoop) {
    Shape shape;
    AddOutline(shape, kSquare);
    AddOutline(shape, Reversed(kSquare));
    shape.AddContour();
    shape.ComputeWindings();
    EXPECT_THAT(shape.windings, ElementsAre(-1, 1, 0));
}

// A host's curved edge: a curve of its parameter, over a part of it.
class CurveSegment final : public EdgeSegment {
public:
    using Curve = std::function<vec2<double>(double)>;

    CurveSegment(Curve curve, double from = 0, double to = 1)
        : mCurve(std::move(curve)), mFrom(from), mTo(to) {}

    std::unique_ptr<EdgeSegment> Clone() const override { return std::make_unique<CurveSegment>(*this); }
    vec2<float> PointAt(double t) const override { return vec2<float>(mCurve(mFrom + (mTo - mFrom) * t)); }
    vec2<float> DirectionAt(double t) const override {
        constexpr double kStep = 1e-4;
        const double at = mFrom + (mTo - mFrom) * t;
        return vec2<float>((mCurve(at + kStep) - mCurve(at - kStep)) * ((mTo - mFrom) / (2 * kStep)));
    }
    SignedDistance SignedDistanceFrom(vec2<float>, double& t) const override {
        t = 0;
        return {};
    }
    void Bounds(double&, double&, double&, double&) const override {}
    void MoveStartPoint(vec2<float>) override {}
    void MoveEndPoint(vec2<float>) override {}
    void SplitInThirds(std::unique_ptr<EdgeSegment>& first, std::unique_ptr<EdgeSegment>& second,
                       std::unique_ptr<EdgeSegment>& third) const override {
        const double step = (mTo - mFrom) / 3;
        first = std::make_unique<CurveSegment>(mCurve, mFrom, mFrom + step);
        second = std::make_unique<CurveSegment>(mCurve, mFrom + step, mFrom + 2 * step);
        third = std::make_unique<CurveSegment>(mCurve, mFrom + 2 * step, mTo);
        first->color = second->color = third->color = color;
    }

private:
    Curve mCurve;
    double mFrom, mTo;
};

/// The unit circle by its angle in radians.
vec2<double> OnCircle(double angle) {
    return {std::cos(angle), std::sin(angle)};
}

// A closed curve of one or two edges turns as a polygon of the same turn does.
TEST(DistanceFieldShape, CurvesOfOneOrTwoEdgesWindAsTheyTurn) {
    constexpr double kTurn = 2 * std::numbers::pi;
    Shape shape;
    AddOutline(shape, RegularPolygon(8, 1));
    for (const double sense : {1.0, -1.0}) {
        shape.AddContour().AddEdge(EdgeHolder(new CurveSegment(OnCircle, 0, sense * kTurn)));
        Contour& halves = shape.AddContour();
        halves.AddEdge(EdgeHolder(new CurveSegment(OnCircle, 0, sense * kTurn / 2)));
        halves.AddEdge(EdgeHolder(new CurveSegment(OnCircle, sense * kTurn / 2, sense * kTurn)));
    }
    shape.ComputeWindings();
    EXPECT_THAT(shape.windings, ElementsAre(-1, -1, -1, 1, 1));
}

TEST(DistanceFieldShape, CopiesOwnTheirEdges) {
    Shape shape;
    AddOutline(shape, kSquare);
    Shape copy = shape;
    static_cast<LinearSegment&>(*copy.contours[0].edges[0]).MoveStartPoint({5, 5});
    EXPECT_EQ(shape.contours[0].edges[0]->PointAt(0), vec2<float>(0, 0));
    EXPECT_NE(copy.contours[0].edges[0].Get(), shape.contours[0].edges[0].Get());
}

TEST(DistanceFieldShape, VectorHelpersOfTheZeroVector) {
    EXPECT_EQ(Orthonormal({0, 0}), vec2<float>(0, -1));
    EXPECT_EQ(Orthonormal({0, 2}), vec2<float>(1, 0));
    EXPECT_EQ(Normalize(vec2<float>(0, 0)), vec2<float>(0, 0));
}

TEST(DistanceFieldShape, SwitchColorCyclesAndAvoidsTheBannedChannel) {
    EdgeColor color = EdgeColor::WHITE;
    std::uint64_t seed = 0;
    std::vector<EdgeColor> steps;
    for (int i = 0; i < 4; ++i) {
        SwitchColor(color, seed);
        steps.push_back(color);
    }
    EXPECT_THAT(steps, ElementsAre(EdgeColor::CYAN, EdgeColor::MAGENTA, EdgeColor::YELLOW, EdgeColor::CYAN));

    // Yellow meets cyan in green alone, so it becomes magenta.
    color = EdgeColor::YELLOW;
    SwitchColor(color, seed, EdgeColor::CYAN);
    EXPECT_EQ(color, EdgeColor::MAGENTA);

    // The seed picks the first colour and the direction of each step, and is consumed.
    color = EdgeColor::WHITE;
    seed = 5;
    SwitchColor(color, seed);
    EXPECT_EQ(color, EdgeColor::YELLOW);
    EXPECT_EQ(seed, 1u);
    SwitchColor(color, seed); // shifted by two: 3 << 2 = 12, folded to 5
    EXPECT_EQ(color, EdgeColor::MAGENTA);
    EXPECT_EQ(seed, 0u);
}

TEST(DistanceFieldShape, IsCornerAtRightAnglesAndSharpTurns) {
    EXPECT_TRUE(IsCorner({1, 0}, {0, 1}, 0.5));
    EXPECT_TRUE(IsCorner({1, 0}, {-1, 0}, 0.5));
    EXPECT_FALSE(IsCorner({1, 0}, {1, 0}, 0.5));
    EXPECT_TRUE(IsCorner({1, 0}, {0.8f, 0.6f}, 0.5));
    EXPECT_FALSE(IsCorner({1, 0}, {0.8f, 0.6f}, 0.7));
    EXPECT_TRUE(IsCorner({1, 0}, {0, 0}, 0.5)); // a zero direction
}

struct ColoringCase {
    std::string name;
    Outline outline;
    double angleThreshold;
    std::vector<EdgeColor> expected;

    friend void PrintTo(const ColoringCase& c, std::ostream* out) { *out << c.name; }
};

class ColorEdgesCases : public ::testing::TestWithParam<ColoringCase> {};

TEST_P(ColorEdgesCases, GiveTheColoursOfTheCornerRules) {
    Shape shape;
    AddOutline(shape, GetParam().outline);
    ColorEdges(shape, GetParam().angleThreshold);
    EXPECT_THAT(Colors(shape.contours[0]), ElementsAreArray(GetParam().expected));
}

constexpr auto C = EdgeColor::CYAN, M = EdgeColor::MAGENTA, Y = EdgeColor::YELLOW, W = EdgeColor::WHITE;
constexpr double kRightAngle = std::numbers::pi / 2; // only turns of 90 degrees or more are corners

INSTANTIATE_TEST_SUITE_P(
    Outlines, ColorEdgesCases,
    ::testing::Values(
        ColoringCase{"Square", kSquare, 3.0, {C, M, Y, M}},
        ColoringCase{"Triangle", kTriangle, 3.0, {C, M, Y}},
        // Every joint turns by 360/64 degrees, less than the 8.11 that 3 radians leave.
        ColoringCase{"SmoothPolygon", RegularPolygon(64, 1), 3.0, std::vector<EdgeColor>(64, W)},
        // Out along an edge and back: two edges always make two corners or none.
        ColoringCase{"Hairpin", {{0, 0}, {1, 0}}, 3.0, {C, M}},
        // One corner of 120 degrees at the first edge; the other joints turn by less than 90.
        ColoringCase{"TeardropOfFour",
                     Walk({{0, 1}, {80, 1}, {160, 0.5320888862379555}, {240, 1.347296355333861}}),
                     kRightAngle,
                     {C, W, W, M}},
        ColoringCase{"TeardropOfFive",
                     Walk({{0, 2}, {60, 1}, {120, 1}, {180, 1}, {240, 2}}),
                     kRightAngle,
                     {C, C, W, M, M}}),
    [](const auto& info) { return info.param.name; });

TEST(DistanceFieldShape, TeardropStartsWhereItsCornerIs) {
    // The same five edges, rotated so that the corner is at the third.
    Outline outline = Walk({{0, 2}, {60, 1}, {120, 1}, {180, 1}, {240, 2}});
    std::rotate(outline.begin(), outline.begin() + 3, outline.end());
    Shape shape;
    AddOutline(shape, outline);
    ColorEdges(shape, kRightAngle);
    EXPECT_THAT(Colors(shape.contours[0]), ElementsAre(M, M, C, C, W));
}

TEST(DistanceFieldShape, EachContourIsColouredOnItsOwn) {
    // The seed that passes from contour to contour stays 0, so the second square starts again from cyan.
    const Shape shape = TileShape({kSquare, RegularPolygon(4, 1, {3, 0})});
    EXPECT_THAT(Colors(shape.contours[0]), ElementsAre(C, M, Y, M));
    EXPECT_THAT(Colors(shape.contours[1]), ElementsAre(C, M, Y, M));
}

TEST(DistanceFieldShape, PointEdgeIsSplitInThirds) {
    Shape shape;
    shape.AddContour().AddEdge(EdgeHolder(new LinearSegment({2, 3}, {2, 3})));
    ColorEdges(shape, 3.0);
    ASSERT_THAT(Colors(shape.contours[0]), ElementsAre(C, W, M));
    for (const EdgeHolder& edge : shape.contours[0].edges) {
        EXPECT_EQ(edge->PointAt(0), vec2<float>(2, 3));
        EXPECT_EQ(edge->PointAt(1), vec2<float>(2, 3));
    }
}

// Two edges with a single corner cannot carry three colours: each gives way to its thirds, two of each
// colour in turn from the corner on. Here the upper half of the circle runs smoothly into a curve that
// meets it again at a corner.
TEST(DistanceFieldShape, ATeardropOfTwoEdgesIsSplitInThirds) {
    const auto back = [](double t) {
        // From (-1, 0) downwards, then up to (1, 0).
        const vec2<double> p0(-1, 0), control(-1, -2), p1(1, 0);
        return p0 * ((1 - t) * (1 - t)) + control * (2 * t * (1 - t)) + p1 * (t * t);
    };
    for (const bool upperFirst : {true, false}) {
        Shape shape;
        Contour& contour = shape.AddContour();
        EdgeHolder upper(new CurveSegment(OnCircle, 0, std::numbers::pi)), lower(new CurveSegment(back));
        contour.AddEdge(upperFirst ? std::move(upper) : std::move(lower));
        contour.AddEdge(upperFirst ? std::move(lower) : std::move(upper));
        ColorEdges(shape, 3.0);
        SCOPED_TRACE(upperFirst ? "the upper half first" : "the upper half second");
        ASSERT_THAT(Colors(shape.contours[0]), ElementsAre(C, C, W, W, M, M));
        // The thirds follow the loop from the corner at (1, 0): the upper half's, then the other curve's.
        const Contour& split = shape.contours[0];
        const auto at = [&](std::size_t edge, double t, vec2<float> point) {
            EXPECT_LT(Length(split.edges[edge]->PointAt(t) - point), 1e-6f) << edge << " at " << t;
        };
        at(0, 0, {1, 0});
        at(2, 1, {-1, 0});
        at(3, 0, {-1, 0});
        at(5, 1, {1, 0});
    }
}

TEST(DistanceFieldShape, ZeroLengthEdgeMakesTwoCorners) {
    // A square with a repeated corner point: the empty edge and the edge after it both start corners.
    Shape shape;
    AddOutline(shape, {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}});
    ColorEdges(shape, 3.0);
    // Five corners in a row: cyan, then magenta, yellow, cyan, and the last avoids the first.
    EXPECT_THAT(Colors(shape.contours[0]), ElementsAre(C, M, Y, C, M));
}

TEST(DistanceFieldShape, SplitPartsCoverTheEdge) {
    const LinearSegment edge({0, 0}, {3, 6}, EdgeColor::YELLOW);
    std::unique_ptr<EdgeSegment> a, b, c;
    edge.SplitInThirds(a, b, c);
    EXPECT_EQ(a->PointAt(0), vec2<float>(0, 0));
    EXPECT_EQ(a->PointAt(1), b->PointAt(0));
    EXPECT_EQ(b->PointAt(1), c->PointAt(0));
    EXPECT_EQ(c->PointAt(1), vec2<float>(3, 6));
    EXPECT_FLOAT_EQ(b->PointAt(0).x, 1);
    EXPECT_FLOAT_EQ(b->PointAt(1).y, 4);
    EXPECT_EQ(c->color, EdgeColor::YELLOW);

    double left = 1e30, bottom = 1e30, right = -1e30, top = -1e30;
    b->Bounds(left, bottom, right, top);
    EXPECT_FLOAT_EQ(left, 1);
    EXPECT_FLOAT_EQ(bottom, 2);
    EXPECT_FLOAT_EQ(right, 2);
    EXPECT_FLOAT_EQ(top, 4);
}

TEST(DistanceFieldEvaluation, SegmentDistanceAndPseudoDistance) {
    const LinearSegment edge({0, 0}, {1, 0});
    double t = 0;
    SignedDistance beyond = edge.SignedDistanceFrom({-1, 0.5f}, t);
    EXPECT_DOUBLE_EQ(t, -1);
    EXPECT_NEAR(beyond.distance, -std::sqrt(5.0) / 2, 1e-7);
    EXPECT_NEAR(beyond.dot, 2 / std::sqrt(5.0), 1e-7);
    edge.ToPseudoDistance(beyond, {-1, 0.5f}, t);
    EXPECT_DOUBLE_EQ(beyond.distance, -0.5);
    EXPECT_DOUBLE_EQ(beyond.dot, 0);

    SignedDistance across = edge.SignedDistanceFrom({0.5f, 0.5f}, t);
    EXPECT_DOUBLE_EQ(t, 0.5);
    EXPECT_DOUBLE_EQ(across.distance, -0.5);
    EXPECT_DOUBLE_EQ(across.dot, 0);
    edge.ToPseudoDistance(across, {0.5f, 0.5f}, t);
    EXPECT_DOUBLE_EQ(across.distance, -0.5);

    // Right of the edge's direction is positive.
    EXPECT_DOUBLE_EQ(edge.SignedDistanceFrom({0.5f, -0.25f}, t).distance, 0.25);
    EXPECT_DOUBLE_EQ(edge.SignedDistanceFrom({3, 0}, t).distance, -2);
}

TEST(DistanceFieldEvaluation, ZeroLengthSegmentIsItsPoint) {
    const LinearSegment point({1, 1}, {1, 1});
    double t = -7;
    const SignedDistance d = point.SignedDistanceFrom({4, 5}, t);
    EXPECT_EQ(t, 0);
    EXPECT_DOUBLE_EQ(d.distance, -5);
    EXPECT_DOUBLE_EQ(d.dot, 0);
    EXPECT_DOUBLE_EQ(PointSegmentDistance({4, 5}, point), 5);
}

TEST(DistanceFieldEvaluation, OrderOfDistances) {
    const SignedDistance nearer{-0.5, 0.9}, farther{0.75, 0};
    EXPECT_TRUE(nearer < farther);
    EXPECT_FALSE(farther < nearer);
    // Equal magnitudes: the smaller dot wins, whatever the sign.
    EXPECT_TRUE((SignedDistance{1, 0.2} < SignedDistance{-1, 0.3}));
    EXPECT_FALSE((SignedDistance{1, 0.3} < SignedDistance{-1, 0.2}));
    // Equal in both: neither is less, so the distance met first is kept.
    EXPECT_FALSE((SignedDistance{1, 0.3} < SignedDistance{-1, 0.3}));
    EXPECT_FALSE(SignedDistance{} < SignedDistance{});
    EXPECT_TRUE((SignedDistance{1e200, 1} < SignedDistance{}));
}

TEST(DistanceFieldEvaluation, ChannelsOfTheColouredSquare) {
    const Shape shape = TileShape({kSquare});
    ASSERT_THAT(Colors(shape.contours[0]), ElementsAre(C, M, Y, M));
    EXPECT_THAT(Evaluate(shape, {0.5f, 0.5f}), ElementsAre(-0.5f, -0.5f, -0.5f));
    EXPECT_THAT(Evaluate(shape, {2, 0.5f}), ElementsAre(1, -0.5f, 1));
    EXPECT_THAT(Evaluate(shape, {0.5f, -0.25f}), ElementsAre(-0.5f, 0.25f, 0.25f));
}

TEST(DistanceFieldEvaluation, ReversedOutlineNegatesTheField) {
    const Shape forward = TileShape({kTriangle});
    const Shape backward = TileShape({Reversed(kTriangle)});
    for (const vec2<float> p : {vec2<float>(1, 0.5f), vec2<float>(3, 1), vec2<float>(1, -0.5f)}) {
        EXPECT_FLOAT_EQ(Median(Evaluate(backward, p)), -Median(Evaluate(forward, p)));
    }
}

TEST(DistanceFieldEvaluation, EmptyShapeIsInfinitelyFar) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    EXPECT_THAT(Evaluate(Shape{}, {0, 0}), ElementsAre(-kInf, -kInf, -kInf));
}

TEST(DistanceFieldEvaluation, ManyContoursBeyondTheStackRecords) {
    // Forty unit squares in a row, one apart, all counter-clockwise.
    Shape shape;
    for (int i = 0; i < 40; ++i) {
        const float x = 2.0f * i;
        AddOutline(shape, {{x, 0}, {x + 1, 0}, {x + 1, 1}, {x, 1}});
    }
    shape.ComputeWindings();
    ColorEdges(shape, 3.0);
    for (int i : {0, 17, 39}) {
        EXPECT_NEAR(Median(Evaluate(shape, {2.0f * i + 0.5f, 0.5f})), -0.5f, 1e-6f) << i;
        EXPECT_NEAR(Median(Evaluate(shape, {2.0f * i + 1.5f, 0.5f})), 0.5f, 1e-6f) << i;
    }
}

TEST(DistanceFieldEvaluation, PointSegmentDistances) {
    const LinearSegment edge({0, 0}, {1, 0});
    EXPECT_DOUBLE_EQ(PointSegmentDistance({0.5f, 2}, edge), 2);
    EXPECT_DOUBLE_EQ(PointSegmentDistance({3, 0}, edge), 2);
    EXPECT_DOUBLE_EQ(PointSegmentDistance({-1, 0}, edge), 1);
    EXPECT_DOUBLE_EQ(PointSegmentDistance({4, 4}, edge), 5);
}

TEST(DistanceFieldEvaluation, MinSameColorDistance) {
    EXPECT_FLOAT_EQ(MinSameColorDistance(TileShape({kTriangle})), 1e10f);
    EXPECT_FLOAT_EQ(MinSameColorDistance(TileShape({kSquare})), 1);
    // A 2 x 1 brick: its magenta edges are the short ones, two apart.
    EXPECT_FLOAT_EQ(MinSameColorDistance(TileShape({{{0, 0}, {2, 0}, {2, 1}, {0, 1}}})), 2);
    // The first and the last white edge of a smooth outline meet, and count.
    EXPECT_FLOAT_EQ(MinSameColorDistance(TileShape({RegularPolygon(64, 1)})), 0);
    EXPECT_FLOAT_EQ(MinSameColorDistance(Shape{}), 1e10f);
    // An edge whose ends are not numbers measures no gap, also when it is the last one measured.
    Shape broken;
    AddOutline(broken, kSquare);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    broken.contours[0].AddEdge(EdgeHolder(new LinearSegment({nan, nan}, {nan, nan})));
    EXPECT_FLOAT_EQ(MinSameColorDistance(broken), 0);
}

TEST(DistanceFieldEvaluation, MinSameColorDistanceLeavesYellowPairsOut) {
    Shape shape;
    AddOutline(shape, kSquare);
    for (EdgeHolder& edge : shape.contours[0].edges) {
        edge->color = EdgeColor::YELLOW;
    }
    EXPECT_FLOAT_EQ(MinSameColorDistance(shape), 1e10f);
    shape.contours[0].edges[0]->color = EdgeColor::CYAN;
    shape.contours[0].edges[2]->color = EdgeColor::CYAN;
    EXPECT_FLOAT_EQ(MinSameColorDistance(shape), 1);
}

} // namespace
} // namespace Vyr::Test
