/*
 * Tests the records that a pick leaves behind and the objects that carry a query. Tests of the
 * list order, thin out and deduplicate its hits, then read them back as index numbers in list
 * order. The others cover what is kept when hit records, callback data, selection contexts,
 * scratch buffers and node states are copied, assigned, reset or cleared.
 */
#include "PickFixture.h"
#include "support/TestAllocator.h"
#include "vyr/draw/RenderItem.h"

namespace Vyr::Devices {
namespace {

using testing::ElementsAre;

class IntersectionListTest : public Test::PickTest {
protected:
    AutoPtr<IIntersection> HitAt(float distance, int index = 0) {
        const AutoPtr<IIntersection> hit = mHits.NewVertexIntersection();
        hit->HitDistance(distance);
        hit->Index(index);
        return hit;
    }

    EdgeIntersection* AddEdge(int a, int b, int index) {
        EdgeIntersection* const edge = mHits.NewEdgeIntersection();
        edge->SetMinMax(a, b);
        edge->Index(index);
        mHits.Add(edge);
        return edge;
    }

    std::vector<int> Indices() const {
        std::vector<int> indices;
        for (const IIntersection* hit : mHits) {
            indices.push_back(hit->Index());
        }
        return indices;
    }

    IIntersectionList mHits;
};

TEST_F(IntersectionListTest, NearestHitStaysAndATieGoesToTheNewer) {
    float least = 99;
    EXPECT_FALSE(mHits.TryGetMinimumDistance(least, false));
    EXPECT_TRUE(mHits.AddIfShortestDistance(HitAt(5, 0), false));
    mHits.Add(HitAt(6, 1));
    // By the end, the 3 added last has replaced the 5, the 6 that a plain Add let in and the
    // earlier 3, while the longer distance and NaN are refused.
    EXPECT_TRUE(mHits.AddIfShortestDistance(HitAt(3, 2), true));
    EXPECT_TRUE(mHits.AddIfShortestDistance(HitAt(3, 3), false));
    EXPECT_FALSE(mHits.AddIfShortestDistance(HitAt(4, 4), false));
    EXPECT_FALSE(mHits.AddIfShortestDistance(HitAt(NAN, 5), false));
    EXPECT_THAT(Indices(), ElementsAre(3));
    EXPECT_TRUE(mHits.TryGetMinimumDistance(least, true));
    EXPECT_EQ(least, 3);
}

TEST_F(IntersectionListTest, SortsUnsetDistancesFirstAndNonNumbersLast) {
    for (const float distance : {2.0f, NAN, -1.0f, 1.0f, 2.0f}) {
        mHits.Add(HitAt(distance, mHits.Count()));
    }
    mHits.Sort();
    EXPECT_THAT(Indices(), ElementsAre(2, 3, 0, 4, 1));
}

TEST_F(IntersectionListTest, OnlyTheSameEdgeOfTheSameThingIsADuplicate) {
    mHits.Add(HitAt(0, 0));
    // The result is the position of the first edge, or -1 when the list has none.
    EXPECT_EQ(mHits.RemoveDuplicateEdges(), -1);

    AddEdge(3, 7, 1);
    AddEdge(7, 3, 2);
    AddEdge(2, 9, 3);
    AddEdge(3, 7, 4)->InstanceID(1);
    AddEdge(3, 7, 5)->HitID(this);
    AddEdge(3, 7, 6)->HitGeom(MakeMesh(EPrimitiveType::PointList, 1));
    AddEdge(3, 7, 7)->HitItem(new RenderItem);
    AddEdge(3, 7, 8)->InstanceID(1);
    mHits.Add(HitAt(0, 9));
    // Edge 2 has the ends of edge 1 in the other order, and 8 matches 4 in instance and ends, so
    // both go. The plain hits 0 and 9 move to the front and the edges follow by their ends, which
    // puts the first edge at position 2.
    EXPECT_EQ(mHits.RemoveDuplicateEdges(), 2);
    EXPECT_THAT(Indices(), ElementsAre(0, 9, 3, 1, 4, 5, 6, 7));
}

TEST_F(IntersectionListTest, AMillionEqualKeysSortAndLoseTheirDuplicates) {
    IIntersection* const repeated = AddEdge(3, 7, 0);
    while (mHits.Count() < 1'000'000) {
        // The same record goes in again and again, and the list holds a reference for each entry.
        // The count of 1 at the end shows that each dropped entry gave its reference back.
        mHits.Add(repeated);
    }
    AddEdge(1, 2, 1)->HitDistance(-2);
    // Equal keys in such numbers are a hard case for a sort: one that splits badly on them would
    // recurse too deeply or take quadratic time.
    mHits.Sort();
    EXPECT_EQ(mHits.RemoveDuplicateEdges(), 0);
    EXPECT_THAT(Indices(), ElementsAre(1, 0));
    EXPECT_EQ(repeated->RefCount(), 1);
}

TEST_F(IntersectionListTest, RecordsKeepTheirKindAndWhatTheyWereOnceTold) {
    const AutoPtr<EdgeIntersection> edge = mHits.NewEdgeIntersection();
    edge->HitItem(new RenderItem);
    edge->Index(4);
    // A negative index is ignored, so the 4 stays.
    edge->Index(-5);
    const AutoPtr<EdgeIntersection> copy = new EdgeIntersection(*edge);
    // The copy was made first and holds its own reference, so the item lives on with a count of 1.
    // The edge itself still has HasItem set.
    edge->HitItem(nullptr);
    EXPECT_EQ(edge->HitType(), EHitType::Edge | EHitType::HasItem);
    EXPECT_EQ(copy->HitItem()->RefCount(), 1);
    EXPECT_EQ(copy->Index(), 4);
    EXPECT_EQ(copy->GetInterface(Intern(L"Vyr.Kestmor.IIntersection")), copy.Get());
    EXPECT_EQ(InterfaceCast<FacetIntersection>(copy.Get()), nullptr);

    // Each thing named marks the kind for good; a facet number that is not one is ignored; the ends of an
    // edge are sorted; an assigned record takes all of it.
    int id = 0;
    edge->HitGeom(MakeMesh(EPrimitiveType::LineList, 2));
    edge->HitID(&id);
    edge->HitGeom(nullptr);
    edge->HitID(nullptr);
    EXPECT_EQ(edge->HitType(), EHitType::Edge | EHitType::HasItem | EHitType::HasGeom | EHitType::HasID);
    EXPECT_EQ(edge->HitID(), nullptr);
    edge->FacetIndex(3);
    edge->FacetIndex(-1);
    edge->SetMinMax(7, 2);
    EXPECT_EQ(std::tuple(edge->FacetIndex(), edge->Min(), edge->Max()), std::tuple(3, 2, 7));
    EdgeIntersection assigned;
    assigned = *edge;
    EXPECT_EQ(std::tuple(assigned.HitType(), assigned.FacetIndex(), assigned.Index(), assigned.Max()),
              std::tuple(edge->HitType(), 3, 4, 7));
}

TEST_F(IntersectionListTest, CallbackDataHoldsItsHitAndAResetQueryKeepsOnlyItsSetUp) {
    const AutoPtr<IIntersection> hit = HitAt(2);
    int client = 0;
    SelectionCBData data(hit, &client);
    const SelectionCBData copy(data);
    SelectionCBData assigned;
    assigned = data;
    for (const SelectionCBData* held : {&copy, static_cast<const SelectionCBData*>(&assigned)}) {
        EXPECT_EQ(held->Intersection(), hit.Get());
        EXPECT_EQ(held->ClientCBData(), &client);
    }
    // Each copy has its own reference to the hit, so clearing one leaves the others alone.
    data.Intersection(nullptr);
    EXPECT_EQ(data.Intersection(), nullptr);
    EXPECT_EQ(copy.Intersection(), hit.Get());

    // The hardware pick, the pick buffer, the mixed level and the callbacks stay; all else goes back.
    SelectionContext query;
    query.SelectionType(ESelectionType::Inside);
    query.SelectionLevel(ESelectionLevel::Facet);
    query.SelectionOutput(ESelectionOutput::WorldSpace);
    query.NearFarClips({0.25f, 0.5f});
    query.IsCullBackFace(true);
    query.IsHWPick(true);
    query.UpdatePickBuffer(false);
    query.MixedSelectionLevel(true);
    query.SelectionCB().ClientCBData(&client);
    query.Reset();
    EXPECT_EQ(query.SelectionType(), ESelectionType::None);
    EXPECT_EQ(query.SelectionLevel(), ESelectionLevel::None);
    EXPECT_FALSE(query.WantsPoints());
    EXPECT_EQ(query.NearFarClips(), vec2<float>(0, 1));
    EXPECT_FALSE(query.IsCullBackFace());
    EXPECT_TRUE(query.IsHWPick());
    EXPECT_FALSE(query.UpdatePickBuffer());
    EXPECT_TRUE(query.MixedSelectionLevel());
    EXPECT_EQ(query.SelectionCB().ClientCBData(), &client);
}

// A node's scratch grows to a quarter more than it is asked for, keeps what it holds while that suffices,
// and after it is freed or has run out of memory it starts afresh.
TEST_F(IntersectionListTest, NodeScratchGrowsWithRoomToSpareAndStartsAfreshWhenFreed) {
    SelectionTempData data;
    ASSERT_TRUE(data.Reserve(100));
    // 100 + 100 / 4 = 125, and the request for 125 below then fits without a new buffer.
    EXPECT_EQ(data.Capacity(), 125);
    vec4<float>* const vertices = data.Vertices();
    ASSERT_NE(vertices, nullptr);
    ASSERT_TRUE(data.Reserve(125));
    EXPECT_EQ(data.Vertices(), vertices);
    EXPECT_EQ(std::pair(data.Count(), data.Capacity()), std::pair(125, 125));

    data.Clear();
    EXPECT_EQ(std::pair(data.Count(), data.Capacity()), std::pair(0, 0));
    EXPECT_EQ(data.Vertices(), nullptr);
    ASSERT_TRUE(data.Reserve(8));
    EXPECT_EQ(data.Capacity(), 10);
    {
        Vyr::Test::TestAllocator allocator;
        allocator.Fail(true);
        // A failed growth also gives up the old buffer, so pointers taken from it before must not
        // be used afterwards.
        EXPECT_FALSE(data.Reserve(1000));
    }
    EXPECT_EQ(data.Vertices(), nullptr);
    ASSERT_TRUE(data.Reserve(4));
    EXPECT_NE(data.Vertices(), nullptr);
    EXPECT_NE(data.States(), nullptr);
}

TEST_F(IntersectionListTest, NodeStatesPassOnOnlyWhatEachKindOfCopyShould) {
    NodeState node;
    node.HitID(this);
    // A null id is ignored: the summaries of reused and assigned below still find this.
    node.HitID(nullptr);
    node.WorldMatrix(new SharedMatrix);
    node.IsLineProcessed(true);
    node.EdgeList().Add(3);
    node.SelectionData().Reserve(100);
    // The smaller request changes the count to 90 and leaves the capacity, so 89 is the last slot
    // in use.
    node.SelectionData().Reserve(90);
    node.SelectionData().States()[89] = 5;
    EXPECT_EQ(node.SelectionData().Capacity(), 125);

    const auto summary = [&](const NodeState& state) {
        EXPECT_TRUE(state.IsLineProcessed() && state.IsTestAll() && !state.IsAllInside());
        return std::tuple(state.HitID() == this, state.WorldMatrix() != nullptr, state.EdgeList().Count(),
                          state.SelectionData().Count());
    };
    NodeState assigned, reused;
    assigned = node;
    reused.EdgeList().Add(1);
    reused.Reset(node);
    // Copying takes the edge list but not the hit id, matrix or scratch. Reset takes the hit id
    // and empties the edge list that reused had. Assignment takes all four.
    EXPECT_EQ(summary(NodeState(node)), std::tuple(false, false, 1, 0));
    EXPECT_EQ(summary(reused), std::tuple(true, false, 0, 0));
    // Clearing the source first shows that the assigned state has its own edge list and scratch.
    node.Clear();
    EXPECT_EQ(summary(assigned), std::tuple(true, true, 1, 90));
    EXPECT_EQ(assigned.SelectionData().States()[89], 5u);
}

} // namespace
} // namespace Vyr::Devices
