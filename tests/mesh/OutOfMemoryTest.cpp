#include "mesh/MeshFixture.h"
#include "support/TestAllocator.h"
#include "vyr/mesh/MeshClipping.h"
#include "vyr/mesh/MeshSupplement.h"
#include "vyr/mesh/channels/PolygonChannels.h"
#include "vyr/mesh/channels/VertexChannels.h"

#include <functional>

namespace Vyr::Devices {
namespace {

/// An operation on a fresh mesh that answers whether it succeeded, and what it made, read with memory.
struct Operation {
    const char* name;
    std::function<bool(MeshData&)> run;
    std::function<std::vector<int>(MeshData&)> result;
};

template <class Channel>
bool Build(MeshData& data) {
    return data.BuildChannel(Channel::InterfaceID());
}

std::vector<int> VertexFaces(MeshData& data) {
    std::vector<int> faces;
    for (int vertex = 0; vertex < data.NumVertices(); ++vertex) {
        for (int index = 0; index < data.VertexFace()->NumFaces(vertex); ++index) {
            faces.push_back(data.VertexFace()->GetFace(vertex, index));
        }
    }
    return faces;
}

std::vector<int> PolygonIDs(MeshData& data) {
    std::vector<int> ids;
    for (int face = 0; face < data.NumFaces(); ++face) {
        ids.push_back((*data.PolygonID())[face]);
    }
    return ids;
}

class OutOfMemory : public MeshTest {
protected:
    /// Every other diagonal of a grid stays inside a polygon, so the polygon channels have work to do.
    AutoPtr<MeshData> Prepared() {
        const AutoPtr<MeshData> data = Data(FlatGrid(6, 4).Unwelded());
        data->InitializeBindings(0);
        data->PolygonEdge(new MeshPolygonEdgeChannel);
        data->PolygonEdge()->NumEdges(data->NumEdges());
        for (int edge = 2; edge < data->NumEdges(); edge += 12) {
            data->PolygonEdge()->Set(edge, false);
            data->PolygonEdge()->Set(edge + 1, false);
        }
        return data;
    }

    /// With every refusal point from the first request on, the operation either makes what it makes with
    /// memory, or fails; and run again with memory, it then succeeds.
    void RunsOrFailsCleanly(const Operation& operation) {
        AutoPtr<MeshData> model = Prepared();
        Vyr::Test::TestAllocator allocator;
        const int before = allocator.Allocations();
        ASSERT_TRUE(operation.run(*model)) << operation.name;
        const int requests = allocator.Allocations() - before;
        ASSERT_GT(requests, 1) << operation.name;
        const std::vector<int> expected = operation.result(*model);
        for (int granted = 0; granted <= requests; ++granted) {
            const AutoPtr<MeshData> data = Prepared();
            allocator.FailAfter(granted);
            const bool done = operation.run(*data);
            allocator.Fail(false);
            if (!done) {
                ASSERT_LT(granted, requests) << operation.name;
                ASSERT_TRUE(operation.run(*data)) << operation.name << " after " << granted;
            }
            ASSERT_EQ(operation.result(*data), expected) << operation.name << " after " << granted;
        }
        Messages();
    }
};

TEST_F(OutOfMemory, ChannelsAreBuiltOrFailCleanly) {
    const Operation operations[] = {
        {"vertex faces", Build<MeshVertexFaceChannel>, VertexFaces},
        {"polygon ids",
         [](MeshData& data) {
             return Build<MeshVertexFaceChannel>(data) && Build<MeshPolygonIDChannel>(data);
         },
         PolygonIDs},
    };
    for (const Operation& operation : operations) {
        RunsOrFailsCleanly(operation);
    }
}

} // namespace
} // namespace Vyr::Devices
