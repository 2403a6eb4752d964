// What the meshes answer to a selection region: which of their elements they test, and the hits they give.

#include "selection/MeshPickFixture.h"
#include "support/TestAllocator.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/geometry/SplitMesh.h"
#include "vyr/geometry/SymbolSet.h"
#include "vyr/selection/CircleRegion.h"
#include "vyr/selection/PointRegion.h"
#include "vyr/selection/PolygonRegion.h"
#include "vyr/selection/RectangleRegion.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace Vyr::Devices {
namespace {

using ESelectionLevel::Item, ESelectionLevel::Vertex;
using ESelectionType::Touch, ESelectionType::Crossing, ESelectionType::Inside;
using testing::ElementsAre;

class MeshPicks : public MeshPickTest {
protected:
    static RectangleRegion Rectangle(vec2<float> min, vec2<float> max) {
        RectangleRegion rectangle;
        rectangle.Min(min);
        rectangle.Max(max);
        return rectangle;
    }

    static PolygonRegion Fence(vec2<float> from, vec2<float> to) {
        PolygonRegion fence;
        fence.IsClosed(false);
        fence.WindowSize(kWindow);
        fence.Add(from);
        fence.Add(to);
        return fence;
    }

    /// Two lines along the left and the bottom of its box, which runs from (100, 75) to (300, 225) in pixels;
    /// the box's top right corner is empty.
    AutoPtr<SimpleMesh> Corner() {
        return MeshOf(EPrimitiveType::LineList,
                      {{-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}});
    }

    RectangleRegion mWindow = Rectangle({0, 0}, kWindow);
};

TEST_F(MeshPicks, AnItemIsHitOnlyAsItsSelectionTypeAsks) {
    const auto mesh = Corner();
    RectangleRegion emptyCorner = Rectangle({250, 80}, {290, 120});
    RectangleRegion acrossBottom = Rectangle({190, 200}, {210, 250});
    PolygonRegion fenceMissing = Fence({250, 80}, {290, 120});
    PolygonRegion fenceAcross = Fence({200, 200}, {200, 250});
    // It holds every vertex, but not the box's empty corner.
    CircleRegion aroundLines({150, 175}, 170);
    PointRegion onBottom({200, 225}, 3);
    const struct {
        const char* name;
        ISelectionRegion* region;
        ESelectionType type;
        bool hit;
    } cases[] = {
        {"an area in the empty corner", &emptyCorner, Touch, false},
        {"an area across a line", &acrossBottom, Touch, true},
        {"a point on a line", &onBottom, Touch, true},
        {"a fence across a line", &fenceAcross, Touch, false},
        {"an area across a line, crossing", &acrossBottom, Crossing, false},
        {"a fence in the empty corner", &fenceMissing, Crossing, false},
        {"a fence across a line, crossing", &fenceAcross, Crossing, true},
        {"an area around every vertex", &aroundLines, Inside, true},
        {"an area around part of a line", &acrossBottom, Inside, false},
        {"a point on a line, inside", &onBottom, Inside, false},
        {"a fence across a line, inside", &fenceAcross, Inside, false},
    };
    for (const auto& [name, region, type, hit] : cases) {
        mSelection.SelectionType(type);
        mState = NodeState();
        EXPECT_EQ(Select(*region, mesh, Item), hit) << name;
        EXPECT_EQ(Take<IRenderGeom*>(&IIntersection::HitGeom).size(), hit ? 1u : 0u) << name;
    }
    // An indexed mesh is hit by its elements, not by a vertex that no index names.
    mSelection.SelectionType(Touch);
    EXPECT_FALSE(Select(emptyCorner,
                        MeshOf(EPrimitiveType::LineList,
                               {{-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.4f, 0.4f, 0.5f}}, {0, 1}),
                        Item));
    // Points are hit where the region holds one, not where only its box does.
    const auto dots = MeshOf(EPrimitiveType::PointList, {{-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}});
    PointRegion onDot({300, 225}, 3);
    CircleRegion besideDot({280, 205}, 25);
    for (const auto& [region, hit] : {std::pair<ISelectionRegion*, bool>(&onDot, true),
                                      {&onBottom, false},
                                      {&besideDot, false},
                                      {&acrossBottom, false}}) {
        mState = NodeState();
        EXPECT_EQ(Select(*region, dots, Item), hit) << static_cast<int>(region->RegionType());
        EXPECT_EQ(Take<IRenderGeom*>(&IIntersection::HitGeom).size(), hit ? 1u : 0u);
    }

    mSelection.SelectionType(static_cast<ESelectionType>(99));
    EXPECT_FALSE(Select(acrossBottom, mesh, Item));
    EXPECT_THAT(Messages(), ElementsAre(testing::HasSubstr("Invalid Selection Type")));
    mSelection.SelectionType(Touch);
    EXPECT_FALSE(Select(acrossBottom, mesh, ESelectionLevel::None));
    EXPECT_THAT(Messages(), ElementsAre(testing::HasSubstr("Invalid Selection Level")));

    // A mesh whose box lies inside is hit where the region places it, here a host's.
    struct Placing : PolygonRegion {
        using PolygonRegion::GetIntersectionPoint;
        vec3<float> GetIntersectionPoint(IRenderGeom*, NodeState&) override { return {7, 8, 9}; }
    } placing;
    placing.WindowSize(kWindow);
    for (const vec2<float>& corner : {vec2<float>(10, 10), {390, 10}, {390, 290}, {10, 290}}) {
        placing.Add(corner);
    }
    mSelection.SelectionType(Touch);
    mSelection.SelectionOutput(ESelectionOutput::ObjectSpace);
    EXPECT_TRUE(Select(placing, mesh, Item));
    EXPECT_THAT(Take<Point>(&IIntersection::IntersectionPoint), ElementsAre(Point(7, 8, 9)));
    // One without vertices is hit at no level, even in a node known to lie inside.
    mState.IsAllInside(true);
    for (const ESelectionLevel level : {Item, Vertex, ESelectionLevel::Edge}) {
        EXPECT_FALSE(Select(mWindow, AutoPtr<SimpleMesh>(new SimpleMesh), level)) << static_cast<int>(level);
    }
    EXPECT_EQ(mHits.Count(), 0);
}

// Testing an indexed mesh takes a bit for each vertex.
TEST_F(MeshPicks, AnItemThatMemoryFailsToTestIsNotHit) {
    std::vector<Point> points(30000, {-0.5f, -0.5f, 0.5f});
    points[1] = {0.5f, -0.5f, 0.5f};
    const auto mesh = MeshOf(EPrimitiveType::LineList, points, {0, 1});
    RectangleRegion acrossLine = Rectangle({190, 200}, {210, 250});
    ASSERT_TRUE(Select(acrossLine, mesh, Item));
    mHits.Clear();
    {
        Vyr::Test::TestAllocator allocator;
        allocator.FailFrom(points.size() / 8);
        EXPECT_FALSE(Select(acrossLine, mesh, Item));
    }
    EXPECT_THAT(Messages(), ElementsAre("Out of memory."));
    EXPECT_EQ(mHits.Count(), 0);
}

// With culling, a triangle whose corners all lie in the region is hit only when it faces the camera.
TEST_F(MeshPicks, ACulledTriangleWithinTheRegionIsHitOnlyFacingTheCamera) {
    const Point corners[] = {{-0.5f, -0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}};
    const auto facing = MeshOf(EPrimitiveType::TriangleList, {corners[0], corners[1], corners[2]});
    const auto away = MeshOf(EPrimitiveType::TriangleList, {corners[0], corners[2], corners[1]});
    // It holds the corners, but not the box's fourth.
    CircleRegion around({150, 175}, 170);
    mSelection.IsCullBackFace(true);
    EXPECT_TRUE(Select(around, facing, Item));
    EXPECT_FALSE(Select(around, away, Item));
    // So too inside it, and in a node known to lie inside, where the triangles are still tested where they
    // lie on the screen.
    for (const ESelectionType type : {Touch, Inside}) {
        mSelection.SelectionType(type);
        for (const bool allInside : {false, true}) {
            mState = NodeState();
            mState.IsAllInside(allInside);
            EXPECT_TRUE(Select(around, facing, Item)) << allInside;
            EXPECT_FALSE(Select(around, away, Item)) << allInside;
        }
    }
}

// A host's hit callback may hand work on the mesh to another thread and wait for it.
TEST_F(MeshPicks, AMeshIsFreeToOtherThreadsWhileItReportsAHit) {
    struct Reader {
        SimpleMesh* mesh = nullptr;
        std::atomic<bool> done = false;
        std::jthread thread;
    } reader;
    mSelection.SelectionCB().ClientCBData(&reader);
    mSelection.SelectionCB().OnHitCB([](SelectionCBData& data) {
        auto& reader = *static_cast<Reader*>(data.ClientCBData());
        reader.thread = std::jthread([&] {
            reader.mesh->SafeVertexBuffer();
            reader.done = true;
        });
        for (int wait = 0; wait < 2000 && !reader.done; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    });
    const auto mesh = Corner();
    const auto instances = InstancesOf(*mesh, {{0, 0, 0}});
    for (SimpleMesh* picked : std::initializer_list<SimpleMesh*>{mesh, instances}) {
        reader.mesh = picked;
        reader.done = false;
        EXPECT_TRUE(Select(mWindow, picked, Item));
        EXPECT_TRUE(reader.done) << (picked == mesh ? "simple" : "instanced");
        reader.thread.join();
    }
    mSelection.SelectionCB().OnHitCB(nullptr);
}

TEST_F(MeshPicks, NothingIsPickedWithoutARegion) {
    const auto mesh = Corner();
    const AutoPtr<ASplitMesh> split = new ASplitMesh;
    split->AddMesh(mesh);
    const AutoPtr<ASymbolSet> symbols = new ASymbolSet(mDevice);
    symbols->Add({0, {0, 0, 0.5f}});
    symbols->Update();
    const auto instances = InstancesOf(*mesh, {{0, 0, 0}});
    Use(mWindow);
    mContext->SelectionRegion(nullptr);
    for (IRenderGeom* geometry : std::initializer_list<IRenderGeom*>{mesh, instances, split, symbols}) {
        for (const ESelectionLevel level : {Item, Vertex}) {
            mState.SelectionLevel(level);
            EXPECT_FALSE(
                geometry->SelectTest(*mContext, mSelection, mState, nullptr, nullptr, nullptr, &mHits));
        }
    }
    EXPECT_EQ(mHits.Count(), 0);
}

// Each instance or part is tested where it is placed, from a fresh state: one that lies wholly within the
// region does not excuse the next from its depth range. A node known to lie inside takes every one.
TEST_F(MeshPicks, PartsAreTestedWhereTheyArePlacedEachAfresh) {
    const std::vector<Point> places = {{-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, 2}, {0.5f, 0.5f, 0.5f}};
    const auto instances = InstancesOf(*MeshOf(EPrimitiveType::PointList, {{0, 0, 0}}), places);
    const AutoPtr<ASplitMesh> split = new ASplitMesh;
    for (const Point& place : places) {
        split->AddMesh(MeshOf(EPrimitiveType::PointList, {place}));
    }
    RectangleRegion rightHalf = Rectangle({220, 0}, kWindow);
    mSelection.SelectionOutput(ESelectionOutput::WorldSpace);

    EXPECT_TRUE(Select(rightHalf, instances, Vertex));
    EXPECT_THAT(Each<int>(&IIntersection::InstanceID), ElementsAre(1, 3));
    EXPECT_THAT(Take<Point>(&IIntersection::IntersectionPoint), ElementsAre(places[1], places[3]));
    // A box given for all instances leaves each to be tested by the geometry's own.
    const Box3 given(-1, -1, 0, 1, 1, 2);
    EXPECT_TRUE(Select(rightHalf,
                       InstancesOf(*MeshOf(EPrimitiveType::PointList, {{0, 0, 0}}), places, &given), Vertex));
    EXPECT_THAT(Take<int>(&IIntersection::InstanceID), ElementsAre(1, 3));
    EXPECT_TRUE(Select(rightHalf, split, Vertex));
    EXPECT_THAT(Take<IRenderGeom*>(&IIntersection::HitGeom), ElementsAre((*split)[1], (*split)[3]));
    // A part that the region cuts is tested vertex by vertex; parts that it misses are not hit.
    const auto pair = MeshOf(EPrimitiveType::PointList, {{-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}});
    const auto placed = InstancesOf(*pair, {{0, 0, 0}});
    const AutoPtr<ASplitMesh> cut = new ASplitMesh;
    cut->AddMesh(pair);
    RectangleRegion corner = Rectangle({0, 0}, {20, 20});
    for (IRenderGeom* geometry : std::initializer_list<IRenderGeom*>{placed, cut}) {
        EXPECT_TRUE(Select(rightHalf, geometry, Vertex));
        EXPECT_THAT(Take<int>(&IIntersection::Index), ElementsAre(1));
        EXPECT_FALSE(Select(corner, geometry, Vertex));
    }

    mState.IsAllInside(true);
    EXPECT_TRUE(Select(rightHalf, instances, Item));
    EXPECT_THAT(Take<int>(&IIntersection::InstanceID), ElementsAre(0, 1, 2, 3));

    // A host that stops the walk at a part's hit stops it for the node.
    mSelection.SelectionCB().OnHitCB([](SelectionCBData&) { return true; });
    for (IRenderGeom* geometry : std::initializer_list<IRenderGeom*>{instances, split}) {
        mState = NodeState();
        Select(rightHalf, geometry, Item);
        EXPECT_TRUE(mState.IsAborted());
        mHits.Clear();
    }
    mSelection.SelectionCB().OnHitCB(nullptr);

    // The item's world applies after an instance's place.
    mState = NodeState();
    const AutoPtr<RenderItem> halved = new RenderItem;
    halved->WorldMatrix(new SharedMatrix(ADevMatrix(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)));
    const auto offCentre = InstancesOf(*MeshOf(EPrimitiveType::PointList, {{0.2f, 0, 0}}), {{0.5f, 0, 0.5f}});
    EXPECT_TRUE(Select(mWindow, offCentre, Vertex, nullptr, halved));
    const std::vector<Point> points = Take<Point>(&IIntersection::IntersectionPoint);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_LT(Length(points[0] - Point(0.35f, 0, 0.5f)), 1e-6f);
}

// Two triangles, the left one in the region. Below item level a mesh gives the elements in the region, or all
// of them when the node is known to lie inside; and a hint measures them from the region's centre, even then.
TEST_F(MeshPicks, ElementsAreCollectedAtEachLevel) {
    const std::vector<Point> corners = {{-0.6f, -0.2f, 0.5f}, {-0.4f, -0.2f, 0.5f}, {-0.5f, 0.2f, 0.5f},
                                        {0.4f, -0.2f, 0.5f},  {0.6f, -0.2f, 0.5f},  {0.5f, 0.2f, 0.5f}};
    const auto mesh = MeshOf(EPrimitiveType::TriangleList, corners);
    RectangleRegion left = Rectangle({0, 0}, {150, 300});
    const auto select = [&](ESelectionLevel level, bool allInside) {
        mState = NodeState();
        mState.IsAllInside(allInside);
        EXPECT_TRUE(Select(left, mesh, level));
    };

    select(ESelectionLevel::Facet, false);
    EXPECT_THAT(Take<int>(&IIntersection::FacetIndex), ElementsAre(0));
    select(ESelectionLevel::Edge, false);
    EXPECT_THAT(Take<int>(&IIntersection::Index), ElementsAre(0, 1, 2));
    select(Vertex, false);
    EXPECT_THAT(Take<int>(&IIntersection::Index), ElementsAre(0, 1, 2));
    select(ESelectionLevel::Facet, true);
    EXPECT_THAT(Take<int>(&IIntersection::FacetIndex), ElementsAre(0, 1));
    select(Vertex, true);
    EXPECT_THAT(Take<int>(&IIntersection::Index), ElementsAre(0, 1, 2, 3, 4, 5));
    select(ESelectionLevel::Edge, true);
    EXPECT_THAT(Each<int>(&IIntersection::FacetIndex), ElementsAre(0, 0, 0, 1, 1, 1));
    EXPECT_THAT(Take<int>(&IIntersection::Index), ElementsAre(0, 1, 2, 0, 1, 2));
    // Lines too, each as an edge.
    mState = NodeState();
    mState.IsAllInside(true);
    EXPECT_TRUE(Select(left, MeshOf(EPrimitiveType::LineList, corners), ESelectionLevel::Edge));
    EXPECT_THAT(Take<int>(&IIntersection::Index), ElementsAre(0, 1, 2));

    // From the centre of the region, (-0.625, 0), to each facet's centroid.
    mSelection.SelectionHint(ESelectionHint::DistanceToCenter);
    std::vector<float> fromCentre;
    for (int facet = 0; facet < 2; ++facet) {
        const Point centroid = (corners[3 * facet] + corners[3 * facet + 1] + corners[3 * facet + 2]) / 3.0f;
        fromCentre.push_back(Length(centroid.xy() - vec2<float>(-0.625f, 0)));
    }
    for (const bool allInside : {false, true}) {
        select(ESelectionLevel::Facet, allInside);
        EXPECT_THAT(
            Take<float>(&IIntersection::HitDistance),
            testing::Pointwise(testing::FloatNear(1e-5f), std::span(fromCentre).first(allInside ? 2 : 1)));
    }
    std::vector<float> toVertices;
    for (const Point& corner : corners) {
        toVertices.push_back(Length(corner.xy() - vec2<float>(-0.625f, 0)));
    }
    select(Vertex, true);
    EXPECT_THAT(Take<float>(&IIntersection::HitDistance),
                testing::Pointwise(testing::FloatNear(1e-5f), toVertices));

    // With its corners turned, only the second triangle faces the camera. Culling drops the first, also from
    // a node known to lie inside.
    mSelection.SelectionHint(ESelectionHint::None);
    mSelection.IsCullBackFace(true);
    std::vector<Point> turned = corners;
    std::swap(turned[4], turned[5]);
    const auto turnedMesh = MeshOf(EPrimitiveType::TriangleList, turned);
    for (const bool allInside : {false, true}) {
        mState = NodeState();
        mState.IsAllInside(allInside);
        EXPECT_TRUE(Select(mWindow, turnedMesh, ESelectionLevel::Facet));
        EXPECT_THAT(Take<int>(&IIntersection::FacetIndex), ElementsAre(1)) << allInside;
    }
    mSelection.IsCullBackFace(false);

    // Points have no facets or edges.
    const auto dots = MeshOf(EPrimitiveType::PointList, corners);
    for (const ESelectionLevel level : {ESelectionLevel::Facet, ESelectionLevel::Edge}) {
        EXPECT_FALSE(Select(left, dots, level));
    }
    EXPECT_EQ(mHits.Count(), 0);
}

// Each symbol is hit at its anchor under its own number, also when the node is known to lie inside; as an
// item the set is hit where any anchor is, and lies inside where all of them do.
TEST_F(MeshPicks, SymbolsAreHitAtTheirAnchors) {
    const std::vector<Point> anchors = {{-0.5f, 0, 0.5f}, {0.25f, 0, 0.5f}, {0.5f, 0.5f, 0.5f}};
    const AutoPtr<ASymbolSet> symbols = new ASymbolSet(mDevice);
    for (const Point& anchor : anchors) {
        symbols->Add({0, anchor});
    }
    symbols->Update();
    RectangleRegion rightHalf = Rectangle({220, 0}, kWindow);
    mSelection.SelectionOutput(ESelectionOutput::ObjectSpace);

    EXPECT_TRUE(Select(rightHalf, symbols, Vertex));
    EXPECT_THAT(Each<int>(&IIntersection::Index), ElementsAre(1, 2));
    EXPECT_THAT(Take<Point>(&IIntersection::IntersectionPoint), ElementsAre(anchors[1], anchors[2]));
    mState.IsAllInside(true);
    mState.InstanceID(4);
    EXPECT_TRUE(Select(rightHalf, symbols, Vertex));
    EXPECT_THAT(Each<int>(&IIntersection::InstanceID), ElementsAre(4, 4, 4)) << "the node's instance";
    EXPECT_THAT(Each<int>(&IIntersection::Index), ElementsAre(0, 1, 2));
    EXPECT_EQ(Take<Point>(&IIntersection::IntersectionPoint), anchors);

    mState = NodeState();
    EXPECT_TRUE(Select(rightHalf, symbols, Item));
    EXPECT_EQ(Take<IRenderGeom*>(&IIntersection::HitGeom), std::vector<IRenderGeom*>{symbols});
    mSelection.SelectionType(Inside);
    EXPECT_FALSE(Select(rightHalf, symbols, Item));
    EXPECT_TRUE(Select(mWindow, symbols, Item));
    EXPECT_EQ(Take<IRenderGeom*>(&IIntersection::HitGeom).size(), 1u);
    mSelection.SelectionType(static_cast<ESelectionType>(99));
    EXPECT_FALSE(Select(rightHalf, symbols, Item));
    EXPECT_THAT(Messages(), ElementsAre(testing::HasSubstr("Invalid Selection Type")));

    // A host that stops the walk at a hit stops it in a node known to lie inside too.
    mSelection.SelectionType(Touch);
    mSelection.SelectionCB().OnHitCB([](SelectionCBData&) { return true; });
    mState = NodeState();
    mState.IsAllInside(true);
    Select(rightHalf, symbols, Vertex);
    EXPECT_TRUE(mState.IsAborted());
    mSelection.SelectionCB().OnHitCB(nullptr);
    mHits.Clear();
}

} // namespace
} // namespace Vyr::Devices
