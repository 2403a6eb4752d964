/*
 * Checks the overlap, intersection and distance functions of HitTest against an independent answer
 * or against worked values. Random shapes go through GapBetween, which measures their separation,
 * and ExpectOverlap asks that the functions under test agree with the sign of that gap. Touching,
 * degenerate and tiny shapes, which random trials cannot settle, have fixed inputs. The last two
 * tests project a box to its outline on the screen.
 */
#include "vyr/objects/math/Locale.h"
#include "vyr/selection/HitTest.h"

#include <gmock/gmock.h>

#include <array>
#include <random>
#include <span>

namespace Vyr::Devices {
namespace {

using Point2 = vec2<float>;
using Point3 = vec3<float>;

/// Shapes closer than this to just touching are left out of the comparisons.
constexpr double kUndecided = 1e-3;

/// The widest gap between two convex hulls along any axis that can separate them; negative when they overlap.
double GapBetween(std::span<const Point3> first, std::span<const Point3> second) {
    // By the separating axis theorem, two convex hulls are apart just when a face normal or a
    // cross product of two edges separates them. Crossing all pairs of these directions covers
    // both kinds, and as each pair comes in both orders, each axis is tried in both senses.
    std::vector<vec3<double>> directions = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const auto hull : {first, second}) {
        for (std::size_t i = 0; hull.size() <= 3 && i < hull.size(); ++i) { // Boxes lie along the axes.
            directions.emplace_back(hull[(i + 1) % hull.size()] - hull[i]);
        }
    }
    const auto lowestAlong = [](std::span<const Point3> hull, const vec3<double>& axis) {
        double lowest = 1e30;
        for (const Point3& p : hull) {
            lowest = Min(lowest, Dot(axis, vec3<double>(p)));
        }
        return lowest;
    };
    double gap = -1e30;
    for (const auto& u : directions) {
        for (const auto& v : directions) {
            if (const auto axis = Normalize(Cross(u, v)); LengthSquared(axis) > 0) {
                // The lowest point along -axis is the negated highest point along axis. If first
                // spans 3 to 4 and second 0 to 1, the sum is 3 + -1 = 2, the gap; overlapping
                // spans give a negative sum.
                gap = Max(gap, lowestAlong(first, axis) + lowestAlong(second, -axis));
            }
        }
    }
    return gap;
}

std::array<Point3, 8> CornersOf(const Box3& box) {
    return {box[0], box[1], box[2], box[3], box[4], box[5], box[6], box[7]};
}

class HitTestTest : public testing::Test {
protected:
    Point3 RandomPoint() {
        std::uniform_real_distribution<float> coordinate(-2, 2);
        return {coordinate(mRandom), coordinate(mRandom), coordinate(mRandom)};
    }
    Point3 RandomFlatPoint() { return {RandomPoint().xy(), 0}; }

    // Every answer must equal gap < 0: a gap of -0.2 demands true from each, while one of 0.0004
    // is not judged, as rounding could tip it either way.
    static void ExpectOverlap(double gap, std::initializer_list<bool> answers) {
        if (std::abs(gap) > kUndecided) {
            EXPECT_THAT(std::vector(answers), testing::Each(gap < 0)) << "gap " << gap;
        }
    }

    // The default seed makes each test see the same shapes in every run, so a failure can be
    // repeated.
    std::mt19937 mRandom;
};

TEST_F(HitTestTest, PlanarOverlapsAgreeWithSeparatingAxes) {
    const Point2 halfSize(0.7f, 0.4f);
    const _Box2 box(-halfSize, halfSize);
    const Point2 outline[] = {box[0], box[1], box[3], box[2]};
    // The rectangle becomes a slab through z = 0, so a flat shape meets the slab just where it
    // meets the rectangle. The gap along z is -10, too low to be the widest.
    const auto slab = CornersOf({{-halfSize, -10}, {halfSize, 10}});
    for (int trial = 0; trial < 200; ++trial) {
        const std::array triangle{RandomFlatPoint(), RandomFlatPoint(), RandomFlatPoint()};
        const Point2 a = triangle[0].xy(), b = triangle[1].xy(), c = triangle[2].xy();
        float enter = 0, exit = 0;
        ExpectOverlap(
            GapBetween(std::span(triangle).first(2), slab),
            {HitTest::SegmentRectangleOverlap(a, b, box), HitTest::SegmentRectangleOverlap(halfSize, a, b),
             HitTest::SegmentRectangleIntersection(a, b, box, enter, exit),
             HitTest::SegmentPolygonOverlap(a, b, outline, 4, box)});
        ExpectOverlap(GapBetween(triangle, slab), {HitTest::TriangleRectangleOverlap(a, b, c, box),
                                                   HitTest::TriangleRectangleOverlap(halfSize, a, b, c)});

        const Point2 p = RandomPoint().xy() * 0.4f;
        const Point2 corners[] = {a, b, c};
        // The depth starts afresh beyond the triangles, which lie at 0, because
        // RayTriangleIntersect accepts only a hit nearer than the depth it is given.
        float u = 0, v = 0, depth = 1;
        ExpectOverlap(
            GapBetween(triangle, std::array{Point3(p, -10), Point3(p, 10)}),
            {HitTest::PointInTriangle(p, a, b, c), HitTest::PointInTriangle(p, a, b, c, u, v),
             HitTest::PointInTriangle_crossings(p, a, b, c), HitTest::PointInPolygon(p, corners, 3),
             HitTest::PointInTriangle(Point3(p, 0), triangle[0], triangle[1], triangle[2]),
             HitTest::RayTriangleIntersect(p, {triangle[0], 1}, {triangle[1], 1}, {triangle[2], 1}, depth)});
    }
}

// A segment that only runs along a side of the rectangle, from outside, does not overlap it; the random
// trials above leave such touching cases undecided.
TEST_F(HitTestTest, ASegmentAlongASideOfARectangleDoesNotOverlapIt) {
    const _Box2 box({-0.7f, -0.4f}, {0.7f, 0.4f});
    const struct {
        Point2 a, b;
        bool overlaps;
    } cases[] = {
        {{-1, 0.4f}, {1, 0.4f}, false},   {{-1, -0.4f}, {1, -0.4f}, false}, {{0.7f, -1}, {0.7f, 1}, false},
        {{-0.7f, -1}, {-0.7f, 1}, false}, {{-1, 0.39f}, {1, 0.39f}, true},  {{0.69f, -1}, {0.69f, 1}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HitTest::SegmentRectangleOverlap(c.a, c.b, box), c.overlaps)
            << c.a.x << ", " << c.a.y << " to " << c.b.x << ", " << c.b.y;
    }
}

TEST_F(HitTestTest, SpatialOverlapsAgreeWithSeparatingAxes) {
    const Point3 halfSize(0.7f, 0.4f, 0.5f);
    const Box3 box(-halfSize, halfSize);
    // The two cube functions are judged only together with this test of the bounds, so the
    // agreement shown holds for the pair and not for the function alone.
    const auto boundsMeetBox = [&](std::span<const Point3> points) {
        Box3 bounds;
        for (const Point3& p : points) {
            bounds.Extend(p);
        }
        return bounds.Intersects(box);
    };
    for (int trial = 0; trial < 200; ++trial) {
        const std::array t{RandomPoint(), RandomPoint(), RandomPoint()};
        const std::array s{RandomPoint(), RandomPoint(), RandomPoint()};
        const auto segment = std::span(s).first(2);
        // Multiplying by 4096, a power of two, rounds none of the coordinates, so the answer must
        // stay the same at that size.
        const auto overlapAtScale = [&](float k) {
            return HitTest::TriangleTriangleOverlap(t[0] * k, t[1] * k, t[2] * k, s[0] * k, s[1] * k,
                                                    s[2] * k);
        };
        ExpectOverlap(GapBetween(t, s), {overlapAtScale(1), overlapAtScale(4096)});
        ExpectOverlap(GapBetween(t, segment),
                      {HitTest::SegmentTriangleIntersect(s[0], s[1], t[0], t[1], t[2])});
        ExpectOverlap(GapBetween(t, CornersOf(box)),
                      {boundsMeetBox(t) && HitTest::CubeTriangleOverlap(halfSize, t[0], t[1], t[2])});
        ExpectOverlap(GapBetween(segment, CornersOf(box)),
                      {boundsMeetBox(segment) && HitTest::CubeLineSegmentOverlap(halfSize, s[0], s[1])});
        // A segment of length 20 stands for the ray. From a start within 2 on each axis no part of
        // the box is as much as 5 away, so the segment reaches past it.
        ExpectOverlap(GapBetween(std::array{s[0], s[0] + Normalize(s[1]) * 20.0f}, CornersOf(box)),
                      {HitTest::RayBoxIntersectAABB(s[0], s[1], box)});
    }
}

TEST_F(HitTestTest, PickPointGetsDepthAndWeightsOnlyFromANearerTriangle) {
    const vec4<float> a(0, 0, 0.2f, 1), b(1, 0, 0.4f, 1), c(0, 1, 0.8f, 1);
    float depth = 1, wa = -1, wb = -1;
    // The weights of a, b and c at this point are 0.375, 0.5 and 0.125, so the depth is 0.375 *
    // 0.2 + 0.5 * 0.4 + 0.125 * 0.8 = 0.375.
    ASSERT_TRUE(HitTest::RayTriangleIntersect({0.5f, 0.125f}, a, b, c, depth, wa, wb));
    EXPECT_FLOAT_EQ(depth, 0.375f);
    EXPECT_EQ(Point2(wa, wb), Point2(0.375f, 0.5f));

    // The held depth is now the triangle's own, so the hit is refused and both weights are
    // cleared.
    EXPECT_FALSE(HitTest::RayTriangleIntersect({0.5f, 0.125f}, a, b, c, depth, wa, wb));
    EXPECT_EQ(Point2(wa, wb), Point2());
}

TEST_F(HitTestTest, DegenerateAndTinyShapes) {
    const Point2 dot(1, 1);
    EXPECT_FALSE(HitTest::PointInTriangle(Point2(5, 5), dot, dot, dot));
    // The corners and the point share one line, so every edge test comes out as zero and the signs
    // alone cannot tell that the point lies outside.
    EXPECT_FALSE(HitTest::PointInTriangle(Point2(5, 5), {0, 0}, dot, {2, 2}));
    EXPECT_FALSE(HitTest::PointInTriangle(Point3(5, 5, 0), {dot, 0}, {dot, 0}, {dot, 0}));

    const Point3 a(0, 0, 0), b(0.001f, 0, 0), c(0, 0.001f, 0);
    EXPECT_TRUE(HitTest::PointInTriangle(Point3(0.0002f, 0.0002f, 0), a, b, c));
    EXPECT_FALSE(HitTest::PointInTriangle(Point3(0.5f, 0.5f, 0), a, b, c));
    float u = 0, v = 0;
    // The point has weights 0.4 and 0.2 and so lies inside, but this overload reports no hit for a
    // triangle with sides of only 0.0005 and 0.001.
    EXPECT_FALSE(HitTest::PointInTriangle({0.0002f, 0.0002f}, a.xy(), b.xy() * 0.5f, c.xy(), u, v));

    // Triangles in one plane are not reported, even though the second lies within the first.
    EXPECT_FALSE(HitTest::TriangleTriangleOverlap(a, {2, 0, 0}, {0, 2, 0}, a, {1, 0, 0}, {0, 1, 0}));
    const auto overlapsUnitSegment = [](Point2 q0, Point2 q1) {
        return HitTest::SegmentSegmentOverlap({0, 0, 1, 1}, {0, 0}, {1, -1}, q0, q1);
    };
    // Segments on one line overlap where they share a stretch. The parallel one is refused
    // although its bounds meet the unit square, and so is one of zero length.
    EXPECT_TRUE(overlapsUnitSegment({0.5f, 0.5f}, {2, 2}));
    EXPECT_FALSE(overlapsUnitSegment({0.5f, 0}, {1.5f, 1}));
    EXPECT_FALSE(overlapsUnitSegment({0.5f, 0.5f}, {0.5f, 0.5f}));

    // Where a segment's line enters and leaves a square, whatever the caller held before; a dot inside has no
    // such places.
    const _Box2 square(-1, -1, 1, 1);
    // Places are fractions of the way from a to b along the whole line: from (0, 0) to (2, 0) the
    // side x = -1 lies at -0.5, behind the start.
    const struct {
        Point2 a, b;
        float enter, exit;
    } crossings[] = {{{-2, 0}, {2, 0}, 0.25f, 0.75f},
                     {{0, 0}, {2, 0}, -0.5f, 0.5f},
                     {{0, 3}, {0, -1}, 0.5f, 1},
                     {dot * 0.5f, dot * 0.5f, -HitTest::INFINITE_VALUE, HitTest::INFINITE_VALUE}};
    for (const auto& [from, to, enter, exit] : crossings) {
        float enters = 0, leaves = 0;
        EXPECT_TRUE(HitTest::SegmentRectangleIntersection(from, to, square, enters, leaves));
        EXPECT_FLOAT_EQ(enters, enter) << from.x << ", " << from.y;
        EXPECT_FLOAT_EQ(leaves, exit) << from.x << ", " << from.y;
    }

    // The sides of a square that a point lies beyond, by more than the tolerance.
    using enum EClipFlag;
    const std::pair<Point2, EClipFlag> codes[] = {{{0, 0}, None},
                                                  {{-2, 0}, Left},
                                                  {{2, 0}, Right},
                                                  {{0, -2}, Bottom},
                                                  {{0, 2}, Top},
                                                  {{-2, 2}, Left | Top},
                                                  {{2, -2}, Right | Bottom},
                                                  {{1 + HitTest::EPSILON / 2, -1}, None}};
    for (const auto& [point, code] : codes) {
        EXPECT_EQ(HitTest::CodeVertex(square, point), code) << point.x << ", " << point.y;
    }

    // The axis of the largest magnitude; a tie goes to the earlier axis.
    EXPECT_EQ(HitTest::MaximumComponent({1, -5, 3}), 1);
    EXPECT_EQ(HitTest::MaximumComponent({-4, 2, 3}), 0);
    EXPECT_EQ(HitTest::MaximumComponent({-1, 0.5f, -2}), 2);
    EXPECT_EQ(HitTest::MaximumComponent({3, -3, 3}), 0);
}

TEST_F(HitTestTest, DistancesAndRoundShapes) {
    const Point2 a(0, 0), b(4, 0);
    EXPECT_FLOAT_EQ(HitTest::DistanceToLine({1, 2}, a, b), 2);
    EXPECT_FLOAT_EQ(HitTest::DistanceToLine({7, 4}, a, b), 5);
    EXPECT_FLOAT_EQ(HitTest::DistanceToLine({3, 4}, a, a), 5);
    EXPECT_FLOAT_EQ(HitTest::DistanceToLine({9, 4}, {2, 0}, {6, 0}), 5) << "past an end away from the origin";
    EXPECT_FLOAT_EQ(HitTest::DistanceToTriangleCenter({2, 5}, a, b, {2, 3}), 4);

    Point2 foot;
    float distance = 0;
    // With the last argument false the distance is the square, 9; with true it is the length, 3.
    ASSERT_TRUE(HitTest::DistancePointSegment({1, 3}, a, b, foot, distance, false));
    EXPECT_EQ(Point3(foot, distance), Point3(1, 0, 9));
    ASSERT_TRUE(HitTest::DistancePointSegment({1, 3}, a, b, foot, distance, true));
    EXPECT_EQ(Point3(foot, distance), Point3(1, 0, 3));
    EXPECT_FALSE(HitTest::DistancePointSegment(a, a, b, foot, distance, true));
    EXPECT_FALSE(HitTest::DistancePointSegment(b, a, a, foot, distance, true));
    EXPECT_TRUE(HitTest::CircleSegmentIntersect({2, 1}, 1, a, b));
    // The circle covers the whole segment, but its centre lies past the end at x = 4, and the
    // answer is no.
    EXPECT_FALSE(HitTest::CircleSegmentIntersect({5, 0}, 10, a, b));

    // The farthest corner decides Inside: (-0.7, -0.7) is 0.99 from the centre, (-0.8, -0.7) is
    // 1.06. The nearest one decides Outside: (0.8, 0.8) is 1.13 away, although the square round
    // the circle reaches it.
    EXPECT_EQ(HitTest::CircleRectangleIntersectAABB(a, 1, {-0.7f, -0.7f, 0.5f, 0.7f}), EISect::Inside);
    EXPECT_EQ(HitTest::CircleRectangleIntersectAABB(a, 1, {-0.8f, -0.7f, 0.5f, 0.7f}), EISect::Intersect);
    EXPECT_EQ(HitTest::CircleRectangleIntersectAABB(a, 1, {0.8f, 0.8f, 2, 2}), EISect::Outside);
    EXPECT_EQ(HitTest::SphereCubeIntersectAABB({}, 1, {-0.5, -0.5, -0.5, 0.5, 0.5, 0.5}), EISect::Inside);
    EXPECT_EQ(HitTest::SphereCubeIntersectAABB({}, 1, {-0.5, -0.5, -0.8, 0.5, 0.5, 0.5}), EISect::Intersect);
    EXPECT_EQ(HitTest::SphereCubeIntersectAABB({}, 1, {0.6, 0.6, 0.6, 2, 2, 2}), EISect::Outside);
}

TEST_F(HitTestTest, SilhouetteHoldsEveryCornerFromAllTwentySixSides) {
    const Box3 box(-1, -0.5f, -0.8f, 1, 0.5f, 0.8f);
    const ALocale objectLocale({100, 0, 0});
    const ADevMatrix world = Translation({0, 20, 0, 0});
    const Point3 center(100, 20, 0);
    // The base-3 digits of side, less 1, give the direction: side 5 is (1, 0, -1). Side 13 is (0,
    // 0, 0), an eye inside the box, where there is no outline.
    for (int side = 0; side < 27; ++side) {
        const Point3 offset = Point3(vec3<int>(side % 3, side / 3 % 3, side / 9) - 1) * 5.0f;
        const ADevMatrix viewProj = ADevMatrix::LookAtMatrix(center + offset, center, {1, 2, 3}) *
                                    ADevMatrix::ComputeFOVProjection(1, 1, 0.1f, 100, true);
        Point2 outline[HitTest::MAX_SILHOUETTE_CORNERS];
        int count = -1;
        _Box2 bounds;
        const bool found = HitTest::Get2DProjectionOfBox(box, {center + offset, 1}, &world, &objectLocale,
                                                         nullptr, &viewProj, outline, count, bounds);
        ASSERT_EQ(found, offset != Point3());
        // Square on to a face the outline is that face; from anywhere else it has six corners.
        const int axes = (offset.x != 0) + (offset.y != 0) + (offset.z != 0);
        ASSERT_EQ(count, axes == 0 ? 0 : axes == 1 ? 4 : 6) << "side " << side;
        for (int corner = 0; found && corner < 8; ++corner) {
            // The box centre projects to the middle of the screen, so scaling by 0.99 draws each
            // corner inwards, off the edge of the outline, where rounding could decide.
            const Point2 p = viewProj.TransformProjected(vec4<float>(box[corner] + center, 1)).xy() * 0.99f;
            EXPECT_TRUE(HitTest::PointInPolygon(p, outline, count) && bounds.Contains(p))
                << "side " << side << ", corner " << corner;
        }
    }
}

TEST_F(HitTestTest, AnEyeAtInfinityIsNeverInTheBox) {
    const Box3 box(-2, -3, -4, 2, 3, 4);
    const ADevMatrix identity;
    Point2 outline[HitTest::MAX_SILHOUETTE_CORNERS];
    int count = 0;
    _Box2 bounds;
    // With w = 0 the eye is a direction, towards +z, so the outline is the face at z = 4. Read as
    // a point, (0, 0, 1) would lie inside the box and give no outline.
    ASSERT_TRUE(HitTest::Get2DProjectionOfBox(box, {0, 0, 1, 0}, &identity, nullptr, nullptr, &identity,
                                              outline, count, bounds));
    EXPECT_THAT(std::vector(outline, outline + count),
                testing::ElementsAre(box[4].xy(), box[5].xy(), box[7].xy(), box[6].xy()));
}

} // namespace
} // namespace Vyr::Devices
