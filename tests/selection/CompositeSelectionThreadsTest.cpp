/*
 * Picks one instanced mesh from several threads at once into a single hit list and compares the
 * result with a single-threaded pick. For a cube and a tetrahedron region, at three selection
 * levels, four threads must give exactly four times the hits of one. Hits are compared as a
 * multiset, so their order does not matter but a lost or repeated hit does.
 */
#include "MeshPickFixture.h"
#include "support/RunThreads.h"
#include "vyr/selection/MeshRegion.h"

#include <set>
#include <tuple>

namespace Vyr::Devices {
namespace {

constexpr int kThreads = 4;

class CompositeSelectionThreadsTest : public MeshPickTest {
protected:
    using Found = std::multiset<std::tuple<int, int, int>>;

    /// Each thread picks the same new mesh, whose own box is not known yet, into the same list.
    Found PickOnThreads(int threads, ESelectionLevel level) {
        std::vector<vec3<float>> places;
        for (int instance = 0; instance < 24; ++instance) {
            places.emplace_back(instance - 12.0f, instance % 5 - 2.5f, instance * 0.25f - 2);
        }
        const Box3 wholeBox(vec3<float>(-30), vec3<float>(30));
        const auto mesh = InstancesOf(*MakeMesh(EPrimitiveType::TriangleStrip, 8), places, &wholeBox);

        IIntersectionList hits;
        Vyr::Test::RunThreads(threads, [&](int) {
            // The state belongs to one thread, while the mesh, context, selection and list are
            // shared between the threads.
            NodeState state;
            state.SelectionLevel(level);
            mesh->SelectTest(*mContext, mSelection, state, &ADevMatrix::Identity(), nullptr, nullptr, &hits);
        });
        Found found;
        for (const IIntersection* hit : hits) {
            found.emplace(hit->InstanceID(), hit->FacetIndex(), hit->Index());
        }
        return found;
    }
};

TEST_F(CompositeSelectionThreadsTest, EveryThreadFindsTheInstancesThatOneThreadFinds) {
    CubeRegion cube = CubeBetween({-6, -2, -1}, {9, 2, 2});
    MeshRegion tetrahedron;
    // Repeating the first two corners closes the strip: six vertices give four triangles, one for
    // each face of the tetrahedron.
    tetrahedron.SetMesh(MeshOf(EPrimitiveType::TriangleStrip,
                               {{9, 9, 9}, {9, -9, -9}, {-9, 9, -9}, {-9, -9, 9}, {9, 9, 9}, {9, -9, -9}}));
    mContext->MultiThread(true);

    for (ISelectionRegion* region : std::initializer_list<ISelectionRegion*>{&cube, &tetrahedron}) {
        region->Initialize(*mContext, mSelection);
        mContext->SelectionRegion(region);
        for (const auto level : {ESelectionLevel::Item, ESelectionLevel::Facet, ESelectionLevel::Vertex}) {
            const Found once = PickOnThreads(1, level);
            // Without this floor, a pick that finds nothing would match itself at any thread
            // count.
            ASSERT_GT(once.size(), 5u);
            Found expected;
            for (int thread = 0; thread < kThreads; ++thread) {
                expected.insert(once.begin(), once.end());
            }
            EXPECT_EQ(PickOnThreads(kThreads, level), expected);
        }
    }
}

} // namespace
} // namespace Vyr::Devices
