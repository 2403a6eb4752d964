#include "mesh/MeshFixture.h"
#include "vyr/mesh/MeshSupplement.h"
#include "vyr/mesh/channels/EdgeMatchChannel.h"

#include <tbb/task_arena.h>

namespace Vyr::Devices {
namespace {

class ChannelThreads : public MeshTest {
protected:
    /// The bound vertices, their chains and the edge matches, in that order.
    static std::vector<int> Analyse(const TriangleMesh& mesh) {
        const AutoPtr<MeshData> data = Data(mesh);
        data->InitializeBindings(0);
        EXPECT_TRUE(data->BuildChannel(MeshEdgeMatchChannel::InterfaceID()));
        std::vector<int> found;
        const MeshBoundVertex& bound = *data->Supplement()->BoundVertex();
        for (int k = 0; k < bound.Count(); ++k) {
            found.push_back(bound[k]);
            found.push_back((*data->Supplement()->PositionBinding())[k]);
        }
        for (int edge = 0; edge < data->NumEdges(); ++edge) {
            found.push_back((*data->EdgeMatch())[edge]);
        }
        return found;
    }
};

// Large enough that the position sweep and the edge matching each split into several tasks.
TEST_F(ChannelThreads, AreTheSameOnOneThreadAndOnEight) {
    TriangleMesh mesh = FlatGrid(90, 95);
    mesh.indices.insert(mesh.indices.end(), {0, 1, 92, 1, 0, 92, 8000, 8001, 8092});
    mesh = mesh.Unwelded();
    const auto analyseOn = [&](int threads) {
        return tbb::task_arena(threads).execute([&] { return Analyse(mesh); });
    };
    EXPECT_EQ(analyseOn(1), analyseOn(8));
}

} // namespace
} // namespace Vyr::Devices
