/*
 * Picks geometry that is made of parts, such as instances, split meshes, levels of detail and
 * symbol sets, and checks which part a hit names and where it is placed. Each test builds its
 * geometry, sets `mSelection` and `mState`, and calls `Select`, which adds to the hits collected
 * so far. `Each` reads a property and leaves the hits in place, whereas `Take` also empties the
 * list, so it comes last when several properties are checked.
 */
#include "MeshPickFixture.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/geometry/LODMesh.h"
#include "vyr/geometry/SplitMesh.h"
#include "vyr/geometry/SymbolSet.h"
#include "vyr/objects/math/Locale.h"
#include "vyr/selection/PointRegion.h"
#include "vyr/selection/PolygonRegion.h"
#include "vyr/selection/RayRegion.h"
#include "vyr/selection/RectangleRegion.h"

namespace Vyr::Devices {
namespace {

using testing::ElementsAre;

class CompositeSelectionTest : public MeshPickTest {
protected:
    static RectangleRegion WholeWindow() {
        RectangleRegion rectangle;
        rectangle.Min(vec2<float>());
        rectangle.Max(kWindow);
        return rectangle;
    }

    // `Update` must follow the last `Add`, because picking sees only the symbols that were there
    // at the latest update.
    AutoPtr<ASymbolSet> SymbolsAt(std::initializer_list<Point> anchors) {
        AutoPtr<ASymbolSet> symbols = new ASymbolSet(mDevice);
        for (const Point& anchor : anchors) {
            symbols->Add({0, anchor});
        }
        symbols->Update();
        return symbols;
    }
};

TEST_F(CompositeSelectionTest, InstancesAreHitWhereTheyAreDrawnAndNamed) {
    // Each is a triangle two wide; the item lifts them all by 5.
    const auto mesh =
        InstancesOf(*MakeMesh(EPrimitiveType::TriangleList, 3), {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    const Box3 boxBefore = mesh->ModelBox();
    const AutoPtr<RenderItem> item = new RenderItem;
    item->WorldMatrix(new SharedMatrix(Translation({0, 5, 0, 0})));
    mSelection.SelectionOutput(ESelectionOutput::WorldSpace);

    // Instance 1 is drawn from x = 10 to 12, so only its corner at 12 lies beyond 11.5; instance
    // 2, from 20 to 22, is in the cube with all three corners.
    CubeRegion cube = CubeBetween({11.5f, 4, -1}, {30, 7, 1});
    EXPECT_TRUE(Select(cube, mesh, ESelectionLevel::Vertex, nullptr, item));
    EXPECT_THAT(Each<int>(&IIntersection::InstanceID), ElementsAre(1, 2, 2, 2));
    EXPECT_THAT(Take<Point>(&IIntersection::IntersectionPoint),
                ElementsAre(Point(12, 5, 0), Point(20, 5, 0), Point(21, 6, 0), Point(22, 5, 0)));

    mSelection.SelectionType(ESelectionType::Inside);
    EXPECT_TRUE(Select(cube, mesh, ESelectionLevel::Item, nullptr, item));
    EXPECT_THAT(Take<int>(&IIntersection::InstanceID), ElementsAre(2));
    // Without the item nothing lifts the triangles, which then end at y = 1, below the cube's
    // lower face at 4.
    EXPECT_FALSE(Select(cube, mesh, ESelectionLevel::Item));
    EXPECT_FALSE(Select(cube, AutoPtr<InstancedMesh>(new InstancedMesh), ESelectionLevel::Item));
    // Picking goes through the instances one by one but must leave no trace of that in the mesh or
    // the node state.
    EXPECT_EQ(mesh->ModelBox(), boxBefore);
    EXPECT_EQ(mState.InstanceID(), -1);

    // A node that the host knows to lie inside has every instance taken, each under its own number.
    mSelection.SelectionType(ESelectionType::Touch);
    mState.IsAllInside(true);
    EXPECT_TRUE(Select(cube, mesh, ESelectionLevel::Item, nullptr, item));
    EXPECT_THAT(Take<int>(&IIntersection::InstanceID), ElementsAre(0, 1, 2));
    EXPECT_EQ(mState.InstanceID(), -1);
}

TEST_F(CompositeSelectionTest, APartWithinTheDepthRangeDoesNotExcuseTheNextFromIt) {
    const auto dot = MeshOf(EPrimitiveType::PointList, {{0, 0, 0}});
    // Only depths from 0 to 1 can be hit, so the parts at 2 and -1 drop out. They follow one that
    // passes, whose result must not be carried over to them.
    const std::vector<Point> places = {{0, 0, 0.5f}, {0, 0, 2}, {0, 0, -1}, {0.5f, 0, 0.5f}};
    const AutoPtr<ASplitMesh> split = new ASplitMesh;
    for (const Point& place : places) {
        split->AddMesh(MeshOf(EPrimitiveType::PointList, {place}));
    }
    RectangleRegion window = WholeWindow();

    Select(window, InstancesOf(*dot, places), ESelectionLevel::Vertex);
    EXPECT_THAT(Take<int>(&IIntersection::InstanceID), ElementsAre(0, 3));
    Select(window, split, ESelectionLevel::Vertex);
    // A split mesh reports the part that was hit, not itself.
    EXPECT_THAT(Take<IRenderGeom*>(&IIntersection::HitGeom), ElementsAre((*split)[0], (*split)[3]));
}

TEST_F(CompositeSelectionTest, PartsAreFoundInAnotherLocaleAndPassOnAnAbort) {
    const auto mesh = InstancesOf(*MeshOf(EPrimitiveType::PointList, {{0, 0, 0}}), {{0, 0, 0}, {10, 0, 0}});
    const ALocale locale({1000, 0, 0});
    // The locale moves the instances to x = 1000 and 1010, and only the second lies between 1009
    // and 1011.
    CubeRegion cube = CubeBetween({1009, -1, -1}, {1011, 1, 1});
    // Returning true asks for the pick to stop, and the request must get from the part's test to
    // the caller's state.
    mSelection.SelectionCB().OnHitCB([](SelectionCBData&) { return true; });

    Select(cube, mesh, ESelectionLevel::Item, &locale);
    EXPECT_THAT(Take<int>(&IIntersection::InstanceID), ElementsAre(1));
    EXPECT_TRUE(mState.IsAborted());
}

TEST_F(CompositeSelectionTest, OnlyTheFinestLevelOfDetailIsPicked) {
    const auto dot = [&] { return MeshOf(EPrimitiveType::PointList, {{0, 0, 0}}); };
    const AutoPtr<LODMesh> levels = new LODMesh;
    CubeRegion cube = CubeBetween(Point(-1), Point(1));
    EXPECT_FALSE(Select(cube, levels, ESelectionLevel::Item));

    const auto finest = dot();
    levels->AddMesh(2, dot());
    // The finest level has the highest number, 9. It is added between the others so that neither
    // the first nor the last one added would pass for it.
    levels->AddMesh(9, finest);
    levels->AddMesh(5, dot());
    EXPECT_TRUE(Select(cube, levels, ESelectionLevel::Item));
    EXPECT_THAT(Take<IRenderGeom*>(&IIntersection::HitGeom), ElementsAre(finest.Get()));
}

TEST_F(CompositeSelectionTest, SymbolsAreHitAtTheAnchorsOfTheLastUpdate) {
    const auto symbols = SymbolsAt({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    // This symbol lies within the cube but is added after the update, so no hit may name it.
    symbols->Add({0, {1.5f, 0, 0}});
    CubeRegion cube = CubeBetween({0.5f, -1, -1}, {3, 1, 1});
    mSelection.SelectionOutput(ESelectionOutput::ObjectSpace);

    EXPECT_TRUE(Select(cube, symbols, ESelectionLevel::ByPrimitive));
    EXPECT_THAT(Each<int>(&IIntersection::Index), ElementsAre(1, 2));
    EXPECT_THAT(Take<Point>(&IIntersection::IntersectionPoint), ElementsAre(Point(1, 0, 0), Point(2, 0, 0)));
    EXPECT_EQ(mState.Vertices(), nullptr);

    EXPECT_TRUE(Select(cube, symbols, ESelectionLevel::Item));
    // An item gives one hit, placed at the first symbol that the cube holds.
    EXPECT_THAT(Take<Point>(&IIntersection::IntersectionPoint), ElementsAre(Point(1, 0, 0)));
    mSelection.SelectionType(ESelectionType::Inside);
    // The symbol at x = 0 lies outside the cube, which is enough to rule out the whole set.
    EXPECT_FALSE(Select(cube, symbols, ESelectionLevel::Item));

    EXPECT_FALSE(Select(cube, AutoPtr<ASymbolSet>(new ASymbolSet(mDevice)), ESelectionLevel::Vertex));
    // Symbols have no facets, which is a plain miss. Only the level `None` is reported as invalid,
    // hence the single message below.
    EXPECT_FALSE(Select(cube, symbols, ESelectionLevel::Facet));
    EXPECT_FALSE(Select(cube, symbols, ESelectionLevel::None));
    EXPECT_THAT(Messages(), ElementsAre(testing::HasSubstr("Invalid Selection Level")));
    EXPECT_EQ(mHits.Count(), 0);
}

TEST_F(CompositeSelectionTest, SymbolsThatAreAllInsideAreProjectedLikeAnyOthers) {
    mContext->ProjMatrix(new SharedMatrix(ADevMatrix::ComputeFOVProjection(1, 1, 1, 10, true)));
    mSelection.SelectionOutput(ESelectionOutput::ClipSpace);
    const auto symbols = SymbolsAt({{1, 0, 4}, {0, 2, 8}});
    RectangleRegion window = WholeWindow();

    Select(window, symbols, ESelectionLevel::Vertex);
    EXPECT_THAT(Each<int>(&IIntersection::Index), ElementsAre(0, 1));
    const std::vector<Point> tested = Take<Point>(&IIntersection::IntersectionPoint);
    ASSERT_EQ(tested.size(), 2u);
    // The projection scales x by 1 / tan(0.5) and divides by the depth: x = 1 at depth 4 gives
    // 0.25 / tan(0.5).
    EXPECT_FLOAT_EQ(tested[0].x, 0.25f / std::tan(0.5f));
    // The flag spares the symbols their test against the window, but the points must still come
    // out projected, exactly as before.
    mState.IsAllInside(true);
    Select(window, symbols, ESelectionLevel::Vertex);
    EXPECT_THAT(Each<int>(&IIntersection::Index), ElementsAre(0, 1)) << "and numbered alike";
    EXPECT_EQ(Take<Point>(&IIntersection::IntersectionPoint), tested);
}

// What lies wholly within a polygon is hit without a test of its elements, at the place that the region
// gives; only culled triangles are tested, since all of them may face away.
TEST_F(CompositeSelectionTest, WhatLiesWhollyWithinAHostsPolygonIsPlacedByTheRegion) {
    // The override would hide the other overloads of the same name; the using-declaration keeps
    // them visible.
    struct Fence : PolygonRegion {
        using PolygonRegion::GetIntersectionPoint;
        vec3<float> GetIntersectionPoint(IRenderGeom*, NodeState&) override { return {7, 8, 9}; }
    } fence;
    fence.WindowSize(kWindow);
    for (const vec2<float>& corner : {vec2<float>(10, 10), {390, 10}, {390, 290}, {10, 290}}) {
        fence.Add(corner);
    }
    mSelection.SelectionOutput(ESelectionOutput::ObjectSpace);
    const Point placed(7, 8, 9), corner(0.1f, 0.1f, 0.5f);
    // Both anchors project well within the fence, so the hit takes the region's point and not an
    // anchor.
    EXPECT_TRUE(Select(fence, SymbolsAt({corner, {0.2f, 0, 0.5f}}), ESelectionLevel::Item));
    EXPECT_THAT(Take<Point>(&IIntersection::IntersectionPoint), ElementsAre(placed));

    const auto triangle =
        MeshOf(EPrimitiveType::TriangleList, {corner, {0.1f, 0.3f, 0.5f}, {0.3f, 0.1f, 0.5f}});
    const auto line = MeshOf(EPrimitiveType::LineList, {corner, {0.3f, 0.1f, 0.5f}});
    for (const bool culls : {false, true}) {
        mSelection.IsCullBackFace(culls);
        for (SimpleMesh* mesh : {triangle.Get(), line.Get()}) {
            // A fresh state for each pick keeps what one pick has set there from reaching the
            // next.
            mState = NodeState();
            EXPECT_TRUE(Select(fence, mesh, ESelectionLevel::Item));
        }
        EXPECT_THAT(Take<Point>(&IIntersection::IntersectionPoint),
                    ElementsAre(culls ? corner : placed, placed))
            << culls;
    }
}

// The triangles of a node known to lie inside are placed where a host's region says, as an item and as
// facets: here half way to the second corner and a quarter of the way to the third.
TEST_F(CompositeSelectionTest, TrianglesKnownToLieInsideArePlacedByAHostsRegion) {
    struct Fence : PolygonRegion {
        using PolygonRegion::GetIntersectionPoint;
        vec2<float> GetIntersectionPoint(int, int, int, EVertexState, EVertexState, EVertexState,
                                         NodeState&) override {
            // The two numbers are weights for the edges from the first corner to the second and to
            // the third.
            return {0.5f, 0.25f};
        }
    } fence;
    fence.WindowSize(kWindow);
    for (const vec2<float>& corner : {vec2<float>(10, 10), {390, 10}, {390, 290}, {10, 290}}) {
        fence.Add(corner);
    }
    mSelection.SelectionOutput(ESelectionOutput::ObjectSpace);
    const auto triangle =
        MeshOf(EPrimitiveType::TriangleList, {{0.1f, 0.1f, 0.5f}, {0.1f, 0.3f, 0.5f}, {0.3f, 0.1f, 0.5f}});
    for (const ESelectionLevel level : {ESelectionLevel::Item, ESelectionLevel::Facet}) {
        mState = NodeState();
        mState.IsAllInside(true);
        EXPECT_TRUE(Select(fence, triangle, level));
        const std::vector<Point> points = Take<Point>(&IIntersection::IntersectionPoint);
        ASSERT_EQ(points.size(), 1u) << static_cast<int>(level);
        // From the corner (0.1, 0.1), half of the first edge adds 0.1 to y and a quarter of the
        // second adds 0.05 to x, which gives (0.15, 0.2). Rounding calls for a tolerance.
        EXPECT_LT(Length(points[0] - Point(0.15f, 0.2f, 0.5f)), 1e-6f) << static_cast<int>(level);
    }
}

TEST_F(CompositeSelectionTest, ProbesKeepTheSetWithTheNearestSymbol) {
    // The symbol at depth 0.1 is the nearest of all but lies off to the side, where neither probe
    // meets it. The set's nearest hit is thus its second symbol, at 0.25.
    const auto near = SymbolsAt({{0, 0, 0.9f}, {0, 0, 0.25f}, {0.5f, 0, 0.1f}});
    const auto far = SymbolsAt({{0, 0, 0.5f}});
    PointRegion point(kWindow / 2.0f, 2);
    RayRegion ray;
    mSelection.SelectionHint(ESelectionHint::NearestOnly);
    for (ISelectionRegion* probe : std::initializer_list<ISelectionRegion*>{&point, &ray}) {
        // The far set is hit while the list is empty, and the near one then replaces it. Picked
        // again, the far set fails, because 0.5 lies behind the 0.25 already found.
        EXPECT_TRUE(Select(*probe, far, ESelectionLevel::Item));
        EXPECT_TRUE(Select(*probe, near, ESelectionLevel::Item));
        EXPECT_FALSE(Select(*probe, far, ESelectionLevel::Item));
        EXPECT_THAT(Take<float>(&IIntersection::HitDistance), ElementsAre(0.25f));
    }
    // Without the hint every set that is hit is kept, the far one after the near one too.
    mSelection.SelectionHint(ESelectionHint::None);
    for (ISelectionRegion* probe : std::initializer_list<ISelectionRegion*>{&point, &ray}) {
        EXPECT_TRUE(Select(*probe, near, ESelectionLevel::Item));
        EXPECT_TRUE(Select(*probe, far, ESelectionLevel::Item));
        // `Take` also clears the list here, so the ray starts without the hits of the point.
        EXPECT_EQ(Take<float>(&IIntersection::HitDistance).size(), 2u);
    }
}

} // namespace
} // namespace Vyr::Devices
