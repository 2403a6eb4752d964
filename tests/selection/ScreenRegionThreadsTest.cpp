/*
 * Picks one line strip under 32 placements into a shared hit list, on one thread and then on four,
 * and expects the same hits. Each worker has its own NodeState and list of reported lines, while
 * the context, the selection, the mesh and the region are shared. Hits are compared as a multiset,
 * because threads may add them in any order, yet a doubled hit must still show.
 */
#include "PickFixture.h"
#include "support/RunThreads.h"
#include "vyr/selection/CircleRegion.h"
#include "vyr/selection/PointRegion.h"

#include <set>

namespace Vyr::Devices {
namespace {

using Test::RunThreads;

constexpr int kThreads = 4;
constexpr int kNodes = 32;

class ScreenRegionThreadsTest : public Test::PickTest {
protected:
    /// The node, the line and the distance of each hit.
    using Found = std::multiset<std::tuple<int, int, float>>;

    ScreenRegionThreadsTest() {
        MapLines(*mMesh, 10, 8);
        mContext->MultiThread(true);
    }

    /// The threads share the mesh, the region and the list, and divide the nodes among them.
    Found PickOnThreads(int threads) {
        IIntersectionList hits;
        RunThreads(threads, [&](int thread) {
            NodeState state;
            ListOfInts reported;
            state.SelectionLevel(ESelectionLevel::Edge);
            state.IsLineProcessed(true);
            state.LineIndexCacheIntsection(&reported);
            for (int node = thread; node < kNodes; node += threads) {
                // As 7 and 32 have no common factor, no two nodes share a depth: node 0 lies at
                // 0.1, node 1 at 0.1 + 7 / 64. This makes node 0 the only nearest one.
                const ADevMatrix world =
                    Translation({40.0f + node, 100, 0.1f + node * 7 % kNodes / 64.0f, 0});
                // A line already in this list is not reported again, so keeping it would hide the
                // hits of the next node.
                reported.Clear();
                state.InstanceID(node);
                mMesh->SelectTest(*mContext, mSelection, state, &world, nullptr, nullptr, &hits);
            }
        });
        Found found;
        for (const IIntersection* hit : hits) {
            found.emplace(hit->InstanceID(), hit->Index(), hit->HitDistance());
        }
        return found;
    }

    const AutoPtr<SimpleMesh> mMesh = MakeMesh(EPrimitiveType::LineStrip, 81);
};

TEST_F(ScreenRegionThreadsTest, MappedLinesComeOutAsOnOneThread) {
    CircleRegion circle({100, 110}, 20);
    PointRegion point({100, 100}, 2);
    RectangleRegion rectangle;
    rectangle.Min(vec2<float>(90, 90));
    rectangle.Max(vec2<float>(115, 110));

    for (ISelectionRegion* region : std::initializer_list<ISelectionRegion*>{&circle, &rectangle, &point}) {
        Use(*region);
        const Found expected = PickOnThreads(1);
        // More hits than nodes means that at least one node gave several.
        ASSERT_GT(std::ssize(expected), kNodes);
        EXPECT_EQ(PickOnThreads(kThreads), expected);
    }

    mSelection.SelectionHint(ESelectionHint::NearestOnly);
    const Found nearest = PickOnThreads(kThreads);
    ASSERT_EQ(nearest.size(), 1u);
    EXPECT_EQ(std::get<0>(*nearest.begin()), 0);
}

} // namespace
} // namespace Vyr::Devices
