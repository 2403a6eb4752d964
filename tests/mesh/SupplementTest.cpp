#include "mesh/MeshFixture.h"
#include "vyr/mesh/LineSupplement.h"
#include "vyr/mesh/MeshSupplement.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/Scope.h"
#include "vyr/objects/math/Plane.h"

#include <tbb/task_arena.h>

#include <random>

namespace Vyr::Devices {
namespace {

using testing::ElementsAre;
using Usage = EVertexFieldUsage;
using enum EPrimitiveType;

/// So many vectors, each within a millionth of the one expected.
auto AllNear(std::size_t count, const Vector& expected) {
    return testing::AllOf(
        testing::SizeIs(count),
        testing::Each(testing::Truly([expected](const Vector& v) { return Length(v - expected) < 1e-6f; })));
}

class Supplement : public MeshTest {
protected:
    /// For each vertex, the lowest one of its chain.
    static std::vector<int> Groups(const MeshSupplement& supplement, Usage usage, int count) {
        std::vector<int> groups(count);
        std::iota(groups.begin(), groups.end(), 0);
        const MeshBoundVertex& bound = *supplement.BoundVertex();
        for (int first = 0; first < bound.Count(); ++first) {
            supplement.VertexBinding(usage)->ForEachInChain(first, [&](int member) {
                groups[bound[member]] = std::min(groups[bound[member]], bound[first]);
            });
        }
        return groups;
    }

    static std::vector<int> PositionGroups(const std::vector<Vector>& positions, float tolerance) {
        MeshSupplement supplement;
        supplement.DetectPositionBindings(Vertices(positions), tolerance);
        return Groups(supplement, Usage::Position, static_cast<int>(positions.size()));
    }

    /// For each vertex, the next of its position chain.
    static std::vector<int> Chains(const std::vector<Vector>& positions, float tolerance) {
        MeshSupplement supplement;
        supplement.DetectPositionBindings(Vertices(positions), tolerance);
        std::vector<int> next(positions.size());
        std::iota(next.begin(), next.end(), 0);
        const MeshBoundVertex& bound = *supplement.BoundVertex();
        for (int member = 0; member < bound.Count(); ++member) {
            next[bound[member]] = bound[(*supplement.PositionBinding())[member]];
        }
        return next;
    }

    static AutoPtr<AVertexBuffer> Complete(const TriangleMesh& mesh, EVertexFormat required,
                                           EPrimitiveType type = TriangleList, bool separateStreams = false) {
        const AutoPtr<AVertexBuffer> source = Vertices(mesh.positions);
        AVertexBuffer* vertices = source;
        EXPECT_TRUE(MeshSupplement().ComputeMissingData(&vertices, Format(required), Indices(mesh.indices),
                                                        type, separateStreams));
        return vertices;
    }
};

TEST_F(Supplement, BindsWhatAnAllPairsSearchBinds) {
    std::mt19937 random(1);
    const auto lattice = [&] { return static_cast<float>(random() % 12) * 0.001f; };
    // The second cloud lies across the sweep, all in one window.
    const std::function<Vector()> clouds[] = {
        [&] { return Vector(lattice(), lattice(), lattice()); },
        [&] {
            const float y = lattice();
            const float z = lattice();
            return Vector(-(1.0471976f * y + 1.045493f * z), y, z);
        },
    };
    for (const auto& next : clouds) {
        std::vector<Vector> positions(700);
        std::ranges::generate(positions, next);
        positions[5].x = positions[9].x = NAN;
        std::vector<int> expected;
        for (int i = 0; i < 700; ++i) {
            expected.push_back(
                std::min<int>(i, std::ranges::find(positions, positions[i]) - positions.begin()));
        }
        EXPECT_EQ(PositionGroups(positions, 0), expected);
        EXPECT_EQ(PositionGroups(positions, 1e-5f), expected);
    }
}

/// For each vertex, the next of its chain: the sweep done plainly, one window after another over the records
/// sorted by value and then by vertex.
std::vector<int> SweptChains(const std::vector<Vector>& positions, float tolerance) {
    std::vector<std::pair<float, int>> records;
    for (int i = 0; i < std::ssize(positions); ++i) {
        const Vector& p = positions[i];
        if (const float value = (1.0471976f * p.y + p.x) + 1.045493f * p.z; std::isfinite(value)) {
            records.emplace_back(value + 0.0f, i);
        }
    }
    std::ranges::sort(records);
    const float width = tolerance * 1.9052559f;
    const auto match = [&](int a, int b) {
        return tolerance == 0
                   ? positions[a] == positions[b]
                   : LengthSquared(positions[a] - positions[b]) <= std::min(tolerance, width * width);
    };
    std::vector<int> next(positions.size());
    std::iota(next.begin(), next.end(), 0);
    for (std::size_t first = 0, end = 0; first < records.size(); first = end) {
        for (end = first + 1; end < records.size() && records[first].first >= records[end].first - width;
             ++end) {
        }
        for (std::size_t anchor = first; anchor < end; ++anchor) {
            if (int a = records[anchor].second, last = a; next[a] == a) {
                for (std::size_t later = anchor + 1; later < end; ++later) {
                    if (const int b = records[later].second; next[b] == b && match(a, b)) {
                        next[last] = b;
                        next[b] = a;
                        last = b;
                    }
                }
            }
        }
    }
    return next;
}

TEST_F(Supplement, ChainsFollowTheSweep) {
    // Enough vertices for the sort to share them out; lattice points that repeat, half of them moved by less
    // than the tolerance, some signed zeros and one position that is not a number.
    std::mt19937 random(3);
    const auto lattice = [&] { return static_cast<float>(random() % 40) * 0.01f - 0.2f; };
    std::vector<Vector> positions(150'000);
    for (Vector& p : positions) {
        p = Vector(lattice(), lattice(), lattice());
        p.x += random() % 2 ? 2e-6f : 0.0f;
    }
    positions[7] = Vector(-0.0f, 0.0f, 0.0f);
    positions[8] = Vector(0.0f, -0.0f, 0.0f);
    positions[9].y = NAN;
    const auto chains = [&](float tolerance) { return Chains(positions, tolerance); };
    for (const float tolerance : {0.0f, 1e-5f}) {
        const std::vector<int> expected = SweptChains(positions, tolerance);
        EXPECT_EQ(chains(tolerance), expected) << tolerance;
        EXPECT_EQ(tbb::task_arena(1).execute([&] { return chains(tolerance); }), expected) << tolerance;
    }
}

// All in one window, which is searched through a grid: pairs that lie across the grid's cells in every
// direction are bound as the plain sweep binds them.
TEST_F(Supplement, ChainsAcrossTheSweepAreThoseOfThePlainSweep) {
    std::mt19937 random(5);
    const auto along = [&] { return std::uniform_real_distribution(0.0f, 0.02f)(random); };
    const auto nudge = [&](float size) { return std::uniform_real_distribution(-size, size)(random); };
    const auto onPlane = [](float y, float z) { return Vector(-(1.0471976f * y + 1.045493f * z), y, z); };
    // Partners up to 1.5e-5 apart, a little less than the match distance.
    std::vector<Vector> positions;
    for (int pair = 0; pair < 1500; ++pair) {
        const float y = along(), z = along();
        positions.push_back(onPlane(y, z));
        positions.push_back(onPlane(y + nudge(6e-6f), z + nudge(6e-6f)) + Vector(nudge(1e-6f), 0, 0));
    }
    std::shuffle(positions.begin(), positions.end(), random);
    const std::vector<int> expected = SweptChains(positions, 1e-5f);
    int bound = 0;
    for (int vertex = 0; vertex < 3000; ++vertex) {
        bound += expected[vertex] != vertex;
    }
    EXPECT_GT(bound, 2900) << "nearly every pair is one window's";
    EXPECT_EQ(Chains(positions, 1e-5f), expected);
}

// The grid finds each vertex's neighbours afresh, so a window of a great many takes little longer than many
// small ones would.
TEST_F(Supplement, PairsOfALargeSurfaceAcrossTheSweepAreBoundQuickly) {
    std::vector<Vector> positions;
    for (int row = 0; row < 320; ++row) {
        for (int column = 0; column < 160; ++column) {
            const float y = row * 1e-4f, z = column * 1e-4f;
            for (const float dy : {0.0f, 5e-6f}) {
                positions.emplace_back(-(1.0471976f * (y + dy) + 1.045493f * z), y + dy, z);
            }
        }
    }
    const auto start = std::chrono::steady_clock::now();
    const std::vector<int> chains = Chains(positions, 1e-5f);
#ifdef NDEBUG
    constexpr auto kLimit = std::chrono::seconds(10); // About a hundred times what it takes.
#else
    constexpr auto kLimit = std::chrono::seconds(120); // Unoptimised and instrumented.
#endif
    EXPECT_LT(std::chrono::steady_clock::now() - start, kLimit);
    for (int vertex = 0; vertex < std::ssize(positions); ++vertex) {
        ASSERT_EQ(chains[vertex], vertex ^ 1) << vertex;
    }
}

TEST_F(Supplement, BindsNearPositionsOnlyWithinTheWindowWidth) {
    const std::vector<Vector> positions = {{0, 0, 0}, {1e-5f, 0, 0}, {0, 0.001f, -0.001f}};
    EXPECT_THAT(PositionGroups(positions, 1e-5f), ElementsAre(0, 0, 2));
    EXPECT_THAT(PositionGroups(positions, 0), ElementsAre(0, 1, 2));
    EXPECT_THAT(PositionGroups({{0, 0, 0}, {0.5f, 0, 0}, {0, 0, 3}}, 1), ElementsAre(0, 0, 2));
}

TEST_F(Supplement, SplitsPositionChainsByAField) {
    struct Vertex {
        Vector position, normal;
        std::uint32_t color;
    };
    // As floats, the first colour is not a number and the other two are next to equal.
    const Vertex data[] = {{{1, 1, 1}, {0, 0, 1}, 0xFFFFFFFF},
                           {{1, 1, 1}, {0, 1, 0}, 0xFFFFFFFF},
                           {{1, 1, 1}, {0, 0, 1}, 0x00000001},
                           {{1, 1, 1}, {0, 1, 0}, 0x00000002}};
    const auto vertices =
        Vertices(EVertexFormat::Position | EVertexFormat::Normal | EVertexFormat::PackedColor, 4, data);
    MeshSupplement supplement;
    supplement.DetectPositionBindings(vertices, 0);
    EXPECT_EQ(supplement.VertexBinding(Usage::Normal), supplement.PositionBinding());
    supplement.DetectVertexBindings(vertices, Usage::Normal, 1e-5f);
    supplement.DetectVertexBindings(vertices, Usage::Color, 1e-5f);
    EXPECT_THAT(Groups(supplement, Usage::Tangent, 4), ElementsAre(0, 1, 0, 1));
    EXPECT_THAT(Groups(supplement, Usage::Color, 4), ElementsAre(0, 0, 2, 3));

    int chain[4];
    supplement.VertexBinding(Usage::Normal)->GetChain(3, 4, chain);
    EXPECT_THAT(chain, ElementsAre(3, 1, -1, -1));
    int room[] = {-7, -7, -7};
    supplement.PositionBinding()->GetChain(0, 2, room);
    EXPECT_THAT(room, ElementsAre(0, testing::Ne(-7), -7)) << "a chain of four is cut to the room for two";
    EXPECT_EQ(supplement.PositionBinding()->GetChainPrev(0), 3);

    // Finding the positions again starts afresh: the colours' own chains are let go.
    supplement.DetectPositionBindings(vertices, 0);
    EXPECT_EQ(supplement.VertexBinding(Usage::Color), supplement.PositionBinding());
}

/// The normals that one thread sums face after face in drawing order, each face weighted by its corner
/// angles.
std::vector<Vector> PlainNormals(const TriangleMesh& mesh, EPrimitiveType type) {
    std::vector<Vector> sums(mesh.positions.size(), Vector(0.0f));
    const bool strip = type == TriangleStrip;
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += strip ? 1 : 3) {
        const std::size_t swap = strip ? i % 2 : 0;
        const int v[] = {mesh.indices[i + swap], mesh.indices[i + 1 - swap], mesh.indices[i + 2]};
        if (std::ranges::any_of(v, [&](int vertex) { return vertex < 0 || vertex >= std::ssize(sums); })) {
            continue;
        }
        const Vector p[] = {mesh.positions[v[0]], mesh.positions[v[1]], mesh.positions[v[2]]};
        const Vector e[] = {Normalize(p[1] - p[0]), Normalize(p[2] - p[1]), Normalize(p[0] - p[2])};
        const Vector normal = Normalize(Cross(e[0], e[1]));
        if (LengthSquared(normal) > 0 && LengthSquared(e[2]) > 0) {
            for (int c = 0; c < 3; ++c) {
                sums[v[c]] += normal * std::acos(Clamp(-Dot(e[c], e[(c + 2) % 3]), -1.0f, 1.0f));
            }
        }
    }
    for (Vector& sum : sums) {
        sum = Normalize(sum);
    }
    return sums;
}

TEST_F(Supplement, SumsFaceNormalsInDrawingOrder) {
    // Enough faces for several batches, one face with a corner twice, one that names no vertex and one with
    // a corner at infinity, whose normal is no number.
    TriangleMesh field = QuadGrid(150, 120, [](int x, int y) {
        return Vector(0.1f * x, 0.1f * y, std::sin(0.3f * x) * std::cos(0.2f * y));
    });
    const int far = static_cast<int>(field.positions.size());
    field.positions.emplace_back(std::numeric_limits<float>::infinity(), 0.0f, 0.0f);
    field.indices.insert(field.indices.end(), {5, 5, 9, 3, 4, 1'000'000, 7, 8, 9, 10, 11, far});
    for (const EPrimitiveType type : {TriangleList, TriangleStrip}) {
        const std::vector<Vector> expected = PlainNormals(field, type);
        EXPECT_EQ(Read(Complete(field, EVertexFormat::Normal, type), Usage::Normal), expected);
        EXPECT_EQ(tbb::task_arena(1).execute(
                      [&] { return Read(Complete(field, EVertexFormat::Normal, type), Usage::Normal); }),
                  expected);
    }
}

TEST_F(Supplement, GivesASphereItsAnalyticNormalsAcrossSeamsAndPoles) {
    for (const TriangleMesh& sphere : {Sphere(24, 16), Sphere(24, 16).Unwelded()}) {
        const auto normals = Read(Complete(sphere, EVertexFormat::Normal), Usage::Normal);
        ASSERT_EQ(normals.size(), sphere.positions.size());
        for (std::size_t i = 0; i < normals.size(); ++i) {
            ASSERT_LT(Length(normals[i] - sphere.positions[i]), 0.02f) << i;
        }
    }
    // Told not to look for shared positions, each copy keeps its own face's normal. Those that the supplement
    // knows already it does not look for again: here the faces' before they were moved apart.
    const TriangleMesh exact = Sphere(24, 16).Unwelded();
    TriangleMesh soup = exact;
    for (std::size_t i = 0; i < soup.positions.size(); ++i) {
        soup.positions[i].z += 1e-4f * static_cast<float>(i / 3 % 3);
    }
    for (const bool known : {false, true}) {
        MeshSupplement supplement;
        const auto source = Vertices(soup.positions);
        if (known) {
            supplement.DetectPositionBindings(Vertices(exact.positions), 0);
        }
        AVertexBuffer* vertices = source;
        ASSERT_TRUE(supplement.ComputeMissingData(&vertices, Format(EVertexFormat::Normal), nullptr,
                                                  TriangleList, false, !known));
        const AutoPtr<AVertexBuffer> completed = vertices;
        const auto normals = Read(completed, Usage::Normal);
        for (std::size_t i = 0; i < normals.size(); ++i) {
            const Vector* corner = &soup.positions[i / 3 * 3];
            const Vector face = Normalize(Cross(corner[1] - corner[0], corner[2] - corner[0]));
            const auto first =
                std::ranges::find(exact.positions, exact.positions[i]) - exact.positions.begin();
            if (known) {
                ASSERT_EQ(normals[i], normals[first]) << i;
                ASSERT_LT(Length(normals[i] - exact.positions[i]), 0.02f) << i;
            } else if (LengthSquared(face) > 0.5f) {
                ASSERT_LT(Length(normals[i] - face), 1e-5f) << i;
            }
        }
    }
}

TEST_F(Supplement, DerivesATangentFrameFromNothingButPositions) {
    // Two triangles of a strip in the plane x = 5, where u runs along y and v along z.
    const TriangleMesh strip{{{5, 0, 0}, {5, 2, 0}, {5, 0, 4}, {5, 2, 4}}, {}};
    for (const bool separateStreams : {false, true}) {
        const auto vertices = Complete(strip, EVertexFormat::Binormal | EVertexFormat::DrawOrderZ,
                                       TriangleStrip, separateStreams);
        EXPECT_EQ(vertices->StreamCount(), separateStreams ? 6 : 1);
        EXPECT_EQ(Read(vertices, Usage::Position), strip.positions);
        EXPECT_EQ(Read<vec2<float>>(vertices, Usage::TexCoord),
                  (std::vector<vec2<float>>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
        EXPECT_EQ(Read<float>(vertices, Usage::DrawOrderZ), std::vector(4, 1.0f));
        for (const auto& [usage, expected] :
             {std::pair(Usage::Normal, Vector(1, 0, 0)), std::pair(Usage::Tangent, Vector(0, 1, 0)),
              std::pair(Usage::Binormal, Vector(0, 0, 1))}) {
            EXPECT_THAT(Read(vertices, usage),
                        testing::AllOf(testing::SizeIs(4),
                                       testing::Each(testing::Truly([&, &expected = expected](Vector v) {
                                           return Length(v - expected) < 1e-6f;
                                       }))));
        }
    }
}

// One square in z = 0 whose triangles run (0, 0), (1, 0), (1, 1): clockwise seen from +z in a left-handed
// world, counter-clockwise in a right-handed one. Its derived frame is that of the side that each convention
// makes the front; the tangent follows u, which grows along x.
TEST_F(Supplement, DerivesTheFrameOfTheFrontUnderEitherWinding) {
    const TriangleMesh square = FlatGrid(1, 1);
    const struct {
        const char* convention;
        bool leftHanded, counterClockwise;
        float front;
    } conventions[] = {
        {"clockwise, left-handed", true, false, 1},
        {"counter-clockwise, left-handed", true, true, -1},
        {"counter-clockwise, right-handed", false, true, 1},
        {"clockwise, right-handed", false, false, -1},
    };
    for (const auto& [convention, leftHanded, counterClockwise, front] : conventions) {
        SCOPED_TRACE(convention);
        const ScopedValue handedness(Objects::GlobalPrimitiveSetting::mIsLeftHanded, leftHanded);
        const ScopedValue winding(ObjModel::mFrontIsCCW, counterClockwise);
        for (const EPrimitiveType type : {TriangleList, TriangleStrip}) {
            // The strip's second triangle turns the other way, and is read with two corners swapped.
            const TriangleMesh mesh{square.positions,
                                    type == TriangleList ? square.indices : std::vector{0, 1, 2, 3}};
            const auto vertices = Complete(mesh, EVertexFormat::Binormal, type);
            for (const auto& [usage, expected] :
                 {std::pair(Usage::Normal, Vector(0, 0, front)), std::pair(Usage::Tangent, Vector(1, 0, 0)),
                  std::pair(Usage::Binormal, Vector(0, front, 0))}) {
                EXPECT_THAT(Read(vertices, usage), AllNear(4, expected)) << static_cast<int>(usage);
            }
        }
    }
}

TEST_F(Supplement, TangentsAreNotSharedAcrossAHardEdge) {
    // Two squares folded along x = 1, each with its own normals; u = x + y runs across the fold at a slant.
    struct Vertex {
        Vector position, normal;
        vec2<float> uv;
    };
    const Vector up(0, 0, 1), tilted = Normalize(Vector(-1, 0, 1));
    std::vector<Vertex> vertices;
    for (const auto& [position, normal] : {std::pair(Vector(0, 0, 0), up),
                                           {{1, 0, 0}, up},
                                           {{0, 1, 0}, up},
                                           {{1, 1, 0}, up},
                                           {{1, 0, 0}, tilted},
                                           {{2, 0, 1}, tilted},
                                           {{1, 1, 0}, tilted},
                                           {{2, 1, 1}, tilted}}) {
        vertices.push_back({position, normal, {position.x + position.y, 0}});
    }
    const auto source = Vertices(EVertexFormat::Position | EVertexFormat::Normal | EVertexFormat::TexCoord0,
                                 vertices.size(), vertices.data());
    AVertexBuffer* completed = source;
    ASSERT_TRUE(MeshSupplement().ComputeMissingData(&completed, Format(EVertexFormat::Tangent),
                                                    Indices({0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6}),
                                                    TriangleList));
    const AutoPtr<AVertexBuffer> kept = completed;
    // Within each square, the way u grows.
    const Vector flat = Normalize(Vector(1, 1, 0)), slanted = Normalize(Vector(0.5f, 1, 0.5f));
    const std::vector<Vector> tangents = Read(completed, Usage::Tangent);
    for (std::size_t vertex = 0; vertex < tangents.size(); ++vertex) {
        EXPECT_LT(Length(tangents[vertex] - (vertex < 4 ? flat : slanted)), 1e-5f) << vertex;
    }
}

TEST_F(Supplement, FramesLines) {
    const TriangleMesh loop{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}, {}};
    const auto strip = Complete(loop, EVertexFormat::Normal, LineStrip);
    EXPECT_EQ(Read(strip, Usage::Normal), std::vector(5, Vector(0, 0, 1)));
    // Flags beside the topology change nothing.
    EXPECT_EQ(Read(Complete(loop, EVertexFormat::Normal, LineStrip | static_cast<EPrimitiveType>(0x1000)),
                   Usage::Normal),
              Read(strip, Usage::Normal));
    for (const int end : {0, 4}) {
        EXPECT_LT(Length(Read(strip, Usage::Tangent)[end] - Normalize(Vector(1, -1, 0))), 1e-6f);
    }
    // An open strip's ends follow their one segment.
    const auto open = Complete({{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {}}, EVertexFormat::Normal, LineStrip);
    EXPECT_THAT(Read(open, Usage::Tangent),
                ElementsAre(Vector(1, 0, 0), Normalize(Vector(1, 1, 0)), Vector(0, 1, 0)));
    EXPECT_EQ(Read(open, Usage::Normal), std::vector(3, Vector(0, 0, 1))) << "the plane of its one bend";
    // Binormals alone bring the normals and tangents they are made from.
    const auto bent = Complete({{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {}}, EVertexFormat::Binormal, LineStrip);
    EXPECT_EQ(Read(bent, Usage::Normal), Read(open, Usage::Normal));
    EXPECT_THAT(Read(bent, Usage::Binormal),
                ElementsAre(Vector(0, 1, 0), Normalize(Vector(-1, 1, 0)), Vector(-1, 0, 0)));
    // A straight strip lies in no plane of its own; its normals turn to y.
    const auto straight = Complete({{{0, 0, 2}, {1, 0, 2}, {3, 0, 2}}, {}}, EVertexFormat::Normal, LineStrip);
    EXPECT_EQ(Read(straight, Usage::Normal), std::vector(3, Vector(0, 1, 0)));
    const auto list = Complete({loop.positions, {0, 1, 2, 5, 3, 99}}, EVertexFormat::Normal, LineList);
    EXPECT_THAT(Read(list, Usage::Normal),
                ElementsAre(Vector(0, 0, -1), Vector(0, 0, -1), Vector(0.0f), Vector(0.0f), Vector(0.0f)));
    // Asked again, the tangents are written afresh, zero where no segment lies.
    {
        const MappedField<Vector> tangents(list, Usage::Tangent);
        std::ranges::fill(tangents, Vector(9));
    }
    MeshSupplement().CreateLineTangents(list, Indices({0, 1, 2, 5, 3, 99}), LineList);
    EXPECT_THAT(Read(list, Usage::Tangent),
                ElementsAre(Vector(1, 0, 0), Vector(1, 0, 0), Vector(0.0f), Vector(0.0f), Vector(0.0f)));

    // Indices that cannot be read frame nothing.
    const std::vector<int> order{0, 1, 1, 2};
    const AutoPtr<AIndexBuffer> sealed =
        Sys::Caches().Buffers().Acquire(4, EElementFormat::Index32, false, order.data(),
                                        EResourceUsage::Default, EAccessFlags::None, EBufferState::Device);
    const auto source = Vertices(loop.positions);
    AVertexBuffer* unframed = source;
    EXPECT_TRUE(
        MeshSupplement().ComputeMissingData(&unframed, Format(EVertexFormat::Normal), sealed, LineList));
    const AutoPtr<AVertexBuffer> keptUnframed = unframed;
    EXPECT_EQ(Read(unframed, Usage::Tangent), std::vector(5, Vector(0.0f)));
}

TEST_F(Supplement, GeneratorsFillTheFieldsTheyAreAskedFor) {
    const MeshSupplement supplement;
    // Planar coordinates from the target's positions or another buffer's, each axis spanning 0 to 1.
    struct Textured {
        Vector position;
        vec2<float> uv;
    };
    const Textured textured[] = {{{2, 4, 0}, {9, 9}}, {{4, 8, 1}, {9, 9}}};
    const auto target = Vertices(EVertexFormat::Position | EVertexFormat::TexCoord0, 2, textured);
    const auto uvs = [&] { return Read<vec2<float>>(target, TexCoordUsage(0)); };
    supplement.CreatePlanarUV(target, {4, 0, 0}, {0, 8, 0}, {2, 0, 0}, 0);
    EXPECT_THAT(uvs(), ElementsAre(vec2<float>(0, 0.5f), vec2<float>(0.5f, 1)));
    supplement.CreatePlanarUV(target, {4, 0, 0}, {0, 8, 0}, {2, 0, 0}, 0, Vertices({{6, 0, 0}, {10, 4, 0}}));
    EXPECT_THAT(uvs(), ElementsAre(vec2<float>(1, 0), vec2<float>(2, 0.5f)));
    for (const int set : {1, -1, 16}) {
        supplement.CreatePlanarUV(target, {1, 0, 0}, {0, 1, 0}, {}, set);
    }
    EXPECT_THAT(uvs(), ElementsAre(vec2<float>(1, 0), vec2<float>(2, 0.5f))) << "no such set";
    // Completed, the sets that are there keep their coordinates.
    AVertexBuffer* moreSets = target;
    ASSERT_TRUE(MeshSupplement().ComputeMissingData(
        &moreSets, Format(EVertexFormat::TexCoord0 | TexCoordBit(1)), nullptr, TriangleList));
    const AutoPtr<AVertexBuffer> keptSets = moreSets;
    EXPECT_THAT(Read<vec2<float>>(moreSets, TexCoordUsage(0)),
                ElementsAre(vec2<float>(1, 0), vec2<float>(2, 0.5f)));
    EXPECT_THAT(Read<vec2<float>>(moreSets, TexCoordUsage(1)),
                ElementsAre(vec2<float>(0, 0), vec2<float>(1, 1)));

    // Constant fields, and tangents combined at right angles to the normals.
    struct Framed {
        Vector position, normal, tangent;
        float z, edge;
    };
    const Framed framed[] = {{{}, {0, 0, 1}, {1, 0, 1}, 5, 5}, {{}, {0, 1, 0}, {0, 0, 0.5f}, 5, 5}};
    const auto frame = Vertices(EVertexFormat::Position | EVertexFormat::Normal | EVertexFormat::Tangent |
                                    EVertexFormat::DrawOrderZ | EVertexFormat::EdgeNormalIndex,
                                2, framed);
    supplement.CreateDrawOrderZ(frame);
    supplement.CreateEdgeNormalIndices(frame);
    supplement.CombineTriangleTangents(frame);
    EXPECT_THAT(Read<float>(frame, Usage::DrawOrderZ), ElementsAre(1, 1));
    EXPECT_THAT(Read<float>(frame, Usage::EdgeNormalIndex), ElementsAre(-1, -1));
    EXPECT_THAT(Read(frame, Usage::Tangent), ElementsAre(Vector(1, 0, 0), Vector(0, 0, 1)));

    // Missing ones are added so.
    const auto completed = Complete(
        FlatGrid(1, 1), EVertexFormat::Position | EVertexFormat::DrawOrderZ | EVertexFormat::EdgeNormalIndex);
    EXPECT_THAT(Read<float>(completed, Usage::DrawOrderZ), testing::Each(1.0f));
    EXPECT_THAT(Read<float>(completed, Usage::EdgeNormalIndex), testing::Each(-1.0f));
    // Coordinates come in the type that the required format asks for, wherever it lists them.
    const AutoPtr<VertexFormat> wanted = new VertexFormat;
    wanted->AddField(VertexField(TexCoordUsage(0), EVertexFieldType::Float3));
    wanted->SetStdOffsets();
    const auto coordinates = Vertices(FlatGrid(1, 1).positions);
    AVertexBuffer* withCoordinates = coordinates;
    ASSERT_TRUE(MeshSupplement().ComputeMissingData(
        &withCoordinates, Sys::Caches().VertexFormats().Acquire(wanted.Get()), nullptr, TriangleList));
    const AutoPtr<AVertexBuffer> kept = withCoordinates;
    const AVertexFormat& made = *withCoordinates->VertexFormat();
    EXPECT_EQ(made.Field(made.IndexOf(TexCoordUsage(0))).FieldType(), EVertexFieldType::Float3);
    EXPECT_FALSE(MeshSupplement::HasRequiredData(nullptr, Format(EVertexFormat::Normal)));
    EXPECT_FALSE(MeshSupplement::HasRequiredData(Format(EVertexFormat::Normal), nullptr));

    // Binormals are the cross products of the normals and tangents that there are, as long as those make
    // them.
    struct Normalled {
        Vector position, normal;
    };
    std::vector<Normalled> normalled;
    for (const Vector& position : FlatGrid(1, 1).positions) {
        normalled.push_back({position, {0, 0, 2}});
    }
    const auto longNormals =
        Vertices(EVertexFormat::Position | EVertexFormat::Normal, normalled.size(), normalled.data());
    AVertexBuffer* completedFrame = longNormals;
    ASSERT_TRUE(MeshSupplement().ComputeMissingData(&completedFrame, Format(EVertexFormat::Binormal),
                                                    Indices(FlatGrid(1, 1).indices), TriangleList));
    const AutoPtr<AVertexBuffer> keptFrame = completedFrame;
    const std::vector<Vector> tangents = Read(completedFrame, Usage::Tangent);
    const std::vector<Vector> binormals = Read(completedFrame, Usage::Binormal);
    ASSERT_EQ(binormals.size(), 4u);
    for (std::size_t i = 0; i < binormals.size(); ++i) {
        EXPECT_LT(Length(binormals[i] - Cross(Vector(0, 0, 2), tangents[i])), 1e-6f) << i;
        EXPECT_NEAR(Length(binormals[i]), 2, 1e-6f) << i;
    }

    // A triangle over which u does not change takes its tangent across its first side, turned so that it
    // does not run against the second; a triangle of a line takes none.
    const Textured level[] = {{{0, 0, 0}, {0.5f, 0}}, {{1, 0, 0}, {0.5f, 1}}, {{0, 1, 0}, {0.5f, 0}}};
    const auto flat = Vertices(EVertexFormat::Position | EVertexFormat::TexCoord0, 3, level);
    AVertexBuffer* levelled = flat;
    ASSERT_TRUE(MeshSupplement().ComputeMissingData(&levelled, Format(EVertexFormat::Tangent), nullptr,
                                                    TriangleList));
    const AutoPtr<AVertexBuffer> keptLevel = levelled;
    EXPECT_THAT(Read(levelled, Usage::Tangent), testing::Each(Vector(0, 1, 0)));
    // Away from the origin too, the tangent runs the way u grows.
    const Textured away[] = {{{-5, 0, 0}, {0, 0}}, {{-4, 0, 0}, {1, 0}}, {{-5, 1, 0}, {0, 0}}};
    const auto aside = Vertices(EVertexFormat::Position | EVertexFormat::TexCoord0, 3, away);
    AVertexBuffer* growing = aside;
    ASSERT_TRUE(
        MeshSupplement().ComputeMissingData(&growing, Format(EVertexFormat::Tangent), nullptr, TriangleList));
    const AutoPtr<AVertexBuffer> keptGrowing = growing;
    EXPECT_THAT(Read(growing, Usage::Tangent), testing::Each(Vector(1, 0, 0)));

    // A segment of a list is framed by a right angle about the axis along which it reaches least.
    for (const auto& [end, normal] :
         {std::pair(Vector(1, 1, 0.1f), Vector(-1, 1, 0)), std::pair(Vector(1, 0.1f, 1), Vector(1, 0, -1)),
          std::pair(Vector(0.1f, 1, 1), Vector(0, -1, 1))}) {
        const auto segment = Complete({{{0, 0, 0}, end}, {}}, EVertexFormat::Normal, LineList);
        EXPECT_LT(Length(Read(segment, Usage::Normal)[0] - Normalize(normal)), 1e-6f) << end.x << end.y;
    }
}

TEST_F(Supplement, ChangesNothingWhenItCannotHelp) {
    const auto normalsOnly = Vertices(EVertexFormat::Normal, 3, nullptr);
    const auto empty = Vertices(EVertexFormat::Position, 0, nullptr);
    for (AVertexBuffer* const source : {normalsOnly.Get(), empty.Get()}) {
        AVertexBuffer* vertices = source;
        EXPECT_FALSE(MeshSupplement().ComputeMissingData(&vertices, Format(EVertexFormat::Tangent), nullptr,
                                                         TriangleList, true));
        EXPECT_EQ(vertices, source);
    }

    // Nothing that was made for a source that cannot be read stays behind.
    const std::vector<Vector> positions(3, Vector(1));
    const AutoPtr<AVertexBuffer> unreadable =
        Sys::Caches().Buffers().Acquire(Format(EVertexFormat::Position), 3, 0, positions.data(),
                                        EResourceUsage::Default, EAccessFlags::None, EBufferState::Device);
    ASSERT_TRUE(unreadable);
    const int buffers = Sys::Caches().Buffers().Count();
    AVertexBuffer* vertices = unreadable;
    EXPECT_FALSE(MeshSupplement::AddField(&vertices, EVertexFieldUsage::Normal, EVertexFieldType::Float3,
                                          true, false));
    EXPECT_EQ(vertices, unreadable.Get());
    EXPECT_EQ(Sys::Caches().Buffers().Count(), buffers);

    // Something is missing only where it can be made: normals, tangents and coordinates from positions.
    using enum EVertexFormat;
    for (const auto& [mesh, required, missing] : {std::tuple(Normal, DrawOrderZ, true),
                                                  {Position, FloatColor, false},
                                                  {Position | Normal, Position | Normal, false},
                                                  {Position, Normal, true},
                                                  {Normal, Tangent, false},
                                                  {Normal, Normal | TexCoord0, false},
                                                  {Normal, Binormal | EdgeNormalIndex, true},
                                                  {Position | Normal, Normal | TexCoord0, true}}) {
        EXPECT_EQ(MeshSupplement::HasRequiredData(Format(mesh), Format(required)), missing)
            << ToBits(mesh) << " " << ToBits(required);
    }
}

// Where buffers may keep their system copies, a buffer widened on the device keeps its copy too.
TEST_F(Supplement, WidenedBuffersKeepTheirSystemCopiesWhereBuffersMay) {
    const bool wasOn = Sys::EnableDualBufferMode();
    for (const bool on : {true, false}) {
        Sys::EnableDualBufferMode(on);
        const AutoPtr<AVirtualDevice> device = CreateDiagDevice();
        const std::vector<Vector> positions = FlatGrid(1, 1).positions;
        const AutoPtr<AVertexBuffer> source = device->Caches().Buffers().Acquire(
            Format(EVertexFormat::Position), 4, 0, positions.data(), EResourceUsage::Default,
            EAccessFlags::ReadWrite, EBufferState::Device);
        AVertexBuffer* vertices = source;
        ASSERT_TRUE(
            MeshSupplement::AddField(&vertices, Usage::Normal, EVertexFieldType::Float3, true, false));
        const AutoPtr<AVertexBuffer> widened = vertices;
        EXPECT_EQ(Read(widened, Usage::Position), positions);
        EXPECT_EQ(HasAny(widened->BufferState(), EBufferState::DualBuffer), on);
    }
    Sys::EnableDualBufferMode(wasOn);
}

TEST_F(Supplement, WritesVertexIndicesIntoTheFieldsOwnStream) {
    const auto source = Vertices(FlatGrid(1, 1).positions);
    AVertexBuffer* vertices = source;
    ASSERT_TRUE(MeshSupplement::AddField(&vertices, TexCoordUsage(1), EVertexFieldType::Float2, true, true));
    const AutoPtr<AVertexBuffer> set = vertices;
    ASSERT_TRUE(
        MeshSupplement::AddField(&vertices, Usage::DrawOrderZ, EVertexFieldType::Float1, true, false));
    EXPECT_FALSE(MeshSupplement::AddVertexIndexField(&vertices, Usage::DrawOrderZ));
    {
        // What the field held before is written over, at every vertex.
        const MappedField<vec2<float>> held(set, TexCoordUsage(1));
        for (int vertex = 0; vertex < held.Count(); ++vertex) {
            held[vertex] = vec2<float>(9);
        }
    }
    EXPECT_TRUE(MeshSupplement::AddVertexIndexField(&vertices, TexCoordUsage(1)));
    EXPECT_EQ(vertices, set);
    EXPECT_EQ(Read<vec2<float>>(set, TexCoordUsage(1)),
              (std::vector<vec2<float>>{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
    EXPECT_EQ(Read<float>(set, Usage::DrawOrderZ), std::vector(4, 0.0f));

    // Into a plain buffer the field is interleaved, in a new buffer; the source stays as it was.
    AVertexBuffer* plain = source;
    ASSERT_TRUE(MeshSupplement::AddVertexIndexField(&plain, TexCoordUsage(2)));
    const AutoPtr<AVertexBuffer> widened = plain;
    EXPECT_NE(plain, source.Get());
    EXPECT_EQ(std::pair(plain->StreamCount(), plain->VertexFormat()->Stride()), std::pair(1, 5));
    EXPECT_EQ(Read<vec2<float>>(plain, TexCoordUsage(2)),
              (std::vector<vec2<float>>{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
    EXPECT_EQ(Read(plain, Usage::Position), FlatGrid(1, 1).positions);
    EXPECT_FALSE(source->VertexFormat()->Contains(TexCoordUsage(2)));

    AVertexBuffer* none = nullptr;
    EXPECT_FALSE(MeshSupplement::AddVertexIndexField(nullptr, TexCoordUsage(2)));
    EXPECT_FALSE(MeshSupplement::AddVertexIndexField(&none, TexCoordUsage(2)));
    EXPECT_FALSE(MeshSupplement::AddField(&none, Usage::Normal, EVertexFieldType::Float3, true, false));
    EXPECT_FALSE(MeshSupplement::AddField(&plain, Usage::Position, EVertexFieldType::Float3, true, false));
    EXPECT_EQ(plain, widened.Get());
}

TEST_F(Supplement, TriangulatesConcavePolygonsKeepingAreaAndOutline) {
    std::mt19937 random(2);
    for (int round = 0; round < 200; ++round) {
        const int count = 4 + round % 17;
        const float turn = (round % 2 ? 2 : -2) * std::numbers::pi_v<float> / static_cast<float>(count);
        std::vector<Vector> star;
        for (int i = 0; i < count; ++i) {
            const float radius = round % 5 == 0 ? 1.0f : std::uniform_real_distribution(0.2f, 1.0f)(random);
            star.push_back(Vector(std::cos(turn * i), std::sin(turn * i), 0.5f * std::cos(turn * i)) *
                           radius);
        }
        std::vector<int> polygon(count), triangles(3 * (count - 2));
        std::iota(polygon.begin(), polygon.end(), 0);
        BitArray outline;
        const auto vertices = Vertices(star);
        const auto capacity = static_cast<unsigned>(triangles.size());
        ASSERT_FALSE(MeshSupplement::TriangulatePolygon(vertices, count, polygon.data(), triangles.data(),
                                                        capacity - 1));
        ASSERT_TRUE(MeshSupplement::TriangulatePolygon(vertices, count, polygon.data(), triangles.data(),
                                                       capacity, &outline));

        float area = 0;
        for (int i = 0; i < count; ++i) {
            area += Length(Cross(star[i], star[(i + 1) % count]));
        }
        for (int i = 0; i < outline.Length(); i += 3) {
            area -= Length(Cross(star[triangles[i + 1]] - star[triangles[i]],
                                 star[triangles[i + 2]] - star[triangles[i]]));
        }
        ASSERT_NEAR(area, 0, 1e-4f) << round;
        ASSERT_EQ(outline.NumberSet(), count) << round;
    }

    // A U, whose first convex corner would cut an ear across the gap between its arms; no triangle may
    // overlap another.
    const std::vector<Vector> u = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {3, 4, 0},
                                   {3, 1, 0}, {1, 1, 0}, {1, 4, 0}, {0, 4, 0}};
    const int polygon[] = {0, 1, 2, 3, 4, 5, 6, 7};
    int triangles[18];
    ASSERT_TRUE(MeshSupplement::TriangulatePolygon(Vertices(u), 8, polygon, triangles, 18));
    float area = 0;
    for (int i = 0; i < 18; i += 3) {
        area +=
            std::abs(Cross(u[triangles[i + 1]] - u[triangles[i]], u[triangles[i + 2]] - u[triangles[i]]).z) /
            2;
    }
    EXPECT_FLOAT_EQ(area, 10);
}

TEST_F(Supplement, TriangulatesConvexPolygonsInAZigzag) {
    const auto hexagon = Vertices({{2, 0, 0}, {1, 2, 0}, {-1, 2, 0}, {-2, 0, 0}, {-1, -2, 0}, {1, -2, 0}});
    const int polygon[] = {0, 1, 2, 3, 4, 5};
    int triangles[12];
    ASSERT_TRUE(MeshSupplement::TriangulatePolygon(hexagon, 6, polygon, triangles, 12));
    EXPECT_THAT(triangles, ElementsAre(0, 1, 2, 2, 3, 4, 4, 5, 0, 0, 2, 4));

    // A triangle is its own answer, all of its edges on the outline.
    BitArray edges;
    ASSERT_TRUE(MeshSupplement::TriangulatePolygon(hexagon, 3, polygon + 1, triangles, 3, &edges));
    EXPECT_THAT(std::vector(triangles, triangles + 3), ElementsAre(1, 2, 3));
    EXPECT_EQ(std::pair(edges.Length(), edges.NumberSet()), std::pair(3, 3));
    // Nothing is written for too small a capacity, an outline with a vertex past the buffer, or no buffer.
    const int stray[] = {0, 1, 2, 9};
    std::ranges::fill(triangles, -1);
    EXPECT_FALSE(MeshSupplement::TriangulatePolygon(hexagon, 6, polygon, triangles, 11));
    EXPECT_FALSE(MeshSupplement::TriangulatePolygon(hexagon, 4, stray, triangles, 6));
    EXPECT_FALSE(MeshSupplement::TriangulatePolygon(nullptr, 3, polygon, triangles, 3));
    EXPECT_FALSE(MeshSupplement::TriangulatePolygon(hexagon, 2, polygon, triangles, 3));
    EXPECT_THAT(triangles, testing::Each(-1));
}

TEST(LineSupplement, JoinsSegmentsThatCarryEachOtherOn) {
    // The first and the third are stored backwards, and the last turns by about 5.7 degrees.
    const Vector points[] = {{1, 0, 0}, {0, 0, 0}, {1, 0, 7},    {2, 0, 0}, {3, 0, 0},
                             {2, 0, 0}, {3, 0, 0}, {4, 0.1f, 0}, {9, 9, 9}};
    Objects::ListOfPolylines<float> lines;
    LineSupplement::JoinLineListInXYProj(points, 9, lines, 5);
    LineSupplement::JoinLineListInXYProj(points, 9, lines, 10);
    ASSERT_EQ(lines.Count(), 3);
    EXPECT_THAT(std::vector(lines[0]->Points().begin(), lines[0]->Points().end()),
                ElementsAre(Vector(0, 0, 0), Vector(1, 0, 7), Vector(2, 0, 0), Vector(3, 0, 0)));
    EXPECT_EQ(lines[1]->PointCount(), 2);
    EXPECT_EQ(lines[2]->PointCount(), 5);

    // No turn at all is within an angle of 0.
    const Vector straight[] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    Objects::ListOfPolylines<float> unjoined;
    LineSupplement::JoinLineListInXYProj(straight, 4, unjoined, 0);
    EXPECT_EQ(unjoined.Count(), 2);
    // Only the points counted are read.
    Objects::ListOfPolylines<float> counted;
    LineSupplement::JoinLineListInXYProj(straight, 2, counted, 10);
    ASSERT_EQ(counted.Count(), 1);
    EXPECT_EQ(counted[0]->PointCount(), 2);
}

} // namespace
} // namespace Vyr::Devices
