/*
 * Times our mesh work (welding positions, making normals, matching edges and loading a mesh file)
 * against plain single-threaded counterparts on the same kind of generated triangles. Inputs are
 * built before the timed loop, and each round starts from a fresh result object or array, so no
 * round profits from an earlier one. The rows at the end pair the two sides, and several appear
 * twice, with our side free to use all threads and held to one. Work that yields no result marks
 * its run as failed.
 */
#include "OneCore.h"
#include "Row.h"
#include "RunningSystem.h"
#include "Triangles.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/mesh/EnhancedMeshHelper.h"
#include "vyr/mesh/FaceWrapper.h"
#include "vyr/mesh/MeshData.h"
#include "vyr/mesh/MeshSupplement.h"
#include "vyr/mesh/channels/EdgeMatchChannel.h"
#include "vyr/objects/OS.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <vector>

namespace Vyr::Bench {
namespace {

using namespace Devices;

// Triangle i is (0, i, i + 1), so vertex 0 belongs to every triangle and neighbours share a spoke.
// The last triangle uses vertex count + 1, hence count + 2 positions. Only the connectivity
// matters to the edge matching that uses it.
Triangles Fan(unsigned count) {
    Triangles fan{std::vector<vec3<float>>(count + 2), {}};
    for (unsigned i = 1; i <= count; ++i) {
        fan.indices.insert(fan.indices.end(), {0, i, i + 1});
    }
    return fan;
}

// Writes out one position per index, so a grid vertex used by several triangles appears once for
// each of them, bit for bit the same. These are the duplicates that a weld has to find.
std::vector<vec3<float>> UnweldedMillion() {
    const Triangles grid = Grid(707);
    std::vector<vec3<float>> corners;
    std::ranges::transform(grid.indices, std::back_inserter(corners),
                           [&](unsigned index) { return grid.positions[index]; });
    return corners;
}

void Weld(benchmark::State& state, float tolerance) {
    // Declared before the buffer so that it is destroyed after it; the other functions here that
    // hold buffers keep the same order.
    const RunningSystem system;
    const AutoPtr<AVertexBuffer> vertices = MakeVertices(UnweldedMillion());
    for (auto _ : state) {
        MeshSupplement().DetectPositionBindings(vertices, tolerance);
    }
}

// A function for each tolerance: clang takes no floating-point template argument.
void OurWeld(benchmark::State& state) {
    Weld(state, 1e-5f);
}

// Zero tolerance, to set against a reference that merges only identical positions.
void OurExactWeld(benchmark::State& state) {
    Weld(state, 0.0f);
}

void ReferenceWeld(benchmark::State& state) {
    const std::vector corners = UnweldedMillion();
    for (auto _ : state) {
        std::vector<unsigned> remap(corners.size());
        // The null index pointer says that the input is unindexed, so the index count equals the
        // vertex count. meshoptimizer compares the vertices by their bytes, with no tolerance.
        meshopt_generateVertexRemap(remap.data(), nullptr, corners.size(), corners.data(), corners.size(),
                                    sizeof corners[0]);
    }
}

/// Smooth normals for the height field, as a draw that asks for them computes them.
void OurNormals(benchmark::State& state) {
    const RunningSystem system;
    const Triangles field = Grid(707);
    const AutoPtr<AVertexBuffer> vertices = MakeVertices(field.positions);
    const AutoPtr<AIndexBuffer> indices = MakeIndices(field.indices);
    const AutoPtr<AVertexFormat> required =
        Sys::Caches().VertexFormats().Acquire(EVertexFormat::Position | EVertexFormat::Normal);
    Box3 box;
    vertices->ComputeBoundingBox(box);
    for (auto _ : state) {
        // A new mesh each round, over the same position-only buffer, so the normals are missing
        // again every time.
        const AutoPtr<SimpleMesh> mesh =
            new SimpleMesh(EPrimitiveType::TriangleList, vertices, indices, &box);
        // Normals need a vertex buffer with a wider format, so a mesh that still holds the
        // original buffer has made none, even if the call reported success.
        if (!mesh->ComputeMissingVertexData(required, 0) || mesh->VertexBuffer() == vertices) {
            state.SkipWithError("no normals were made");
        }
    }
}

/// Sums the face normals at each corner, weighted by the corner's angle, over the same indexed triangles.
void PlainNormals(benchmark::State& state) {
    const Triangles field = Grid(707);
    for (auto _ : state) {
        std::vector<vec3<float>> normals(field.positions.size(), vec3<float>(0.0f));
        for (std::size_t first = 0; first < field.indices.size(); first += 3) {
            const unsigned* corner = &field.indices[first];
            const vec3<float> p[] = {field.positions[corner[0]], field.positions[corner[1]],
                                     field.positions[corner[2]]};
            // The edges run around the triangle and have unit length, so that a dot product of two
            // of them is directly the cosine of an angle.
            const vec3<float> e[] = {Normalize(p[1] - p[0]), Normalize(p[2] - p[1]), Normalize(p[0] - p[2])};
            const vec3<float> normal = Normalize(Cross(e[0], e[1]));
            for (int i = 0; i < 3; ++i) {
                // Edge i leaves corner i and edge (i + 2) % 3 arrives there, so the sign is
                // flipped to make both point away from the corner. At corner 0 these are p1 - p0
                // and p0 - p2; if they are perpendicular the weight is acos(0), about 1.57. The
                // clamp keeps a cosine that rounding pushed past 1 from turning into NaN, which
                // would spoil the whole sum at that vertex.
                normals[corner[i]] += normal * std::acos(Clamp(-Dot(e[i], e[(i + 2) % 3]), -1.0f, 1.0f));
            }
        }
        for (vec3<float>& normal : normals) {
            normal = Normalize(normal);
        }
        benchmark::DoNotOptimize(normals.data());
    }
}

void MatchEdges(benchmark::State& state, const Triangles& mesh) {
    const RunningSystem system;
    const AutoPtr<AVertexBuffer> vertices = MakeVertices(mesh.positions);
    const AutoPtr<AIndexBuffer> indices = MakeIndices(mesh.indices);
    for (auto _ : state) {
        const AutoPtr<MeshData> data = new MeshData;
        // The channel is built on a new MeshData each round, since one that already had it would
        // leave nothing to measure.
        data->Initialize(indices, vertices, EPrimitiveType::TriangleList);
        if (!data->BuildChannel(MeshEdgeMatchChannel::InterfaceID())) {
            state.SkipWithError("the edges were not matched");
        }
    }
    // Each index starts one directed edge, so the index count is the edge count. Reporting items
    // makes the row compare time per edge, which lets meshes of different sizes stand against each
    // other.
    state.SetItemsProcessed(state.iterations() * std::ssize(mesh.indices));
}

void SortEdgeKeys(benchmark::State& state, const Triangles& mesh) {
    for (auto _ : state) {
        std::vector<std::uint64_t> keys(mesh.indices.size());
        for (int edge = 0; edge < std::ssize(keys); ++edge) {
            // The pair holds references into mesh.indices, which outlives them.
            const auto [low, high] = std::minmax(mesh.indices[edge], mesh.indices[NextEdge(edge)]);
            // The smaller vertex goes in the high half, so both directions of an edge get the same
            // key: 7 to 3 and 3 to 7 both give 3 << 32 | 7. After the sort, triangles that share
            // an edge have their keys side by side.
            keys[edge] = std::uint64_t{low} << 32 | high;
        }
        std::ranges::sort(keys);
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetItemsProcessed(state.iterations() * std::ssize(mesh.indices));
}

/// An enhanced-mesh file of about 50 MB, which lasts as long as this object.
struct MeshFile {
    // The members' initializers have run by now, so the path is set. The text stays in memory
    // after it is written, for the reference to parse without touching the disk.
    MeshFile() {
        const Triangles grid = Grid(715);
        // Positions serve as the normals too; the sections differ only in their heading.
        for (const char* section : {"vertex_data ", "normal_data "}) {
            text.Add(section, grid.positions.size(), '\n');
            for (const vec3<float>& p : grid.positions) {
                text.Add('(', p.x, ", ", p.y, ", ", p.z, ")\n");
            }
        }
        text.Add("index_data ", grid.indices.size(), '\n');
        for (const unsigned index : grid.indices) {
            text.Add(index, ' ');
        }
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anyone loads it.
        std::ofstream(path) << text.View();
    }

    ~MeshFile() { std::filesystem::remove(path); }

    KStringA text;
    // The process ID keeps two benchmark processes from sharing a file. Within one process the
    // path is the same for every MeshFile, so two must not be alive at once.
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("vyr-bench-mesh-" + NumberText(OS::ProcessID()));
};

void OurLoad(benchmark::State& state) {
    const RunningSystem system(DeviceNames::Null());
    const MeshFile file;
    for (auto _ : state) {
        // The list receives the loaded mesh, so a fresh one each round starts without a mesh and
        // lets the check below tell whether this round loaded it.
        _ArrayList<Utilities::EnhancedMeshHelper::SMeshFileProperties> files;
        files.Add(Utilities::EnhancedMeshHelper::SMeshFileProperties(ToWide(file.path.native()).c_str()));
        Utilities::EnhancedMeshHelper().LoadEnhancedMesh(system.Device(), files, true);
        if (!files[0].mesh) {
            state.SkipWithError("the mesh was not loaded");
        }
    }
}

/// Reads each number of a text that is in memory already, as the type that it is.
template <class T>
void ReadNumbers(std::string_view text) {
    for (const char* at = text.begin(); at < text.end(); ++at) {
        if (T number{}; (*at >= '0' && *at <= '9') || *at == '-') {
            // Parsing ends on the character after the number, and the loop's increment then steps
            // over it. That is harmless here because a separator follows every number: after "12,
            // " it resumes at the space.
            at = std::from_chars(at, text.end(), number).ptr;
            benchmark::DoNotOptimize(number);
        }
    }
}

void ReferenceLoad(benchmark::State& state) {
    const MeshFile file;
    // Everything before this heading is read as floats, the rest as unsigned integers. The counts
    // in the headings are read along with the data.
    const std::size_t firstIndex = file.text.View().find("index_data");
    for (auto _ : state) {
        ReadNumbers<float>(file.text.View().substr(0, firstIndex));
        ReadNumbers<unsigned>(file.text.View().substr(firstIndex));
    }
}

void OurEdges(benchmark::State& state) {
    MatchEdges(state, Grid(1414));
}

void SortedEdges(benchmark::State& state) {
    SortEdgeKeys(state, Grid(1414));
}

const Row kWeld("mesh.weld", 1.5, OurWeld, ReferenceWeld);
// Only our side is wrapped; the reference runs on one thread anyway.
const Row kWeldOnOneCore("mesh.weld_one_core", 1.0, OnOneCore<OurExactWeld>, ReferenceWeld);
const Row kNormals("mesh.normals", 1.0, OurNormals, PlainNormals);
const Row kNormalsOnOneCore("mesh.normals_one_core", 1.0, OnOneCore<OurNormals>, PlainNormals);
const Row kEdges("mesh.edges", 0.7, OurEdges, SortedEdges);
const Row kEdgesOnOneCore("mesh.edges_one_core", 0.7, OnOneCore<OurEdges>, SortedEdges);
// Both sides are our own matcher. The fan puts 200,000 triangles around one vertex, while the grid
// spreads its triangles over many. The row holds as long as an edge of the fan costs at most five
// times an edge of the grid, so it shows whether a crowded vertex makes matching slow down out of
// proportion.
const Row kFan(
    "mesh.fan", 5.0, [](auto& state) { MatchEdges(state, Fan(200'000)); },
    [](auto& state) { MatchEdges(state, Grid(316)); });
const Row kLoad("mesh.load", 2.5, OurLoad, ReferenceLoad);

} // namespace
} // namespace Vyr::Bench
