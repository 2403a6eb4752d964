/*
 * Times two operations on triangle grids: generating index adjacency, and partitioning a mesh into
 * pieces. Adjacency is set against meshoptimizer, once as it is and once under OnOneCore, and
 * against itself on a smaller grid; partitioning is set against itself on a smaller grid. The
 * meshes are built before the loops, so their construction is not measured. Where two sizes are
 * compared, the items counted are triangles, so that a cost growing faster than the mesh shows.
 */
#include "OneCore.h"
#include "Row.h"
#include "RunningSystem.h"
#include "Triangles.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/geometry/MeshPartition.h"
#include "vyr/geometry/SimpleMesh.h"

#include <malloc.h>
#include <meshoptimizer.h>

namespace Vyr::Bench {
namespace {

using namespace Devices;

// The sides of grids with about so many triangles.
constexpr unsigned kQuarterMillion = 354;
// With two triangles to a cell, 2 * 707 * 707 makes 999,698.
constexpr unsigned kMillion = 707;
constexpr unsigned kFourMillion = 1414;

AutoPtr<SimpleMesh> MakeMesh(const Triangles& triangles) {
    return new SimpleMesh(EPrimitiveType::TriangleList, MakeVertices(triangles.positions),
                          MakeIndices(triangles.indices));
}

void OurAdjacency(benchmark::State& state) {
    const RunningSystem system(DeviceNames::Null());
    const AutoPtr<ADrawContext> context = new ADrawContext(&system.Device());
    const AutoPtr<SimpleMesh> mesh = MakeMesh(Grid(kMillion));
    for (auto _ : state) {
        if (!mesh->GenerateIndexAdjacency(*context)) {
            state.SkipWithError("no adjacency was made");
        }
    }
}

/// The same work at another size, counted per triangle.
void AdjacencyPerTriangle(benchmark::State& state, unsigned side) {
    const RunningSystem system(DeviceNames::Null());
    const AutoPtr<ADrawContext> context = new ADrawContext(&system.Device());
    const AutoPtr<SimpleMesh> mesh = MakeMesh(Grid(side));
    for (auto _ : state) {
        if (!mesh->GenerateIndexAdjacency(*context)) {
            state.SkipWithError("no adjacency was made");
        }
    }
    state.SetItemsProcessed(state.iterations() * mesh->PrimitiveCount());
}

void ReferenceAdjacency(benchmark::State& state) {
    const Triangles grid = Grid(kMillion);
    for (auto _ : state) {
        // Twice the index count, because the three indices of a triangle become six with its
        // neighbours. The vector is made inside the loop, so the reference pays for its output
        // memory in each round.
        std::vector<unsigned> adjacency(2 * grid.indices.size());
        meshopt_generateAdjacencyIndexBuffer(adjacency.data(), grid.indices.data(), grid.indices.size(),
                                             &grid.positions[0].x, grid.positions.size(),
                                             sizeof grid.positions[0]);
    }
}

/// The C library keeps small freed blocks and returns large ones, which would charge the large mesh alone for
/// fresh pages.
void ReturnFreedMemory(benchmark::State& state) {
    state.PauseTiming();
    // Trimming takes time of its own, so it runs with the clock stopped.
    malloc_trim(0);
    state.ResumeTiming();
}

void Partition(benchmark::State& state, unsigned side) {
    const RunningSystem system;
    const AutoPtr<SimpleMesh> mesh = MakeMesh(Grid(side));
    for (auto _ : state) {
        ReturnFreedMemory(state);
        _ArrayList<AVertexBuffer*> vertices;
        _ArrayList<AIndexBuffer*> indices;
        MeshPartition(mesh->VertexBuffer(), mesh->IndexBuffer(), mesh->PrimitiveCount(),
                      mesh->PrimitiveType(), 1000)
            .Partition(vertices, indices);
        if (vertices.Count() == 0) {
            state.SkipWithError("no pieces were made");
        }
        for (int piece = 0; piece < vertices.Count(); ++piece) {
            // Holds one pair of buffers for one turn and lets go of it, inside the measured time
            // and before the next round trims the heap.
            const AutoPtr<AVertexBuffer> lastOfVertices = vertices[piece];
            const AutoPtr<AIndexBuffer> lastOfIndices = indices[piece];
        }
    }
    state.SetItemsProcessed(state.iterations() * mesh->PrimitiveCount());
}

const Row kAdjacency("geometry.adjacency", 0.5, OurAdjacency, ReferenceAdjacency);
const Row kAdjacencyOnOneCore("geometry.adjacency_one_core", 0.5, OnOneCore<OurAdjacency>,
                              ReferenceAdjacency);
// The larger grid has about sixteen times the triangles of the smaller: 3,998,792 against 250,632.
const Row kAdjacencyScaling(
    "geometry.adjacency_scaling", 1.3, [](auto& state) { AdjacencyPerTriangle(state, kFourMillion); },
    [](auto& state) { AdjacencyPerTriangle(state, kQuarterMillion); });
const Row kPartition(
    "geometry.partition", 1.5, [](auto& state) { Partition(state, kFourMillion); },
    [](auto& state) { Partition(state, kQuarterMillion); });

} // namespace
} // namespace Vyr::Bench
