#include "mesh/MeshFixture.h"
#include "support/ScratchFolder.h"
#include "support/TestAllocator.h"
#include "vyr/buffers/IndexBufferBuilder.h"
#include "vyr/draw/RenderCamera.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/mesh/FaceWrapper.h"
#include "vyr/mesh/MeshDebugOutput.h"
#include "vyr/mesh/MeshSupplement.h"
#include "vyr/mesh/channels/DualVerticesChannel.h"
#include "vyr/mesh/channels/EdgeDetectionChannel.h"
#include "vyr/mesh/channels/EdgeMatchChannel.h"
#include "vyr/mesh/channels/PolygonChannels.h"
#include "vyr/mesh/channels/VertexChannels.h"
#include "vyr/objects/math/DevMatrix.h"

#include <random>
#include <set>

namespace Vyr::Devices {
namespace {

using testing::ElementsAre;
using Edges = std::multiset<std::pair<int, int>>;

class Channels : public MeshTest {
protected:
    template <class... Channel>
    static bool Build(MeshData* data) {
        return (data->BuildChannel(Channel::InterfaceID()) && ...);
    }

    static AutoPtr<MeshData> Matched(const TriangleMesh& mesh) {
        const AutoPtr<MeshData> data = Data(mesh);
        data->InitializeBindings(0);
        EXPECT_TRUE((Build<MeshEdgeMatchChannel, MeshVertexIDChannel, MeshPolygonEdgeChannel,
                           MeshEdgeDetectionChannel>(data)));
        return data;
    }

    static std::vector<int> Matches(const MeshData& data) {
        std::vector<int> matches;
        for (int edge = 0; edge < data.NumEdges(); ++edge) {
            matches.push_back((*data.EdgeMatch())[edge]);
        }
        return matches;
    }

    static Edges Lines(const IndexBufferBuilder& lines) {
        Edges edges;
        for (int i = 0; i < lines.Count(); i += 2) {
            edges.emplace(lines.GetAt(i), lines.GetAt(i + 1));
        }
        return edges;
    }

    static Vector FaceNormal(const TriangleMesh& mesh, int edge) {
        const auto at = [&](int corner) { return mesh.positions[mesh.indices[edge / 3 * 3 + corner]]; };
        return Normalize(Cross(at(1) - at(0), at(2) - at(0)));
    }

    /// The paired edges that pass a test, each from its later half.
    template <class Wanted>
    static Edges EdgesWhere(const TriangleMesh& mesh, const MeshData& data, Wanted wanted) {
        Edges edges;
        for (int edge = 0; edge < data.NumEdges(); ++edge) {
            if (const int other = (*data.EdgeMatch())[edge];
                other >= 0 && other < edge && wanted(edge, other)) {
                edges.emplace(mesh.indices[edge], mesh.indices[NextEdge(edge)]);
            }
        }
        return edges;
    }
};

/// In edge order, tries every copy of the end, every copy of the start and every free half-edge.
std::vector<int> BruteForceMatches(const TriangleMesh& mesh) {
    const int vertexCount = static_cast<int>(mesh.positions.size());
    const int edgeCount = static_cast<int>(mesh.indices.size());
    const auto copiesOf = [&](int vertex) {
        std::vector<int> copies;
        for (int i = 0; i < vertexCount; ++i) {
            if (mesh.positions[(vertex + i) % vertexCount] == mesh.positions[vertex]) {
                copies.push_back((vertex + i) % vertexCount);
            }
        }
        return copies;
    };
    std::vector<int> match(edgeCount, -1);
    for (int edge = 0; edge < edgeCount; ++edge) {
        for (const int end : copiesOf(mesh.indices[NextEdge(edge)])) {
            for (const int start : copiesOf(mesh.indices[edge])) {
                for (int other = 0; other < edgeCount && match[edge] < 0; ++other) {
                    if (other / 3 != edge / 3 && match[other] < 0 && mesh.indices[other] == end &&
                        mesh.indices[NextEdge(other)] == start) {
                        match[edge] = other;
                        match[other] = edge;
                    }
                }
            }
        }
    }
    return match;
}

TEST_F(Channels, MatchEdgesAsBruteForceDoes) {
    std::vector<TriangleMesh> meshes = {Torus(5, 4),
                                        FlatGrid(4, 3).Unwelded(),
                                        Sphere(5, 4),
                                        {FlatGrid(2, 1).positions, {3, 0, 4, 4, 3, 1, 0, 3, 4, 4, 2, 0, 1}}};
    // Soups over a few repeated positions are full of degenerate triangles and crowded edges.
    std::mt19937 random(3);
    for (int round = 0; round < 40; ++round) {
        TriangleMesh& soup = meshes.emplace_back(TriangleMesh{std::vector<Vector>(12), std::vector<int>(90)});
        std::ranges::generate(soup.positions,
                              [&] { return Vector(static_cast<float>(random() % (3 + round / 4))); });
        std::ranges::generate(soup.indices, [&] { return random() % 12; });
    }
    for (TriangleMesh& mesh : meshes) {
        const auto data = Matched(mesh);
        EXPECT_TRUE(Build<MeshVertexIDPolygonChannel>(data));
        const std::size_t count = mesh.indices.size();
        mesh.indices.resize(count - count % 3);
        std::vector<int> expected = BruteForceMatches(mesh);
        expected.resize(count, -1);
        ASSERT_EQ(Matches(*data), expected) << &mesh - meshes.data();
    }
}

TEST_F(Channels, CountTheEulerCharacteristic) {
    for (const auto& [mesh, expected] :
         {std::pair(Torus(7, 5), 0), std::pair(Torus(7, 5).Unwelded(), 0), std::pair(FlatGrid(6, 4), 1)}) {
        const auto data = Matched(mesh);
        EXPECT_EQ(data->VertexID()->NumVertexIDs() - data->EdgeMatch()->NumUniqueEdges() + data->NumFaces(),
                  expected);
    }
}

TEST_F(Channels, AreBuiltAgainAfterAFailure) {
    const auto data = Data(FlatGrid(1, 1));
    EXPECT_FALSE(Build<MeshPolygonIDChannel>(data));
    EXPECT_FALSE(Build<MeshPolygonIDChannel>(data));
    EXPECT_FALSE(Build<MeshDualVerticesChannel>(data));
    EXPECT_TRUE((Build<MeshVertexFaceChannel, MeshPolygonIDChannel>(data)));
    EXPECT_EQ(data->PolygonID()->NumPolygons(), 2);
    data->PolygonEdge(new MeshPolygonEdgeChannel);
    EXPECT_EQ(data->PolygonID(), nullptr);

    EXPECT_FALSE(Build<MeshEdgeMatchChannel>(Data({FlatGrid(1, 1).positions, {0, 1, 4}})));
    data->Initialize(Indices({0}), data->VertexBuffer(), EPrimitiveType::TriangleStrip);
    EXPECT_EQ(data->NumEdges(), 0);
    EXPECT_FALSE(Build<MeshEdgeMatchChannel>(data));
}

// Each vertex's list starts where the one before ends: vertex 1's first entry, triangle 0, follows vertex
// 0's last, which is the same triangle. Triangle 1 uses vertex 1 twice.
TEST_F(Channels, GiveTheCornerOfEachEntryOfAVertex) {
    const auto data = Data({FlatGrid(1, 1).positions, {0, 1, 2, 1, 1, 3}});
    ASSERT_TRUE(Build<MeshVertexFaceChannel>(data));
    const MeshVertexFaceChannel& around = *data->VertexFace();
    const FaceWrapper faces(data->FaceBuffer());
    std::vector<std::pair<int, int>> corners;
    for (int entry = around.StartIndex(1); entry < around.StartIndex(2); ++entry) {
        corners.emplace_back(around.GetCorner(faces, entry, 1), around.GetNextEdge(faces, entry, 1));
    }
    EXPECT_THAT(corners, ElementsAre(std::pair(1, 1), std::pair(0, 3), std::pair(1, 4)));
    EXPECT_EQ(around.GetCorner(faces, around.StartIndex(3), 3), 2);
    EXPECT_EQ(around.GetPreviousEdge(faces, around.StartIndex(0), 0), 2);
}

TEST_F(Channels, RecoverAPolygonWithAHole) {
    // Eight quads round a missing one, with every inner edge a diagonal.
    TriangleMesh frame = FlatGrid(3, 3);
    frame.indices.erase(frame.indices.begin() + 24, frame.indices.begin() + 30);
    const auto data = Matched(frame);
    for (int edge = 0; edge < data->NumEdges(); ++edge) {
        data->PolygonEdge()->Set(edge, false);
    }
    EXPECT_TRUE(data->PolygonEdge()->MakeSeamsPolygonEdges(data->EdgeMatch(), data->FaceBuffer()));
    EXPECT_FALSE(data->PolygonEdge()->MakeSeamsPolygonEdges(data->EdgeMatch(), data->FaceBuffer()));
    EXPECT_FALSE(data->PolygonEdge()->MakeSeamsPolygonEdges(data->EdgeMatch(), nullptr)) << "no faces";
    ASSERT_TRUE(
        (Build<MeshPolygonIDChannel, MeshPolygonPerimeterChannel, MeshPolygonEdgeSeamIDChannel>(data)));
    ASSERT_EQ(data->PolygonID()->NumPolygons(), 1);
    EXPECT_EQ(data->PolygonEdgeSeamID()->NumIDs(), 16);
    const std::uint64_t idBytes = sizeof(int) * data->NumEdges();
    EXPECT_GE(data->PolygonEdgeSeamID()->ChannelSize(), idBytes) << "an id for each edge";
    EXPECT_LT(data->PolygonEdgeSeamID()->ChannelSize(), idBytes + 1024);

    std::vector<int> outline;
    for (int side = 0; side < data->PolygonPerimeter()->Degree(0); ++side) {
        outline.push_back(frame.indices[data->PolygonPerimeter()->Edge(0, side)]);
    }
    EXPECT_THAT(outline, ElementsAre(0, 1, 2, 3, 7, 11, 15, 14, 13, 12, 8, 4, 6, 5, 9, 10));
}

// A polygon takes the triangles across its own diagonals only, whichever edge of a triangle comes first.
TEST_F(Channels, APolygonTakesOnlyTheTrianglesAcrossItsDiagonals) {
    TriangleMesh quads = FlatGrid(2, 1);
    std::rotate(quads.indices.begin() + 6, quads.indices.begin() + 8, quads.indices.begin() + 9);
    const auto data = Matched(quads);
    for (const int diagonal : {2, 3, 6, 9}) {
        data->PolygonEdge()->Set(diagonal, false);
    }
    ASSERT_TRUE((Build<MeshVertexFaceChannel, MeshPolygonIDChannel>(data)));
    const MeshPolygonIDChannel& ids = *data->PolygonID();
    EXPECT_EQ(ids.NumPolygons(), 2);
    EXPECT_EQ((std::vector{ids[0], ids[1], ids[2], ids[3]}), (std::vector{0, 0, 1, 1}));
}

// A diagonal becomes a polygon edge where its other half is one, or where a seam runs along it.
TEST_F(Channels, SeamsAndHalfMarkedDiagonalsBecomePolygonEdges) {
    const struct {
        TriangleMesh mesh;
        std::vector<int> marked;
    } cases[] = {{FlatGrid(1, 1), {2}}, {FlatGrid(1, 1).Unwelded(), {}}};
    for (const auto& [mesh, marked] : cases) {
        const auto data = Matched(mesh);
        MeshPolygonEdgeChannel& edges = *data->PolygonEdge();
        for (int edge = 0; edge < 6; ++edge) {
            edges.Set(edge, std::ranges::count(marked, edge) > 0);
        }
        EXPECT_FALSE(edges[3]);
        EXPECT_TRUE(edges.MakeSeamsPolygonEdges(data->EdgeMatch(), data->FaceBuffer()));
        EXPECT_TRUE(edges[2] && edges[3]) << marked.size();
    }
}

TEST_F(Channels, ListThePolygonEdgesAroundEachPosition) {
    const TriangleMesh quads = FlatGrid(2, 2);
    const auto data = Matched(quads);
    for (int quad = 0; quad < 4; ++quad) {
        data->PolygonEdge()->Set(6 * quad + 2, false);
        data->PolygonEdge()->Set(6 * quad + 3, false);
    }
    ASSERT_TRUE(Build<MeshVertexIDPolygonChannel>(data));
    const MeshVertexIDPolygonChannel& around = *data->VertexIDPolygon();
    const auto neighbors = [&](int id) {
        std::vector<int> vertices;
        for (int entry = around.StartIndex(id); entry < around.StartIndex(id + 1); ++entry) {
            const int edge = around.GetEdge(entry);
            vertices.push_back(around.EndBorder(entry) ? -quads.indices[NextEdge(edge)]
                                                       : quads.indices[edge]);
        }
        return vertices;
    };
    EXPECT_THAT(neighbors(4), ElementsAre(1, 3, 7, 5));
    EXPECT_THAT(neighbors(1), ElementsAre(0, 4, -2));
}

TEST_F(Channels, FindCreasesAsATestOfEachEdgeDoes) {
    const TriangleMesh torus = Torus(7, 5);
    const auto data = Matched(torus);
    for (const bool convexOnly : {false, true}) {
        ASSERT_TRUE(data->EdgeDetection()->ConstructData(data, false, true, 25, 10, convexOnly, true));
        EXPECT_EQ(data->EdgeDetection()->NumFaces(), data->NumFaces()) << "made afresh each time";
        // A normal for each face and a record for each edge.
        const std::uint64_t size = data->EdgeDetection()->ChannelSize(),
                            least =
                                sizeof(Vector) * data->NumFaces() + 8 * data->EdgeMatch()->NumUniqueEdges();
        EXPECT_GE(size, least);
        EXPECT_LT(size, least + 64 * data->EdgeMatch()->NumUniqueEdges());
        IndexBufferBuilder lines;
        ASSERT_TRUE(data->EdgeDetection()->GetLineBuffer(lines));
        EXPECT_EQ(Lines(lines), EdgesWhere(torus, *data, [&](int edge, int other) {
                      const Vector along = torus.positions[torus.indices[NextEdge(edge)]] -
                                           torus.positions[torus.indices[edge]];
                      const bool ridge =
                          Dot(Cross(FaceNormal(torus, edge), FaceNormal(torus, other)), along) > 0;
                      return std::acos(Min(Dot(FaceNormal(torus, edge), FaceNormal(torus, other)), 1.0f)) >
                                 0.43633f &&
                             (ridge || !convexOnly);
                  }));
    }
}

TEST_F(Channels, FindHardEdgesOnAMeshSmallerThanAUnit) {
    // The normals agree along the shared edge and differ only at the far corners, until one is tilted.
    std::vector<Vector> vertices = {{0, 0, 0},    {0, 1, 0}, {0.1f, 0, 0},    {0, 0, 1},
                                    {0, 0.1f, 0}, {0, 0, 1}, {0.1f, 0.1f, 0}, {1, 0, 0},
                                    {0, 0.1f, 0}, {0, 0, 1}, {0.1f, 0, 0},    {0, 0, 1}};
    for (const int expected : {0, 1}) {
        const auto data =
            Matched({{vertices[0], vertices[2], vertices[4], vertices[6], vertices[8], vertices[10]},
                     {0, 1, 2, 3, 4, 5}});
        data->VertexBuffer(Vertices(EVertexFormat::Position | EVertexFormat::Normal, 6, vertices.data()));
        ASSERT_TRUE(data->EdgeDetection()->ConstructData(data, false, false, -1, 30, false, true));
        EXPECT_EQ(data->EdgeDetection()->NumCandidateEdges(), expected);
        vertices[9] = Normalize(Vector(1, 0, 1));
    }
}

TEST_F(Channels, FindTheSilhouetteUnderAWorldMatrix) {
    const TriangleMesh torus = Torus(9, 7);
    const auto data = Matched(torus);
    ASSERT_TRUE(data->EdgeDetection()->ConstructData(data, true, false, 1, -1, false, true));
    const AutoPtr<SharedMatrix> world = new SharedMatrix(
        Multiply(Translation(vec4<float>(1, 2, 3, 0)), Multiply(RotationX(0.7f), Scale(Vector(1, 2, 0.5f)))));
    TriangleMesh placed = torus;
    for (Vector& position : placed.positions) {
        position = world->TransformPoint(position);
    }

    const Vector eye(5, -4, 9);
    const AutoPtr<SharedMatrix> view =
        new SharedMatrix(ADevMatrix::LookAtMatrix(eye, Vector(0.0f), Vector(0, 0, 1)));
    for (const bool perspective : {false, true}) {
        const AutoPtr<IRenderCamera> camera = new ARenderCamera(
            view, new SharedMatrix(perspective ? ADevMatrix::ComputeFOVProjection(1, 1, 1, 50, true)
                                               : ADevMatrix::ComputeOrthoProjection(9, 9, 1, 50, true)));
        IndexBufferBuilder lines;
        ASSERT_TRUE(data->EdgeDetection()->GetViewLineBuffer(data, camera, lines, world));
        const Edges expected = EdgesWhere(placed, *data, [&](int edge, int other) {
            const Vector ray = perspective ? placed.positions[placed.indices[edge]] - eye : -eye;
            return Dot(FaceNormal(placed, edge), ray) * Dot(FaceNormal(placed, other), ray) < 0;
        });
        EXPECT_GT(expected.size(), 10u);
        EXPECT_EQ(Lines(lines), expected);

        // Neither without a camera, nor for another mesh.
        EXPECT_FALSE(data->EdgeDetection()->GetViewLineBuffer(data, nullptr, lines, world));
        EXPECT_FALSE(data->EdgeDetection()->GetViewLineBuffer(Matched(Torus(9, 6)), camera, lines, world));
        EXPECT_FALSE(data->EdgeDetection()->GetViewLineBuffer(Data(torus), camera, lines, world));
    }
    EXPECT_FALSE(data->EdgeDetection()->ConstructData(Data(torus), true, false, 1, -1, false, true));
    const auto stray = Matched(torus);
    stray->VertexBuffer(Vertices({{0, 0, 0}}));
    EXPECT_FALSE(data->EdgeDetection()->ConstructData(stray, true, false, 1, -1, false, true));
}

TEST_F(Channels, TraceASpheresSmoothSilhouette) {
    const TriangleMesh sphere = Sphere(32, 24);
    // Of a sphere whose normals are its positions.
    const auto withDuals = [&](const TriangleMesh& mesh) {
        const auto data = Matched(mesh);
        std::vector<Vector> withNormals;
        for (const Vector& position : mesh.positions) {
            withNormals.insert(withNormals.end(), 2, position);
        }
        data->VertexBuffer(Vertices(EVertexFormat::Position | EVertexFormat::Normal, mesh.positions.size(),
                                    withNormals.data()));
        EXPECT_TRUE(Build<MeshDualVerticesChannel>(data));
        return data;
    };
    const auto data = withDuals(sphere);

    // The sweep shows a circle that is whole and walked one way. The first circle runs along mesh edges.
    const auto expectCircle = [](const _ArrayList<Vector>& points, const Vector& axis, float height) {
        float sweep = 0;
        for (int i = 0; i < points.Count(); i += 2) {
            EXPECT_NEAR(Dot(points[i], axis), height, 1e-4f);
            sweep += Dot(Cross(points[i], points[i + 1]), axis);
        }
        EXPECT_NEAR(sweep, 2 * std::numbers::pi * (1 - height * height), 0.1);
    };
    const Vector axis = Normalize(Vector(1, 2, 3));
    _ArrayList<Vector> points;
    data->DualVertices()->GetOrthoSilhouette(Vector(0, 0, 1), points, data);
    expectCircle(points, Vector(0, 0, 1), 0);
    data->DualVertices()->GetOrthoSilhouette(axis, points, data);
    expectCircle(points, axis, 0);
    // Nor does it depend on the order of the triangles: here the first is one that the circle crosses.
    TriangleMesh turned = sphere;
    int crossed = 0;
    const auto sideOf = [&](int corner) { return Dot(sphere.positions[sphere.indices[corner]], axis) > 0; };
    while (sideOf(3 * crossed) == sideOf(3 * crossed + 1) && sideOf(3 * crossed) == sideOf(3 * crossed + 2)) {
        ++crossed;
    }
    std::rotate(turned.indices.begin(), turned.indices.begin() + 3 * crossed, turned.indices.end());
    const auto turnedData = withDuals(turned);
    _ArrayList<Vector> turnedPoints;
    turnedData->DualVertices()->GetOrthoSilhouette(axis, turnedPoints, turnedData);
    EXPECT_EQ(turnedPoints.Count(), points.Count()) << "face " << crossed << " first";
    data->DualVertices()->GetPerspSilhouette(axis * 4.0f, points, data);
    expectCircle(points, axis, 0.25f);

    _ArrayList<MeshCoord> onMesh;
    data->DualVertices()->GetPerspSilhouetteOnMesh(axis * 4.0f, onMesh, data);
    ASSERT_EQ(onMesh.Count(), points.Count());
    for (int i = 0; i < points.Count(); ++i) {
        const auto& [face, at] = onMesh[i];
        const auto corner = [&, face = face](int k) {
            return sphere.positions[sphere.indices[3 * face + k]];
        };
        EXPECT_LT(Length(corner(0) * at.w0 + corner(1) * at.w1 + corner(2) * at.W2() - points[i]), 1e-5f);
    }
    data->DualVertices()->GetOrthoSilhouette(axis, points, data);
    data->DualVertices()->GetOrthoSilhouetteOnMesh(axis, onMesh, data);
    ASSERT_EQ(onMesh.Count(), points.Count());
    EXPECT_EQ(data->DualVertices()->ChannelSize(), sizeof(vec4<float>) * sphere.positions.size());

    // Nothing for a mesh with fewer vertices than duals, or without matched edges.
    const auto smaller = Matched(Sphere(32, 20));
    data->DualVertices()->GetOrthoSilhouette(axis, points, smaller);
    data->DualVertices()->GetOrthoSilhouetteOnMesh(axis, onMesh, Data(sphere));
    EXPECT_EQ(std::pair(points.Count(), onMesh.Count()), std::pair(0, 0));

    // Memory that runs out on the way leaves no part of an outline.
    data->DualVertices()->GetOrthoSilhouetteOnMesh(axis, onMesh, data);
    const int whole = onMesh.Count();
    ASSERT_GT(whole, 0);
    const auto outlineAfter = [&](int granted, auto outline) {
        Vyr::Test::TestAllocator allocator;
        allocator.FailAfter(granted);
        outline();
    };
    for (int granted = 0; granted < 16; ++granted) {
        _ArrayList<Vector> somePoints;
        _ArrayList<MeshCoord> someOnMesh;
        outlineAfter(granted, [&] { data->DualVertices()->GetOrthoSilhouette(axis, somePoints, data); });
        outlineAfter(granted,
                     [&] { data->DualVertices()->GetOrthoSilhouetteOnMesh(axis, someOnMesh, data); });
        for (const int count : {somePoints.Count(), someOnMesh.Count()}) {
            EXPECT_TRUE(count == 0 || count == whole) << count << " after " << granted;
        }
    }
    Messages();
}

TEST_F(Channels, CopiesKeepTheirOwnBindings) {
    const auto data = Matched(Torus(3, 3));
    const AutoPtr<MeshData> copy = new MeshData(*data);
    EXPECT_NE(data->Supplement(), copy->Supplement());
    EXPECT_EQ(*data->Supplement()->BoundVertex(), *copy->Supplement()->BoundVertex());

    const AutoPtr<SimpleMesh> mesh = new SimpleMesh;
    MeshDataContainer container;
    container.AddMeshData(mesh, data);
    container.AddMeshData(mesh, copy);
    container.RemoveMeshData(mesh);
    EXPECT_EQ(container.GetMeshData(mesh), copy);
    EXPECT_EQ(data->RefCount(), 1);

    const AutoPtr<SimpleMesh> other = new SimpleMesh;
    EXPECT_EQ(container.GetMeshData(other), nullptr);
    container.RemoveMeshData(other);
    MeshDataContainer copied(container), assigned;
    assigned = container;
    for (const MeshDataContainer* holder : {&container, &copied, &assigned}) {
        EXPECT_EQ(holder->GetMeshData(mesh), copy);
    }
}

TEST_F(Channels, DataRecordsItsTopologyAndKnowsOnlyItsOwnChannels) {
    using enum EPrimitiveType;
    const TriangleMesh grid = FlatGrid(2, 1);
    const AutoPtr<MeshData> data = new MeshData;
    const auto shape = [](const MeshData& d) {
        return std::tuple(d.PrimitiveType(), d.NumVertices(), d.NumFaces(), d.NumEdges());
    };
    data->Initialize(nullptr, Vertices(grid.positions), TriangleStrip);
    EXPECT_EQ(shape(*data), std::tuple(TriangleStrip, 6, 4, 12));
    data->Initialize(Indices(grid.indices), Vertices(grid.positions), LineList);
    EXPECT_EQ(shape(*data), std::tuple(TriangleStrip, 6, 4, 12)) << "refused";
    EXPECT_FALSE(Build<MeshEdgeMatchChannel>(data));
    data->Initialize(Indices({0, 1, 4, 0, 4, 3, 1}), data->VertexBuffer(), TriangleList);
    EXPECT_EQ(shape(*data), std::tuple(TriangleList, 6, 2, 7));
    MeshData assigned;
    assigned = *data;
    EXPECT_EQ(shape(assigned), shape(*data));
    EXPECT_EQ(assigned.FaceBuffer(), data->FaceBuffer());

    UString* const unknown = Intern(L"NoSuchChannel");
    EXPECT_FALSE(data->BuildChannel(unknown));
    EXPECT_EQ(data->GetChannel(unknown), nullptr);
    ASSERT_TRUE(Build<MeshVertexFaceChannel>(data));
    data->SetChannel(nullptr);
    EXPECT_TRUE(data->VertexFace());
    data->SetChannel(new MeshVertexFaceChannel);
    EXPECT_FALSE(data->VertexFace()->IsBuilt()) << "replaced";
}

TEST_F(Channels, CloneVerticesAcrossFormats) {
    const std::vector<Vector> positions = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    const int map[] = {2, 0};
    const std::vector<float> garbage(30, 9.0f);
    for (const EVertexFormat bits :
         {EVertexFormat::Position, EVertexFormat::Position | EVertexFormat::Normal}) {
        const auto target = Vertices(bits, 5, garbage.data());
        EXPECT_FALSE(MeshData::CloneVertices(Vertices(positions), target, nullptr));
        ASSERT_TRUE(MeshData::CloneVertices(Vertices(positions), target, map));
        EXPECT_THAT(Read(target, EVertexFieldUsage::Position),
                    ElementsAre(positions[0], positions[1], positions[2], positions[2], positions[0]));
        EXPECT_THAT(Read(target, EVertexFieldUsage::Normal), testing::Each(Vector(0.0f)));

        // Nothing is copied from a buffer that cannot be read.
        const AutoPtr<AVertexBuffer> unreadable = Sys::Caches().Buffers().Acquire(
            Format(EVertexFormat::Position), 3, 0, positions.data(), EResourceUsage::Default,
            EAccessFlags::None, EBufferState::Device);
        EXPECT_FALSE(MeshData::CloneVertices(unreadable, target, map));
        EXPECT_FALSE(MeshData::CloneVertices(nullptr, target, map));
        EXPECT_FALSE(MeshData::CloneVertices(Vertices(positions), nullptr, map));
    }
}

TEST_F(Channels, AFaceWrapperAndItsCopyEachEndTheirOwnMapping) {
    const auto indices = Indices({7});
    const unsigned replacement = 9;
    {
        const FaceWrapper strip(indices, EAccessFlags::Read, EPrimitiveType::TriangleStrip);
        EXPECT_EQ(strip.FaceCount(), 0);
        EXPECT_EQ(FaceWrapper(strip)[0], 7);
        EXPECT_FALSE(indices->Update(0, 1, &replacement));
        FaceWrapper unmapped(strip);
        unmapped.UnMap();
        EXPECT_FALSE(indices->Update(0, 1, &replacement)) << "the first still maps it";
    }
    EXPECT_TRUE(indices->Update(0, 1, &replacement));
    FaceWrapper wrapper(indices, EAccessFlags::Read, EPrimitiveType::TriangleStrip);
    wrapper.UnMap();
    EXPECT_TRUE(indices->Update(0, 1, &replacement)) << "given back before the wrapper goes";
    wrapper.Map();
    EXPECT_EQ(wrapper[0], replacement);

    // A copy reads the faces as the topology of its source has them.
    const auto four = Indices({0, 1, 2, 3});
    const FaceWrapper strip(four, EAccessFlags::Read, EPrimitiveType::TriangleStrip);
    const FaceWrapper list(four, EAccessFlags::Read, EPrimitiveType::TriangleList);
    EXPECT_EQ(std::pair(FaceWrapper(strip).FaceCount(), FaceWrapper(list).FaceCount()), std::pair(2, 1));
}

// A wrapper writes an index only where it may: not through a mapping for reading, nor a value too wide for
// 16-bit indices.
TEST_F(Channels, AFaceWrapperWritesOnlyWhatItMay) {
    const std::vector<std::uint32_t> start = {1, 2, 3};
    const auto indicesOf = [&](EElementFormat width) {
        return AutoPtr(Sys::Caches().Buffers().Acquire(3, width, false, start.data(), EResourceUsage::Default,
                                                       EAccessFlags::ReadWrite, EBufferState::System));
    };
    const auto wide = indicesOf(EElementFormat::Index32), narrow = indicesOf(EElementFormat::Index16);
    const auto contents = [](AIndexBuffer* buffer) {
        const FaceWrapper faces(buffer);
        return std::vector{faces[0], faces[1], faces[2]};
    };
    FaceWrapper(wide).SetIndex(0, 8);
    FaceWrapper(wide, EAccessFlags::ReadWrite).SetIndex(1, 70000);
    {
        FaceWrapper faces(narrow, EAccessFlags::ReadWrite);
        faces.SetIndex(0, 70000);
        faces.SetIndex(2, 65535);
    }
    EXPECT_THAT(contents(wide), ElementsAre(1, 70000, 3));
    EXPECT_THAT(contents(narrow), ElementsAre(1, 2, 65535));
}

TEST_F(Channels, IndicesThatTrailTheLastTriangleJoinNothing) {
    const auto data = Matched({FlatGrid(1, 1).positions, {0, 1, 3, 3, 1}});
    EXPECT_EQ(data->VertexFace()->NumFaces(3), 1);
    data->EdgeMatch()->Match(1, 4);
    IntTable incoming, outgoing;
    EXPECT_EQ(data->EdgeMatch()->GetEdgesAroundVertex(0, 1, incoming, outgoing), 1);
    EXPECT_EQ((*data->EdgeMatch())[1], -1) << "no match past the last triangle";
    data->EdgeMatch()->Match(0, 2);
    EXPECT_EQ(std::pair((*data->EdgeMatch())[0], (*data->EdgeMatch())[2]), std::pair(2, 0));
    data->EdgeMatch()->Match(-1, 2);
    EXPECT_EQ((*data->EdgeMatch())[2], 0);
    for (const int outside : {-1, 1}) {
        EXPECT_EQ(data->EdgeMatch()->GetEdgesAroundVertex(outside, 0, incoming, outgoing), 0);
        EXPECT_EQ(std::pair(incoming.Count(), outgoing.Count()), std::pair(0, 0));
        incoming.Append(1);
    }
}

TEST_F(Channels, DataBindsAFieldOnItsPositionBindings) {
    // Four copies of one position, two normals between them.
    const Vector up(0, 0, 1), side(1, 0, 0);
    const std::vector<Vector> vertices = {{0, 0, 0}, up, {0, 0, 0}, up, {0, 0, 0}, side, {0, 0, 0}, side};
    const AutoPtr<MeshData> data = new MeshData;
    data->Initialize(Indices({0, 1, 2, 1, 2, 3}),
                     Vertices(EVertexFormat::Position | EVertexFormat::Normal, 4, vertices.data()),
                     EPrimitiveType::TriangleList);
    data->BuildBinding(EVertexFieldUsage::Normal, 0);
    const MeshSupplement* supplement = data->Supplement();
    ASSERT_TRUE(supplement);
    EXPECT_EQ(supplement->PositionBinding()->GetChainLength(0), 4);
    const MeshBinding& normals = *supplement->VertexBinding(EVertexFieldUsage::Normal);
    EXPECT_EQ(std::tuple(normals.GetChainLength(0), normals.ChainContains(0, 1), normals.ChainContains(0, 2)),
              std::tuple(2, true, false));
    data->BuildBinding(EVertexFieldUsage::Normal, 0);
    EXPECT_EQ(data->Supplement(), supplement) << "the bindings it has are kept";
}

TEST_F(Channels, NameTheChannelsThatTheyRead) {
    using Names = std::vector<UString*>;
    const std::pair<AutoPtr<ADerivedMeshChannel>, Names> cases[] = {
        {new MeshEdgeMatchChannel, {MeshVertexFaceChannel::InterfaceID()}},
        {new MeshPolygonIDChannel,
         {MeshVertexFaceChannel::InterfaceID(), MeshPolygonEdgeChannel::InterfaceID()}},
        {new MeshPolygonEdgeSeamIDChannel,
         {MeshEdgeMatchChannel::InterfaceID(), MeshPolygonEdgeChannel::InterfaceID()}},
        {new MeshPolygonPerimeterChannel,
         {MeshEdgeMatchChannel::InterfaceID(), MeshPolygonEdgeChannel::InterfaceID(),
          MeshPolygonIDChannel::InterfaceID()}},
        {new MeshVertexIDPolygonChannel,
         {MeshPolygonEdgeChannel::InterfaceID(), MeshVertexFaceChannel::InterfaceID(),
          MeshVertexIDChannel::InterfaceID(), MeshEdgeMatchChannel::InterfaceID()}},
    };
    for (const auto& [channel, expected] : cases) {
        ListOfPUStrings names;
        names.Add(Intern(L"stale"));
        channel->ChannelDependencies(names);
        EXPECT_EQ(Names(names.begin(), names.end()), expected) << ToUtf8(channel->ClassName()->Text());
    }
}

TEST_F(Channels, RefuseMeshesTheyCannotDescribe) {
    const TriangleMesh square = FlatGrid(1, 1);
    const AutoPtr<MeshData> bare = Data(square), stray = Data({square.positions, {0, 1, 9}});
    // Bindings made for more vertices than the mesh now has.
    const AutoPtr<MeshData> shrunk = Data({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}}, {0, 1, 2, 3, 2, 1}});
    shrunk->InitializeBindings(0);
    shrunk->VertexBuffer(Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    const std::pair<AutoPtr<ADerivedMeshChannel>, std::vector<MeshData*>> cases[] = {
        {new MeshVertexFaceChannel, {nullptr, stray}},
        {new MeshVertexIDChannel, {nullptr, bare, shrunk}},
        {new MeshVertexIDPolygonChannel, {nullptr, bare}},
        {new MeshEdgeMatchChannel, {nullptr, bare, stray}},
        {new MeshPolygonIDChannel, {nullptr, bare}},
        {new MeshPolygonEdgeSeamIDChannel, {nullptr, bare}},
        {new MeshPolygonPerimeterChannel, {nullptr, bare}},
    };
    for (const auto& [channel, meshes] : cases) {
        for (MeshData* mesh : meshes) {
            EXPECT_FALSE(channel->ConstructData(mesh)) << ToUtf8(channel->ClassName()->Text()) << " " << mesh;
            EXPECT_FALSE(channel->IsBuilt());
        }
    }

    // Faces, given after the faces around each vertex were listed, that name a vertex the mesh lacks.
    const AutoPtr<MeshData> renamed = Data(square);
    ASSERT_TRUE(Build<MeshVertexFaceChannel>(renamed));
    renamed->Initialize(Indices({0, 1, 3, 0, 3, 9}), renamed->VertexBuffer(), EPrimitiveType::TriangleList);
    EXPECT_FALSE(Build<MeshEdgeMatchChannel>(renamed));

    // What lies outside a built channel.
    const auto data = Matched(square);
    ASSERT_TRUE(Build<MeshVertexFaceChannel>(data));
    const MeshVertexIDChannel& ids = *data->VertexID();
    const MeshVertexFaceChannel& faces = *data->VertexFace();
    EXPECT_EQ(std::tuple(ids[-1], ids[4], ids[3]), std::tuple(-1, -1, 3));
    EXPECT_EQ(std::tuple(faces.GetFace(-1, 0), faces.GetFace(4, 0), faces.GetFace(0, 2), faces.GetFace(0, 1)),
              std::tuple(-1, -1, -1, 1));
    const FaceWrapper wrapper(data->FaceBuffer());
    EXPECT_EQ(faces.GetCorner(wrapper, faces.StartIndex(1), 2), -1) << "the vertex is not in the face";
    EXPECT_EQ(faces.GetNextEdge(wrapper, faces.StartIndex(1), 2), -1);
    // The diagonal is matched from either side; the other edges are borders.
    std::vector<int> matches;
    for (int edge = 0; edge < 6; ++edge) {
        matches.push_back(faces.SimpleEdgeMatch(wrapper, edge));
    }
    EXPECT_THAT(matches, ElementsAre(-1, -1, 3, 2, -1, -1));
}

TEST_F(Channels, DumpAsText) {
    const Vyr::Test::ScratchFolder folder;
    const std::string path = folder.Root() + "/dump";
    const auto data = Matched({{{0, 0, 0}, {1, 0, 0}, {0, -1.5f, 0}, {0, 0, 0}}, {0, 1, 2, 2, 1, 3}});
    const MeshDebugOutput output(path.c_str());
    output.OutputFaceData(nullptr);
    output.OutputIndexData(Indices({1, 2, 3, 4}), EPrimitiveType::TriangleList);
    output.OutputVertexData(Vertices({{0, -1.5f, 10}}));
    output.OutputBindings(data->Supplement());
    data->EdgeMatch()->DebugOutput(OS::ufopen(ToWide(path), "a").get());
    {
        const auto file = OS::ufopen(ToWide(path), "a");
        data->VertexID()->DebugOutput(file.get());
        AutoPtr<MeshVertexIDChannel>(new MeshVertexIDChannel)->DebugOutput(file.get());
        AutoPtr<MeshPolygonPerimeterChannel>(new MeshPolygonPerimeterChannel)->DebugOutput(file.get());
    }
    EXPECT_EQ(data->VertexID()->ChannelSize(), 16 + 4 * 4) << "an id for each vertex";

    EXPECT_EQ(
        folder.Read("dump"),
        "\nDebugOutputting Face data - NULL face buffer.\n"
        "\nDebugOutputting TriangleList Index Data.\n      1   2   3 \n      4 \n"
        "\nDebugOutputting VertexData.\n  Field 0: Position, float3, Length = 1\n\n   0.00 -1.50 10.00 \n"
        "\nDebugOutputting MeshSupplement.\n  2 Bound Vertices:\n      0   3 \n  2 in Vertex Binding:\n      "
        "1   0 \n"
        "MeshEdgeMatchChannel::DebugOutput\n  Number of edges = 6, number of unique edges = 3\n"
        "  Edge matches: each side of each face has a (face,side) pair for its other side.\n"
        "    Face 0000: (0001,1) (0001,0) (0001,2) \n    Face 0001: (0000,1) (0000,0) (0000,2) \n\n"
        "MeshVertexIDChannel::DebugOutput\n  Number of vertices = 4, number of vertex IDs = 3\n"
        "    Vertices 0000-0007: 0000 0001 0002 0000 \n"
        "MeshVertexIDChannel::DebugOutput\n  Number of vertices = 0, number of vertex IDs = 0\n"
        "  Array is NULL.\n\n"
        "MeshPolygonPerimeterChannel::DebugOutput\n  Number of polygons = 0\n"
        "  Contains no data.  Invalid or fully triangulated mesh.\n\n");
}

TEST_F(Channels, DumpEveryChannelAsText) {
    const Vyr::Test::ScratchFolder folder;
    const std::string path = folder.Root() + "/dump";
    // Two quads, each of two triangles, and a vertex that no triangle uses.
    TriangleMesh quads = FlatGrid(2, 1);
    quads.positions.emplace_back(5, 5, 5);
    const auto data = Matched(quads);
    ASSERT_TRUE(data->EdgeDetection()->ConstructData(data, false, true, 25, 10, false, true));
    for (const int diagonal : {2, 3, 8, 9}) {
        data->PolygonEdge()->Set(diagonal, false);
    }
    ASSERT_TRUE((Build<MeshVertexFaceChannel, MeshVertexIDPolygonChannel, MeshPolygonIDChannel,
                       MeshPolygonPerimeterChannel, MeshPolygonEdgeSeamIDChannel>(data)));
    {
        const auto file = OS::ufopen(ToWide(path), "a");
        data->VertexFace()->DebugOutput(file.get());
        data->VertexIDPolygon()->DebugOutput(file.get());
        data->PolygonEdgeSeamID()->DebugOutput(file.get());
        data->PolygonID()->DebugOutput(file.get());
        data->PolygonPerimeter()->DebugOutput(file.get());
        data->PolygonPerimeter()->DebugOutput(nullptr);
        data->EdgeDetection()->DebugOutput(file.get());
        AutoPtr<MeshVertexFaceChannel>(new MeshVertexFaceChannel)->DebugOutput(file.get());
        AutoPtr<MeshVertexIDPolygonChannel>(new MeshVertexIDPolygonChannel)->DebugOutput(file.get());
        AutoPtr<MeshEdgeMatchChannel>(new MeshEdgeMatchChannel)->DebugOutput(file.get());
        AutoPtr<MeshPolygonEdgeSeamIDChannel>(new MeshPolygonEdgeSeamIDChannel)->DebugOutput(file.get());
        AutoPtr<MeshPolygonIDChannel>(new MeshPolygonIDChannel)->DebugOutput(file.get());
    }
    // Each reports its fixed part and four bytes for each number in its tables.
    const std::pair<AutoPtr<AMeshChannel>, std::uint64_t> sizes[] = {
        {data->VertexFace(), 24 + 4 * (7 + 1 + 12)},
        {data->VertexID(), 16}, // No vertex shares its position: every id is its vertex.
        {data->VertexIDPolygon(), 56 + 4 * (7 + 1 + 14)},
        {data->EdgeMatch(), 12 + 4 * 12},
        {data->PolygonEdge(), 40 + 12 / 8},
        {data->PolygonID(), 32 + 4 * 4},
        {data->PolygonEdgeSeamID(), 32 + 4 * 12},
        {data->PolygonPerimeter(), 40 + 4 * (2 + 1 + 8)},
        {new MeshVertexFaceChannel, 24},
        {new MeshVertexIDChannel, 16},
        {new MeshVertexIDPolygonChannel, 56},
        {new MeshEdgeMatchChannel, 12},
        {new MeshPolygonEdgeChannel, 40},
        {new MeshPolygonIDChannel, 32},
        {new MeshPolygonEdgeSeamIDChannel, 32},
        {new MeshPolygonPerimeterChannel, 40},
        {new MeshEdgeDetectionChannel, 80},
    };
    for (const auto& [channel, size] : sizes) {
        EXPECT_EQ(channel->ChannelSize(), size) << ToUtf8(channel->ClassName()->Text());
    }
    // Asked to describe a mesh that they cannot, they let go of what they held.
    const AutoPtr<MeshData> bare = Data(FlatGrid(1, 1));
    const std::pair<ADerivedMeshChannel*, std::uint64_t> emptied[] = {{data->VertexIDPolygon(), 56},
                                                                      {data->EdgeMatch(), 12},
                                                                      {data->PolygonID(), 32},
                                                                      {data->PolygonEdgeSeamID(), 32},
                                                                      {data->PolygonPerimeter(), 40}};
    for (const auto& [channel, size] : emptied) {
        EXPECT_FALSE(channel->ConstructData(bare));
        EXPECT_EQ(channel->ChannelSize(), size) << ToUtf8(channel->ClassName()->Text());
    }
    EXPECT_EQ(folder.Read("dump"),
              "MeshVertexFaceChannel::DebugOutput\n"
              "  Number of vertices = 7, number of faces = 4\n"
              "  Vertex face lists:\n"
              "    Vertex 0000: 0000 0001 \n"
              "    Vertex 0001: 0000 0002 0003 \n"
              "    Vertex 0002: 0002 \n"
              "    Vertex 0003: 0001 \n"
              "    Vertex 0004: 0000 0001 0003 \n"
              "    Vertex 0005: 0002 0003 \n"
              "    Vertex 0006: No faces.\n"
              "\n"
              "MeshVertexIDPolygonChannel::DebugOutput\n"
              "  Number of VertexIDs = 7\n"
              "  Vertex Polygon-Edge Lists (by Vertex ID)\n"
              "    VertexID 0000: Edges 0005 0000 [EndBorder] \n"
              "    VertexID 0001: Edges 0000 0011 0006 [EndBorder] \n"
              "    VertexID 0002: Edges 0006 0007 [EndBorder] \n"
              "    VertexID 0003: Edges 0004 0005 [EndBorder] \n"
              "    VertexID 0004: Edges 0010 0001 0004 [EndBorder] \n"
              "    VertexID 0005: Edges 0007 0010 [EndBorder] \n"
              "\n"
              "MeshPolygonEdgeSeamIDChannel::DebugOutput\n"
              "  Number of edges = 12, number of unique polygon edges = 7\n"
              "    Edges 0000-0005: 0000 0001 -001 -001 0002 0003 \n"
              "    Edges 0006-0011: 0004 0005 -001 -001 0006 0001 \n"
              "\n"
              "MeshPolygonIDChannel::DebugOutput\n"
              "  Number of triangles = 4, number of polygons = 2\n"
              "    Faces 0000-0007: 0000 0000 0001 0001 \n"
              "\n"
              "MeshPolygonPerimeterChannel::DebugOutput\n"
              "  Number of polygons = 2\n"
              "  Number of Polygons: 2\n"
              "    Polygon 0000: 0000, 0001, 0004, 0005\n"
              "    Polygon 0001: 0006, 0007, 0010, 0011\n"
              "\n"
              "MeshEdgeDetectionChannel::DebugOutput\n"
              "  Number of faces = 4\n"
              "  Number of candidate edges = 6\n"
              "MeshVertexFaceChannel::DebugOutput\n"
              "  Number of vertices = 0, number of faces = 0\n"
              "  Contains no data.\n"
              "\n"
              "MeshVertexIDPolygonChannel::DebugOutput\n"
              "  Number of VertexIDs = 0\n"
              "  Contains no data.\n"
              "\n"
              "MeshEdgeMatchChannel::DebugOutput\n"
              "  Number of edges = 0, number of unique edges = 0\n"
              "  Contains no data.\n"
              "\n"
              "MeshPolygonEdgeSeamIDChannel::DebugOutput\n"
              "  Number of edges = 0, number of unique polygon edges = 0\n"
              "  Contains no data.\n"
              "\n"
              "MeshPolygonIDChannel::DebugOutput\n"
              "  Number of triangles = 0, number of polygons = 0\n"
              "  Contains no data.\n"
              "\n");
}

TEST_F(Channels, DumpBuffersAsText) {
    const Vyr::Test::ScratchFolder folder;
    const std::string path = folder.Root() + "/dump";
    const MeshDebugOutput output(path.c_str());
    const auto indices = Indices({1, 2, 3, 4, 5, 6, 7, 8, 9});
    output.OutputFaceData(indices);
    output.OutputFaceData(Indices({1, 2, 3, 4}));
    const std::uint32_t sealedFace[] = {0, 1, 2};
    const AutoPtr<AIndexBuffer> sealed =
        Sys::Caches().Buffers().Acquire(3, EElementFormat::Index32, false, sealedFace,
                                        EResourceUsage::Default, EAccessFlags::None, EBufferState::Device);
    output.OutputFaceData(sealed);
    output.OutputIndexData(nullptr, EPrimitiveType::TriangleList);
    for (const auto type : {EPrimitiveType::PointList, EPrimitiveType::LineList, EPrimitiveType::LineStrip,
                            EPrimitiveType::TriangleStrip, EPrimitiveType::LineListAdjacency}) {
        output.OutputIndexData(indices, type);
    }
    const std::vector<Vector> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const AutoPtr<AVertexBuffer> source = Vertices(positions);
    AVertexBuffer* vertices = source;
    MeshSupplement supplement;
    ASSERT_TRUE(supplement.ComputeMissingData(&vertices,
                                              Format(EVertexFormat::Position | EVertexFormat::Normal |
                                                     EVertexFormat::TexCoord0 | EVertexFormat::PackedColor),
                                              nullptr, EPrimitiveType::TriangleList, true));
    const AutoPtr<AVertexBuffer> streams = vertices;
    output.OutputVertexData(streams);
    output.OutputVertexData(nullptr);
    std::array<float, 11> values;
    std::iota(values.begin(), values.end(), 0.0f);
    output.OutputVertexData(Vertices(EVertexFormat::Position | EVertexFormat::FloatColor |
                                         EVertexFormat::DrawOrderZ | EVertexFormat::Binormal,
                                     1, values.data()));
    output.OutputVertexFormat(streams->VertexFormat());
    output.OutputVertexFormat(nullptr);
    output.OutputBindings(&supplement);
    output.OutputBindings(nullptr);
    // Fields that the dump has no words for, and an edge normal index.
    const AutoPtr<VertexFormat> layout = new VertexFormat;
    for (const auto& [usage, type] : {std::pair(EVertexFieldUsage::Position, EVertexFieldType::Float2),
                                      {EVertexFieldUsage::BlendWeights, EVertexFieldType::UByte4},
                                      {EVertexFieldUsage::EdgeNormalIndex, EVertexFieldType::Short2}}) {
        layout->AddField(VertexField(usage, type));
    }
    layout->SetStdOffsets();
    output.OutputVertexFormat(layout);
    // The usages that the buffers above leave out.
    const AutoPtr<VertexFormat> named = new VertexFormat;
    for (const EVertexFieldUsage usage : {TexCoordUsage(1), TexCoordUsage(2), TexCoordUsage(3),
                                          EVertexFieldUsage::Tangent, EVertexFieldUsage::ObjectID}) {
        named->AddField(VertexField(usage, EVertexFieldType::Float1));
    }
    named->SetStdOffsets();
    output.OutputVertexFormat(named);
    const float texels[4] = {1, 2, 0, 0};
    const AutoPtr<AVertexBuffer> unnamed = Sys::Caches().Buffers().Acquire(
        Sys::Caches().VertexFormats().Acquire(layout.Get()), 1, 0, texels, EResourceUsage::Default,
        EAccessFlags::ReadWrite, EBufferState::System);
    output.OutputVertexData(unnamed);
    output.OutputLine("end");
    output.OutputLine(nullptr);
    const MeshDebugOutput nowhere(nullptr);
    nowhere.OutputLine("nothing");
    nowhere.OutputFaceData(indices);
    nowhere.OutputIndexData(indices, EPrimitiveType::PointList);
    nowhere.OutputVertexData(streams);
    nowhere.OutputVertexFormat(streams->VertexFormat());
    nowhere.OutputBindings(&supplement);
    EXPECT_EQ(folder.Read("dump"),
              "\n"
              "DebugOutputting Face data.\n"
              "  Number of faces: 3\n"
              "    0: (  1,   2,   3)\n"
              "    1: (  4,   5,   6)\n"
              "    2: (  7,   8,   9)\n"
              "\n"
              "DebugOutputting Face data.\n"
              "  Error: number of indices, 4, not divisible by 3.\n"
              "\n"
              "DebugOutputting Face data.\n"
              "  Number of faces: 1\n"
              "Faces refuse to map as ReadOnly\n"
              "\n"
              "DebugOutputting Index data - NULL index buffer.\n"
              "\n"
              "DebugOutputting PointList Index Data.\n"
              "      1   2   3   4   5   6   7   8 \n"
              "      9 \n"
              "\n"
              "DebugOutputting LineList Index Data.\n"
              "      1   2 \n"
              "      3   4 \n"
              "      5   6 \n"
              "      7   8 \n"
              "      9 \n"
              "\n"
              "DebugOutputting LineStrip Index Data.\n"
              "      1   2   3   4   5   6   7   8 \n"
              "      9 \n"
              "\n"
              "DebugOutputting TriangleStrip Index Data.\n"
              "      1   2   3   4   5   6   7   8 \n"
              "      9 \n"
              "      1   2   3   4   5   6   7   8 \n"
              "      9 \n"
              "\n"
              "DebugOutputting VertexData.\n"
              "  Field 0: Position, float3, Length = 3\n"
              "\n"
              "   0.00  0.00  0.00 \n"
              "   1.00  0.00  0.00 \n"
              "   0.00  1.00  0.00 \n"
              "  Field 0: Normal, float3, Length = 3\n"
              "\n"
              "   0.00  0.00  1.00 \n"
              "   0.00  0.00  1.00 \n"
              "   0.00  0.00  1.00 \n"
              "  Field 0: Texture0, float2, Length = 3\n"
              "\n"
              "   0.00  0.00 \n"
              "   1.00  0.00 \n"
              "   0.00  1.00 \n"
              "\n"
              "DebugOutputting VertexData.\n"
              "  Field 0: Position, float3, Length = 1\n"
              "\n"
              "   0.00  1.00  2.00 \n"
              "  Field 1: Bitangent, float3, Length = 1\n"
              "\n"
              "   3.00  4.00  5.00 \n"
              "  Field 2: DrawOrderZ, float1, Length = 1\n"
              "\n"
              "   6.00 \n"
              "  Field 3: Color, float4, Length = 1\n"
              "\n"
              "   7.00  8.00  9.00 10.00 \n"
              "\n"
              "DebugOutputting VertexFormat.\n"
              "  Multi-Stream mesh - 3 streams\n"
              "  Field 0: Position, float3, \n"
              "  Field 1: Normal, float3, StreamIndex=1, \n"
              "  Field 2: Texture0, float2, StreamIndex=2, \n"
              "\n"
              "DebugOutputting MeshSupplement.\n"
              "  0 Bound Vertices:\n"
              "  0 in Vertex Binding:\n"
              "    Full\n"
              "\n"
              "DebugOutputting VertexFormat.\n"
              "  Field 0: Position, float2, \n"
              "  Field 1: UnknownUsage, byte4, \n"
              "  Field 2: EdgeNormalIndex, UnknownType, \n"
              "\n"
              "DebugOutputting VertexFormat.\n"
              "  Field 0: Texture1, float1, \n"
              "  Field 1: Texture2, float1, \n"
              "  Field 2: Texture3, float1, \n"
              "  Field 3: Tangent, float1, \n"
              "  Field 4: ObjectID, float1, \n"
              "\n"
              "DebugOutputting VertexData.\n"
              "  Field 0: Position, float2, Length = 1\n"
              "\n"
              "   1.00  2.00 \n"
              "  Field 1: UnknownUsage, byte4, Length = 1\n"
              "  Field 2: UnknownUsage, UnknownType, Length = 1\n"
              "end");
}

} // namespace
} // namespace Vyr::Devices
