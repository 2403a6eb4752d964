// What the screen-space regions do besides selecting the right elements, which ScreenBandTest.cpp sees to.

#include "PickFixture.h"
#include "support/TestAllocator.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/objects/Scope.h"
#include "vyr/objects/math/Locale.h"
#include "vyr/selection/AccGrid.h"
#include "vyr/selection/CircleRegion.h"
#include "vyr/selection/LassoRegion.h"
#include "vyr/selection/PointRegion.h"
#include "vyr/selection/PolygonRegion.h"
#include "vyr/textures/Texture.h"

#include <set>

namespace Vyr::Devices {
namespace {

using Test::Points;
using testing::ElementsAre;
using testing::FloatNear;
using testing::IsEmpty;
using Pixels = std::initializer_list<vec2<float>>;
using enum ESelectionLevel;

constexpr EPrimitiveType kTriangles = EPrimitiveType::TriangleList;

MATCHER_P(IsNear, expected, "") {
    *result_listener << "off by " << Length(arg - expected);
    return Length(arg - expected) < 2e-3f;
}

class ScreenRegionTest : public Test::PickTest {
protected:
    static RectangleRegion Rectangle(vec2<float> min, vec2<float> max) {
        RectangleRegion rectangle;
        rectangle.Min(min);
        rectangle.Max(max);
        return rectangle;
    }

    template <class Region>
    static Region Outline(Pixels points) {
        Region region;
        region.WindowSize(kWindow);
        for (const vec2<float>& point : points) {
            region.Add(point);
        }
        return region;
    }

    /// A triangle around a pixel, whose centroid lies `shift` to the right of it.
    static Points Covering(vec2<float> pixel, float depth, float shift = 0) {
        return {{pixel + vec2<float>(-30, -20), depth},
                {pixel + vec2<float>(30 + 3 * shift, -20), depth},
                {pixel + vec2<float>(0, 40), depth}};
    }

    static Points Join(std::initializer_list<Points> parts) {
        Points all;
        for (const Points& part : parts) {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    }

    void SetPerspective(bool leftHanded = true) {
        SetCamera({},
                  ADevMatrix::ComputePerspectiveProjection({-0.3f, 0.5f, -0.4f, 0.2f, 0.5f, 50}, leftHanded));
    }

    vec2<float> PixelOf(const vec3<float>& point) const {
        const vec4<float> ndc = mContext->ViewProjMatrix()->TransformProjected(vec4<float>(point, 1));
        return vec2<float>(1 + ndc.x, 1 - ndc.y) * kWindow / 2.0f;
    }

    /// Adds to `mHits`.
    bool Select(ISelectionRegion& region, SimpleMesh* mesh, ESelectionLevel level,
                const ADevMatrix* world = nullptr, const ALocale* locale = nullptr) {
        Use(region);
        NodeState state;
        state = mNode;
        state.SelectionLevel(level);
        const bool answer = mesh->SelectTest(*mContext, mSelection, state, world, locale, nullptr, &mHits);
        EXPECT_EQ(state.Vertices(), nullptr);
        mWasAborted = state.IsAborted();
        return answer;
    }

    /// One value of each hit so far; empties the list.
    template <class Value>
    std::vector<Value> Take(Value (IIntersection::*get)() const) {
        std::vector<Value> values;
        for (const IIntersection* hit : mHits) {
            values.push_back((hit->*get)());
        }
        mHits.Clear();
        return values;
    }
    std::vector<int> TakeFacets() { return Take<int>(&IIntersection::FacetIndex); }
    std::vector<int> TakeIndices() { return Take<int>(&IIntersection::Index); }
    std::vector<float> TakeDistances() { return Take<float>(&IIntersection::HitDistance); }
    Points TakePoints() { return Take<vec3<float>>(&IIntersection::IntersectionPoint); }

    static constexpr vec2<float> kCursor{100, 100};
    PointRegion mPoint{kCursor, 3};
    RectangleRegion mEverything = Rectangle({0, 0}, kWindow);
    NodeState mNode;
    bool mWasAborted = false;
    IIntersectionList mHits;
};

TEST_F(ScreenRegionTest, PointRanksByDepthOrByDistanceFromTheCursor) {
    const auto mesh = MeshOf(kTriangles, Join({Covering(kCursor, 0.6f, 8), Covering(kCursor, 0.3f, 20),
                                               Covering(kCursor, 0.9f, 2), Covering(kCursor, -0.2f)}));
    const struct {
        ESelectionHint hint;
        bool firstHit;
        std::vector<int> facets;
    } cases[] = {
        {ESelectionHint::None, false, {0, 1, 2}},
        {ESelectionHint::None, true, {0}},
        {ESelectionHint::NearestOnly, false, {1}},
        {ESelectionHint::DistanceToCenter, false, {0, 1, 2}},
        {ESelectionHint::NearestOnly | ESelectionHint::DistanceToCenter, false, {2}},
    };
    for (const auto& [hint, firstHit, facets] : cases) {
        mSelection.SelectionHint(hint);
        mSelection.IsFirstHit(firstHit);
        Select(mPoint, mesh, Facet);
        EXPECT_EQ(TakeFacets(), facets) << ToBits(hint);
    }

    mSelection.SelectionHint(ESelectionHint::NearestOnly);
    EXPECT_TRUE(Select(mPoint, mesh, Item));
    EXPECT_FALSE(Select(mPoint, MeshOf(kTriangles, Covering(kCursor, 0.5f)), Item));
    EXPECT_FALSE(Select(mPoint, MeshOf(kTriangles, Covering(kCursor, 0.5f)), Facet));
    // Its one point lies behind the nearest hit, so it must not take its place.
    EXPECT_FALSE(Select(mPoint, MeshOf(kTriangles, Points(3, {kCursor, 0.5f})), Facet));
    EXPECT_THAT(TakeDistances(), ElementsAre(FloatNear(0.3f, 1e-5f)));

    // The first vertex under the cursor ends the search, however near the others lie.
    mSelection.IsFirstHit(true);
    const auto points =
        MeshOf(EPrimitiveType::PointList, {{300, 200, 0.1f}, {kCursor, 0.6f}, {kCursor, 0.2f}});
    EXPECT_TRUE(Select(mPoint, points, Vertex));
    EXPECT_THAT(TakeIndices(), ElementsAre(1));
    // Of two vertices as near to the cursor, the later is kept.
    mSelection.IsFirstHit(false);
    mSelection.SelectionHint(ESelectionHint::NearestOnly | ESelectionHint::DistanceToCenter);
    EXPECT_TRUE(
        Select(mPoint, MeshOf(EPrimitiveType::PointList, {{101, 101, 0.6f}, {101, 101, 0.2f}}), Vertex));
    EXPECT_THAT(TakeIndices(), ElementsAre(1));

    // An item of lines is hit at its nearest crossing, or at its first when the first hit will do.
    mSelection.SelectionHint(ESelectionHint::None);
    const auto crossings = MeshOf(EPrimitiveType::LineList,
                                  {{90, 100, 0.6f}, {110, 100, 0.6f}, {100, 90, 0.3f}, {100, 110, 0.3f}});
    for (const bool firstHit : {true, false}) {
        mSelection.IsFirstHit(firstHit);
        EXPECT_TRUE(Select(mPoint, crossings, Item));
        EXPECT_THAT(TakeDistances(), ElementsAre(FloatNear(firstHit ? 0.6f : 0.3f, 1e-5f))) << firstHit;
    }
}

// A mesh that memory fails to test is not hit.
TEST_F(ScreenRegionTest, AnItemThatMemoryFailsToTestIsNotHit) {
    Points points = Covering(kCursor, 0.5f);
    points.resize(30000, {300, 200, 0.5f});
    const auto mesh = MeshOf(kTriangles, points, {0, 1, 2});
    ASSERT_TRUE(Select(mPoint, mesh, Item));
    mHits.Clear();
    {
        Vyr::Test::TestAllocator allocator;
        allocator.FailFrom(points.size() / 8);
        EXPECT_FALSE(Select(mPoint, mesh, Item));
    }
    EXPECT_THAT(Messages(), ElementsAre("Out of memory."));
    EXPECT_EQ(mHits.Count(), 0);
    // Nor are its vertices collected in a node known to lie inside.
    mNode.IsAllInside(true);
    {
        Vyr::Test::TestAllocator allocator;
        allocator.FailFrom(points.size() / 8);
        EXPECT_FALSE(Select(mEverything, mesh, Vertex));
    }
    EXPECT_THAT(Messages(), ElementsAre("Out of memory."));
    EXPECT_EQ(mHits.Count(), 0);
}

TEST_F(ScreenRegionTest, PointFindsWhatIsSmallerThanItsSquareButNothingBeforeTheNearPlane) {
    const Points speck{{101, 101, 0.7f}, {101.05f, 101, 0.4f}, {101, 101.05f, 0.7f}};
    Select(mPoint, MeshOf(kTriangles, speck), Facet);
    Select(mPoint, MeshOf(EPrimitiveType::LineList, {{kCursor, 0.8f}, {kCursor, 0.2f}}), Edge);
    EXPECT_THAT(TakeDistances(), ElementsAre(0.4f, 0.2f));

    Points leaning = Covering(kCursor, -0.5f);
    leaning[2].z = 0.5f;
    EXPECT_FALSE(Select(mPoint, MeshOf(kTriangles, leaning), Facet));
}

TEST_F(ScreenRegionTest, PointPlacesHitsOnElementsThatReachBehindTheEye) {
    mSelection.SelectionOutput(ESelectionOutput::WorldSpace);
    const ADevMatrix world = Multiply(Translation({0, -1, 0, 0}), Scale({2, 1, 1}));
    for (const bool leftHanded : {true, false}) {
        SetPerspective(leftHanded);
        const float ahead = leftHanded ? 1 : -1;
        // A floor that slopes sideways: in the world, y = x / 4 - 1.
        const auto floor =
            MeshOf(EPrimitiveType::TriangleStrip, {{-4, -2, -5}, {-4, -2, 9}, {4, 2, -5}, {4, 2, 9}});
        std::set<int> facets;
        for (const vec3<float> target :
             {vec3<float>(-2.4f, -1.6f, 4 * ahead), vec3<float>(3.6f, -0.1f, 4 * ahead)}) {
            PointRegion point(PixelOf(target), 1);
            ASSERT_TRUE(Select(point, floor, Facet, &world));
            const auto* hit = InterfaceCast<FacetIntersection>(mHits[0].Get());
            facets.insert(hit->FacetIndex());
            EXPECT_THAT(hit->IntersectionNormal(), IsNear(Normalize(vec3<float>(-1, 4, 0))));
            Select(point, floor, Item, &world);
            EXPECT_THAT(TakePoints(), ElementsAre(IsNear(target), IsNear(target)));

            const Ray<float> ray = point.GetRay(*mContext);
            EXPECT_NEAR(ray.Origin().z, 0.5f * ahead, 1e-5f);
            EXPECT_THAT(ray.PointAtDistance(Length(target - ray.Origin())), IsNear(target));
            vec3<float> projected;
            EXPECT_TRUE(point.IntersectPoint(target, *mContext, mSelection, projected, 1));
            const float depth = projected.z;
            projected = {};
            EXPECT_FALSE(point.IntersectPoint(target, *mContext, mSelection, projected, 0.5f));
            EXPECT_EQ(projected.z, depth) << "a point too deep still gives its depth";
            EXPECT_FALSE(
                point.IntersectPoint(target + vec3<float>(0.1f, 0, 0), *mContext, mSelection, projected, 1));
        }
        EXPECT_EQ(facets.size(), leftHanded ? 2u : 1u);

        PointRegion onLine(PixelOf({0.5f, -1, 2 * ahead}), 0);
        onLine.Tolerance(1);
        Select(onLine, MeshOf(EPrimitiveType::LineList, {{0.5f, -1, -6 * ahead}, {0.5f, -1, 4 * ahead}}),
               Edge);
        // One that starts in the plane of the eye itself, where w is 0.
        Select(onLine, MeshOf(EPrimitiveType::LineList, {{0.5f, -1, 0}, {0.5f, -1, 4 * ahead}}), Edge);
        EXPECT_THAT(Take<float>(&IIntersection::Lambda),
                    ElementsAre(FloatNear(0.8f, 0.002f), FloatNear(0.5f, 0.005f)));
    }
}

// An edge of a triangle that is hit carries the point where it is hit, from either end.
TEST_F(ScreenRegionTest, EdgesOfTrianglesArePlacedWhereTheyAreHit) {
    mSelection.SelectionOutput(ESelectionOutput::WorldSpace);
    const Points triangle = Covering(kCursor, 0.5f);
    for (const auto& [from, to] : {std::pair{0, 1}, {1, 2}}) {
        const vec3<float> along = Lerp(triangle[from], triangle[to], 0.25f);
        PointRegion point(along.xy(), 0);
        ASSERT_TRUE(Select(point, MeshOf(kTriangles, triangle), Edge));
        EXPECT_THAT(TakePoints(), ElementsAre(IsNear(along))) << from;
    }
}

// A triangle seen edge on is touched along its sides, and placed where the first side it meets is hit.
TEST_F(ScreenRegionTest, TrianglesSeenEdgeOnArePlacedOnTheSideThatIsHit) {
    mSelection.SelectionType(ESelectionType::Touch);
    mSelection.SelectionOutput(ESelectionOutput::WorldSpace);
    const Points flat = {{60, 100, 0.5f}, {140, 100, 0.5f}, {180, 100, 0.5f}};
    for (const float x : {80.0f, 160.0f}) {
        PointRegion point({x, 100}, 0);
        ASSERT_TRUE(Select(point, MeshOf(kTriangles, flat), Facet)) << x;
        EXPECT_THAT(TakePoints(), ElementsAre(IsNear(vec3<float>(x, 100, 0.5f)))) << x;
    }
}

// An edge whose ends both lie outside the depth range, and which only a cut at the near or the far plane
// brings into the region, is placed where a host's region says; the region learns which cut lies inside.
TEST_F(ScreenRegionTest, EdgesCutIntoTheDepthRangeArePlacedByAHostsRegion) {
    struct Shape : RectangleRegion {
        using RectangleRegion::GetIntersectionPoint;
        float GetIntersectionPoint(int, int, EVertexState nearEnd, EVertexState farEnd, NodeState&) override {
            return nearEnd == EVertexState::Inside ? 0.25f : farEnd == EVertexState::Inside ? 0.75f : 0.5f;
        }
    } shape;
    shape.Min(vec2<float>(50, 50));
    shape.Max(vec2<float>(150, 150));
    mSelection.SelectionOutput(ESelectionOutput::WorldSpace);
    const struct {
        Points line;
        float lambda;
        vec3<float> point;
    } cases[] = {
        // Straight through the region, from before the near plane to beyond the far one.
        {{{100, 100, -0.5f}, {100, 100, 1.5f}}, 0.25f, {100, 100, 0}},
        // Its near cut lies left of the region, at x = -12.5, and its far cut inside, at x = 62.5.
        {{{-50, 100, -0.5f}, {100, 100, 1.5f}}, 0.75f, {62.5f, 100, 1}},
    };
    for (const auto& [line, lambda, point] : cases) {
        ASSERT_TRUE(Select(shape, MeshOf(EPrimitiveType::LineList, line), Edge)) << lambda;
        EXPECT_THAT(mHits[0]->IntersectionPoint(), IsNear(point));
        EXPECT_THAT(Take<float>(&IIntersection::Lambda), ElementsAre(lambda));
    }
}

// A triangle hit through a corner inside is placed where a host's region says; the region learns which
// corners were found outside before it, and which one inside.
TEST_F(ScreenRegionTest, TrianglesHitThroughACornerArePlacedByAHostsRegion) {
    struct Shape : RectangleRegion {
        using RectangleRegion::GetIntersectionPoint;
        vec2<float> GetIntersectionPoint(int, int, int, EVertexState first, EVertexState second,
                                         EVertexState third, NodeState&) override {
            states = {first, second, third};
            return {0.5f, 0.25f};
        }
        std::array<EVertexState, 3> states{};
    } shape;
    shape.Min(vec2<float>(50, 50));
    shape.Max(vec2<float>(150, 150));
    mSelection.SelectionOutput(ESelectionOutput::WorldSpace);
    using enum EVertexState;
    const struct {
        Points triangle;
        std::array<EVertexState, 3> states;
        vec3<float> point;
    } cases[] = {
        {{{100, 100, 0.5f}, {300, 100, 0.5f}, {100, 300, 0.5f}}, {Inside, None, None}, {200, 150, 0.5f}},
        {{{300, 100, 0.5f}, {100, 100, 0.5f}, {300, 300, 0.5f}}, {Outside, Inside, None}, {200, 150, 0.5f}},
        {{{300, 100, 0.5f}, {300, 300, 0.5f}, {100, 100, 0.5f}},
         {Outside, Outside, Inside},
         {250, 200, 0.5f}},
    };
    for (const auto& [triangle, states, point] : cases) {
        ASSERT_TRUE(Select(shape, MeshOf(kTriangles, triangle), Facet)) << point.x;
        EXPECT_EQ(shape.states, states) << point.x;
        EXPECT_THAT(TakePoints(), ElementsAre(IsNear(point)));
    }
}

TEST_F(ScreenRegionTest, ParallelPickRayLooksAlongTheView) {
    SetCamera({}, ADevMatrix::ComputeOrthoProjection({0, 4, 0, 3, 1, 9}, false));
    Use(mPoint);
    EXPECT_THAT(mPoint.GetRay(*mContext).Origin(), IsNear(vec3<float>(1, 2, -1)));
    EXPECT_THAT(mPoint.GetRay(*mContext).Direction(), IsNear(vec3<float>(0, 0, -1)));
}

TEST_F(ScreenRegionTest, CullingKeepsOrDropsAWholeStripEvenBehindTheEye) {
    SetPerspective();
    mSelection.IsCullBackFace(true);
    for (const float start : {2.0f, -5.0f}) {
        // Clockwise as seen from above.
        const auto floor =
            MeshOf(EPrimitiveType::TriangleStrip, {{-1, -1, start}, {-1, -1, 9}, {1, -1, start}, {1, -1, 9}});
        for (const bool frontIsCCW : {false, true}) {
            const ScopedValue front(ObjModel::mFrontIsCCW, frontIsCCW);
            EXPECT_EQ(Select(mEverything, floor, Item), !frontIsCCW);
            mHits.Clear();
            Select(mEverything, floor, Facet);
            EXPECT_EQ(TakeFacets().size(), frontIsCCW ? 0u : 2u) << start;
        }
    }

    const ScopedValue front(ObjModel::mFrontIsCCW, false);
    mSelection.SelectionType(ESelectionType::Inside);
    EXPECT_TRUE(Select(mEverything, MeshOf(kTriangles, {{0, -1, 4}, {0, -1, 9}, {1, -1, 4}}), Item));
    EXPECT_FALSE(Select(mEverything, MeshOf(kTriangles, {{0, -1, 4}, {1, -1, 4}, {0, -1, 9}}), Item));
}

TEST_F(ScreenRegionTest, NearFarClipsNarrowTheDepthRange) {
    mSelection.NearFarClips({0.25f, 0.75f});
    Select(mEverything,
           MeshOf(EPrimitiveType::PointList, {{9, 9, 0.2f}, {9, 9, 0.3f}, {9, 9, 0.7f}, {9, 9, 0.8f}}),
           Vertex);
    EXPECT_THAT(TakeIndices(), ElementsAre(1, 2));

    // A shape of the host's own learns how far from the eye the planes of the narrowed range lie: depth d of
    // a view from 0.5 to 50 lies at 25 / (50 - 49.5 d).
    // It also knows its centre in pixels.
    struct Shape : RectangleRegion {
        vec2<float> Planes() const { return {mNearDistance, mFarDistance}; }
        vec2<float> Centre() const { return mCenter; }
    } shape;
    shape.Min(vec2<float>(20, 40));
    shape.Max(vec2<float>(60, 100));
    SetPerspective();
    for (const vec2<float> clips : {vec2<float>(0, 1), vec2<float>(0.25f, 0.75f)}) {
        mSelection.NearFarClips(clips);
        Use(shape);
        EXPECT_THAT(shape.Planes(), IsNear(25.0f / (50.0f - 49.5f * clips))) << clips.x << ", " << clips.y;
        EXPECT_EQ(shape.Centre(), vec2<float>(40, 70));
    }
}

// A fence reports the mapped lines that cross it for its own collection, and leaves the node's list alone.
TEST_F(ScreenRegionTest, AFenceKeepsTheLinesItReportsToItself) {
    const auto mesh = MeshOf(EPrimitiveType::LineList,
                             {{100, 50, 0.5f}, {100, 150, 0.5f}, {200, 50, 0.5f}, {200, 150, 0.5f}});
    MapLines(*mesh, 2, 2);
    ListOfInts reported;
    mNode.IsLineProcessed(true);
    mNode.LineIndexCacheIntsection(&reported);
    auto fence = Outline<PolygonRegion>({{50, 100}, {250, 100}});
    fence.IsClosed(false);
    mSelection.SelectionType(ESelectionType::Crossing);
    EXPECT_TRUE(Select(fence, mesh, Edge));
    EXPECT_THAT(TakeIndices(), ElementsAre(10, 11));
    EXPECT_TRUE(reported.IsEmpty());
}

TEST_F(ScreenRegionTest, MappedLinesAreReportedOnceOrNotedAsLeavingTheRegion) {
    // Two lines of two triangles each. The first lies within the regions, the second only begins there.
    const auto mesh = MeshOf(kTriangles, Join({Covering({100, 100}, 0.5f), Covering({110, 100}, 0.5f),
                                               Covering({120, 100}, 0.5f), Covering({300, 100}, 0.5f)}));
    MapLines(*mesh, 2, 6);
    ListOfInts reported, uncontained;
    mNode.IsLineProcessed(true);
    mNode.LineIndexCacheIntsection(&reported);
    mNode.LineIndexCacheContain(&uncontained);
    CircleRegion circle({110, 110}, 90);
    RectangleRegion rectangle = Rectangle({20, 20}, {200, 200});

    for (ISelectionRegion* region : std::initializer_list<ISelectionRegion*>{&circle, &rectangle}) {
        for (const ESelectionLevel level : {Facet, Vertex}) {
            reported.Clear();
            uncontained.Clear();
            mSelection.SelectionType(ESelectionType::Touch);
            EXPECT_TRUE(Select(*region, mesh, level));
            EXPECT_FALSE(Select(*region, mesh, level));
            const auto* edge = InterfaceCast<EdgeIntersection>(mHits[1].Get());
            EXPECT_EQ(std::pair(edge->Min(), edge->Max()), std::pair(1, 101));
            EXPECT_THAT(TakeIndices(), ElementsAre(10, 11));

            mSelection.SelectionType(ESelectionType::Inside);
            EXPECT_EQ(Select(*region, mesh, level), region == &circle && level == Facet);
            EXPECT_THAT(TakeIndices(), IsEmpty());
            EXPECT_THAT(std::vector(uncontained.begin(), uncontained.end()), ElementsAre(11));
        }
    }

    // A node known to lie inside reports each line once at its vertices, unless the lines are to be
    // contained, which is for the host to judge.
    mNode.IsAllInside(true);
    for (const ESelectionType type : {ESelectionType::Touch, ESelectionType::Inside}) {
        reported.Clear();
        mSelection.SelectionType(type);
        Select(rectangle, mesh, Vertex);
        const std::vector<int> lines =
            type == ESelectionType::Touch ? std::vector{10, 11} : std::vector<int>();
        EXPECT_EQ(TakeIndices(), lines);
    }
    mNode.IsAllInside(false);

    // Without a list of reported lines, each piece of a line reports it.
    mSelection.SelectionType(ESelectionType::Touch);
    mNode.LineIndexCacheIntsection(nullptr);
    Select(mPoint, mesh, Facet);
    EXPECT_THAT(TakeIndices(), ElementsAre(10, 11));
    for (ISelectionRegion* region : std::initializer_list<ISelectionRegion*>{&circle, &rectangle}) {
        for (const ESelectionLevel level : {Facet, Vertex}) {
            const std::vector<int> expected =
                level == Facet ? std::vector{10, 10, 11} : std::vector{10, 10, 10, 10, 10, 10, 11, 11, 11};
            EXPECT_TRUE(Select(*region, mesh, level));
            EXPECT_EQ(TakeIndices(), expected);
        }
    }
}

TEST_F(ScreenRegionTest, AllInsideNodesKeepToTheirListsAndMeasureFromTheCentre) {
    const auto mesh = MeshOf(kTriangles, Join({Covering({200, 150}, 0.5f), Covering({100, 150}, 0.5f)}),
                             {5, 4, 3, 0, 1, 2, 3, 4, 5});
    CircleRegion circle({200, 150}, 500);
    // A list of vertices in place of the indices is walked to its end, however few indices there are. Its
    // hits are numbered by their places in the list.
    ListOfInts listed;
    for (const int vertex : {5, 4, 3, 2}) {
        listed.Add(vertex);
    }
    mNode.IndexArray(&listed);
    Select(circle,
           MeshOf(kTriangles, Join({Covering({200, 150}, 0.5f), Covering({100, 150}, 0.5f)}), {0, 1, 2}),
           Vertex);
    EXPECT_THAT(TakeIndices(), ElementsAre(0, 1, 2, 3));
    mNode.IndexArray(nullptr);

    ListOfInts faces;
    faces.Add(2);
    faces.Add(1);
    mNode.IsAllInside(true);
    mNode.FaceIndexArray(&faces);
    Select(circle, mesh, ByPrimitive);
    EXPECT_THAT(TakeFacets(), ElementsAre(2, 1));

    mSelection.SelectionHint(ESelectionHint::DistanceToCenter);
    Select(circle, mesh, Facet);
    EXPECT_EQ(mHits[0]->FacetIndex(), 2);
    EXPECT_THAT(TakeDistances(), ElementsAre(FloatNear(0.5f, 1e-5f), FloatNear(0, 1e-5f)));
    mSelection.SelectionOutput(ESelectionOutput::ClipSpace);
    Select(circle, mesh, Vertex);
    ASSERT_EQ(mHits.Count(), 6);
    EXPECT_THAT(mHits[5]->IntersectionPoint(), IsNear(vec3<float>(0, -40.0f / 150, 0.5f)));
    EXPECT_NEAR(mHits[5]->HitDistance(), 40.0f / 150, 1e-5f);
}

TEST_F(ScreenRegionTest, AHostsCreatorAndCallbackSeeEveryHit) {
    struct PlacedFacet : FacetIntersection {
        using FacetIntersection::WorldMatrix;
        void WorldMatrix(SharedMatrix* world) override { Index(static_cast<int>(world->M41)); }
    };
    struct Creator : KestmorIntersectionCreator {
        FacetIntersection* NewFacetIntersection() override {
            return ++requests == 2 ? nullptr : new PlacedFacet;
        }
        int requests = 0;
    } creator;
    // Without a callback nothing aborts.
    EXPECT_TRUE(Select(mEverything, MakeMesh(EPrimitiveType::TriangleStrip, 5), Facet));
    EXPECT_THAT(TakeFacets(), ElementsAre(0, 1, 2));
    EXPECT_FALSE(mWasAborted);

    int calls = 0;
    mSelection.SelectionCB().ClientCBData(&calls);
    mSelection.SelectionCB().OnHitCB(
        [](SelectionCBData& data) { return ++*static_cast<int*>(data.ClientCBData()) == 1; });
    mHits.CurrentCreator(&creator);
    mNode.WorldMatrix(new SharedMatrix(Translation({42, 0, 0, 0})));

    Select(mEverything, MakeMesh(EPrimitiveType::TriangleStrip, 5), Facet);
    EXPECT_THAT(TakeIndices(), ElementsAre(42, 42));
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(mWasAborted);
}

TEST_F(ScreenRegionTest, RefusesWhatItCannotTest) {
    const auto mesh = MeshOf(kTriangles, Covering(kCursor, 0.5f), {0, 1, 2, 0, 1, 70000});
    EXPECT_TRUE(Select(mEverything, mesh, Facet));
    EXPECT_THAT(TakeFacets(), ElementsAre(0));

    EXPECT_FALSE(Select(mEverything, MakeMesh(PatchList(3), 3), ByPrimitive));
    EXPECT_THAT(Messages(), ElementsAre("Invalid primitive type", "Invalid Selection Level"));
    mSelection.SelectionType(ESelectionType::None);
    EXPECT_FALSE(Select(mEverything, mesh, Item) || Select(mEverything, mesh, Edge));
    EXPECT_THAT(Messages(), ElementsAre("Invalid Selection Type", "Invalid Selection Type"));
    mSelection.SelectionType(ESelectionType::Crossing);
    EXPECT_FALSE(Select(mEverything, mesh, Item) || Select(mEverything, mesh, Facet) ||
                 Select(mPoint, mesh, Facet) || Select(mPoint, mesh, Edge) || Select(mPoint, mesh, Vertex));

    // A mesh that has a box but no vertices has nothing to be hit, at any level.
    mSelection.SelectionType(ESelectionType::Touch);
    const Box3 box({0, 0, 0}, {kWindow, 1});
    const AutoPtr<SimpleMesh> empty = new SimpleMesh(kTriangles, nullptr, nullptr, &box);
    for (const ESelectionLevel level : {Item, Facet, Edge, Vertex}) {
        EXPECT_FALSE(Select(mEverything, empty, level)) << static_cast<int>(level);
    }
    EXPECT_THAT(TakeFacets(), IsEmpty());
}

// Without a window size every pixel maps to the centre of the screen; a region around the cursor must not
// answer for what lies there instead.
TEST_F(ScreenRegionTest, EveryRegionRefusesToPickWithoutAWindowSize) {
    const vec2<float> centre = kWindow / 2.0f;
    const auto mesh = MeshOf(kTriangles, Join({Covering(centre, 0.25f), Covering(kCursor, 0.5f)}));
    const Pixels around = {kCursor + vec2<float>(-8, -8), kCursor + vec2<float>(8, -8),
                           kCursor + vec2<float>(8, 8), kCursor + vec2<float>(-8, 8)};
    PolygonRegion polygon;
    LassoRegion lasso;
    for (const vec2<float>& point : around) {
        polygon.Add(point);
        lasso.Add(point);
    }
    CircleRegion circle(kCursor, 8);
    PointRegion point(kCursor, 3);
    RectangleRegion rectangle = Rectangle(kCursor - 8.0f, kCursor + 8.0f);
    const SBox3 centreBox(Box3({centre - 1.0f, 0.25f}, {centre + 1.0f, 0.25f}));
    const std::string refusal =
        "ISelectionRegion2D::Initialize: the region has no window size (WindowSize); it selects nothing";

    vec3<float> projected;
    EXPECT_FALSE(point.IntersectPoint({centre, 0.5f}, *mContext, mSelection, projected, 1));
    EXPECT_THAT(Messages(),
                ElementsAre("PointRegion::IntersectPoint: the region has no window size (WindowSize)"));

    int number = 0;
    for (ISelectionRegion2D* region :
         std::initializer_list<ISelectionRegion2D*>{&rectangle, &point, &circle, &polygon, &lasso}) {
        SCOPED_TRACE(number++);
        for (const ESelectionLevel level : {Item, Facet, Vertex, Edge}) {
            region->Initialize(*mContext, mSelection);
            NodeState state;
            state.SelectionLevel(level);
            EXPECT_EQ(region->CompareToBoundingBox(mSelection, state, centreBox), EISect::Outside);
            state.Is2D(true);
            mContext->SelectionRegion(region);
            EXPECT_FALSE(mesh->SelectTest(*mContext, mSelection, state, nullptr, nullptr, nullptr, &mHits));
            EXPECT_THAT(TakeFacets(), IsEmpty());
            EXPECT_THAT(Messages(), ElementsAre(refusal));
        }
        region->WindowSize(kWindow);
        EXPECT_TRUE(Select(*region, mesh, Facet));
        EXPECT_THAT(TakeFacets(), ElementsAre(1));
    }
    // Set up to select nothing, each kept its own shape.
    EXPECT_EQ(circle.Radius(), 8);
    EXPECT_EQ(rectangle.Min(), kCursor - 8.0f);
}

TEST_F(ScreenRegionTest, WorldPointsFollowTheCameraFarFromTheOrigin) {
    ALocale locale({1e9, 0, 0});
    mContext->ViewLocaleMatrix(new SharedMatrix, &locale, nullptr);
    const auto at = [&](double x, double y) { return locale.ToWorldPoint({x, y, 0.5}); };
    RectangleRegion rectangle;
    rectangle.Min(at(140, 60));
    rectangle.Max(at(50, 150));
    rectangle.Max(vec2<float>(0, 0));
    PolygonRegion polygon;
    polygon.Add(at(0, 0));
    polygon.Add(at(50, 60));
    polygon.Add(at(0, 1));
    polygon.Insert(2, at(200, 60));
    polygon.Add(vec2<float>(0, 0));
    polygon.SetAt(3, at(50, 240));
    polygon.RemoveAt(0);
    CircleRegion circle(kCursor, 50);

    const auto mesh = MeshOf(kTriangles, Covering(kCursor, 0.5f));
    mSelection.SelectionType(ESelectionType::Inside);
    for (ISelectionRegion* region : std::initializer_list<ISelectionRegion*>{&rectangle, &polygon, &circle}) {
        EXPECT_TRUE(Select(*region, mesh, Facet, nullptr, &locale));
        NodeState state;
        EXPECT_EQ(region->CompareToBoundingBox(mSelection, state, {95, 95, 0.4, 105, 105, 0.6}),
                  EISect::Inside);
    }
    EXPECT_THAT(rectangle.Min(), IsNear(vec2<float>(50, 60)));
    EXPECT_EQ(polygon.Get2DPoints()->Count(), 3);
    EXPECT_THAT(polygon.CenterNDC(), IsNear(vec2<float>(-0.5f, 0.2f)));
}

// Points level with two corners, one in a diamond and one beside it, and the corners themselves.
// An item that a vertex inside the region settles is placed at the first such vertex.
TEST_F(ScreenRegionTest, AnItemIsPlacedAtItsFirstVertexInside) {
    mSelection.SelectionOutput(ESelectionOutput::ObjectSpace);
    RectangleRegion rectangle = Rectangle(kCursor, kCursor + 5.0f);
    CircleRegion circle(kCursor + 2.5f, 3);
    const Points points = {{50, 50, 0.5f}, {102, 101, 0.5f}, {103, 103, 0.5f}};
    for (ISelectionRegion* region : std::initializer_list<ISelectionRegion*>{&rectangle, &circle}) {
        for (const EPrimitiveType type : {EPrimitiveType::PointList, EPrimitiveType::LineStrip, kTriangles}) {
            EXPECT_TRUE(Select(*region, MeshOf(type, points), Item));
            EXPECT_THAT(TakePoints(), ElementsAre(points[1])) << ToBits(type);
        }
    }
    PointRegion probe(kCursor + 2.5f, 3);
    EXPECT_TRUE(Select(probe, MeshOf(EPrimitiveType::PointList, points), Item));
    EXPECT_THAT(TakePoints(), ElementsAre(points[1]));
    // An item that must lie inside is placed at its first vertex too.
    mSelection.SelectionType(ESelectionType::Inside);
    EXPECT_TRUE(Select(rectangle, MeshOf(kTriangles, {points[2], points[1], points[2]}), Item));
    EXPECT_THAT(TakePoints(), ElementsAre(points[2]));
    mSelection.SelectionType(ESelectionType::Touch);
    // A vertex that no index names is no part of the item.
    const Points unnamed = {{300, 200, 0.5f}, {310, 200, 0.5f}, {300, 210, 0.5f}, {102, 101, 0.5f}};
    for (ISelectionRegion* region : std::initializer_list<ISelectionRegion*>{&rectangle, &circle}) {
        EXPECT_FALSE(Select(*region, MeshOf(kTriangles, unnamed, {0, 1, 2}), Item));
    }
    // In clip space, as the camera shows it.
    mSelection.SelectionOutput(ESelectionOutput::ClipSpace);
    EXPECT_TRUE(Select(circle, MeshOf(kTriangles, points), Item));
    EXPECT_THAT(TakePoints(), ElementsAre(IsNear(vec3<float>(102 / 200.0f - 1, 1 - 101 / 150.0f, 0.5f))));
}

// A polygon's centre is the centroid of its area, or its first point when it has none.
TEST_F(ScreenRegionTest, APolygonIsCentredOnItsArea) {
    const struct {
        Pixels points;
        vec2<float> centre;
    } cases[] = {{{{100, 30}, {300, 30}, {300, 90}, {100, 90}}, {200, 60}},
                 {{{100, 30}, {200, 30}, {300, 30}}, {100, 30}},
                 {{{100, 30}, {101, 30}, {100, 32}}, {100 + 1 / 3.0f, 30 + 2 / 3.0f}}};
    for (const auto& [points, centre] : cases) {
        auto polygon = Outline<PolygonRegion>(points);
        Use(polygon);
        EXPECT_THAT(polygon.CenterNDC(), IsNear(vec2<float>(centre.x / 200 - 1, 1 - centre.y / 150)));
    }
}

TEST_F(ScreenRegionTest, APolygonFindsOnlyItsOwnPointsLevelWithItsCorners) {
    auto diamond = Outline<PolygonRegion>({{200, 50}, {300, 150}, {200, 250}, {100, 150}});
    const auto points = MeshOf(EPrimitiveType::PointList,
                               {{250, 150, 0.5f}, {350, 150, 0.5f}, {150, 150, 0.5f}, {50, 150, 0.5f}});
    Select(diamond, points, Vertex);
    EXPECT_THAT(TakeIndices(), ElementsAre(0, 2));
}

// A rectangle takes its corners in pixels or in the world, whichever come first; cleared, it takes either
// kind again.
TEST_F(ScreenRegionTest, ARectangleClearedTakesCornersOfEitherKind) {
    const auto points = MeshOf(EPrimitiveType::PointList, {{100, 100, 0.5f}, {150, 150, 0.5f}});
    RectangleRegion rectangle = Rectangle({90, 90}, {110, 110});
    rectangle.Min(vec3<double>(140, 140, 0.5));
    EXPECT_TRUE(Select(rectangle, points, Vertex));
    EXPECT_THAT(TakeIndices(), ElementsAre(0)) << "the world corner comes too late";

    rectangle.Clear();
    EXPECT_TRUE(rectangle.BoundingBox().IsEmpty() && rectangle.BoundingBoxNDC().IsEmpty());
    rectangle.Min(vec3<double>(140, 140, 0.5));
    rectangle.Max(vec3<double>(160, 160, 0.5));
    rectangle.Min(vec2<float>(90, 90));
    EXPECT_TRUE(Select(rectangle, points, Vertex));
    EXPECT_THAT(TakeIndices(), ElementsAre(1));
}

// A polygon edited point by point, in pixels or in the world, has at once the boxes of one given those
// points.
TEST_F(ScreenRegionTest, APolygonsBoxesFollowEachEditOfItsPoints) {
    const auto expectBoxesOf = [&](const PolygonRegion& edited, Pixels points) {
        const auto fresh = Outline<PolygonRegion>(points);
        // World points come back through the projection, to rounding.
        for (const auto& [box, expected] : {std::pair{edited.BoundingBox(), fresh.BoundingBox()},
                                            {edited.BoundingBoxNDC(), fresh.BoundingBoxNDC()}}) {
            EXPECT_THAT(box.min, IsNear(expected.min));
            EXPECT_THAT(box.max, IsNear(expected.max));
        }
    };
    auto polygon = Outline<PolygonRegion>({{50, 50}, {150, 50}, {100, 150}});
    polygon.SetAt(2, vec2<float>(100, 250));
    expectBoxesOf(polygon, {{50, 50}, {150, 50}, {100, 250}});
    polygon.RemoveAt(0);
    expectBoxesOf(polygon, {{150, 50}, {100, 250}});

    PolygonRegion placed;
    placed.WindowSize(kWindow);
    Use(placed);
    for (const vec3<double>& corner : {vec3<double>(50, 50, 0.5), {150, 50, 0.5}, {100, 150, 0.5}}) {
        placed.Add(corner);
    }
    placed.SetAt(0, vec3<double>(10, 20, 0.5));
    expectBoxesOf(placed, {{10, 20}, {150, 50}, {100, 150}});

    // Cleared, it takes points of either kind again, and is only what it is given after.
    placed.Clear();
    EXPECT_TRUE(placed.BoundingBox().IsEmpty());
    for (const vec2<float>& point : {vec2<float>(30, 40), {60, 40}, {45, 90}}) {
        placed.Add(point);
    }
    expectBoxesOf(placed, {{30, 40}, {60, 40}, {45, 90}});
}

// A circle keeps its last radius that is one, and its boxes and centre follow it when moved, before it is
// given a window as after.
TEST_F(ScreenRegionTest, ACircleKeepsItsLastRealRadiusAndFollowsItsCentre) {
    CircleRegion circle({100, 100}, 4);
    circle.Radius(10);
    circle.Radius(-5);
    circle.Center({300, 75});
    Use(circle);
    EXPECT_EQ(circle.BoundingBox(), Box3(290, 65, 0, 310, 85, 0));
    EXPECT_THAT(circle.CenterNDC(), IsNear(vec2<float>(0.5f, 0.5f)));
    EXPECT_THAT(circle.BoundingBoxNDC().min, IsNear(vec3<float>(0.45f, 0.5f - 10.0f / 150, 0)));
    EXPECT_THAT(circle.BoundingBoxNDC().max, IsNear(vec3<float>(0.55f, 0.5f + 10.0f / 150, 0)));
    const auto points = MeshOf(EPrimitiveType::PointList, {{100, 100, 0.5f}, {305, 80, 0.5f}});
    EXPECT_TRUE(Select(circle, points, Vertex));
    EXPECT_THAT(TakeIndices(), ElementsAre(1));

    circle.Center({100, 150});
    EXPECT_THAT(circle.CenterNDC(), IsNear(vec2<float>(-0.5f, 0)));
    Use(circle);
    EXPECT_EQ(circle.BoundingBox(), Box3(90, 140, 0, 110, 160, 0));
    EXPECT_THAT(circle.BoundingBoxNDC().min, IsNear(vec3<float>(-0.55f, -10.0f / 150, 0)));
    EXPECT_THAT(circle.BoundingBoxNDC().max, IsNear(vec3<float>(-0.45f, 10.0f / 150, 0)));
}

// A point's square keeps its last tolerance of a pixel or more, and moves with the point.
TEST_F(ScreenRegionTest, APointKeepsItsLastRealToleranceAndMoves) {
    PointRegion point(kCursor, 3);
    point.Tolerance(0);
    Use(point);
    EXPECT_EQ(point.BoundingBox(), Box3(97, 97, 0, 103, 103, 0));
    point.Tolerance(5);
    point.Point({300, 75});
    EXPECT_THAT(point.CenterNDC(), IsNear(vec2<float>(0.5f, 0.5f)));
    Use(point);
    EXPECT_EQ(point.BoundingBox(), Box3(295, 70, 0, 305, 80, 0));
}

// A triangle that a lasso meets only across a side, with no corner inside, is placed at the start of the
// first side that crosses: here b, of the side from b to c.
TEST_F(ScreenRegionTest, ALassoPlacesATriangleAtTheSideItCrosses) {
    mSelection.SelectionOutput(ESelectionOutput::WorldSpace);
    auto lasso = Outline<LassoRegion>({{90, 90}, {110, 90}, {110, 110}, {90, 110}});
    const Points triangle = {{20, 150, 0.5f}, {100, 20, 0.5f}, {100, 180, 0.5f}};
    ASSERT_TRUE(Select(lasso, MeshOf(kTriangles, triangle), Facet));
    EXPECT_THAT(TakePoints(), ElementsAre(IsNear(triangle[1])));
    // A lasso of one point touches the triangle in which it lies, also after it held more.
    lasso.Clear();
    lasso.Add({80, 100});
    EXPECT_TRUE(Select(lasso, MeshOf(kTriangles, triangle), Facet));
    EXPECT_FALSE(
        Select(lasso, MeshOf(kTriangles, {{120, 20, 0.5f}, {200, 20, 0.5f}, {120, 180, 0.5f}}), Facet));
    mHits.Clear();
    // A lasso of two points is a stroke, which the edges that cross it touch.
    auto stroke = Outline<LassoRegion>({{90, 95}, {110, 105}});
    EXPECT_TRUE(Select(stroke, MeshOf(EPrimitiveType::LineList, {{100, 50, 0.5f}, {100, 150, 0.5f}}), Edge));
    EXPECT_FALSE(Select(stroke, MeshOf(EPrimitiveType::LineList, {{120, 50, 0.5f}, {120, 150, 0.5f}}), Edge));
}

// A lasso selects what a polygon of the same points selects, whether its points came before the window size
// or after, and after a resize.
TEST_F(ScreenRegionTest, ALassoSelectsAsThePolygonWhateverTheOrderOfItsCalls) {
    Points grid;
    for (int row = 0; row < 15; ++row) {
        for (int column = 0; column < 20; ++column) {
            const vec3<float> corner(20.0f * column, 20.0f * row, 0.5f);
            grid.insert(grid.end(), {corner, corner + vec3<float>(20, 0, 0), corner + vec3<float>(0, 20, 0),
                                     corner + vec3<float>(20, 0, 0), corner + vec3<float>(20, 20, 0),
                                     corner + vec3<float>(0, 20, 0)});
        }
    }
    const auto mesh = MeshOf(kTriangles, grid);
    const Pixels square = {{113, 107}, {187, 111}, {191, 186}, {109, 189}};
    const auto facets = [&](ISelectionRegion2D& region, vec2<float> window) {
        region.WindowSize(window);
        region.Initialize(*mContext, mSelection);
        mContext->SelectionRegion(&region);
        NodeState state;
        state.SelectionLevel(Facet);
        mesh->SelectTest(*mContext, mSelection, state, nullptr, nullptr, nullptr, &mHits);
        return TakeFacets();
    };
    const struct {
        const char* name;
        bool windowFirst;
        vec2<float> window;
    } cases[] = {{"the window size first", true, kWindow},
                 {"the points first", false, kWindow},
                 {"resized after the points", true, kWindow / 2.0f}};
    std::set<std::vector<int>> answers;
    for (const auto& [name, windowFirst, window] : cases) {
        SCOPED_TRACE(name);
        PolygonRegion polygon;
        LassoRegion lasso;
        for (ISelectionRegion2D* region : std::initializer_list<ISelectionRegion2D*>{&polygon, &lasso}) {
            if (windowFirst) {
                region->WindowSize(kWindow);
            }
        }
        for (const vec2<float>& point : square) {
            polygon.Add(point);
            lasso.Add(point);
        }
        const std::vector<int> expected = facets(polygon, window);
        EXPECT_GT(expected.size(), 40u);
        EXPECT_EQ(facets(lasso, window), expected);
        answers.insert(expected);
    }
    EXPECT_EQ(answers.size(), 2u) << "the resize moves the square";
}

TEST_F(ScreenRegionTest, LassoIsClosedAndKnowsItsNotch) {
    // A U, open towards the top, whose closing edge is its left side.
    auto lasso = Outline<LassoRegion>(
        {{50, 50}, {80, 50}, {80, 120}, {120, 120}, {120, 50}, {150, 50}, {150, 150}, {50, 150}});
    EXPECT_TRUE(Select(lasso, MeshOf(kTriangles, {{-900, 0, 0.5f}, {900, 0, 0.5f}, {0, 900, 0.5f}}), Facet));
    Use(lasso);
    float distance = 1, lambda = 0;
    EXPECT_TRUE(lasso.TestEdgeIntersect({-0.9f, 0.3f, 0, 1}, {-0.7f, 0.3f, 0, 1}, mSelection, mNode, distance,
                                        lambda));

    mHits.Clear();
    mSelection.SelectionType(ESelectionType::Inside);
    Select(lasso, MeshOf(EPrimitiveType::LineStrip, {{60, 60, 0.5f}, {140, 60, 0.5f}, {140, 140, 0.5f}}),
           Edge);
    EXPECT_THAT(TakeIndices(), ElementsAre(1));
    EXPECT_FALSE(Select(
        lasso, MeshOf(EPrimitiveType::LineStrip, {{60, 60, 0.5f}, {140, 60, 0.5f}, {140, 140, 0.5f}}), Item))
        << "its first edge crosses the notch";
    EXPECT_FALSE(Select(lasso,
                        MeshOf(kTriangles, {{60, 60, 0.5f},
                                            {140, 60, 0.5f},
                                            {60, 140, 0.5f},
                                            {55, 125, 0.5f},
                                            {145, 125, 0.5f},
                                            {100, 145, 0.5f}}),
                        Item))
        << "its first triangle spans the notch, however well the last one lies";

    // Cleared, it is only the outline given after.
    lasso.Clear();
    const Pixels square = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};
    for (const vec2<float>& point : square) {
        lasso.Add(point);
    }
    Use(lasso);
    const vec2<float> center = lasso.CenterNDC();
    auto fresh = Outline<LassoRegion>(square);
    Use(fresh);
    EXPECT_EQ(center, fresh.CenterNDC());
    EXPECT_THAT(center, IsNear(vec2<float>(10 / 200.0f - 1, 1 - 10 / 150.0f))) << "the mean of its points";
    EXPECT_EQ(lasso.GetPoints()->Count(), 4);
    EXPECT_EQ(lasso.BoundingBox(), fresh.BoundingBox());
    EXPECT_EQ(lasso.BoundingBoxNDC(), fresh.BoundingBoxNDC());
}

// Flat under the pixel camera, and again under a perspective that shows every pixel where the flat view does
// while the triangles lie at depths from 1 to 4, so that the grid is several cells deep.
TEST_F(ScreenRegionTest, GridCellsGiveTheFacetsThatTheWholeMeshGives) {
    constexpr float kFar = 50, kNear = 0.5f;
    const vec2<float> scale = 2.0f / kWindow;
    const ADevMatrix perspective(100 * scale.x, 0, 0, 0, 0, -100 * scale.y, 0, 0, -1, 1,
                                 kFar / (kFar - kNear), 1, 0, 0, -kNear * kFar / (kFar - kNear), 0);
    for (const bool deep : {false, true}) {
        SCOPED_TRACE(deep ? "deep, in perspective" : "flat");
        Points points;
        Box3 box(0, 0, 0.4f, 400, 300, 0.6f);
        if (deep) {
            SetCamera({}, perspective);
            box = Box3();
        }
        for (int k = 0; k < 400; ++k) {
            const vec3<float> corner(5 + 20.0f * (k % 20), 5 + 15.0f * (k / 20), 0.5f);
            for (const vec3<float>& pixel :
                 {corner, corner + vec3<float>(4, 0, 0), corner + vec3<float>(0, 4, 0)}) {
                const float depth = 1 + 0.5f * (k % 7);
                points.push_back(deep ? vec3<float>(pixel.x * depth / 100, pixel.y * depth / 100, depth)
                                      : pixel);
                if (deep) {
                    box.Extend(points.back());
                }
            }
        }
        auto polygon = Outline<PolygonRegion>({{20, 20}, {300, 31}, {250, 140}, {290, 280}, {30, 250}});
        Select(polygon, MeshOf(kTriangles, points), Facet);
        const std::vector<int> expected = TakeFacets();
        ASSERT_GT(expected.size(), 100u);

        AccGrid grid(16);
        ASSERT_TRUE(grid.Build(400, kTriangles, 1200, 3, points[0].Data(), 1200, false, nullptr, box));
        EXPECT_EQ(grid.Dimensions().z > 1, deep);
        mNode.SelectionLevel(Facet);
        _ArrayList<NodeState*> cells;
        ASSERT_EQ(polygon.TestToAccGrid(box, kTriangles, {}, nullptr, &grid, mSelection, mNode, cells),
                  EGridTestStatus::CellsCollected);
        std::set<EISect> statuses;
        for (NodeState* cell : cells) {
            float distance = 1;
            int index = -1;
            polygon.TestVerticesToBox(1200, 3, points[0].Data(), kTriangles, {}, nullptr, mSelection, *cell,
                                      distance, index, nullptr);
            polygon.CollectFacets(1200, nullptr, false, kTriangles, nullptr, nullptr, mSelection, *cell,
                                  &mHits);
            statuses.insert(cell->CellStatus());
            delete cell;
        }
        std::vector<int> inCells = expected;
        std::erase_if(inCells, [&](int facet) { return grid.CrossingTriangles().Contains(facet); });
        EXPECT_THAT(TakeFacets(), testing::UnorderedElementsAreArray(inCells));
        EXPECT_LT(cells.Count(), std::ssize(grid.Cells()));
        if (deep) {
            // Seen in perspective each deep cell reaches across the outline, but a small box within it lies
            // inside.
            NodeState state;
            EXPECT_EQ(
                polygon.CompareToModelBox(Box3(2, 2, 2, 2.4f, 2.4f, 2.2f), {}, nullptr, mSelection, state),
                EISect::Inside);
            EXPECT_TRUE(state.IsAllInside());
            continue;
        }
        EXPECT_THAT(statuses, ElementsAre(EISect::Intersect, EISect::Inside));
        mNode.SelectionLevel(Item);
        EXPECT_EQ(polygon.TestToAccGrid(box, kTriangles, {}, nullptr, &grid, mSelection, mNode, cells = {}),
                  EGridTestStatus::Accepted);
        std::ranges::for_each(cells, std::default_delete<NodeState>());
    }
}

// Cells that hold no triangle do not count against an item that must lie inside.
TEST_F(ScreenRegionTest, EmptyGridCellsDoNotRejectAContainedItem) {
    // Eight triangles in each of two opposite corners, so that a grid of a triangle a cell has cells between.
    Points points;
    for (int k = 0; k < 8; ++k) {
        for (const vec2<float> corner : {vec2<float>(5, 5), vec2<float>(390, 290)}) {
            points.insert(points.end(),
                          {{corner, 0.5f}, {corner.x + 4, corner.y, 0.5f}, {corner.x, corner.y + 4, 0.5f}});
        }
    }
    const Box3 box(0, 0, 0.4f, 400, 300, 0.6f);
    AccGrid grid(1);
    ASSERT_TRUE(grid.Build(16, kTriangles, 48, 3, points[0].Data(), 48, false, nullptr, box));
    ASSERT_GT(grid.Cells().size(), 4u);
    auto band = Outline<PolygonRegion>({{0, 0}, {40, 0}, {400, 260}, {400, 300}, {360, 300}, {0, 40}});
    mSelection.SelectionType(ESelectionType::Inside);
    EXPECT_TRUE(Select(band, MeshOf(kTriangles, points), Item));
    mNode.SelectionLevel(Item);
    _ArrayList<NodeState*> cells;
    EXPECT_EQ(band.TestToAccGrid(box, kTriangles, {}, nullptr, &grid, mSelection, mNode, cells),
              EGridTestStatus::CellsCollected);
    EXPECT_EQ(cells.Count(), 2);
    for (NodeState* cell : cells) {
        EXPECT_FALSE(cell->VertexIndexArray()->IsEmpty());
    }
    std::ranges::for_each(cells, std::default_delete<NodeState>());
}

// A list of vertices longer than the indices walks them no further than they go: the host's fourth index
// lies past the three it gives.
TEST_F(ScreenRegionTest, CollectedVerticesComeFromNoIndexPastTheStream) {
    const Points points = {{100, 100, 0.5f}, {110, 100, 0.5f}, {100, 110, 0.5f}, {120, 120, 0.5f}};
    const int indices[] = {1, 2, 3, 0};
    ListOfInts listed;
    for (const int vertex : {0, 1, 2, 3}) {
        listed.Add(vertex);
    }
    Use(mEverything);
    NodeState state = mNode;
    state.SelectionLevel(Vertex);
    state.VertexIndexArray(&listed);
    float distance = 1;
    int index = -1;
    mEverything.TestVerticesToBox(4, 3, points[0].Data(), EPrimitiveType::PointList, {}, nullptr, mSelection,
                                  state, distance, index, nullptr);
    EXPECT_TRUE(mEverything.CollectVertices(3, indices, false, EPrimitiveType::PointList, nullptr, nullptr,
                                            mSelection, state, &mHits));
    EXPECT_THAT(TakeIndices(), ElementsAre(0, 1, 2));

    // Nothing is collected without a list to collect into.
    EXPECT_FALSE(mEverything.CollectVertices(3, indices, false, EPrimitiveType::PointList, nullptr, nullptr,
                                             mSelection, state, nullptr));
}

class ClientArrayPickTest : public ScreenRegionTest {
protected:
    ClientArrayPickTest() {
        mSelection.SelectionLevel(Item);
        mSelection.SelectionOutput(ESelectionOutput::ObjectSpace);
    }

    bool Pick(ISelectionRegion& region, EPrimitiveType type, const Points& points) {
        Use(region);
        return Sys::Drawing().HitTestPrimitive(*mContext, mSelection, type, points.data(), std::ssize(points),
                                               this, &mHits);
    }
};

TEST_F(ClientArrayPickTest, NearestItemWinsInAnyOrderEvenWhenClickedAtACorner) {
    mSelection.SelectionHint(ESelectionHint::NearestOnly);
    EXPECT_TRUE(Pick(mPoint, kTriangles, {{99, 99, 0.25f}, {200, 99, 0.25f}, {99, 200, 0.25f}}));
    EXPECT_TRUE(Pick(mPoint, kTriangles, Covering(kCursor, 0.6f)));
    EXPECT_FALSE(Pick(mEverything, kTriangles, Covering(kCursor, 0.1f)));
    EXPECT_EQ(mHits[0]->HitID(), this);
    EXPECT_THAT(TakePoints(), ElementsAre(IsNear(vec3<float>(kCursor, 0.25f))));
}

TEST_F(ClientArrayPickTest, AnItemCrossedByAnAreaIsPlacedAtItsFirstVertex) {
    RectangleRegion small = Rectangle(kCursor, kCursor + 5.0f);
    const Points triangle = Covering(kCursor, 0.5f), line{{0, 102, 0.5f}, {300, 102, 0.5f}};
    Pick(small, kTriangles, triangle);
    Sys::Drawing().HitTestLine(*mContext, mSelection, line[0], line[1], this, &mHits);
    EXPECT_THAT(TakePoints(), ElementsAre(triangle[0], line[0]));

    // Points are placed at the first of them within the area, which measures no distance to them.
    const Points points = {{50, 50, 0.5f}, {102, 101, 0.5f}, {103, 103, 0.5f}};
    Pick(small, EPrimitiveType::PointList, points);
    EXPECT_EQ(mHits[0]->HitDistance(), -1);
    EXPECT_THAT(TakePoints(), ElementsAre(points[1]));
}

// A query that wants no points gets none, from client arrays or from a mesh, at any level.
TEST_F(ClientArrayPickTest, AQueryThatWantsNoPointsGetsNone) {
    mSelection.SelectionOutput(ESelectionOutput::NoPoint);
    const Points triangle = Covering(kCursor, 0.5f);
    RectangleRegion small = Rectangle(kCursor, kCursor + 5.0f);
    for (ISelectionRegion* region : std::initializer_list<ISelectionRegion*>{&small, &mPoint}) {
        ASSERT_TRUE(Pick(*region, kTriangles, triangle));
        for (const ESelectionLevel level : {Item, Facet, Edge, Vertex}) {
            Select(*region, MeshOf(kTriangles, triangle), level);
        }
        EXPECT_THAT(TakePoints(), testing::Each(vec3<float>(0.0f)));
    }
}

// Taken whole, an item lies inside an area when all of it does: in a convex area its corners settle it, in a
// concave one its edges must keep inside too; a probe holds nothing inside.
TEST_F(ClientArrayPickTest, AnItemInsideAnAreaLiesWhollyWithinIt) {
    mSelection.SelectionType(ESelectionType::Inside);
    const Points triangle = Covering(kCursor, 0.5f);
    RectangleRegion around = Rectangle({50, 50}, {150, 150});
    RectangleRegion short_ = Rectangle({50, 50}, {120, 150});
    // A U whose notch the triangle's upper edge crosses, while its corners lie in the arms and the base.
    auto notched = Outline<PolygonRegion>(
        {{50, 50}, {90, 50}, {90, 120}, {110, 120}, {110, 50}, {150, 50}, {150, 150}, {50, 150}});
    auto square = Outline<PolygonRegion>({{50, 50}, {150, 50}, {150, 150}, {50, 150}});
    const std::pair<ISelectionRegion*, bool> cases[] = {
        {&around, true}, {&short_, false}, {&notched, false}, {&square, true}, {&mPoint, false}};
    int number = 0;
    for (const auto& [region, inside] : cases) {
        EXPECT_EQ(Pick(*region, kTriangles, triangle), inside) << number++;
        // Placed at its first vertex, as a mesh is.
        EXPECT_EQ(TakePoints(), inside ? Points{triangle[0]} : Points()) << number;
    }
}

// Every level finds in client arrays what it finds in a mesh of the same elements.
TEST_F(ClientArrayPickTest, EveryLevelFindsWhatAMeshOfTheSameElementsFinds) {
    // The second triangle has an edge through the cursor; the second line has a vertex beside it.
    const Points triangles = Join(
        {Covering(kCursor, 0.5f), Covering(kCursor + vec2<float>(0, 20), 0.4f), Covering({300, 200}, 0.5f)});
    const Points lines = {{80, 100, 0.5f}, {120, 100, 0.5f}, {102, 103, 0.5f}, {350, 60, 0.5f}};
    RectangleRegion small = Rectangle(kCursor - 5.0f, kCursor + 5.0f);
    int found = 0;
    for (ISelectionRegion* region : std::initializer_list<ISelectionRegion*>{&mEverything, &small, &mPoint}) {
        for (const auto& [type, points] :
             {std::pair{kTriangles, triangles}, {EPrimitiveType::LineList, lines}}) {
            for (const ESelectionLevel level : {Facet, Edge, Vertex}) {
                Select(*region, MeshOf(type, points), level);
                const std::vector<int> expected = TakeIndices();
                mSelection.SelectionLevel(level);
                Pick(*region, type, points);
                found += std::ssize(expected);
                EXPECT_EQ(TakeIndices(), expected) << static_cast<int>(level);
            }
        }
    }
    EXPECT_GT(found, 30);
}

TEST_F(ClientArrayPickTest, FewIndicesMayNameHighVertices) {
    mSelection.SelectionLevel(Vertex);
    Use(mEverything);
    const Points points(901, {kCursor, 0.5f});
    const std::uint16_t indices[] = {5, 900, 5};
    EXPECT_TRUE(Sys::Drawing().HitTestLineStrip(*mContext, mSelection, points.data(), 901, this, &mHits,
                                                indices, 3, true));
    EXPECT_THAT(TakeIndices(), ElementsAre(0, 1));
}

TEST_F(ClientArrayPickTest, ACulledBoxShowsItsNearFaceFromEverySide) {
    const ScopedValue front(ObjModel::mFrontIsCCW, false);
    mSelection.IsCullBackFace(true);
    const SBox3 box(-1, -1, -1, 1, 1, 1);
    for (int side = 0; side < 6; ++side) {
        vec3<float> normal, up;
        normal[side / 2] = side % 2 ? 1 : -1;
        up[(side / 2 + 1) % 3] = 1;
        SetCamera(ADevMatrix::LookAtMatrix(normal * 5.0f, {}, up),
                  ADevMatrix::ComputeOrthoProjection(4, 3, 1, 9, true));
        for (const vec2<float> offset : Pixels{{60, 10}, {-60, -10}}) {
            PointRegion point(kWindow / 2.0f + offset, 1);
            Use(point);
            EXPECT_FALSE(Sys::Drawing().HitTestBox(*mContext, mSelection, box, false, this, &mHits));
            ASSERT_TRUE(Sys::Drawing().HitTestBox(*mContext, mSelection, box, true, this, &mHits));
            EXPECT_NEAR(Dot(TakePoints()[0], normal), 1, 1e-4f) << side;
        }
    }
}

// Seen aslant, a wire box is hit on each of its twelve edges, which join the corners that differ along one
// axis, and nowhere else.
TEST_F(ClientArrayPickTest, AWireBoxIsHitOnEachOfItsEdges) {
    SetCamera(ADevMatrix::LookAtMatrix({5, 7, 11}, {}, {0, 1, 0}),
              ADevMatrix::ComputeOrthoProjection(8, 6, 1, 40, true));
    const SBox3 box(-1, -1, -1, 1, 1, 1);
    int edges = 0;
    for (int a = 0; a < 8; ++a) {
        for (const int axis : {1, 2, 4}) {
            if ((a & axis) == 0) {
                PointRegion point(PixelOf(vec3<float>((box[a] + box[a | axis]) * 0.5)), 1);
                Use(point);
                EXPECT_TRUE(Sys::Drawing().HitTestBox(*mContext, mSelection, box, false, this, &mHits))
                    << a << " to " << (a | axis);
                ++edges;
            }
        }
    }
    EXPECT_EQ(edges, 12);
    PointRegion centre(PixelOf({}), 1);
    Use(centre);
    EXPECT_FALSE(Sys::Drawing().HitTestBox(*mContext, mSelection, box, false, this, &mHits));
    EXPECT_TRUE(Sys::Drawing().HitTestBox(*mContext, mSelection, box, true, this, &mHits));
}

TEST_F(ClientArrayPickTest, ABitmapCoversItsPixelsAndLeavesTheRegionAsItWas) {
    SetPerspective();
    mContext->WorldMatrix(new SharedMatrix(Translation({3, 4, 5, 0})));
    AutoPtr<ASimpleTexture> bitmap;
    mDevice->CreateTexture({.width = 16, .height = 8, .format = EFORMAT_R16_UINT}, nullptr, {}, bitmap);
    Use(mPoint);
    const ADevMatrix before = *mPoint.ViewProjMatrix();
    const auto isHitAt = [&](float x, float y) {
        return Sys::Drawing().HitTestBitmap(*mContext, mSelection, {x, y}, bitmap, this, nullptr);
    };
    EXPECT_TRUE(isHitAt(85, 93));
    EXPECT_FALSE(isHitAt(83, 93) || isHitAt(85, 91) || isHitAt(101, 99));
    EXPECT_TRUE(*mPoint.ViewProjMatrix() == before);
}

} // namespace
} // namespace Vyr::Devices
