/*
 * Runs mesh operations while chosen memory requests are refused, and checks that each gives the
 * result it gives with memory, or fails and then succeeds when tried again. An operation's
 * requests are first counted in an undisturbed run; it is then repeated on newly prepared meshes,
 * once for every point of refusal. Results are flattened into lists of integers so that two runs
 * compare as a whole. The allocators defined here replace a global default while they live, so
 * their scopes must nest.
 */
#include "mesh/MeshFixture.h"
#include "support/ScratchFolder.h"
#include "support/TestAllocator.h"
#include "vyr/mesh/FaceWrapper.h"
#include "vyr/mesh/MeshClipping.h"
#include "vyr/mesh/MeshDebugOutput.h"
#include "vyr/mesh/MeshSupplement.h"
#include "vyr/mesh/channels/EdgeMatchChannel.h"
#include "vyr/mesh/channels/PolygonChannels.h"
#include "vyr/mesh/channels/VertexChannels.h"

#include <cstring>
#include <functional>
#include <memory>

namespace Vyr::Devices {
namespace {

using testing::ElementsAre;

/// An operation on a fresh mesh that answers whether it succeeded, and what it made, read with memory.
struct Operation {
    const char* name;
    // It may be called twice on one mesh, the second time after a failure. The result is asked for
    // only after a run that answered true, and may come from what that run stored instead of from
    // the mesh, as in Clip.
    std::function<bool(MeshData&)> run;
    std::function<std::vector<int>(MeshData&)> result;
    /// Unwelded, and its positions then bound again.
    TriangleMesh mesh = FlatGrid(6, 4);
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

std::vector<int> EdgeMatches(MeshData& data) {
    std::vector<int> matches;
    for (int edge = 0; edge < data.NumEdges(); ++edge) {
        matches.push_back((*data.EdgeMatch())[edge]);
    }
    return matches;
}

std::vector<int> Perimeters(MeshData& data) {
    const MeshPolygonPerimeterChannel& perimeters = *data.PolygonPerimeter();
    std::vector<int> edges;
    for (int polygon = 0; polygon < perimeters.NumPolygons(); ++polygon) {
        for (int side = 0; side < perimeters.Degree(polygon); ++side) {
            edges.push_back(perimeters.Edge(polygon, side));
        }
        // The separator keeps the division into polygons in the comparison: edges 1, 2 and 3 read
        // 1, 2, -1, 3, -1 or 1, -1, 2, 3, -1, depending on where the first polygon ends.
        edges.push_back(-1);
    }
    return edges;
}

bool BindPositions(MeshData& data) {
    // The call's own outcome is not used; success is judged by whether the supplement and its
    // table of bound vertices exist afterwards.
    data.InitializeBindings(0);
    return data.Supplement() && data.Supplement()->BoundVertex();
}

/// Each bound vertex, and the next one at its position.
std::vector<int> PositionChains(MeshData& data) {
    const MeshBoundVertex& bound = *data.Supplement()->BoundVertex();
    std::vector<int> chains;
    for (int index = 0; index < bound.Count(); ++index) {
        // The binding maps one position in the bound list to another, not vertex to vertex, so
        // both ends go through the bound list before they are stored. If entry 2 holds vertex 7
        // and is bound to entry 5, which holds vertex 9, the pair stored is 7, 9.
        chains.insert(chains.end(), {bound[index], bound[(*data.Supplement()->PositionBinding())[index]]});
    }
    return chains;
}

/// Several triangles on one edge, which pair off by preference.
TriangleMesh Fins(int count) {
    TriangleMesh fins{{Vector(0.0f), Vector(1.0f, 0.0f, 0.0f)}, {}};
    for (int fin = 0; fin < count; ++fin) {
        fins.positions.emplace_back(0.5f, std::cos(float(fin)), std::sin(float(fin)));
        // Even fins run along the shared edge from vertex 0 to 1 and odd ones from 1 to 0: fin 0
        // is {0, 1, 2} and fin 1 is {1, 0, 3}. With 7 fins, four run one way and three the other,
        // so pairing opposite directions must leave at least one over.
        fins.indices.insert(fins.indices.end(), {fin % 2, 1 - fin % 2, fin + 2});
    }
    return fins;
}

TriangleMesh Fan(int count) {
    TriangleMesh fan{{Vector(0.0f)}, {}};
    for (int spoke = 0; spoke <= count; ++spoke) {
        // Spokes are one radian apart, so the fan does not close: 6 triangles stop short of the
        // full turn of about 6.28, and 40 go round more than six times without the last spoke
        // meeting the first. The first and last spokes therefore stay borders.
        fan.positions.emplace_back(std::cos(float(spoke)), std::sin(float(spoke)), 0.0f);
        if (spoke < count) {
            fan.indices.insert(fan.indices.end(), {0, spoke + 1, spoke + 2});
        }
    }
    return fan;
}

/// Clips the mesh to a rectangle that cuts through it, and remembers the output's indices and vertex count.
Operation Clip(const char* name, const std::array<vec4<float>, 4>& rectangle) {
    // The run and the result are separate functions that outlive this call and may be copied, so
    // they share the vector by reference count. Each run clears it before filling it, or a
    // repeated run would append to the earlier indices.
    const auto output = std::make_shared<std::vector<int>>();
    const auto run = [output, rectangle](MeshData& data) {
        MeshClipping clipping;
        clipping.Initialize(data.VertexBuffer(), data.FaceBuffer(), EPrimitiveType::TriangleList);
        if (!clipping.ClipGeometry(static_cast<int>(rectangle.size()), rectangle.data()) ||
            !clipping.Finish()) {
            return false;
        }
        const FaceWrapper faces(clipping.IndexOutput());
        output->clear();
        for (int index = 0; index < faces.IndexCount(); ++index) {
            output->push_back(faces[index]);
        }
        output->push_back(clipping.VertexOutput()->VertexCount());
        return true;
    };
    return {name, run, [output](MeshData&) { return *output; }};
}

/// Each vertex id's edges, each with its end-border flag, and a separator.
std::vector<int> PolygonsAroundIDs(MeshData& data) {
    const MeshVertexIDPolygonChannel& around = *data.VertexIDPolygon();
    std::vector<int> edges;
    for (int id = 0; id < around.NumVertexIDs(); ++id) {
        // An id's entries end where the next id's begin, so the last id asks for a start index one
        // past the number of ids. That extra entry has to exist in the table.
        for (int entry = around.StartIndex(id); entry < around.StartIndex(id + 1); ++entry) {
            edges.insert(edges.end(), {around.GetEdge(entry), around.EndBorder(entry)});
        }
        edges.push_back(-1);
    }
    return edges;
}

std::vector<int> VertexIDs(MeshData& data) {
    std::vector<int> ids;
    for (int vertex = 0; vertex < data.NumVertices(); ++vertex) {
        ids.push_back((*data.VertexID())[vertex]);
    }
    return ids;
}

/// Whether the channel is built, and then each face's polygon.
std::vector<int> PolygonIDs(MeshData& data) {
    std::vector<int> ids{data.PolygonID()->IsBuilt()};
    for (int face = 0; face < data.NumFaces(); ++face) {
        ids.push_back((*data.PolygonID())[face]);
    }
    return ids;
}

/// Refuses one request alone, as a host's allocator might when memory comes and goes.
class RefusesOneRequest final : private Objects::IMemoryAllocator {
public:
    // The current allocator is remembered before this object takes its place, and the destructor
    // puts it back. Two such objects must therefore be destroyed in the reverse order of their
    // creation. Requests are numbered from 0.
    explicit RefusesOneRequest(int request) : mReal(Objects::ObjModel::mDefaultAllocator), mRefused(request) {
        Objects::ObjModel::mDefaultAllocator = this;
    }
    ~RefusesOneRequest() { Objects::ObjModel::mDefaultAllocator = mReal; }
    RefusesOneRequest(const RefusesOneRequest&) = delete;
    RefusesOneRequest& operator=(const RefusesOneRequest&) = delete;

private:
    void* Allocate(std::size_t bytes) noexcept override {
        // The count is compared before it is raised, so 0 refuses the very first request. It keeps
        // rising after the refusal, which lets every later request through; being atomic, it also
        // gives each request its own number when several threads allocate.
        return mRequests++ == mRefused ? nullptr : mReal->Allocate(bytes);
    }
    // Blocks may have been granted before this object was installed, or be freed after it is gone.
    // Passing them on unchanged keeps them with the allocator they came from.
    void Free(void* block) noexcept override { mReal->Free(block); }

    Objects::IMemoryAllocator* mReal;
    std::atomic<int> mRequests = 0;
    const int mRefused;
};

/// Grants every request with a tail of 0xFF bytes past its end, so that a read past a table finds -1 there.
class PoisonedTails final : private Objects::IMemoryAllocator {
public:
    PoisonedTails() : mReal(Objects::ObjModel::mDefaultAllocator) {
        Objects::ObjModel::mDefaultAllocator = this;
    }
    ~PoisonedTails() { Objects::ObjModel::mDefaultAllocator = mReal; }
    PoisonedTails(const PoisonedTails&) = delete;
    PoisonedTails& operator=(const PoisonedTails&) = delete;

private:
    static constexpr std::size_t kTail = 64;

    void* Allocate(std::size_t bytes) noexcept override {
        // Close to SIZE_MAX the addition would wrap round to a small block, and the fill below
        // would write far outside it. Such requests are refused instead.
        auto* block =
            static_cast<std::byte*>(bytes < SIZE_MAX - kTail ? mReal->Allocate(bytes + kTail) : nullptr);
        if (block) {
            // The fill starts at the first byte after the requested size, with no gap, so even a
            // read one entry too far meets it. The tail lies behind the block and leaves its
            // address unchanged, which is why Free needs no adjustment.
            std::memset(block + bytes, 0xFF, kTail);
        }
        return block;
    }
    void Free(void* block) noexcept override { mReal->Free(block); }

    Objects::IMemoryAllocator* mReal;
};

class OutOfMemory : public MeshTest {
protected:
    /// Every other diagonal of a grid stays inside a polygon, so the polygon channels have work to do.
    AutoPtr<MeshData> Prepared(const TriangleMesh& mesh) {
        const AutoPtr<MeshData> data = Data(mesh.Unwelded());
        data->InitializeBindings(0);
        data->PolygonEdge(new MeshPolygonEdgeChannel);
        data->PolygonEdge()->NumEdges(data->NumEdges());
        // A quad has six half-edges, so a step of 12 picks every second quad, and both halves of
        // its diagonal are cleared together. The 6 by 4 grid has 144 half-edges: the loop visits
        // 2, 14 and so on up to 134, which joins the triangles of 12 of its 24 quads.
        for (int edge = 2; edge < data->NumEdges(); edge += 12) {
            data->PolygonEdge()->Set(edge, false);
            data->PolygonEdge()->Set(edge + 1, false);
        }
        return data;
    }

    /// A channel that failed holds no tables: it reports the size of a new one.
    static void ExpectFailedChannelsEmpty(const MeshData& data) {
        const std::pair<UString*, std::function<AMeshChannel*()>> kinds[] = {
            {MeshVertexFaceChannel::InterfaceID(), [] { return new MeshVertexFaceChannel; }},
            {MeshVertexIDChannel::InterfaceID(), [] { return new MeshVertexIDChannel; }},
            {MeshVertexIDPolygonChannel::InterfaceID(), [] { return new MeshVertexIDPolygonChannel; }},
            {MeshEdgeMatchChannel::InterfaceID(), [] { return new MeshEdgeMatchChannel; }},
            {MeshPolygonIDChannel::InterfaceID(), [] { return new MeshPolygonIDChannel; }},
            {MeshPolygonPerimeterChannel::InterfaceID(), [] { return new MeshPolygonPerimeterChannel; }},
        };
        for (const auto& [kind, make] : kinds) {
            const auto* channel = InterfaceCast<ADerivedMeshChannel>(data.GetChannel(kind));
            if (channel && !channel->IsBuilt()) {
                // Comparing with a newly made channel of the same kind avoids fixed sizes here.
                // Kinds that the mesh has no channel for, or that were built before the refusal,
                // are passed over.
                EXPECT_EQ(channel->ChannelSize(), AutoPtr(make())->ChannelSize()) << ToUtf8(kind->Text());
            }
        }
    }

    /// With every refusal point from the first request on, the operation either makes what it makes with
    /// memory, or fails; and run again with memory, it then succeeds.
    void RunsOrFailsCleanly(const Operation& operation) {
        AutoPtr<MeshData> model = Prepared(operation.mesh);
        Vyr::Test::TestAllocator allocator;
        const int before = allocator.Allocations();
        ASSERT_TRUE(operation.run(*model)) << operation.name;
        const int requests = allocator.Allocations() - before;
        // An operation that asked for little or nothing would make the loops below pass without
        // testing a refusal.
        ASSERT_GT(requests, 1) << operation.name;
        const std::vector<int> expected = operation.result(*model);
        // The bound is included on purpose: with 5 requests counted, 0 to 4 granted may fail,
        // while 5 must succeed, which the check on a failed run enforces. Each round prepares its
        // mesh before refusals begin, so that preparation is neither refused nor counted.
        for (int granted = 0; granted <= requests; ++granted) {
            const AutoPtr<MeshData> data = Prepared(operation.mesh);
            allocator.FailAfter(granted);
            const bool done = operation.run(*data);
            // Memory has to be back before the checks, since they create channels and run the
            // operation again on the same mesh.
            allocator.Fail(false);
            if (!done) {
                ASSERT_LT(granted, requests) << operation.name;
                ExpectFailedChannelsEmpty(*data);
                ASSERT_TRUE(operation.run(*data)) << operation.name << " after " << granted;
            }
            ASSERT_EQ(operation.result(*data), expected) << operation.name << " after " << granted;
        }
        // A refusal that later requests do not share must not go unnoticed either.
        for (int refused = 0; refused < requests; ++refused) {
            const AutoPtr<MeshData> data = Prepared(operation.mesh);
            bool done;
            {
                const RefusesOneRequest refusal(refused);
                done = operation.run(*data);
            }
            // Success is allowed here, as an operation may manage without the refused request or
            // ask for it again. The result must then still equal the expected one, so a refusal
            // that is swallowed and leaves a partial table is caught.
            if (!done) {
                ASSERT_TRUE(operation.run(*data))
                    << operation.name << " with request " << refused << " refused";
            }
            ASSERT_EQ(operation.result(*data), expected)
                << operation.name << " with request " << refused << " refused";
        }
        Messages();
    }
};

TEST_F(OutOfMemory, ChannelsAreBuiltOrFailCleanly) {
    const Operation operations[] = {
        {"vertex faces", Build<MeshVertexFaceChannel>, VertexFaces},
        {"polygon ids",
         [](MeshData& data) {
             // The chain stops at the first channel that fails, and a second attempt starts again
             // from the front. Building a channel that already stands must therefore succeed as
             // well.
             return Build<MeshVertexFaceChannel>(data) && Build<MeshPolygonIDChannel>(data);
         },
         PolygonIDs},
        {"edge matches", Build<MeshEdgeMatchChannel>, EdgeMatches},
        {"edge matches of a fan", Build<MeshEdgeMatchChannel>, EdgeMatches, Fan(40)},
        {"edge matches of fins", Build<MeshEdgeMatchChannel>, EdgeMatches, Fins(7)},
        {"perimeters",
         [](MeshData& data) {
             return Build<MeshVertexFaceChannel>(data) && Build<MeshPolygonIDChannel>(data) &&
                    Build<MeshEdgeMatchChannel>(data) && Build<MeshPolygonPerimeterChannel>(data);
         },
         Perimeters},
        {"position bindings", BindPositions, PositionChains},
        {"vertex ids", Build<MeshVertexIDChannel>, VertexIDs},
        {"polygons around vertex ids",
         [](MeshData& data) {
             return Build<MeshVertexFaceChannel>(data) && Build<MeshVertexIDChannel>(data) &&
                    Build<MeshEdgeMatchChannel>(data) && Build<MeshVertexIDPolygonChannel>(data);
         },
         PolygonsAroundIDs},
        // The corners of the first lie on diagonals, those of the second within triangles.
        Clip("clipping", {{{1, 0, 0, -0.5f}, {0, 1, 0, -0.5f}, {-1, 0, 0, 4.5f}, {0, -1, 0, 2.5f}}}),
        Clip("clipping across triangles",
             {{{1, 0, 0, -0.25f}, {0, 1, 0, -0.5f}, {-1, 0, 0, 4.5f}, {0, -1, 0, 2.75f}}}),
    };
    for (const Operation& operation : operations) {
        RunsOrFailsCleanly(operation);
    }
}

// A cut that memory fails answers false and says why; one that answers true leaves what remains to be made.
TEST_F(OutOfMemory, ACutThatMemoryFailsAnswersFalse) {
    // The four planes are zero at x = 0.5, y = 0.5, x = 4.5 and y = 2.5. The grid covers 0 to 6 by
    // 0 to 4, so each plane passes through triangles.
    const std::array<vec4<float>, 4> rectangle = {
        {{1, 0, 0, -0.5f}, {0, 1, 0, -0.5f}, {-1, 0, 0, 4.5f}, {0, -1, 0, 2.5f}}};
    const AutoPtr<MeshData> data = Prepared(FlatGrid(6, 4));
    MeshClipping clipping;
    int requests = 0;
    {
        Vyr::Test::TestAllocator allocator;
        clipping.Initialize(data->VertexBuffer(), data->FaceBuffer(), EPrimitiveType::TriangleList);
        ASSERT_TRUE(clipping.ClipGeometry(4, rectangle.data()));
        // The count covers Initialize and ClipGeometry but not Finish. In the loop only
        // ClipGeometry runs under the refusal, so the highest numbers may refuse nothing, and the
        // cut then simply succeeds.
        requests = allocator.Allocations();
    }
    ASSERT_TRUE(clipping.Finish());
    const int vertexCount = clipping.VertexOutput()->VertexCount();
    ASSERT_GT(requests, 1);
    for (int refused = 0; refused < requests; ++refused) {
        clipping.Initialize(data->VertexBuffer(), data->FaceBuffer(), EPrimitiveType::TriangleList);
        bool clipped = false;
        {
            const RefusesOneRequest refusal(refused);
            clipped = clipping.ClipGeometry(4, rectangle.data());
        }
        const std::vector<std::string> messages = Messages();
        if (clipped) {
            ASSERT_TRUE(clipping.Finish()) << "request " << refused << " refused";
            EXPECT_EQ(clipping.VertexOutput()->VertexCount(), vertexCount);
        } else {
            // The retry below has no new Initialize, so a cut that failed must leave the object's
            // input in place.
            EXPECT_THAT(messages, ElementsAre("Out of memory.")) << "request " << refused << " refused";
            // With memory back, the same cut succeeds, as if the first had not been tried.
            ASSERT_TRUE(clipping.ClipGeometry(4, rectangle.data())) << "request " << refused << " refused";
            ASSERT_TRUE(clipping.Finish());
            EXPECT_EQ(clipping.VertexOutput()->VertexCount(), vertexCount);
        }
    }
}

// The edges around a vertex come whole, or as -1 and two empty lists.
TEST_F(OutOfMemory, EdgesAroundAVertexComeWholeOrNotAtAll) {
    // The fan stays welded here, so all six triangles use vertex 0 itself. Each has one edge
    // leaving it and one returning: {0, 1, 2} leaves along 0 to 1 and returns along 2 to 0. That
    // gives a count of 6 and six entries in both lists.
    const AutoPtr<MeshData> data = Data(Fan(6));
    ASSERT_TRUE(Build<MeshEdgeMatchChannel>(*data));
    for (int granted = 0; granted < 4; ++granted) {
        IntTable incoming, outgoing;
        Vyr::Test::TestAllocator allocator;
        allocator.FailAfter(granted);
        const int count = data->EdgeMatch()->GetEdgesAroundVertex(0, 0, incoming, outgoing);
        allocator.Fail(false);
        // The sign of the count picks the expectation, and all three numbers are compared at once,
        // so a failure that leaves one list partly filled does not pass.
        EXPECT_EQ(std::tuple(count, incoming.Count(), outgoing.Count()),
                  count < 0 ? std::tuple(-1, 0, 0) : std::tuple(6, 6, 6))
            << granted;
    }
}

// Without memory the normals are not made; made, they are summed over the vertices that share a position as
// with memory, in the stream that they are added to or in new ones, or else the shortage is said. The grid
// has more triangles than are weighed in one batch.
TEST_F(OutOfMemory, NormalsAreSummedOverTheirChainsOrTheShortageIsReported) {
    // The unwelded sphere has vertices that share a position but no index, so its normals depend
    // on the chains between them. The flat grid is there for its size: 91 * 91 * 2 makes 16562
    // triangles.
    for (const auto& [mesh, separate] : {std::pair(Sphere(8, 6).Unwelded(), false),
                                         {Sphere(8, 6).Unwelded(), true},
                                         {FlatGrid(91, 91), false}}) {
        const AutoPtr<AVertexBuffer> source = Vertices(mesh.positions);
        const AutoPtr<AIndexBuffer> indices = Indices(mesh.indices);
        const bool separateStreams = separate;
        const auto complete = [&] {
            // The call receives the pointer's address and can put another buffer in its place, so
            // the result is taken from this variable, and the source serves again for the next
            // round.
            AVertexBuffer* vertices = source;
            const bool made =
                MeshSupplement().ComputeMissingData(&vertices, Format(EVertexFormat::Normal), indices,
                                                    EPrimitiveType::TriangleList, separateStreams);
            return std::pair(made, AutoPtr<AVertexBuffer>(vertices));
        };
        std::pair<bool, AutoPtr<AVertexBuffer>> made;
        int requests = 0;
        {
            Vyr::Test::TestAllocator allocator;
            made = complete();
            requests = allocator.Allocations();
        }
        ASSERT_TRUE(made.first);
        const std::vector<Vector> expected = Read(made.second, EVertexFieldUsage::Normal);
        for (int refused = 0; refused < requests; ++refused) {
            {
                const RefusesOneRequest refusal(refused);
                made = complete();
            }
            const std::vector<std::string> messages = Messages();
            // The flag is tested first, so normals are read only from a call that reported
            // success. A call that answers false is accepted without a message; one that answers
            // true with different normals must have reported the shortage.
            if (made.first && Read(made.second, EVertexFieldUsage::Normal) != expected) {
                EXPECT_THAT(messages, testing::Contains("Out of memory."))
                    << "request " << refused << " refused, " << separateStreams;
            }
        }
    }
}

// Whatever lies past the end of a table, the channels come out the same.
TEST_F(OutOfMemory, ChannelsReadNothingPastTheirTables) {
    const auto dumps = [&](const TriangleMesh& mesh) {
        // The mesh is prepared inside the lambda so that its tables, and not just the channels
        // built from them, come from whichever allocator is installed at the time of the call.
        const AutoPtr<MeshData> data = Prepared(mesh);
        EXPECT_TRUE(Build<MeshVertexFaceChannel>(*data) && Build<MeshVertexIDChannel>(*data) &&
                    Build<MeshPolygonIDChannel>(*data) && Build<MeshEdgeMatchChannel>(*data) &&
                    Build<MeshPolygonPerimeterChannel>(*data) && Build<MeshPolygonEdgeSeamIDChannel>(*data) &&
                    Build<MeshVertexIDPolygonChannel>(*data));
        const Vyr::Test::ScratchFolder folder;
        {
            // The inner block closes the file before it is read back; otherwise text still in the
            // stream's buffer could be missing from the result.
            const auto file = OS::ufopen(ToWide(folder.Root() + "/dump"), "w");
            data->VertexFace()->DebugOutput(file.get());
            data->VertexID()->DebugOutput(file.get());
            data->VertexIDPolygon()->DebugOutput(file.get());
            data->EdgeMatch()->DebugOutput(file.get());
            data->PolygonID()->DebugOutput(file.get());
            data->PolygonEdgeSeamID()->DebugOutput(file.get());
            data->PolygonPerimeter()->DebugOutput(file.get());
        }
        return folder.Read("dump");
    };
    for (const TriangleMesh& mesh : {FlatGrid(6, 4), FlatGrid(5, 3), Fan(9), Fins(5)}) {
        const std::string plain = dumps(mesh);
        std::string poisoned;
        {
            const PoisonedTails tails;
            poisoned = dumps(mesh);
        }
        EXPECT_EQ(poisoned, plain);
    }
}

} // namespace
} // namespace Vyr::Devices
